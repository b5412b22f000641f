// Another session holding a SQLite file under an exclusive lock, the way a
// second process working on the file looks: nobody else can open or read it
// until the lock goes.
#pragma once

#include <memory>
#include <string>

struct sqlite3;

namespace commdb::test {

class SqliteFileLock {
  public:
    // Takes the lock; throws std::runtime_error when it cannot be had (another
    // session already has the file open) or does not keep a new session out.
    explicit SqliteFileLock(const std::string& path);
    ~SqliteFileLock();  // releases it
    SqliteFileLock(const SqliteFileLock&) = delete;
    SqliteFileLock& operator=(const SqliteFileLock&) = delete;

  private:
    sqlite3* db_ = nullptr;
};

// A new SQLite file at path in WAL mode, holding what sql (';'-separated)
// makes; written directly, so that no session of the kit has it open. Throws
// std::runtime_error when that fails.
void WriteSqliteFile(const std::string& path, const std::string& sql);

// Replaces the file at path by a new one holding what sql makes, under a
// lock taken before it arrives: sessions that had the old file open see it
// replaced and must open the new one, which the lock keeps them out of (an
// open session in WAL mode is never kept out by another's lock).
std::unique_ptr<SqliteFileLock> ReplaceByLockedFile(const std::string& path,
                                                    const std::string& sql);

}  // namespace commdb::test
