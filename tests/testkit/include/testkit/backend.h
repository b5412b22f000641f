// Fresh databases for one test, on the backend named by COMMDB_TEST_BACKEND
// ("sqlite", the default, or "postgresql"). PostgreSQL comes from
// COMMDB_TEST_PG_HOST (socket directory), COMMDB_TEST_PG_PORT and
// COMMDB_TEST_PG_USER, as scripts/pg prints them.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "rwdb/rwdb.h"

namespace commdb::test {

// What RWDBManager::database takes.
struct ServerInfo {
    std::string lib, serviceName, user, password, dbInfo;
};

class TestDatabase {
  public:
    // SQLite: a temp directory with one empty <name>.db per name. PostgreSQL: a
    // fresh, uniquely named database with one schema per name. Throws
    // std::runtime_error when that cannot be made.
    static std::unique_ptr<TestDatabase> Create(std::vector<std::string> names = {"zemdb",
                                                                                  "topodb"});
    // The same on a named backend ("sqlite" or "postgresql"), whatever
    // COMMDB_TEST_BACKEND says: for programs that compare backends side by side.
    static std::unique_ptr<TestDatabase> CreateOn(const std::string& backend,
                                                  std::vector<std::string> names = {"zemdb",
                                                                                    "topodb"});
    // Removes everything; on PostgreSQL also when connections are still open.
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    // dbInfo is names[0] on SQLite, the PostgreSQL database on PostgreSQL.
    const ServerInfo& info() const;
    RWDBDatabase Open() const;
    // Runs T-SQL through the kit on a private connection; throws
    // std::runtime_error with the status message when it fails.
    void Exec(const std::string& tsql);
    // ';'-separated statements ('--' comments skipped), each through Exec.
    void ExecScript(const std::string& path);
    std::string backend() const;

  private:
    TestDatabase() = default;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// For GTEST_SKIP: true when PostgreSQL is wanted but COMMDB_TEST_PG_* is unset.
// With COMMDB_TEST_REQUIRE_PG=1 that is a test failure instead (still true, so
// that the test stops).
bool SkipUnlessBackendAvailable();

// The backend COMMDB_TEST_BACKEND names: "sqlite" or "postgresql".
std::string BackendName();
// True when COMMDB_TEST_PG_* name a test server (and this build has PostgreSQL).
bool PostgresConfigured();

// PostgreSQL only: a login role with a password for the duration of a test,
// reached over TCP 127.0.0.1 (scram). The password goes to the server only as a
// SCRAM verifier. Throws std::runtime_error when the role cannot be made.
class TestRole {
  public:
    TestRole(const TestDatabase& database, const std::string& password);
    ~TestRole();  // ends the role's sessions and drops it
    TestRole(const TestRole&) = delete;
    TestRole& operator=(const TestRole&) = delete;

    const std::string& name() const { return name_; }
    // lib "postgresql", serviceName "127.0.0.1:<port>", this role and password,
    // the test database.
    const ServerInfo& info() const { return info_; }

  private:
    std::string name_;
    ServerInfo info_;
};

}  // namespace commdb::test
