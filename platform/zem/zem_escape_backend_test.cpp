// The escaping of FiltSql and getEscapeString, run on the real database
// selected by COMMDB_TEST_BACKEND: a value must match itself literally, with
// "=" and as a LIKE prefix, whatever quotes, wildcards or backslashes it holds.
#include <gtest/gtest.h>

#include <sqlite3.h>
#if COMMDB_TEST_WITH_POSTGRESQL
#include <libpq-fe.h>
#endif

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "zem/zem_utility.h"

namespace {

const std::vector<std::string> kStored = {
    "100%", "100% sure", "1000",  "a_b", "axb", "a_bc", "a\\b", "a\\\\b", "aXb",
    "it's", "it''s",     "it's%", "[x]", "x",   "%",    "_",    "\\",     "'",
};
const std::vector<std::string> kNeedles = {"100%", "a_b", "a\\b", "it's", "[x", "%",
                                           "_",    "\\",  "'",    "",     "x"};

// The values of t that a statement selects, sorted.
class Backend {
  public:
    virtual ~Backend() = default;
    virtual std::vector<std::string> Select(const std::string& sql) = 0;
};

std::string EnvOr(const char* name, const char* fallback) {
    const char* value = std::getenv(name);
    return value != nullptr && *value != '\0' ? value : fallback;
}

class SqliteBackend : public Backend {
  public:
    SqliteBackend() {
        EXPECT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // As the kit runs it: LIKE compares bytes, case included.
        Exec("pragma case_sensitive_like = on");
        Exec("create table t (v text)");
        sqlite3_stmt* insert = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(db_, "insert into t values (?)", -1, &insert, nullptr),
                  SQLITE_OK);
        for (const std::string& v : kStored) {
            sqlite3_bind_text(insert, 1, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
            EXPECT_EQ(sqlite3_step(insert), SQLITE_DONE);
            sqlite3_reset(insert);
        }
        sqlite3_finalize(insert);
    }
    ~SqliteBackend() override { sqlite3_close(db_); }

    std::vector<std::string> Select(const std::string& sql) override {
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            ADD_FAILURE() << sql << ": " << sqlite3_errmsg(db_);
            return rows;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            rows.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0)));
        }
        sqlite3_finalize(stmt);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

  private:
    void Exec(const char* sql) { EXPECT_EQ(sqlite3_exec(db_, sql, nullptr, nullptr, nullptr), 0); }
    sqlite3* db_ = nullptr;
};

#if COMMDB_TEST_WITH_POSTGRESQL
class PostgresBackend : public Backend {
  public:
    explicit PostgresBackend(PGconn* conn) : conn_(conn) {
        Exec("set standard_conforming_strings = on");
        Exec("create temp table t (v text)");
        for (const std::string& v : kStored) {
            const char* values[] = {v.c_str()};
            PGresult* r = PQexecParams(conn_, "insert into t values ($1)", 1, nullptr, values,
                                       nullptr, nullptr, 0);
            EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(conn_);
            PQclear(r);
        }
    }
    ~PostgresBackend() override { PQfinish(conn_); }

    std::vector<std::string> Select(const std::string& sql) override {
        std::vector<std::string> rows;
        PGresult* r = PQexec(conn_, sql.c_str());
        if (PQresultStatus(r) != PGRES_TUPLES_OK) {
            ADD_FAILURE() << sql << ": " << PQerrorMessage(conn_);
        } else {
            for (int i = 0; i < PQntuples(r); ++i) {
                rows.emplace_back(PQgetvalue(r, i, 0));
            }
        }
        PQclear(r);
        std::sort(rows.begin(), rows.end());
        return rows;
    }

  private:
    void Exec(const char* sql) {
        PGresult* r = PQexec(conn_, sql);
        EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << sql << ": " << PQerrorMessage(conn_);
        PQclear(r);
    }
    PGconn* conn_;
};
#endif

class EscapeOnBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const std::string backend = EnvOr("COMMDB_TEST_BACKEND", "sqlite");
        if (backend == "sqlite") {
            db_ = std::make_unique<SqliteBackend>();
            return;
        }
        ASSERT_EQ(backend, "postgresql");
#if COMMDB_TEST_WITH_POSTGRESQL
        const std::string host = EnvOr("COMMDB_TEST_PG_HOST", "");
        const std::string port = EnvOr("COMMDB_TEST_PG_PORT", "5432");
        const std::string user = EnvOr("COMMDB_TEST_PG_USER", "postgres");
        const char* keys[] = {"host", "port", "user", "dbname", "connect_timeout", nullptr};
        const char* values[] = {host.c_str(), port.c_str(), user.c_str(), "postgres", "5", nullptr};
        PGconn* conn = host.empty() ? nullptr : PQconnectdbParams(keys, values, 0);
        if (conn == nullptr || PQstatus(conn) != CONNECTION_OK) {
            const std::string why = conn != nullptr ? PQerrorMessage(conn) : "no server given";
            PQfinish(conn);
            if (EnvOr("COMMDB_TEST_REQUIRE_PG", "0") == "1") {
                FAIL() << "PostgreSQL required: " << why;
            }
            GTEST_SKIP() << "no PostgreSQL server (COMMDB_TEST_PG_HOST): " << why;
        }
        db_ = std::make_unique<PostgresBackend>(conn);
#endif
    }

    std::unique_ptr<Backend> db_;
};

TEST_F(EscapeOnBackendTest, EqualsMatchesOnlyTheValue) {
    for (const std::string& needle : kStored) {
        const std::string sql = "select v from t where v = '" +
                                ZEMUtility::FiltSql(needle, ZEMUtility::ESC_NORMAL) + "'";
        EXPECT_EQ(db_->Select(sql), std::vector<std::string>{needle}) << sql;
    }
}

TEST_F(EscapeOnBackendTest, LikePrefixMatchesLiterally) {
    for (const std::string& needle : kNeedles) {
        std::vector<std::string> expected;
        for (const std::string& v : kStored) {
            if (v.compare(0, needle.size(), needle) == 0) {
                expected.push_back(v);
            }
        }
        std::sort(expected.begin(), expected.end());
        const std::string sql = "select v from t where v like '" +
                                ZEMUtility::FiltSql(needle, ZEMUtility::ESC_LIKE) + "%'" +
                                ZEMUtility::getEscapeString();
        EXPECT_EQ(db_->Select(sql), expected) << sql;
    }
}

}  // namespace
