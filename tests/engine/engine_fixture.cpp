/*
 * Gives each engine test its own database and configuration, and lets it inspect what a call left
 * on a pooled connection. SetUp creates the database, has the subclass fill it, writes the
 * configuration from its connection details and then destroys any earlier engine, so the next
 * start picks up the new settings. Edits to the JSON count only after Apply and should come before
 * the engine starts. Settings and engine are shared by the whole process, so tests must not
 * overlap within one.
 */
#include "engine_fixture/engine_fixture.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"
#include "settings/norv_setting.h"

namespace commdb::test {

namespace {
const char kPasswordEnv[] = "COMMDB_TEST_DB_PASSWORD";
}

EngineConfig::EngineConfig(const ServerInfo& server) {
    // mkdtemp writes the generated name over the X's, so this has to be a writable array rather
    // than a pointer to a literal.
    char pattern[] = "/tmp/commdb-cfg.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = pattern;
    path_ = dir_ + "/commdb.json";
    setenv(kPasswordEnv, server.password.c_str(), 1);
    json_ = {{"norv",
              {{"tm", {{"databaseparam", {{"tm_dbase", {{"dbname", "topodb"}}}}}}},
               {"zem", {{"databaseparam", {{"zem_dbase", {{"dbname", "zemdb"}}}}}}},
               {"common",
                {{"dbserver",
                  {{"zemdb",
                    {{"lib", server.lib},
                     {"serviceName", server.serviceName},
                     {"dbInfo", server.dbInfo},
                     {"user", server.user},
                     {"type", "test"},
                     {"passwordEnv", kPasswordEnv}}}}}}},
               {"commdb", {{"pool", {{"size", 4}, {"leasewaitms", 2000}}}}}}}};
}

EngineConfig::~EngineConfig() {
    // Passing an error_code selects the overload that reports failure instead of throwing, which a
    // destructor must not do.
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
}

nlohmann::json& EngineConfig::Server() {
    return json_["norv"]["common"]["dbserver"]["zemdb"];
}

void EngineConfig::Apply() {
    // The temporary stream closes at the end of this statement, so the file is complete before
    // Reload reads it.
    std::ofstream(path_) << json_.dump(2);
    setenv("COMMDB_CONFIG", path_.c_str(), 1);
    NORVSetting::Setting::Reload();
}

void EngineTest::SetUp() {
    if (SkipUnlessBackendAvailable()) {
        // Returns from this function alone, leaving db_ and config_ null. A derived SetUp must
        // test IsSkipped() before using them.
        GTEST_SKIP() << "backend not available";
    }
    db_ = TestDatabase::Create();
    Prepare(*db_);
    config_ = std::make_unique<EngineConfig>(db_->info());
    config_->Apply();
    ResetEngine();
}

void ResetEngine() {
    COskCommDBEngine::Destroy();
    rwdb::fault::Reset();
}

void EngineTest::StartOnPool(const std::string& name, int size, COskCommDBEngine*& facade,
                             COskCommDBInternal*& engine) {
    config_->Json()["norv"]["commdb"]["pool"] = {{"size", size}, {"leasewaitms", 200}};
    config_->Apply();
    // A failed assertion leaves just this helper; the caller carries on with both pointers
    // unchanged.
    ASSERT_TRUE(COskCommDBEngine::InitCommDB(name, 3));
    facade = COskCommDBEngine::Instance(name);
    engine = COskCommDBInternal::Instance(name, 3);
}

SessionAsLeft::SessionAsLeft(COskCommDBInternal& engine)
    : pool_(engine.GetDBConnMgr()),
      conn_(pool_ != nullptr ? pool_->LeaseAsLeftForTest() : nullptr) {
    // No connection opened yet holds nothing; all of them leased is a test fault.
    if (conn_ == nullptr && pool_ != nullptr && pool_->OpenConnections() > 0) {
        ADD_FAILURE() << "no free pooled connection";
    }
}

SessionAsLeft::~SessionAsLeft() {
    if (conn_ != nullptr) {
        pool_->Release(conn_);
    }
}

bool TempTableExists(COskCommDBInternal& engine, const std::string& table) {
    const SessionAsLeft session(engine);
    if (session.get() == nullptr) {
        // Without a session the answer leans towards failing a leftover check: true when there is
        // no pool or all connections are leased, false when none was opened yet and so no table
        // can exist.
        return engine.GetDBConnMgr() == nullptr || engine.GetDBConnMgr()->OpenConnections() > 0;
    }
    return session.get()->executeSql("select count(*) from " + table).status().isValid();
}

bool StatementFaultStillArmed(COskCommDBInternal& engine) {
    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, engine.GetDBConnMgr());
    // The probe uses up the fault itself: if "select 1" fails, the fault was still waiting. With
    // no connection the answer is false.
    const bool armed = conn != nullptr && !conn->executeSql("select 1").status().isValid();
    rwdb::fault::Reset();
    return armed;
}

}  // namespace commdb::test
