// Device lookups by device id against the test schema, on the backend the
// test run names.
#include <gtest/gtest.h>

#include <atomic>

#include "engine_fixture/engine_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "rwdb/fault.h"
#include "test_schema/test_schema.h"
#include "win/win_compat.h"

namespace {

using commdb::test::TestDatabase;

// The sleep hook is a plain function without a context argument, so its counters live at namespace
// scope. SetUp sets them back to zero for each test.
std::atomic<int> g_sleeps{0};
std::atomic<unsigned long> g_slept_ms{0};
// Stands in for the real pause: it records the call and returns at once, so tests of the retries
// do not wait.
void CountSleep(unsigned long ms) {
    ++g_sleeps;
    g_slept_ms += ms;
}

// Each test starts from the rows below, with an initialised engine in db and pauses counted by
// CountSleep. Tests may drop tables or change the configuration, so they should not rely on
// anything another test has done.
class DevById : public commdb::test::EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        // Device 1 is complete, and its attribute 30 is a decoy that no version lookup may pick
        // up. Device 2 has two labels, two addresses and the version text "v2". Id -1 is
        // 4294967295 with version "7x". Id 5 has maintype 2 and so is not a device. The catalogue
        // rows (10, 7) and (20, 0) would match "7x" and "v2" if the join converted them loosely,
        // so they show that it does not.
        const char* rows[] = {
            "insert into zemdb..tbl_Resource (devid, dn, label, maintype, subtype) values (1, "
            "'NE=1', 'core-rtr-1', 1, 10)",
            "insert into zemdb..tbl_Resource (devid, dn, label, maintype, subtype) values (2, "
            "'NE=2', 'edge-sw-2', 1, 20)",
            "insert into zemdb..tbl_Resource (devid, dn, label, maintype, subtype) values (2, "
            "'NE=2', 'edge-sw-2b', 1, 20)",
            "insert into zemdb..tbl_Resource (devid, dn, label, maintype, subtype) values (-1, "
            "'NE=4294967295', 'max-id', 1, 10)",
            "insert into zemdb..tbl_Resource (devid, dn, label, maintype, subtype) values (5, "
            "'NE=5,port=1', 'port', 2, 10)",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (1, "
            "1, 10, 1, '10.0.0.1')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (1, "
            "1, 10, 20, '00:11:22:33:44:55')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (1, "
            "1, 10, 31, '2')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (1, "
            "1, 10, 30, 'not a number')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (1, "
            "1, 10, 83, 'V2R1C03')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (2, "
            "1, 20, 1, '10.0.0.2')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (2, "
            "1, 20, 1, '10.0.0.22')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (2, "
            "1, 20, 31, 'v2')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (-1, "
            "1, 10, 1, '10.0.0.255')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (-1, "
            "1, 10, 31, '7x')",
            "insert into zemdb..tbl_ResAttr (devid, maintype, subtype, attrid, value) values (5, "
            "2, 10, 1, '10.9.9.9')",
            "insert into zemdb..tbl_DevType (DevTypeID, DevVersionID, DevTypeName, DevVersionName, "
            "DevSeriesID, DevSeriesName, Protocol) values (10, 2, 'Router', 'R2', 4, 'Core', 3)",
            "insert into zemdb..tbl_DevType (DevTypeID, DevVersionID, DevTypeName, DevVersionName, "
            "DevSeriesID, DevSeriesName, Protocol) values (10, 7, 'Router', 'R7', 4, 'Core', 5)",
            "insert into zemdb..tbl_DevType (DevTypeID, DevVersionID, DevTypeName, DevVersionName, "
            "DevSeriesID, DevSeriesName, Protocol) values (20, 0, 'Switch', 'S0', 6, 'Edge', 2)",
            "insert into zemdb..tbl_locationinfo (dn, country, province, city, address) values "
            "('NM1/NE=1', 'Land', 'North', 'Harbour', '1 Quay St')",
            "insert into zemdb..tbl_locationinfo (dn, country, province, city, address) values "
            "('N''M/NE=1', 'Quoted', 'P', 'C', 'A')",
        };
        for (const char* row : rows) {
            database.Exec(row);
        }
    }
    void SetUp() override {
        EngineTest::SetUp();
        // A skip in the base SetUp returns from that function but not from this one, so the test
        // has to be made here before the engine is used.
        if (IsSkipped()) {
            return;
        }
        db = COskCommDBEngine::Instance("DevById");
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("DevById", 3));
        // The counters are cleared before the hook is installed, so each test counts from zero.
        g_sleeps = 0;
        g_slept_ms = 0;
        previous_hook_ = win::SetSleepHookForTest(CountSleep);
    }
    void TearDown() override {
        // The hook is global, so the previous one is put back before the base class tears down;
        // otherwise later tests would run with this file's counter.
        win::SetSleepHookForTest(previous_hook_);
        EngineTest::TearDown();
    }

    COskCommDBEngine* db = nullptr;
    win::SleepHook previous_hook_ = nullptr;
};

TEST_F(DevById, TextLookups) {
    // One row describes one call: the id asked for, the expected return value and the text
    // expected afterwards.
    struct Case {
        const char* what;
        std::function<int(unsigned int, std::string&)> get;
        unsigned int devid;
        int result;
        std::string value;       // "keep" when the output must stay untouched
        std::string other = "";  // a second row's value, as good without "order by"
    };
    // Turns a member pointer into a callable. The parameter type also selects the overload:
    // GetDevIPByDevID has a list form too, and this signature picks the one for a single id. db is
    // read when the callable runs, not when the table is built.
    auto member = [&](int (COskCommDBEngine::*m)(unsigned int, std::string&)) {
        return [this, m](unsigned int id, std::string& out) { return (db->*m)(id, out); };
    };
    // A result of 0 normally goes with "keep", because these members write their output only from
    // a row. The detail version is the exception: it clears the text first, so its absent case
    // expects an empty string.
    const std::vector<Case> cases = {
        {"name", member(&COskCommDBEngine::GetDevName), 1, 1, "core-rtr-1"},
        {"name, one of two rows", member(&COskCommDBEngine::GetDevName), 2, 1, "edge-sw-2",
         "edge-sw-2b"},
        {"name, id 2^32-1 written as -1", member(&COskCommDBEngine::GetDevName), 4294967295u, 1,
         "max-id"},
        {"name, not a device", member(&COskCommDBEngine::GetDevName), 5, 0, "keep"},
        {"name, absent", member(&COskCommDBEngine::GetDevName), 99, 0, "keep"},
        {"ip", member(&COskCommDBEngine::GetDevIPByDevID), 1, 1, "10.0.0.1"},
        {"ip, one of two", member(&COskCommDBEngine::GetDevIPByDevID), 2, 1, "10.0.0.2",
         "10.0.0.22"},
        {"ip, absent", member(&COskCommDBEngine::GetDevIPByDevID), 99, 0, "keep"},
        {"mac", member(&COskCommDBEngine::GetDevMACByDevID), 1, 1, "00:11:22:33:44:55"},
        {"mac, absent", member(&COskCommDBEngine::GetDevMACByDevID), 2, 0, "keep"},
        {"type name", member(&COskCommDBEngine::GetDevTypeName), 1, 1, "Router"},
        {"type name, -1 with version 7x", member(&COskCommDBEngine::GetDevTypeName), 4294967295u, 0,
         "keep"},
        {"type name, version v2", member(&COskCommDBEngine::GetDevTypeName), 2, 0, "keep"},
        {"version name", member(&COskCommDBEngine::GetDevVersionName), 1, 1, "R2"},
        {"series name", member(&COskCommDBEngine::GetDevSeriesName), 1, 1, "Core"},
        {"detail version", member(&COskCommDBEngine::GetDevDetailVersionByDevID), 1, 1, "V2R1C03"},
        {"detail version, absent", member(&COskCommDBEngine::GetDevDetailVersionByDevID), 2, 0, ""},
    };
    for (const Case& c : cases) {
        std::string out = "keep";
        EXPECT_EQ(c.get(c.devid, out), c.result) << c.what;
        // Where two rows qualify, the server may return either first, so both values are accepted.
        // The return value is still 1 because one row is read.
        if (c.other.empty()) {
            EXPECT_EQ(out, c.value) << c.what;
        } else {
            EXPECT_TRUE(out == c.value || out == c.other) << c.what << ": " << out;
        }
    }
    // No lookup above fails, and finding no row is not a reason to retry, so no pause may have
    // been counted.
    EXPECT_EQ(g_sleeps.load(), 0);
}

// An exception inside a member (the kit's seam throws from the statement)
// becomes its result code and its exception text: DBRC_FAILURE, or
// DBRC_NO_MEMORY for a failed allocation. The retrying members answer on
// their second attempt after one pause; an allocation failure ends them at once.
TEST_F(DevById, ExceptionsBecomeResultCodes) {
    // The cases share these outputs. Their content is not checked inside the loop; what counts
    // there is the return value, the log text and the number of pauses.
    std::string text;
    unsigned short number16 = 0;
    unsigned short version16 = 0;
    int number = 0;
    std::map<unsigned int, std::string> values;
    std::list<std::string> location;
    struct Case {
        const char* what;
        std::function<int()> call;
        int thrown;  // result when the statement throws std::runtime_error
        const char* logged;
    };
    // A thrown value of 1 marks the three retrying members: the first statement throws and the
    // second attempt reads the row. The detail version is logged with the text of
    // GetAttrValueByDevID, because the exception is caught in that inner lookup before it can
    // reach the outer member.
    const std::vector<Case> cases = {
        {"name", [&] { return db->GetDevName(1, text); }, DBRC_FAILURE, "GetDevName() error! "},
        {"mac", [&] { return db->GetDevMACByDevID(1, text); }, DBRC_FAILURE,
         "GetDevMACByDevID() error! "},
        {"type name", [&] { return db->GetDevTypeName(1, text); }, DBRC_FAILURE,
         "GetDevTypeName() error! "},
        {"version name", [&] { return db->GetDevVersionName(1, text); }, DBRC_FAILURE,
         "GetDevVersionName() error! "},
        {"series name", [&] { return db->GetDevSeriesName(1, text); }, DBRC_FAILURE,
         "GetDevSeriesName() error! "},
        {"series id", [&] { return db->GetDevSeriesID(1, number); }, DBRC_FAILURE,
         "GetDevSeriesID() error! "},
        {"version id", [&] { return db->GetDevVersionID(1, number); }, DBRC_FAILURE,
         "GetDevVersionID() error! "},
        {"type and version", [&] { return db->GetDevTypeIDByDevID(1, number16, version16); },
         DBRC_FAILURE, "GetDevTypeIDByDevID() error! "},
        {"type and version names", [&] { return db->GetDevTypeAndVersionName(10, 7, text, text); },
         DBRC_FAILURE, "GetDevTypeAndVersionName() error! "},
        {"location", [&] { return db->GetDevLocationByDevID(1, location); }, DBRC_FAILURE,
         "GetDevLocationByDevID() error! "},
        {"ip list",
         [&] {
             return db->GetDevIPByDevID(std::list<unsigned int>{1, 2}, values);
         },
         DBRC_FAILURE, "GetDevIPByDevID() error! "},
        {"attribute values", [&] { return db->GetAttrValueByDevID({1}, 1, values); }, DBRC_FAILURE,
         "GetAttrValueByDevID error! "},
        {"detail version", [&] { return db->GetDevDetailVersionByDevID(1, text); }, DBRC_FAILURE,
         "GetAttrValueByDevID error! "},
        {"ip, retried", [&] { return db->GetDevIPByDevID(1, text); }, 1,
         "GetDevIPByDevID() error! "},
        {"type id, retried", [&] { return db->GetDevTypeIDByDevID(1, number16); }, 1,
         "GetDevTypeIDByDevID() error! "},
        {"protocol, retried", [&] { return db->GetDevProtocol(1, number16); }, 1,
         "GetDevProtocol() error! "},
    };
    for (const Case& c : cases) {
        // Each member runs twice, first with a general exception and then with a failed
        // allocation, since the two take different ways through the retry loop.
        for (const bool out_of_memory : {false, true}) {
            // A new capture for each round makes sure the text found below was logged by this call
            // and not by an earlier one.
            commdb_log::LogCapture capture;
            g_sleeps = 0;
            // The fault hits the first statement after this line. For a retrying member that is
            // its first attempt, so the second one goes through.
            rwdb::fault::ThrowOnStatement(1, out_of_memory);
            const int expected = out_of_memory ? DBRC_NO_MEMORY : c.thrown;
            EXPECT_EQ(c.call(), expected) << c.what << (out_of_memory ? ", out of memory" : "");
            EXPECT_TRUE(capture.Contains(c.logged)) << c.what;
            // One pause is expected in a single combination: a retrying member with a general
            // exception. Members without retries never pause, and an allocation failure ends a
            // retrying member before its pause.
            EXPECT_EQ(g_sleeps.load(), !out_of_memory && c.thrown == 1 ? 1 : 0) << c.what;
            // Disarms the fault so that it cannot reach the next round or the final lookup.
            rwdb::fault::Reset();
        }
    }
    // Nothing was left broken: the members answer again.
    EXPECT_EQ(db->GetDevName(1, text), 1);
    EXPECT_EQ(text, "core-rtr-1");
}

TEST_F(DevById, NumberLookups) {
    // 77 occurs nowhere in the test rows, so a value that was not written is easy to recognise.
    unsigned short type = 77;
    unsigned short version16 = 77;
    int version = 77;
    int series = 77;
    unsigned short protocol = 77;
    EXPECT_EQ(db->GetDevTypeIDByDevID(1, type), 1);
    EXPECT_EQ(type, 10);
    EXPECT_EQ(db->GetDevTypeIDByDevID(99, type), 0);
    // Device 99 does not exist, so the 10 from the call before must still be there.
    EXPECT_EQ(type, 10);
    // This overload returns 1 although the version text cannot be read as a number: the row was
    // found, and that is what the result reports.
    EXPECT_EQ(db->GetDevTypeIDByDevID(2, type, version16), 1);
    EXPECT_EQ(type, 20);
    EXPECT_EQ(version16, 0);  // "v2" is no number
    EXPECT_EQ(db->GetDevVersionID(1, version), 1);
    EXPECT_EQ(version, 2);
    EXPECT_EQ(db->GetDevVersionID(2, version), 1);
    EXPECT_EQ(version, 0);
    // Past the int range the number saturates instead of being undefined.
    db_->Exec(
        "update zemdb..tbl_ResAttr set value = '99999999999' where devid = 1 and attrid = 31");
    EXPECT_EQ(db->GetDevVersionID(1, version), 1);
    EXPECT_EQ(version, 2147483647);
    // The old version has to be restored before the next lookups. The series and the protocol are
    // found through version 2, and no catalogue row matches the large number.
    db_->Exec("update zemdb..tbl_ResAttr set value = '2' where devid = 1 and attrid = 31");
    EXPECT_EQ(db->GetDevSeriesID(1, series), 1);
    EXPECT_EQ(series, 4);
    EXPECT_EQ(db->GetDevProtocol(1, protocol), 1);
    // Type 10 has protocol 3 for version 2 and 5 for version 7, so 3 also shows that the version
    // took part in the join.
    EXPECT_EQ(protocol, 3);
    EXPECT_EQ(db->GetDevProtocol(99, protocol), 0);
    EXPECT_EQ(protocol, 0);  // set even when nothing was found
    std::string type_name;
    std::string version_name;
    EXPECT_EQ(db->GetDevTypeAndVersionName(10, 7, type_name, version_name), 1);
    EXPECT_EQ(type_name + "/" + version_name, "Router/R7");
    // Type 10 exists but not with version 9, so both parts of the key must match.
    EXPECT_EQ(db->GetDevTypeAndVersionName(10, 9, type_name, version_name), 0);
    // The name is left over from the successful call above.
    EXPECT_EQ(type_name, "Router");
}

TEST_F(DevById, ListLookups) {
    using Map = std::map<unsigned int, std::string>;
    // Id 42 is not in the database, so the size check below shows that old entries are removed.
    Map ips = {{42, "stale"}};
    // An empty list asks for all devices. Four rows match, but device 2 owns two of them, so the
    // result is 3. Id 5 also has an address and is left out because it is not a device.
    EXPECT_EQ(db->GetDevIPByDevID(std::list<unsigned int>{}, ips), 3);
    EXPECT_EQ(ips[1], "10.0.0.1");
    // The row is stored under -1 and has to come back under the unsigned id.
    EXPECT_EQ(ips[4294967295u], "10.0.0.255");
    // "select distinct" leaves the order of device 2's two rows to the server.
    EXPECT_TRUE(ips[2] == "10.0.0.2" || ips[2] == "10.0.0.22") << ips[2];
    EXPECT_EQ(ips.size(), 3u);
    // 99 is asked for but does not exist; the result counts the devices found.
    EXPECT_EQ(db->GetDevIPByDevID({1, 99}, ips), 1);
    EXPECT_EQ(ips, (Map{{1, "10.0.0.1"}}));

    // A fetch that fails after the first row fails the lookup; nothing half-read remains.
    rwdb::fault::FailFetch(2);
    EXPECT_EQ(db->GetDevIPByDevID(std::list<unsigned int>{}, ips), DBRC_FAILURE);
    EXPECT_TRUE(ips.empty());
    rwdb::fault::Reset();

    Map values;
    EXPECT_EQ(db->GetAttrValueByDevID({}, 31, values), 3);
    // This lookup returns the stored text as it is, so "7x" is not reduced to a number.
    EXPECT_EQ(values[4294967295u], "7x");
    // A single id is written into the SQL, so this call also checks that 4294967295 is sent as -1
    // there.
    EXPECT_EQ(db->GetAttrValueByDevID({4294967295u}, 1, values), 1);
    EXPECT_EQ(values, (Map{{4294967295u, "10.0.0.255"}}));
    // Two ids take the other branch, where the rows of all devices are read and then filtered.
    // Device 1 has this attribute too and must not appear in the map.
    EXPECT_EQ(db->GetAttrValueByDevID({2, 4294967295u}, 1, values), 2);
    EXPECT_EQ(values, (Map{{2, "10.0.0.2"}, {4294967295u, "10.0.0.255"}}));
    EXPECT_EQ(db->GetAttrValueByDevID({99}, 1, values), 0);
    EXPECT_TRUE(values.empty());
}

TEST_F(DevById, Location) {
    std::list<std::string> location = {"stale"};
    // The location row is stored under NM1/NE=1, the local name followed by the device's own dn.
    // The return value is 0 on success, not a row count.
    EXPECT_EQ(db->GetDevLocationByDevID(1, location), 0);
    EXPECT_EQ(location, (std::list<std::string>{"Land", "North", "Harbour", "1 Quay St"}));
    // Device 2 has a full name but no location row. That is still a success, and the empty list is
    // the sole sign of it.
    EXPECT_EQ(db->GetDevLocationByDevID(2, location), 0);
    EXPECT_TRUE(location.empty());

    // A local name with a quote reaches the SQL escaped.
    config_->Json()["norv"]["commdb"]["localnm"] = "N'M";
    // The change to the configuration takes effect here. The same device then resolves to
    // N'M/NE=1, which matches the second location row.
    config_->Apply();
    EXPECT_EQ(db->GetDevLocationByDevID(1, location), 0);
    EXPECT_EQ(location, (std::list<std::string>{"Quoted", "P", "C", "A"}));
}

TEST_F(DevById, RetriesSleepBetweenFailedAttempts) {
    std::string ip = "keep";
    // The fault affects just the first statement, so the second attempt succeeds after one pause
    // of 500 ms.
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(db->GetDevIPByDevID(1, ip), 1);
    EXPECT_EQ(ip, "10.0.0.1");
    EXPECT_EQ(g_sleeps.load(), 1);
    EXPECT_EQ(g_slept_ms.load(), 500u);

    // Without the table every attempt fails, so the retries run to their end.
    db_->Exec("drop table zemdb..tbl_ResAttr");
    commdb_log::LogCapture capture;
    g_sleeps = 0;
    ip = "keep";
    unsigned short protocol = 9;
    EXPECT_EQ(db->GetDevIPByDevID(1, ip), DBRC_FAILURE);
    EXPECT_EQ(ip, "keep");
    // Three failed attempts give three pauses, the last one included.
    EXPECT_EQ(g_sleeps.load(), 3);
    EXPECT_EQ(db->GetDevProtocol(1, protocol), DBRC_FAILURE);
    // The protocol is set to 0 when no row is found, but a failure must leave it alone.
    EXPECT_EQ(protocol, 9);
    // The counter was not reset in between: 3 from the address lookup plus 3 from the protocol
    // lookup.
    EXPECT_EQ(g_sleeps.load(), 6);
    unsigned short type = 0;
    EXPECT_EQ(db->GetDevTypeIDByDevID(1, type), 1);  // reads tbl_Resource: first try
    EXPECT_EQ(g_sleeps.load(), 6);
    EXPECT_TRUE(capture.Contains("GetDevIPByDevID() failure!"));
    EXPECT_TRUE(capture.Contains("GetDevProtocol() failure!"));

    std::map<unsigned int, std::string> values = {{1, "stale"}};
    EXPECT_EQ(db->GetAttrValueByDevID({1}, 1, values), DBRC_FAILURE);
    // Unlike the single-value lookups, the map does not keep its old content on a failure.
    EXPECT_TRUE(values.empty());
    EXPECT_TRUE(capture.Contains("GetAttrValueByDevID failure in GetAttrValueByDevID!"));
    std::string detail = "keep";
    // The inner lookup fails first and logs its own message. The outer member then adds a line
    // with the device id and the code -1.
    EXPECT_EQ(db->GetDevDetailVersionByDevID(1, detail), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetDevDetailVersionByDevID:GetAttrValueByDevID(1) failure(-1)."));
}

TEST_F(DevById, FailureTripleNamesTheMemberAndTheSql) {
    // GetDevName reads this table, so its statement fails on the server and not in the client
    // code.
    db_->Exec("drop table zemdb..tbl_Resource");
    commdb_log::LogCapture capture;
    std::string name = "keep";
    EXPECT_EQ(db->GetDevName(1, name), DBRC_FAILURE);
    EXPECT_EQ(name, "keep");
    EXPECT_TRUE(capture.Contains("GetDevName() failure!"));
    // The logged SQL is the finished statement, with the full table name and the id filled in, so
    // it can be matched to one particular call.
    EXPECT_TRUE(
        capture.Contains("select label from zemdb..tbl_Resource where devid = 1 and maintype = 1"));
}

TEST_F(DevById, NotInitialisedGuard) {
    // The order of these steps matters: the configuration is changed and applied first, then the
    // engine is reset, and Instance is called last so that db refers to an engine set up with the
    // unknown database name.
    config_->Server()["dbInfo"] = "nosuchdb";
    config_->Apply();
    commdb::test::ResetEngine();
    db = COskCommDBEngine::Instance("DevById");
    commdb_log::LogCapture capture;
    std::string text = "keep";
    unsigned short number = 5;
    std::map<unsigned int, std::string> values;
    std::list<std::string> location;
    // The calls below cover the different ways in: the plain single-row read, the retry loop, the
    // read into a map and the location lookup. Each has to refuse with the same code.
    EXPECT_EQ(db->GetDevName(1, text), DBRC_FAILURE);
    EXPECT_EQ(db->GetDevIPByDevID(1, text), DBRC_FAILURE);
    EXPECT_EQ(db->GetDevProtocol(1, number), DBRC_FAILURE);
    EXPECT_EQ(db->GetAttrValueByDevID({1}, 1, values), DBRC_FAILURE);
    EXPECT_EQ(db->GetDevLocationByDevID(1, location), DBRC_FAILURE);
    EXPECT_EQ(text, "keep");
    // The retry loop returns before the protocol lookup's own code runs, so the value is not set
    // to 0 either.
    EXPECT_EQ(number, 5);
    EXPECT_EQ(g_sleeps.load(), 0);  // the guard refuses before any attempt
    EXPECT_TRUE(capture.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
}

}  // namespace
