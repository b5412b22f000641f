// Bulk insert: COPY ... FROM STDIN in text format, sent in chunks.
#include <poll.h>

#include <cerrno>
#include <charconv>

#include "internal.h"

namespace rwdb::postgresql {
namespace {

constexpr size_t kChunkBytes = 256 * 1024;
// The smallest fill of a temp table that is analysed after its COPY.
constexpr size_t kAnalyzeRows = 5000;

// COPY's text-format escape of c, or null when c goes as it is.
const char* Escape(char c) {
    switch (c) {
        case '\\':
            return "\\\\";
        case '\n':
            return "\\n";
        case '\r':
            return "\\r";
        case '\t':
            return "\\t";
        default:
            return nullptr;
    }
}

// The runs between escapes go in whole: most texts have none.
void AppendEscaped(std::string& out, const std::string& text) {
    size_t plain = 0;  // text[plain, i) is not yet in out
    for (size_t i = 0; i < text.size(); ++i) {
        if (const char* escape = Escape(text[i])) {
            out.append(text, plain, i - plain);
            out += escape;
            plain = i + 1;
        }
    }
    out.append(text, plain, std::string::npos);
}

void AppendRow(std::string& out, const std::vector<detail::BulkColumn>& columns, size_t row) {
    for (size_t c = 0; c < columns.size(); ++c) {
        if (c > 0) {
            out += '\t';
        }
        const detail::BulkColumn& column = columns[c];
        if (column.ints ? column.ints->isNull(row) : column.texts->isNull(row)) {
            out += "\\N";
        } else if (column.ints) {
            char digits[16];
            const auto end = std::to_chars(digits, digits + sizeof digits, (*column.ints)[row]).ptr;
            out.append(digits, end);
        } else {
            AppendEscaped(out, (*column.texts)[row].std());
        }
    }
    out += '\n';
}

}  // namespace

template <class Put>
bool PostgresConnection::Send(PGconn* conn, bool& timed_out, Put&& put) {
    while (true) {
        const int rc = put();
        if (rc == 1) {
            return true;
        }
        if (rc < 0) {
            return false;
        }
        // Full buffers: wait until the socket takes more (reading what the
        // server says meanwhile, so that neither side waits for the other).
        const int wait_ms = detail::PollMs(deadline_);
        if (wait_ms == 0) {
            timed_out = true;
            return false;
        }
        pollfd ready{PQsocket(conn), POLLIN | POLLOUT, 0};
        if (poll(&ready, 1, wait_ms) < 0 && errno != EINTR) {
            return false;
        }
        if (((ready.revents & POLLIN) != 0 && PQconsumeInput(conn) == 0) || PQflush(conn) < 0) {
            return false;
        }
    }
}

RWDBStatus PostgresConnection::BulkInsert(const std::string& table,
                                          const std::vector<detail::BulkColumn>& columns,
                                          size_t rows) {
    if (!conn_ || PQstatus(conn_.get()) != CONNECTION_OK || broken_) {
        return detail::NotConnected("postgresql: connection to server lost");
    }
    RWDBStatus kept;
    if (!KeepSettings(kept)) {
        return kept;  // COPY reads its data in the client encoding
    }
    PGconn* conn = conn_.get();
    const std::string copy = "COPY " + table + " FROM STDIN";
    Arm();
    RWDBStatus status;
    ResultHandle start = SendStatement(conn, copy) ? NextResult(status) : nullptr;
    if (broken_) {
        return status;
    }
    if (PQresultStatus(start.get()) != PGRES_COPY_IN) {
        status = ResultFailure(start.get());
        start.reset();
        Drain();
        return status;
    }
    start.reset();
    std::string chunk;
    chunk.reserve(kChunkBytes + 4096);
    bool sent = true;
    // Without blocking while the rows go out: a server that stops reading
    // must not hold the call past its bound.
    PQsetnonblocking(conn, 1);
    bool timed_out = false;
    for (size_t row = 0; row < rows && sent; ++row) {
        AppendRow(chunk, columns, row);
        if (chunk.size() >= kChunkBytes || row + 1 == rows) {
            // libpq grows its buffer rather than refuse a chunk, so a server
            // that stops reading is only seen by flushing each chunk out.
            sent =
                Send(conn, timed_out,
                     [&] {
                         return PQputCopyData(conn, chunk.data(), static_cast<int>(chunk.size()));
                     }) &&
                Send(conn, timed_out, [&] { return PQflush(conn) == 0 ? 1 : 0; });
            chunk.clear();
        }
    }
    // A failed send aborts the COPY: none of its rows go in.
    if (!timed_out && !Send(conn, timed_out, [&] {
            return PQputCopyEnd(conn, sent ? nullptr : "bulk insert aborted");
        })) {
        sent = false;
    }
    if (!timed_out) {
        Send(conn, timed_out, [&] { return PQflush(conn) == 0 ? 1 : 0; });
    }
    PQsetnonblocking(conn, 0);
    if (timed_out) {
        CancelOnServer(conn, std::chrono::steady_clock::now());
        broken_ = true;
        return detail::NotConnected(
            "postgresql: bulk insert timed out; cancelled, connection closed");
    }
    ResultHandle end = NextResult(status);
    if (broken_) {
        return status;
    }
    if (PQresultStatus(end.get()) != PGRES_COMMAND_OK) {
        status = ResultFailure(end.get());
    } else if (!sent) {
        status = ResultFailure(nullptr);
    }
    end.reset();
    Drain();
    // Temp tables get no statistics from autovacuum: without them the planner
    // takes a large id list for a few hundred rows and loops over it (a join
    // of 100 000 ids: 1.2 s against 0.15 s, for an ANALYZE of 23 ms). Below
    // a few thousand rows that loop is the better plan anyway (the ANALYZE
    // would cost about 1 ms of a call of a few ms), so small fills go without.
    if (status.isValid() && rows >= kAnalyzeRows && table.rfind("\"#", 0) == 0) {
        RWDBStatus ignored;
        if (PQsendQuery(conn, ("ANALYZE " + table).c_str())) {
            NextResult(ignored);
            Drain();
        }
    }
    return status;
}

}  // namespace rwdb::postgresql
