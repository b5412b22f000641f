#include "testkit/sqlite_lock.h"

#include <sqlite3.h>

#include <stdexcept>

namespace commdb::test {
namespace {

// True when a new session cannot even look at the file.
bool KeepsOthersOut(const std::string& path) {
    sqlite3* probe = nullptr;
    sqlite3_open_v2(path.c_str(), &probe, SQLITE_OPEN_READONLY, nullptr);
    const int rc =
        sqlite3_exec(probe, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    sqlite3_close_v2(probe);
    return rc == SQLITE_BUSY;
}

}  // namespace

SqliteFileLock::SqliteFileLock(const std::string& path) {
    // The exclusive locking mode keeps the lock past the transaction, and in
    // WAL mode keeps readers out too.
    if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
        sqlite3_exec(db_, "PRAGMA locking_mode=EXCLUSIVE; BEGIN EXCLUSIVE", nullptr, nullptr,
                     nullptr) != SQLITE_OK ||
        !KeepsOthersOut(path)) {
        const std::string why = db_ ? sqlite3_errmsg(db_) : "out of memory";
        sqlite3_close_v2(db_);
        throw std::runtime_error("SqliteFileLock: cannot lock " + path + ": " + why);
    }
}

SqliteFileLock::~SqliteFileLock() {
    sqlite3_close_v2(db_);  // rolls back and lets go of the lock
}

}  // namespace commdb::test
