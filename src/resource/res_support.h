// What the group, bulk-record, maintainer and by-device readers share: a
// member skeleton whose codes each member picks, and the test of a maintainer
// id text.
#pragma once

#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

namespace commdb {

// The codes a member gives when it is not initialised, when the pool gives
// no connection, and when an exception is caught (a failed allocation too).
struct MemberCodes {
    int not_ready = DBRC_FAILURE;
    int no_connection = DBRC_FAILURE;
    int exception = DBRC_FAILURE;
};

// Runs body() and gives its result; a caught exception is logged with text as
// log says and gives failed. Nothing is thrown.
template <class Body>
int Catching(CommDBFrame& frame, int failed, const char* text, ExceptionLog log, Body&& body) {
    bool returned = false;
    const int rc = frame.CatchAll(text, log, [&] {
        const int result = body();
        returned = true;
        return result;
    });
    return returned ? rc : failed;
}

// Guard, lease, catch-all: body(conn) gives the member's result, which is
// returned as it is.
template <class Body>
int RunMember(COskCommDBInternal& engine, CommDBFrame& frame, LeaseForm form, MemberCodes codes,
              const char* exception_text, ExceptionLog log, Body&& body) {
    if (!frame.Ready()) {
        return codes.not_ready;
    }
    return Catching(frame, codes.exception, exception_text, log, [&] {
        RWDBConnection* conn = nullptr;
        GuardConn guard(conn, engine.GetDBConnMgr(), form == LeaseForm::kFlagged);
        return conn == nullptr ? codes.no_connection : body(*conn);
    });
}

// The members that run on their caller's connection: guard (not_ready), a
// NULL connection (DBRC_BAD_ARGUMENT), then body() under Catching with the
// error pair of "<text> <file> : <line>" and DBRC_DB_ERROR for an exception.
template <class Body>
int RunOnCallersConnection(CommDBFrame& frame, const RWDBConnection* conn, int not_ready,
                           const char* exception_text, SourcePos pos, Body&& body);

// The exception text of the members that name the source position:
// "<text> <file> : <line>"; "" when memory runs out.
std::string ExceptionText(const char* text, SourcePos pos) noexcept;

// True when text is a comma-separated list of decimal ints (a sign allowed,
// blanks around each piece ignored), at least one; the only maintainer id
// texts that go into a statement.
bool IsIdListText(const std::string& text);

template <class Body>
int RunOnCallersConnection(CommDBFrame& frame, const RWDBConnection* conn, int not_ready,
                           const char* exception_text, SourcePos pos, Body&& body) {
    if (!frame.Ready()) {
        return not_ready;
    }
    if (conn == nullptr) {
        return DBRC_BAD_ARGUMENT;
    }
    const std::string text = ExceptionText(exception_text, pos);
    return Catching(frame, DBRC_DB_ERROR, text.c_str(), ExceptionLog::kErrorPair, body);
}

}  // namespace commdb
