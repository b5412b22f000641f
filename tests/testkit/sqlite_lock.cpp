#include "testkit/sqlite_lock.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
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

void WriteSqliteFile(const std::string& path, const std::string& sql) {
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    // A test file needs no fsync: on a busy machine one can take seconds.
    const std::string script = "PRAGMA synchronous=OFF; PRAGMA journal_mode=WAL; " + sql;
    const bool written = sqlite3_open(path.c_str(), &db) == SQLITE_OK &&
                         sqlite3_exec(db, script.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    const std::string why = db ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close_v2(db);
    if (!written) {
        throw std::runtime_error("WriteSqliteFile: " + path + ": " + why);
    }
}

std::unique_ptr<SqliteFileLock> ReplaceByLockedFile(const std::string& path,
                                                    const std::string& sql) {
    const std::string next = path + ".next";
    WriteSqliteFile(next, sql);
    auto lock = std::make_unique<SqliteFileLock>(next);
    std::filesystem::rename(next, path);
    return lock;
}

}  // namespace commdb::test
