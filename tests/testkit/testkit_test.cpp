// The fixture itself: scripts split as written, databases really go away.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "testkit/backend.h"

namespace {

using commdb::test::SkipUnlessBackendAvailable;
using commdb::test::TestDatabase;

class TestkitTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "no PostgreSQL test server";
        }
    }
};

int CountRows(const RWDBConnection& conn, const std::string& sql) {
    RWDBReader reader = conn.executeSql(sql).table().reader();
    int count = -1;
    if (reader()) {
        reader >> count;
    }
    return count;
}

TEST_F(TestkitTest, ScriptRunsEveryStatementAndSkipsComments) {
    auto db = TestDatabase::Create();
    const std::string path = ::testing::TempDir() + "testkit_script.sql";
    std::ofstream(path) << "-- a comment; not a statement\n"
                           "create table zemdb..s(v varchar(20));\n"
                           "insert into zemdb..s values('a;b'); -- trailing; comment\n"
                           "insert into zemdb..s values('it''s -- no comment')\n"
                           ";;\n";
    db->ExecScript(path);
    const RWDBDatabase database = db->Open();
    RWDBConnection conn = database.connection();
    EXPECT_EQ(CountRows(conn,
                        "select count(*) from zemdb..s where v = 'a;b' or "
                        "v = 'it''s -- no comment'"),
              2);
    EXPECT_THROW(db->Exec("select * from zemdb..missing"), std::runtime_error);
}

TEST_F(TestkitTest, DatabasesAreFreshAndGoneAfterwards) {
    RWDBConnection survivor;
    {
        auto db = TestDatabase::Create({"zemdb", "topodb", "extra"});
        db->Exec("create table extra..t(id int)");
        const RWDBDatabase database = db->Open();
        ASSERT_TRUE(database.isValid()) << database.status().message();
        survivor = database.connection();
        EXPECT_EQ(CountRows(survivor, "select count(*) from extra..t"), 0);
        // Another database starts empty.
        auto other = TestDatabase::Create();
        EXPECT_THROW(other->Exec("select * from zemdb..t"), std::runtime_error);
    }
    // Removed even though a connection was still open on it, and the
    // connection notices (SQLite: its files are gone from the directory,
    // seen once the session's 100 ms trust in its last look has passed).
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    EXPECT_FALSE(survivor.IsAlive());
}

}  // namespace
