// Locating and opening SQLite databases.
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <new>
#include <string_view>
#include <thread>
#include <vector>

#include "internal.h"

namespace rwdb::sqlite {

struct CachedLike {
    CachedLike(std::string_view p, std::string_view e) : pattern(p), escape(e), compiled(p, e) {}
    std::string pattern;
    std::string escape;
    LikePattern compiled;
};

namespace {

// How long a lock is waited for when the call has no bound of its own.
constexpr std::chrono::milliseconds kBusyWait{5000};
constexpr const char kSuffix[] = ".db";

bool IsIdentifier(const std::string& name) {
    if (name.empty() || !(std::isalpha(static_cast<unsigned char>(name[0])) || name[0] == '_')) {
        return false;
    }
    return std::all_of(name.begin(), name.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Stems of <directory>/*.db that can be attached under their name, sorted.
std::vector<std::string> DatabaseStems(const std::string& directory) {
    std::vector<std::string> stems;
    DIR* dir = opendir(directory.c_str());
    if (!dir) {
        return stems;
    }
    while (const dirent* entry = readdir(dir)) {
        const std::string file = entry->d_name;
        const size_t suffix = sizeof(kSuffix) - 1;
        if (file.size() <= suffix || file.compare(file.size() - suffix, suffix, kSuffix) != 0) {
            continue;
        }
        std::string stem = file.substr(0, file.size() - suffix);
        // main and temp are SQLite's own schema names.
        if (IsIdentifier(stem) && stem != "main" && stem != "temp" &&
            IsRegularFile(directory + "/" + file)) {
            stems.push_back(std::move(stem));
        }
    }
    closedir(dir);
    std::sort(stems.begin(), stems.end());
    return stems;
}

// convert(int, x): an int, or NULL when x is not one.
void ToInt(sqlite3_context* context, int, sqlite3_value** argv) {
    sqlite3_value* x = argv[0];
    switch (sqlite3_value_type(x)) {
        case SQLITE_INTEGER: {
            const sqlite3_int64 v = sqlite3_value_int64(x);
            if (v >= INT32_MIN && v <= INT32_MAX) {
                sqlite3_result_int64(context, v);
                return;
            }
            break;
        }
        case SQLITE_FLOAT: {
            // Truncated toward zero, as T-SQL converts a number.
            const double v = std::trunc(sqlite3_value_double(x));
            if (v >= INT32_MIN && v <= INT32_MAX) {
                sqlite3_result_int(context, static_cast<int>(v));
                return;
            }
            break;
        }
        case SQLITE_TEXT: {
            const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(x));
            int32_t v = 0;
            if (detail::StrictInt32(text, static_cast<size_t>(sqlite3_value_bytes(x)), v)) {
                sqlite3_result_int(context, v);
                return;
            }
            break;
        }
        default:
            break;
    }
    sqlite3_result_null(context);
}

size_t CharacterCount(std::string_view text) {
    size_t count = 0;
    for (const char c : text) {
        count += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    return count;
}

// x MATCH p [ESCAPE e]: T-SQL's LIKE (rwdb/dialect.h), called as
// match(p, x[, e]).
void TsqlLike(sqlite3_context* context, int argc, sqlite3_value** argv) {
    for (int i = 0; i < argc; ++i) {
        if (sqlite3_value_type(argv[i]) == SQLITE_NULL) {
            sqlite3_result_null(context);
            return;
        }
    }
    const auto text = [&](int i) {
        const auto* data = reinterpret_cast<const char*>(sqlite3_value_text(argv[i]));
        return std::string_view(data != nullptr ? data : "",
                                static_cast<size_t>(sqlite3_value_bytes(argv[i])));
    };
    const std::string_view escape = argc > 2 ? text(2) : std::string_view();
    if (CharacterCount(escape) > 1) {
        sqlite3_result_error(context, "ESCAPE expression must be a single character", -1);
        return;
    }
    // The pattern is read again only when it changes: the connection keeps
    // the last one (a connection serves one thread at a time).
    auto& cached = *static_cast<std::unique_ptr<CachedLike>*>(sqlite3_user_data(context));
    if (!cached || cached->pattern != text(0) || cached->escape != escape) {
        cached.reset(new (std::nothrow) CachedLike(text(0), escape));
        if (!cached) {
            sqlite3_result_error_nomem(context);
            return;
        }
    }
    sqlite3_result_int(context, cached->compiled.Matches(text(1)) ? 1 : 0);
}

// Waits for a lock in short sleeps (SQLite's own steps) until the session's
// deadline; 0 gives up, and the statement fails with SQLITE_BUSY.
int OnBusy(void* wait, int count) {
    constexpr int kDelaysMs[] = {1, 2, 5, 10, 15, 20, 25};
    constexpr int kSteps = static_cast<int>(sizeof kDelaysMs / sizeof kDelaysMs[0]);
    const Deadline until = static_cast<const BusyWait*>(wait)->until;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) {
        return 0;
    }
    const auto step = std::chrono::milliseconds(kDelaysMs[std::min(count, kSteps - 1)]);
    std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(step, until - now));
    return 1;
}

bool Exec(sqlite3* db, const char* sql, RWDBStatus& status) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
        status = Failure(db, sql);
        return false;
    }
    return true;
}

bool Attach(sqlite3* db, const std::string& path, const std::string& name, RWDBStatus& status) {
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v2(db, "ATTACH DATABASE ?1 AS ?2", -1, &raw, nullptr) != SQLITE_OK) {
        status = Failure(db, "attach " + path);
        return false;
    }
    StmtHandle stmt(raw);
    sqlite3_bind_text(raw, 1, path.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(raw, 2, name.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(raw) != SQLITE_DONE) {
        status = Failure(db, "attach " + path);
        return false;
    }
    // The stem is an identifier, so it needs no quoting beyond this.
    const std::string wal = "PRAGMA \"" + name + "\".journal_mode=WAL";
    return Exec(db, wal.c_str(), status);
}

}  // namespace

RWDBStatus Failure(sqlite3* db, const std::string& context) {
    const char* message = db ? sqlite3_errmsg(db) : "out of memory";
    return RWDBStatus(RWDBStatus::kServerError, std::string(message) + " (" + context + ")");
}

Session SqliteBackend::OpenSession(RWDBStatus& status, Deadline deadline) const {
    Session session;
    session.busy = std::make_unique<BusyWait>();
    session.busy->until = deadline;
    const std::string primary_path = directory_ + "/" + primary_ + kSuffix;
    if (!IsRegularFile(primary_path)) {
        status = RWDBStatus(RWDBStatus::kNotConnected,
                            "sqlite: database file " + primary_path + " does not exist");
        return session;
    }
    sqlite3* raw = nullptr;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
    const int rc = sqlite3_open_v2(":memory:", &raw, flags, nullptr);
    DbHandle db(raw);
    if (rc != SQLITE_OK) {
        status = Failure(raw, "open");
        return Session();
    }
    sqlite3_extended_result_codes(raw, 1);
    // An unknown "name" is an error, never a string literal (as on PostgreSQL).
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(raw, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    sqlite3_busy_handler(raw, OnBusy, session.busy.get());
    if (!Exec(raw, "PRAGMA case_sensitive_like=ON; PRAGMA temp_store=MEMORY", status)) {
        return Session();
    }
    if (sqlite3_create_function_v2(raw, "commdb_toint", 1,
                                   SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS, nullptr,
                                   ToInt, nullptr, nullptr, nullptr) != SQLITE_OK) {
        status = Failure(raw, "register commdb_toint");
        return Session();
    }
    // One cache for both arities, owned by the first registration: SQLite
    // frees it with the connection, or at once when that registration fails.
    auto* cache = new (std::nothrow) std::unique_ptr<CachedLike>();
    const auto free_cache = [](void* p) { delete static_cast<std::unique_ptr<CachedLike>*>(p); };
    constexpr int kFlags = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
    if (cache == nullptr ||
        sqlite3_create_function_v2(raw, kSqliteLikeFunction, 3, kFlags, cache, TsqlLike, nullptr,
                                   nullptr, free_cache) != SQLITE_OK ||
        sqlite3_create_function_v2(raw, kSqliteLikeFunction, 2, kFlags, cache, TsqlLike, nullptr,
                                   nullptr, nullptr) != SQLITE_OK) {
        status = Failure(raw, "register match");
        return Session();
    }
    session.like_cache = cache;
    std::vector<std::string> stems = DatabaseStems(directory_);
    // The primary first, so that the attach limit never drops it.
    std::stable_partition(stems.begin(), stems.end(),
                          [&](const std::string& stem) { return stem == primary_; });
    for (const std::string& stem : stems) {
        const std::string path = directory_ + "/" + stem + kSuffix;
        if (!Attach(raw, path, stem, status)) {
            return Session();
        }
        // Taken after the attach has opened the file, so it names that file.
        struct stat info {};
        if (stat(path.c_str(), &info) == 0) {
            session.files.push_back({path, info.st_dev, info.st_ino});
        }
    }
    status = RWDBStatus();
    session.db = std::move(db);
    return session;
}

std::unique_ptr<detail::BackendConnection> SqliteBackend::Connect(RWDBStatus& status,
                                                                  Deadline deadline) const {
    Session session = OpenSession(status, deadline);
    if (!session.db) {
        return nullptr;
    }
    return std::make_unique<SqliteConnection>(*this, std::move(session));
}

SqliteConnection::SqliteConnection(const SqliteBackend& backend, Session session)
    : backend_(backend),
      session_(std::move(session)),
      files_checked_(std::chrono::steady_clock::now()) {
    Install();
    WatchSettings();
}

SqliteConnection::~SqliteConnection() = default;

bool SqliteConnection::IsAlive() {
    if (!session_.db || broken_) {
        return false;
    }
    // One stat per file: a file replaced or deleted under the session is
    // otherwise only seen when a read goes wrong, or never (a deleted file
    // stays readable through the open descriptor). At most once per interval,
    // so that the common lease costs no system call.
    const auto now = std::chrono::steady_clock::now();
    if (now - files_checked_ < kFileCheckInterval) {
        return true;
    }
    files_checked_ = now;
    for (const FileIdentity& file : session_.files) {
        struct stat info {};
        if (stat(file.path.c_str(), &info) != 0 || info.st_dev != file.device ||
            info.st_ino != file.inode) {
            return false;
        }
    }
    return true;
}

bool SqliteConnection::Reconnect(RWDBStatus& status, Deadline deadline) {
    running_caller_sql_ = nullptr;
    session_.statements.Clear();  // finalised while their session is open
    session_ = Session();
    session_ = backend_.OpenSession(status, deadline);
    files_checked_ = std::chrono::steady_clock::now();  // taken by the open
    broken_ = false;
    Install();
    WatchSettings();
    return session_.db != nullptr;
}

void SqliteConnection::SetQueryTimeout(std::chrono::milliseconds timeout) {
    timeout_ = timeout;
    Install();
}

void SqliteConnection::Install() {
    if (session_.db) {
        // Every 1000 virtual machine steps: a clock read is cheap next to
        // that. Always installed: a bound may come from the thread's scope.
        sqlite3_progress_handler(session_.db.get(), 1000, OnProgress, this);
    }
}

int SqliteConnection::OnProgress(void* self) {
    auto* connection = static_cast<SqliteConnection*>(self);
    if (connection->deadline_ == Deadline::max() ||
        std::chrono::steady_clock::now() < connection->deadline_) {
        return 0;
    }
    connection->timed_out_ = true;
    return 1;
}

void SqliteConnection::Arm() {
    timed_out_ = false;
    deadline_ = detail::WaitDeadline(timeout_, call_deadline_);
    if (session_.busy) {
        session_.busy->until =
            deadline_ != Deadline::max() ? deadline_ : std::chrono::steady_clock::now() + kBusyWait;
    }
}

RWDBStatus SqliteConnection::Fail(const std::string& context) {
    sqlite3* db = session_.db.get();
    if (timed_out_) {
        broken_ = true;
        return RWDBStatus(RWDBStatus::kNotConnected, "sqlite: query timed out (" + context + ")");
    }
    const int code = db ? sqlite3_extended_errcode(db) : SQLITE_NOMEM;
    const int primary = code & 0xff;
    if (primary == SQLITE_IOERR || primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB ||
        primary == SQLITE_CANTOPEN || code == SQLITE_READONLY_DBMOVED) {
        broken_ = true;
        RWDBStatus failed = Failure(db, context);
        return RWDBStatus(RWDBStatus::kNotConnected, failed.message());
    }
    return Failure(db, context);
}

void SqliteConnection::WatchSettings() {
    settings_changed_ = false;
    if (!session_.db) {
        return;
    }
    sqlite3_set_authorizer(session_.db.get(), OnAuthorize, this);
}

int SqliteConnection::OnAuthorize(void* self, int action, const char*, const char* value,
                                  const char*, const char*) {
    // Runs at prepare time, for caller text's statement and for any SQLite
    // prepares while that statement runs.
    auto* connection = static_cast<SqliteConnection*>(self);
    if (connection->preparing_caller_sql_ || connection->running_caller_sql_ != nullptr) {
        switch (action) {
            // Any PRAGMA, the forms without a value too: some act (optimize
            // writes statistics into the file, wal_checkpoint and
            // incremental_vacuum work on it), and a table-valued pragma
            // function runs one while the statement steps.
            case SQLITE_PRAGMA:
            case SQLITE_ATTACH:
            case SQLITE_DETACH:
            case SQLITE_TRANSACTION:
            case SQLITE_SAVEPOINT:
                return SQLITE_DENY;
            case SQLITE_FUNCTION:
                // The two built-in functions that change the session: one
                // loads code, the other registers a tokenizer by address.
                return value != nullptr && (sqlite3_stricmp(value, "load_extension") == 0 ||
                                            sqlite3_stricmp(value, "fts3_tokenizer") == 0)
                           ? SQLITE_DENY
                           : SQLITE_OK;
            default:
                return SQLITE_OK;
        }
    }
    if ((action == SQLITE_PRAGMA && value != nullptr) || action == SQLITE_ATTACH ||
        action == SQLITE_DETACH) {
        connection->settings_changed_ = true;
    }
    return SQLITE_OK;
}

bool SqliteConnection::ResetSession(RWDBStatus& status) {
    // Caller text was held to reading by the authorizer and
    // sqlite3_stmt_readonly, RestoreSession has rolled back and closed its
    // statement: it cannot have left anything on the session. A reopen is
    // kept for what the kit cannot rule out: a setting changed by the
    // library's own statements, or a caller statement still running.
    if (settings_changed_ || running_caller_sql_ != nullptr) {
        return Reconnect(status, detail::ConnectDeadline(timeout_, call_deadline_));
    }
    if (session_.like_cache != nullptr) {
        session_.like_cache->reset();  // a memo, but the caller's pattern
    }
    return true;
}

bool SqliteConnection::RestoreSession(RWDBStatus& status) {
    if (!session_.db || broken_) {
        status = detail::NotConnected();
        return false;
    }
    if (settings_changed_) {
        // Rare, so the simplest sound repair: a fresh session.
        return Reconnect(status, detail::ConnectDeadline(timeout_, call_deadline_));
    }
    Arm();  // the rollback may meet a lock
    if (sqlite3_get_autocommit(session_.db.get()) == 0 &&
        sqlite3_exec(session_.db.get(), "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) {
        status = Failure(session_.db.get(), "rollback");
        return false;
    }
    return true;
}

}  // namespace rwdb::sqlite

namespace rwdb::detail {

std::unique_ptr<Backend> OpenSqlite(const OpenParams& params, RWDBStatus& status) {
    if (!sqlite::IsIdentifier(params.database_name)) {
        status = RWDBStatus(
            RWDBStatus::kInvalidUsage,
            "sqlite: database name \"" + params.database_name + "\" is not an identifier");
        return nullptr;
    }
    auto backend =
        std::make_unique<sqlite::SqliteBackend>(params.server_name, params.database_name);
    // One session proves the files are there and usable.
    if (!backend->Connect(status, ConnectDeadline(std::chrono::milliseconds(0), Deadline::max()))) {
        return nullptr;
    }
    return backend;
}

}  // namespace rwdb::detail
