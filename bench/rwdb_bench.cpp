// The database kit against the raw drivers, side by side in one run:
//   PointSelect   one row by key: kit executeSql + reader vs sqlite3
//                 prepare/step/finalize or libpq PQexec, same SQL text
//                 (SQLite: one kept statement with the key bound is shown too,
//                 as the kit keeps its selects)
//                 (PostgreSQL: the extended protocol in single-row mode, as
//                 the kit sends it, is shown too)
//   BulkRead      100k rows through a 200-row bulk reader vs a raw step loop
//                 (PostgreSQL: single-row mode; PQexec of the whole result is
//                 shown too, as the non-streaming bound)
//   FillTemp      create a temp table, insert 100k ids, drop it: kit bulk
//                 inserter vs one prepared INSERT in one transaction / COPY,
//                 each followed by the ANALYZE the kit runs on a temp table
//   Like          count the 10k labels a LIKE matches: a plain pattern, one
//                 with a class, and the class given as an expression (the
//                 kit's function on every row), vs the raw driver's own LIKE
//                 with the plain pattern, and for the class what one writes
//                 for that meaning with the driver alone (SQLite: GLOB,
//                 PostgreSQL: an anchored ~ on the same column)
// PostgreSQL cases run when COMMDB_TEST_PG_* name a server (scripts/pg).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>

#include "rwdb/rwdb.h"
#include "testkit/backend.h"

#ifdef COMMDB_BENCH_WITH_POSTGRESQL
#include <libpq-fe.h>
#endif

namespace {

constexpr int kKeys = 10000;
// Used both to fill the table and to check each read, so changing it keeps the two in step.
constexpr int kBulkRows = 100000;
constexpr size_t kFetch = 200;

// The T-SQL the kit gets, and the same statement as the backend runs it.
const char kPointTsql[] = "select label from zemdb..tbl_Resource where devid = ";
const char kPointSql[] = "select label from zemdb.tbl_Resource where devid = ";
const char kBulkTsql[] = "select devid, label from zemdb..big";
const char kBulkSql[] = "select devid, label from zemdb.big";

// A database with both tables, opened through the kit.
struct KitSide {
    // The tables are created before the database is opened through the kit, and they are filled
    // over the connection the benchmarks later use. Any failure throws, so no benchmark is
    // registered on a half-filled database.
    explicit KitSide(const std::string& backend)
        : db(commdb::test::TestDatabase::CreateOn(backend)) {
        db->Exec("create table zemdb..tbl_Resource(devid int primary key, label varchar(64))");
        db->Exec("create table zemdb..big(devid int, label varchar(64))");
        database = db->Open();
        conn = database.connection();
        if (!conn.isValid()) {
            throw std::runtime_error(conn.status().message());
        }
        Fill("zemdb..tbl_Resource", kKeys);
        Fill("zemdb..big", kBulkRows);
    }

    // Writes the rows 0 to rows - 1, each with the label "device-label-" and its number. Starting
    // at 0 matters, because PointKey produces keys from 0 to kKeys - 1 and expects each to exist.
    void Fill(const std::string& table, int rows) {
        RWDBTBuffer<int> ids(static_cast<size_t>(rows));
        RWDBTBuffer<RWCString> labels(static_cast<size_t>(rows));
        for (int i = 0; i < rows; ++i) {
            ids[static_cast<size_t>(i)] = i;
            labels[static_cast<size_t>(i)] = "device-label-" + std::to_string(i);
        }
        RWDBBulkInserter inserter = database.table(table).bulkInserter(conn);
        // The buffers are bound in column order, devid and then label; both tables filled here
        // have this layout.
        inserter << ids << labels;
        const RWDBStatus status = inserter.execute(static_cast<size_t>(rows)).status();
        if (!status.isValid()) {
            throw std::runtime_error(status.message());
        }
    }

    // Members are destroyed in reverse order: the connection first, then the database handle, and
    // last the test database under them.
    std::unique_ptr<commdb::test::TestDatabase> db;
    RWDBDatabase database;
    RWDBConnection conn;
};

std::string PointKey(int64_t i) {
    // Spreads the reads over the table: passes 0, 1 and 2 give the keys 0, 7919 and 5838. As 7919
    // shares no factor with 10 000, each key comes up once in every 10 000 passes.
    return std::to_string((i * 7919) % kKeys);
}

// Ends one pass of a bulk read; false stops the benchmark.
bool WholeRead(benchmark::State& state, size_t rows, int64_t sum) {
    // Keeps the compiler from dropping the sum, and with it the reads of the column values that
    // feed it.
    benchmark::DoNotOptimize(sum);
    if (rows != kBulkRows) {
        state.SkipWithError("short read");
        return false;
    }
    return true;
}

void KitPointSelect(benchmark::State& state, KitSide* kit) {
    int64_t i = 0;
    RWCString label;
    for (auto _ : state) {
        // Every pass sends a text with another key, so building the string is part of the time, as
        // it is on the raw side.
        RWDBReader reader = kit->conn.executeSql(kPointTsql + PointKey(i++)).table().reader();
        // This call moves to the first row, so it has to come before the value is extracted; false
        // means there is none.
        if (!reader()) {
            state.SkipWithError("no row");
            break;
        }
        reader >> label;
        benchmark::DoNotOptimize(label.data());
    }
}

void KitBulkRead(benchmark::State& state, KitSide* kit) {
    RWDBTBuffer<int> ids(kFetch);
    RWDBTBuffer<RWCString> labels(kFetch);
    for (auto _ : state) {
        RWDBBulkReader reader = kit->conn.executeSql(kBulkTsql).table().bulkReader(kit->conn);
        // The reader writes into these two buffers, which are allocated once and reused by each
        // pass.
        reader << ids << labels;
        size_t rows = 0;
        int64_t sum = 0;
        // Each call fetches the next batch and returns its size, up to 200, so the table takes 500
        // full batches. A return of 0 ends the loop.
        while (size_t n = reader()) {
            rows += n;
            // One id per batch is enough to make the result depend on the data; n is at least 1
            // inside the loop, so the index is valid.
            sum += ids[n - 1];
        }
        if (!WholeRead(state, rows, sum)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBulkRows);
}

void KitFillTemp(benchmark::State& state, KitSide* kit) {
    // The ids are prepared once outside the timed loop; only the create, the insert and the drop
    // are measured.
    RWDBTBuffer<int> ids(kBulkRows);
    for (int i = 0; i < kBulkRows; ++i) {
        ids[static_cast<size_t>(i)] = i;
    }
    for (auto _ : state) {
        kit->conn.executeSql("create table #ids(id int)");
        RWDBBulkInserter inserter = kit->database.table("#ids").bulkInserter(kit->conn);
        inserter << ids;
        // The status is checked on each pass, since a failed insert would otherwise look like a
        // very fast one.
        if (!inserter.execute(kBulkRows).status().isValid()) {
            state.SkipWithError("bulk insert failed");
            break;
        }
        // Dropping the table is part of the pass and frees the name for the next create.
        kit->conn.executeSql("drop table #ids");
    }
    state.SetItemsProcessed(state.iterations() * kBulkRows);
}

const char kLikeCount[] = "select count(*) from zemdb..tbl_Resource where label like ";
// Ends before the operator, unlike the text for the kit, because each raw condition brings its
// own: like, glob or ~.
const char kLikeCountRaw[] = "select count(*) from zemdb.tbl_Resource where label ";
// Among the numbers 0 to 9999 these are 12 itself, 120 to 129 and 1200 to 1299, so 1 + 10 + 100
// rows.
const char kLikePlain[] = "'device-label-12%'";     // 111 rows
// The class adds the same set for 13, which doubles the count.
const char kLikeClass[] = "'device-label-1[23]%'";  // 222 rows
// The same questions in the drivers' own words.
const char kRawPlain[] = "like 'device-label-12%'";
// GLOB writes "any run of characters" as * where LIKE has %, and knows classes in brackets.
const char kRawClassSqlite[] = "glob 'device-label-1[23]*'";
// A regular expression matches anywhere in the text, so ^ ties it to the start; nothing is needed
// for the tail.
const char kRawClassPostgres[] = "~ '^device-label-1[23]'";
// Wrapped in a select, the pattern is no literal in the statement, yet it asks for the same 222
// rows as kLikeClass.
const char kLikeExpression[] = "(select 'device-label-1[23]%')";

void KitLike(benchmark::State& state, KitSide* kit, const char* pattern) {
    // The text is the same for all passes, so it is put together once before the loop.
    const std::string sql = kLikeCount + std::string(pattern);
    RWCString count;
    for (auto _ : state) {
        RWDBReader reader = kit->conn.executeSql(sql).table().reader();
        if (!reader()) {
            state.SkipWithError(reader.status().message().c_str());
            break;
        }
        reader >> count;
        benchmark::DoNotOptimize(count.data());
    }
    state.counters["rows"] = std::atoi(count.data());  // the same on every side
}

// Raw SQLite on the same files, set up as the kit sets up its sessions.
struct RawSqlite {
    // The main database is an empty one in memory, and the kit's file is attached as zemdb so that
    // names such as zemdb.big resolve. NOMUTEX drops the lock on the connection, which therefore
    // must not be used by two threads at once.
    explicit RawSqlite(const commdb::test::ServerInfo& info) {
        sqlite3_open_v2(":memory:", &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
        const std::string attach = "ATTACH DATABASE '" + info.serviceName + "/zemdb.db' AS zemdb";
        Exec(attach.c_str());
        // Keeps temp tables, and so the "#ids" of the fill benchmark, in memory and off the disk.
        Exec("PRAGMA temp_store=MEMORY");
    }
    ~RawSqlite() { sqlite3_close_v2(db); }
    void Exec(const char* sql) {
        if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db));
        }
    }
    sqlite3* db = nullptr;
};

// Prepares, steps and finalizes a new statement in each pass, so the cost of compiling the SQL is
// included; RawSqlitePointSelectKept shows the read without it.
void RawSqlitePointSelect(benchmark::State& state, RawSqlite* raw) {
    int64_t i = 0;
    std::string label;
    for (auto _ : state) {
        const std::string sql = kPointSql + PointKey(i++);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw->db, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            state.SkipWithError("no row");
            sqlite3_finalize(stmt);
            break;
        }
        // The text belongs to the statement and is gone after sqlite3_finalize, so it is copied
        // first.
        label.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(label.data());
    }
}

// One statement prepared once, each key bound, as the kit keeps its selects.
void RawSqlitePointSelectKept(benchmark::State& state, RawSqlite* raw) {
    int64_t i = 0;
    std::string label;
    // The key becomes parameter 1, so one compiled statement serves all keys.
    const std::string sql = std::string(kPointSql) + "?1";
    sqlite3_stmt* stmt = nullptr;
    // The persistent flag tells SQLite that the statement will be kept for long and reused often.
    sqlite3_prepare_v3(raw->db, sql.c_str(), -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    for (auto _ : state) {
        // The same key sequence as PointKey, bound as an integer without going through text.
        sqlite3_bind_int64(stmt, 1, (i++ * 7919) % kKeys);
        if (sqlite3_step(stmt) != SQLITE_ROW) {
            state.SkipWithError("no row");
            break;
        }
        label.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)),
                     static_cast<size_t>(sqlite3_column_bytes(stmt, 0)));
        // Needed before the next bind, which SQLite refuses on a statement that is still at a row.
        // It also has to follow the copy of the label, whose source it invalidates.
        sqlite3_reset(stmt);
        benchmark::DoNotOptimize(label.data());
    }
    // Reached after a break as well, so the statement is released on both ways out of the loop.
    sqlite3_finalize(stmt);
}

void RawSqliteBulkRead(benchmark::State& state, RawSqlite* raw) {
    std::string label;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw->db, kBulkSql, -1, &stmt, nullptr);
        size_t rows = 0;
        int64_t sum = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            sum += sqlite3_column_int(stmt, 0);
            // The label is copied although nothing reads it, so that the raw side also delivers
            // both columns to its caller.
            label.assign(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 1)),
                         static_cast<size_t>(sqlite3_column_bytes(stmt, 1)));
            ++rows;
        }
        sqlite3_finalize(stmt);
        if (!WholeRead(state, rows, sum)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBulkRows);
}

void RawSqliteFillTemp(benchmark::State& state, RawSqlite* raw) {
    for (auto _ : state) {
        raw->Exec("create temp table \"#ids\"(id int)");
        // One transaction around all inserts; without it each of the 100 000 would be committed by
        // itself.
        raw->Exec("BEGIN");
        sqlite3_stmt* stmt = nullptr;
        // Can only be prepared once the table exists, because SQLite resolves the name at this
        // point. The quotes are needed since # cannot appear in a bare name.
        sqlite3_prepare_v2(raw->db, "insert into \"#ids\" values(?)", -1, &stmt, nullptr);
        for (int i = 0; i < kBulkRows; ++i) {
            sqlite3_bind_int(stmt, 1, i);
            sqlite3_step(stmt);
            // Makes the statement ready for the next value; it is compiled once per pass and run
            // 100 000 times.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        raw->Exec("COMMIT");
        raw->Exec("ANALYZE \"#ids\"");  // as the kit analyses a filled temp table
        raw->Exec("drop table \"#ids\"");
    }
    state.SetItemsProcessed(state.iterations() * kBulkRows);
}

void RawSqliteLike(benchmark::State& state, RawSqlite* raw, const char* condition) {
    // SQLite's LIKE ignores the case of ASCII letters by default. The setting stays on for the
    // connection; GLOB is case-sensitive in any case.
    raw->Exec("PRAGMA case_sensitive_like=ON");  // as the kit's sessions compare
    const std::string sql = kLikeCountRaw + std::string(condition);
    int count = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw->db, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            count = sqlite3_column_int(stmt, 0);
        }
        sqlite3_finalize(stmt);
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = count;
}

#ifdef COMMDB_BENCH_WITH_POSTGRESQL

struct RawPostgres {
    explicit RawPostgres(const commdb::test::ServerInfo& info) {
        // serviceName is host and port joined by a colon, "localhost:5432" for example. Splitting
        // at the last colon keeps any earlier ones in the host.
        const std::string host = info.serviceName.substr(0, info.serviceName.rfind(':'));
        const std::string port = info.serviceName.substr(info.serviceName.rfind(':') + 1);
        const char* keys[] = {"host", "port", "user", "dbname", nullptr};
        const char* values[] = {host.c_str(), port.c_str(), info.user.c_str(), info.dbInfo.c_str(),
                                nullptr};
        // The two arrays run in parallel up to the null key. The call returns a connection object
        // even if connecting failed, so the status has to be looked at.
        conn = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn) != CONNECTION_OK) {
            throw std::runtime_error(PQerrorMessage(conn));
        }
    }
    ~RawPostgres() { PQfinish(conn); }
    void Exec(const char* sql) {
        PGresult* result = PQexec(conn, sql);
        // The status has to be taken before PQclear frees the result.
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error(PQerrorMessage(conn));
        }
    }
    PGconn* conn = nullptr;
};

// Adds the id and copies the label of one row. Values arrive as text, hence atoi. In single-row
// mode each result holds one row, so the caller passes row 0.
void TakeRow(const PGresult* result, int row, int64_t& sum, std::string& label) {
    sum += std::atoi(PQgetvalue(result, row, 0));
    label.assign(PQgetvalue(result, row, 1), static_cast<size_t>(PQgetlength(result, row, 1)));
}

void RawPostgresPointSelect(benchmark::State& state, RawPostgres* raw) {
    int64_t i = 0;
    std::string label;
    for (auto _ : state) {
        const std::string sql = kPointSql + PointKey(i++);
        PGresult* result = PQexec(raw->conn, sql.c_str());
        // devid is the primary key, so exactly one row is expected.
        if (PQresultStatus(result) != PGRES_TUPLES_OK || PQntuples(result) != 1) {
            state.SkipWithError("no row");
            PQclear(result);
            break;
        }
        // PQgetvalue points into the result, so the copy has to come before PQclear.
        label.assign(PQgetvalue(result, 0, 0), static_cast<size_t>(PQgetlength(result, 0, 0)));
        PQclear(result);
        benchmark::DoNotOptimize(label.data());
    }
}

void RawPostgresPointSelectExtended(benchmark::State& state, RawPostgres* raw) {
    int64_t i = 0;
    std::string label;
    for (auto _ : state) {
        const std::string sql = kPointSql + PointKey(i++);
        // This call uses the extended protocol even with no parameters; the final 0 asks for
        // values as text.
        PQsendQueryParams(raw->conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
        // Takes effect only between sending the query and fetching its first result, so the order
        // of these calls is fixed.
        PQsetSingleRowMode(raw->conn);
        int rows = 0;
        // Has to run until null, because libpq accepts no new query before that. The row comes as
        // PGRES_SINGLE_TUPLE and is followed by an empty closing result, which is cleared but not
        // counted.
        while (PGresult* result = PQgetResult(raw->conn)) {
            if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
                label.assign(PQgetvalue(result, 0, 0),
                             static_cast<size_t>(PQgetlength(result, 0, 0)));
                ++rows;
            }
            PQclear(result);
        }
        // Errors end up here too: their results are not single tuples, so the count stays at 0.
        if (rows != 1) {
            state.SkipWithError("no row");
            break;
        }
        benchmark::DoNotOptimize(label.data());
    }
}

void RawPostgresBulkRead(benchmark::State& state, RawPostgres* raw) {
    std::string label;
    for (auto _ : state) {
        PQsendQuery(raw->conn, kBulkSql);
        PQsetSingleRowMode(raw->conn);
        size_t rows = 0;
        int64_t sum = 0;
        while (PGresult* result = PQgetResult(raw->conn)) {
            if (PQresultStatus(result) == PGRES_SINGLE_TUPLE) {
                TakeRow(result, 0, sum, label);
                ++rows;
            }
            PQclear(result);
        }
        // An error in the middle of the stream ends the rows early, and the count of rows reveals
        // it.
        if (!WholeRead(state, rows, sum)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBulkRows);
}

void RawPostgresBulkReadWhole(benchmark::State& state, RawPostgres* raw) {
    std::string label;
    for (auto _ : state) {
        // PQexec returns only when all rows are in client memory, so the loop below reads from
        // there without waiting for the server.
        PGresult* result = PQexec(raw->conn, kBulkSql);
        const int rows = PQntuples(result);
        int64_t sum = 0;
        for (int r = 0; r < rows; ++r) {
            TakeRow(result, r, sum, label);
        }
        PQclear(result);
        if (!WholeRead(state, static_cast<size_t>(rows), sum)) {
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBulkRows);
}

void RawPostgresFillTemp(benchmark::State& state, RawPostgres* raw) {
    std::string data;
    for (auto _ : state) {
        raw->Exec("create temp table \"#ids\"(id int)");
        // Empties the text but normally keeps its memory, so later passes need not grow it again.
        // Building it is part of the measured fill.
        data.clear();
        char digits[16];
        for (int i = 0; i < kBulkRows; ++i) {
            // to_chars writes no terminator, so the end pointer it returns limits the append. An
            // int needs at most 11 characters, which fit into digits.
            data.append(digits, std::to_chars(digits, digits + sizeof digits, i).ptr);
            data += '\n';
        }
        PGresult* start = PQexec(raw->conn, "COPY \"#ids\" FROM STDIN");
        PQclear(start);
        // COPY takes one line per row. The whole text, 588 890 bytes for the ids 0 to 99 999, goes
        // to libpq in one call.
        PQputCopyData(raw->conn, data.data(), static_cast<int>(data.size()));
        // A null message ends the copy normally; any text here would make the server fail it.
        PQputCopyEnd(raw->conn, nullptr);
        // Collects the final result of the COPY, without which the connection would not accept the
        // ANALYZE that follows.
        while (PGresult* result = PQgetResult(raw->conn)) {
            PQclear(result);
        }
        raw->Exec("ANALYZE \"#ids\"");  // as the kit analyses a filled temp table
        raw->Exec("drop table \"#ids\"");
    }
    state.SetItemsProcessed(state.iterations() * kBulkRows);
}

void RawPostgresLike(benchmark::State& state, RawPostgres* raw, const char* condition) {
    const std::string sql = kLikeCountRaw + std::string(condition);
    std::string count;
    for (auto _ : state) {
        PGresult* result = PQexec(raw->conn, sql.c_str());
        // Without a row the count becomes an empty text, which the counter below shows as 0.
        count = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        PQclear(result);
        benchmark::DoNotOptimize(count);
    }
    state.counters["rows"] = std::atoi(count.c_str());
}

#endif

// Binds a benchmark function to its connection and any extra arguments, which it receives after
// the state. Only the pointer is kept, so the side must live until the benchmarks have run.
template <class Fn, class Side, class... Args>
void Register(const std::string& name, Fn fn, Side* side, Args... args) {
    benchmark::RegisterBenchmark(name.c_str(), fn, side, args...)->Unit(benchmark::kMicrosecond);
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    // Kept for the whole run: the databases go away at exit.
    auto sqlite_kit = std::make_unique<KitSide>("sqlite");
    // Opened after the kit side, whose constructor has created and filled the files this
    // connection attaches. Being declared later, it is also closed first.
    auto sqlite_raw = std::make_unique<RawSqlite>(sqlite_kit->db->info());
    Register("PointSelect/sqlite/kit", KitPointSelect, sqlite_kit.get());
    Register("PointSelect/sqlite/raw", RawSqlitePointSelect, sqlite_raw.get());
    Register("PointSelect/sqlite/raw_kept", RawSqlitePointSelectKept, sqlite_raw.get());
    Register("BulkRead/sqlite/kit", KitBulkRead, sqlite_kit.get());
    Register("BulkRead/sqlite/raw", RawSqliteBulkRead, sqlite_raw.get());
    Register("FillTemp/sqlite/kit", KitFillTemp, sqlite_kit.get());
    Register("FillTemp/sqlite/raw", RawSqliteFillTemp, sqlite_raw.get());
    Register("Like/sqlite/kit_plain", KitLike, sqlite_kit.get(), kLikePlain);
    Register("Like/sqlite/kit_class", KitLike, sqlite_kit.get(), kLikeClass);
    Register("Like/sqlite/kit_class_expression", KitLike, sqlite_kit.get(), kLikeExpression);
    Register("Like/sqlite/raw_plain", RawSqliteLike, sqlite_raw.get(), kRawPlain);
    Register("Like/sqlite/raw_class", RawSqliteLike, sqlite_raw.get(), kRawClassSqlite);
#ifdef COMMDB_BENCH_WITH_POSTGRESQL
    // Declared outside the if, so that the objects still exist when the registered benchmarks run
    // at the end of main.
    std::unique_ptr<KitSide> pg_kit;
    std::unique_ptr<RawPostgres> pg_raw;
    if (commdb::test::PostgresConfigured()) {
        pg_kit = std::make_unique<KitSide>("postgresql");
        // Takes the address and the database name from the kit's own test database, so both sides
        // read the same tables.
        pg_raw = std::make_unique<RawPostgres>(pg_kit->db->info());
        Register("PointSelect/postgresql/kit", KitPointSelect, pg_kit.get());
        Register("PointSelect/postgresql/raw", RawPostgresPointSelect, pg_raw.get());
        Register("PointSelect/postgresql/raw_extended", RawPostgresPointSelectExtended,
                 pg_raw.get());
        Register("BulkRead/postgresql/kit", KitBulkRead, pg_kit.get());
        Register("BulkRead/postgresql/raw", RawPostgresBulkRead, pg_raw.get());
        Register("BulkRead/postgresql/raw_whole_result", RawPostgresBulkReadWhole, pg_raw.get());
        Register("FillTemp/postgresql/kit", KitFillTemp, pg_kit.get());
        Register("FillTemp/postgresql/raw", RawPostgresFillTemp, pg_raw.get());
        Register("Like/postgresql/kit_plain", KitLike, pg_kit.get(), kLikePlain);
        Register("Like/postgresql/kit_class", KitLike, pg_kit.get(), kLikeClass);
        Register("Like/postgresql/kit_class_expression", KitLike, pg_kit.get(), kLikeExpression);
        Register("Like/postgresql/raw_plain", RawPostgresLike, pg_raw.get(), kRawPlain);
        Register("Like/postgresql/raw_class", RawPostgresLike, pg_raw.get(), kRawClassPostgres);
    } else {
        std::fprintf(stderr, "rwdb_bench: COMMDB_TEST_PG_* unset; PostgreSQL cases skipped\n");
    }
#endif
    // Registering only records the cases; they run here, while all the sides above are still
    // alive.
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
