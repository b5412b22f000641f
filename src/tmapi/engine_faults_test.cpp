// The engine under faults: callers running while the database is down and
// comes back, a start attempt hanging while others call, module names
// written while others read them, and allocations failing anywhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <thread>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "engine_test_access.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "testkit/outage.h"
#include "testkit/sqlite_lock.h"
#include "testkit/tcp_proxy.h"

// The replacement pair below is malloc and free underneath, which the
// compiler cannot see through at the inlined call sites.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {

// Allocations on this thread fail at the nth one from now (0: never).
thread_local long t_fail_allocation_in = 0;

}  // namespace

namespace {

void* Allocate(std::size_t size) {
    if (t_fail_allocation_in > 0 && --t_fail_allocation_in == 0) {
        throw std::bad_alloc();
    }
    if (void* p = std::malloc(size == 0 ? 1 : size)) {
        return p;
    }
    throw std::bad_alloc();
}

}  // namespace

// Every plain form, so that whatever one of them allocates another frees.
void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
    try {
        return Allocate(size);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}
void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
    return operator new(size, tag);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace {

using commdb::test::TcpProxy;
using commdb::test::TestDatabase;
using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

class EngineFaults : public commdb::test::EngineTest {
  protected:
    void Prepare(TestDatabase& db) override {
        db.Exec(kResourceTable);
        db.Exec(kResourceRow);
        db.Exec(kAttrTable);
        db.Exec(kAttrRow);
    }
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || db_->backend() != "postgresql") {
            return;
        }
        // The server through a relay that can go away or go silent.
        role_ = std::make_unique<commdb::test::TestRole>(*db_, "f4ults-pw");
        db_->Exec("grant usage on schema zemdb to " + role_->name());
        db_->Exec("grant select on zemdb..tbl_Resource to " + role_->name());
        db_->Exec("grant select on zemdb..tbl_ResAttr to " + role_->name());
        commdb::test::ServerInfo info = role_->info();
        proxy_ = std::make_unique<TcpProxy>(
            std::stoi(info.serviceName.substr(info.serviceName.rfind(':') + 1)));
        info.serviceName = "127.0.0.1:" + std::to_string(proxy_->port());
        config_ = std::make_unique<commdb::test::EngineConfig>(info);
        config_->Apply();
    }
    void TearDown() override {
        Resume();  // whatever the test did, nothing stays stopped
        EngineTest::TearDown();
        db_.reset();  // its grants go with it, so the role can be dropped
        proxy_.reset();
        role_.reset();
    }

    // Down and up again without touching the configuration, which other
    // threads read meanwhile.
    void Down() {
        if (proxy_) {
            proxy_->SetMode(TcpProxy::Mode::kDrop);
        } else {
            std::filesystem::rename(File(), File() + ".off");
        }
    }
    void Up() {
        if (proxy_) {
            proxy_->SetMode(TcpProxy::Mode::kForward);
        } else {
            std::filesystem::rename(File() + ".off", File());
        }
    }
    std::string File() const { return db_->info().serviceName + "/zemdb.db"; }

    // The database stops answering: the server goes silent, or the file is
    // replaced by a copy that another session holds locked (sessions open in
    // WAL mode are never kept out, so every session must open the copy).
    void Hang() {
        if (proxy_) {
            proxy_->SetMode(TcpProxy::Mode::kHang);
            return;
        }
        lock_ = commdb::test::ReplaceByLockedFile(
            File(), RemoveZemdb(std::string(kResourceTable) + "; " + kResourceRow + "; " +
                                kAttrTable + "; " + kAttrRow));
        // Past the 100 ms for which a session trusts its last look at its files.
        std::this_thread::sleep_for(milliseconds(150));
    }
    void Resume() {
        if (proxy_) {
            proxy_->SetMode(TcpProxy::Mode::kForward);
        }
        lock_.reset();
    }
    static std::string RemoveZemdb(std::string sql) {
        for (size_t at = sql.find("zemdb.."); at != std::string::npos; at = sql.find("zemdb..")) {
            sql.erase(at, 7);
        }
        return sql;
    }
    // A small lease wait and query timeout, for the engine made next.
    void ShortWaits() {
        config_->Json()["norv"]["commdb"]["pool"] = {{"size", 4},
                                                     {"leasewaitms", kLeaseWait.count()},
                                                     {"querytimeoutms", kQueryTimeout.count()}};
        config_->Apply();
    }

    static constexpr const char* kResourceTable =
        "create table zemdb..tbl_Resource (devid int, label varchar(255), maintype int)";
    static constexpr const char* kResourceRow =
        "insert into zemdb..tbl_Resource values (7, 'core-rtr-7', 1)";
    static constexpr const char* kAttrTable =
        "create table zemdb..tbl_ResAttr (devid int, attrid int, value varchar(255), maintype int)";
    static constexpr const char* kAttrRow =
        "insert into zemdb..tbl_ResAttr values (7, 1, '10.0.0.7', 1)";
    static constexpr milliseconds kLeaseWait{300};
    static constexpr milliseconds kQueryTimeout{800};
    // Scheduling and the sanitizers' slowdown, never less than the configuration.
    static constexpr milliseconds kBound = kLeaseWait + kQueryTimeout + milliseconds(1000);
    static constexpr milliseconds kAtOnce{200};

    std::unique_ptr<commdb::test::TestRole> role_;
    std::unique_ptr<TcpProxy> proxy_;
    std::unique_ptr<commdb::test::SqliteFileLock> lock_;
};

long long Ms(Clock::duration d) {
    return std::chrono::duration_cast<milliseconds>(d).count();
}

// The first callers of a process meet a database that does not answer: one
// of them makes the start attempt, within its bound; the rest fail at once.
TEST_F(EngineFaults, FirstStartAgainstAHungDatabaseIsBoundedAndOthersFailAtOnce) {
    ShortWaits();
    Hang();
    constexpr int kThreads = 4;
    std::vector<long long> took(kThreads, 0);
    std::vector<int> results(kThreads, 0);
    std::atomic<bool> go{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            std::string name;
            const auto start = Clock::now();
            results[static_cast<size_t>(t)] =
                COskCommDBEngine::Instance("Faults")->GetDevName(7, name);
            took[static_cast<size_t>(t)] = Ms(Clock::now() - start);
        });
    }
    go.store(true);
    for (auto& thread : threads) {
        thread.join();
    }
    for (int t = 0; t < kThreads; ++t) {
        EXPECT_EQ(results[static_cast<size_t>(t)], DBRC_FAILURE);
    }
    std::sort(took.begin(), took.end());
    EXPECT_LT(took.back(), Ms(kBound));
    EXPECT_LT(took[kThreads - 2], Ms(kAtOnce));  // all but the one that made the attempt
    Resume();
    const auto resumed = Clock::now();
    std::string name;
    // The first call after the outage makes a new start attempt, which has
    // the call's bound like any other.
    while (COskCommDBEngine::Instance("Faults")->GetDevName(7, name) != 1 &&
           Clock::now() - resumed < kBound) {
    }
    EXPECT_EQ(name, "core-rtr-7");
    EXPECT_LT(Ms(Clock::now() - resumed), Ms(kBound));
}

// The database stops answering while many threads use the pool: no call waits
// past its bound (a retrying member: each of its attempts), the cause is
// logged once, and calls answer again within a second of the database.
TEST_F(EngineFaults, CallsWhileTheDatabaseHangsEndWithinTheirBound) {
    ShortWaits();
    ASSERT_TRUE(COskCommDBEngine::InitCommDB("Faults", 3));
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Faults");
    commdb_log::LogCapture capture;
    enum Kind { kPlain, kRetrying };
    const commdb::test::OutageRun run = commdb::test::RunThroughOutage(
        8, milliseconds(300), milliseconds(3000), milliseconds(2200), [&] { Hang(); },
        [&] { Resume(); },
        [&](int t, int& kind) {
            std::string value;
            kind = t % 2 == 1 ? kRetrying : kPlain;
            return kind == kRetrying ? facade->GetDevIPByDevID(7, value) == 1 && value == "10.0.0.7"
                                     : facade->GetDevName(7, value) == 1 && value == "core-rtr-7";
        });
    auto longest = run.Longest();
    EXPECT_LT(Ms(longest[kPlain]), Ms(kBound));
    EXPECT_LT(Ms(longest[kRetrying]), 3 * Ms(kBound) + 1500);
    EXPECT_LT(Ms(run.Recovery()), 1000);
    // A retrying member may still be in its pauses a second later.
    EXPECT_EQ(run.LateFailures(std::chrono::seconds(1)), 0);
    EXPECT_GE(capture.Count("COskDBConnMgr: database unreachable"), 1u);
    EXPECT_LE(capture.Count("COskDBConnMgr: database unreachable"), 3u);
    EXPECT_EQ(capture.Count("COskDBConnMgr: database reachable again"), 1u);
}

TEST_F(EngineFaults, CallersRunWhileTheDatabaseIsDownAndComesBack) {
    Down();
    commdb_log::LogCapture capture;
    constexpr int kThreads = 16;
    std::atomic<bool> go{false};
    std::atomic<int> answered{0};
    std::atomic<int> wrong{0};
    std::atomic<long> calls{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            while (!go.load()) {
                std::this_thread::yield();
            }
            const auto deadline = Clock::now() + std::chrono::seconds(20);
            while (Clock::now() < deadline) {
                std::string name;
                ++calls;
                const int rc = COskCommDBEngine::Instance("Faults")->GetDevName(7, name);
                if (rc == 1 && name == "core-rtr-7") {
                    ++answered;
                    return;
                }
                if (rc != DBRC_FAILURE) {
                    ++wrong;
                }
            }
        });
    }
    go.store(true);
    std::this_thread::sleep_for(milliseconds(500));
    Up();
    const auto up = Clock::now();
    for (auto& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(answered.load(), kThreads);
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_LT(Clock::now() - up, std::chrono::seconds(2));
    // Thousands of failed calls, a handful of lines.
    EXPECT_GT(calls.load(), kThreads * 10L);
    EXPECT_LE(capture.Count("COskCommDBInternal::InitDatabase>>m_poDbase is invalid!"), 3u);
    EXPECT_LE(capture.Count("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"), 3u);
}

// A caller that read the pool before a start succeeded reports it missing
// after the recovery lines unless the success keeps the trace spent.
TEST_F(EngineFaults, ACallThatMissedTheStartIsNotReportedAfterTheRecovery) {
    Down();
    COskCommDBInternal* engine = COskCommDBInternal::Instance("Faults", 1);
    ASSERT_NE(engine, nullptr);
    ASSERT_EQ(engine->GetDBConnMgr(), nullptr);
    commdb_log::LogCapture capture;
    CommDBInternalTestAccess::TraceNotInitialised(*engine);
    const char* const kLine = "ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!";
    ASSERT_EQ(capture.Count(kLine), 1u);
    Up();
    ASSERT_TRUE(COskCommDBInternal::InitCommDB("Faults", 1));
    CommDBInternalTestAccess::TraceNotInitialised(*engine);
    EXPECT_EQ(capture.Count(kLine), 1u);
}

TEST_F(EngineFaults, ModuleNamesAreWrittenWhileOthersReadThem) {
    const std::string long_name(300, 'm');  // never in a short-string buffer
    // Names survive Destroy: an earlier test's may still be there.
    const std::string facade_before = COskCommDBEngine::GetModuleName();
    const std::string engine_before = COskCommDBInternal::GetModuleName();
    auto known = [&](const std::string& name) {
        return name == facade_before || name == engine_before || name == long_name ||
               name == "CommDB";
    };
    std::atomic<bool> stop{false};
    std::atomic<int> torn{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                for (const std::string& name :
                     {COskCommDBEngine::GetModuleName(), COskCommDBInternal::GetModuleName()}) {
                    if (!known(name)) {
                        ++torn;
                    }
                }
                COskCommDBEngine::Instance("CommDB")->GetFullName("tbl_Resource");
            }
        });
    }
    // A reader may be making the start attempt: this call then fails at once.
    bool started = false;
    for (const auto until = Clock::now() + std::chrono::seconds(5);
         !started && Clock::now() < until;) {
        started = COskCommDBEngine::InitCommDB(long_name, 3);
    }
    EXPECT_TRUE(started);
    EXPECT_TRUE(known(COskCommDBInternal::GetModuleName()));
    std::this_thread::sleep_for(milliseconds(100));
    stop.store(true);
    for (auto& reader : readers) {
        reader.join();
    }
    EXPECT_EQ(torn.load(), 0);
}

TEST_F(EngineFaults, WhileAStartAttemptHangsOtherCallersFailAtOnce) {
    if (!proxy_) {
        GTEST_SKIP() << "an embedded database cannot hang";
    }
    Down();
    EXPECT_FALSE(COskCommDBEngine::InitCommDB("Faults", 3));  // an engine without pool
    proxy_->SetMode(TcpProxy::Mode::kHang);
    std::atomic<bool> attempt_done{false};
    std::thread attempt([&] {
        COskCommDBEngine::InitCommDB("Faults", 3);
        attempt_done.store(true);
    });
    std::this_thread::sleep_for(milliseconds(300));
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Faults");
    for (int i = 0; i < 20; ++i) {
        std::string name = "untouched";
        const auto start = Clock::now();
        EXPECT_EQ(facade->GetDevName(7, name), DBRC_FAILURE);
        EXPECT_LT(Clock::now() - start, milliseconds(200));
        EXPECT_EQ(name, "untouched");
    }
    EXPECT_FALSE(attempt_done.load());
    Up();
    attempt.join();
    std::string name;
    EXPECT_EQ(facade->GetDevName(7, name), 1);
    EXPECT_EQ(name, "core-rtr-7");
}

// Calls GetDevName with the nth allocation on this thread failing: the call
// gives its answer or a result code, never an exception, and the next call
// answers. False once the call got through without reaching the nth.
bool CallWithFailingAllocation(long n, int& no_memory) {
    std::string name;
    t_fail_allocation_in = n;
    int rc = 0;
    EXPECT_NO_THROW(rc = COskCommDBEngine::Instance("Faults")->GetDevName(7, name)) << n;
    const bool failed_one = t_fail_allocation_in == 0;
    t_fail_allocation_in = 0;
    if (!failed_one) {
        EXPECT_EQ(rc, 1) << n;
        return false;
    }
    EXPECT_TRUE(rc == 1 || rc == DBRC_NO_MEMORY || rc == DBRC_FAILURE) << n << ": " << rc;
    no_memory += rc == DBRC_NO_MEMORY ? 1 : 0;
    name.clear();
    EXPECT_EQ(COskCommDBEngine::Instance("Faults")->GetDevName(7, name), 1) << n;
    EXPECT_EQ(name, "core-rtr-7") << n;
    return true;
}

// Each allocation of a query call fails once in turn; so do the first ones
// of the call that creates the engine (later ones of the start sit in the
// settings library, whose JSON values allocate even while being destroyed).
TEST_F(EngineFaults, AnAllocationFailingAnywhereGivesAResultCode) {
    if (db_->backend() != "sqlite") {
        GTEST_SKIP() << "one backend is enough to walk every allocation";
    }
    int no_memory = 0;
    for (long n = 1; n <= 20; ++n) {
        commdb::test::ResetEngine();
        CallWithFailingAllocation(n, no_memory);
    }
    EXPECT_GT(no_memory, 0);  // the engine could not be made: no NULL was used

    no_memory = 0;
    ASSERT_TRUE(COskCommDBEngine::InitCommDB("Faults", 3));
    long n = 1;
    while (CallWithFailingAllocation(n, no_memory) && n < 100000) {
        ++n;
    }
    EXPECT_GT(n, 3);
    EXPECT_GT(no_memory, 0);
}

}  // namespace
