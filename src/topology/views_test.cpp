// Views and submap types against the submap seed, on the backend the run names.
#include <gtest/gtest.h>

#include <list>
#include <map>

#include "log/log_capture.h"
#include "rwdb/fault.h"
#include "submap_fixture.h"

namespace {

using Views = commdb::test::SubmapSeedTest;
using SubmapTypes = commdb::test::SubmapSeedTest;

// Joins the fields with bars in a fixed order, so one string comparison covers a whole view and a
// mismatch prints readably. iReserved4 comes tenth, which is the field the first test's name
// refers to.
std::string Describe(const ViewStruct& v) {
    return std::to_string(v.iViewID) + "|" + std::to_string(v.iParentID) + "|" + v.strLabel + "|" +
           std::to_string(v.iTopoClassID) + "|" + std::to_string(v.iReserved1) + "|" +
           std::to_string(v.iReserved2) + "|" + v.strSubnetID + "|" + v.strSubnetID2 + "|" +
           std::to_string(v.iReserved3) + "|" + std::to_string(v.iReserved4) + "|" +
           std::to_string(v.iLockFlag) + "|" + std::to_string(v.iOwnerName) + "|" +
           std::to_string(v.iReserved5) + "|" + std::to_string(v.iReserved6) + "|" + v.strComment;
}

// Reads the same two rows through both readers. View 2 shows the difference: its tenth field is 0
// from LoadAllView and 2, its own ID, from GetViewByTypeID.
TEST_F(Views, LoadAllAndByClassDifferOnlyInFieldTen) {
    // Three stale entries go in. Were they not cleared first, the returned list size would be 5
    // instead of 2.
    std::list<ViewStruct> views(3);
    ASSERT_EQ(db->LoadAllView(views), 2);
    // Keyed by view ID because the select has no order by, so the rows may arrive in either order.
    std::map<int, std::string> loaded;
    for (const ViewStruct& view : views) {
        loaded[view.iViewID] = Describe(view);
    }
    EXPECT_EQ(loaded, (std::map<int, std::string>{
                          {1, "1|0|Main|3001|0|1|S1|S1|0|0|1|7|0|0|main view"},
                          // A non-numeric owner name reads as 0; a NULL memo as "".
                          {2, "2|1|Second|3002|0|1|S20|S20|0|0|0|0|0|0|"},
                      }));

    ViewStruct view;
    EXPECT_EQ(db->GetViewByTypeID(3002, view), 1);
    EXPECT_EQ(Describe(view), "2|1|Second|3002|0|1|S20|S20|0|2|0|0|0|0|");
    EXPECT_EQ(db->GetMainView(view), 1);
    EXPECT_EQ(Describe(view), "1|0|Main|3001|0|1|S1|S1|0|1|1|7|0|0|main view");
    EXPECT_EQ(db->GetViewByTypeID(9999, view), 0);
    EXPECT_EQ(view.iViewID, 1);  // untouched
}

// Takes the readers through three outcomes in turn: no rows, a statement the database rejects, and
// a statement that throws. In each of them GetMainView or GetViewByTypeID must leave the caller's
// view alone.
TEST_F(Views, EmptyTableAndFailures) {
    db_->Exec("delete from topodb..TSView");
    std::list<ViewStruct> views(1);
    ViewStruct view;
    view.strLabel = "keep";
    EXPECT_EQ(db->LoadAllView(views), 0);
    EXPECT_TRUE(views.empty());
    EXPECT_EQ(db->GetMainView(view), 0);
    EXPECT_EQ(view.strLabel, "keep");

    db_->Exec("drop table topodb..TSView");
    commdb_log::LogCapture capture;
    // The previous call emptied the list, so it gets an entry again; otherwise finding it empty
    // after the failure would prove nothing.
    views.resize(1);
    EXPECT_EQ(db->LoadAllView(views), DBRC_FAILURE);
    EXPECT_TRUE(views.empty());
    EXPECT_TRUE(capture.Contains(
        "select ObjID,ParentID,Label,TopoClassID,SubnetID,LockFlag,OwnerName,Memo from "
        "topodb..TSView"));
    EXPECT_EQ(db->GetViewByTypeID(5, view), DBRC_FAILURE);
    EXPECT_EQ(view.strLabel, "keep");
    EXPECT_TRUE(capture.Contains("GetMainView() failure!"));
    // The two spaces after "from" come from the format string in GetViewByTypeID; tidying them
    // there breaks this match.
    EXPECT_TRUE(capture.Contains("from  topodb..TSView where TopoClassID = 5"));

    // The table is already gone, so DBRC_FAILURE alone would not show which path was taken. The
    // "error! " lines checked below do: they are the texts given to frame.Run, while a rejected
    // statement logs the text given to ReadRows. The fault is armed anew for each call.
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->LoadAllView(views), DBRC_FAILURE);
    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->GetMainView(view), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("LoadAllView() error! "));
    EXPECT_TRUE(capture.Contains("GetMainView() error! "));
}

TEST_F(SubmapTypes, FeaturesByType) {
    // Entry 42 is stale and must be gone afterwards, as the exact comparison with types 1, 7 and 8
    // shows.
    std::map<int, SubmapTypeStruct> types = {{42, {}}};
    ASSERT_EQ(db->LoadAllSubmapType(types), 3);
    std::map<int, std::string> seen;
    for (const auto& [id, type] : types) {
        seen[id] = std::to_string(type.iTypeID) + "|" + type.strLabel + "|" +
                   std::to_string(type.iKind) + "|" + std::to_string(type.iCreateByClient);
    }
    // Type 8 has only a kind, and it is not a number; type 9 has no feature read here.
    EXPECT_EQ(seen,
              (std::map<int, std::string>{{1, "1|Area|3|1"}, {7, "7|Hidden|2|0"}, {8, "8||0|0"}}));

    SubmapTypeStruct type;
    EXPECT_EQ(db->GetSubmapTypeByTypeID(7, type), 1);
    EXPECT_EQ(type.strLabel, "Hidden");
    EXPECT_EQ(db->GetSubmapTypeByTypeID(9, type), 0);
    EXPECT_EQ(type.iTypeID, 7);  // untouched

    // Starts at a value other than the expected 0, so the check proves that the call wrote to it.
    int status = 5;
    EXPECT_EQ(db->GetNodeStatusByNodeID("NE=1", status), 1);
    EXPECT_EQ(status, 0);
}

TEST_F(SubmapTypes, EmptyTableAndFailures) {
    db_->Exec("delete from zemdb..tbl_sntype");
    std::map<int, SubmapTypeStruct> types;
    SubmapTypeStruct type;
    type.strLabel = "keep";
    EXPECT_EQ(db->LoadAllSubmapType(types), 0);
    EXPECT_EQ(db->GetSubmapTypeByTypeID(1, type), 0);

    db_->Exec("drop table zemdb..tbl_sntype");
    commdb_log::LogCapture capture;
    // A leftover entry, so that the empty map after the failed load shows it was cleared.
    types[1] = {};
    EXPECT_EQ(db->LoadAllSubmapType(types), DBRC_FAILURE);
    EXPECT_TRUE(types.empty());
    EXPECT_EQ(db->GetSubmapTypeByTypeID(1, type), DBRC_FAILURE);
    EXPECT_EQ(type.strLabel, "keep");
    EXPECT_TRUE(capture.Contains("GetSubmapTypeByTypeID() failure!"));
    for (const std::string& line : capture.Lines()) {
        // rfind with position 0 can match just at the start of the line and then returns 0, so
        // this fails for a line that begins with the statement.
        EXPECT_NE(line.rfind("select type_id", 0), 0u);  // the statement is not echoed
    }

    rwdb::fault::ThrowOnStatement(1);
    EXPECT_EQ(db->LoadAllSubmapType(types), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetSubmapTypeByTypeID() error! "));
}

// With no usable database, the guarded calls fail before touching their output: the list and the
// map keep their single entry, whereas a statement that fails after the guard empties them.
TEST_F(Views, GuardBeforeInitialisation) {
    StartUninitialised();
    commdb_log::LogCapture capture;
    std::list<ViewStruct> views(1);
    ViewStruct view;
    std::map<int, SubmapTypeStruct> types = {{1, {}}};
    SubmapTypeStruct type;
    EXPECT_EQ(db->LoadAllView(views), DBRC_FAILURE);
    EXPECT_EQ(views.size(), 1u);
    EXPECT_EQ(db->GetMainView(view), DBRC_FAILURE);
    EXPECT_EQ(db->GetViewByTypeID(3001, view), DBRC_FAILURE);
    EXPECT_EQ(db->LoadAllSubmapType(types), DBRC_FAILURE);
    EXPECT_EQ(types.size(), 1u);
    EXPECT_EQ(db->GetSubmapTypeByTypeID(1, type), DBRC_FAILURE);
    int status = 5;
    EXPECT_EQ(db->GetNodeStatusByNodeID("x", status), 1);  // no guard
    EXPECT_TRUE(capture.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
}

}  // namespace
