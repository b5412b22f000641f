// Device zones and UTC/local conversion through the facade, each against a
// baseline measured in the same run:
//  - the conversions by zone against glibc doing the same work under the
//    equivalent POSIX TZ (timegm + localtime_r from UTC fields to local
//    fields; mktime + gmtime_r back), inputs spread over a year;
//  - GetZoneInfo for 10 000 devices against the raw driver running the same
//    statements (temporary table filled the backend's way with the FDNs made
//    from the ids, the join, the rows kept by device id, the drop), on SQLite
//    and (when COMMDB_TEST_PG_* is set) PostgreSQL, with tbl_ne indexed on
//    dn; PostgreSQL's rows streamed as the kit streams them, and whole.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <cstring>
#include <ctime>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "bench_backend.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"
#include "timezone/zone_testing.h"
#include "tz_main.h"

namespace {

using rwdb::Dialect;

// Times two things against baselines in the same process: reading the zone texts of many devices,
// and converting times between UTC and local. The database half seeds tbl_ne, indexes it, and runs
// the id table, join and drop sequence through the facade and the raw drivers. The conversion half
// feeds precomputed records in a cycle to the facade, to the engine behind it and to glibc. Its
// local inputs and the glibc baselines depend on the process time zone, so main pins this TZ
// string before any benchmark runs. POSIX reverses the sign: CET-1 is one hour ahead of UTC, with
// summer time from the last Sunday of March to the last Sunday of October.
constexpr const char* kTz = "CET-1CEST,M3.5.0/2,M10.5.0/3";
constexpr int kDevices = 10000;
constexpr std::size_t kSamples = 1024;  // a power of two: the index is masked
// Stored unchanged for each device. The raw baselines keep it as text, without parsing it.
constexpr const char* kZone = "CET;GMT+01:00;1;3/0/-1/7;02:00:00;1;10/0/-1/7;03:00:00;+01:00";

// Device 42 becomes "NM1/NE=42". KeepRow relies on the number directly following the equals sign
// to get the id back.
std::string Fdn(int id) {
    return "NM1/NE=" + std::to_string(id);
}

// ---- the database side

void FillZones(commdb::bench::Fixture& f) {
    commdb::test::LoadSchema(*f.db);
    std::string insert = "insert into zemdb..tbl_ne (dn, label, timezone) values ";
    for (int id = 1; id <= kDevices; ++id) {
        insert += (id > 1 ? ",('" : "('") + Fdn(id) + "', 'ne', '" + kZone + "')";
    }
    f.db->Exec(insert);
}

// Both this and FacadeOn hand over FillZones, so the raw sessions and the facade find the same
// devices.
commdb::bench::Fixture& Backend(const std::string& name) {
    return commdb::bench::Backend(name, FillZones);
}

COskCommDBEngine* FacadeOn(const std::string& name) {
    return commdb::bench::FacadeOn(name, FillZones);
}

using commdb::bench::HavePostgres;

std::string Sql(const std::string& tsql, Dialect dialect) {
    return rwdb::TranslateSql(tsql, dialect).sql;
}

const std::string kDropTemp = "drop table if exists #tmpDevID";
const std::string kCreateTemp = "create table #tmpDevID(dn varchar(255))";
// The output order, dn then timezone, is what the KeepRow calls expect as columns 0 and 1.
const std::string kSelect =
    "select  dn, timezone from  zemdb..tbl_ne  where dn in (  select dn from #tmpDevID ) ";

// The index a deployment has on tbl_ne, made once per backend.
void IndexNe(const std::string& backend) {
    static std::map<std::string, bool> done;
    // The map creates a missing entry as false, so the first call for a backend goes on and later
    // ones return here. The benchmark library may enter a benchmark function several times while
    // choosing its iteration count.
    if (done[backend]) {
        return;
    }
    commdb::bench::Fixture& f = Backend(backend);
    if (backend == "sqlite") {
        sqlite3* raw = commdb::bench::RawSqlite(f);
        // SQLite wants the database name on the index and not on the table; PostgreSQL, below, is
        // the reverse and puts the index in the table's schema.
        sqlite3_exec(raw, "create index zemdb.tbl_ne_dn on tbl_ne(dn)", nullptr, nullptr, nullptr);
        sqlite3_exec(raw, "analyze zemdb", nullptr, nullptr, nullptr);
        sqlite3_close(raw);
    } else {
        PGconn* raw = commdb::bench::RawPostgres(f);
        PQclear(PQexec(raw, "create index tbl_ne_dn on zemdb.tbl_ne(dn)"));
        PQclear(PQexec(raw, "analyze zemdb.tbl_ne"));
        PQfinish(raw);
    }
    done[backend] = true;
}

std::list<unsigned int> AllIds() {
    std::list<unsigned int> ids;
    for (int id = 1; id <= kDevices; ++id) {
        ids.push_back(static_cast<unsigned int>(id));
    }
    return ids;
}

void BM_GetZoneInfo_Facade(benchmark::State& state, const std::string& backend) {
    // Checked before IndexNe, which would otherwise open a PostgreSQL connection with no server
    // configured.
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    IndexNe(backend);
    COskCommDBEngine* facade = FacadeOn(backend);
    const std::list<unsigned int> ids = AllIds();
    for (auto _ : state) {
        std::map<unsigned int, CZoneInfo> zones;
        // Compares both the returned count and the map size, since the count alone would not show
        // two devices falling on one key.
        if (facade->GetZoneInfo(ids, zones) != kDevices || zones.size() != kDevices) {
            state.SkipWithError("GetZoneInfo failed");
            break;
        }
        benchmark::DoNotOptimize(zones);
    }
    state.SetItemsProcessed(state.iterations() * kDevices);
}

// What the raw sides keep of the rows, as the facade does: each zone text
// under the device id its dn names.
using Rows = std::map<unsigned int, std::string>;

// "NM1/NE=42" gives key 42. The dn must contain an equals sign. The zone is copied into a string
// because the driver's buffer is gone after the next step or PQclear, and a repeated id keeps its
// first text.
void KeepRow(Rows& rows, const char* dn, const char* zone) {
    rows.emplace(static_cast<unsigned int>(std::strtoul(std::strchr(dn, '=') + 1, nullptr, 10)),
                 zone);
}

void BM_GetZoneInfo_RawSqlite(benchmark::State& state) {
    IndexNe("sqlite");
    sqlite3* raw = commdb::bench::RawSqlite(Backend("sqlite"));
    const std::list<unsigned int> ids = AllIds();
    const std::string drop = Sql(kDropTemp, Dialect::kSqlite);
    const std::string create = Sql(kCreateTemp, Dialect::kSqlite);
    const std::string insert = Sql("insert into #tmpDevID values (?)", Dialect::kSqlite);
    const std::string select = Sql(kSelect, Dialect::kSqlite);
    for (auto _ : state) {
        sqlite3_exec(raw, drop.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(raw, create.c_str(), nullptr, nullptr, nullptr);
        // One transaction for all 10 000 inserts; otherwise each would be committed separately.
        sqlite3_exec(raw, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, insert.c_str(), -1, &stmt, nullptr);
        for (const unsigned int id : ids) {
            // The FDN made from the id, as the facade makes it.
            const std::string fdn = Fdn(static_cast<int>(id));
            // SQLITE_STATIC makes SQLite use the string's own memory without a copy, so fdn has to
            // live until the step is done. It does, as it is destroyed only at the end of the loop
            // body, and the next round binds a new one.
            sqlite3_bind_text(stmt, 1, fdn.data(), static_cast<int>(fdn.size()), SQLITE_STATIC);
            sqlite3_step(stmt);
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw, "commit", nullptr, nullptr, nullptr);
        commdb::bench::AnalyzeAsTheKit(raw,
                                       rwdb::TranslateTableName("#tmpDevID", Dialect::kSqlite));
        Rows rows;
        // The statement variable is reused, which is possible because the insert was finalized
        // above.
        sqlite3_prepare_v2(raw, select.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            KeepRow(rows, reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                    reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)));
        }
        sqlite3_finalize(stmt);
        sqlite3_exec(raw, drop.c_str(), nullptr, nullptr, nullptr);
        // The rows are keyed by device id, so 10 000 entries mean that each device came back. A
        // statement that failed earlier in the iteration also shows up here.
        if (rows.size() != kDevices) {
            state.SkipWithError("raw read failed");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * kDevices);
}

// `streamed`: the rows in single-row mode, as the kit reads them; else the
// whole result at once, the bound of what streaming costs.
void BM_GetZoneInfo_RawPostgres(benchmark::State& state, bool streamed) {
    if (!HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    IndexNe("postgresql");
    PGconn* raw = commdb::bench::RawPostgres(Backend("postgresql"));
    const std::list<unsigned int> ids = AllIds();
    // Declared outside the loop so that its buffer can be reused by later iterations; clear drops
    // only the contents.
    std::string copy_data;
    const std::string drop = Sql(kDropTemp, Dialect::kPostgres);
    const std::string create = Sql(kCreateTemp, Dialect::kPostgres);
    const std::string copy =
        "COPY " + rwdb::TranslateTableName("#tmpDevID", Dialect::kPostgres) + " FROM STDIN";
    const std::string select = Sql(kSelect, Dialect::kPostgres);
    for (auto _ : state) {
        PQclear(PQexec(raw, drop.c_str()));
        PQclear(PQexec(raw, create.c_str()));
        copy_data.clear();
        for (const unsigned int id : ids) {
            copy_data += Fdn(static_cast<int>(id));  // as the facade makes it
            // The line end closes a row in COPY's text format.
            copy_data += '\n';
        }
        PQclear(PQexec(raw, copy.c_str()));
        PQputCopyData(raw, copy_data.data(), static_cast<int>(copy_data.size()));
        PQputCopyEnd(raw, nullptr);
        // Collects the result of the COPY, which must be done before the connection is used for
        // the ANALYZE.
        PQclear(PQgetResult(raw));
        commdb::bench::AnalyzeAsTheKit(
            raw, rwdb::TranslateTableName("#tmpDevID", Dialect::kPostgres), kDevices);
        Rows rows;
        if (streamed) {
            PQsendQueryParams(raw, select.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            // Has to follow the send directly, before any result is fetched.
            PQsetSingleRowMode(raw);
            while (PGresult* result = PQgetResult(raw)) {
                // Each row arrives as its own result. The empty result that closes the stream has
                // another status and is only cleared.
                if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
                    KeepRow(rows, PQgetvalue(result, 0, 0), PQgetvalue(result, 0, 1));
                }
                PQclear(result);
            }
        } else {
            PGresult* result =
                PQexecParams(raw, select.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
            for (int row = 0; row < PQntuples(result); ++row) {
                KeepRow(rows, PQgetvalue(result, row, 0), PQgetvalue(result, row, 1));
            }
            PQclear(result);
        }
        PQclear(PQexec(raw, drop.c_str()));
        if (rows.size() != kDevices) {
            state.SkipWithError("raw read failed");
            break;
        }
        benchmark::DoNotOptimize(rows);
    }
    PQfinish(raw);
    state.SetItemsProcessed(state.iterations() * kDevices);
}

BENCHMARK_CAPTURE(BM_GetZoneInfo_Facade, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetZoneInfo_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetZoneInfo_Facade, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetZoneInfo_RawPostgres, streamed, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetZoneInfo_RawPostgres, whole_result, false)->Unit(benchmark::kMillisecond);

// ---- the conversions

// Instants of 2026, about 8.5 hours apart.
std::vector<std::time_t> Instants() {
    std::vector<std::time_t> v;
    for (std::size_t i = 0; i < kSamples; ++i) {
        // Starts at midnight UTC on 1 January and steps 8 h 33 min 37 s, so the time of day shifts
        // from sample to sample. The last, i = 1023, falls on 31 December at 21:09:51 UTC, still
        // inside the year, and both summer time changes are covered.
        v.push_back(static_cast<std::time_t>(1767225600 + i * 30817));
    }
    return v;
}

std::vector<_NORVSDateTime> UtcRecords() {
    std::vector<_NORVSDateTime> in;
    for (const std::time_t t : Instants()) {
        std::tm tm{};
        gmtime_r(&t, &tm);
        in.push_back(zone_testing::FromTm(tm));
    }
    return in;
}

// Uses localtime_r and so the pinned TZ; calling it before main has set the zone would yield other
// local times.
std::vector<_NORVSDateTime> LocalRecords() {
    std::vector<_NORVSDateTime> in;
    for (const std::time_t t : Instants()) {
        std::tm tm{};
        localtime_r(&t, &tm);
        _NORVSDateTime dt = zone_testing::FromTm(tm);
        // The flag is needed to tell apart the hour that occurs twice in autumn: on 25 October
        // 2026 the local times from 02:00 to 03:00 come once in summer time and once in standard
        // time.
        dt.iIsDst = tm.tm_isdst;
        in.push_back(dt);
    }
    return in;
}

// Through the facade, or on the engine the facade forwards to (without the
// forwarder's per-call engine lookup).
template <class Target>
void BM_UTCTimeToLocalTimeByZoneInfo(benchmark::State& state, Target* (*target)()) {
    // Resolved once before the loop, so fetching the object is not timed. Target is deduced from
    // the function passed at registration.
    Target* on = target();
    CZoneInfo zone = zone_testing::ZoneA();
    const std::vector<_NORVSDateTime> in = UtcRecords();
    std::size_t i = 0;
    _NORVSDateTime out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(on->UTCTimeToLocalTimeByZoneInfo(zone, in[i], out));
        benchmark::DoNotOptimize(out);
        // The mask wraps the index without a division: 1023 + 1 = 1024, and 1024 & 1023 is 0. This
        // holds only while kSamples is a power of two.
        i = (i + 1) & (kSamples - 1);
    }
}

COskCommDBEngine* Facade() {
    return FacadeOn("sqlite");
}

// Calls FacadeOn first and drops its result, so that the set-up behind the facade has run before
// the engine instance is fetched.
COskCommDBInternal* EngineBehind() {
    FacadeOn("sqlite");
    return COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
}

BENCHMARK_CAPTURE(BM_UTCTimeToLocalTimeByZoneInfo, facade, Facade);
BENCHMARK_CAPTURE(BM_UTCTimeToLocalTimeByZoneInfo, engine, EngineBehind);

void BM_timegm_localtime_r(benchmark::State& state) {
    std::vector<std::tm> in;
    for (const _NORVSDateTime& dt : UtcRecords()) {
        // Converting the records to tm is done ahead of the loop; turning the result back into a
        // record stays inside it, so that this side also delivers a _NORVSDateTime.
        in.push_back(zone_testing::ToTm(dt));
    }
    std::size_t i = 0;
    _NORVSDateTime out{};
    for (auto _ : state) {
        // A fresh copy each time, because timegm normalises the structure it is given and would
        // alter the samples.
        std::tm tm = in[i];
        const std::time_t instant = timegm(&tm);
        std::tm local{};
        localtime_r(&instant, &local);
        out = zone_testing::FromTm(local);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kSamples - 1);
    }
}
BENCHMARK(BM_timegm_localtime_r);

template <class Target>
void BM_LocalTimeToUTCTimeByZoneInfo(benchmark::State& state, Target* (*target)()) {
    Target* on = target();
    CZoneInfo zone = zone_testing::ZoneA();
    // The inputs carry their summer time flag, and the glibc counterpart below starts from the
    // same records.
    const std::vector<_NORVSDateTime> in = LocalRecords();
    std::size_t i = 0;
    _NORVSDateTime out{};
    for (auto _ : state) {
        benchmark::DoNotOptimize(on->LocalTimeToUTCTimeByZoneInfo(zone, in[i], out));
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kSamples - 1);
    }
}
BENCHMARK_CAPTURE(BM_LocalTimeToUTCTimeByZoneInfo, facade, Facade);
BENCHMARK_CAPTURE(BM_LocalTimeToUTCTimeByZoneInfo, engine, EngineBehind);

void BM_mktime_gmtime_r(benchmark::State& state) {
    std::vector<std::tm> in;
    for (const _NORVSDateTime& dt : LocalRecords()) {
        // Passes the flag on as tm_isdst, so mktime need not guess in the repeated autumn hour.
        in.push_back(zone_testing::ToTm(dt, dt.iIsDst));
    }
    std::size_t i = 0;
    _NORVSDateTime out{};
    for (auto _ : state) {
        // mktime writes back into its argument, including tm_isdst, so it works on a copy.
        std::tm tm = in[i];
        const std::time_t instant = std::mktime(&tm);
        std::tm utc{};
        gmtime_r(&instant, &utc);
        out = zone_testing::FromTm(utc);
        benchmark::DoNotOptimize(out);
        i = (i + 1) & (kSamples - 1);
    }
}
BENCHMARK(BM_mktime_gmtime_r);

}  // namespace

// The engine is reset only after the benchmarks have finished, since they use it through the
// facade. The reset also runs when the arguments were rejected, and the exit code is kept across
// it.
int main(int argc, char** argv) {
    const int rc = RunBenchmarksUnderTz(argc, argv, kTz);
    commdb::test::ResetEngine();
    return rc;
}
