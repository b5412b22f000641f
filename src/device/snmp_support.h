// Helpers the SNMP parameter readers share: stored SNMPv3 identifiers, working
// copies of clear secrets, and the end-of-scope drop of a temporary id table.
#pragma once

#include <cstddef>
#include <list>
#include <string>
#include <utility>

#include "dev_struct.h"
#include "osk_commdb_internal.h"

namespace SNACC {
class AsnSnmpPara;
class AsnDefaultSnmpPara;
}  // namespace SNACC

namespace commdb {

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
