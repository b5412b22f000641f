// Device property records for 1 000, 10 000 and 100 000 devices (one node and
// seven attributes each): GetBaseDev with all three parts and
// GetDevPropertyEx, every device id in the list, through the facade against
// the raw driver (sqlite3, libpq) running the same statements with the same
// temp-table fills (one prepared INSERT in one transaction on SQLite, COPY on
// PostgreSQL) and keeping the same rows in a map. PostgreSQL runs when
// COMMDB_TEST_PG_* is set.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <list>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"

namespace {

using commdb::test::EngineConfig;
using commdb::test::TestDatabase;

constexpr int kAttrIds[] = {1, 5, 10, 20, 31, 83, 162};
constexpr int kChunk = 1000;  // rows per INSERT while generating the fixture

bool HavePostgres() {
    return std::getenv("COMMDB_TEST_PG_HOST") != nullptr;
}

std::string Fdn(int id) {
    return "NM1/NE=" + std::to_string(id);
}

// Inserts rows(i) for i in [1, n] in multi-row INSERTs.
void InsertRows(TestDatabase& db, const std::string& head, int n,
                const std::function<std::string(int)>& rows) {
    std::string sql;
    for (int i = 1; i <= n; ++i) {
        sql += (sql.empty() ? head : ",") + rows(i);
        if (i % kChunk == 0 || i == n) {
            db.Exec(sql);
            sql.clear();
        }
    }
}

// One generated database per backend and size, made on first use.
struct Fixture {
    std::unique_ptr<TestDatabase> db;
    std::unique_ptr<EngineConfig> config;
};

Fixture& Backend(const std::string& backend, int devices) {
    static std::map<std::pair<std::string, int>, Fixture> fixtures;
    Fixture& f = fixtures[{backend, devices}];
    if (f.db) {
        return f;
    }
    f.db = TestDatabase::CreateOn(backend);
    commdb::test::LoadSchema(*f.db);
    TestDatabase& db = *f.db;
    const auto id = [](int i) { return std::to_string(i); };
    InsertRows(db,
               "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype) "
               "values ",
               devices, [&](int i) {
                   return "('NE=" + id(i) + "'," + id(i) + "," + id(i) + ",'device-" + id(i) +
                          "',1,101)";
               });
    // Device by device, as devices are discovered.
    constexpr int kAttrs = static_cast<int>(sizeof kAttrIds / sizeof kAttrIds[0]);
    InsertRows(db,
               "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value) "
               "values ",
               devices * kAttrs, [&](int row) {
                   const int i = (row - 1) / kAttrs + 1;
                   const int attr = kAttrIds[(row - 1) % kAttrs];
                   return "(" + id(i) + "," + id(i) + ",1,101," + std::to_string(attr) + ",'" +
                          std::to_string(attr * 7 + i % 100) + "')";
               });
    db.Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category, Label) values (1, 1, 'NM1/SUB=1', 1, 1, 0, 0, 'map')");
    InsertRows(db,
               "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, "
               "TypeID, Category, Label, IconFile, IPAddr, PosX, PosY, ExInfo) values ",
               devices, [&](int i) {
                   return "(" + id(i + 1) + ",1,'" + Fdn(i) + "',1,1001,0,0,'device-" + id(i) +
                          "','router.ico','10.0.0.1',0,0,'RoleType 1 NodeType router ProcID 7')";
               });
    db.Exec(
        "insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values "
        "(1, 'alice', 'noc', '1', 'a@example.net'), (2, 'bob', 'field', '2', "
        "'b@example.net')");
    InsertRows(db,
               "insert into zemdb..tbl_locationinfo (dn, country, province, city, address, "
               "office, vendor, vendorphone, maintainer, createtime) values ",
               devices, [&](int i) {
                   return "('" + Fdn(i) +
                          "','C','P','City','A','O','V','T','1,2',"
                          "'2024-01-01 00:00:00')";
               });
    // A deployed database has planner statistics; fresh tables have none.
    db.Exec("analyze");
    f.config = std::make_unique<EngineConfig>(db.info());
    return f;
}

COskCommDBEngine* FacadeOn(const std::string& backend, int devices) {
    static std::pair<std::string, int> current;
    Fixture& f = Backend(backend, devices);
    if (current != std::make_pair(backend, devices)) {
        COskCommDBEngine::Destroy();
        f.config->Apply();
        current = {backend, devices};
    }
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Bench");
    if (!COskCommDBEngine::InitCommDB("Bench", 3)) {
        throw std::runtime_error("engine did not start on " + backend);
    }
    return facade;
}

std::list<unsigned int> AllIds(int devices) {
    std::list<unsigned int> ids;
    for (int i = 1; i <= devices; ++i) {
        ids.push_back(static_cast<unsigned int>(i));
    }
    return ids;
}

// ---- the raw driver ----

// One row of a raw result.
class RawRow {
  public:
    virtual ~RawRow() = default;
    virtual int Int(int column) const = 0;
    virtual std::string Text(int column) const = 0;
};

// The statements of one call on one raw connection, T-SQL translated as the kit does.
class RawConn {
  public:
    virtual ~RawConn() = default;
    virtual void Exec(const std::string& tsql) = 0;
    virtual void Query(const std::string& tsql, const std::function<void(const RawRow&)>& row) = 0;
    // The bulk fill of one temp-table column.
    virtual void FillInts(const std::string& table, const std::list<int>& values) = 0;
    virtual void FillTexts(const std::string& table, const std::list<std::string>& values) = 0;
};

class SqliteRaw : public RawConn, RawRow {
  public:
    explicit SqliteRaw(const TestDatabase& db) {
        sqlite3_open(":memory:", &db_);
        for (const char* name : {"zemdb", "topodb"}) {
            const std::string attach =
                "attach database '" + db.info().serviceName + "/" + name + ".db' as " + name;
            Check(sqlite3_exec(db_, attach.c_str(), nullptr, nullptr, nullptr));
        }
        Check(sqlite3_exec(db_, "PRAGMA case_sensitive_like=ON; PRAGMA temp_store=MEMORY", nullptr,
                           nullptr, nullptr));
    }
    ~SqliteRaw() override { sqlite3_close(db_); }

    void Exec(const std::string& tsql) override {
        Check(sqlite3_exec(db_, Sql(tsql).c_str(), nullptr, nullptr, nullptr));
    }
    void Query(const std::string& tsql, const std::function<void(const RawRow&)>& row) override {
        Check(sqlite3_prepare_v2(db_, Sql(tsql).c_str(), -1, &stmt_, nullptr));
        while (sqlite3_step(stmt_) == SQLITE_ROW) {
            row(*this);
        }
        sqlite3_finalize(stmt_);
    }
    void FillInts(const std::string& table, const std::list<int>& values) override {
        Fill(table, [&](sqlite3_stmt* insert) {
            for (const int value : values) {
                sqlite3_bind_int(insert, 1, value);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        });
    }
    void FillTexts(const std::string& table, const std::list<std::string>& values) override {
        Fill(table, [&](sqlite3_stmt* insert) {
            for (const std::string& value : values) {
                sqlite3_bind_text(insert, 1, value.c_str(), static_cast<int>(value.size()),
                                  SQLITE_STATIC);
                sqlite3_step(insert);
                sqlite3_reset(insert);
            }
        });
    }
    int Int(int column) const override { return sqlite3_column_int(stmt_, column); }
    std::string Text(int column) const override {
        const unsigned char* text = sqlite3_column_text(stmt_, column);
        return text == nullptr ? std::string() : reinterpret_cast<const char*>(text);
    }

  private:
    static std::string Sql(const std::string& tsql) {
        return rwdb::TranslateSql(tsql, rwdb::Dialect::kSqlite).sql;
    }
    void Check(int rc) {
        if (rc != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    template <class Rows>
    void Fill(const std::string& table, Rows&& rows) {
        Check(sqlite3_exec(db_, "begin", nullptr, nullptr, nullptr));
        sqlite3_stmt* insert = nullptr;
        Check(sqlite3_prepare_v2(db_, Sql("insert into " + table + " values(?)").c_str(), -1,
                                 &insert, nullptr));
        rows(insert);
        sqlite3_finalize(insert);
        Check(sqlite3_exec(db_, "commit", nullptr, nullptr, nullptr));
    }

    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

class PostgresRaw : public RawConn, RawRow {
  public:
    explicit PostgresRaw(const TestDatabase& db) {
        const std::string port = std::getenv("COMMDB_TEST_PG_PORT");
        const char* keys[] = {"host", "port", "dbname", "user", nullptr};
        const char* values[] = {std::getenv("COMMDB_TEST_PG_HOST"), port.c_str(),
                                db.info().dbInfo.c_str(), std::getenv("COMMDB_TEST_PG_USER"),
                                nullptr};
        conn_ = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK) {
            throw std::runtime_error(PQerrorMessage(conn_));
        }
        PQsetNoticeProcessor(
            conn_, [](void*, const char*) {}, nullptr);  // as the kit does
    }
    ~PostgresRaw() override { PQfinish(conn_); }

    void Exec(const std::string& tsql) override { PQclear(Run(tsql)); }
    void Query(const std::string& tsql, const std::function<void(const RawRow&)>& row) override {
        result_ = Run(tsql);
        const int rows = PQntuples(result_);
        for (row_ = 0; row_ < rows; ++row_) {
            row(*this);
        }
        PQclear(result_);
    }
    void FillInts(const std::string& table, const std::list<int>& values) override {
        std::string data;
        for (const int value : values) {
            data += std::to_string(value) + '\n';
        }
        Copy(table, data);
    }
    void FillTexts(const std::string& table, const std::list<std::string>& values) override {
        std::string data;
        for (const std::string& value : values) {
            data += value + '\n';
        }
        Copy(table, data);
    }
    int Int(int column) const override { return std::atoi(PQgetvalue(result_, row_, column)); }
    std::string Text(int column) const override { return PQgetvalue(result_, row_, column); }

  private:
    PGresult* Run(const std::string& tsql) {
        PGresult* result =
            PQexec(conn_, rwdb::TranslateSql(tsql, rwdb::Dialect::kPostgres).sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            const std::string message = PQerrorMessage(conn_);
            PQclear(result);
            throw std::runtime_error(message);
        }
        return result;
    }
    void Copy(const std::string& table, const std::string& data) {
        PGresult* start = PQexec(conn_, ("COPY \"" + table + "\" FROM STDIN").c_str());
        PQclear(start);
        PQputCopyData(conn_, data.data(), static_cast<int>(data.size()));
        PQputCopyEnd(conn_, nullptr);
        PQclear(PQgetResult(conn_));
        PQclear(PQexec(conn_, ("ANALYZE \"" + table + "\"").c_str()));
    }

    PGconn* conn_ = nullptr;
    PGresult* result_ = nullptr;
    int row_ = 0;
};

std::unique_ptr<RawConn> RawOn(const std::string& backend, int devices) {
    const TestDatabase& db = *Backend(backend, devices).db;
    if (backend == "sqlite") {
        return std::make_unique<SqliteRaw>(db);
    }
    return std::make_unique<PostgresRaw>(db);
}

// What the raw side keeps of a row: the same texts and numbers the records hold.
struct RawDevice {
    int type = 0;
    std::string name;
    std::map<int, std::string> attrs;
    std::vector<std::vector<std::string>> nodes;
};

void TempInts(RawConn& raw, const std::string& table, const std::string& column,
              const std::list<int>& values) {
    raw.Exec("drop table if exists " + table);
    raw.Exec(" create table " + table + "(" + column + " int)");
    raw.FillInts(table, values);
}

void TempTexts(RawConn& raw, const std::string& table, const std::string& column,
               const std::list<std::string>& values) {
    raw.Exec("drop table if exists " + table);
    raw.Exec("create table " + table + "(" + column + " NVARCHAR(255))");
    raw.Exec("create index tbl_" + column + "_index on " + table + "(" + column + ")");
    raw.FillTexts(table, values);
}

std::size_t RawBaseDev(RawConn& raw, const std::list<unsigned int>& ids) {
    std::list<int> devids;
    std::list<std::string> fdns;
    for (const unsigned int id : ids) {
        devids.push_back(static_cast<int>(id));
        fdns.push_back(Fdn(static_cast<int>(id)));
    }
    TempInts(raw, "#GBaseDev", "DevID", devids);
    TempTexts(raw, "#ADPDevID", "ProductFDN", fdns);
    std::map<unsigned int, RawDevice> out;
    raw.Query(
        "select devid, subtype, label from zemdb..tbl_Resource where maintype = 1  and "
        "devid in (  select DevID from #GBaseDev ) ",
        [&](const RawRow& row) {
            RawDevice& d = out[static_cast<unsigned int>(row.Int(0))];
            d.type = row.Int(1);
            d.name = row.Text(2);
        });
    raw.Query(
        "select devid, attrid, value from zemdb..tbl_ResAttr where attrid in "
        "(31,1,5,10,20,162,83) and maintype = 1 and devid in (  select DevID from "
        "#GBaseDev ) ",
        [&](const RawRow& row) {
            out[static_cast<unsigned int>(row.Int(0))].attrs[row.Int(1)] = row.Text(2);
        });
    const std::string fdn_cond = " select ProductFDN from #ADPDevID";
    raw.Query(
        "select ObjID, ParentID, ProductFDN, ViewID, TopoClassID, IconFile, Label, IPAddr, "
        "PosX, PosY, Memo, Category, ExInfo, TypeID, Alias, ParentFDN, ParentTopoClassID  "
        "from topodb..V_TSNode where TopoClassID > 1000 and TopoClassID < 2000  and "
        "(ProductFDN in ( " +
            fdn_cond +
            " ) or ParentID in (select ObjID from topodb..TSNode where "
            "ProductFDN in (" +
            fdn_cond + " )))",
        [&](const RawRow& row) {
            std::vector<std::string> node;
            for (int column = 0; column < 17; ++column) {
                node.push_back(row.Text(column));
            }
            const std::string& fdn = node[2];
            const auto devid = static_cast<unsigned int>(
                std::strtoul(fdn.c_str() + fdn.find("NE=") + 3, nullptr, 10));
            out[devid].nodes.push_back(std::move(node));
        });
    raw.Exec("drop table if exists #GBaseDev");
    raw.Exec("drop table if exists #ADPDevID");
    return out.size();
}

std::size_t RawDevPropertyEx(RawConn& raw, const std::list<unsigned int>& ids) {
    std::list<int> devids;
    for (const unsigned int id : ids) {
        devids.push_back(static_cast<int>(id));
    }
    TempInts(raw, "#DIDGDPrEx", "DevID", devids);
    std::map<int, RawDevice> records;
    std::map<std::string, int> iid_by_fdn;
    std::list<int> iids;
    raw.Query(
        "select devid, iid, subtype, label from zemdb..tbl_Resource where maintype = 1 and "
        "devid in ( select DevID from #DIDGDPrEx )",
        [&](const RawRow& row) {
            const int iid = row.Int(1);
            iids.push_back(iid);
            iid_by_fdn[Fdn(row.Int(0))] = iid;
            RawDevice& d = records[iid];
            d.type = row.Int(2);
            d.name = row.Text(3);
        });
    TempInts(raw, "#IIDGDPrEx", "iid", iids);
    std::map<int, std::vector<std::string>> maintainers;
    raw.Query("select id, name, dept, phoneno, email from  zemdb..tbl_maintenanceinfo",
              [&](const RawRow& row) {
                  maintainers[row.Int(0)] = {row.Text(1), row.Text(2), row.Text(3), row.Text(4)};
              });
    raw.Query(
        "select iid, attrid, value from zemdb..tbl_ResAttr where iid  in ( select iid from "
        "#IIDGDPrEx )",
        [&](const RawRow& row) {
            const auto it = records.find(row.Int(0));
            if (it != records.end()) {
                it->second.attrs[row.Int(1)] = row.Text(2);
            }
        });
    std::list<std::string> fdns;
    for (const auto& entry : iid_by_fdn) {
        fdns.push_back(entry.first);
    }
    TempTexts(raw, "#FDNGDPrEx", "dn", fdns);
    raw.Query(
        "select dn, country, province, city, office, vendor, vendorphone, address, "
        "maintainer, createtime from zemdb..tbl_locationinfo where dn  in ( select dn from "
        "#FDNGDPrEx )",
        [&](const RawRow& row) {
            const auto by_fdn = iid_by_fdn.find(row.Text(0));
            if (by_fdn == iid_by_fdn.end()) {
                return;
            }
            RawDevice& d = records[by_fdn->second];
            std::vector<std::string> location;
            for (int column = 1; column < 10; ++column) {
                location.push_back(row.Text(column));
            }
            const std::string text = location[7];
            d.nodes.push_back(std::move(location));
            for (std::size_t begin = 0; begin <= text.size();) {
                std::size_t comma = text.find(',', begin);
                comma = comma == std::string::npos ? text.size() : comma;
                const auto it =
                    maintainers.find(std::atoi(text.substr(begin, comma - begin).c_str()));
                if (it != maintainers.end()) {
                    d.nodes.push_back(it->second);
                }
                begin = comma + 1;
            }
        });
    raw.Exec("drop table if exists #DIDGDPrEx");
    raw.Exec("drop table if exists #IIDGDPrEx");
    raw.Exec("drop table if exists #FDNGDPrEx");
    return records.size();
}

// ---- the benchmarks ----

// A reader of every id of one fixture: the number of records it made.
using Reader = std::function<int(const std::list<unsigned int>&)>;

// Times read(every id) at the size state names; make(devices) builds the
// reader outside the timing. A count other than the number of devices ends
// the run with an error.
void Measure(benchmark::State& state, const std::string& backend,
             const std::function<Reader(int)>& make) {
    const int devices = static_cast<int>(state.range(0));
    if (backend == "postgresql" && !HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return;
    }
    const Reader read = make(devices);
    const auto ids = AllIds(devices);
    for (auto _ : state) {
        if (read(ids) != devices) {
            state.SkipWithError("another record count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * devices);
}

void BM_GetBaseDev_Facade(benchmark::State& state, const std::string& backend) {
    Measure(state, backend, [&](int devices) -> Reader {
        COskCommDBEngine* facade = FacadeOn(backend, devices);
        return [facade](const std::list<unsigned int>& ids) {
            SLoadDevFieldDef all;
            all.Resource = 1;
            all.ResAttr = 1;
            all.Node = 1;
            std::map<unsigned int, stDevProperty> out;
            const int rc = facade->GetBaseDev(all, ids, out);
            return rc > 0 && !out.begin()->second.lstNode.empty() ? rc : -1;
        };
    });
}

void BM_GetBaseDev_Raw(benchmark::State& state, const std::string& backend) {
    Measure(state, backend, [&](int devices) -> Reader {
        std::shared_ptr<RawConn> raw = RawOn(backend, devices);
        return [raw](const std::list<unsigned int>& ids) {
            return static_cast<int>(RawBaseDev(*raw, ids));
        };
    });
}

void BM_GetDevPropertyEx_Facade(benchmark::State& state, const std::string& backend) {
    Measure(state, backend, [&](int devices) -> Reader {
        COskCommDBEngine* facade = FacadeOn(backend, devices);
        return [facade](const std::list<unsigned int>& ids) {
            std::list<stDevPropertyEx> out;
            const int rc = facade->GetDevPropertyEx(ids, out);
            return rc > 0 && out.front().lstMaintainInfo.size() == 2 ? rc : -1;
        };
    });
}

void BM_GetDevPropertyEx_Raw(benchmark::State& state, const std::string& backend) {
    Measure(state, backend, [&](int devices) -> Reader {
        std::shared_ptr<RawConn> raw = RawOn(backend, devices);
        return [raw](const std::list<unsigned int>& ids) {
            return static_cast<int>(RawDevPropertyEx(*raw, ids));
        };
    });
}

void Sizes(benchmark::internal::Benchmark* b) {
    b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond)->UseRealTime();
}

// Facade and raw side by side, size by size.
BENCHMARK_CAPTURE(BM_GetBaseDev_Facade, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetBaseDev_Raw, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Facade, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Raw, sqlite, std::string("sqlite"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetBaseDev_Facade, postgresql, std::string("postgresql"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetBaseDev_Raw, postgresql, std::string("postgresql"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Facade, postgresql, std::string("postgresql"))->Apply(Sizes);
BENCHMARK_CAPTURE(BM_GetDevPropertyEx_Raw, postgresql, std::string("postgresql"))->Apply(Sizes);

}  // namespace

BENCHMARK_MAIN();
