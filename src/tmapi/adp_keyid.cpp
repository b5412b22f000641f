// Adapter key-id maps: fetched from the access-management API on every
// request and regrouped; the engine keeps no copy.
#include <sstream>

#include "osk_commdb_internal.h"
#include "start_log.h"
#include "zem/zem_api.h"

namespace {

// Splits the per-NE-type key-id maps of the access-management API into two groups, type 2 and
// everything else, and hands callers one group or both. ConvertKeyIDToAdp does the split for both
// members that fetch the maps: initQORSAdpKeyID only logs the type 2 group, while GetAdpKeyID
// gives back what its enum argument selects.
std::string StrMapToString(std::map<std::string, std::string>::const_iterator first,
                           std::map<std::string, std::string>::const_iterator end,
                           const std::string& title) {
    std::ostringstream text;
    text << title << "\n";
    for (; first != end; ++first) {
        text << first->first << "->" << first->second << ";";
    }
    return text.str();
}

}  // namespace

// Both groups are stored even when no source type feeds them, so a lookup finds an empty map
// rather than none. With source types 1, 2 and 5, type 2 fills its own group and the other one
// holds just the keys of 5.
void COskCommDBInternal::ConvertKeyIDToAdp(const NeTypeKeyIDMap& source, SAdpKeyIDMap& out) {
    out.clear();
    std::map<std::string, std::string> type2;
    std::map<std::string, std::string> other;
    for (const auto& [ne_type, keys] : source) {
        // Maps of several other NE types are not merged: the highest type id wins.
        (ne_type == 2 ? type2 : other) = keys;
    }
    out[COskCommDBEngine::ADP_KEYID_NE_TYPE_2] = std::move(type2);
    out[COskCommDBEngine::ADP_KEYID_OTHER] = std::move(other);
}

int COskCommDBInternal::initQORSAdpKeyID() {
    if (!ZEMAPI::IsInitSuccess()) {
        commdb::WriteStartLine(m_objDebugKit, "initQORSAdpKeyID() error! ", 3);
        return -1;
    }
    SAdpKeyIDMap maps;
    ConvertKeyIDToAdp(ZEMAPI::Instance()->GetMapKeyID(), maps);
    const auto& type2 = maps[COskCommDBEngine::ADP_KEYID_NE_TYPE_2];
    commdb::WriteStartLine(
        m_objDebugKit, StrMapToString(type2.begin(), type2.end(), "tmpSAdpKeyIDMap[iByNeTypeID]"),
        3);
    return 0;
}

void COskCommDBInternal::GetAdpKeyID(COskCommDBEngine::_EAdpKeyID which, SAdpKeyIDMap& out) {
    SAdpKeyIDMap maps;
    ConvertKeyIDToAdp(ZEMAPI::Instance()->GetMapKeyID(), maps);
    out.clear();
    if (which == COskCommDBEngine::ADP_KEYID_ALL) {
        out = std::move(maps);
        return;
    }
    // A selector that matches no group leaves out empty.
    const auto it = maps.find(which);
    if (it != maps.end()) {
        out.insert(*it);
    }
}
