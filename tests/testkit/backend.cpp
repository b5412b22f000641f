/*
 * Makes throwaway databases and login roles for a test and removes them again. CreateOn builds the
 * SQLite files or the PostgreSQL database and records in Impl how to reach them; Open hands that
 * record to RWDBManager, and Exec opens a session through Open when it has none and then keeps it.
 * ExecScript feeds Exec one statement at a time. Creating and dropping on PostgreSQL goes through
 * short-lived PgAdmin sessions on libpq, under generated names that keep parallel runs on one
 * cluster apart.
 */
#include "testkit/backend.h"

#include "rwdb/script.h"

#include <gtest/gtest.h>
#include <sqlite3.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <thread>

#ifdef COMMDB_TESTKIT_WITH_POSTGRESQL
#include <libpq-fe.h>
#endif

namespace commdb::test {
namespace {

// An unset variable and one set to nothing both give an empty string, so callers need to test for
// empty alone.
std::string Env(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

// Unique across processes (pid) and within one (counter), and not guessable
// from an earlier run (random).
std::string UniqueName(const std::string& prefix) {
    static std::atomic<unsigned> counter{0};
    static const unsigned salt = std::random_device{}();
    std::ostringstream name;
    // std::hex comes after the pid and the counter, so just the salt is in hex: pid 4711, the
    // first call and low salt bits 0x1a2b turn commdb_t into commdb_t4711_0_1a2b. With a
    // lower-case prefix the name can stand unquoted in SQL.
    name << prefix << getpid() << '_' << counter++ << '_' << std::hex << (salt & 0xffffu);
    return name.str();
}

// The names go unquoted into CREATE SCHEMA, where PostgreSQL folds them to lower case: topodb
// stays as it is, TopoDB would become another name. A digit may not come first, so db2 passes and
// 2db does not.
bool IsLowerIdentifier(const std::string& name) {
    // The cast is needed because islower is undefined for negative values, which a plain char
    // holding a non-ASCII byte can have.
    if (name.empty() || !(std::islower(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    for (char c : name) {
        if (!(std::islower(static_cast<unsigned char>(c)) ||
              std::isdigit(static_cast<unsigned char>(c)) || c == '_')) {
            return false;
        }
    }
    return true;
}

#ifdef COMMDB_TESTKIT_WITH_POSTGRESQL

// A superuser session on the test cluster, for what the kit does not do
// (databases, roles).
class PgAdmin {
  public:
    explicit PgAdmin(const std::string& database) {
        const std::string host = Env("COMMDB_TEST_PG_HOST");
        const std::string port = Env("COMMDB_TEST_PG_PORT");
        const std::string user = Env("COMMDB_TEST_PG_USER");
        // libpq takes an empty value as not given and uses its own default, so the user may stay
        // unset.
        const char* keys[] = {"host", "port", "user", "dbname", nullptr};
        const char* values[] = {host.c_str(), port.c_str(), user.c_str(), database.c_str(),
                                nullptr};
        conn_ = PQconnectdbParams(keys, values, 0);
        if (PQstatus(conn_) != CONNECTION_OK) {
            // The text is copied before PQfinish frees it. A constructor that throws gets no
            // destructor call, so the connection has to be finished here.
            const std::string message = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw std::runtime_error("test PostgreSQL: " + message);
        }
        // Without this, notices such as the one for DROP IF EXISTS on a missing object would be
        // printed to stderr among the test output.
        PQsetNoticeReceiver(
            conn_, [](void*, const PGresult*) {}, nullptr);
    }
    ~PgAdmin() { PQfinish(conn_); }
    PgAdmin(const PgAdmin&) = delete;
    PgAdmin& operator=(const PgAdmin&) = delete;

    // Runs a statement; returns the first column of its first row ("" if none).
    std::string Exec(const std::string& sql) {
        PGresult* result = PQexec(conn_, sql.c_str());
        const ExecStatusType status = PQresultStatus(result);
        std::string value;
        // A null column also gives "", because PQgetvalue returns an empty string for it.
        if (status == PGRES_TUPLES_OK && PQntuples(result) > 0) {
            value = PQgetvalue(result, 0, 0);
        }
        // Copied before PQclear frees it. Should PQexec return null, libpq reports a fatal status
        // and an empty message for it, so the check below still throws.
        const std::string message = PQresultErrorMessage(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error("test PostgreSQL: " + message + " in: " + sql);
        }
        return value;
    }

    PGconn* conn() const { return conn_; }

  private:
    PGconn* conn_ = nullptr;
};

std::string PgServiceName() {
    return Env("COMMDB_TEST_PG_HOST") + ":" + Env("COMMDB_TEST_PG_PORT");
}

#endif

}  // namespace

std::string BackendName() {
    const std::string name = Env("COMMDB_TEST_BACKEND");
    return name.empty() ? "sqlite" : name;
}

bool PostgresConfigured() {
#ifdef COMMDB_TESTKIT_WITH_POSTGRESQL
    return !Env("COMMDB_TEST_PG_HOST").empty() && !Env("COMMDB_TEST_PG_PORT").empty();
#else
    return false;
#endif
}

bool SkipUnlessBackendAvailable() {
    // A name other than postgresql passes as available here; an unknown one is turned down later
    // by CreateOn.
    if (BackendName() != "postgresql" || PostgresConfigured()) {
        return false;
    }
    if (Env("COMMDB_TEST_REQUIRE_PG") == "1") {
        // ADD_FAILURE records the failure and carries on, where FAIL would return without a value.
        ADD_FAILURE() << "PostgreSQL is required (COMMDB_TEST_REQUIRE_PG=1) but "
                         "COMMDB_TEST_PG_HOST/COMMDB_TEST_PG_PORT are not set";
    }
    return true;
}

// directory and pg_database also tell the destructor what to remove: the one that belongs to the
// other backend stays empty and is skipped.
struct TestDatabase::Impl {
    std::string backend;
    ServerInfo info;
    std::filesystem::path directory;  // SQLite
    std::string pg_database;          // PostgreSQL
    RWDBDatabase database;            // for Exec, opened on first use
    RWDBConnection connection;
};

std::unique_ptr<TestDatabase> TestDatabase::Create(std::vector<std::string> names) {
    return CreateOn(BackendName(), std::move(names));
}

std::unique_ptr<TestDatabase> TestDatabase::CreateOn(const std::string& backend,
                                                     std::vector<std::string> names) {
    if (names.empty()) {
        throw std::runtime_error("TestDatabase: no database names");
    }
    for (const std::string& name : names) {
        if (!IsLowerIdentifier(name)) {
            throw std::runtime_error("TestDatabase: \"" + name +
                                     "\" is not a lower-case identifier");
        }
    }
    // The constructor is private, so make_unique cannot be used. Once impl_ is set, a throw
    // further down runs the destructor, which removes whatever has been recorded by then.
    std::unique_ptr<TestDatabase> db(new TestDatabase());
    db->impl_ = std::make_unique<Impl>();
    Impl& impl = *db->impl_;
    impl.backend = backend;
    if (impl.backend == "sqlite") {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "commdb-db.XXXXXX").string();
        // mkdtemp replaces the XXXXXX in place, so pattern holds the real path afterwards.
        if (!mkdtemp(pattern.data())) {
            throw std::runtime_error("TestDatabase: cannot make a temp directory");
        }
        impl.directory = pattern;
        for (const std::string& name : names) {
            const std::string path = (impl.directory / (name + ".db")).string();
            sqlite3* file = nullptr;
            const int rc = sqlite3_open_v2(path.c_str(), &file,
                                           SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
            if (rc == SQLITE_OK) {
                // WAL mode is stored in the file itself, so sessions that open it later get it
                // without asking.
                sqlite3_exec(file, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr);
            }
            // Closed after a failed open as well, since SQLite usually hands out a handle even
            // then; closing null does nothing.
            sqlite3_close_v2(file);
            if (rc != SQLITE_OK) {
                throw std::runtime_error("TestDatabase: cannot create " + path);
            }
        }
        impl.info = {"sqlite", impl.directory.string(), "", "", names[0]};
        return db;
    }
#ifdef COMMDB_TESTKIT_WITH_POSTGRESQL
    if (impl.backend == "postgresql") {
        // Recorded before the database exists, so that a failure in a later step still gets it
        // dropped; IF EXISTS in the destructor covers the case where it was never made.
        impl.pg_database = UniqueName("commdb_t");
        // CREATE DATABASE needs a session on a database that is already there. The schemas need a
        // second session, because a PostgreSQL session cannot switch databases.
        PgAdmin("postgres").Exec("CREATE DATABASE " + impl.pg_database);
        PgAdmin session(impl.pg_database);
        for (const std::string& name : names) {
            session.Exec("CREATE SCHEMA " + name);
        }
        impl.info = {"postgresql", PgServiceName(), Env("COMMDB_TEST_PG_USER"), "",
                     impl.pg_database};
        return db;
    }
#endif
    throw std::runtime_error("TestDatabase: unknown backend \"" + impl.backend + "\"");
}

TestDatabase::~TestDatabase() {
    // The handles go first, the connection before the database it came from, and what they refer
    // to is removed after that.
    impl_->connection = RWDBConnection();
    impl_->database = RWDBDatabase();
    if (!impl_->directory.empty()) {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        std::filesystem::remove_all(impl_->directory, ignored);
    }
#ifdef COMMDB_TESTKIT_WITH_POSTGRESQL
    if (!impl_->pg_database.empty()) {
        // An exception must not leave a destructor, so a failed drop becomes a test failure. The
        // statement runs from the postgres database because a session cannot drop the database it
        // is connected to.
        try {
            PgAdmin("postgres")
                .Exec("DROP DATABASE IF EXISTS " + impl_->pg_database + " WITH (FORCE)");
        } catch (const std::exception& e) {
            ADD_FAILURE() << e.what();
        }
    }
#endif
}

const ServerInfo& TestDatabase::info() const {
    return impl_->info;
}

RWDBDatabase TestDatabase::Open() const {
    const ServerInfo& i = impl_->info;
    return RWDBManager::database(i.lib, i.serviceName, i.user, i.password, i.dbInfo);
}

void TestDatabase::Exec(const std::string& tsql) {
    // A test that never calls Exec opens no session here; later calls reuse the connection for as
    // long as it is valid.
    if (!impl_->connection.isValid()) {
        impl_->database = Open();
        if (!impl_->database.isValid()) {
            throw std::runtime_error("TestDatabase: open failed: " +
                                     impl_->database.status().message());
        }
        impl_->connection = impl_->database.connection();
        if (!impl_->connection.isValid()) {
            throw std::runtime_error("TestDatabase: connection failed: " +
                                     impl_->connection.status().message());
        }
    }
    const RWDBResult result = impl_->connection.executeSql(tsql);
    if (!result.status().isValid()) {
        // The statement is part of the message, so that a failure inside a script shows which
        // statement it was.
        throw std::runtime_error(result.status().message() + " in: " + tsql);
    }
}

void TestDatabase::ExecScript(const std::string& path) {
    std::ifstream file(path);
    if (!file) {
        throw std::runtime_error("TestDatabase: cannot read " + path);
    }
    std::stringstream text;
    text << file.rdbuf();
    // The first failing statement throws and ends the loop. The script is not wrapped in a
    // transaction here, so a caller cannot count on the earlier statements being undone.
    for (const std::string& statement : rwdb::SplitScript(text.str())) {
        Exec(statement);
    }
}

std::string TestDatabase::backend() const {
    return impl_->backend;
}

#ifdef COMMDB_TESTKIT_WITH_POSTGRESQL

TestRole::TestRole(const TestDatabase& database, const std::string& password)
    : name_(UniqueName("commdb_role")) {
    PgAdmin admin("postgres");
    // The verifier is computed on this side. PostgreSQL recognises a string in this form and
    // stores it as it is instead of hashing it again.
    char* verifier =
        PQencryptPasswordConn(admin.conn(), password.c_str(), name_.c_str(), "scram-sha-256");
    if (!verifier) {
        throw std::runtime_error("TestRole: " + std::string(PQerrorMessage(admin.conn())));
    }
    // PQescapeLiteral adds the surrounding quotes itself, so its result goes into the SQL
    // unchanged.
    char* literal = PQescapeLiteral(admin.conn(), verifier, std::strlen(verifier));
    PQfreemem(verifier);
    const std::string quoted = literal ? literal : "";
    PQfreemem(literal);
    admin.Exec("CREATE ROLE " + name_ + " LOGIN PASSWORD " + quoted);
    info_ = {"postgresql", "127.0.0.1:" + Env("COMMDB_TEST_PG_PORT"), name_, password,
             database.info().dbInfo};
}

TestRole::~TestRole() {
    try {
        PgAdmin admin("postgres");
        const std::string sessions = "FROM pg_stat_activity WHERE usename = '" + name_ + "'";
        // pg_terminate_backend just signals the session and returns before it has ended, which is
        // why the count is polled afterwards.
        admin.Exec("SELECT pg_terminate_backend(pid) " + sessions);
        // A terminated session still owns its temp objects until it has exited.
        for (int i = 0; i < 100 && admin.Exec("SELECT count(*) " + sessions) != "0"; ++i) {
            // At most 100 waits of 20 ms, about 2 seconds plus the queries; if sessions remain
            // after that, DROP ROLE is tried anyway and its error reported.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        admin.Exec("DROP ROLE IF EXISTS " + name_);
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
}

#else

// Lets tests that name the class link without libpq; making a role then throws.
TestRole::TestRole(const TestDatabase&, const std::string&) {
    throw std::runtime_error("TestRole: this build has no PostgreSQL");
}
TestRole::~TestRole() = default;

#endif

}  // namespace commdb::test
