// The device-type catalogue against seed_dev_search.sql, on the backend the
// run names.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "dbengine/osk_db_engine.h"
#include "device/dev_search_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"

namespace {

using commdb::test::Sorted;
using DevType = commdb::test::DevSearchTest;
using ProcMap = std::map<unsigned int, unsigned short>;

// Turns the versions of a list into one text for comparing, whatever order the server chose. It
// sorts as numbers before joining: 7, -5, 1 becomes "-5,1,7".
std::string Versions(const std::list<DevTypeInfo>& infos) {
    std::vector<int> versions;
    for (const DevTypeInfo& info : infos) {
        versions.push_back(info.iColumn2);
    }
    std::sort(versions.begin(), versions.end());
    std::string text;
    for (const int v : versions) {
        text += (text.empty() ? "" : ",") + std::to_string(v);
    }
    return text;
}

// Every field takes the column its name gives, the fourth and fifth fields
// included, whose columns come the other way round.
TEST_F(DevType, RecordTakesEveryColumnByPosition) {
    std::list<DevTypeInfo> infos;
    // Type and version together pick a single row, so the values below are known. Several columns
    // hold their own position, such as 1010 in the tenth and 1013 in the thirteenth, so a shift by
    // one column shows at once.
    ASSERT_EQ(db->GetDevTypeInfoByTypeID(100, 1, infos), 1);
    const DevTypeInfo& info = infos.front();
    EXPECT_EQ(info.usColumn1, 100);
    EXPECT_EQ(info.iColumn2, 1);
    EXPECT_EQ(info.iColumn3, 10);
    EXPECT_EQ(info.strColumn4, "Router");
    EXPECT_EQ(info.strColumn5, "V1");
    EXPECT_EQ(info.strColumn6, "Router Series");
    EXPECT_EQ(info.strColumn7, "col7");
    EXPECT_EQ(info.usColumn8, 61);
    EXPECT_EQ(info.usColumn9, 2);
    EXPECT_EQ(info.iColumn10, 1010);
    EXPECT_EQ(info.iColumn11, 1011);
    EXPECT_EQ(info.strColumn12, "1.3.6.1.4.1.9.1");
    EXPECT_EQ(info.iColumn13, 1013);
    EXPECT_EQ(info.iColumn14, 1014);
}

TEST_F(DevType, CatalogueReaders) {
    DevTypeInfo info;
    info.strColumn7 = "keep";
    // Several versions: the first the server delivers.
    EXPECT_EQ(db->GetDevTypeInfoByTypeID(100, info), 1);
    // Type 100 has versions 1 and 7, and the statement has no order by, so both are right.
    EXPECT_TRUE(info.iColumn2 == 1 || info.iColumn2 == 7) << info.iColumn2;
    // A new record, because info was filled by the call before and could no longer show that
    // nothing was written.
    DevTypeInfo untouched;
    untouched.strColumn7 = "keep";
    EXPECT_EQ(db->GetDevTypeInfoByTypeID(300, untouched), 0);
    EXPECT_EQ(untouched.strColumn7, "keep");

    struct Case {
        unsigned short type;
        int version;
        int result;
        std::string versions;  // after a list that held one record of version -5
    };
    // The cases separate three outcomes: rows added behind the old record, a single version added,
    // and no row, where the old record goes too. Version 70000 lies beyond 16 bits and must be
    // matched uncut.
    const std::vector<Case> cases = {
        {100, -1, 2, "-5,1,7"},  // every version, appended
        {100, 7, 1, "-5,7"},    {200, 70000, 1, "-5,70000"}, {100, 3, 0, ""},  // no row: emptied
        {300, -1, 0, ""},
    };
    for (const Case& c : cases) {
        // Version -5 marks the old record: no case looks for it, and it sorts to the front, so one
        // look at the text shows whether it was kept.
        DevTypeInfo stale;
        stale.iColumn2 = -5;
        std::list<DevTypeInfo> infos = {stale};
        EXPECT_EQ(db->GetDevTypeInfoByTypeID(c.type, c.version, infos), c.result) << c.type;
        EXPECT_EQ(Versions(infos), c.versions) << c.type << "/" << c.version;
    }

    commdb_log::LogCapture capture;
    // Starts with three blank records, so a reader that appended would leave 13 and not 10.
    std::list<DevTypeInfo> all(3);
    EXPECT_EQ(db->GetDevTypeInfo(all), 10);
    EXPECT_EQ(all.size(), 10u);
    EXPECT_TRUE(capture.Contains("GetDevTypeInfo() success! record count:10"));
    // Empties the table but leaves it in place: the read still succeeds, with no rows, and must
    // log a count of 0.
    db_->Exec("delete from zemdb..tbl_DevType");
    EXPECT_EQ(db->GetDevTypeInfo(all), 0);
    EXPECT_TRUE(all.empty());
    EXPECT_TRUE(capture.Contains("GetDevTypeInfo() success! record count:0"));
}

TEST_F(DevType, DaemonProcesses) {
    struct Case {
        const char* what;
        std::function<int(unsigned short&)> get;
        int result;
        unsigned short proc;  // 777: untouched
    };
    // The cases from a type and those from a device share one table because both promise the same:
    // 1 and a value, or 0 and the output untouched. Id 15 exists as a resource but not as a
    // device, which tests the maintype filter.
    const std::vector<Case> cases = {
        {"type and version", [&](auto& p) { return db->GetDaemonProcIDByDevTypeID(100, 7, p); }, 1,
         62},
        {"type and no such version",
         [&](auto& p) { return db->GetDaemonProcIDByDevTypeID(100, 2, p); }, 0, 777},
        {"type, one daemon for all versions",
         [&](auto& p) { return db->GetDaemonProcIDByDevTypeID(200, p); }, 1, 63},
        {"type without a row", [&](auto& p) { return db->GetDaemonProcIDByDevTypeID(300, p); }, 0,
         777},
        {"device", [&](auto& p) { return db->GetDaemonProcIDByDevID(11, p); }, 1, 62},
        {"device stored as -1", [&](auto& p) { return db->GetDaemonProcIDByDevID(4294967295u, p); },
         1, 63},
        {"device of a type without a row",
         [&](auto& p) { return db->GetDaemonProcIDByDevID(14, p); }, 0, 777},
        {"device whose version is no number",
         [&](auto& p) { return db->GetDaemonProcIDByDevID(17, p); }, 0, 777},
        {"resource that is no device", [&](auto& p) { return db->GetDaemonProcIDByDevID(15, p); },
         0, 777},
    };
    for (const Case& c : cases) {
        // Set anew for each case, so a value from the one before can't pass for an answer.
        unsigned short proc = 777;
        EXPECT_EQ(c.get(proc), c.result) << c.what;
        EXPECT_EQ(proc, c.proc) << c.what;
    }

    std::list<unsigned short> procs = {1};
    // Nine from a catalogue of ten rows, as one daemon process serves two of them. The 1 in the
    // list beforehand must be gone.
    EXPECT_EQ(db->GetAllDaemonProcID(procs), 9);
    EXPECT_EQ(Sorted(procs), (std::vector<unsigned short>{61, 62, 63, 64, 65, 66, 67, 68, 69}));
}

// No id, one id and many ids take three statements; the answers agree.
TEST_F(DevType, DaemonProcessesOfDeviceLists) {
    // What an empty id list must return; the expectations for longer lists are parts of it.
    const ProcMap every = {{10, 61}, {11, 62}, {12, 62}, {13, 63}, {16, 68}, {4294967295u, 63}};
    struct Case {
        std::list<unsigned int> ids;
        ProcMap procs;
    };
    std::list<unsigned int> many;
    ProcMap many_procs;
    // Enough ids to make the fill of the temporary table a large one. The range takes in the small
    // device ids of the seed, and the one stored as -1 is added after it.
    for (unsigned int id = 0; id < 3000; ++id) {
        many.push_back(id);
    }
    many.push_back(4294967295u);
    // The many ids cover each device that has a daemon process, so the answer must equal the one
    // without ids, though it comes by way of the temporary table.
    for (const auto& entry : every) {
        many_procs.insert(entry);
    }
    // Includes an empty answer for one id and for two, so both ways of filtering are tried without
    // a hit; the case with 14 in the middle shows that an id without a row doesn't disturb the
    // others.
    const std::vector<Case> cases = {
        {{}, every},    {{12}, {{12, 62}}},
        {{14}, {}},     {{10, 14, 4294967295u}, {{10, 61}, {4294967295u, 63}}},
        {{15, 17}, {}}, {many, many_procs},
    };
    for (const Case& c : cases) {
        // An entry for a device not asked for, to show that the map is cleared first.
        ProcMap procs = {{99, 9}};
        EXPECT_EQ(db->GetDaemonProcIDByDevID(c.ids, procs), static_cast<int>(c.procs.size()))
            << c.ids.size();
        EXPECT_EQ(procs, c.procs) << c.ids.size();
    }
}

// Narrows the engine to a single pooled connection, so that a temporary table left behind by a
// member can be seen by the next user of that connection.
class DevTypeOneConnection : public DevType {
  protected:
    void SetUp() override {
        DevType::SetUp();
        // A skip in the base SetUp only returns from that function, so this one has to stop by
        // itself.
        if (IsSkipped()) {
            return;
        }
        // One pooled connection: the next lease sees what the member left on it.
        config_->Json()["norv"]["commdb"]["pool"]["size"] = 1;
        // The new size counts only for an engine built after it is applied, hence apply, reset,
        // then fetch the instance again; the old pointer belongs to the engine before the reset.
        config_->Apply();
        commdb::test::ResetEngine();
        db = COskCommDBEngine::Instance("DevSearch");
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("DevSearch", 3));
    }
    // -1 when the id table is absent on the pool's connection, else its rows.
    int IdTableRows() {
        COskCommDBInternal* engine =
            COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
        // Asked first, so that the count below doesn't run against a table that isn't there.
        if (!commdb::test::TempTableExists(*engine, "#TmpTableOfDevID")) {
            return -1;
        }
        const commdb::test::SessionAsLeft session(*engine);
        if (session.get() == nullptr) {
            // A value of its own for "no session". With -1 the tests would take a connection they
            // couldn't get for a table that was dropped.
            return -2;
        }
        RWDBResult result = session.get()->executeSql("select count(*) from #TmpTableOfDevID");
        RWDBReader reader = result.table().reader();
        // A count gives one row even for an empty table, so a missing row means that the statement
        // failed.
        if (!result.status().isValid() || !reader()) {
            return -1;
        }
        int rows = 0;
        reader >> rows;
        return rows;
    }
};

// The id table is gone after every path once its fill was tried.
TEST_F(DevTypeOneConnection, IdTableDroppedOnEveryPath) {
    ProcMap procs;
    // Shows that the table is absent at the start, so a later -1 speaks for the member and not for
    // the state before it.
    ASSERT_EQ(IdTableRows(), -1);
    // Two ids, since a single one wouldn't create the table at all.
    EXPECT_EQ(db->GetDaemonProcIDByDevID({10, 11}, procs), 2);
    EXPECT_EQ(IdTableRows(), -1);

    {
        commdb_log::LogCapture capture;
        rwdb::fault::FailBulkInsert(true);
        // A stale entry, to show that a failed fill also leaves the map empty.
        procs = {{99, 9}};
        EXPECT_EQ(db->GetDaemonProcIDByDevID({10, 11}, procs), DBRC_FAILURE);
        rwdb::fault::Reset();
        EXPECT_TRUE(procs.empty());
        // The -2 of the fill appears only in the log, while the call itself returns DBRC_FAILURE.
        EXPECT_TRUE(capture.Contains(
            "GetDaemonProcIDByDevID:BulkInsertIntToTbl(#TmpTableOfDevID) failure(-2)."));
        EXPECT_EQ(IdTableRows(), -1);
    }
    {
        commdb_log::LogCapture capture;
        // The number depends on the fill taking two statements before the select; if it took more
        // or fewer, the throw would hit another step and this block would no longer test the
        // select.
        rwdb::fault::ThrowOnStatement(3);  // drop, create, then the select
        EXPECT_EQ(db->GetDaemonProcIDByDevID({10, 11}, procs), DBRC_FAILURE);
        rwdb::fault::Reset();
        EXPECT_TRUE(capture.Contains("GetDaemonProcIDByDevID() error! "));
        EXPECT_EQ(IdTableRows(), -1);
    }
    {
        // The fill still works, but the select fails on the missing catalogue: the path with an
        // error status and no exception. It comes last because the table is gone for the rest of
        // the test.
        db_->Exec("drop table zemdb..tbl_DevType");
        commdb_log::LogCapture capture;
        EXPECT_EQ(db->GetDaemonProcIDByDevID({10, 11}, procs), DBRC_FAILURE);
        EXPECT_TRUE(capture.Contains("GetDaemonProcIDByDevID() failure!"));
        EXPECT_FALSE(capture.Contains("select distinct b.devid"));  // no SQL echo
        EXPECT_EQ(IdTableRows(), -1);
    }
}

}  // namespace
