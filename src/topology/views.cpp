// Views of the map: TSView rows read directly, one statement per call.
#include <list>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "topology/node_ex_info.h"

using commdb::FormatSql;
using commdb::LeaseForm;

namespace {

constexpr int kMainViewClass = 3001;

// The columns both readers select, in this order.
void ReadView(COskCommDBInternal& engine, RWDBReader& reader, ViewStruct& view) {
    int subnet = 0;
    RWCString label;
    RWCString owner;
    RWCString memo;
    // Extraction goes by position, not by column name: a column moved or added in either select
    // must move here and in the other select as well.
    reader >> view.iViewID >> view.iParentID >> label >> view.iTopoClassID >> subnet >>
        view.iLockFlag >> owner >> memo;
    view.strLabel = label.std();
    // Of the reserved fields, iReserved4 alone is left unset here, because the two readers
    // disagree on it: each caller must fill it after this returns.
    view.iReserved1 = 0;
    view.iReserved2 = 1;
    view.strSubnetID = engine.AdpObjID2SubmapID(subnet);
    view.strSubnetID2 = view.strSubnetID;
    view.iReserved3 = 0;
    view.iOwnerName = commdb::topo::ToInt(owner.std());
    view.iReserved5 = 0;
    view.iReserved6 = 0;
    view.strComment = memo.std();
}

}  // namespace

// Returns the number of views, 0 for an empty table, or a negative code with the list emptied. The
// clear sits inside the lambda, so when the frame refuses to run it the caller's list keeps its
// contents.
int COskCommDBInternal::LoadAllView(std::list<ViewStruct>& views) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, "LoadAllView() error! ", [&](RWDBConnection& conn) {
        views.clear();
        const std::string sql =
            "select ObjID,ParentID,Label,TopoClassID,SubnetID,LockFlag,OwnerName,Memo from " +
            GetFullName("TSView");
        // The statement is the whole failure text.
        const int rows = frame.ReadRows(conn, sql, commdb::OnFailure(sql.c_str(), false),
                                        COMMDB_HERE, [&](RWDBReader& reader) {
                                            ViewStruct view;
                                            ReadView(*this, reader, view);
                                            view.iReserved4 = 0;
                                            views.push_back(view);
                                        });
        // Rows may already have been pushed when a later read fails; the second clear keeps a
        // partial list from reaching the caller.
        if (rows < 0) {
            views.clear();
            return rows;
        }
        return static_cast<int>(views.size());
    });
}

int COskCommDBInternal::GetViewByTypeID(int typeID, ViewStruct& view) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, "GetMainView() error! ", [&](RWDBConnection& conn) {
        const std::string sql = FormatSql(
            "select ObjID, ParentID, Label, TopoClassID, SubnetID, LockFlag, OwnerName, Memo "
            "from  %s where TopoClassID = %d",
            GetFullName("TSView"), typeID);
        // Rows are read into a local and copied out on success, so a missing class or a failed
        // read leaves the caller's view as it was.
        ViewStruct found;
        const int rows = frame.ReadRows(
            conn, sql, "GetMainView() failure!", COMMDB_HERE,
            [&](RWDBReader& reader) {
                ReadView(*this, reader, found);
                found.iReserved4 = found.iViewID;
            },
            1);
        if (rows == 1) {
            view = found;
        }
        return rows;
    });
}

int COskCommDBInternal::GetMainView(ViewStruct& view) {
    // This temporary frame is destroyed at the end of the condition, before GetViewByTypeID builds
    // its own.
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    return GetViewByTypeID(kMainViewClass, view);
}
