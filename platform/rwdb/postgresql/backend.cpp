// Opening PostgreSQL sessions: parameters only, never a conninfo string.
#include <poll.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <future>
#include <string_view>
#include <thread>
#include <vector>

#include "internal.h"

namespace rwdb::postgresql {
namespace {

// The reported settings the kit's statements rely on, and how to put them back.
struct Setting {
    const char* name;
    const char* value;
};
constexpr Setting kSettings[] = {
    {"standard_conforming_strings", "on"},  // the escaping of literals
    {"client_encoding", "UTF8"},
};
constexpr const char kRestoreSettings[] =
    "SET standard_conforming_strings = on; SET client_encoding = 'UTF8'";

constexpr const char kConnectTimedOut[] =
    "postgresql: connecting timed out: the server did not answer";

// libpq prints notices (such as "table does not exist, skipping") to stderr
// by default; the kit reports through statuses only. A FATAL one arrives while
// idle when the server ends the session (a terminate, a shutdown): it marks
// the session as dead before its socket closes.
void OnNotice(void* fatal_seen, const PGresult* notice) {
    const char* severity = PQresultErrorField(notice, PG_DIAG_SEVERITY_NONLOCALIZED);
    if (severity &&
        (std::string_view(severity) == "FATAL" || std::string_view(severity) == "PANIC")) {
        *static_cast<bool*>(fatal_seen) = true;
    }
}

// Drives a connection begun by PQconnectStartParams or PQresetStart to its
// end, waiting on the socket ourselves so that the deadline holds whatever
// the server does. False with the reason in `why`.
bool FinishConnect(PGconn* conn, PostgresPollingStatusType (*step)(PGconn*), Deadline deadline,
                   std::string& why) {
    if (PQstatus(conn) == CONNECTION_BAD) {
        why = PQerrorMessage(conn);
        return false;
    }
    // Before the first step libpq waits to write.
    PostgresPollingStatusType state = PGRES_POLLING_WRITING;
    while (state != PGRES_POLLING_OK) {
        if (state == PGRES_POLLING_FAILED) {
            why = PQerrorMessage(conn);
            return false;
        }
        // The socket may change from one step to the next (another address).
        const short events = state == PGRES_POLLING_READING ? POLLIN : POLLOUT;
        pollfd ready{PQsocket(conn), events, 0};
        const int wait_ms = detail::PollMs(deadline);
        if (wait_ms == 0) {
            why = kConnectTimedOut;
            return false;
        }
        const int rc = poll(&ready, 1, wait_ms);
        if (rc < 0 && errno != EINTR) {
            why = std::string("postgresql: poll failed: ") + std::strerror(errno);
            return false;
        }
        if (rc > 0) {
            state = step(conn);
        }
    }
    return true;
}

bool AllDigits(const std::string& text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
}

}  // namespace

PostgresBackend::PostgresBackend(const detail::OpenParams& params)
    : database_(params.database_name), user_(params.user), password_(params.password) {
    // "host[:port]" or "/socket/dir[:port]"; a bare IPv6 address stays whole.
    const std::string& server = params.server_name;
    const size_t colon = server.rfind(':');
    const bool has_port = colon != std::string::npos && AllDigits(server.substr(colon + 1)) &&
                          (server[0] == '/' || server.find(':') == colon);
    host_ = has_port ? server.substr(0, colon) : server;
    port_ = has_port ? server.substr(colon + 1) : "";
}

PostgresBackend::~PostgresBackend() {
    detail::Wipe(password_);
}

RWDBStatus PostgresBackend::Failure(int code, std::string message) const {
    while (!message.empty() && std::isspace(static_cast<unsigned char>(message.back()))) {
        message.pop_back();
    }
    if (!password_.empty()) {
        constexpr std::string_view kMask = "********";
        for (size_t at = message.find(password_); at != std::string::npos;
             at = message.find(password_, at + kMask.size())) {
            message.replace(at, password_.size(), kMask);
        }
    }
    return RWDBStatus(code, message.empty() ? "postgresql: unknown failure" : std::move(message));
}

bool PostgresBackend::SetUpSession(PGconn* conn, RWDBStatus& status, Deadline deadline) const {
    if (!PQsendQuery(conn, PostgresSessionSetup())) {
        status = Failure(RWDBStatus::kNotConnected,
                         "postgresql: session setup failed: " + std::string(PQerrorMessage(conn)));
        return false;
    }
    bool ok = true;
    std::string why;
    while (true) {
        if (!AwaitResult(conn, deadline)) {
            // A session that never got ready is dropped by the caller.
            status = Failure(RWDBStatus::kNotConnected, kConnectTimedOut);
            return false;
        }
        ResultHandle result(PQgetResult(conn));
        if (!result) {
            break;
        }
        if (ok && PQresultStatus(result.get()) != PGRES_COMMAND_OK) {
            ok = false;
            why = PQresultErrorMessage(result.get());
        }
    }
    if (!ok) {
        status = Failure(RWDBStatus::kServerError, "postgresql: session setup failed: " + why);
        return false;
    }
    status = RWDBStatus();
    return true;
}

std::unique_ptr<detail::BackendConnection> PostgresBackend::Connect(RWDBStatus& status,
                                                                    Deadline deadline) const {
    std::vector<const char*> keys;
    std::vector<const char*> values;
    // Every value outlives the call: members or literals.
    auto add = [&](const char* key, const char* value) {
        if (*value) {
            keys.push_back(key);
            values.push_back(value);
        }
    };
    add("host", host_.c_str());
    add("port", port_.c_str());
    add("dbname", database_.c_str());
    add("user", user_.c_str());
    add("password", password_.c_str());
    add("client_encoding", "UTF8");
    add("application_name", "commdb");
    keys.push_back(nullptr);
    values.push_back(nullptr);
    // expand_dbname 0: the database name is a name, never parsed as conninfo.
    // Started without blocking: connect_timeout counts whole seconds and
    // per address, the deadline is the caller's.
    ConnHandle conn(PQconnectStartParams(keys.data(), values.data(), 0));
    if (!conn) {
        status = Failure(RWDBStatus::kNotConnected, "postgresql: out of memory");
        return nullptr;
    }
    std::string why;
    if (!FinishConnect(conn.get(), PQconnectPoll, deadline, why)) {
        status = Failure(RWDBStatus::kNotConnected, why);
        return nullptr;
    }
    auto connection = std::make_unique<PostgresConnection>(*this, std::move(conn));
    if (!connection->SetUp(status, deadline)) {
        return nullptr;
    }
    return connection;
}

PostgresConnection::PostgresConnection(const PostgresBackend& backend, ConnHandle conn)
    : backend_(backend), conn_(std::move(conn)), fatal_seen_(std::make_unique<bool>(false)) {
    // The hooks survive PQreset.
    PQsetNoticeReceiver(conn_.get(), OnNotice, fatal_seen_.get());
}

bool PostgresConnection::SetUp(RWDBStatus& status, Deadline deadline) {
    *fatal_seen_ = false;
    return backend_.SetUpSession(conn_.get(), status, deadline);
}

bool PostgresConnection::IsAlive() {
    if (!conn_ || broken_ || PQstatus(conn_.get()) != CONNECTION_OK || *fatal_seen_) {
        return false;
    }
    // libpq's socket never blocks a read: this takes what the server sent (a
    // closed socket fails it) and PQisBusy parses it, which hands a goodbye
    // message to the notice hook.
    if (PQconsumeInput(conn_.get()) == 0) {
        return false;
    }
    PQisBusy(conn_.get());
    return PQstatus(conn_.get()) == CONNECTION_OK && !*fatal_seen_;
}

bool PostgresConnection::Reconnect(RWDBStatus& status, Deadline deadline) {
    if (!conn_) {
        return false;
    }
    broken_ = false;
    reset_due_ = false;  // a new session
    std::string why;
    if (!PQresetStart(conn_.get())) {
        why = PQerrorMessage(conn_.get());
    } else if (FinishConnect(conn_.get(), PQresetPoll, deadline, why)) {
        if (SetUp(status, deadline)) {
            return true;
        }
        broken_ = true;  // half set up: only another reconnect may use it
        return false;
    }
    broken_ = true;
    status = backend_.Failure(RWDBStatus::kNotConnected, why);
    return false;
}

bool PostgresConnection::KeepSettings(RWDBStatus& status) {
    PGconn* conn = conn_.get();
    bool kept = true;
    for (const Setting& setting : kSettings) {
        const char* value = PQparameterStatus(conn, setting.name);
        kept = kept && value != nullptr && std::strcmp(value, setting.value) == 0;
    }
    if (kept) {
        return true;
    }
    if (!RunOwn(kRestoreSettings, status)) {
        status = backend_.Failure(status.errorCode(),
                                  "postgresql: session settings not restored: " + status.message());
        return false;
    }
    return true;
}

bool PostgresConnection::RunOwn(const char* sql, RWDBStatus& status) {
    Arm();
    if (!PQsendQuery(conn_.get(), sql)) {
        status = ResultFailure(nullptr);
        return false;
    }
    bool ok = true;
    while (ResultHandle result = NextResult(status)) {
        const ExecStatusType kind = PQresultStatus(result.get());
        if (ok && kind != PGRES_COMMAND_OK && kind != PGRES_TUPLES_OK) {
            status = ResultFailure(result.get());
            ok = false;
        }
    }
    return ok && !broken_;  // a timeout left its status
}

int SendStatement(PGconn* conn, const std::string& sql) {
    // The grammar separates statements only by ';', so a text without that
    // byte (in UTF-8, which KeepSettings holds) is one statement and goes by
    // the simple protocol, the cheaper one. Any other text goes by the
    // extended protocol, where the server refuses a second statement. Both
    // take one round trip.
    if (sql.find(';') == std::string::npos) {
        return PQsendQuery(conn, sql.c_str());
    }
    return PQsendQueryParams(conn, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0);
}

bool PostgresConnection::RestoreSession(RWDBStatus& status) {
    if (!conn_ || broken_ || PQstatus(conn_.get()) != CONNECTION_OK) {
        status = detail::NotConnected("postgresql: connection to server lost");
        return false;
    }
    switch (PQtransactionStatus(conn_.get())) {
        case PQTRANS_IDLE:
            break;
        case PQTRANS_INTRANS:
        case PQTRANS_INERROR:
            if (!RunOwn("ROLLBACK", status)) {
                return false;
            }
            break;
        default:  // a statement still running, or a broken session
            status = detail::NotConnected("postgresql: session busy or broken");
            return false;
    }
    return KeepSettings(status);
}

// DISCARD ALL but its DISCARD TEMP, in one round trip: caller text cannot
// make temp objects (it runs read-only), the kit drops its own temp tables,
// and its session functions stay. (DISCARD ALL itself cannot run in the
// implicit transaction of a multi-statement query.)
constexpr const char kResetSession[] =
    "CLOSE ALL; SET SESSION AUTHORIZATION DEFAULT; RESET ALL; DEALLOCATE ALL; UNLISTEN *; "
    "SELECT pg_advisory_unlock_all(); DISCARD PLANS; DISCARD SEQUENCES";

bool PostgresConnection::RunReset(bool rollback_first, RWDBStatus& status) {
    static const std::string with_rollback = std::string("ROLLBACK; ") + kResetSession;
    // RESET ALL takes back what the kit sets, too.
    if (RunOwn(rollback_first ? with_rollback.c_str() : kResetSession, status) &&
        KeepSettings(status)) {
        reset_due_ = false;
        return true;
    }
    return false;
}

bool PostgresConnection::ResetSession(RWDBStatus& status) {
    // Usually done already, with the rollback that ended the caller's
    // transaction.
    return reset_due_ ? RunReset(false, status) : KeepSettings(status);
}

int FailureCode(PGconn* conn, const PGresult* result) {
    if (PQstatus(conn) != CONNECTION_OK) {
        return RWDBStatus::kNotConnected;
    }
    // The server may still look connected when its goodbye arrives as the
    // statement's error.
    const char* severity =
        result ? PQresultErrorField(result, PG_DIAG_SEVERITY_NONLOCALIZED) : nullptr;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    const bool fatal =
        severity && (std::strcmp(severity, "FATAL") == 0 || std::strcmp(severity, "PANIC") == 0);
    const bool gone = state && (std::strncmp(state, "08", 2) == 0 ||  // connection exception
                                std::strncmp(state, "57P", 3) == 0);  // shutdown, terminate
    return fatal || gone ? RWDBStatus::kNotConnected : RWDBStatus::kServerError;
}

RWDBStatus PostgresConnection::ResultFailure(const PGresult* result) const {
    const int code = FailureCode(conn_.get(), result);
    const char* text = result ? PQresultErrorMessage(result) : "";
    return backend_.Failure(code, *text ? text : PQerrorMessage(conn_.get()));
}

void PostgresConnection::Arm() {
    deadline_ = detail::WaitDeadline(timeout_, call_deadline_);
}

bool AwaitResult(PGconn* conn, Deadline deadline) {
    // libpq would block in PQgetResult; wait on the socket ourselves, so the
    // bound holds whatever the server does (or does not do).
    while (PQisBusy(conn)) {
        const int wait_ms = detail::PollMs(deadline);
        if (wait_ms == 0) {
            return false;
        }
        pollfd ready{PQsocket(conn), POLLIN, 0};
        const int rc = poll(&ready, 1, wait_ms);
        if (rc < 0 && errno != EINTR) {
            break;  // PQgetResult reports the broken socket
        }
        if (rc > 0 && PQconsumeInput(conn) == 0) {
            break;
        }
    }
    return true;
}

ResultHandle PostgresConnection::NextResult(RWDBStatus& status) {
    PGconn* conn = conn_.get();
    if (!AwaitResult(conn, deadline_)) {
        // The session is closed, so the cancel cannot meet a later
        // statement: not waited for, the call's time is up.
        CancelOnServer(conn, std::chrono::steady_clock::now());
        broken_ = true;
        status = detail::NotConnected("postgresql: query timed out; cancelled, connection closed");
        return nullptr;
    }
    return ResultHandle(PQgetResult(conn));
}

void PostgresConnection::Drain() {
    if (deadline_ == Deadline::max()) {
        DrainResults(conn_.get());
        return;
    }
    RWDBStatus ignored;
    while (!broken_) {
        ResultHandle result = NextResult(ignored);
        if (!result) {
            return;
        }
        const ExecStatusType kind = PQresultStatus(result.get());
        if (kind == PGRES_COPY_IN || kind == PGRES_COPY_OUT || kind == PGRES_COPY_BOTH) {
            result.reset();
            DrainResults(conn_.get());  // never reached from statements; the plain path copes
            return;
        }
    }
}

void CancelOnServer(PGconn* conn, Deadline wait_until) {
    PGcancel* cancel = PQgetCancel(conn);
    if (cancel == nullptr) {
        return;
    }
    try {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> finished = done->get_future();
        // The helper owns the cancel object; it ends when the server closes
        // the request's connection, even after we stopped waiting for it.
        std::thread([cancel, done] {
            char error[256];
            PQcancel(cancel, error, sizeof error);
            PQfreeCancel(cancel);
            done->set_value();
        }).detach();
        finished.wait_until(wait_until);
    } catch (...) {
        // No memory or no thread: the statement is not cancelled, but the
        // session is closed anyway, which ends it at the server's next write.
        PQfreeCancel(cancel);
    }
}

void DrainResults(PGconn* conn) {
    while (PGresult* raw = PQgetResult(conn)) {
        ResultHandle result(raw);
        switch (PQresultStatus(raw)) {
            case PGRES_COPY_IN:
                PQputCopyEnd(conn, "not expected here");
                break;
            case PGRES_COPY_OUT: {
                char* row = nullptr;
                while (PQgetCopyData(conn, &row, 0) > 0) {
                    PQfreemem(row);
                }
                break;
            }
            case PGRES_COPY_BOTH:
                // Not reachable through the kit; give the session up.
                return;
            default:
                break;
        }
    }
}

}  // namespace rwdb::postgresql

namespace rwdb::detail {

std::unique_ptr<Backend> OpenPostgres(const OpenParams& params, RWDBStatus& status) {
    auto backend = std::make_unique<postgresql::PostgresBackend>(params);
    // One session proves the server, the database and the credentials.
    if (!backend->Connect(status, ConnectDeadline(std::chrono::milliseconds(0), Deadline::max()))) {
        return nullptr;
    }
    return backend;
}

}  // namespace rwdb::detail
