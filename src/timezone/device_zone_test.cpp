// Device zones read from tbl_ne on the backend the run names, and date-times
// moved between UTC and local time. ctest repeats the run under other host
// zones with the same expectations: the host's zone must not take part.
#include <gtest/gtest.h>

#include <ctime>
#include <list>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"
#include "test_schema/test_schema.h"
#include "timezone/zone_testing.h"

namespace {

using commdb::test::TestDatabase;
using zone_testing::Text;
using Zones = std::map<unsigned int, CZoneInfo>;

constexpr unsigned int kMaxId = 4294967295u;

_NORVSDateTime At(int y, int mo, int d, int h, int mi, int s, int is_dst = 0) {
    return {y, mo, d, h, mi, s, 0, 0, is_dst};
}

std::set<unsigned int> Keys(const Zones& zones) {
    std::set<unsigned int> keys;
    for (const auto& entry : zones) {
        keys.insert(entry.first);
    }
    return keys;
}

class DeviceZones : public commdb::test::EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        commdb::test::LoadSeedFile(database, "seed_zones.sql");
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        // One pooled connection: the next lease is the one the member used.
        config_->Json()["norv"]["commdb"]["pool"]["size"] = 1;
        config_->Apply();
        db = COskCommDBEngine::Instance("DeviceZones");
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("DeviceZones", 3));
    }

    // Whether the id table of the list reader is still on the pooled connection.
    bool TempTableLeft() {
        COskCommDBInternal* engine = COskCommDBInternal::Instance("DeviceZones", 3);
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, engine->GetDBConnMgr());
        return conn->executeSql("select dn from #tmpDevID").status().isValid();
    }

    // One conversion checked by zone and by device id on a table of cases.
    struct Conversion {
        unsigned int device;
        _NORVSDateTime in;
        const char* want;
    };
    using ByZone = bool (COskCommDBEngine::*)(CZoneInfo&, _NORVSDateTime, _NORVSDateTime&);
    using ByDevice = bool (COskCommDBEngine::*)(unsigned int, _NORVSDateTime, _NORVSDateTime&);
    void ExpectConversions(const std::vector<Conversion>& cases, ByZone by_zone,
                           ByDevice by_device) {
        for (const Conversion& c : cases) {
            const std::string what = std::to_string(c.device) + " " + Text(c.in);
            CZoneInfo zone = DeviceZone(c.device);
            _NORVSDateTime zone_result;
            _NORVSDateTime device_result;
            ASSERT_TRUE((db->*by_zone)(zone, c.in, zone_result)) << what;
            ASSERT_TRUE((db->*by_device)(c.device, c.in, device_result)) << what;
            EXPECT_EQ(Text(zone_result), c.want) << what;
            EXPECT_EQ(Text(device_result), c.want) << what;
        }
    }

    CZoneInfo DeviceZone(unsigned int id) {
        CZoneInfo zone;
        EXPECT_GE(db->GetZoneInfo(id, zone), 1) << id;
        return zone;
    }

    COskCommDBEngine* db = nullptr;
};

TEST_F(DeviceZones, OneDevice) {
    CZoneInfo zone = DeviceZone(1);
    EXPECT_EQ(zone.m_strZoneName, "CET");
    EXPECT_EQ(zone.m_nGMTOffset, 60);
    EXPECT_EQ(zone.m_nDSTOffset, 60);
    EXPECT_EQ(zone.m_stEndRule.iMonth, 10);
    EXPECT_EQ(DeviceZone(kMaxId).m_nGMTOffset, -210);
    EXPECT_EQ(DeviceZone(3).m_nGMTOffset, 330);
    EXPECT_EQ(DeviceZone(5).m_nGMTOffset, 765);
    EXPECT_EQ(DeviceZone(6).m_nGMTOffset, 0);  // no zone string: a default zone

    // Rules the reader takes though CZoneInfo's own ranges do not: as written.
    const CZoneInfo past = DeviceZone(10);
    EXPECT_EQ(past.m_nDSTOffset, 60);
    EXPECT_EQ(past.m_stStartRule.iRuleType, 1);
    EXPECT_EQ(past.m_stStartRule.iWeek, 5);
    EXPECT_EQ(past.m_stStartRule.iHour, 25);
    EXPECT_EQ(past.m_stEndRule.iRuleType, 0);
    EXPECT_EQ(past.m_stEndRule.iMonth, 4);
    EXPECT_EQ(past.m_stEndRule.iDay, 31);
    EXPECT_EQ(DeviceZone(9).m_nDSTOffset, -60);

    // Two rows: both read, one of them kept (the order is the server's).
    CZoneInfo twice;
    EXPECT_EQ(db->GetZoneInfo(7, twice), 2);
    EXPECT_TRUE(twice.m_strZoneName == "First" || twice.m_strZoneName == "Second");

    CZoneInfo untouched;
    untouched.m_strZoneName = "keep";
    EXPECT_EQ(db->GetZoneInfo(4, untouched), 0);
    EXPECT_EQ(untouched.m_strZoneName, "keep");

    // The FDN goes into the SQL escaped.
    config_->Json()["norv"]["commdb"]["localnm"] = "NM'1";
    config_->Apply();
    EXPECT_EQ(DeviceZone(1).m_strZoneName, "Quoted");
}

TEST_F(DeviceZones, ListOfDevices) {
    struct Case {
        std::list<unsigned int> ids;
        int rows;
        std::set<unsigned int> keys;
    };
    const Case cases[] = {
        // Every row; rows whose dn names no device are read and left out.
        {{}, 13, {1, 2, 3, 5, 6, 7, 8, 9, 10, kMaxId}},
        {{2}, 1, {2}},
        {{4}, 0, {}},
        {{1, kMaxId}, 2, {1, kMaxId}},
        {{7, 4, 3}, 3, {3, 7}},
    };
    for (const Case& c : cases) {
        Zones zones;
        EXPECT_EQ(db->GetZoneInfo(c.ids, zones), c.rows) << c.ids.size();
        EXPECT_EQ(Keys(zones), c.keys) << c.ids.size();
        EXPECT_FALSE(TempTableLeft());
    }
    Zones zones;
    ASSERT_EQ(db->GetZoneInfo({1, 2}, zones), 2);
    EXPECT_EQ(zones[1].m_strZoneName, "CET");
    EXPECT_EQ(zones[2].m_strZoneName, "AEST");
    EXPECT_EQ(zones[2].m_stStartRule.iMonth, 10);

    // The map is not cleared and an entry already there keeps its zone.
    Zones kept = {{1, CZoneInfo()}, {99, CZoneInfo()}};
    kept[1].m_strZoneName = "mine";
    EXPECT_EQ(db->GetZoneInfo({1, 3}, kept), 2);
    EXPECT_EQ(kept[1].m_strZoneName, "mine");
    EXPECT_EQ(kept[3].m_strZoneName, "IST");
    EXPECT_EQ(kept.count(99), 1u);
}

TEST_F(DeviceZones, DatabaseFailures) {
    commdb_log::LogCapture capture;
    Zones zones;
    rwdb::fault::FailBulkInsert(true);
    EXPECT_EQ(db->GetZoneInfo({1, 2, 3}, zones), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetZoneInfo:BulkInsertToTbl failure(-2)."));
    rwdb::fault::Reset();
    EXPECT_FALSE(TempTableLeft());

    // Each statement of the list reader (drop, create, select, drop) failing
    // or throwing in turn: a failed fill or select fails the member, and the
    // temporary table goes all the same. A failed drop changes no result, and
    // the next lease drops the table it left.
    for (int nth = 1; nth <= 4; ++nth) {
        for (const bool throws : {false, true}) {
            zones.clear();
            throws ? rwdb::fault::ThrowOnStatement(nth) : rwdb::fault::FailStatement(nth);
            const int rows = db->GetZoneInfo({1, 2}, zones);
            rwdb::fault::Reset();
            const bool reads = nth == 4 || (nth == 1 && !throws);
            EXPECT_EQ(rows, reads ? 2 : DBRC_FAILURE) << nth << throws;
            EXPECT_EQ(zones.size(), reads ? 2u : 0u) << nth << throws;
            EXPECT_FALSE(TempTableLeft()) << nth << throws;
        }
    }
    EXPECT_TRUE(capture.Contains("GetZoneInfo() error! "));
    EXPECT_TRUE(capture.Contains("GetZoneInfo() failure!"));

    db_->Exec("drop table zemdb..tbl_ne");
    capture.Clear();
    CZoneInfo zone;
    EXPECT_EQ(db->GetZoneInfo(1, zone), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("GetZoneInfo() failure!"));
    EXPECT_TRUE(capture.Contains("select timezone from  zemdb..tbl_ne where dn = 'NM1/NE=1'"));
    EXPECT_EQ(db->GetZoneInfo({}, zones), DBRC_FAILURE);
    EXPECT_TRUE(capture.Contains("select  dn, timezone from  zemdb..tbl_ne "));

    _NORVSDateTime local;
    EXPECT_FALSE(db->UTCTimeToLocalTimeByDevID(1, At(2026, 7, 1, 10, 0, 0), local));
    EXPECT_TRUE(capture.Contains(
        "COskCommDBInternal::LocalTimeToUTCTimeByDevID , GetZoneInfo() failure Err = DataBase "
        "Error!"));
}

TEST_F(DeviceZones, UtcToLocalAtTransitions) {
    ExpectConversions(
        {
            // North: daylight time from 29 March 01:00 to 25 October 01:00 UTC.
            {1, At(2026, 7, 1, 10, 0, 0), "2026-07-01-12-00-00"},
            {1, At(2026, 1, 15, 10, 0, 0), "2026-01-15-11-00-00"},
            {1, At(2026, 3, 29, 0, 59, 59), "2026-03-29-01-59-59"},
            {1, At(2026, 3, 29, 1, 0, 0), "2026-03-29-03-00-00"},
            {1, At(2026, 10, 25, 0, 30, 0), "2026-10-25-02-30-00"},
            {1, At(2026, 10, 25, 1, 30, 0), "2026-10-25-02-30-00"},
            // South: daylight time across the year end, from 3 October 16:00 to
            // 4 April 16:00 UTC.
            {2, At(2026, 1, 15, 2, 0, 0), "2026-01-15-13-00-00"},
            {2, At(2026, 6, 15, 2, 0, 0), "2026-06-15-12-00-00"},
            {2, At(2026, 4, 4, 15, 30, 0), "2026-04-05-02-30-00"},
            {2, At(2026, 4, 4, 16, 30, 0), "2026-04-05-02-30-00"},
            {2, At(2026, 10, 3, 15, 59, 59), "2026-10-04-01-59-59"},
            {2, At(2026, 10, 3, 16, 0, 0), "2026-10-04-03-00-00"},
            {2, At(2026, 12, 31, 13, 30, 0), "2027-01-01-00-30-00"},
            // Half-hour and 45-minute offsets.
            {3, At(2026, 1, 1, 20, 0, 0), "2026-01-02-01-30-00"},
            {kMaxId, At(2026, 1, 1, 2, 0, 0), "2025-12-31-22-30-00"},
            {5, At(2026, 7, 1, 0, 0, 0), "2026-07-01-12-45-00"},
            {5, At(2026, 1, 1, 0, 0, 0), "2026-01-01-13-45-00"},
            // Daylight time inside April only.
            {8, At(2026, 7, 1, 10, 0, 0), "2026-07-01-12-00-00"},
            {8, At(2026, 4, 12, 10, 0, 0), "2026-04-12-13-00-00"},
            {8, At(2026, 4, 26, 0, 30, 0), "2026-04-26-02-30-00"},
            // One hour behind from 25 October 01:00 to 29 March 01:00 UTC.
            {9, At(2026, 1, 15, 12, 0, 0), "2026-01-15-12-00-00"},
            {9, At(2026, 7, 1, 12, 0, 0), "2026-07-01-13-00-00"},
            {9, At(2026, 10, 25, 0, 30, 0), "2026-10-25-01-30-00"},
            {9, At(2026, 10, 25, 1, 30, 0), "2026-10-25-01-30-00"},
            {9, At(2026, 3, 29, 1, 0, 0), "2026-03-29-02-00-00"},
            // Rules past CZoneInfo's ranges, rolled over: 30 March 00:00 to
            // 1 May 01:00 UTC.
            {10, At(2026, 3, 29, 23, 30, 0), "2026-03-30-00-30-00"},
            {10, At(2026, 3, 30, 0, 30, 0), "2026-03-30-02-30-00"},
            {10, At(2026, 5, 1, 0, 30, 0), "2026-05-01-02-30-00"},
            {10, At(2026, 5, 1, 1, 30, 0), "2026-05-01-02-30-00"},
        },
        &COskCommDBEngine::UTCTimeToLocalTimeByZoneInfo,
        &COskCommDBEngine::UTCTimeToLocalTimeByDevID);
}

TEST_F(DeviceZones, LocalToUtcAtTransitions) {
    ExpectConversions(
        {
            {1, At(2026, 7, 1, 12, 0, 0), "2026-07-01-10-00-00"},
            // The repeated hour: daylight or standard time as the caller says.
            {1, At(2026, 10, 25, 2, 30, 0, 1), "2026-10-25-00-30-00"},
            {1, At(2026, 10, 25, 2, 30, 0, 0), "2026-10-25-01-30-00"},
            // The missing hour reads as standard time.
            {1, At(2026, 3, 29, 2, 30, 0), "2026-03-29-01-30-00"},
            {1, At(2026, 3, 29, 3, 0, 0), "2026-03-29-01-00-00"},
            {2, At(2026, 4, 5, 2, 30, 0, 1), "2026-04-04-15-30-00"},
            {2, At(2026, 4, 5, 2, 30, 0, 0), "2026-04-04-16-30-00"},
            {2, At(2026, 10, 4, 2, 30, 0), "2026-10-03-16-30-00"},
            {2, At(2026, 12, 24, 13, 0, 0), "2026-12-24-02-00-00"},
            {3, At(2026, 1, 2, 1, 30, 0), "2026-01-01-20-00-00"},
            {5, At(2026, 1, 1, 13, 45, 0), "2026-01-01-00-00-00"},
            {8, At(2026, 7, 1, 12, 0, 0), "2026-07-01-10-00-00"},
            {8, At(2026, 4, 26, 2, 30, 0, 1), "2026-04-25-23-30-00"},
            {8, At(2026, 4, 26, 2, 30, 0, 0), "2026-04-26-00-30-00"},
            // The repeated hour comes when the clock goes back in October.
            {9, At(2026, 10, 25, 1, 30, 0, 0), "2026-10-25-00-30-00"},
            {9, At(2026, 10, 25, 1, 30, 0, 1), "2026-10-25-01-30-00"},
            {9, At(2026, 1, 15, 12, 0, 0), "2026-01-15-12-00-00"},
            {9, At(2026, 7, 1, 13, 0, 0), "2026-07-01-12-00-00"},
            {10, At(2026, 4, 15, 12, 0, 0), "2026-04-15-10-00-00"},
        },
        &COskCommDBEngine::LocalTimeToUTCTimeByZoneInfo,
        &COskCommDBEngine::LocalTimeToUTCTimeByDevID);
}

TEST_F(DeviceZones, FieldsTheCallerGets) {
    CZoneInfo no_dst;
    no_dst.m_nGMTOffset = -330;
    _NORVSDateTime local = At(1, 1, 1, 1, 1, 1, 5);
    ASSERT_TRUE(db->UTCTimeToLocalTimeByZoneInfo(no_dst, At(2026, 1, 1, 3, 0, 0), local));
    EXPECT_EQ(Text(local), "2025-12-31-21-30-00");
    EXPECT_EQ(local.iDayOfWeek, 0);
    EXPECT_EQ(local.iIsDst, -1);
    EXPECT_EQ(local.iReserved, 0);

    CZoneInfo north = DeviceZone(1);
    local = At(1, 1, 1, 1, 1, 1, 5);
    ASSERT_TRUE(db->UTCTimeToLocalTimeByZoneInfo(north, At(2026, 7, 1, 10, 0, 0), local));
    EXPECT_EQ(local.iDayOfWeek, 3);  // a Wednesday
    EXPECT_EQ(local.iIsDst, 5);

    _NORVSDateTime utc = At(1, 1, 1, 1, 1, 1, 5);
    utc.iReserved = 7;
    utc.iDayOfWeek = 7;
    ASSERT_TRUE(db->LocalTimeToUTCTimeByZoneInfo(north, At(2026, 7, 1, 12, 0, 0), utc));
    EXPECT_EQ(Text(utc), "2026-07-01-10-00-00");
    EXPECT_EQ(utc.iReserved, 7);
    EXPECT_EQ(utc.iDayOfWeek, 7);
    EXPECT_EQ(utc.iIsDst, 5);
}

TEST_F(DeviceZones, DestinationTimeAndItsLimits) {
    EXPECT_EQ(db->GetSecondValueBetweenTimeZone(60, -330), -23400);
    EXPECT_EQ(db->GetSecondValueBetweenTimeZone(-330, 60), 23400);

    _NORVSDateTime out = At(0, 0, 0, 0, 0, 0, 9);
    ASSERT_TRUE(db->GetDestStrcTime(At(2026, 1, 1, 3, 0, 0), 0, -330, out));
    EXPECT_EQ(Text(out), "2025-12-31-21-30-00");
    EXPECT_EQ(out.iIsDst, 9);
    ASSERT_TRUE(db->GetDestStrcTime(At(2026, 2, 30, 0, 0, 0), 0, 0, out));
    EXPECT_EQ(Text(out), "2026-03-02-00-00-00");
    ASSERT_TRUE(db->GetDestStrcTime(At(1970, 1, 1, 0, 0, 0), 0, 0, out));

    commdb_log::LogCapture capture;
    out = At(5, 5, 5, 5, 5, 5);
    EXPECT_FALSE(db->GetDestStrcTime(At(1970, 1, 1, 0, 30, 0), 0, -60, out));
    EXPECT_TRUE(capture.Contains("COskCommDBInternal::GetDestStrcTime , calendar time < 0"));
    EXPECT_FALSE(db->GetDestStrcTime(At(1969, 12, 31, 23, 0, 0), 0, 120, out));
    EXPECT_TRUE(capture.Contains(
        "COskCommDBInternal::GetDestStrcTime:mktime error:theDay is 1969-12-31 23:00:00"));
    EXPECT_EQ(Text(out), "0005-05-05-05-05-05");

    // Dates before 1970 are rejected by both conversions.
    CZoneInfo north = DeviceZone(1);
    _NORVSDateTime local;
    EXPECT_FALSE(db->UTCTimeToLocalTimeByZoneInfo(north, At(1969, 7, 1, 0, 0, 0), local));
    EXPECT_TRUE(capture.Contains(
        "COskCommDBInternal::UTCTimeToLocalTimeByZoneInfo , GetDestStrcTime() failure !"));
    EXPECT_FALSE(db->LocalTimeToUTCTimeByZoneInfo(north, At(1970, 1, 1, 0, 30, 0), local));
    EXPECT_TRUE(capture.Contains(
        "COskCommDBInternal::LocalTimeToUTCTimeByZoneInfo , GetDestStrcTime() failure !"));
    // Offsets far past any year give a breakdown failure, not an overflow.
    EXPECT_FALSE(db->GetDestStrcTime(At(2026, 1, 1, 0, 0, 0), 0, 9000000000000000000L, out));
    EXPECT_TRUE(capture.Contains("gmtime_r error,calendar time = "));
}

// Every move, on the quick same-month path or through the calendar, is the
// C library's: timegm of the fields (rolled over as it rolls them), the
// offsets' difference added, gmtime_r of the result.
TEST_F(DeviceZones, DestinationTimeIsTheCalendars) {
    std::mt19937 random(20261228);
    const auto pick = [&](int low, int high) {
        return std::uniform_int_distribution<int>(low, high)(random);
    };
    const long offsets[] = {0, 1, -1, 59, -60, 330, -330, 1439, -1440, 1441, 10000, -600000};
    int mismatches = 0;
    for (int i = 0; i < 40000 && mismatches < 5; ++i) {
        // Mostly plain fields; now and then a day, hour or minute out of range.
        _NORVSDateTime in =
            At(pick(1970, 2100), pick(1, 12), pick(1, 28), pick(0, 23), pick(0, 59), pick(0, 59));
        switch (pick(0, 7)) {
            case 0:
                in.iDay = pick(0, 32);
                break;
            case 1:
                in.iHour = pick(-30, 50);
                break;
            case 2:
                in.iMinute = pick(-100, 100);
                break;
            default:
                break;
        }
        const long source = offsets[pick(0, 11)];
        const long target = offsets[pick(0, 11)];
        std::tm tm = zone_testing::ToTm(in);
        const std::time_t t = timegm(&tm);
        const std::time_t moved = t + (target - source) * 60;
        _NORVSDateTime want = in;
        bool want_ok = t >= 0 && moved >= 0;
        if (want_ok) {
            std::tm out_tm{};
            gmtime_r(&moved, &out_tm);
            want = zone_testing::FromTm(out_tm);
        }
        _NORVSDateTime got = At(5, 5, 5, 5, 5, 5);
        const bool got_ok = db->GetDestStrcTime(in, source, target, got);
        if (got_ok != want_ok || (got_ok && Text(got) != Text(want))) {
            ++mismatches;
            ADD_FAILURE() << Text(in) << " from " << source << " to " << target << ": "
                          << (got_ok ? Text(got) : "false") << ", want "
                          << (want_ok ? Text(want) : "false");
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(DeviceZones, DeviceWithoutZone) {
    commdb_log::LogCapture capture;
    _NORVSDateTime out = At(5, 5, 5, 5, 5, 5);
    EXPECT_FALSE(db->UTCTimeToLocalTimeByDevID(4, At(2026, 7, 1, 10, 0, 0), out));
    EXPECT_TRUE(capture.Contains(
        "COskCommDBInternal::LocalTimeToUTCTimeByDevID , GetZoneInfo() failure Err = DataBase No "
        "Record!"));
    EXPECT_FALSE(db->LocalTimeToUTCTimeByDevID(4, At(2026, 7, 1, 10, 0, 0), out));
    EXPECT_TRUE(capture.Contains(
        "COskCommDBInternal::LocalTimeToUTCTimeByDevID , GetZoneInfo() failure Err = (DataBase No "
        "Record)!"));
    EXPECT_EQ(Text(out), "0005-05-05-05-05-05");
}

TEST_F(DeviceZones, NotInitialised) {
    config_->Server()["dbInfo"] = "nosuchdb";
    config_->Apply();
    commdb::test::ResetEngine();
    db = COskCommDBEngine::Instance("DeviceZones");
    CZoneInfo zone;
    Zones zones;
    _NORVSDateTime out;
    EXPECT_EQ(db->GetZoneInfo(1, zone), DBRC_FAILURE);
    EXPECT_EQ(db->GetZoneInfo({1, 2}, zones), DBRC_FAILURE);
    EXPECT_FALSE(db->GetDestStrcTime(At(2026, 1, 1, 0, 0, 0), 0, 0, out));
    EXPECT_FALSE(db->UTCTimeToLocalTimeByZoneInfo(zone, At(2026, 1, 1, 0, 0, 0), out));
    EXPECT_FALSE(db->LocalTimeToUTCTimeByZoneInfo(zone, At(2026, 1, 1, 0, 0, 0), out));
    EXPECT_FALSE(db->UTCTimeToLocalTimeByDevID(1, At(2026, 1, 1, 0, 0, 0), out));
    EXPECT_FALSE(db->LocalTimeToUTCTimeByDevID(1, At(2026, 1, 1, 0, 0, 0), out));
    EXPECT_EQ(db->GetSecondValueBetweenTimeZone(0, 1), 60);  // no guard
}

}  // namespace
