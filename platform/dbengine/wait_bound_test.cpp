// How long a lease may take when the database stops answering: a server that
// hangs (behind a relay that goes silent) or a SQLite file that another
// session holds under an exclusive lock. Every call ends within the lease
// wait plus the query timeout, one caller at a time probes the database while
// the others fail at once, the cause is logged once, and calls answer again
// soon after the database does.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "dbengine/osk_db_engine.h"
#include "log/log_capture.h"
#include "testkit/backend.h"
#include "testkit/sqlite_lock.h"
#include "testkit/tcp_proxy.h"
#include "testkit/threads.h"

namespace {

using commdb::test::TcpProxy;
using commdb::test::TestDatabase;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr milliseconds kLeaseWait{300};
constexpr milliseconds kQueryTimeout{800};
// Scheduling and the sanitizers' slowdown, never less than the configuration.
constexpr milliseconds kMargin{1000};
constexpr milliseconds kBound = kLeaseWait + kQueryTimeout + kMargin;
constexpr milliseconds kAtOnce{200};

long long Ms(Clock::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
}

// The first column of the first row of sql as an int; -1 when there is none.
int FirstInt(const RWDBConnection& conn, const std::string& sql) {
    RWDBReader reader = conn.executeSql(sql).table().reader();
    int value = -1;
    if (reader()) {
        reader >> value;
    }
    return reader.status().isValid() ? value : -1;
}

// A SQLite database file with one table t holding 7.
void WriteSqliteFile(const std::string& path) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "PRAGMA journal_mode=WAL; create table t (v int); insert into t values (7)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

class WaitBound : public ::testing::Test {
  protected:
    void SetUp() override {
        if (commdb::test::SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "backend not available";
        }
        db_ = TestDatabase::Create();
        if (db_->backend() == "sqlite") {
            WriteSqliteFile(File());
            database_ = db_->Open();
        } else {
            role_ = std::make_unique<commdb::test::TestRole>(*db_, "w4it-pw");
            db_->Exec("create table zemdb..t (v int)");
            db_->Exec("insert into zemdb..t values (7)");
            db_->Exec("grant usage on schema zemdb to " + role_->name());
            db_->Exec("grant select on zemdb..t to " + role_->name());
            const commdb::test::ServerInfo& i = role_->info();
            proxy_ = std::make_unique<TcpProxy>(
                std::stoi(i.serviceName.substr(i.serviceName.rfind(':') + 1)));
            database_ = RWDBManager::database(i.lib, "127.0.0.1:" + std::to_string(proxy_->port()),
                                              i.user, i.password, i.dbInfo);
        }
        ASSERT_TRUE(database_.isValid()) << database_.status().message();
    }
    void TearDown() override {
        Resume();  // whatever the test did, nothing stays stopped
        database_ = RWDBDatabase();
        db_.reset();
        proxy_.reset();
        role_.reset();
    }

    std::string File() const { return db_->info().serviceName + "/zemdb.db"; }

    // The database stops answering. SQLite: the file is replaced by one that
    // another session holds locked, so every session must reopen it (open
    // sessions in WAL mode are never kept out by another's lock). PostgreSQL:
    // the server goes silent, after closing every session first when
    // lose_sessions says so.
    void Hang(bool lose_sessions = false) {
        if (proxy_) {
            if (lose_sessions) {
                proxy_->SetMode(TcpProxy::Mode::kDrop);
                std::this_thread::sleep_for(milliseconds(100));
            }
            proxy_->SetMode(TcpProxy::Mode::kHang);
            return;
        }
        const std::string next = File() + ".next";
        WriteSqliteFile(next);
        lock_ = std::make_unique<commdb::test::SqliteFileLock>(next);
        std::filesystem::rename(next, File());
    }
    void Resume() {
        if (proxy_) {
            proxy_->SetMode(TcpProxy::Mode::kForward);
        }
        lock_.reset();
    }

    // One call as a query member makes it: lease, one statement, give back.
    static bool Call(COskDBConnMgr& pool) {
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, &pool, true);
        return conn != nullptr && FirstInt(*conn, "select v from zemdb..t") == 7;
    }

    // Leases every connection of the pool at once, so that all are open.
    static void OpenAll(COskDBConnMgr& pool) {
        std::vector<RWDBConnection*> conns(pool.MaxConnections(), nullptr);
        std::vector<std::unique_ptr<GuardConn>> leases;
        for (RWDBConnection*& conn : conns) {
            leases.push_back(std::make_unique<GuardConn>(conn, &pool));
            ASSERT_NE(conn, nullptr);
        }
        ASSERT_EQ(pool.OpenConnections(), pool.MaxConnections());
    }

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<commdb::test::TestRole> role_;
    std::unique_ptr<TcpProxy> proxy_;
    std::unique_ptr<commdb::test::SqliteFileLock> lock_;
    RWDBDatabase database_;
};

struct CallRecord {
    Clock::time_point start;
    Clock::duration took;
    bool answered;
};

TEST_F(WaitBound, EveryCallEndsWithinItsBoundWhileTheDatabaseHangs) {
    COskDBConnMgr pool(database_, 2, kLeaseWait, kQueryTimeout);
    OpenAll(pool);
    commdb_log::LogCapture capture;
    std::mutex records_mutex;
    std::vector<CallRecord> records;
    Clock::time_point resumed{};
    std::thread outage([&] {
        std::this_thread::sleep_for(milliseconds(300));
        Hang();
        std::this_thread::sleep_for(milliseconds(3000));
        std::lock_guard<std::mutex> lock(records_mutex);
        Resume();
        resumed = Clock::now();
    });
    commdb::test::RunThreadsFor(8, milliseconds(5000), [&](int) {
        const auto start = Clock::now();
        const bool answered = Call(pool);
        {
            std::lock_guard<std::mutex> lock(records_mutex);
            records.push_back({start, Clock::now() - start, answered});
        }
        if (!answered) {
            std::this_thread::sleep_for(milliseconds(1));  // as a caller would before trying again
        }
    });
    outage.join();

    Clock::duration longest{};
    Clock::time_point first_answer = Clock::time_point::max();
    int failed = 0;
    int failed_at_once = 0;
    int late_failures = 0;
    for (const CallRecord& call : records) {
        longest = std::max(longest, call.took);
        if (!call.answered) {
            ++failed;
            failed_at_once += call.took < kAtOnce ? 1 : 0;
        }
        if (call.start >= resumed) {
            if (call.answered) {
                first_answer = std::min(first_answer, call.start + call.took);
            } else if (call.start > resumed + std::chrono::seconds(1)) {
                ++late_failures;
            }
        }
    }
    EXPECT_LT(Ms(longest), Ms(kBound));
    EXPECT_GT(failed, 0);  // the outage was seen
    EXPECT_GT(failed_at_once, failed / 2) << failed_at_once << " of " << failed;
    EXPECT_LT(Ms(first_answer - resumed), 1000);
    EXPECT_EQ(late_failures, 0);
    // The cause once (a second one may follow when the reason changes), and
    // the recovery once.
    EXPECT_GE(capture.Count("COskDBConnMgr: database unreachable"), 1u);
    EXPECT_LE(capture.Count("COskDBConnMgr: database unreachable"), 3u);
    EXPECT_EQ(capture.Count("COskDBConnMgr: database reachable again"), 1u);
}

// Opening a connection and reopening one that went bad wait no longer than
// running a statement does.
TEST_F(WaitBound, OpeningAndReopeningAreBoundedLikeAStatement) {
    for (const bool open_first : {false, true}) {
        COskDBConnMgr pool(database_, 1, kLeaseWait, kQueryTimeout);
        if (open_first) {
            OpenAll(pool);
        }
        Hang(open_first);
        const auto start = Clock::now();
        EXPECT_FALSE(Call(pool));
        const auto took = Clock::now() - start;
        EXPECT_LT(Ms(took), Ms(kBound)) << (open_first ? "reopen" : "open");
        Resume();
        bool back = false;
        const auto resumed = Clock::now();
        while (!back && Clock::now() - resumed < std::chrono::seconds(1)) {
            back = Call(pool);
        }
        EXPECT_TRUE(back) << (open_first ? "reopen" : "open");
    }
}

TEST_F(WaitBound, WhileOneCallReopensAConnectionOthersFailAtOnce) {
    COskDBConnMgr pool(database_, 2, kLeaseWait, milliseconds(3000));
    OpenAll(pool);
    Hang(true);  // both sessions must be reopened, and reopening hangs
    std::atomic<bool> probe_done{false};
    std::thread probe([&] {
        Call(pool);
        probe_done.store(true);
    });
    std::this_thread::sleep_for(milliseconds(300));
    for (int i = 0; i < 10; ++i) {
        const auto start = Clock::now();
        EXPECT_FALSE(Call(pool));
        const auto took = Clock::now() - start;
        EXPECT_LT(Ms(took), Ms(kAtOnce));
        if (took >= kAtOnce) {
            break;  // one is enough to show it
        }
    }
    EXPECT_FALSE(probe_done.load());  // the probe was still under way meanwhile
    Resume();
    probe.join();
}

}  // namespace
