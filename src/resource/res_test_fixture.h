// The fixture of this family's database tests: the schema, the rows of
// seed_res_groups.sql, one pooled connection (so that a member needing a
// second one would fail, and a test sees what a member left on it).
#pragma once

#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "osk_res_group.h"
#include "res_groups_test_access.h"
#include "test_schema/test_schema.h"

namespace commdb::test {

class ResTest : public EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        LoadSchema(database);
        LoadSeedFile(database, "seed_res_groups.sql");
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        StartOnPool("ResTest", 1, db, engine);
    }

    // Runs T-SQL on the pool's only connection (as a caller filling a work table).
    void Exec(const std::string& sql) {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, engine->GetDBConnMgr());
        ASSERT_NE(conn, nullptr);
        ASSERT_TRUE(conn->executeSql(sql).status().isValid()) << sql;
    }
    // Whether a session table is on the pool's only connection.
    bool TempTableExists(const std::string& table) {
        return commdb::test::TempTableExists(*engine, table);
    }

    COskCommDBEngine* db = nullptr;
    COskCommDBInternal* engine = nullptr;
};

}  // namespace commdb::test
