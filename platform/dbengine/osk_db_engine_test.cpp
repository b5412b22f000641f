// The pool: bounded leases, two leases on one thread, many threads at once,
// and a connection the server dropped replaced on the next lease.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "dbengine/osk_db_engine.h"
#include "testkit/backend.h"

namespace {

using commdb::test::TestDatabase;

class Pool : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commdb::test::SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "backend not available";
        }
        db_ = TestDatabase::Create();
        database_ = db_->Open();
        ASSERT_TRUE(database_.isValid()) << database_.status().message();
    }
    std::unique_ptr<TestDatabase> db_;
    RWDBDatabase database_;
};

TEST_F(Pool, LeasesAreBoundedAndComeBack) {
    COskDBConnMgr pool(database_, 2, std::chrono::milliseconds(50));
    RWDBConnection* a = nullptr;
    RWDBConnection* b = nullptr;
    {
        GuardConn first(a, &pool, true);
        GuardConn second(b, &pool);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(a, b);
        RWDBConnection* c = nullptr;
        const auto start = std::chrono::steady_clock::now();
        GuardConn third(c, &pool);
        EXPECT_EQ(c, nullptr);
        EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(50));
    }
    EXPECT_EQ(a, nullptr);  // the guard empties the pointer it filled
    RWDBConnection* again = nullptr;
    GuardConn lease(again, &pool);
    EXPECT_NE(again, nullptr);
    EXPECT_EQ(pool.OpenConnections(), 2u);
}

TEST_F(Pool, NullManagerGivesNoConnection) {
    RWDBConnection* conn = reinterpret_cast<RWDBConnection*>(1);
    GuardConn lease(conn, nullptr);
    EXPECT_EQ(conn, nullptr);
}

TEST_F(Pool, ManyThreadsShareFewConnections) {
    db_->Exec("create table zemdb..t (v int)");
    db_->Exec("insert into zemdb..t values (7)");
    COskDBConnMgr pool(database_, 3, std::chrono::milliseconds(5000));
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 12; ++i) {
        threads.emplace_back([&] {
            for (int round = 0; round < 20; ++round) {
                RWDBConnection* conn = nullptr;
                GuardConn lease(conn, &pool);
                if (conn == nullptr) {
                    continue;
                }
                RWDBReader reader = conn->executeSql("select v from zemdb..t").table().reader();
                int v = 0;
                if (reader() && (reader >> v, v == 7)) {
                    ++good;
                }
            }
        });
    }
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_EQ(good.load(), 12 * 20);
    EXPECT_LE(pool.OpenConnections(), 3u);
}

TEST_F(Pool, DroppedConnectionIsReplacedOnTheNextLease) {
    if (db_->backend() != "postgresql") {
        GTEST_SKIP() << "only a server can drop a connection";
    }
    COskDBConnMgr pool(database_, 1, std::chrono::milliseconds(1000));
    int backend_pid = 0;
    {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool);
        ASSERT_NE(conn, nullptr);
        RWDBReader reader = conn->executeSql("select pg_backend_pid()").table().reader();
        ASSERT_TRUE(reader());
        reader >> backend_pid;
    }
    db_->Exec("select pg_terminate_backend(" + std::to_string(backend_pid) + ")");
    std::this_thread::sleep_for(std::chrono::milliseconds(200));

    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, &pool);
    ASSERT_NE(conn, nullptr);
    RWDBResult result = conn->executeSql("select pg_backend_pid()");
    ASSERT_TRUE(result.status().isValid()) << result.status().message();
    RWDBReader reader = result.table().reader();
    ASSERT_TRUE(reader());
    int new_pid = 0;
    reader >> new_pid;
    EXPECT_NE(new_pid, backend_pid);
}

}  // namespace
