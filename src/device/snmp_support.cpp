/*
 * Turns stored identifiers back into bytes and overwrites clear secrets before their memory is
 * released. Decoding runs in two stages, stored text to hex and hex to bytes. The list wipes go
 * through the single-record overloads, so the secret columns are named once per record type.
 */
#include "snmp_support.h"

#include "asn1/commdb.h"
#include "snmp/snmp_string.h"
#include "zem/zem_utility.h"

namespace commdb {

bool DecodeStoredId(COskCommDBInternal& engine, const std::string& stored, std::string& bytes) {
    bytes.clear();
    char decoded[kSnmpDecodeBuffer] = {};
    const int length = decodeString(reinterpret_cast<const unsigned char*>(stored.data()),
                                    stored.size(), decoded, sizeof decoded);
    // Tested before the cast below, where a negative length would turn into a huge size. A length
    // of zero goes on as empty hex text.
    if (length < 0) {
        return false;
    }
    return HexToBytes(engine, std::string(decoded, static_cast<std::size_t>(length)), bytes);
}

bool HexToBytes(COskCommDBInternal& engine, const std::string& hex, std::string& bytes) {
    bytes.clear();
    return engine.ConvertHexStringToString(hex, bytes) == 0;
}

void WipeSecrets(stDevSNMPPara& record) {
    ZEMUtility::ResetString(record.strCol17, record.strCol19, record.strCol4, record.strCol3);
}

void WipeAndClear(std::list<stDevSNMPPara>& records) {
    for (stDevSNMPPara& record : records) {
        WipeSecrets(record);
    }
    // Erasing frees the strings without overwriting them, so the loop has to come first.
    records.clear();
}

void WipeAndClear(COskCommDBInternal& engine, std::list<SNACC::AsnDefaultSnmpPara>& records) {
    for (SNACC::AsnDefaultSnmpPara& record : records) {
        if (record.snmpPara != nullptr) {
            WipeSecrets(engine, *record.snmpPara);
        }
    }
    records.clear();
}

void WipeSecrets(COskCommDBInternal& engine, SNACC::AsnSnmpPara& para) {
    engine.ResetAsnOcts(para.col3);
    engine.ResetAsnOcts(para.col4);
    engine.ResetAsnOcts(para.col17);
    engine.ResetAsnOcts(para.col19);
}

SecretCopy::~SecretCopy() {
    Wipe();
}

void SecretCopy::Wipe() {
    ZEMUtility::ResetString(text_);
}

}  // namespace commdb
