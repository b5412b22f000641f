// SQL pieces and row loops the device families share.
#pragma once

#include <cstddef>
#include <list>
#include <map>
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

// A member's failure and exception texts.
struct Texts {
    std::string failure;
    std::string error;
};
Texts Named(const std::string& member);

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

// Every row of sql, on a flagged lease, through take(reader) into out; the
// number of rows read, or DBRC_FAILURE.
template <class T, class Take>
int ReadList(COskCommDBInternal& engine, const Texts& texts, const std::string& sql, ListFill fill,
             std::list<T>& out, Take&& take) {
    CommDBFrame frame(engine);
    return frame.Run(LeaseForm::kFlagged, texts.error.c_str(), [&](RWDBConnection& conn) {
        if (fill.clear_first) {
            out.clear();
        }
        const std::size_t held = out.size();
        int rows = 0;
        try {
            rows = frame.ReadRows(conn, sql, texts.failure.c_str(), COMMDB_HERE,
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

// body(result) runs the member's statement and keeps its result in result. A
// caught exception logs text and that result's status (an empty one when the
// statement had not run) and gives DBRC_FAILURE.
template <class Body>
int StatusOnException(CommDBFrame& frame, const char* text, Body&& body) {
    RWDBResult result;
    try {
        return body(result);
    } catch (...) {
        frame.Log(text);
        frame.PrintStatus(result.status(), COMMDB_HERE);
        return static_cast<int>(DBRC_FAILURE);
    }
}

// Rows of (device id, text) into out, the first value per device, keeping
// only the wanted devices (all when none is named). A failure leaves out
// empty; a caught exception is logged with the statement's status.
int ReadValuesByDevice(COskCommDBInternal& engine, LeaseForm form, const std::string& sql,
                       const OnFailure& on_failure, const char* exception_text,
                       const std::set<unsigned int>& wanted,
                       std::map<unsigned int, std::string>& out);

}  // namespace commdb::device
