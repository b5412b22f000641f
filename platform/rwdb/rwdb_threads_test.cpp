// Many threads take connections from one database at once, as the pool does.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "rwdb/rwdb.h"
#include "testkit/backend.h"

namespace {

// Eight threads each lease a connection from one shared database handle, fill a temp table under
// the same name and read it back joined to a shared table. A row leaking between sessions would
// show up as a wrong count, minimum or maximum. Threads only bump an atomic counter, which is
// checked after all have joined.
TEST(RwdbThreads, ConnectionsFromOneDatabaseWorkSideBySide) {
    if (commdb::test::SkipUnlessBackendAvailable()) {
        GTEST_SKIP() << "no PostgreSQL test server";
    }
    auto db = commdb::test::TestDatabase::Create();
    db->Exec("create table zemdb..t(id int)");
    // Exactly one row, so the unconditioned join below leaves the count of #mine unchanged.
    db->Exec("insert into zemdb..t values(1)");
    const RWDBDatabase database = db->Open();
    ASSERT_TRUE(database.isValid()) << database.status().message();

    constexpr int kThreads = 8;
    constexpr int kRounds = 20;
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // t is copied because the loop goes on changing it; the locals captured by reference
        // outlive the threads, which are joined below.
        threads.emplace_back([&, t] {
            RWDBConnection conn = database.connection();
            if (!conn.isValid()) {
                ++failures;
                return;
            }
            // The same temp name on every connection: each has its own.
            conn.executeSql("create table #mine(v int)");
            for (int round = 0; round < kRounds; ++round) {
                conn.executeSql("insert into #mine values(" + std::to_string(t) + ")");
                RWDBReader reader =
                    conn.executeSql("select count(*), min(v), max(v) from #mine, zemdb..t")
                        .table()
                        .reader();
                int count = 0;
                // -1 matches no thread number.
                int low = -1;
                int high = -1;
                // Thread 3 in round 4 expects count 5, with low and high both 3.
                if (!reader() || !((reader >> count >> low >> high).status().isValid()) ||
                    count != round + 1 || low != t || high != t) {
                    ++failures;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
