// The fixture of the device search, catalogue and sysObjectID tests: the
// schema and seed_dev_search.sql on the backend the run names, the facade on it.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "test_schema/test_schema.h"

namespace commdb::test {

class DevSearchTest : public EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        LoadSchema(database);
        LoadSeedFile(database, "seed_dev_search.sql");
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        db = COskCommDBEngine::Instance("DevSearch");
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("DevSearch", 3));
    }

    COskCommDBEngine* db = nullptr;
};

// Rows without "order by" come in any order: compare sorted.
template <class T>
std::vector<T> Sorted(const std::list<T>& values) {
    std::vector<T> sorted(values.begin(), values.end());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

using Ids = std::vector<unsigned int>;

}  // namespace commdb::test
