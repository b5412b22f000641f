// The escaping of FiltSql and getEscapeString, run through the kit on the real
// database selected by COMMDB_TEST_BACKEND: a value must match itself
// literally, with "=" and as a LIKE prefix, whatever quotes, wildcards,
// brackets or backslashes it holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "rwdb/rwdb.h"
#include "testkit/backend.h"
#include "zem/zem_utility.h"

namespace {

const std::vector<std::string> kStored = {
    "100%", "100% sure", "1000",  "a_b", "axb", "a_bc", "a\\b", "a\\\\b", "aXb",
    "it's", "it''s",     "it's%", "[x]", "x",   "%",    "_",    "\\",     "'",
};
const std::vector<std::string> kNeedles = {"100%", "a_b", "a\\b", "it's", "[x", "%",
                                           "_",    "\\",  "'",    "",     "x"};

// The kit on a fresh database of the backend COMMDB_TEST_BACKEND names, with
// table zemdb..t holding kStored.
class EscapeOnBackendTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commdb::test::SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "no PostgreSQL server (COMMDB_TEST_PG_HOST)";
        }
        db_ = commdb::test::TestDatabase::Create();
        db_->Exec("create table zemdb..t (v varchar(32))");
        RWDBDatabase database = db_->Open();
        conn_ = database.connection();
        ASSERT_TRUE(conn_.isValid()) << conn_.status().message();
        RWDBTBuffer<RWCString> values(kStored.size());
        for (size_t i = 0; i < kStored.size(); ++i) {
            values[i] = kStored[i];
        }
        RWDBBulkInserter inserter = database.table("zemdb..t").bulkInserter(conn_);
        inserter << values;
        ASSERT_TRUE(inserter.execute(kStored.size()).status().isValid());
    }

    // The values of t that a statement selects, sorted.
    std::vector<std::string> Select(const std::string& sql) {
        std::vector<std::string> rows;
        RWDBResult result = conn_.executeSql(sql);
        RWDBReader reader = result.table().reader();
        while (reader()) {
            std::string v;
            reader >> v;
            rows.push_back(v);
        }
        EXPECT_TRUE(reader.status().isValid()) << sql << ": " << reader.status().message();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    std::unique_ptr<commdb::test::TestDatabase> db_;
    RWDBConnection conn_;
};

TEST_F(EscapeOnBackendTest, EqualsMatchesOnlyTheValue) {
    for (const std::string& needle : kStored) {
        const std::string sql = "select v from zemdb..t where v = '" +
                                ZEMUtility::FiltSql(needle, ZEMUtility::ESC_NORMAL) + "'";
        EXPECT_EQ(Select(sql), std::vector<std::string>{needle}) << sql;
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
        const std::string sql = "select v from zemdb..t where v like '" +
                                ZEMUtility::FiltSql(needle, ZEMUtility::ESC_LIKE) + "%'" +
                                ZEMUtility::getEscapeString();
        EXPECT_EQ(Select(sql), expected) << sql;
    }
}

}  // namespace
