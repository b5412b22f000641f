// Engine start, its retries while the database is down, tear-down and the
// frame's own helpers, on the backend the test run names.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "engine_test_access.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "resid/product_resource_id_convert.h"
#include "rwdb/fault.h"
#include "tmp_tables.h"
#include "zem/zem_api.h"

namespace {

using commdb::test::EngineConfig;
using commdb::test::TestDatabase;

// Drives the engine through start, failed start, retry, use and tear-down, and checks return codes
// together with the captured log. The fixture supplies a test database in db_ and an editable
// configuration in config_; a test edits the configuration, calls Apply, and then makes the engine
// start or retry through InitCommDB, Instance or an ordinary query. Each LogCapture is created or
// cleared just before the calls whose lines it counts. Test switches such as the converter's
// availability outlive a single test, so a test that flips one sets it back.
constexpr char kMarker[] = "pw'M4rk3r \"x\"";

// Seeds one device, so a GetDevName(7, ...) that returns 1 with core-rtr-7 proves that a query
// reached the database, not merely that an engine object exists.
class EngineLifecycle : public commdb::test::EngineTest {
  protected:
    void Prepare(TestDatabase& db) override {
        db.Exec("create table zemdb..tbl_Resource (devid int, label varchar(255), maintype int)");
        db.Exec("insert into zemdb..tbl_Resource values (7, 'core-rtr-7', 1)");
    }

    // Points the configuration at a server that cannot be opened.
    void BreakServer() {
        if (db_->backend() == "sqlite") {
            config_->Server()["dbInfo"] = "nosuchdb";
        } else {
            config_->Server()["dbInfo"] = "commdb_no_such_database";
        }
        config_->Apply();
    }
    // Undoes BreakServer by writing back the dbInfo of the live test database. The engine itself
    // is not touched, so its next call has to pick up the change through its own retry.
    void RepairServer() {
        config_->Server()["dbInfo"] = db_->info().dbInfo;
        config_->Apply();
    }
};

TEST_F(EngineLifecycle, DownThenUpRetriesPerCallLogsPerChangeAndThenAnswers) {
    BreakServer();
    commdb_log::LogCapture capture;
    EXPECT_FALSE(COskCommDBEngine::InitCommDB("LifecycleTest", 99));
    // A failed start still leaves an engine object to hand out. This call is also the second
    // attempt, which is why the counts below are 2: one from InitCommDB and one from here.
    COskCommDBInternal* engine = COskCommDBInternal::Instance("LifecycleTest", 3);
    ASSERT_NE(engine, nullptr);
    ASSERT_NE(engine->GetDatabase(), nullptr);
    // The database object exists although the open failed, so a non-null pointer is no proof of a
    // usable database; isValid has to be asked.
    EXPECT_FALSE(engine->GetDatabase()->isValid());
    // The first attempt and the first retry differ in their trace: both are written.
    EXPECT_EQ(capture.Count("COskCommDBInternal::InitDatabase>>m_poDbase is invalid!"), 2u);
    EXPECT_EQ(capture.Count("InitEnv:Init(10) fail."), 2u);

    // Every call retries, but an attempt that fails as the last one did
    // writes nothing, and the not-initialised trace comes once.
    std::string name = "untouched";
    capture.Clear();
    COskCommDBEngine* facade = COskCommDBEngine::Instance("LifecycleTest");
    // Clear dropped the lines of the first two attempts. The 50 calls below all fail for the same
    // cause, so they may add no attempt lines and just one line from the not-initialised guard.
    for (int call = 0; call < 50; ++call) {
        EXPECT_EQ(facade->GetDevName(7, name), DBRC_FAILURE);
    }
    EXPECT_EQ(name, "untouched");
    EXPECT_EQ(capture.Count("COskCommDBInternal::Instance() repeat _instance->InitEnv error."), 0u);
    EXPECT_EQ(capture.Count("COskCommDBInternal::InitDatabase>>m_poDbase is invalid!"), 0u);
    EXPECT_EQ(capture.Count("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"), 1u);

    // A new cause is a change: its lines are written, once.
    config_->Server()["dbInfo"] = db_->backend() == "sqlite" ? "otherdb" : "commdb_other_db";
    config_->Apply();
    capture.Clear();
    // Five calls against the new cause: the first one writes its lines, the other four repeat it
    // and stay silent, so each count is 1 and not 5.
    for (int call = 0; call < 5; ++call) {
        EXPECT_EQ(facade->GetDevName(7, name), DBRC_FAILURE);
    }
    EXPECT_EQ(capture.Count("COskCommDBInternal::InitDatabase>>m_poDbase is invalid!"), 1u);
    EXPECT_EQ(capture.Count("COskCommDBInternal::Instance() repeat _instance->InitEnv error."), 1u);
    EXPECT_EQ(capture.Count("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"), 1u);

    RepairServer();
    capture.Clear();
    // No explicit restart comes before this call: the query itself triggers the retry, finds the
    // database open and answers within the same call.
    EXPECT_EQ(facade->GetDevName(7, name), 1);
    EXPECT_EQ(name, "core-rtr-7");
    EXPECT_EQ(capture.Count("COskCommDBInternal::Instance() repeat _instance->InitEnv ok."), 1u);
    EXPECT_TRUE(COskCommDBEngine::InitCommDB("LifecycleTest", 3));
    // Asking under another name after the recovery still yields an engine whose database is open.
    EXPECT_TRUE(COskCommDBInternal::Instance("Other", 3)->GetDatabase()->isValid());
}

TEST_F(EngineLifecycle, MissingConverterFailsTheAttemptUntilItIsBack) {
    // This switch is static and would carry over into later tests. The checks up to the line that
    // turns it back on are EXPECTs, which do not return early, so the reset is reached even when
    // one fails.
    NORVsac::ProductResourceIDConvert::SetAvailableForTest(false);
    commdb_log::LogCapture capture;
    EXPECT_FALSE(COskCommDBEngine::InitCommDB("LifecycleTest", 3));
    EXPECT_EQ(capture.Count("Error when product ResourceID for convert instance"), 1u);
    NORVsac::ProductResourceIDConvert::SetAvailableForTest(true);
    EXPECT_TRUE(COskCommDBEngine::InitCommDB("LifecycleTest", 3));
}

TEST_F(EngineLifecycle, MissingDatabaseNamesAndServerInfoFail) {
    // The database names stay configured; just the server entry for zemdb goes, so the start gets
    // as far as looking up that server.
    config_->Json()["norv"]["common"]["dbserver"].erase("zemdb");
    config_->Apply();
    commdb_log::LogCapture capture;
    EXPECT_FALSE(COskCommDBEngine::InitCommDB("LifecycleTest", 3));
    // The expected text stops right after "iRet=(" so that the test does not depend on the
    // particular return code.
    EXPECT_TRUE(
        capture.Contains("COskCommDBInternal::InitDatabase>>getDBServerInfoByDBName failed! "
                         "dbName=(zemdb), iRet=("));

    // The zemdb server entry is still missing as well, yet the trace now has to name the table
    // names as the cause.
    config_->Json()["norv"].erase("tm");
    config_->Apply();
    capture.Clear();
    EXPECT_FALSE(COskCommDBEngine::InitCommDB("LifecycleTest", 3));
    EXPECT_TRUE(capture.Contains("COskCommDBInternal::InitDatabase>>Get Table name fail!"));
    std::string tm;
    std::string zem = "untouched";
    EXPECT_FALSE(COskCommDBEngine::GetDBName(tm, zem));
    EXPECT_EQ(zem, "untouched");  // the second key is not read
}

TEST_F(EngineLifecycle, DestroyTwiceAndRecreate) {
    std::string name;
    // Brings up a working engine first, so that the first Destroy below has something to tear
    // down.
    ASSERT_EQ(COskCommDBEngine::Instance("LifecycleTest")->GetDevName(7, name), 1);
    EXPECT_EQ(commdb::DeviceIdTempTable().std(), "#tbl_Tmp_DevID");

    commdb_log::LogCapture capture;
    COskCommDBEngine::Destroy();
    EXPECT_EQ(capture.Count("COskCommDBInternal::Destroy() after."), 1u);
    capture.Clear();
    COskCommDBEngine::Destroy();
    const std::vector<std::string> expected = {"COskCommDBEngine::Destroy() before.",
                                               "COskCommDBInternal::Destroy() before.",
                                               "COskCommDBEngine::Destroy() after."};
    for (const auto& text : expected) {
        EXPECT_EQ(capture.Count(text), 1u) << text;
    }
    // The inner "after" line separates the two calls: the first Destroy had an engine to remove
    // and wrote it, the second had none and wrote just the three lines listed above.
    EXPECT_EQ(capture.Count("COskCommDBInternal::Destroy() after."), 0u);

    // A call after Destroy builds a new engine; the table name keeps one "#".
    EXPECT_EQ(COskCommDBEngine::Instance("LifecycleTest")->GetDevName(7, name), 1);
    EXPECT_EQ(commdb::DeviceIdTempTable().std(), "#tbl_Tmp_DevID");
}

// Callers that arrive while the first start attempt runs do not wait for it:
// they fail at once, and answer once it is over.
TEST_F(EngineLifecycle, ConcurrentFirstUseBuildsOneEngine) {
    constexpr int kThreads = 16;
    std::vector<std::thread> threads;
    // Sized before the threads start and never resized, so each thread can write its own element
    // without a lock.
    std::vector<COskCommDBInternal*> engines(kThreads);
    std::atomic<int> answered{0};
    std::atomic<int> refused{0};
    std::atomic<int> answered_after{0};
    std::atomic<bool> go{false};
    for (int i = 0; i < kThreads; ++i) {
        // The index is captured by value because the loop variable moves on while the thread runs;
        // everything else is shared by reference and outlives the joins.
        threads.emplace_back([&, i] {
            // Holds the threads until go is set, so that their first calls overlap instead of
            // running one after another as the threads are created.
            while (!go.load()) {
                std::this_thread::yield();
            }
            engines[static_cast<std::size_t>(i)] = COskCommDBInternal::Instance("Threads", 3);
            std::string name;
            const int rc = COskCommDBEngine::Instance("Threads")->GetDevName(7, name);
            // Counts an answer only when the name is right too. A return of 1 with a wrong name
            // lands in neither counter and shows up later as a sum below kThreads.
            answered += rc == 1 && name == "core-rtr-7" ? 1 : 0;
            refused += rc == DBRC_FAILURE ? 1 : 0;
            // Spins until a start is reported as successful. From then on a refusal is no longer
            // acceptable, so the second query has to answer in every thread.
            while (!COskCommDBInternal::InitCommDB("Threads", 3)) {
                std::this_thread::yield();
            }
            name.clear();
            if (COskCommDBEngine::Instance("Threads")->GetDevName(7, name) == 1 &&
                name == "core-rtr-7") {
                ++answered_after;
            }
        });
    }
    go.store(true);
    for (auto& t : threads) {
        t.join();
    }
    EXPECT_GE(answered.load(), 1);  // the one that made the attempt
    // Each thread must either answer or be refused, for instance 3 answered and 13 refused out of
    // 16; the split depends on timing, the sum does not.
    EXPECT_EQ(answered.load() + refused.load(), kThreads);
    EXPECT_EQ(answered_after.load(), kThreads);
    // Read after the joins, so every element has been written and is visible here. All threads
    // must have been given the same engine.
    EXPECT_TRUE(std::all_of(engines.begin(), engines.end(),
                            [&](COskCommDBInternal* e) { return e == engines[0]; }));
}

TEST_F(EngineLifecycle, PasswordNeverReachesAnyOutput) {
    config_->Server()["user"] = "commdb_user";
    // The marker holds quotes and a space, which a log or a connection string might escape. The
    // searches below therefore look for its unbroken middle part, which such escaping leaves
    // intact.
    setenv("COMMDB_TEST_DB_PASSWORD", kMarker, 1);
    struct Case {
        const char* what;
        std::function<void()> arrange;
    };
    // The loop does not rebuild config_, so the edits of one case carry over into the next; the
    // unmodified configuration has to come first.
    const std::vector<Case> cases = {
        {"success", [] {}},
        {"invalid open", [&] { BreakServer(); }},
        {"missing info",
         [&] {
             config_->Json()["norv"]["common"]["dbserver"].erase("zemdb");
             config_->Apply();
         }},
    };
    for (const Case& c : cases) {
        // Drops the engine of the previous case, so that the start below runs under this case's
        // configuration.
        commdb::test::ResetEngine();
        c.arrange();
        commdb_log::LogCapture capture;
        COskCommDBEngine::InitCommDB("LifecycleTest", 3);
        std::string name;
        COskCommDBEngine::Instance("LifecycleTest")->GetDevName(7, name);
        EXPECT_FALSE(capture.Contains("M4rk3r")) << c.what;
        ASSERT_NE(COskCommDBInternal::Instance("LifecycleTest", 3), nullptr);
        RWDBDatabase* database = COskCommDBInternal::Instance("LifecycleTest", 3)->GetDatabase();
        // A start can fail before there is a database object, so the status text is searched only
        // when the pointer is set.
        if (database != nullptr) {
            EXPECT_EQ(database->status().message().find("M4rk3r"), std::string::npos) << c.what;
        }
    }
    // The configuration getter hands it to its caller, as the configuration holds it.
    commdb::test::ResetEngine();
    // The last case erased the zemdb server entry, so a fresh configuration is built before the
    // getter is expected to succeed.
    config_ = std::make_unique<EngineConfig>(db_->info());
    config_->Server()["user"] = "commdb_user";
    setenv("COMMDB_TEST_DB_PASSWORD", kMarker, 1);
    config_->Apply();
    std::string service, user, password, zem, lib;
    ASSERT_TRUE(COskCommDBEngine::GetZEMDBCfgInfo(service, user, password, zem, lib));
    EXPECT_EQ(password, kMarker);
    EXPECT_EQ(user, "commdb_user");
    EXPECT_EQ(zem, "zemdb");
    EXPECT_EQ(lib, db_->info().lib);
}

// A loopback port nobody listens on (bound once, then closed).
int ClosedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    // The port in address is still 0 from its initialiser, which makes bind pick a free one;
    // getsockname then writes the chosen port into the same structure. If any step fails, port
    // stays 0 and that is returned.
    if (fd >= 0 && bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
        port = ntohs(address.sin_port);
    }
    if (fd >= 0) {
        close(fd);
    }
    return port;
}

// Filtering the log for errors must find why the database could not be
// opened: the backend's own text, and the guard's line of every refused call.
TEST_F(EngineLifecycle, EveryStartCauseIsLoggedAsAnError) {
    struct Case {
        const char* what;
        std::function<void()> arrange;
        const char* cause;  // part of the backend's status text
    };
    // Declared outside the cases because their lambdas capture it by reference and use it only
    // when the loop runs them.
    std::unique_ptr<commdb::test::TestRole> role;
    std::vector<Case> cases = {{"missing database", [&] { BreakServer(); }, "does not exist"}};
    // The role cases need a server that checks logins and listens on a port, so other backends run
    // the first case alone.
    if (db_->backend() == "postgresql") {
        role = std::make_unique<commdb::test::TestRole>(*db_, "r1ght-pw");
        cases.push_back({"wrong password",
                         [&] {
                             config_ = std::make_unique<EngineConfig>(role->info());
                             setenv("COMMDB_TEST_DB_PASSWORD", "wr0ng-pw", 1);
                             config_->Apply();
                         },
                         "password authentication failed"});
        cases.push_back({"connection refused",
                         [&] {
                             // Starting again from the role's own settings drops the changes of
                             // the previous case; then only the service name is replaced.
                             config_ = std::make_unique<EngineConfig>(role->info());
                             // ClosedPort runs when the case is arranged, not when the list is
                             // built, which keeps the time between closing the port and connecting
                             // to it short.
                             config_->Server()["serviceName"] =
                                 "127.0.0.1:" + std::to_string(ClosedPort());
                             config_->Apply();
                         },
                         "Connection refused"});
    }
    for (const Case& c : cases) {
        commdb::test::ResetEngine();
        c.arrange();
        commdb_log::LogCapture capture;
        EXPECT_FALSE(COskCommDBEngine::InitCommDB("LifecycleTest", 3)) << c.what;
        std::string name;
        EXPECT_EQ(COskCommDBEngine::Instance("LifecycleTest")->GetDevName(7, name), DBRC_FAILURE);
        // Requires severity and text in the same entry; Contains takes text alone and would accept
        // the right words at the wrong level. Entries is called once, so both iterators belong to
        // the same sequence.
        const auto has = [&capture](commdb_log::Severity severity, const std::string& needle) {
            const auto entries = capture.Entries();
            return std::any_of(entries.begin(), entries.end(), [&](const auto& entry) {
                return entry.severity == severity && entry.text.find(needle) != std::string::npos;
            });
        };
        const auto error = commdb_log::Severity::kError;
        EXPECT_TRUE(has(error, c.cause)) << c.what;
        // The status line's source position is relative to the source tree.
        EXPECT_TRUE(capture.Contains("(src/tmapi/osk_commdb_internal.cpp:")) << c.what;
        // This line comes from the refused GetDevName call, not from InitCommDB, which is why the
        // query is made before the log is searched.
        EXPECT_TRUE(has(error, "ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!")) << c.what;
        EXPECT_TRUE(has(commdb_log::Severity::kWarning, "InitEnv:Init(10) fail.")) << c.what;
    }
    // Released from user to used: the engine first, then the configuration made from the role's
    // settings, and the role last, all before the fixture's own tear-down.
    commdb::test::ResetEngine();
    config_.reset();
    role.reset();
}

TEST_F(EngineLifecycle, PoolExhaustionGivesNoConnectionAndFailure) {
    // Two connections and a short wait, so that the third request below fails quickly instead of
    // holding up the run.
    config_->Json()["norv"]["commdb"]["pool"] = {{"size", 2}, {"leasewaitms", 50}};
    config_->Apply();
    COskCommDBInternal* engine = COskCommDBInternal::Instance("LifecycleTest", 3);
    ASSERT_TRUE(COskCommDBInternal::InitCommDB("LifecycleTest", 3));
    RWDBConnection* first = nullptr;
    RWDBConnection* second = nullptr;
    // The guard fills the pointer it is given and keeps the connection leased until the end of the
    // scope, so both leases are still held when the query runs.
    GuardConn lease1(first, engine->GetDBConnMgr(), true);
    GuardConn lease2(second, engine->GetDBConnMgr());  // one thread, two leases
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(first, second);
    std::string name = "untouched";
    // The query needs a connection of its own: 2 are leased out of 2, so it gives up and must
    // leave the caller's name as it was.
    EXPECT_EQ(engine->GetDevName(7, name), DBRC_FAILURE);
    EXPECT_EQ(name, "untouched");
}

TEST_F(EngineLifecycle, FullNameQualifiesByDatabase) {
    COskCommDBEngine* facade = COskCommDBEngine::Instance("LifecycleTest");
    // The match is on the whole name and is case-sensitive: TSNode goes to topodb, while tsnode
    // and TSNodeX fall through to zemdb.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"TSNode", "topodb..TSNode"},  {"TSLink", "topodb..TSLink"},
        {"TSView", "topodb..TSView"},  {"V_TSNode", "topodb..V_TSNode"},
        {"tsnode", "zemdb..tsnode"},   {"tbl_Resource", "zemdb..tbl_Resource"},
        {"TSNodeX", "zemdb..TSNodeX"},
    };
    for (const auto& [table, full] : cases) {
        EXPECT_EQ(facade->GetFullName(table), full) << table;
    }
}

TEST_F(EngineLifecycle, FiltSqlDoublesQuotesAndBracketsWildcards) {
    COskCommDBInternal* engine = COskCommDBInternal::Instance("LifecycleTest", 3);
    // The brackets put around a wildcard must not be escaped again: replacing % first and [ in a
    // later pass would turn [%] into [[]%].
    EXPECT_EQ(CommDBInternalTestAccess::FiltSql(*engine, "a'b%c[d_e", true), "a''b[%]c[[]d[_]e");
    // Without the like flag only the quote is doubled; the wildcards have no special meaning there
    // and stay.
    EXPECT_EQ(CommDBInternalTestAccess::FiltSql(*engine, "a'b%c[d_e", false), "a''b%c[d_e");
}

TEST_F(EngineLifecycle, AppendIntBySqlAppendsAndClearsOnFailure) {
    COskCommDBInternal* engine = COskCommDBInternal::Instance("LifecycleTest", 3);
    ASSERT_TRUE(COskCommDBInternal::InitCommDB("LifecycleTest", 3));
    // Device 8 shares main type 1 with the seeded device 7 and device 9 has type 2, so the
    // filtered query below yields exactly 7 and 8.
    db_->Exec("insert into zemdb..tbl_Resource values (8, 'edge-sw-8', 1)");
    db_->Exec("insert into zemdb..tbl_Resource values (9, 'edge-sw-9', 2)");
    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, engine->GetDBConnMgr());
    ASSERT_NE(conn, nullptr);

    // The 42 stands for values the caller already had; it shows whether a call appends, leaves the
    // list alone or empties it.
    std::list<int> out = {42};
    EXPECT_EQ(CommDBInternalTestAccess::AppendIntBySql(*engine, nullptr, "select 1", out),
              DBRC_BAD_ARGUMENT);
    EXPECT_EQ(CommDBInternalTestAccess::AppendIntBySql(*engine, conn, "", out), DBRC_BAD_ARGUMENT);
    EXPECT_EQ(out, std::list<int>{42});

    const RWCString sql = "select devid from zemdb..tbl_Resource where maintype = 1 order by devid";
    // The result counts the rows this call appended, 2, not the list's new length of 3.
    EXPECT_EQ(CommDBInternalTestAccess::AppendIntBySql(*engine, conn, sql, out), 2);
    EXPECT_EQ(out, (std::list<int>{42, 7, 8}));

    EXPECT_EQ(CommDBInternalTestAccess::AppendIntBySql(
                  *engine, conn, "select nosuch from zemdb..tbl_Resource", out),
              DBRC_DB_ERROR);
    EXPECT_EQ(out, (std::list<int>{42, 7, 8}));  // a failed statement leaves it alone

    // Armed directly before the call, so that the statement is accepted and it is the reading of
    // its rows that fails.
    rwdb::fault::FailFetch(1);
    EXPECT_EQ(CommDBInternalTestAccess::AppendIntBySql(*engine, conn, sql, out), DBRC_DB_ERROR);
    EXPECT_TRUE(out.empty());  // a failed read clears it, earlier values included
}

TEST_F(EngineLifecycle, KeyIdMapsRegroupByNeType) {
    // Three source types give two groups: 2 has its own, 7 goes to OTHER, and the pair under 5
    // turns up in neither.
    config_->Json()["norv"]["zem"]["keyid"] = {
        {"2", {{"a", "1"}}}, {"5", {{"b", "2"}}}, {"7", {{"c", "3"}}}};
    config_->Apply();
    COskCommDBEngine* facade = COskCommDBEngine::Instance("LifecycleTest");
    SAdpKeyIDMap out;
    facade->GetAdpKeyID(COskCommDBEngine::ADP_KEYID_ALL, out);
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[COskCommDBEngine::ADP_KEYID_NE_TYPE_2],
              (std::map<std::string, std::string>{{"a", "1"}}));
    EXPECT_EQ(out[COskCommDBEngine::ADP_KEYID_OTHER],
              (std::map<std::string, std::string>{{"c", "3"}}));

    // The map still holds both groups from the previous call; a size of 1 shows that the output is
    // replaced, not added to.
    facade->GetAdpKeyID(COskCommDBEngine::ADP_KEYID_OTHER, out);
    EXPECT_EQ(out.size(), 1u);
    facade->GetAdpKeyID(static_cast<COskCommDBEngine::_EAdpKeyID>(4), out);
    EXPECT_TRUE(out.empty());

    COskCommDBInternal* engine = COskCommDBInternal::Instance("LifecycleTest", 3);
    CommDBInternalTestAccess::ConvertKeyIDToAdp(*engine, {}, out);
    // The size is checked before the subscripts below, since operator[] would itself insert a
    // missing group and hide its absence.
    EXPECT_EQ(out.size(), 2u);
    EXPECT_TRUE(out[COskCommDBEngine::ADP_KEYID_NE_TYPE_2].empty());
    CommDBInternalTestAccess::ConvertKeyIDToAdp(*engine, {{1, {{"x", "y"}}}}, out);
    EXPECT_TRUE(out[COskCommDBEngine::ADP_KEYID_NE_TYPE_2].empty());
    EXPECT_EQ(out[COskCommDBEngine::ADP_KEYID_OTHER].size(), 1u);

    commdb_log::LogCapture capture;
    EXPECT_EQ(facade->initQORSAdpKeyID(), 0);
    EXPECT_TRUE(capture.Contains("tmpSAdpKeyIDMap[iByNeTypeID]\na->1;"));
    // Makes the same call take its error path. The switch is static, so it is turned on again at
    // the end, and the EXPECTs in between cannot skip that.
    ZEMAPI::SetInitSuccessForTest(false);
    EXPECT_EQ(facade->initQORSAdpKeyID(), -1);
    EXPECT_TRUE(capture.Contains("initQORSAdpKeyID() error! "));
    ZEMAPI::SetInitSuccessForTest(true);
}

}  // namespace
