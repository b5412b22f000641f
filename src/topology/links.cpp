// The link reader: TSLink rows by query mode into LinkStruct records, and the
// two lists on top of it.
#include <list>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"
#include "topology/node_ex_info.h"
#include "topology/node_rows.h"
#include "zem/zem_utility.h"

using commdb::Column;
using commdb::FormatSql;
using commdb::LeaseForm;
using Mode = COskCommDBEngine::_ETopoQueryMode;

namespace {

// Builds a SELECT on TSLink for a query mode, runs it and turns the rows into LinkStruct records
// in the caller's list. The GetBaseLink without a connection obtains one and hands over to the
// form that takes a connection, where the work is done; the reads by view and by link ids end
// there too. FillLink reads columns by position, so the select list, the LinkCol positions and the
// column kinds must keep one order. A temporary table is filled and read on the same connection,
// which is why that connection is passed down.
const std::list<std::string> kLinkColumns = {
    "ProductFDN", "Label",     "TypeID",   "LeftObjType", "RightObjType", "LeftID",
    "RightID",    "LeftFDN",   "RightFDN", "Memo",        "ViewID",       "LineWidth",
    "LineType",   "Direction", "ObjID",    "LinkClass",   "LinkPID"};
// The same columns in the same order as kLinkColumns. The prefix is needed because the parent
// query joins TSNode, which has a ProductFDN of its own, so the bare name would be ambiguous.
const char kParentSelect[] =
    " select a.ProductFDN, a.Label, a.TypeID, a.LeftObjType, a.RightObjType, a.LeftID, "
    "a.RightID, a.LeftFDN, a.RightFDN, a.Memo, a.ViewID, a.LineWidth, a.LineType, a.Direction, "
    "a.ObjID, a.LinkClass, a.LinkPID ";
// Both ends must match a TSNode row, so a link with an FDN that names no node drops out of the
// parent mode though other modes still return it.
const char kParentJoin[] = " where a.LeftFDN = b.ProductFDN and a.RightFDN = c.ProductFDN ";

// Positions in the select list, which both statement forms share.
enum LinkCol {
    kProductFDN,
    kLabel,
    kTypeID,
    kLeftObjType,
    kRightObjType,
    kLeftID,
    kRightID,
    kLeftFDN,
    kRightFDN,
    kMemo,
    kViewID,
    kLineWidth,
    kLineType,
    kDirection,
    kObjID,
    kLinkClass,
    kLinkPID,
};

// Kinds by position, parallel to LinkCol: a new column has to go in at the same place in
// kLinkColumns, kParentSelect, LinkCol and here, or the fields after it read the wrong column.
const std::vector<Column> kLinkKinds = {
    Column::kText, Column::kText, Column::kInt,  Column::kInt,  Column::kInt, Column::kInt,
    Column::kInt,  Column::kText, Column::kText, Column::kText, Column::kInt, Column::kInt,
    Column::kInt,  Column::kInt,  Column::kInt,  Column::kInt,  Column::kInt};

// One row into a default-made record where it stands (a list's new last
// element, so that long reads move no record). proc_id gives the process that
// stands in for a LinkPID of 0; it is asked once per call, on the first such row.
template <class ProcId>
void FillLink(COskCommDBInternal& engine, const commdb::BulkRows& rows, std::size_t row,
              ProcId&& proc_id, LinkStruct& link) {
    const auto integer = [&](LinkCol column) { return rows.Int(column, row); };
    // The written return type keeps this a reference; a deduced one would copy the string for
    // every text column of a row.
    const auto text = [&](LinkCol column) -> const std::string& {
        return rows.TextRef(column, row);
    };
    link.iObjID = integer(kObjID);
    link.strLinkID = text(kProductFDN);
    link.strLabel = text(kLabel);
    link.usLinkType = static_cast<unsigned short>(integer(kTypeID));
    // A failed node-end conversion leaves the FDN in place, as the reader always has.
    engine.AdpLinkLRDN2LRObj(integer(kLeftObjType), text(kLeftFDN), integer(kLeftID),
                             link.strLeftObjID);
    link.usLeftObjType = static_cast<unsigned short>(integer(kLeftObjType));
    engine.AdpLinkLRDN2LRObj(integer(kRightObjType), text(kRightFDN), integer(kRightID),
                             link.strRightObjID);
    link.usRightObjType = static_cast<unsigned short>(integer(kRightObjType));
    link.strComment = text(kMemo);
    link.iViewID = integer(kViewID);
    link.iLinkPID = integer(kLinkPID);
    if (link.iLinkPID == 0) {
        link.iLinkPID = proc_id();
    }
    // Keeps the low 16 bits only: a LinkPID of 65538 gives 2 here, while iLinkPID still holds
    // 65538.
    link.usAppProcID = static_cast<unsigned short>(link.iLinkPID);
    link.iLineWidth = integer(kLineWidth);
    link.iLineType = integer(kLineType);
    link.iDirection = integer(kDirection);
    link.iLinkClass = integer(kLinkClass);
}

}  // namespace

// What key means depends on the mode: an id, a comma-separated list of parents, or a piece of SQL.
// The result is the number of links, or a negative code.
int COskCommDBInternal::GetBaseLink(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                                    std::list<LinkStruct>& links) {
    return CommDBFrame(*this).Run(
        LeaseForm::kPlain, "GetBaseLink() error! ", [&](RWDBConnection& conn) {
            // The library's own mode-51 tails go to the connection form directly.
            const commdb::CallerSql caller(conn, mode == COskCommDBEngine::TOPO_QUERY_BY_SQL);
            return GetBaseLink(mode, key, links, &conn);
        });
}

// Runs on the caller's connection, so a mode-51 tail can name temporary tables the caller made
// there. On a negative result the list is empty.
int COskCommDBInternal::GetBaseLink(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                                    std::list<LinkStruct>& links, RWDBConnection* conn) {
    // Cleared before the null check, so that a missing connection leaves no stale entries either.
    links.clear();
    if (conn == nullptr) {
        return DBRC_BAD_ARGUMENT;
    }
    CommDBFrame frame(*this);
    // Declared outside the guarded body, so the recorded table is dropped after a failure or an
    // exception as well as after a good read.
    commdb::TempTableDrops drops(*this, *conn);
    const std::string exception_text = FormatSql("GetBaseLink:iIDType(%d) exception.", mode);
    const int rc = frame.CatchAll(exception_text.c_str(), commdb::ExceptionLog::kRunLog, [&] {
        std::string columns;
        CvtStrListToString(kLinkColumns.begin(), kLinkColumns.end(), columns, ',');
        const std::string links_table = GetFullName("TSLink");
        std::string sql = " SELECT " + columns + " FROM " + links_table + " ";
        // In mode 51 the key is SQL, and its quotes must reach the server as they are. In the
        // other modes it is a value, escaped so that a quote, as in NM1/LINK='3', stays inside the
        // literal.
        const std::string escaped = mode == COskCommDBEngine::TOPO_QUERY_BY_SQL
                                        ? key
                                        : ZEMUtility::FiltSql(key, ZEMUtility::ESC_NORMAL);
        switch (mode) {
            case COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID: {
                const std::string nodes_table = GetFullName("TSNode");
                sql = kParentSelect + (" from " + links_table) + " a, " + nodes_table + " b, " +
                      nodes_table + " c";
                // One parent needs no temporary table. ToInt takes the leading number and gives 0
                // for text without one, so "x" asks for ParentID 0.
                if (escaped.find(',') == std::string::npos) {
                    const std::string n = std::to_string(commdb::topo::ToInt(escaped));
                    sql += std::string(" ") + kParentJoin + "and b.ParentID = " + n +
                           " and c.ParentID = " + n;
                    break;
                }
                // Both ends must lie under the same listed parent. The join yields a link once per
                // matching row of the table, so a link under both 2 and 3 comes out twice for
                // "2,3".
                std::list<int> parents;
                CvtString2List(escaped, parents, ",");
                const RWCString table = "#ADPParentID";
                // Recorded before the fill, so that a fill that fails halfway still gets its table
                // dropped.
                drops.Record(table);
                const int filled = BulkInsertIntToTbl(conn, table, "ParentID", parents);
                if (filled < 0) {
                    m_objDebugKit.RunLog(3, "GetBaseLink:BulkInsertIntToTbl failure(%d).", filled);
                    return static_cast<int>(DBRC_BAD_ARGUMENT);
                }
                sql += ", " + table.std() + " d " + kParentJoin +
                       "and b.ParentID = d.ParentID and c.ParentID = d.ParentID ";
                break;
            }
            case COskCommDBEngine::TOPO_QUERY_BY_SUBMAP_ID: {
                // Ends are compared by number here, not by FDN, so the submap id is first
                // converted to its ObjID.
                const int obj = AdpSubmapID2ObjID(escaped);
                sql += FormatSql(" where (LeftID = %d or RightID = %d)", obj, obj);
                break;
            }
            case COskCommDBEngine::TOPO_QUERY_BY_NODE_ID: {
                // The converter sees the id as given; the FDN it gives is escaped.
                std::string fdn;
                // Returns before a statement is run; the caller gets DBRC_BAD_ARGUMENT and an
                // empty list.
                if (AdpNodeID2FDN(key, fdn) != 0) {
                    m_objDebugKit.RunLog(3, "GetBaseLink:AdpNodeID2FDN(%s) failure!", key.c_str());
                    return static_cast<int>(DBRC_BAD_ARGUMENT);
                }
                const std::string literal = ZEMUtility::FiltSql(fdn, ZEMUtility::ESC_NORMAL);
                sql += FormatSql(" where (LeftFDN = '%s' or RightFDN = '%s')", literal, literal);
                break;
            }
            case COskCommDBEngine::TOPO_QUERY_BY_LINK_ID:
                sql += "  where ProductFDN ='" + escaped + "'";
                break;
            case COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID:
                sql += FormatSql(" where ViewID = %d ", commdb::topo::ToInt(escaped));
                break;
            case COskCommDBEngine::TOPO_QUERY_BY_SQL:
                sql += key;
                break;
            // Other modes add no condition and ignore the key: they read the whole table.
            default:
                break;
        }
        const commdb::topo::ReadFailure failure{
            [this](const std::string& text, int code) {
                m_objDebugKit.RunLog(3, "GetBaseLink():ExecuteSql(%s) failure(%d)!", text.c_str(),
                                     code);
            },
            nullptr, false};
        // A flag, not a test of proc_id against 0, since 0 is also what comes back when no process
        // is configured.
        bool asked = false;
        int proc_id = 0;
        const auto link_proc_id = [&] {
            if (!asked) {
                proc_id = ZEMUtility::Instance()->getProcID(ZEMUtility::SVC_TOPO);
                asked = true;
            }
            return proc_id;
        };
        return TopoRows::Read(*this, *conn, sql, kLinkKinds, failure,
                              [&](const commdb::BulkRows& rows, std::size_t row) {
                                  FillLink(*this, rows, row, link_proc_id, links.emplace_back());
                              });
    });
    // Rows read before a later fetch failed are already in the list, so it is emptied here.
    if (rc < 0) {
        links.clear();
        return rc;
    }
    return static_cast<int>(links.size());
}

int COskCommDBInternal::GetPhyLinksByViewID(unsigned int viewID, std::list<LinkStruct>& links) {
    // Checked before the clear: an engine that is not ready leaves the caller's list as it was.
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    links.clear();
    // The reader takes its key as text, so view 1 travels as "1" and is turned back into a number
    // there.
    const std::string key = FormatSql("%d", commdb::SqlInt(viewID));
    const int rc = GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID, key, links);
    if (rc < 0) {
        m_objDebugKit.RunLog(3, "GetPhyLinksByViewID:GetBaseLink(%s)fail(%d)!", key.c_str(), rc);
    }
    return rc;
}

// Unlike GetBaseLink this gives 0 on success, not the count; ids that name no link are passed over
// without an error.
int COskCommDBInternal::GetLinksByLinkID(std::list<std::string> linkIDs,
                                         std::list<LinkStruct>& links) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    links.clear();
    const int rc =
        frame.Run(LeaseForm::kPlain, "GetLinksByLinkID() error! ", [&](RWDBConnection& conn) {
            // No ids means no filter, so the whole table is read.
            if (linkIDs.empty()) {
                return GetBaseLink(COskCommDBEngine::TOPO_QUERY_ALL, "", links, &conn);
            }
            if (linkIDs.size() == 1) {
                return GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_LINK_ID, linkIDs.front(), links,
                                   &conn);
            }
            // Lives inside the lambda, so the drop happens while the connection is still held.
            commdb::TempTableDrops drops(*this, conn);
            const RWCString table = "#ADPLinkID";
            drops.Record(table);
            const int filled = BulkInsertToTbl(&conn, "ProductFDN", table, linkIDs);
            if (filled < 0) {
                m_objDebugKit.RunLog(3, "GetLinksByLinkID:BulkInsertIntToTbl failure(%d).", filled);
                return static_cast<int>(DBRC_DB_ERROR);
            }
            // Membership, not a join: a link comes out once even when its id is listed twice. The
            // text goes through mode 51 because it is SQL and must not be escaped.
            const std::string condition =
                " where ProductFDN in (select ProductFDN from " + table.std() + " ) ";
            const int read =
                GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_SQL, condition, links, &conn);
            if (read < 0) {
                m_objDebugKit.RunLog(3, "GetLinksByLinkID:GetBaseLink(%s) failure(%d).",
                                     condition.c_str(), read);
            }
            return read;
        });
    if (rc < 0) {
        links.clear();
        return rc;
    }
    return 0;
}
