/*
 * Builds SQL text, lends fetch buffers to bulk reads and logs failed database calls. FormatSqlArgs
 * matches each argument to its directive and throws before a malformed statement can reach a
 * connection. A BulkRows draws one buffer per column from a stock held per thread, binds them to
 * its reader in column order and returns them in its destructor. The frame's log methods end in
 * the engine's debug kit or its status printer, and LogException swallows whatever they throw so
 * that a result code still gets back.
 */
#include "query_frame.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <stdexcept>
#include <utility>

#include "log/norv_output.h"

namespace commdb {

// One pass over the format, with next counting the arguments used so far. FormatSql ends its array
// with an extra SqlArg(0) so that it is never empty; count leaves that entry out.
std::string FormatSqlArgs(std::string_view format, const SqlArg* args, std::size_t count) {
    std::string text;
    text.reserve(format.size() + 16 * count);
    std::size_t next = 0;
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') {
            text += format[i];
            continue;
        }
        // A '%' at the very end becomes '\0', which the check below refuses, so nothing is read
        // past the format.
        const char directive = i + 1 < format.size() ? format[++i] : '\0';
        if (directive == '%') {
            text += '%';
            continue;
        }
        // The test against count must come before args[next], or a surplus directive would read
        // past the counted arguments.
        if ((directive != 'd' && directive != 's') || next == count ||
            args[next].IsText() != (directive == 's')) {
            throw std::invalid_argument("FormatSql: arguments do not match the format");
        }
        const SqlArg& arg = args[next++];
        if (arg.IsText()) {
            text += arg.Text();
        } else {
            text += std::to_string(arg.Number());
        }
    }
    // For "%s" with two texts, next ends at 1 while count is 2.
    if (next != count) {
        throw std::invalid_argument("FormatSql: more arguments than directives");
    }
    return text;
}

int Atoi(const char* text) {
    // strtoll reads what atoi reads and saturates instead of overflowing.
    const long long value = std::strtoll(text, nullptr, 10);
    // The clamp works in long long, before the cast can lose bits: "4294967295" gives 2147483647
    // here, while SqlInt turns that id into -1.
    return static_cast<int>(std::clamp<long long>(value, INT_MIN, INT_MAX));
}

namespace {

// Fetch buffers a thread's reads have given back, for its next reads. Bounded
// in number, and a text longer than kKeptText gives its room up: a thread
// keeps what its widest read used (the 17 columns of a node read: about 100 kB), at
// most 32 buffers of each kind (about 1 MB).
struct BufferStock {
    static constexpr std::size_t kKept = 32;
    static constexpr std::size_t kKeptText = 128;

    std::vector<std::unique_ptr<RWDBTBuffer<int>>> ints;
    std::vector<std::unique_ptr<RWDBTBuffer<RWCString>>> texts;

    // A reused buffer can still hold values of an earlier read, so its rows mean nothing until a
    // fetch has filled them.
    template <class T>
    static std::unique_ptr<RWDBTBuffer<T>> Take(
        std::vector<std::unique_ptr<RWDBTBuffer<T>>>& from) {
        if (from.empty()) {
            return std::make_unique<RWDBTBuffer<T>>(BulkRows::kFetchRows);
        }
        std::unique_ptr<RWDBTBuffer<T>> buffer = std::move(from.back());
        from.pop_back();
        return buffer;
    }
    // Called from a destructor, so it must not allocate: it pushes only into room already
    // reserved. A buffer that is not taken stays with the caller's pointer and is freed with it.
    template <class T>
    static void Give(std::vector<std::unique_ptr<RWDBTBuffer<T>>>& to,
                     std::unique_ptr<RWDBTBuffer<T>>& buffer) noexcept {
        if (to.size() < kKept && to.capacity() > to.size()) {
            to.push_back(std::move(buffer));
        }
    }
};

BufferStock& Stock() {
    thread_local BufferStock stock;
    return stock;
}

}  // namespace

// Columns must be listed in the order of the select list, because each << binds the next one.
BulkRows::BulkRows(RWDBBulkReader& reader, std::vector<Column> columns)
    : reader_(reader), kinds_(std::move(columns)) {
    BufferStock& stock = Stock();
    // Reserved here, where a failed allocation may still throw, so that Give later finds room
    // without allocating.
    stock.ints.reserve(BufferStock::kKept);
    stock.texts.reserve(BufferStock::kKept);
    slot_.reserve(kinds_.size());
    for (Column kind : kinds_) {
        if (kind == Column::kInt) {
            // Each kind is numbered separately: columns int, text, int get slots 0, 0, 1.
            slot_.push_back(ints_.size());
            // The empty entry comes first, so if the vector cannot grow, no buffer has left the
            // stock yet.
            ints_.push_back(nullptr);
            ints_.back() = BufferStock::Take(stock.ints);
            reader_ << *ints_.back();
        } else {
            slot_.push_back(texts_.size());
            texts_.push_back(nullptr);
            texts_.back() = BufferStock::Take(stock.texts);
            reader_ << *texts_.back();
        }
    }
}

// The reader must not fetch again after this, since its buffers may by then serve another read or
// be freed.
BulkRows::~BulkRows() {
    BufferStock& stock = Stock();
    for (auto& buffer : ints_) {
        BufferStock::Give(stock.ints, buffer);
    }
    for (auto& buffer : texts_) {
        for (std::size_t i = 0; i < buffer->entries(); ++i) {
            std::string& text = (*buffer)[i].std();
            if (text.capacity() > BufferStock::kKeptText) {
                // Swapping with an empty string releases the room; clear() would keep the
                // capacity.
                std::string().swap(text);
            }
        }
        BufferStock::Give(stock.texts, buffer);
    }
}

std::size_t BulkRows::Fetch() {
    return reader_();
}

}  // namespace commdb

// Tells only whether a pool exists. A pool without a free connection passes here and shows up in
// Run as a null lease.
bool CommDBFrame::Ready() const {
    if (engine_.GetDBConnMgr() != nullptr) {
        return true;
    }
    engine_.TraceNotInitialised();
    return false;
}

void CommDBFrame::LogFailure(const commdb::OnFailure& on_failure, const std::string& sql,
                             const RWDBStatus& status, commdb::SourcePos pos) {
    if (on_failure.text != nullptr) {  // NULL: the member logs no text of its own
        if (on_failure.error_too) {
            Kit().Error(on_failure.text, "");
        }
        if (on_failure.level == 3) {
            Log(on_failure.text);
        } else {
            Kit().RunLog(on_failure.level, "%s", on_failure.text);
        }
    }
    if (on_failure.echo_sql) {
        // The SQL goes in as an argument, not as the format, because a pattern such as like
        // '%a_b%' contains percent signs.
        Kit().RunLog(3, "%s", sql.c_str());
    }
    PrintStatus(status, pos);
}

void CommDBFrame::LogException(const char* text, commdb::ExceptionLog log) noexcept {
    try {
        // Both tests exclude one value, so kErrorPair passes both and Error comes first.
        if (log != commdb::ExceptionLog::kRunLog) {
            Kit().Error(text, "");
        }
        if (log != commdb::ExceptionLog::kError) {
            Log(text);
        }
    } catch (...) {
        // The result code still tells the caller.
    }
}

void CommDBFrame::Log(const std::string& text) {
    Kit().RunLog(text, 3, "");
}

void CommDBFrame::PrintStatus(const RWDBStatus& status, commdb::SourcePos pos) {
    engine_.PrintRunLog(status, pos.file, pos.line);
}
