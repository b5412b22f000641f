// Another session holding a SQLite file under an exclusive lock, the way a
// second process working on the file looks: nobody else can open or read it
// until the lock goes.
#pragma once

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

}  // namespace commdb::test
