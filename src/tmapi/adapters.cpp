// Identifier forms: device ids, resource DNs, node ids, FDNs, object ids and
// submap ids, converted mostly by the resource-ID converter.
#include <charconv>
#include <cstdlib>

#include "asn1/commdb.h"

#include "osk_commdb_internal.h"
#include "query_frame.h"
#include "resid/product_resource_id_convert.h"
#include "win/win_compat.h"
#include "zem/zem_api.h"
#include "zem/zem_utility.h"

namespace {

// Converts identifiers from one form to another by handing most of the work to the converter or to
// ZEMAPI, and builds DN tests and SQL conditions round the converter's separator. Calls made
// through WithConverter pass the ready check first and then need a non-null converter; otherwise
// they return DBRC_FAILURE before the output is touched. The separator and local NM getters skip
// the ready check and return an empty string without a converter, which the DN tests read as "no
// nesting". The acquire load makes writes done before a matching release store of the pointer
// visible here.
NORVsac::ProductResourceIDConvert* Converter() {
    return COskCommDBInternal::m_objResIDConvert.load(std::memory_order_acquire);
}

// Runs a converter call behind the not-initialised guard; a converter that was
// never obtained fails the same way.
template <class Call>
int WithConverter(COskCommDBInternal& engine, Call&& call) {
    if (!CommDBFrame(engine).Ready()) {
        return DBRC_FAILURE;
    }
    // Loaded once into a local, so the null test and the call use the same pointer even if the
    // atomic changes in between.
    NORVsac::ProductResourceIDConvert* converter = Converter();
    return converter == nullptr ? DBRC_FAILURE : call(*converter);
}

}  // namespace

// A node id is treated as a resource DN: this and AdpFDN2NodeID both use the converter's ResDN
// calls.
int COskCommDBInternal::AdpNodeID2FDN(const std::string& nodeID, std::string& fdn) {
    return WithConverter(*this, [&](auto& c) { return c.AdpResDN2FDN(nodeID, fdn); });
}

int COskCommDBInternal::AdpDevID2FDN(unsigned int devID, std::string& fdn) {
    return WithConverter(*this, [&](auto& c) { return c.AdpDevID2FDN(devID, fdn); });
}

int COskCommDBInternal::AdpFDN2DevID(const std::string& fdn, unsigned int& devID) {
    return WithConverter(*this, [&](auto& c) { return c.AdpFDN2DevID(fdn, devID); });
}

int COskCommDBInternal::AdpFDN2NodeID(const std::string& fdn, std::string& nodeID) {
    return WithConverter(*this, [&](auto& c) { return c.AdpFDN2ResDN(fdn, nodeID); });
}

int COskCommDBInternal::AdpResDN2DevID(const std::string& resDN, unsigned int& devID) {
    return WithConverter(*this, [&](auto& c) { return c.AdpResDN2DevID(resDN, devID); });
}

int COskCommDBInternal::AdpDevID2ResDN(const unsigned int& devID, std::string& resDN) {
    return WithConverter(*this, [&](auto& c) { return c.AdpDevID2ResDN(devID, resDN); });
}

// Text without an 'S' and a bare "S" both give 0; only the log line tells them apart.
int COskCommDBInternal::AdpSubmapID2ObjID(const std::string& submapID) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    // The 'S' may stand anywhere, so "12S" passes and yields 2. Empty text stops here, which keeps
    // the + 1 below inside the string.
    if (submapID.find('S') == std::string::npos) {
        m_objDebugKit.RunLog(1, "AdpSubmapID2ObjID(%s) find S Failed!", submapID.c_str());
        return 0;
    }
    // Whatever the first character is, the number starts after it.
    return commdb::Atoi(submapID.c_str() + 1);
}

std::string COskCommDBInternal::AdpObjID2SubmapID(const int& objID) {
    // At most "S-2147483648": the 20-character bound never cuts, and every
    // node row needs one, so no printf here.
    char text[21] = {'S'};
    // to_chars writes no terminator, so the length comes from the returned end: 42 gives "S42" and
    // end - text is 3.
    char* end = std::to_chars(text + 1, text + sizeof text, objID).ptr;
    return std::string(text, static_cast<std::size_t>(end - text));
}

std::string COskCommDBInternal::INT2STR(int value) {
    char text[21] = {};
    _itoa(value, text, 10);
    return text;
}

int COskCommDBInternal::AdpLinkLRDN2LRObj(int objType, const std::string& fdn, int objID,
                                          std::string& out) {
    if (objType == 1) {
        out = AdpObjID2SubmapID(objID);
        return 0;
    }
    // Copied first so that out still holds the FDN when the conversion fails without writing.
    out = fdn;
    // A rejected FDN is reported, not passed off as a node id.
    return AdpFDN2NodeID(fdn, out);
}

int COskCommDBInternal::AdpCombineDevType(unsigned short devTypeID, int versionID,
                                          unsigned int& combined) {
    // Without a successful ZEMAPI init, Instance() is not called and the log below shows -1 as the
    // code.
    const int code = ZEMAPI::IsInitSuccess()
                         ? ZEMAPI::Instance()->CombineDevType(devTypeID, versionID, combined)
                         : -1;
    if (code == 0) {
        return 0;
    }
    m_objDebugKit.RunLog(2, "AdpCombineDevType(DevTypeID=%d VersionID=%d) Failed(%d)!", devTypeID,
                         versionID, code);
    return -1;
}

// Failures are reported by the return value alone; unlike AdpCombineDevType, nothing is logged.
int COskCommDBInternal::AdpSplitDevType(const unsigned int& combined, unsigned short& devTypeID,
                                        int& versionID) {
    if (!ZEMAPI::IsInitSuccess()) {
        return -1;
    }
    return ZEMAPI::Instance()->SplitDevType(combined, devTypeID, versionID) == 0 ? 0 : -1;
}

std::string COskCommDBInternal::GetNEDNSeparator() const {
    NORVsac::ProductResourceIDConvert* converter = Converter();
    return converter == nullptr ? std::string() : converter->GetNEDNSeparator();
}

std::string COskCommDBInternal::GetLocalNM() const {
    NORVsac::ProductResourceIDConvert* converter = Converter();
    return converter == nullptr ? std::string() : converter->GetLocalNM();
}

bool COskCommDBInternal::IsDevResDN(const std::string& dn) {
    const std::string separator = GetNEDNSeparator();
    // Searching for an empty string succeeds at position 0, so without the first test a missing
    // separator would make every DN look nested.
    return separator.empty() || dn.find(separator) == std::string::npos;
}

std::string COskCommDBInternal::GetDevResDN(const std::string& dn) {
    const std::string separator = GetNEDNSeparator();
    // When the separator does not occur, find returns npos and substr keeps the whole DN. An empty
    // separator would be found at 0 and cut the DN to nothing.
    return separator.empty() ? dn : dn.substr(0, dn.find(separator));
}

bool COskCommDBInternal::IsParentDN(const std::string& parent, const std::string& child) {
    if (child == parent) {
        return true;
    }
    // Only a prefix counts: a parent that turns up in the middle of another DN
    // is not an ancestor.
    const std::string separator = GetNEDNSeparator();
    // The separator must follow the prefix, so "NE=1" is no parent of "NE=12". The size test also
    // keeps the position in the last compare within child, where compare would otherwise throw.
    return !separator.empty() && child.size() >= parent.size() + separator.size() &&
           child.compare(0, parent.size(), parent) == 0 &&
           child.compare(parent.size(), separator.size(), separator) == 0;
}

// Mode 0 matches the DN and what lies below it, 1 only the DN itself, and other values only what
// lies below.
void COskCommDBInternal::ConvertResDNtoSqlStr(const std::string& dn, std::string& out, int mode,
                                              const std::string& column) {
    const std::string separator = GetNEDNSeparator();
    const std::string equal =
        " " + column + " = '" + ZEMUtility::FiltSql(dn, ZEMUtility::ESC_NORMAL) + "' ";
    // In a LIKE pattern the DN's own wildcards need escaping too, and the escape clause has to
    // follow the pattern.
    const std::string inside = " " + column + " like '" +
                               ZEMUtility::FiltSql(dn, ZEMUtility::ESC_LIKE) + separator + "%' " +
                               ZEMUtility::getEscapeString();
    switch (mode) {
        case 0:
            // The two conditions are joined by a bare "or", so a caller that adds an "and" has to
            // put parentheses round the result.
            out = " " + column + " = '" + ZEMUtility::FiltSql(dn, ZEMUtility::ESC_NORMAL) + "' or" +
                  inside;
            break;
        case 1:
            out = equal;
            break;
        default:
            out = inside;
            break;
    }
}

void COskCommDBInternal::GetNodeID(const AsnDistinguishedResource& res, std::string& nodeID) {
    if (res.nodeID != nullptr && res.nodeID->Len() > 0) {
        nodeID = res.nodeID->data();
        return;
    }
    m_objDebugKit.RunLog("GetNodeID error! resDN not exist.", 3, "");
    // Cleared so that the caller's earlier value cannot pass for this record's node id.
    nodeID.clear();
}

void COskCommDBInternal::GetAsnNodeIDRes(AsnDistinguishedResource* res, const std::string& nodeID) {
    if (res == nullptr) {
        return;
    }
    // An existing octet string is reused and overwritten; one is allocated only when the record
    // has none.
    if (res->nodeID == nullptr) {
        res->nodeID = new SNACC::AsnOcts;
    }
    res->nodeID->Set(nodeID.data(), nodeID.size());
    m_objDebugKit.RunLog("GetAsnNodeIDRes notice! resid not set.", 3, "");
}
