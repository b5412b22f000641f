// GetBulkSubmapAndContainerInfo on maps of 10 000 and 100 000 submaps and
// containers (a bushy tree of depth 6, and one with a holder chain 4096 deep),
// against the raw driver reading the same rows with the same SQL, on SQLite
// and (when COMMDB_TEST_PG_* is set) PostgreSQL, and on SQLite also into the
// loader's records (the conversions kept in both). The tree work is the bulk
// call's time less the loader's (GetBaseSubmapAndContainer), and is also
// timed alone on the loaded map. peak_MB: the rise of the peak resident set
// during the benchmark.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <malloc.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench_backend.h"
#include "osk_commdb_engine.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"
#include "topo_records.h"
#include "topology/submap_tree.h"

namespace {

using SubmapMap = std::map<std::string, SubmapStruct>;

constexpr int kChainDepth = 4096;
const char kLoaderSql[] =
    "select ParentID, ObjID, ProductFDN, ViewID, Label, IconFile, TypeID, TopoClassID, PosX, "
    "PosY, BackGroundFile, ExInfo, Memo, ParentFDN, ParentTopoClassID from topodb..V_TSNode "
    "where Category = 1 ";

enum class Shape { kBushy, kChain };

// Holder of entry i (0-based; entry 0 is the top and holds itself). Bushy: a
// heap of the fan-out that makes it 6 levels deep below the top. Chain: entries
// 0..4096 hold each other in a line; the rest hang bushily from the top.
struct Layout {
    Layout(Shape s, int n) : shape(s), size(n) {
        fan_out = 2;
        while (Levels(fan_out) < n) {
            ++fan_out;
        }
    }
    // Entries in a heap of the fan-out down to depth 6.
    static long Levels(int b) {
        long total = 0;
        long level = 1;
        for (int d = 0; d <= 6; ++d, level *= b) {
            total += level;
        }
        return total;
    }
    int Holder(int i) const {
        if (i == 0) {
            return 0;
        }
        if (shape == Shape::kBushy) {
            return (i - 1) / fan_out;
        }
        if (i <= kChainDepth) {
            return i - 1;
        }
        const int heap = i - kChainDepth;  // 1.. in a heap whose root is entry 0
        const int parent = (heap - 1) / fan_out;
        return parent == 0 ? 0 : kChainDepth + parent;
    }
    Shape shape;
    int size;
    int fan_out;
};

using commdb::bench::Fixture;

std::string Key(const std::string& backend, Shape shape, int n) {
    return backend + (shape == Shape::kBushy ? "/bushy/" : "/chain/") + std::to_string(n);
}

// The map's rows: ObjID i + 1 for entry i, so the top submap is S1.
void FillMap(Fixture& f, Shape shape, int n) {
    commdb::test::LoadSchema(*f.db);
    const Layout layout(shape, n);
    constexpr int kBatch = 1000;
    for (int first = 0; first < n; first += kBatch) {
        std::string insert =
            "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, "
            "TypeID, Category, Label, IconFile, PosX, PosY, ExInfo) values ";
        for (int i = first; i < n && i < first + kBatch; ++i) {
            const std::string id = std::to_string(i + 1);
            // A third of the bushy part are containers.
            const bool container = i > (shape == Shape::kChain ? kChainDepth : 0) && i % 3 == 0;
            insert += (i > first ? ",(" : "(") + id + ", " + std::to_string(layout.Holder(i) + 1) +
                      ", 'NM1/SN=" + id + "', 1, " + (container ? "1500" : "5") +
                      ", 1, 1, 'submap " + id + "', 'icon.png', " + std::to_string(i % 640) + ", " +
                      std::to_string(i % 480) + ", 'ProcID 9')";
        }
        f.db->Exec(insert);
    }
}

// Bytes held through operator new, and the most held since the last reset.
std::atomic<long> g_live{0};
std::atomic<long> g_peak{0};

void Count(long bytes) {
    const long live = g_live.fetch_add(bytes) + bytes;
    long peak = g_peak.load();
    while (live > peak && !g_peak.compare_exchange_weak(peak, live)) {
    }
}

// Peak of the C++ heap from construction on, above what was held then (the
// drivers' own C allocations are not counted).
class PeakMemory {
  public:
    PeakMemory() : base_(g_live.load()) { g_peak = base_; }
    double RiseMb() const { return static_cast<double>(g_peak.load() - base_) / (1 << 20); }

  private:
    long base_;
};

bool Available(const std::string& backend, benchmark::State& state) {
    if (backend == "postgresql" && !commdb::bench::HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return false;
    }
    return true;
}

// The same rows through sqlite3, every column taken as the facade takes it.
void RawSqlite(benchmark::State& state, Fixture& f) {
    sqlite3* raw = commdb::bench::RawSqliteSession(f.db->info().serviceName, {"topodb"});
    const std::string sql = rwdb::TranslateSql(kLoaderSql, rwdb::Dialect::kSqlite).sql;
    std::size_t rows = 0;
    for (auto _ : state) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            for (int c = 0; c < 15; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                    benchmark::DoNotOptimize(sqlite3_column_int(stmt, c));
                } else {
                    const unsigned char* text = sqlite3_column_text(stmt, c);
                    std::string value = text != nullptr ? reinterpret_cast<const char*>(text) : "";
                    benchmark::DoNotOptimize(value);
                }
            }
            ++rows;
        }
        sqlite3_finalize(stmt);
    }
    sqlite3_close(raw);
    state.counters["rows"] = static_cast<double>(rows);
}

// The same rows through sqlite3 into the loader's own map, each record filled
// the plain way (submap ids, the ExInfo process number, the record's map):
// what the load must do besides reading, kept in both.
void RawSqliteRecords(benchmark::State& state, Fixture& f) {
    sqlite3* raw = commdb::bench::RawSqliteSession(f.db->info().serviceName, {"topodb"});
    const std::string sql = rwdb::TranslateSql(kLoaderSql, rwdb::Dialect::kSqlite).sql;
    std::size_t rows = 0;
    for (auto _ : state) {
        SubmapMap out;
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            commdb::bench::AddSubmapRecord(stmt, out);
        }
        sqlite3_finalize(stmt);
        rows = out.size();
        benchmark::DoNotOptimize(out);
    }
    sqlite3_close(raw);
    state.counters["rows"] = static_cast<double>(rows);
}

// The same rows through libpq, text results, every value converted as the kit does.
void RawPostgres(benchmark::State& state, Fixture& f) {
    PGconn* raw = commdb::bench::RawPostgres(f);
    const std::string sql = rwdb::TranslateSql(kLoaderSql, rwdb::Dialect::kPostgres).sql;
    const bool is_int[15] = {true, true, false, true,  false, false, true, true,
                             true, true, false, false, false, false, true};
    int rows = 0;
    for (auto _ : state) {
        PGresult* result = PQexec(raw, sql.c_str());
        rows = PQntuples(result);
        for (int r = 0; r < rows; ++r) {
            for (int c = 0; c < 15; ++c) {
                if (is_int[c]) {
                    benchmark::DoNotOptimize(std::atoi(PQgetvalue(result, r, c)));
                } else {
                    std::string value = PQgetvalue(result, r, c);
                    benchmark::DoNotOptimize(value);
                }
            }
        }
        PQclear(result);
    }
    PQfinish(raw);
    state.counters["rows"] = rows;
}

enum class What {
    kRaw,
    kRawRecords,
    kLoad,
    kAncestors,
    kDescendants,
    kChildren,
    kTreeAncestors,
    kTreeDescendants
};

void Run(benchmark::State& state, std::string backend, Shape shape, int n, What what) {
    if (!Available(backend, state)) {
        return;
    }
    const std::string key = Key(backend, shape, n);
    const auto fill = [=](Fixture& fixture) { FillMap(fixture, shape, n); };
    Fixture& f = commdb::bench::Backend(backend, key, fill);
    PeakMemory peak;
    if (what == What::kRaw) {
        backend == "sqlite" ? RawSqlite(state, f) : RawPostgres(state, f);
        state.counters["peak_MB"] = peak.RiseMb();
        return;
    }
    if (what == What::kRawRecords) {
        RawSqliteRecords(state, f);
        state.counters["peak_MB"] = peak.RiseMb();
        return;
    }
    COskCommDBEngine* facade = commdb::bench::FacadeOn(backend, key, fill);
    SubmapMap loaded;
    const bool in_memory = what == What::kTreeAncestors || what == What::kTreeDescendants;
    if (in_memory) {
        if (facade->GetBaseSubmapAndContainer(loaded) != n) {
            state.SkipWithError("load failed");
            return;
        }
        peak = PeakMemory();
    }
    std::list<std::string> ids;
    if (what == What::kDescendants || what == What::kTreeDescendants) {
        ids = {commdb::topo::kRecursiveMarker, "S1"};  // the top submap
    } else if (what == What::kChildren) {
        ids = {commdb::topo::kRecursiveMarker};
    }
    SubmapMap result;
    for (auto _ : state) {
        int rc = 0;
        switch (what) {
            case What::kLoad:
                rc = facade->GetBaseSubmapAndContainer(result);
                break;
            case What::kTreeAncestors:
            case What::kTreeDescendants: {
                state.PauseTiming();
                result = loaded;
                state.ResumeTiming();
                rc = commdb::topo::WalkSubmapTree(ids, result, [](const std::string&) {});
                rc = rc == 0 ? static_cast<int>(result.size()) : rc;
                break;
            }
            default:
                rc = facade->GetBulkSubmapAndContainerInfo(ids, result);
                break;
        }
        if (rc < 0) {
            state.SkipWithError("call failed");
            break;
        }
        benchmark::DoNotOptimize(result);
    }
    state.counters["peak_MB"] = peak.RiseMb();
    std::size_t path_ids = 0;
    for (const auto& entry : result) {
        path_ids += entry.second.Path.size();
    }
    state.counters["path_ids"] = static_cast<double>(path_ids);
}

void RegisterAll() {
    const std::pair<What, const char*> whats[] = {
        {What::kRaw, "raw"},
        {What::kRawRecords, "raw_records"},
        {What::kLoad, "load"},
        {What::kAncestors, "bulk_ancestors"},
        {What::kDescendants, "bulk_marker_top"},
        {What::kChildren, "bulk_marker_alone"},
        {What::kTreeAncestors, "tree_ancestors_in_memory"},
        {What::kTreeDescendants, "tree_marker_top_in_memory"},
    };
    for (const char* backend : {"sqlite", "postgresql"}) {
        for (const Shape shape : {Shape::kBushy, Shape::kChain}) {
            for (const int n : {10000, 100000}) {
                for (const auto& [what, name] : whats) {
                    if (what == What::kRawRecords && std::string(backend) != "sqlite") {
                        continue;
                    }
                    benchmark::RegisterBenchmark(
                        ("submaps/" + Key(backend, shape, n) + "/" + name).c_str(),
                        [=](benchmark::State& state) { Run(state, backend, shape, n, what); })
                        ->Unit(benchmark::kMillisecond)
                        ->MinTime(0.3);
                }
            }
        }
    }
}

}  // namespace

void* operator new(std::size_t size) {
    void* p = std::malloc(size == 0 ? 1 : size);
    if (p == nullptr) {
        throw std::bad_alloc();
    }
    Count(static_cast<long>(malloc_usable_size(p)));
    return p;
}

void operator delete(void* p) noexcept {
    if (p != nullptr) {
        Count(-static_cast<long>(malloc_usable_size(p)));
        std::free(p);
    }
}

void operator delete(void* p, std::size_t) noexcept {
    operator delete(p);
}

int main(int argc, char** argv) {
    RegisterAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
