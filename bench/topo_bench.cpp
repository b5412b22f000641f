// GetBaseNode over 10 000 nodes (mode 8, one view) and 100 000 (mode 1)
// through the facade against the raw driver reading the same 17 columns into
// records, on SQLite and (when COMMDB_TEST_PG_* is set) PostgreSQL; the heap
// peak of each read beside the size of its result; the raw read into the
// facade's own records, converted the plain way (the work the facade cannot
// skip, kept in both); the 100 000 through a caller's condition (mode 50),
// whose session reset before the next lease the library modes do not pay;
// and GetQueryNodes with 10 000 ParentIDs against the fill of its id table alone.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>

#include <atomic>
#include <cstdlib>
#include <list>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>

#include "bench_backend.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"
#include "topo_records.h"

// ---- heap accounting: bytes in use and the peak since the last reset ----

namespace {
// Both counters are constant-initialized, so allocations made by static constructors before main
// are counted correctly too.
std::atomic<long long> g_in_use{0};
std::atomic<long long> g_peak{0};

void Count(long long delta) {
    const long long now = g_in_use.fetch_add(delta) + delta;
    long long peak = g_peak.load();
    // A failed exchange reloads peak, so the loop ends once this thread has stored its value or
    // another has stored one at least as high.
    while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
    }
}

void* Allocate(std::size_t size) {
    // malloc(0) may return null; asking for one byte keeps null as the sign of failure alone.
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    // Counts the usable size, not the requested one, because Free can ask for the same figure
    // again and so needs no stored size.
    Count(static_cast<long long>(malloc_usable_size(p)));
    return p;
}

void Free(void* p) {
    if (p != nullptr) {
        // The size has to be read before the block is released.
        Count(-static_cast<long long>(malloc_usable_size(p)));
        std::free(p);
    }
}
}  // namespace

// Replaces the global operators for the whole program, so strings, list nodes and map nodes are
// counted, while direct malloc calls in C libraries are not.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* p) noexcept {
    Free(p);
}
void operator delete[](void* p) noexcept {
    Free(p);
}
// The size passed in is ignored: Free subtracts the usable size that Allocate added.
void operator delete(void* p, std::size_t) noexcept {
    Free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    Free(p);
}

namespace {

using commdb::test::TestDatabase;

constexpr int kSubmaps = 20000;  // ObjID 1..20000, held by submap 1
constexpr int kNodes = 100000;   // ObjID 100001.., five per submap
constexpr int kQueryParents = 10000;
constexpr int kFirstNode = 100001;
constexpr int kViewNodes = 10000;  // the first nodes, alone in view 2; the rest in view 3

// The raw reads address these 17 columns by position, 0 to 16, so a change of order here must be
// carried into both RawRow initializers and kNodeColumns. The class range keeps out the submaps,
// which are inserted with class 5.
const char kNodeSql[] =
    "select ObjID, ParentID, ProductFDN, ViewID, TopoClassID, IconFile, Label, IPAddr, PosX, "
    "PosY, Memo, Category, ExInfo, TypeID, Alias, ParentFDN, ParentTopoClassID  from "
    "topodb..V_TSNode where TopoClassID > 1000 and TopoClassID < 2000 ";

void InsertRows(TestDatabase& db) {
    const std::string head =
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category, Label, IconFile, BackGroundFile, IPAddr, PosX, PosY, Memo, ExInfo, Alias, "
        "Origin) values ";
    std::string insert;
    int in_batch = 0;
    // Does nothing on an empty batch. The 20000 submaps and 100000 nodes make exactly 120 batches
    // of 1000, so the closing flush matters only if the constants change.
    const auto flush = [&] {
        if (in_batch > 0) {
            db.Exec(head + insert);
        }
        insert.clear();
        in_batch = 0;
    };
    const auto add = [&](const std::string& row) {
        // The post-increment gives the first row of a batch no comma and also counts the row for
        // the test below.
        insert += (in_batch++ > 0 ? "," : "") + row;
        if (in_batch == 1000) {
            flush();
        }
    };
    for (int id = 1; id <= kSubmaps; ++id) {
        const std::string s = std::to_string(id);
        // Submap 1 gets itself as ParentID and so is the root.
        add("(" + s + ", 1, 'NM1/SUB=" + s + "', 1, 5, 1, 0, 'map-" + s +
            "', NULL, NULL, NULL, 0, 0, NULL, 'ProcID 12', NULL, 0)");
    }
    for (int i = 0; i < kNodes; ++i) {
        const std::string s = std::to_string(kFirstNode + i);
        const std::string dev = std::to_string(i + 1);
        // Parents go round robin: i = 0 and i = 20000 both land in submap 1, which gives each
        // submap five nodes. The address is built from i modulo 65536, so it repeats: i = 4464 and
        // i = 70000 both get 10.0.17.112.
        add("(" + s + ", " + std::to_string(1 + i % kSubmaps) + ", 'NM1/NE=" + dev + "', " +
            (i < kViewNodes ? "2" : "3") + ", 1001, 6619137, 0, 'device-" + dev +
            "', 'router.ico', NULL, '10.0." + std::to_string(i / 256 % 256) + "." +
            std::to_string(i % 256) +
            "', 10, 20, 'memo', 'RoleType 2:1 NodeType 1:2:3:x ProcID 7', 'alias-" + dev + "', 0)");
    }
    flush();
}

void FillNodes(commdb::bench::Fixture& f) {
    // The tables must exist before the rows go in.
    commdb::test::LoadSchema(*f.db);
    InsertRows(*f.db);
}

commdb::bench::Fixture& Backend(const std::string& name) {
    return commdb::bench::Backend(name, FillNodes);
}

COskCommDBEngine* FacadeOn(const std::string& name) {
    return commdb::bench::FacadeOn(name, FillNodes);
}

using commdb::bench::HavePostgres;

// True means the caller must return at once, before it asks for a backend that is not configured;
// the benchmark is then reported with the error text.
bool Skip(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return true;
    }
    return false;
}

// What the raw baseline keeps of a row: the same 17 columns.
struct RawRow {
    // The nine numbers come before the eight strings, and the reads fill this aggregate by
    // position, so their column indexes follow this order and not that of the statement.
    int obj_id, parent_id, view_id, topo_class, pos_x, pos_y, category, type_id, parent_class;
    std::string fdn, icon, label, ip, memo, ex_info, alias, parent_fdn;
};

// Runs read(out) into a fresh Out each iteration, timing only the read, and
// reports the heap it took at its peak beside what its result still holds.
// read gives the number of rows it read.
template <class Out, class Read>
void TimedReads(benchmark::State& state, int rows, Read&& read) {
    for (auto _ : state) {
        state.PauseTiming();
        // Allocated before base is taken, so the empty container itself is not part of either
        // figure.
        auto out = std::make_unique<Out>();
        const long long base = g_in_use.load();
        // Lowers the peak to the present level; otherwise a higher peak from an earlier read would
        // hide this one.
        g_peak.store(base);
        state.ResumeTiming();
        // A failed or short read must not pass as a fast one, so the count is checked each time.
        if (read(*out) != rows) {
            state.SkipWithError("wrong row count");
            break;
        }
        state.PauseTiming();
        // Counters are overwritten in each iteration, so the last read is the one reported. The
        // gap between the two figures is memory the read needed only for a while.
        state.counters["heap_peak_MB"] = static_cast<double>(g_peak.load() - base) / 1e6;
        state.counters["result_MB"] = static_cast<double>(g_in_use.load() - base) / 1e6;
        // Freeing up to 100000 records is kept out of the measured time.
        out.reset();
        // The timer has to be running again when control returns to the loop.
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * rows);
}

// rows: kViewNodes (the nodes of view 2) or kNodes (every node).
void BM_BaseNode_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    // Fetched before the loop starts the timer, so filling the database is not measured.
    COskCommDBEngine* facade = FacadeOn(backend);
    const int rows = static_cast<int>(state.range(0));
    // The row count also selects the query: 10000 reads view 2, 100000 reads the lot. TimedReads
    // then expects that same number back.
    const auto mode =
        rows == kNodes ? COskCommDBEngine::TOPO_QUERY_ALL : COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID;
    TimedReads<std::list<NodeStruct>>(state, rows, [&](std::list<NodeStruct>& nodes) {
        return facade->GetBaseNode(mode, "2", nodes);
    });
}

// Every node through a caller's condition that holds for all of them.
void BM_BaseNode_FacadeCallerCondition(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    // Gives ObjID < 200001; node ids run from 100001 to 200000, so the condition drops none.
    const std::string key = " and ObjID < " + std::to_string(kFirstNode + kNodes);
    TimedReads<std::list<NodeStruct>>(state, kNodes, [&](std::list<NodeStruct>& nodes) {
        return facade->GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_CONDITION, key, nodes);
    });
}

// The statement the facade runs for rows (see BM_BaseNode_Facade).
std::string RawSql(int rows, rwdb::Dialect dialect) {
    // Adds the view filter for any count other than kNodes. Translation happens once per
    // benchmark, outside the timed part.
    return rwdb::TranslateSql(std::string(kNodeSql) + (rows == kNodes ? "" : " and ViewID in (2) "),
                              dialect)
        .sql;
}

std::string Text(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    // A NULL column becomes an empty string. The text is copied because sqlite3 may reuse its
    // buffer at the next step.
    return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
}

void BM_BaseNode_RawSqlite(benchmark::State& state) {
    commdb::bench::Fixture& f = Backend("sqlite");
    const int rows = static_cast<int>(state.range(0));
    sqlite3* raw = commdb::bench::RawSqliteSession(f.db->info().serviceName, {"topodb"});
    const std::string sql = RawSql(rows, rwdb::Dialect::kSqlite);
    TimedReads<std::list<RawRow>>(state, rows, [&](std::list<RawRow>& out) {
        sqlite3_stmt* stmt = nullptr;
        // Prepared anew in each iteration, so compiling the statement is part of the raw time.
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto i = [&](int c) { return sqlite3_column_int(stmt, c); };
            const auto t = [&](int c) { return Text(stmt, c); };
            out.push_back(RawRow{i(0), i(1), i(3), i(4), i(8), i(9), i(11), i(13), i(16), t(2),
                                 t(5), t(6), t(7), t(10), t(12), t(14), t(15)});
        }
        sqlite3_finalize(stmt);
        return static_cast<int>(out.size());
    });
    sqlite3_close(raw);
}

// Where kNodeSql has each column.
constexpr commdb::bench::NodeColumns kNodeColumns{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 12, 14, 15, 16};

// Same statement and loop as BM_BaseNode_RawSqlite, but filling NodeStruct; the difference between
// the two is the cost of conversion.
void BM_BaseNode_RawSqliteRecords(benchmark::State& state) {
    commdb::bench::Fixture& f = Backend("sqlite");
    const int rows = static_cast<int>(state.range(0));
    sqlite3* raw = commdb::bench::RawSqliteSession(f.db->info().serviceName, {"topodb"});
    const std::string sql = RawSql(rows, rwdb::Dialect::kSqlite);
    TimedReads<std::list<NodeStruct>>(state, rows, [&](std::list<NodeStruct>& out) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // The record is built in its list node and filled there, without a copy. Columns 11
            // and 13, Category and TypeID, are selected but not used for it.
            commdb::bench::FillNodeRecord(stmt, kNodeColumns, out.emplace_back());
        }
        sqlite3_finalize(stmt);
        return static_cast<int>(out.size());
    });
    sqlite3_close(raw);
}

void BM_BaseNode_RawPostgres(benchmark::State& state) {
    if (Skip(state, "postgresql")) {
        return;
    }
    const int rows = static_cast<int>(state.range(0));
    PGconn* raw = commdb::bench::RawPostgres(Backend("postgresql"));
    const std::string sql = RawSql(rows, rwdb::Dialect::kPostgres);
    TimedReads<std::list<RawRow>>(state, rows, [&](std::list<RawRow>& out) {
        // libpq holds the whole result, in malloc: outside the heap counter.
        PGresult* result = PQexec(raw, sql.c_str());
        // A failed query has no tuples, so it ends as a wrong row count in TimedReads.
        const int n = PQntuples(result);
        for (int r = 0; r < n; ++r) {
            // libpq gives an empty string for NULL, which becomes 0 here and an empty string in
            // the text columns.
            const auto i = [&](int c) { return std::atoi(PQgetvalue(result, r, c)); };
            const auto t = [&](int c) { return std::string(PQgetvalue(result, r, c)); };
            out.push_back(RawRow{i(0), i(1), i(3), i(4), i(8), i(9), i(11), i(13), i(16), t(2),
                                 t(5), t(6), t(7), t(10), t(12), t(14), t(15)});
        }
        PQclear(result);
        return n;
    });
    PQfinish(raw);
}

// Every second submap: 10 000 ParentIDs holding 50 000 nodes.
std::list<std::string> QueryParents() {
    std::list<std::string> ids;
    for (int i = 1; i <= kQueryParents; ++i) {
        // Even ids from 2 to 20000; at five nodes each they hold the 50000 that BM_QueryNodes_Call
        // expects.
        ids.push_back(std::to_string(2 * i));
    }
    return ids;
}

void BM_QueryNodes_Call(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    _TMQueryData query;
    query.mapColumnValue["ParentID"] = QueryParents();
    std::list<NodeStruct> nodes;
    for (auto _ : state) {
        if (facade->GetQueryNodes(query, nodes) != kNodes / 2) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    // The rate is per ParentID, not per node returned, to be comparable with
    // BM_QueryNodes_FillOnly.
    state.SetItemsProcessed(state.iterations() * kQueryParents);
}

// The fill (and drop) of the same id table on a pooled connection, alone.
void BM_QueryNodes_FillOnly(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    // The returned pointer is not needed; the call is made to have the backend set up before the
    // engine is used.
    FacadeOn(backend);
    COskCommDBInternal* engine = COskCommDBInternal::Instance("Bench", 3);
    std::list<int> ids;
    for (int i = 1; i <= kQueryParents; ++i) {
        // The same ids as QueryParents, as numbers.
        ids.push_back(2 * i);
    }
    RWDBConnection* conn = nullptr;
    // Leased once for the whole run, so taking a connection from the pool is not timed, and fill
    // and drop share one session.
    GuardConn lease(conn, engine->GetDBConnMgr());
    const RWCString table = "#tmpV_TSNodeParentID";
    for (auto _ : state) {
        if (engine->BulkInsertIntToTbl(conn, table, "ParentID", ids) != 0) {
            state.SkipWithError("fill failed");
            break;
        }
        // Dropped inside the loop so that the next fill starts without a table of this name.
        engine->DropTbl(*conn, table);
    }
    state.SetItemsProcessed(state.iterations() * kQueryParents);
}

// The second macro argument only names the variant; the third is the backend string passed on.
// Each Arg arrives as state.range(0).
BENCHMARK_CAPTURE(BM_BaseNode_Facade, sqlite, std::string("sqlite"))
    ->Arg(kViewNodes)
    ->Arg(kNodes)
    ->Unit(benchmark::kMillisecond);
// Takes no Arg because it reads kNodes rows in any case.
BENCHMARK_CAPTURE(BM_BaseNode_FacadeCallerCondition, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseNode_RawSqlite)->Arg(kViewNodes)->Arg(kNodes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseNode_RawSqliteRecords)
    ->Arg(kViewNodes)
    ->Arg(kNodes)
    ->Unit(benchmark::kMillisecond);
// Registered whether or not PostgreSQL is configured; Skip decides at run time.
BENCHMARK_CAPTURE(BM_BaseNode_Facade, postgresql, std::string("postgresql"))
    ->Arg(kViewNodes)
    ->Arg(kNodes)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_BaseNode_FacadeCallerCondition, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaseNode_RawPostgres)->Arg(kViewNodes)->Arg(kNodes)->Unit(benchmark::kMillisecond);
// Registered next to the full call, so the share of the id table's fill can be read off directly.
BENCHMARK_CAPTURE(BM_QueryNodes_FillOnly, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryNodes_Call, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryNodes_FillOnly, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_QueryNodes_Call, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
