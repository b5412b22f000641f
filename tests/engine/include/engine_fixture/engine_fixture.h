// Points the library at a test database through a configuration file of its
// own, and tears the singletons down again, so each test starts from "no engine".
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "testkit/backend.h"

class COskCommDBEngine;
class COskCommDBInternal;
class COskDBConnMgr;
class RWDBConnection;

namespace commdb::test {

class EngineConfig {
  public:
    // A configuration whose zemdb server is `server`; the password travels
    // through an environment variable named in the file, never the file itself.
    explicit EngineConfig(const ServerInfo& server);
    ~EngineConfig();
    EngineConfig(const EngineConfig&) = delete;
    EngineConfig& operator=(const EngineConfig&) = delete;

    nlohmann::json& Json() { return json_; }
    // Writes the file, points COMMDB_CONFIG at it and reloads the settings.
    void Apply();
    // The zemdb server entry, to edit before Apply.
    nlohmann::json& Server();
    std::string Path() const { return path_; }

  private:
    std::string dir_;
    std::string path_;
    nlohmann::json json_;
};

// Destroys both singletons and clears injected faults.
void ResetEngine();

// The pooled connection the next call would lease, as the last call left it:
// a lease would restore the session and drop every "#" table the kit saw made,
// so checks for leftovers look through this instead. Given back on
// destruction. get() is NULL when the pool has opened no connection yet, and
// when none is free, which is a test failure.
class SessionAsLeft {
  public:
    explicit SessionAsLeft(COskCommDBInternal& engine);
    ~SessionAsLeft();
    SessionAsLeft(const SessionAsLeft&) = delete;
    SessionAsLeft& operator=(const SessionAsLeft&) = delete;
    RWDBConnection* get() const { return conn_; }

  private:
    COskDBConnMgr* pool_;
    RWDBConnection* conn_;
};

// On an engine whose pool holds one connection, so that the check meets what
// the last call left there:
// true when the temp table exists on that connection (no free connection is a test failure);
bool TempTableExists(COskCommDBInternal& engine, const std::string& table);
// true when a statement fault armed before the last call is still waiting, that
// is the call ran fewer statements than it was armed for. Disarms every fault.
bool StatementFaultStillArmed(COskCommDBInternal& engine);

// A fresh database on the backend the run names, the library configured for
// it and no engine yet; the engine is torn down again after the test.
class EngineTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override { ResetEngine(); }
    // Tables and rows the test needs, made before the library is configured.
    virtual void Prepare(TestDatabase&) {}
    // Starts the engine `name` on a pool of `size` connections (a lease waits
    // 200 ms) and hands back both singletons. With one connection every call
    // meets what the last one left there.
    void StartOnPool(const std::string& name, int size, COskCommDBEngine*& facade,
                     COskCommDBInternal*& engine);

    std::unique_ptr<TestDatabase> db_;
    std::unique_ptr<EngineConfig> config_;
};

}  // namespace commdb::test
