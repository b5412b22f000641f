// SQL pieces and row loops the device families share. Members hand the
// helpers a callable that builds their SQL, so that it runs inside the
// frame's catch-all (an allocation failure there is reported, not thrown).
#pragma once

#include <cstddef>
#include <limits>
#include <list>
#include <map>
#include <new>
#include <set>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

namespace commdb::device {

constexpr int kDevice = 1;  // maintype of a device
constexpr int kAttrVersion = 31;

// The join of a device's attributes (b) with its catalogue row (c): the row of
// its type whose version id its attribute 31 holds as decimal text. A text
// that is no integer converts to NULL and joins with nothing, so rows of other
// attributes and malformed versions never fail the statement.
extern const char kTypeJoinCondition[];

// " from <tbl_ResAttr> b, <tbl_DevType> c where ", qualified for the engine.
std::string TypeJoinFrom(COskCommDBInternal& engine);

// head, the caller's text escaped for a quoted literal, tail. The text goes in
// whole, so a NUL byte in it reaches the kit (which refuses the statement)
// instead of cutting the literal short the way a printf "%s" would.
std::string WithText(const std::string& head, const std::string& text, const std::string& tail);

// Appends the pieces of text between separators: an empty text gives none,
// a separator at the very end no empty last piece.
void SplitPieces(const std::string& text, char separator, std::list<std::string>& pieces);

// The member's texts, as a rule "<name>() failure!" and "<name>() error! ".
struct Texts {
    const char* failure;
    const char* error;
};

// body(result) runs the member's statement and keeps its result in result. A
// caught exception logs text and that result's status (an empty one when the
// statement had not run) and gives DBRC_FAILURE; a failed allocation goes on
// to the frame's catch-all, which reports it as such.
template <class Body>
int StatusOnException(CommDBFrame& frame, const char* text, Body&& body) {
    RWDBResult result;
    try {
        return body(result);
    } catch (const std::bad_alloc&) {
        throw;
    } catch (...) {
        frame.Log(text);
        frame.PrintStatus(result.status(), COMMDB_HERE);
        return static_cast<int>(DBRC_FAILURE);
    }
}

// What a list member does with the caller's list. Every form leaves it empty
// when the statement succeeds without a row.
struct ListFill {
    bool clear_first;
    bool restore_on_failure;  // a failed statement leaves what the caller had; else empty
    bool empty_on_exception;  // else an exception keeps what was read before it
};
constexpr ListFill kReplace{true, false, false};
constexpr ListFill kAppend{false, true, false};
constexpr ListFill kReplaceAll{true, false, true};
constexpr ListFill kAppendAll{false, false, true};

// Every row of the statement sql() builds, on a flagged lease, through
// take(reader) into out; the number of rows read, or a failure code.
template <class T, class Sql, class Take>
int ReadList(COskCommDBInternal& engine, Texts texts, Sql&& sql, ListFill fill, std::list<T>& out,
             Take&& take) {
    CommDBFrame frame(engine);
    return frame.Run(LeaseForm::kFlagged, texts.error, [&](RWDBConnection& conn) {
        if (fill.clear_first) {
            out.clear();
        }
        const std::size_t held = out.size();
        int rows = 0;
        try {
            rows = frame.ReadRows(conn, sql(), texts.failure, COMMDB_HERE,
                                  [&](RWDBReader& reader) { out.push_back(take(reader)); });
        } catch (...) {
            if (fill.empty_on_exception) {
                out.clear();
            }
            throw;
        }
        if (rows < 0) {
            out.resize(fill.restore_on_failure ? held : 0);
        } else if (rows == 0) {
            out.clear();
        }
        return rows;
    });
}

// The first row of the statement sql() builds, on a flagged lease, through
// row(reader): 1, or 0 without a row (a second row is never fetched).
template <class Sql, class Row>
int FirstRow(COskCommDBInternal& engine, Texts texts, Sql&& sql, Row&& row) {
    CommDBFrame frame(engine);
    return frame.Run(LeaseForm::kFlagged, texts.error, [&](RWDBConnection& conn) {
        return frame.ReadRows(conn, sql(), texts.failure, COMMDB_HERE, row, 1);
    });
}

// Rows of (device id, text) into out, the first value per device, keeping
// only the wanted devices (all when none is named). sql(wanted) builds the
// statement and fills wanted. A failure leaves out empty; a caught exception
// is logged with the statement's status.
template <class Sql>
int ReadValuesByDevice(COskCommDBInternal& engine, LeaseForm form, Sql&& sql,
                       const OnFailure& on_failure, const char* exception_text,
                       std::map<unsigned int, std::string>& out) {
    CommDBFrame frame(engine);
    return frame.Run(form, exception_text, [&](RWDBConnection& conn) {
        out.clear();
        return StatusOnException(frame, exception_text, [&](RWDBResult& result) {
            std::set<unsigned int> wanted;
            const std::string text = sql(wanted);
            const int rc = frame.ReadRows(
                conn, text, on_failure, COMMDB_HERE,
                [&](RWDBReader& reader) {
                    unsigned int id = 0;
                    RWCString value;
                    reader >> id >> value;
                    if (wanted.empty() || wanted.count(id) != 0) {
                        out.emplace(id, value.std());
                    }
                },
                std::numeric_limits<std::size_t>::max(), &result);
            if (rc < 0) {
                out.clear();
                return rc;
            }
            return static_cast<int>(out.size());
        });
    });
}

}  // namespace commdb::device
