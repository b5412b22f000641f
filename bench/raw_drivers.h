// Connections of the raw-driver baselines.
#pragma once

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdlib>
#include <string>

// True when COMMDB_TEST_PG_* name a server.
inline bool HavePostgres() {
    return std::getenv("COMMDB_TEST_PG_HOST") != nullptr;
}

// A connection to the database of that server, by parameters; PQfinish it.
inline PGconn* ConnectRawPostgres(const std::string& database) {
    const char* port = std::getenv("COMMDB_TEST_PG_PORT");
    const char* keys[] = {"host", "port", "dbname", "user", nullptr};
    const char* values[] = {std::getenv("COMMDB_TEST_PG_HOST"), port != nullptr ? port : "",
                            database.c_str(), std::getenv("COMMDB_TEST_PG_USER"), nullptr};
    return PQconnectdbParams(keys, values, 0);
}

// An in-memory SQLite database with <directory>/zemdb.db attached as zemdb, as
// the kit opens it; sqlite3_close it.
inline sqlite3* OpenRawSqlite(const std::string& directory) {
    sqlite3* raw = nullptr;
    sqlite3_open(":memory:", &raw);
    const std::string attach = "attach database '" + directory + "/zemdb.db' as zemdb";
    sqlite3_exec(raw, attach.c_str(), nullptr, nullptr, nullptr);
    return raw;
}
