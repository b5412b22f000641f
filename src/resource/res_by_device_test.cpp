// Resources by device against seed_res_groups.sql, on the backend the run names.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <string>

#include "log/log_capture.h"
#include "res_test_fixture.h"
#include "rwdb/fault.h"

namespace {

using Ids = std::list<unsigned int>;
using Rows = std::multiset<std::string>;

// Runs GetAllResourceByDevID on lists of zero, one, two and thousands of device ids and compares
// its return value, the rows it appends and the log texts with fixed expectations. The constants
// hold the rows the seed data gives for a device, Dump brings a result list into the same form,
// and Join adds the sets up for calls with several ids. The second test arms one fault per case
// and checks that the call fails with the right code and text and leaves no temporary table.
const char kTable[] = "#tbl_Tmp_DevID";

// A multiset ignores the row order but still counts repeats, so a device read twice would show up
// as extra rows.
Rows Dump(const std::list<ResourceInfo>& out) {
    Rows rows;
    for (const ResourceInfo& r : out) {
        rows.insert(r.strDN + "|" + std::to_string(r.iMainType) + "|" + std::to_string(r.iSubType) +
                    "|" + std::to_string(r.iReserved));
    }
    return rows;
}

const Rows k600 = {"NE=600|1|10|0", "NE=600,shelf=1|2|3|0", "NE=600,shelf=1,port=1|3|4|0"};
// The second row is NULL in the database and arrives as an empty DN and zeros.
const Rows k601 = {"NE=601|1|20|0", "|0|0|0"};
const Rows kMax = {"NE=4294967295|1|30|0"};

Rows Join(std::initializer_list<Rows> parts) {
    Rows all;
    for (const Rows& part : parts) {
        all.insert(part.begin(), part.end());
    }
    return all;
}

class ResByDeviceTest : public commdb::test::ResTest {};

TEST_F(ResByDeviceTest, ZeroOneAndManyDevices) {
    Ids many = {600, 601, 4294967295u};
    // Ids 10000 to 12999 add 3000 devices without resources: the list has 3003 ids but still gives
    // 3 + 2 + 1 = 6 rows.
    for (unsigned int id = 10000; id < 13000; ++id) {
        many.push_back(id);
    }
    struct Case {
        const char* what;
        Ids ids;
        Rows rows;
    };
    const Case cases[] = {
        {"none", {}, {}},
        {"one", {600}, k600},
        {"one with a row of NULLs", {601}, k601},
        {"2^32-1", {4294967295u}, kMax},
        {"one without resources", {602}, {}},
        {"two", {600, 602}, k600},
        {"several, 600 twice", {601, 600, 4294967295u, 602, 600}, Join({k600, k601, kMax})},
        {"many", many, Join({k600, k601, kMax})},
    };
    for (const Case& c : cases) {
        Ids ids = c.ids;
        // The marker shows that the call appends: it must still be in front afterwards, and it is
        // taken off before the rows are compared.
        std::list<ResourceInfo> out(1);
        out.front().strDN = "held";
        EXPECT_EQ(db->GetAllResourceByDevID(ids, out), static_cast<int>(c.rows.size())) << c.what;
        ASSERT_EQ(out.front().strDN, "held") << c.what;
        out.pop_front();
        EXPECT_EQ(Dump(out), c.rows) << c.what;
        EXPECT_FALSE(TempTableExists(kTable)) << c.what;
    }
}

TEST_F(ResByDeviceTest, FailuresDropTheTable) {
    struct Case {
        const char* what;
        Ids ids;
        std::function<void()> arm;
        int result;
        const char* logged;
        // Stands in for cases that name no unwanted text, so the check on not_logged holds for
        // them.
        const char* not_logged = "not a log text";
    };
    const char kReadFailed[] = "Read failed in GetAllResourceByDevID!";
    // With a single id no table is built, so the select is already statement 1.
    const Case cases[] = {
        // A failed statement is no failed read.
        {"one id, statement",
         {600},
         [] { rwdb::fault::FailStatement(1); },
         -2,
         "GetAllResourceByDevID() failure!",
         kReadFailed},
        {"one id, fetch",
         {600},
         [] { rwdb::fault::FailFetch(2); },
         -2,
         kReadFailed,
         "GetAllResourceByDevID() failure!"},
        {"one id, exception",
         {600},
         [] { rwdb::fault::ThrowOnStatement(1); },
         -2,
         "Exception in GetAllResourceByDevID!"},
        {"bulk insert",
         {600, 601},
         [] { rwdb::fault::FailBulkInsert(true); },
         -2,
         "GetAllResourceByDevID::BulkInsertIntToTbl is failed!"},
        // drop, create, then the select
        {"select",
         {600, 601},
         [] { rwdb::fault::FailStatement(3); },
         -2,
         "BulkReadResInfoFromTblTmpDevID() failure!"},
        {"fetch",
         {600, 601},
         [] { rwdb::fault::FailFetch(2); },
         -2,
         "Read failed in BulkReadResInfoFromTblTmpDevID!"},
        {"exception",
         {600, 601},
         [] { rwdb::fault::ThrowOnStatement(3); },
         -2,
         "Exception in BulkReadResInfoFromTblTmpDevID!"},
    };
    for (const Case& c : cases) {
        Ids ids = c.ids;
        std::list<ResourceInfo> out;
        commdb_log::LogCapture log;
        c.arm();
        EXPECT_EQ(db->GetAllResourceByDevID(ids, out), c.result) << c.what;
        // Disarm before the table check, so that a fault still pending cannot strike the check or
        // the next case.
        rwdb::fault::Reset();
        EXPECT_TRUE(log.Contains(c.logged)) << c.what;
        EXPECT_FALSE(log.Contains(c.not_logged)) << c.what;
        EXPECT_FALSE(TempTableExists(kTable)) << c.what;
    }
    std::list<ResourceInfo> out;
    // Without a connection the bulk reader refuses with -11.
    EXPECT_EQ(engine->BulkReadResInfoFromTblTmpDevID(nullptr, out), -11);
}

}  // namespace
