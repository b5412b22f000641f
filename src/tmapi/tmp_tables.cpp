// Temporary id tables: the fillers that carry id lists into a query on the
// caller's connection, and their drop.
#include "tmp_tables.h"

#include <algorithm>
#include <functional>
#include <list>
#include <map>
#include <string>

#include "zem/zem_utility.h"

#include "osk_commdb_internal.h"
#include "query_frame.h"

namespace {
RWCString g_rwTblTmpDevID = "tbl_Tmp_DevID";
}  // namespace

namespace commdb {

const RWCString& DeviceIdTempTable() {
    return g_rwTblTmpDevID;
}

// Called by the engine constructor, which runs under the engine mutex.
void PrefixDeviceIdTempTable() {
    if (g_rwTblTmpDevID.std().rfind('#', 0) != 0) {
        g_rwTblTmpDevID = RWCString("#" + g_rwTblTmpDevID.std());
    }
}

}  // namespace commdb

void COskCommDBInternal::DropTempTable(const RWDBConnection& conn, const RWCString& table) {
    DropTbl(conn, table);
}

namespace {

using commdb::FormatSql;

// The type of every text column of our tables: room for any value a caller
// or a stored column can give, so that one long value never fails the fill
// (and with it the whole call) on a backend that enforces widths.
constexpr char kText[] = "text";
// PostgreSQL refuses an index entry over about 2.7 kB, and so the fill that
// would add one: a list holding a longer value goes without the index, which
// only speeds the join.
constexpr std::size_t kIndexedTextMax = 2000;

// How one filler runs its statements and which failures drop its table.
struct FillPlan {
    bool guarded = true;
    // Create and single insert through the connection's executeSql and a
    // status log, instead of COskDBEngine::ExecuteSql.
    bool on_connection = false;
    std::string create_sql;
    std::string index_sql;  // empty: no index
    bool drop_on_insert_failure = false;
    bool drop_on_bulk_failure_or_exception = true;
    const char* exception_text = "";
    // Logs a failed create (given its SQL) and a failed single insert.
    std::function<void(const std::string&)> log_create_failure;
    std::function<void(const std::string&)> log_insert_failure;
};

// Runs sql, logging its status when it runs on the connection directly.
bool Run(COskCommDBInternal& engine, CommDBFrame& frame, const RWDBConnection& conn,
         const FillPlan& plan, const std::string& sql) {
    if (!plan.on_connection) {
        return engine.ExecuteSql(&conn, sql) == 0;
    }
    const RWDBStatus status = conn.executeSql(sql).status();
    if (!status.isValid()) {
        frame.PrintStatus(status, COMMDB_HERE);
    }
    return status.isValid();
}

}  // namespace

// The steps every filler shares: drop what an earlier call left, create,
// then nothing, one INSERT, or one bulk insert of the whole list.
class TempTableFiller {
  public:
    explicit TempTableFiller(COskCommDBInternal& engine) : engine_(engine), frame_(engine) {}

    template <class Values, class Bind>
    int Fill(const RWDBConnection* conn, const RWCString& table, const FillPlan& plan,
             const Values& values, const std::function<std::string()>& single_insert, Bind&& bind) {
        if (plan.guarded && !frame_.Ready()) {
            return DBRC_FAILURE;
        }
        if (conn == nullptr) {
            return DBRC_BAD_ARGUMENT;
        }
        try {
            engine_.DropTempTable(*conn, table);
            if (!Run(engine_, frame_, *conn, plan, plan.create_sql)) {
                plan.log_create_failure(plan.create_sql);
                return DBRC_DB_ERROR;
            }
            if (!plan.index_sql.empty() && engine_.ExecuteSql(conn, plan.index_sql) != 0) {
                frame_.Log("BulkInsertToTbl:ExecuteSql error. create index failed!");
            }
            if (values.empty()) {
                return 0;
            }
            if (values.size() == 1) {
                const std::string sql = single_insert();
                if (Run(engine_, frame_, *conn, plan, sql)) {
                    return 0;
                }
                plan.log_insert_failure(sql);
                if (plan.drop_on_insert_failure) {
                    engine_.DropTempTable(*conn, table);
                }
                return DBRC_DB_ERROR;
            }
            RWDBBulkInserter inserter = conn->database().table(table).bulkInserter(*conn);
            const RWDBResult result = bind(inserter, values);
            if (result.status().isValid()) {
                return 0;
            }
            frame_.PrintStatus(result.status(), COMMDB_HERE);
            if (plan.drop_on_bulk_failure_or_exception) {
                engine_.DropTempTable(*conn, table);
            }
            return DBRC_DB_ERROR;
        } catch (...) {
            frame_.Kit().Error(plan.exception_text, "");
            if (plan.drop_on_bulk_failure_or_exception) {
                // The member reports its result whatever the drop does.
                frame_.CatchAll(plan.exception_text, commdb::ExceptionLog::kError, [&] {
                    engine_.DropTempTable(*conn, table);
                    return 0;
                });
            }
            return DBRC_FAILURE;
        }
    }

    CommDBFrame& Frame() { return frame_; }
    void Drop(const RWDBConnection& conn, const RWCString& table) {
        engine_.DropTempTable(conn, table);
    }

  private:
    COskCommDBInternal& engine_;
    CommDBFrame frame_;
};

commdb::TempTableDrops::~TempTableDrops() {
    TempTableFiller filler(engine_);
    for (const RWCString& table : tables_) {
        try {
            filler.Drop(conn_, table);
        } catch (...) {
            // A destructor must not throw; the next fill of the name drops it first.
        }
    }
}

namespace {

std::string Quoted(const std::string& text) {
    return "'" + ZEMUtility::FiltSql(text, ZEMUtility::ESC_NORMAL) + "'";
}

// The INSERT of a one-text list.
std::string InsertFirstText(const RWCString& table, const std::list<std::string>& values) {
    return FormatSql("insert into %s values(%s)", table, Quoted(values.front()));
}

// One text column of the list, in list order.
RWDBResult InsertTexts(RWDBBulkInserter& inserter, const std::list<std::string>& values) {
    RWDBTBuffer<RWCString> column(values.size());
    std::size_t row = 0;
    for (const std::string& value : values) {
        column[row++] = value;
    }
    inserter << column;
    return inserter.execute(values.size());
}

}  // namespace

int COskCommDBInternal::BulkInsertIntToTbl(const RWDBConnection* conn, const RWCString& table,
                                           const RWCString& column, const std::list<int>& values) {
    TempTableFiller filler(*this);
    FillPlan plan;
    plan.create_sql = FormatSql(" create table %s(%s int)", table, column);
    plan.drop_on_bulk_failure_or_exception = false;
    plan.exception_text = "BulkInsertToTbl() error!";
    plan.log_create_failure = [&](const std::string&) {
        m_objDebugKit.RunLog(3, "BulkInsertIntToTbl:Create table(%s) fail.", table.data());
    };
    plan.log_insert_failure = [&](const std::string&) {
        filler.Frame().Log("BulkInsertIntToTbl: ExecuteSql error.");
    };
    return filler.Fill(
        conn, table, plan, values,
        [&] { return FormatSql("insert into %s values(%d)", table, values.front()); },
        [](RWDBBulkInserter& inserter, const std::list<int>& list) {
            RWDBTBuffer<int> ids(list.size());
            std::size_t row = 0;
            for (const int value : list) {
                ids[row++] = value;
            }
            inserter << ids;
            return inserter.execute(list.size());
        });
}

int COskCommDBInternal::BulkInsertToTbl(const RWDBConnection* conn, const RWCString& table,
                                        const std::list<std::string>& values) {
    TempTableFiller filler(*this);
    FillPlan plan;
    plan.create_sql = FormatSql("create table %s(dn %s)", table, kText);
    plan.exception_text = "BulkInsertToTbl(): ResIdentifier error!";
    plan.log_create_failure = plan.log_insert_failure = [&](const std::string& sql) {
        m_objDebugKit.RunLog(3, "BulkInsertToTbl:ExecuteSql error, sql = (%s).", sql.c_str());
    };
    return filler.Fill(
        conn, table, plan, values, [&] { return InsertFirstText(table, values); }, InsertTexts);
}

int COskCommDBInternal::BulkInsertToTbl(const RWDBConnection* conn, const RWCString& table,
                                        const std::map<std::string, std::string>& values) {
    TempTableFiller filler(*this);
    FillPlan plan;
    plan.guarded = false;
    plan.create_sql = FormatSql("create table %s(dn %s, resdn %s)", table, kText, kText);
    plan.exception_text = "BulkInsertToTbl(): ResIdentifier error!";
    plan.log_create_failure = plan.log_insert_failure = [&](const std::string&) {
        filler.Frame().Log("BulkInsertToTbl:ExecuteSql error.");
    };
    return filler.Fill(
        conn, table, plan, values,
        [&] {
            const auto& entry = *values.begin();
            return FormatSql("insert into %s values(%s, %s)", table, Quoted(entry.first),
                             Quoted(entry.second));
        },
        [](RWDBBulkInserter& inserter, const std::map<std::string, std::string>& map) {
            RWDBTBuffer<RWCString> dns(map.size());
            RWDBTBuffer<RWCString> resdns(map.size());
            std::size_t row = 0;
            for (const auto& [dn, resdn] : map) {
                dns[row] = dn;
                resdns[row++] = resdn;
            }
            inserter << dns << resdns;
            return inserter.execute(map.size());
        });
}

int COskCommDBInternal::BulkInsertToTbl(const RWDBConnection* conn, const RWCString& table,
                                        const std::list<_ResIdentifier>& values) {
    TempTableFiller filler(*this);
    FillPlan plan;
    plan.on_connection = true;
    plan.create_sql = FormatSql("create table %s(maintype int, subtype int, inumber int)", table);
    plan.drop_on_insert_failure = true;
    plan.exception_text = "BulkInsertToTbl(): ResIdentifier error!";
    // The status is all these failures log.
    plan.log_create_failure = plan.log_insert_failure = [](const std::string&) {};
    return filler.Fill(
        conn, table, plan, values,
        [&] {
            const _ResIdentifier& id = values.front();
            return FormatSql("insert into %s values(%d,%d,%d)", table, id.iMainType, id.iSubType,
                             id.iNumber);
        },
        [](RWDBBulkInserter& inserter, const std::list<_ResIdentifier>& list) {
            RWDBTBuffer<int> maintypes(list.size());
            RWDBTBuffer<int> subtypes(list.size());
            RWDBTBuffer<int> numbers(list.size());
            std::size_t row = 0;
            for (const _ResIdentifier& id : list) {
                maintypes[row] = id.iMainType;
                subtypes[row] = id.iSubType;
                numbers[row++] = id.iNumber;
            }
            inserter << maintypes << subtypes << numbers;
            return inserter.execute(list.size());
        });
}

int COskCommDBInternal::BulkInsertToTbl(const RWDBConnection* conn, const RWCString& column,
                                        const RWCString& table,
                                        const std::list<std::string>& values) {
    TempTableFiller filler(*this);
    FillPlan plan;
    plan.create_sql = FormatSql("create table %s(%s %s)", table, column, kText);
    if (std::none_of(values.begin(), values.end(),
                     [](const std::string& value) { return value.size() > kIndexedTextMax; })) {
        plan.index_sql = FormatSql("create index tbl_%s_index on %s(%s)", column, table, column);
    }
    plan.exception_text = "BulkInsertToTbl(): NodeID error!";
    plan.log_create_failure = plan.log_insert_failure = [&](const std::string&) {
        filler.Frame().Log("BulkInsertToTbl:ExecuteSql error.");
    };
    return filler.Fill(
        conn, table, plan, values, [&] { return InsertFirstText(table, values); }, InsertTexts);
}
