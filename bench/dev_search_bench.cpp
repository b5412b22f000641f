// Device searches through the facade against the raw driver running the same
// SQL text, on SQLite and (when COMMDB_TEST_PG_* is set) PostgreSQL:
// GetDevIDByDevIP and GetDevIDByAttrValue on 100 000 devices, and
// GetDaemonProcIDByDevID with 10 000 ids (temp table filled, joined, dropped).
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <list>
#include <map>
#include <stdexcept>
#include <string>

#include "bench_backend.h"
#include "rwdb/dialect.h"

namespace {

using commdb::bench::Fixture;

constexpr int kDevices = 100000;
// Must divide kDevices evenly and not exceed it, since ListIds uses the quotient as its step.
constexpr int kListIds = 10000;
// Subtypes run from 100 to 109 and versions from 1 to 3, so the catalogue holds 30 rows and every
// device matches one of them.
constexpr int kTypes = 10;
constexpr int kVersions = 3;
// The T-SQL name. It is also written out in kDaemonsTsql and in both CREATE statements of FillIds,
// so a new name has to go into all of them.
const char kDevIdTable[] = "#TmpTableOfDevID";

std::string Ip(int id) {
    return "10." + std::to_string(id / 65536) + "." + std::to_string(id / 256 % 256) + "." +
           std::to_string(id % 256);
}
std::string Mac(int id) {
    char text[32];
    // The same split in lower-case hex: 70000 is 0x011170 and gives "02:00:00:01:11:70". Rows and
    // lookups both come from this function, so their spelling agrees.
    std::snprintf(text, sizeof text, "02:00:00:%02x:%02x:%02x", id >> 16 & 0xff, id >> 8 & 0xff,
                  id & 0xff);
    return text;
}

// The statements the members send, as T-SQL.
std::string ByValueTsql(int attr, const std::string& value) {
    // The value is placed between the quotes as it is, so it must not contain a quote; Ip and Mac
    // yield only letters, digits, dots and colons.
    return "select distinct devid from zemdb..tbl_ResAttr where maintype = 1 and value = '" +
           value + "' and attrid = " + std::to_string(attr);
}
// Attribute 31 holds the version as text, so it is converted before being compared with the
// catalogue. Device 11 has subtype 101 and version 11 % 3 + 1 = 3, which matches the catalogue row
// with DaemonProcID 51.
const char kDaemonsTsql[] =
    "select distinct b.devid, c.DaemonProcID from zemdb..tbl_ResAttr b, zemdb..tbl_DevType c "
    "where b.maintype = 1 and b.devid in ( select DevID from #TmpTableOfDevID ) and b.subtype = "
    "c.DevTypeID and b.attrid = 31 and convert(int, b.value) = c.DevVersionID";

std::string Translated(const std::string& tsql, rwdb::Dialect dialect) {
    return rwdb::TranslateSql(tsql, dialect).sql;
}

std::list<unsigned int> ListIds() {
    std::list<unsigned int> ids;
    for (int i = 0; i < kListIds; ++i) {
        // The step is 100000 / 10000 = 10, giving 1, 11, 21 and so on up to 99991. The ids are
        // distinct and all loaded, so the result must have exactly kListIds entries.
        ids.push_back(static_cast<unsigned int>(i * (kDevices / kListIds) + 1));
    }
    return ids;
}

// 100 000 devices with an IP, a MAC, a label and a version each; a catalogue
// of every type and version. Loaded in one bulk insert per table.
void Populate(Fixture& f) {
    commdb::test::TestDatabase& db = *f.db;
    commdb::test::LoadSchema(db);
    RWDBDatabase database = db.Open();
    RWDBConnection conn = database.connection();
    const int attrs[] = {1, 20, 30, 31};
    // Four attributes for each of 100 000 devices make 400 000 rows; every buffer needs this
    // length because they are filled in parallel by row.
    const size_t rows = kDevices * (sizeof attrs / sizeof attrs[0]);
    RWDBTBuffer<int> iid(rows), devid(rows), maintype(rows), subtype(rows), attrid(rows),
        attrgid(rows);
    RWDBTBuffer<RWCString> value(rows);
    size_t row = 0;
    for (int id = 1; id <= kDevices; ++id) {
        for (const int attr : attrs) {
            iid[row] = id;
            devid[row] = id;
            maintype[row] = 1;
            subtype[row] = 100 + id % kTypes;
            attrid[row] = attr;
            attrgid[row] = 0;
            // Attributes 1 and 20 are unique per device and serve the lookups by value. The last
            // branch is attribute 31, a version from 1 to 3.
            value[row] = attr == 1    ? Ip(id)
                         : attr == 20 ? Mac(id)
                         : attr == 30 ? "device-" + std::to_string(id)
                                      : std::to_string(id % kVersions + 1);
            ++row;
        }
    }
    RWDBBulkInserter attributes = database.table("zemdb..tbl_ResAttr").bulkInserter(conn);
    // Columns go in by position: value comes before attrgid here, although the buffers are
    // declared in another order.
    attributes << iid << devid << maintype << subtype << attrid << value << attrgid;
    if (!attributes.execute(rows).status().isValid()) {
        throw std::runtime_error("attribute load failed");
    }
    std::string types =
        "insert into zemdb..tbl_DevType (DevTypeID, DevVersionID, DaemonProcID, DevSysOID) values ";
    for (int type = 0; type < kTypes; ++type) {
        for (int version = 1; version <= kVersions; ++version) {
            // The sum is 1 only for the very first pair, type 0 with version 1, so that row alone
            // goes without a leading comma.
            types += (type + version > 1 ? ",(" : "(") + std::to_string(100 + type) + "," +
                     std::to_string(version) + "," + std::to_string(50 + type) + ",'1.3.6.1.4.1." +
                     std::to_string(type) + "')";
        }
    }
    db.Exec(types);
    // A deployment's planner has statistics.
    db.Exec("analyze zemdb..tbl_ResAttr");
    // Has to follow the inserts, since the statistics describe the rows present when it runs.
    db.Exec("analyze zemdb..tbl_DevType");
}

// Raw sessions and the facade share this fixture, so the large load happens once per backend.
Fixture& Backend(const std::string& name) {
    return commdb::bench::Backend(name, Populate);
}

COskCommDBEngine* FacadeOn(const std::string& name) {
    return commdb::bench::FacadeOn(name, Populate);
}

// Returns true when the caller must leave. It is called before anything touches the backend,
// because making the fixture would already need the server.
bool Skip(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !commdb::bench::HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return true;
    }
    return false;
}

// ---- the raw drivers ----

void ToInt(sqlite3_context* context, int, sqlite3_value** argv) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_null(context);
        return;
    }
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(argv[0]));
    char* end = nullptr;
    const long v = std::strtol(text, &end, 10);
    // The first test catches text without digits, the second anything left over: "12" gives 12,
    // while "" and "12a" give NULL.
    if (end == text || *end != '\0') {
        sqlite3_result_null(context);
    } else {
        sqlite3_result_int64(context, v);
    }
}

class RawSqlite {
  public:
    RawSqlite() : db_(commdb::bench::RawSqlite(Backend("sqlite"))) {
        // Registered in the constructor because SQLite resolves function names when a statement is
        // prepared, so it must exist before the first query that uses it.
        sqlite3_create_function_v2(db_, "commdb_toint", 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   nullptr, ToInt, nullptr, nullptr, nullptr);
    }
    ~RawSqlite() { sqlite3_close(db_); }
    void Exec(const std::string& sql) { sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr); }
    // Prepared anew each call, as the library prepares each statement text.
    template <class Row>
    int Rows(const std::string& sql, Row&& row) {
        // The callback gets the live statement and must take what it needs before returning, as
        // the next step replaces the row. The number of rows is returned for the callers' checks.
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            row(stmt);
            ++rows;
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    // Takes the translated name, while the CREATE is translated from the T-SQL name; both must
    // lead to the same table. The drop comes first so that a table left by an earlier pass does
    // not block the CREATE.
    void FillIds(const std::string& table, const std::list<unsigned int>& ids) {
        Exec("drop table if exists " + table);
        Exec(Translated(" create table #TmpTableOfDevID(DevID int)", rwdb::Dialect::kSqlite));
        // One transaction around all the inserts; otherwise each of the 10 000 would be a
        // transaction of its own.
        Exec("begin");
        sqlite3_stmt* insert = nullptr;
        // A table name cannot be bound, so it is part of the text, and only the id is a parameter.
        sqlite3_prepare_v2(db_, ("insert into " + table + " values (?1)").c_str(), -1, &insert,
                           nullptr);
        for (const unsigned int id : ids) {
            sqlite3_bind_int(insert, 1, static_cast<int>(id));
            sqlite3_step(insert);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
        Exec("commit");
        // Runs after the commit, when all the ids are in the table, so the planner knows its size
        // before the join.
        commdb::bench::AnalyzeAsTheKit(db_, table);
    }

  private:
    sqlite3* db_ = nullptr;
};

class RawPostgres {
  public:
    RawPostgres() {
        conn_ = commdb::bench::RawPostgres(Backend("postgresql"));
        // Silences server notices, such as the one for dropping a table that does not exist, which
        // libpq would print to stderr.
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);
        // The kit's session setup (convert(int, x) among it), so that the SQL is the same.
        Exec(rwdb::PostgresSessionSetup());
    }
    ~RawPostgres() { PQfinish(conn_); }
    // Every PGresult belongs to the caller, including one that reports an error, so it is cleared
    // even when nobody looks at it.
    void Exec(const std::string& sql) { PQclear(PQexec(conn_, sql.c_str())); }
    template <class Row>
    int Rows(const std::string& sql, Row&& row) {
        PGresult* result = PQexec(conn_, sql.c_str());
        const int rows = PQntuples(result);
        for (int i = 0; i < rows; ++i) {
            // Passes the result and a row index where the SQLite class passes one statement;
            // callers shared by both classes therefore take a parameter pack.
            row(result, i);
        }
        PQclear(result);
        return rows;
    }
    void FillIds(const std::string& table, const std::list<unsigned int>& ids) {
        Exec("drop table if exists " + table);
        Exec(Translated(" create table #TmpTableOfDevID(DevID int)", rwdb::Dialect::kPostgres));
        // This puts the connection into copy mode, in which it accepts rows until PQputCopyEnd.
        Exec("COPY " + table + " FROM STDIN");
        std::string data;
        for (const unsigned int id : ids) {
            // COPY's text format is one line per row, and with a single column that is just the
            // number and a newline.
            data += std::to_string(static_cast<int>(id)) + "\n";
        }
        PQputCopyData(conn_, data.data(), static_cast<int>(data.size()));
        PQputCopyEnd(conn_, nullptr);
        // Results must be read until null after a copy; until then the connection does not accept
        // the next command.
        while (PGresult* result = PQgetResult(conn_)) {
            PQclear(result);
        }
        // The list of 10 000 ids is above the 5000-row threshold, so the ANALYZE does run here.
        commdb::bench::AnalyzeAsTheKit(conn_, table, ids.size());
    }

  private:
    PGconn* conn_ = nullptr;
};

// ---- lookups by value ----

void BM_GetDevIDByDevIP_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    unsigned int devid = 0;
    int id = 0;
    for (auto _ : state) {
        // Jumps around the table instead of walking it: the ids start 1, 7920, 18481. The largest
        // product, 100000 * 7919 = 791 900 000, still fits in an int.
        id = id * 7919 % kDevices + 1;
        if (facade->GetDevIDByDevIP(Ip(id), devid) != 1) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(devid);
    }
}

void BM_GetDevIDByAttrValue_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    std::list<unsigned int> devids;
    int id = 0;
    for (auto _ : state) {
        id = id * 7919 % kDevices + 1;
        // Attribute 20 is the MAC, which a single device holds, so any count other than 1 is a
        // failure.
        if (facade->GetDevIDByAttrValue(20, Mac(id), devids) != 1) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(devids);
    }
}

// Serves both drivers: value_of makes the searched text from the id, and take turns whatever Rows
// hands over into a device id.
template <class Raw, class Take>
void RawByValue(benchmark::State& state, Raw& raw, rwdb::Dialect dialect, int attr,
                std::string (*value_of)(int), Take&& take) {
    std::list<unsigned int> devids;
    int id = 0;
    for (auto _ : state) {
        id = id * 7919 % kDevices + 1;
        devids.clear();
        // Built and translated on each pass, so this cost is part of the raw time; the kept
        // variant below avoids it.
        const std::string sql = Translated(ByValueTsql(attr, value_of(id)), dialect);
        // The value is unique and so is the device, so exactly one row is expected; zero or
        // several end the run.
        if (raw.Rows(sql, [&](auto&&... row) { devids.push_back(take(row...)); }) != 1) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(devids);
    }
}

unsigned int SqliteId(sqlite3_stmt* stmt) {
    return static_cast<unsigned int>(sqlite3_column_int(stmt, 0));
}
// Results arrive in text form, so the number is parsed; SQLite returns it as an integer directly.
unsigned int PostgresId(PGresult* result, int row) {
    return static_cast<unsigned int>(std::atoi(PQgetvalue(result, row, 0)));
}

void BM_GetDevIDByDevIP_RawSqlite(benchmark::State& state) {
    // The session is opened here, before the loop, and closed by the destructor after it.
    RawSqlite raw;
    RawByValue(state, raw, rwdb::Dialect::kSqlite, 1, Ip, SqliteId);
}
void BM_GetDevIDByAttrValue_RawSqlite(benchmark::State& state) {
    RawSqlite raw;
    RawByValue(state, raw, rwdb::Dialect::kSqlite, 20, Mac, SqliteId);
}
// The raw driver keeping one prepared statement and binding each call's
// values, as the kit keeps its statements on SQLite.
void RawByValueKept(benchmark::State& state, int attr, std::string (*value_of)(int)) {
    sqlite3* raw = commdb::bench::RawSqlite(Backend("sqlite"));
    // The numbered parameters are bound by these positions in the loop: maintype, value, attrid.
    const std::string sql = Translated(
        "select distinct devid from zemdb..tbl_ResAttr where maintype = ?1 and value = ?2 and "
        "attrid = ?3",
        rwdb::Dialect::kSqlite);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v3(raw, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    std::list<unsigned int> devids;
    int id = 0;
    for (auto _ : state) {
        id = id * 7919 % kDevices + 1;
        devids.clear();
        const std::string value = value_of(id);
        sqlite3_bind_int(stmt, 1, 1);
        // SQLITE_TRANSIENT makes SQLite take its own copy, so the binding does not depend on
        // value, which lives for one pass only.
        sqlite3_bind_text(stmt, 2, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
        sqlite3_bind_int(stmt, 3, attr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            devids.push_back(SqliteId(stmt));
        }
        // Needed on every pass before the next bind; it also ends the read that the statement
        // holds open.
        sqlite3_reset(stmt);
        if (devids.size() != 1) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(devids);
    }
    // Reached after a failed lookup too, since the loop is left with break and not with return.
    sqlite3_finalize(stmt);
    sqlite3_close(raw);
}

void BM_GetDevIDByDevIP_RawSqliteKept(benchmark::State& state) {
    RawByValueKept(state, 1, Ip);
}
void BM_GetDevIDByAttrValue_RawSqliteKept(benchmark::State& state) {
    RawByValueKept(state, 20, Mac);
}

void BM_GetDevIDByDevIP_RawPostgres(benchmark::State& state) {
    // Must stand before the RawPostgres object, whose constructor creates the fixture and
    // connects.
    if (Skip(state, "postgresql")) {
        return;
    }
    RawPostgres raw;
    RawByValue(state, raw, rwdb::Dialect::kPostgres, 1, Ip, PostgresId);
}
void BM_GetDevIDByAttrValue_RawPostgres(benchmark::State& state) {
    if (Skip(state, "postgresql")) {
        return;
    }
    RawPostgres raw;
    RawByValue(state, raw, rwdb::Dialect::kPostgres, 20, Mac, PostgresId);
}

// ---- daemon processes of 10 000 devices ----

void BM_GetDaemonProcIDByDevID_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    // Made once outside the loop, so building the list is not measured.
    const std::list<unsigned int> ids = ListIds();
    std::map<unsigned int, unsigned short> procs;
    for (auto _ : state) {
        if (facade->GetDaemonProcIDByDevID(ids, procs) != kListIds) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(procs);
    }
}

// Each pass does the full cycle of filling the temp table, joining and dropping it, all of it
// timed. FillIds, Rows and Exec are the interface both raw classes provide for this.
template <class Raw, class Take>
void RawDaemons(benchmark::State& state, Raw& raw, rwdb::Dialect dialect, Take&& take) {
    const std::list<unsigned int> ids = ListIds();
    const std::string table = rwdb::TranslateTableName(kDevIdTable, dialect);
    // Unlike the lookups by value, this text is the same on every pass, so it is translated once;
    // the driver still parses it each time.
    const std::string sql = Translated(kDaemonsTsql, dialect);
    std::map<unsigned int, unsigned short> procs;
    for (auto _ : state) {
        procs.clear();
        raw.FillIds(table, ids);
        raw.Rows(sql, [&](auto&&... row) { procs.insert(take(row...)); });
        raw.Exec("drop table if exists " + table);
        // The map has one entry per device, so its size proves that every listed id found its
        // catalogue row.
        if (procs.size() != static_cast<size_t>(kListIds)) {
            state.SkipWithError("lookup failed");
            break;
        }
        benchmark::DoNotOptimize(procs);
    }
}

void BM_GetDaemonProcIDByDevID_RawSqlite(benchmark::State& state) {
    RawSqlite raw;
    RawDaemons(state, raw, rwdb::Dialect::kSqlite, [](sqlite3_stmt* stmt) {
        // Column 0 is the device and becomes the key; column 1 is the process id, from 50 to 59 in
        // this data, well within an unsigned short.
        return std::make_pair(static_cast<unsigned int>(sqlite3_column_int(stmt, 0)),
                              static_cast<unsigned short>(sqlite3_column_int(stmt, 1)));
    });
}
void BM_GetDaemonProcIDByDevID_RawPostgres(benchmark::State& state) {
    if (Skip(state, "postgresql")) {
        return;
    }
    RawPostgres raw;
    // The same pair as on SQLite, parsed from text and taken by row index.
    RawDaemons(state, raw, rwdb::Dialect::kPostgres, [](PGresult* result, int row) {
        return std::make_pair(static_cast<unsigned int>(std::atoi(PQgetvalue(result, row, 0))),
                              static_cast<unsigned short>(std::atoi(PQgetvalue(result, row, 1))));
    });
}

BENCHMARK_CAPTURE(BM_GetDevIDByDevIP_Facade, sqlite, std::string("sqlite"));
BENCHMARK(BM_GetDevIDByDevIP_RawSqlite);
BENCHMARK(BM_GetDevIDByDevIP_RawSqliteKept);
BENCHMARK_CAPTURE(BM_GetDevIDByDevIP_Facade, postgresql, std::string("postgresql"));
BENCHMARK(BM_GetDevIDByDevIP_RawPostgres);
BENCHMARK_CAPTURE(BM_GetDevIDByAttrValue_Facade, sqlite, std::string("sqlite"));
BENCHMARK(BM_GetDevIDByAttrValue_RawSqlite);
BENCHMARK(BM_GetDevIDByAttrValue_RawSqliteKept);
BENCHMARK_CAPTURE(BM_GetDevIDByAttrValue_Facade, postgresql, std::string("postgresql"));
BENCHMARK(BM_GetDevIDByAttrValue_RawPostgres);
// Each pass handles 10 000 ids, so these runs are reported in milliseconds, while the single
// lookups keep the default unit.
BENCHMARK_CAPTURE(BM_GetDaemonProcIDByDevID_Facade, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDaemonProcIDByDevID_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetDaemonProcIDByDevID_Facade, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetDaemonProcIDByDevID_RawPostgres)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
