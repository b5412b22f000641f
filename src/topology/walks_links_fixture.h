// The engine over the walks-and-links seed (tests/schema/seed_walks_links.sql),
// on one pooled connection so that every call meets the tables the last one left.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <list>
#include <set>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"
#include "test_schema/test_schema.h"

// Reaches the engine's private walk and link members from tests.
struct WalksLinksTestAccess {
    static int GetBaseLink(COskCommDBInternal& e, COskCommDBEngine::_ETopoQueryMode mode,
                           const std::string& key, std::list<LinkStruct>& links,
                           RWDBConnection* conn) {
        return e.GetBaseLink(mode, key, links, conn);
    }
    static int GetSubmapIDsByParentSubmapIDRecursiveEx(COskCommDBInternal& e,
                                                       const std::string& submapID,
                                                       std::list<std::string>& ids) {
        return e.GetSubmapIDsByParentSubmapIDRecursiveEx(submapID, ids);
    }
};

namespace commdb::test {

class WalksLinksTest : public EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        LoadSchema(database);
        LoadSeedFile(database, "seed_walks_links.sql");
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        Configure();
        StartOnPool("WalksLinks", 1, facade_, engine_);
    }
    // Changes to the configuration before the engine starts.
    virtual void Configure() {}

    // True when the temp table exists on the pooled connection.
    bool TableExists(const std::string& table) {
        return commdb::test::TempTableExists(*engine_, table);
    }

    // True when an armed statement fault is still waiting: nothing ran since.
    bool NoStatementRan() { return commdb::test::StatementFaultStillArmed(*engine_); }

    // A member whose first statement throws, and the log line it must leave.
    struct ThrowCase {
        const char* log;
        std::function<int()> call;
    };
    // Each call, its first statement throwing, answers DBRC_FAILURE and logs its line.
    template <std::size_t N>
    static void ExpectFailureOnThrow(const ThrowCase (&cases)[N]) {
        for (const ThrowCase& c : cases) {
            commdb_log::LogCapture log;
            rwdb::fault::ThrowOnStatement(1);
            EXPECT_EQ(c.call(), DBRC_FAILURE) << c.log;
            rwdb::fault::Reset();
            EXPECT_TRUE(log.Contains(c.log)) << c.log;
        }
    }

    // Starts the engine on a database that does not exist: every member meets its guard.
    COskCommDBEngine* StartUninitialised() {
        config_->Server()["dbInfo"] = "nosuchdb";
        config_->Apply();
        ResetEngine();
        return COskCommDBEngine::Instance("WalksLinks");
    }

    COskCommDBEngine* facade_ = nullptr;
    COskCommDBInternal* engine_ = nullptr;
};

}  // namespace commdb::test
