// The facade: lifecycle of its own object, and forwarders that hand every
// query to the engine singleton.
#include "osk_commdb_engine.h"

#include <ace/Guard_T.h>

#include "log/norv_output.h"
#include "osk_commdb_internal.h"

ACE_Recursive_Thread_Mutex COskCommDBEngine::m_dbMutex;
std::string COskCommDBEngine::m_strModule = "CommDB";
std::atomic<COskCommDBEngine*> COskCommDBEngine::_instance{nullptr};

namespace {

// Every forwarder goes through Instance, so a call made while the database is
// down repeats the initialisation first.
COskCommDBInternal* Engine() {
    return COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
}

}  // namespace

COskCommDBEngine::COskCommDBEngine(const std::string& module) {
    m_strModule = module;
}

COskCommDBEngine::~COskCommDBEngine() = default;

COskCommDBEngine* COskCommDBEngine::Instance(const std::string& module) {
    COskCommDBEngine* facade = _instance.load(std::memory_order_acquire);
    if (facade == nullptr) {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_dbMutex);
        facade = _instance.load(std::memory_order_acquire);
        if (facade == nullptr) {
            facade = new COskCommDBEngine(module);
            _instance.store(facade, std::memory_order_release);
        }
    }
    return facade;
}

std::string COskCommDBEngine::GetModuleName() {
    return m_strModule;
}

bool COskCommDBEngine::InitCommDB(const std::string& module, int n) {
    if (Instance(module) == nullptr) {
        return false;
    }
    return COskCommDBInternal::InitCommDB(module, n);
}

void COskCommDBEngine::Destroy() {
    NorvOutputString("COskCommDBEngine::Destroy() before.", 1, 1);
    COskCommDBInternal::Destroy();
    ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_dbMutex);
    COskCommDBEngine* facade = _instance.load(std::memory_order_acquire);
    if (facade != nullptr) {
        delete facade;
        _instance.store(nullptr, std::memory_order_release);
    }
    NorvOutputString("COskCommDBEngine::Destroy() after.", 1, 1);
}

bool COskCommDBEngine::GetDBName(std::string& tmDBName, std::string& zemDBName) {
    Engine();
    return COskCommDBInternal::GetDBName(tmDBName, zemDBName);
}

bool COskCommDBEngine::GetZEMDBCfgInfo(std::string& serviceName, std::string& user,
                                       std::string& password, std::string& zemDBName,
                                       std::string& lib) {
    Engine();
    return COskCommDBInternal::GetZEMDBCfgInfo(serviceName, user, password, zemDBName, lib);
}

void COskCommDBEngine::ClearDBEngineEnv() {
    Engine()->ClearDBEngineEnv();
}

std::string COskCommDBEngine::GetFullName(const std::string& table) {
    return Engine()->GetFullName(table);
}

std::string COskCommDBEngine::GetNEDNSeparator() const {
    return Engine()->GetNEDNSeparator();
}

std::string COskCommDBEngine::GetLocalNM() const {
    return Engine()->GetLocalNM();
}

int COskCommDBEngine::AdpNodeID2FDN(const std::string& nodeID, std::string& fdn) {
    return Engine()->AdpNodeID2FDN(nodeID, fdn);
}

int COskCommDBEngine::AdpDevID2FDN(unsigned int devID, std::string& fdn) {
    return Engine()->AdpDevID2FDN(devID, fdn);
}

int COskCommDBEngine::AdpFDN2DevID(const std::string& fdn, unsigned int& devID) {
    return Engine()->AdpFDN2DevID(fdn, devID);
}

int COskCommDBEngine::AdpFDN2NodeID(const std::string& fdn, std::string& nodeID) {
    return Engine()->AdpFDN2NodeID(fdn, nodeID);
}

int COskCommDBEngine::AdpResDN2DevID(const std::string& resDN, unsigned int& devID) {
    return Engine()->AdpResDN2DevID(resDN, devID);
}

int COskCommDBEngine::AdpDevID2ResDN(const unsigned int& devID, std::string& resDN) {
    return Engine()->AdpDevID2ResDN(devID, resDN);
}

int COskCommDBEngine::AdpSubmapID2ObjID(const std::string& submapID) {
    return Engine()->AdpSubmapID2ObjID(submapID);
}

std::string COskCommDBEngine::INT2STR(int value) {
    return Engine()->INT2STR(value);
}

std::string COskCommDBEngine::AdpObjID2SubmapID(const int& objID) {
    return Engine()->AdpObjID2SubmapID(objID);
}

int COskCommDBEngine::AdpCombineDevType(unsigned short devTypeID, int versionID,
                                        unsigned int& combined) {
    return Engine()->AdpCombineDevType(devTypeID, versionID, combined);
}

int COskCommDBEngine::AdpSplitDevType(const unsigned int& combined, unsigned short& devTypeID,
                                      int& versionID) {
    return Engine()->AdpSplitDevType(combined, devTypeID, versionID);
}

void COskCommDBEngine::GetNodeID(const AsnDistinguishedResource& res, std::string& nodeID) {
    Engine()->GetNodeID(res, nodeID);
}

void COskCommDBEngine::GetAsnNodeIDRes(AsnDistinguishedResource* res, const std::string& nodeID) {
    Engine()->GetAsnNodeIDRes(res, nodeID);
}

void COskCommDBEngine::ConvertResDNtoSqlStr(const std::string& dn, std::string& out, int mode,
                                            const std::string& column) {
    Engine()->ConvertResDNtoSqlStr(dn, out, mode, column);
}

bool COskCommDBEngine::IsDevResDN(const std::string& dn) {
    return Engine()->IsDevResDN(dn);
}

std::string COskCommDBEngine::GetDevResDN(const std::string& dn) {
    return Engine()->GetDevResDN(dn);
}

int COskCommDBEngine::AdpLinkLRDN2LRObj(int objType, const std::string& fdn, int objID,
                                        std::string& out) {
    return Engine()->AdpLinkLRDN2LRObj(objType, fdn, objID, out);
}

int COskCommDBEngine::HexCharToIntValue(char c) {
    return Engine()->HexCharToIntValue(c);
}

bool COskCommDBEngine::IsPrintable(const std::string& text) {
    return Engine()->IsPrintable(text);
}

int COskCommDBEngine::ConvertHexStringToString(const std::string& hex, std::string& out) {
    return Engine()->ConvertHexStringToString(hex, out);
}

int COskCommDBEngine::ConvertStringToHexString(const std::string& text, std::string& hex) {
    return Engine()->ConvertStringToHexString(text, hex);
}

void COskCommDBEngine::CvtList2String(const std::list<int>& values, std::string& out,
                                      const std::string& sep) {
    Engine()->CvtList2String(values, out, sep);
}

void COskCommDBEngine::CvtString2List(const std::string& text, std::list<int>& out,
                                      const std::string& sep) {
    Engine()->CvtString2List(text, out, sep);
}

void COskCommDBEngine::CvtString2List(const std::string& text, std::list<std::string>& out,
                                      const std::string& sep) {
    Engine()->CvtString2List(text, out, sep);
}

int COskCommDBEngine::initQORSAdpKeyID() {
    return Engine()->initQORSAdpKeyID();
}

void COskCommDBEngine::GetAdpKeyID(_EAdpKeyID which, SAdpKeyIDMap& out) {
    Engine()->GetAdpKeyID(which, out);
}

int COskCommDBEngine::GetDevName(unsigned int devid, std::string& name) {
    return Engine()->GetDevName(devid, name);
}

int COskCommDBEngine::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID) {
    return Engine()->GetDevTypeIDByDevID(devid, typeID);
}

int COskCommDBEngine::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID,
                                          unsigned short& versionID) {
    return Engine()->GetDevTypeIDByDevID(devid, typeID, versionID);
}

int COskCommDBEngine::GetDevIPByDevID(unsigned int devid, std::string& ip) {
    return Engine()->GetDevIPByDevID(devid, ip);
}

int COskCommDBEngine::GetDevIPByDevID(const std::list<unsigned int>& devids,
                                      std::map<unsigned int, std::string>& ips) {
    return Engine()->GetDevIPByDevID(devids, ips);
}

int COskCommDBEngine::GetDevMACByDevID(unsigned int devid, std::string& mac) {
    return Engine()->GetDevMACByDevID(devid, mac);
}

int COskCommDBEngine::GetDevVersionID(unsigned int devid, int& versionID) {
    return Engine()->GetDevVersionID(devid, versionID);
}

int COskCommDBEngine::GetDevSeriesID(unsigned int devid, int& seriesID) {
    return Engine()->GetDevSeriesID(devid, seriesID);
}

int COskCommDBEngine::GetDevSeriesName(unsigned int devid, std::string& name) {
    return Engine()->GetDevSeriesName(devid, name);
}

int COskCommDBEngine::GetDevVersionName(unsigned int devid, std::string& name) {
    return Engine()->GetDevVersionName(devid, name);
}

int COskCommDBEngine::GetDevTypeName(unsigned int devid, std::string& name) {
    return Engine()->GetDevTypeName(devid, name);
}

int COskCommDBEngine::GetDevProtocol(unsigned int devid, unsigned short& protocol) {
    return Engine()->GetDevProtocol(devid, protocol);
}

int COskCommDBEngine::GetDevTypeAndVersionName(unsigned short typeID, unsigned short versionID,
                                               std::string& typeName, std::string& versionName) {
    return Engine()->GetDevTypeAndVersionName(typeID, versionID, typeName, versionName);
}

int COskCommDBEngine::GetAttrValueByDevID(const std::list<unsigned int>& devids, int attrID,
                                          std::map<unsigned int, std::string>& values) {
    return Engine()->GetAttrValueByDevID(devids, attrID, values);
}

int COskCommDBEngine::GetDevDetailVersionByDevID(unsigned int devid, std::string& detail) {
    return Engine()->GetDevDetailVersionByDevID(devid, detail);
}

int COskCommDBEngine::GetDevLocationByDevID(unsigned int devid, std::list<std::string>& location) {
    return Engine()->GetDevLocationByDevID(devid, location);
}

// ---- topology nodes ----

int COskCommDBEngine::GetBaseNode(_ETopoQueryMode mode, const std::string& key,
                                  std::list<NodeStruct>& nodes) {
    return Engine()->GetBaseNode(mode, key, nodes);
}

int COskCommDBEngine::GetNodesByFDN(std::list<std::string> fdns, std::list<NodeStruct>& nodes) {
    return Engine()->GetNodesByFDN(fdns, nodes);
}

int COskCommDBEngine::GetViewNodeByObjID(std::list<int> objIDs, std::map<int, NodeStruct>& nodes,
                                         std::map<int, SubmapStruct>& submaps) {
    return Engine()->GetViewNodeByObjID(objIDs, nodes, submaps);
}

int COskCommDBEngine::GetQueryNodes(const _TMQueryData& query, std::list<NodeStruct>& nodes) {
    return Engine()->GetQueryNodes(query, nodes);
}

int COskCommDBEngine::GetNodeLabelByDevID(unsigned int devID, std::list<std::string>& labels) {
    return Engine()->GetNodeLabelByDevID(devID, labels);
}

int COskCommDBEngine::GetNodesBySubmapID(const std::string& submapID,
                                         std::list<NodeStruct>& nodes) {
    return Engine()->GetNodesBySubmapID(submapID, nodes);
}

int COskCommDBEngine::GetSimNodesBySubmapID(const std::string& submapID,
                                            std::list<SimNodeStruct>& nodes) {
    return Engine()->GetSimNodesBySubmapID(submapID, nodes);
}

int COskCommDBEngine::GetNodeIDsBySubmapID(const std::string& submapID,
                                           std::list<std::string>& nodeIDs) {
    return Engine()->GetNodeIDsBySubmapID(submapID, nodeIDs);
}

int COskCommDBEngine::GetDevsInSubmap(std::string submapID, std::list<unsigned int>& devIDs) {
    return Engine()->GetDevsInSubmap(submapID, devIDs);
}

int COskCommDBEngine::GetNodesByDevID(unsigned int devID, std::list<NodeStruct>& nodes) {
    return Engine()->GetNodesByDevID(devID, nodes);
}

int COskCommDBEngine::IsContainer(const std::string& nodeID) {
    return Engine()->IsContainer(nodeID);
}

// ---- views, submaps and submap types ----

int COskCommDBEngine::LoadAllView(std::list<ViewStruct>& views) {
    return Engine()->LoadAllView(views);
}

int COskCommDBEngine::GetMainView(ViewStruct& view) {
    return Engine()->GetMainView(view);
}

int COskCommDBEngine::GetViewByTypeID(int typeID, ViewStruct& view) {
    return Engine()->GetViewByTypeID(typeID, view);
}

int COskCommDBEngine::GetBaseSubmap(_ETopoQueryMode mode, const std::string& key,
                                    std::map<std::string, SubmapStruct>& out) {
    return Engine()->GetBaseSubmap(mode, key, out);
}

int COskCommDBEngine::GetBaseSubmapAndContainer(std::map<std::string, SubmapStruct>& out) {
    return Engine()->GetBaseSubmapAndContainer(out);
}

int COskCommDBEngine::GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                                    std::map<std::string, SubmapStruct>& result,
                                                    std::map<std::string, SubmapStruct>& snapshot) {
    return Engine()->GetBulkSubmapAndContainerInfo(ids, result, snapshot);
}

int COskCommDBEngine::GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                                    std::map<std::string, SubmapStruct>& result) {
    return Engine()->GetBulkSubmapAndContainerInfo(ids, result);
}

int COskCommDBEngine::GetBulkSubmapInfo(const std::list<std::string>& ids,
                                        std::map<std::string, SubmapStruct>& out) {
    return Engine()->GetBulkSubmapInfo(ids, out);
}

int COskCommDBEngine::GetTopoSubmap(const std::string& condition, std::list<SubmapStruct>& out,
                                    RWDBConnection* connection) {
    return Engine()->GetTopoSubmap(condition, out, connection);
}

int COskCommDBEngine::GetSubmapsBySubmapID(std::list<std::string> ids,
                                           std::list<SubmapStruct>& out) {
    return Engine()->GetSubmapsBySubmapID(ids, out);
}

int COskCommDBEngine::GetSubmapsByID(int queryType, std::list<std::string> ids,
                                     std::list<SubmapStruct>& out) {
    return Engine()->GetSubmapsByID(queryType, ids, out);
}

int COskCommDBEngine::GetSubmapTypeByTypeID(int typeID, SubmapTypeStruct& type) {
    return Engine()->GetSubmapTypeByTypeID(typeID, type);
}

int COskCommDBEngine::LoadAllSubmapType(std::map<int, SubmapTypeStruct>& types) {
    return Engine()->LoadAllSubmapType(types);
}

int COskCommDBEngine::GetNodeStatusByNodeID(const std::string& nodeID, int& status) {
    return Engine()->GetNodeStatusByNodeID(nodeID, status);
}

int COskCommDBEngine::AdpSubmapID2FDN(const std::string& submapID, std::string& fdn, int& viewID) {
    return Engine()->AdpSubmapID2FDN(submapID, fdn, viewID);
}

int COskCommDBEngine::AdpFDN2SubmapID(const std::string& fdn, int viewID, std::string& submapID) {
    return Engine()->AdpFDN2SubmapID(fdn, viewID, submapID);
}

int COskCommDBEngine::AdpLinkLRObj2LRDN(int objType, const std::string& obj, std::string& out) {
    return Engine()->AdpLinkLRObj2LRDN(objType, obj, out);
}

// ---- submap walks, submap ids and links ----

int COskCommDBEngine::GetSimNodesBySubmapIDRecursive(const std::string& submapID,
                                                     std::list<SimNodeStruct>& out) {
    return Engine()->GetSimNodesBySubmapIDRecursive(submapID, out);
}

int COskCommDBEngine::GetNodesBySubmapIDRecursive(const std::string& submapID,
                                                  std::list<NodeStruct>& nodes) {
    return Engine()->GetNodesBySubmapIDRecursive(submapID, nodes);
}

int COskCommDBEngine::GetParentSubmapsByNodeID(const std::string& nodeID,
                                               std::list<std::string>& submapIDs) {
    return Engine()->GetParentSubmapsByNodeID(nodeID, submapIDs);
}

int COskCommDBEngine::GetSubmapIDsByParentSubmapIDRecursive(const std::string& submapID,
                                                            std::list<std::string>& submapIDs) {
    return Engine()->GetSubmapIDsByParentSubmapIDRecursive(submapID, submapIDs);
}

int COskCommDBEngine::GetChildIDsByParentSubmapIDRecursive(const std::string& submapID,
                                                           std::list<std::string>& submapIDs,
                                                           std::list<std::string>& containerIDs) {
    return Engine()->GetChildIDsByParentSubmapIDRecursive(submapID, submapIDs, containerIDs);
}

int COskCommDBEngine::GetALLChildsByParentSubmapIDRecursive(const std::string& submapID,
                                                            std::list<NodeStruct>& nodes,
                                                            std::list<SubmapStruct>& submaps) {
    return Engine()->GetALLChildsByParentSubmapIDRecursive(submapID, nodes, submaps);
}

int COskCommDBEngine::GetSubnetID(std::string& subnetID, const std::string& ipAddress,
                                  const std::string& subnetMask) {
    return Engine()->GetSubnetID(subnetID, ipAddress, subnetMask);
}

int COskCommDBEngine::GetSubmapIDByDev(unsigned int devID, std::list<std::string>& submapIDs) {
    return Engine()->GetSubmapIDByDev(devID, submapIDs);
}

int COskCommDBEngine::GetAllSubmapID(std::list<std::string>& submapIDs) {
    return Engine()->GetAllSubmapID(submapIDs);
}

int COskCommDBEngine::GetOrphanSubnetIDByViewID(unsigned int viewID,
                                                std::list<std::string>& submapIDs) {
    return Engine()->GetOrphanSubnetIDByViewID(viewID, submapIDs);
}

int COskCommDBEngine::GetSubMapAndDevNodeInfoBySubmapID(std::string submapID, SubmapInfo& info) {
    return Engine()->GetSubMapAndDevNodeInfoBySubmapID(submapID, info);
}

int COskCommDBEngine::GetPhyLinksByViewID(unsigned int viewID, std::list<LinkStruct>& links) {
    return Engine()->GetPhyLinksByViewID(viewID, links);
}

int COskCommDBEngine::GetLinksByLinkID(std::list<std::string> linkIDs,
                                       std::list<LinkStruct>& links) {
    return Engine()->GetLinksByLinkID(linkIDs, links);
}

int COskCommDBEngine::GetBaseLink(_ETopoQueryMode mode, const std::string& key,
                                  std::list<LinkStruct>& links) {
    return Engine()->GetBaseLink(mode, key, links);
}

int COskCommDBEngine::GetPhyLinkAttr(const std::list<std::string>& linkIDs,
                                     std::map<std::string, std::list<LinkAttrStruct>>& attrs) {
    return Engine()->GetPhyLinkAttr(linkIDs, attrs);
}

int COskCommDBEngine::GetLinkTypeByLinkTypeID(unsigned short typeID, LinkTypeStuct& type) {
    return Engine()->GetLinkTypeByLinkTypeID(typeID, type);
}

// ---- device property records ----

// ---- device searches, device-type catalogue, sysObjectID lookups ----

// ---- SNMP parameters and IP interface tables ----

// ---- zone strings and device zones ----

// ---- resource records, read chain and lookups ----

// ---- subtree checks, resource groups, bulk records, maintainers, resources by device ----

// ---- record dumps ----
