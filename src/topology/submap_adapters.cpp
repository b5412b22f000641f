// Identifier adapters answered from the submap rows: submap id <-> FDN and
// view, and a link end in the caller's form -> its stored FDN.
#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"

int COskCommDBInternal::AdpSubmapID2FDN(const std::string& submapID, std::string& fdn,
                                        int& viewID) {
    fdn.clear();
    viewID = -1;
    std::list<SubmapStruct> submaps;
    GetSubmapsByID(0, {submapID}, submaps);  // a failed query finds nothing too
    if (submaps.empty()) {
        m_objDebugKit.RunLog(1, "AdpSubmapID2FDN(%s) Failed!", submapID.c_str());
        return DBRC_NOT_FOUND;
    }
    fdn = submaps.front().strSubmapFDN;
    viewID = submaps.front().iViewID;
    return 0;
}

int COskCommDBInternal::AdpFDN2SubmapID(const std::string& fdn, int viewID, std::string& submapID) {
    submapID.clear();
    std::list<SubmapStruct> submaps;
    GetSubmapsByID(1, {fdn}, submaps);
    if (submaps.empty()) {
        m_objDebugKit.RunLog(1, "AdpFDN2SubmapID(%s:%d) Failed!", fdn.c_str(), viewID);
        return DBRC_NOT_FOUND;
    }
    // Without a submap in the asked-for view the caller still gets one id.
    submapID = submaps.front().strSubmapID;
    for (const SubmapStruct& submap : submaps) {
        if (submap.iViewID == viewID) {
            submapID = submap.strSubmapID;
            return 0;
        }
    }
    return DBRC_NOT_FOUND;
}

int COskCommDBInternal::AdpLinkLRObj2LRDN(int objType, const std::string& obj, std::string& out) {
    out = obj;
    if (objType == 0) {
        return AdpNodeID2FDN(obj, out);
    }
    std::map<std::string, SubmapStruct> submaps;
    const int rc = GetBaseSubmap(COskCommDBEngine::TOPO_QUERY_BY_SUBMAP_ID, obj, submaps);
    if (rc < 0) {
        m_objDebugKit.RunLog(3, "AdpLinkLRObj2LRDN:OskGetBaseSubmap(%s) fail(%d).", obj.c_str(),
                             rc);
        return rc;
    }
    if (submaps.empty()) {
        m_objDebugKit.RunLog(3, "AdpLinkLRObj2LRDN:OskGetBaseSubmap(%s) empty fail(%d).",
                             obj.c_str(), static_cast<int>(DBRC_NOT_FOUND));
        return DBRC_NOT_FOUND;
    }
    out = submaps.begin()->second.strSubmapFDN;
    return 0;
}
