// Helpers the SNMP parameter readers share: stored SNMPv3 identifiers, working
// copies of clear secrets, and the end-of-scope drop of a temporary id table.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <utility>

#include "dev_struct.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

namespace SNACC {
class AsnSnmpPara;
class AsnDefaultSnmpPara;
}  // namespace SNACC

namespace commdb {

// What both bulk readers log for an unusable bulk reader (the parameter
// reader too, by the same text).
constexpr const char* kBulkReaderError = "GetDevIPIfInfo: BulkReader error!";

// A column value cut to 16 bits.
inline unsigned short Cut16(int value) {
    return static_cast<unsigned short>(value);
}

// The decode buffer of a stored SNMPv3 identifier, terminating zero included.
constexpr std::size_t kSnmpDecodeBuffer = 765;

// The bytes of a stored SNMPv3 identifier: decodeString into the decode
// buffer, then its hex text into bytes. A stored text whose decoded form would
// not fit, that is not in the encoded form or whose hex text is not hex (odd
// length included) is refused: false with bytes empty.
bool DecodeStoredId(COskCommDBInternal& engine, const std::string& stored, std::string& bytes);

// The hex text of a column turned into bytes; false with bytes empty when it
// is not hex.
bool HexToBytes(COskCommDBInternal& engine, const std::string& hex, std::string& bytes);

// Overwrites the clear secrets of a record.
void WipeSecrets(stDevSNMPPara& record);
void WipeSecrets(COskCommDBInternal& engine, SNACC::AsnSnmpPara& para);

// Wipes and empties the records of a call that failed: the caller never
// receives them, so their clear secrets must not linger.
void WipeAndClear(std::list<stDevSNMPPara>& records);
void WipeAndClear(COskCommDBInternal& engine, std::list<SNACC::AsnDefaultSnmpPara>& records);

// A clear secret held only while a row is being filled; wiped on every path out.
class SecretCopy {
  public:
    SecretCopy() = default;
    ~SecretCopy();
    SecretCopy(const SecretCopy&) = delete;
    SecretCopy& operator=(const SecretCopy&) = delete;
    std::string& text() { return text_; }
    void Wipe();

  private:
    std::string text_;
};

// Runs sql into a bulk reader bound to columns and hands every row of every
// fetch to row(rows, index). 0, or a negative code once the failure is logged:
// a failed statement by log_failed(code) and DBRC_DB_ERROR unless the code is
// negative (the kit's codes are positive: a failure must never read as a
// count); an invalid reader or a failed fetch by the failure triple of
// reader_text and DBRC_DB_ERROR.
template <class LogFailed, class Row>
int ReadBulkRows(COskCommDBInternal& engine, CommDBFrame& frame, RWDBConnection& conn,
                 const std::string& sql, std::initializer_list<Column> columns,
                 const char* reader_text, LogFailed&& log_failed, Row&& row) {
    RWDBBulkReader reader;
    const int executed = engine.ExecuteSql(&conn, sql, reader);
    if (executed != 0) {
        log_failed(executed);
        return executed < 0 ? executed : DBRC_DB_ERROR;
    }
    BulkRows rows(reader, columns);
    if (!reader.isValid()) {
        frame.LogFailure(reader_text, sql, reader.status(), COMMDB_HERE);
        return DBRC_DB_ERROR;
    }
    for (std::size_t fetched = rows.Fetch(); fetched > 0; fetched = rows.Fetch()) {
        for (std::size_t index = 0; index < fetched; ++index) {
            row(rows, index);
        }
    }
    if (rows.Failed()) {
        frame.LogFailure(reader_text, sql, reader.status(), COMMDB_HERE);
        return DBRC_DB_ERROR;
    }
    return 0;
}

// Runs the action when the scope ends, on every path out; an exception from
// the action is swallowed (it may run while another one unwinds).
template <class Action>
class OnScopeExit {
  public:
    explicit OnScopeExit(Action action) : action_(std::move(action)) {}
    ~OnScopeExit() {
        try {
            action_();
        } catch (...) {
        }
    }
    OnScopeExit(const OnScopeExit&) = delete;
    OnScopeExit& operator=(const OnScopeExit&) = delete;

  private:
    Action action_;
};

}  // namespace commdb
