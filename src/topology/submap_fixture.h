// The engine over the submap seed (tests/schema/seed_submaps.sql), for the
// view, submap and submap-type tests.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "test_schema/test_schema.h"

namespace commdb::test {

class SubmapSeedTest : public EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        LoadSchema(database);
        LoadSeedFile(database, "seed_submaps.sql");
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        Configure();
        db = COskCommDBEngine::Instance("Submaps");
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("Submaps", 3));
    }
    // Changes to the configuration before the engine starts.
    virtual void Configure() {}

    // Starts the engine on a database that does not exist: every member meets its guard.
    void StartUninitialised() {
        config_->Server()["dbInfo"] = "nosuchdb";
        config_->Apply();
        ResetEngine();
        db = COskCommDBEngine::Instance("Submaps");
    }

    template <class Map>
    static std::set<std::string> Keys(const Map& map) {
        std::set<std::string> keys;
        for (const auto& entry : map) {
            keys.insert(entry.first);
        }
        return keys;
    }

    COskCommDBEngine* db = nullptr;
};

}  // namespace commdb::test
