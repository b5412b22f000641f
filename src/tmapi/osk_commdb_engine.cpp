// The facade: lifecycle of its own object, and forwarders that hand every
// query to the engine singleton.
#include "osk_commdb_engine.h"

#include <ace/Guard_T.h>

#include <new>
#include <type_traits>
#include <utility>

#include "corba/string_manager.h"
#include "log/norv_output.h"
#include "osk_commdb_internal.h"

ACE_Recursive_Thread_Mutex COskCommDBEngine::m_dbMutex;
CPublishedText COskCommDBEngine::m_strModule("CommDB");
std::atomic<COskCommDBEngine*> COskCommDBEngine::_instance{nullptr};

namespace {

// Every forwarder goes through Instance, so a call made while the database is
// down repeats the initialisation first.
COskCommDBInternal* Engine() {
    return commdb::FacadeEngine();
}

// What a member gives when no engine could be made or an allocation failed
// on the way: DBRC_NO_MEMORY, false, an empty text, nothing.
template <class R>
R OutOfMemory() {
    if constexpr (std::is_same_v<R, int>) {
        return DBRC_NO_MEMORY;
    } else if constexpr (!std::is_void_v<R>) {
        return R();
    }
}

// Calls call(engine). Nothing is thrown through the facade, and a missing
// engine is never used.
template <class Call>
auto Forward(Call&& call) {
    using R = decltype(call(std::declval<COskCommDBInternal&>()));
    try {
        if (COskCommDBInternal* engine = Engine()) {
            return call(*engine);
        }
    } catch (...) {
        // Only allocations throw this far: the members catch their own.
    }
    return OutOfMemory<R>();
}

// The facade holds no data, so its one object lives in static storage:
// making it cannot fail for want of memory, and callers never get NULL.
alignas(COskCommDBEngine) unsigned char g_facade_storage[sizeof(COskCommDBEngine)];

}  // namespace

COskCommDBEngine::COskCommDBEngine(const std::string& module) {
    try {
        m_strModule = module;
    } catch (const std::bad_alloc&) {
        // Short of memory: the previous name stays.
    }
}

COskCommDBEngine::~COskCommDBEngine() = default;

COskCommDBEngine* COskCommDBEngine::Instance(const std::string& module) {
    COskCommDBEngine* facade = _instance.load(std::memory_order_acquire);
    if (facade == nullptr) {
        ACE_Guard<ACE_Recursive_Thread_Mutex> guard(m_dbMutex);
        facade = _instance.load(std::memory_order_acquire);
        if (facade == nullptr) {
            facade = new (g_facade_storage) COskCommDBEngine(module);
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
        facade->~COskCommDBEngine();
        _instance.store(nullptr, std::memory_order_release);
    }
    NorvOutputString("COskCommDBEngine::Destroy() after.", 1, 1);
}

bool COskCommDBEngine::GetDBName(std::string& tmDBName, std::string& zemDBName) {
    try {
        Engine();  // for its start attempt; the names come from the settings either way
        return COskCommDBInternal::GetDBName(tmDBName, zemDBName);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool COskCommDBEngine::GetZEMDBCfgInfo(std::string& serviceName, std::string& user,
                                       std::string& password, std::string& zemDBName,
                                       std::string& lib) {
    try {
        Engine();
        return COskCommDBInternal::GetZEMDBCfgInfo(serviceName, user, password, zemDBName, lib);
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void COskCommDBEngine::ClearDBEngineEnv() {
    Forward([&](COskCommDBInternal& e) { return e.ClearDBEngineEnv(); });
}

std::string COskCommDBEngine::GetFullName(const std::string& table) {
    return Forward([&](COskCommDBInternal& e) { return e.GetFullName(table); });
}

std::string COskCommDBEngine::GetNEDNSeparator() const {
    return Forward([&](COskCommDBInternal& e) { return e.GetNEDNSeparator(); });
}

std::string COskCommDBEngine::GetLocalNM() const {
    return Forward([&](COskCommDBInternal& e) { return e.GetLocalNM(); });
}

int COskCommDBEngine::AdpNodeID2FDN(const std::string& nodeID, std::string& fdn) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpNodeID2FDN(nodeID, fdn); });
}

int COskCommDBEngine::AdpDevID2FDN(unsigned int devID, std::string& fdn) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpDevID2FDN(devID, fdn); });
}

int COskCommDBEngine::AdpFDN2DevID(const std::string& fdn, unsigned int& devID) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpFDN2DevID(fdn, devID); });
}

int COskCommDBEngine::AdpFDN2NodeID(const std::string& fdn, std::string& nodeID) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpFDN2NodeID(fdn, nodeID); });
}

int COskCommDBEngine::AdpResDN2DevID(const std::string& resDN, unsigned int& devID) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpResDN2DevID(resDN, devID); });
}

int COskCommDBEngine::AdpDevID2ResDN(const unsigned int& devID, std::string& resDN) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpDevID2ResDN(devID, resDN); });
}

int COskCommDBEngine::AdpSubmapID2ObjID(const std::string& submapID) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpSubmapID2ObjID(submapID); });
}

std::string COskCommDBEngine::INT2STR(int value) {
    return Forward([&](COskCommDBInternal& e) { return e.INT2STR(value); });
}

std::string COskCommDBEngine::AdpObjID2SubmapID(const int& objID) {
    return Forward([&](COskCommDBInternal& e) { return e.AdpObjID2SubmapID(objID); });
}

int COskCommDBEngine::AdpCombineDevType(unsigned short devTypeID, int versionID,
                                        unsigned int& combined) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.AdpCombineDevType(devTypeID, versionID, combined); });
}

int COskCommDBEngine::AdpSplitDevType(const unsigned int& combined, unsigned short& devTypeID,
                                      int& versionID) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.AdpSplitDevType(combined, devTypeID, versionID); });
}

void COskCommDBEngine::GetNodeID(const AsnDistinguishedResource& res, std::string& nodeID) {
    Forward([&](COskCommDBInternal& e) { return e.GetNodeID(res, nodeID); });
}

void COskCommDBEngine::GetAsnNodeIDRes(AsnDistinguishedResource* res, const std::string& nodeID) {
    Forward([&](COskCommDBInternal& e) { return e.GetAsnNodeIDRes(res, nodeID); });
}

void COskCommDBEngine::ConvertResDNtoSqlStr(const std::string& dn, std::string& out, int mode,
                                            const std::string& column) {
    Forward([&](COskCommDBInternal& e) { return e.ConvertResDNtoSqlStr(dn, out, mode, column); });
}

bool COskCommDBEngine::IsDevResDN(const std::string& dn) {
    return Forward([&](COskCommDBInternal& e) { return e.IsDevResDN(dn); });
}

std::string COskCommDBEngine::GetDevResDN(const std::string& dn) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevResDN(dn); });
}

int COskCommDBEngine::AdpLinkLRDN2LRObj(int objType, const std::string& fdn, int objID,
                                        std::string& out) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.AdpLinkLRDN2LRObj(objType, fdn, objID, out); });
}

int COskCommDBEngine::HexCharToIntValue(char c) {
    return Forward([&](COskCommDBInternal& e) { return e.HexCharToIntValue(c); });
}

bool COskCommDBEngine::IsPrintable(const std::string& text) {
    return Forward([&](COskCommDBInternal& e) { return e.IsPrintable(text); });
}

int COskCommDBEngine::ConvertHexStringToString(const std::string& hex, std::string& out) {
    return Forward([&](COskCommDBInternal& e) { return e.ConvertHexStringToString(hex, out); });
}

int COskCommDBEngine::ConvertStringToHexString(const std::string& text, std::string& hex) {
    return Forward([&](COskCommDBInternal& e) { return e.ConvertStringToHexString(text, hex); });
}

void COskCommDBEngine::CvtList2String(const std::list<int>& values, std::string& out,
                                      const std::string& sep) {
    Forward([&](COskCommDBInternal& e) { return e.CvtList2String(values, out, sep); });
}

void COskCommDBEngine::CvtString2List(const std::string& text, std::list<int>& out,
                                      const std::string& sep) {
    Forward([&](COskCommDBInternal& e) { return e.CvtString2List(text, out, sep); });
}

void COskCommDBEngine::CvtString2List(const std::string& text, std::list<std::string>& out,
                                      const std::string& sep) {
    Forward([&](COskCommDBInternal& e) { return e.CvtString2List(text, out, sep); });
}

int COskCommDBEngine::initQORSAdpKeyID() {
    return Forward([&](COskCommDBInternal& e) { return e.initQORSAdpKeyID(); });
}

void COskCommDBEngine::GetAdpKeyID(_EAdpKeyID which, SAdpKeyIDMap& out) {
    Forward([&](COskCommDBInternal& e) { return e.GetAdpKeyID(which, out); });
}

int COskCommDBEngine::GetDevName(unsigned int devid, std::string& name) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevName(devid, name); });
}

int COskCommDBEngine::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevTypeIDByDevID(devid, typeID); });
}

int COskCommDBEngine::GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID,
                                          unsigned short& versionID) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetDevTypeIDByDevID(devid, typeID, versionID); });
}

int COskCommDBEngine::GetDevIPByDevID(unsigned int devid, std::string& ip) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevIPByDevID(devid, ip); });
}

int COskCommDBEngine::GetDevIPByDevID(const std::list<unsigned int>& devids,
                                      std::map<unsigned int, std::string>& ips) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevIPByDevID(devids, ips); });
}

int COskCommDBEngine::GetDevMACByDevID(unsigned int devid, std::string& mac) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevMACByDevID(devid, mac); });
}

int COskCommDBEngine::GetDevVersionID(unsigned int devid, int& versionID) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevVersionID(devid, versionID); });
}

int COskCommDBEngine::GetDevSeriesID(unsigned int devid, int& seriesID) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevSeriesID(devid, seriesID); });
}

int COskCommDBEngine::GetDevSeriesName(unsigned int devid, std::string& name) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevSeriesName(devid, name); });
}

int COskCommDBEngine::GetDevVersionName(unsigned int devid, std::string& name) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevVersionName(devid, name); });
}

int COskCommDBEngine::GetDevTypeName(unsigned int devid, std::string& name) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevTypeName(devid, name); });
}

int COskCommDBEngine::GetDevProtocol(unsigned int devid, unsigned short& protocol) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevProtocol(devid, protocol); });
}

int COskCommDBEngine::GetDevTypeAndVersionName(unsigned short typeID, unsigned short versionID,
                                               std::string& typeName, std::string& versionName) {
    return Forward([&](COskCommDBInternal& e) {
        return e.GetDevTypeAndVersionName(typeID, versionID, typeName, versionName);
    });
}

int COskCommDBEngine::GetAttrValueByDevID(const std::list<unsigned int>& devids, int attrID,
                                          std::map<unsigned int, std::string>& values) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetAttrValueByDevID(devids, attrID, values); });
}

int COskCommDBEngine::GetDevDetailVersionByDevID(unsigned int devid, std::string& detail) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetDevDetailVersionByDevID(devid, detail); });
}

int COskCommDBEngine::GetDevLocationByDevID(unsigned int devid, std::list<std::string>& location) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevLocationByDevID(devid, location); });
}

// ---- topology nodes ----

int COskCommDBEngine::GetBaseNode(_ETopoQueryMode mode, const std::string& key,
                                  std::list<NodeStruct>& nodes) {
    return Forward([&](COskCommDBInternal& e) { return e.GetBaseNode(mode, key, nodes); });
}

int COskCommDBEngine::GetNodesByFDN(std::list<std::string> fdns, std::list<NodeStruct>& nodes) {
    return Forward([&](COskCommDBInternal& e) { return e.GetNodesByFDN(fdns, nodes); });
}

int COskCommDBEngine::GetViewNodeByObjID(std::list<int> objIDs, std::map<int, NodeStruct>& nodes,
                                         std::map<int, SubmapStruct>& submaps) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetViewNodeByObjID(objIDs, nodes, submaps); });
}

int COskCommDBEngine::GetQueryNodes(const _TMQueryData& query, std::list<NodeStruct>& nodes) {
    return Forward([&](COskCommDBInternal& e) { return e.GetQueryNodes(query, nodes); });
}

int COskCommDBEngine::GetNodeLabelByDevID(unsigned int devID, std::list<std::string>& labels) {
    return Forward([&](COskCommDBInternal& e) { return e.GetNodeLabelByDevID(devID, labels); });
}

int COskCommDBEngine::GetNodesBySubmapID(const std::string& submapID,
                                         std::list<NodeStruct>& nodes) {
    return Forward([&](COskCommDBInternal& e) { return e.GetNodesBySubmapID(submapID, nodes); });
}

int COskCommDBEngine::GetSimNodesBySubmapID(const std::string& submapID,
                                            std::list<SimNodeStruct>& nodes) {
    return Forward([&](COskCommDBInternal& e) { return e.GetSimNodesBySubmapID(submapID, nodes); });
}

int COskCommDBEngine::GetNodeIDsBySubmapID(const std::string& submapID,
                                           std::list<std::string>& nodeIDs) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetNodeIDsBySubmapID(submapID, nodeIDs); });
}

int COskCommDBEngine::GetDevsInSubmap(std::string submapID, std::list<unsigned int>& devIDs) {
    return Forward([&](COskCommDBInternal& e) { return e.GetDevsInSubmap(submapID, devIDs); });
}

int COskCommDBEngine::GetNodesByDevID(unsigned int devID, std::list<NodeStruct>& nodes) {
    return Forward([&](COskCommDBInternal& e) { return e.GetNodesByDevID(devID, nodes); });
}

int COskCommDBEngine::IsContainer(const std::string& nodeID) {
    return Forward([&](COskCommDBInternal& e) { return e.IsContainer(nodeID); });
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

int COskCommDBEngine::GetDevProperty(const std::list<unsigned int>& ids,
                                     std::list<stDevProperty>& out) {
    return Engine()->GetDevProperty(ids, out);
}

int COskCommDBEngine::GetBaseDev(const SLoadDevFieldDef& sDevField,
                                 const std::list<unsigned int>& ids,
                                 std::map<unsigned int, stDevProperty>& out) {
    return Engine()->GetBaseDev(sDevField, ids, out);
}

int COskCommDBEngine::GetBulkDevInfo(const std::list<unsigned int>& ids,
                                     std::map<unsigned int, stDevProperty>& out) {
    return Engine()->GetBulkDevInfo(ids, out);
}

int COskCommDBEngine::GetDevPropertyEx(const std::list<unsigned int>& ids,
                                       std::list<stDevPropertyEx>& out) {
    return Engine()->GetDevPropertyEx(ids, out);
}

// ---- device searches, device-type catalogue, sysObjectID lookups ----

int COskCommDBEngine::GetDevIDByAttrValue(int attrID, const std::string& value,
                                          std::list<unsigned int>& devids) {
    return Engine()->GetDevIDByAttrValue(attrID, value, devids);
}

int COskCommDBEngine::GetDevIDByDevIPEx(const std::string& ip, std::list<unsigned int>& devids) {
    return Engine()->GetDevIDByDevIPEx(ip, devids);
}

int COskCommDBEngine::GetDevIDByDevIP(const std::string& ip, unsigned int& devid) {
    return Engine()->GetDevIDByDevIP(ip, devid);
}

int COskCommDBEngine::GetDevIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                          std::list<unsigned int>& devids) {
    return Engine()->GetDevIDByDevTypeID(typeID, versionID, devids);
}

int COskCommDBEngine::GetDevIDByDevTypeID(unsigned short typeID, std::list<unsigned int>& devids) {
    return Engine()->GetDevIDByDevTypeID(typeID, devids);
}

int COskCommDBEngine::GetDevIDByDaemonProcID(unsigned short procID,
                                             std::list<unsigned int>& devids) {
    return Engine()->GetDevIDByDaemonProcID(procID, devids);
}

int COskCommDBEngine::GetDevIDandStatusByDaemonProcID(unsigned short procID,
                                                      std::list<DevStatus>& devs) {
    return Engine()->GetDevIDandStatusByDaemonProcID(procID, devs);
}

int COskCommDBEngine::GetDevIDByDevMAC(const std::string& mac, unsigned int& devid) {
    return Engine()->GetDevIDByDevMAC(mac, devid);
}

int COskCommDBEngine::GetDevIDByDevIPAndPort(const std::string& ip, unsigned int port,
                                             unsigned int& devid) {
    return Engine()->GetDevIDByDevIPAndPort(ip, port, devid);
}

int COskCommDBEngine::GetDevIDByDevMACFuzzy(const std::string& text,
                                            std::list<unsigned int>& devids) {
    return Engine()->GetDevIDByDevMACFuzzy(text, devids);
}

int COskCommDBEngine::GetDevIDByDevIPFuzzy(const std::string& text,
                                           std::list<unsigned int>& devids) {
    return Engine()->GetDevIDByDevIPFuzzy(text, devids);
}

int COskCommDBEngine::GetDevIDsInRange(unsigned int first, unsigned int last,
                                       std::list<unsigned int>& devids) {
    return Engine()->GetDevIDsInRange(first, last, devids);
}

int COskCommDBEngine::GetDevTypeInfoByTypeID(unsigned short typeID, DevTypeInfo& info) {
    return Engine()->GetDevTypeInfoByTypeID(typeID, info);
}

int COskCommDBEngine::GetDevTypeInfoByTypeID(unsigned short typeID, int versionID,
                                             std::list<DevTypeInfo>& infos) {
    return Engine()->GetDevTypeInfoByTypeID(typeID, versionID, infos);
}

int COskCommDBEngine::GetDevTypeInfo(std::list<DevTypeInfo>& infos) {
    return Engine()->GetDevTypeInfo(infos);
}

int COskCommDBEngine::GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                                 unsigned short& procID) {
    return Engine()->GetDaemonProcIDByDevTypeID(typeID, versionID, procID);
}

int COskCommDBEngine::GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short& procID) {
    return Engine()->GetDaemonProcIDByDevTypeID(typeID, procID);
}

int COskCommDBEngine::GetAllDaemonProcID(std::list<unsigned short>& procIDs) {
    return Engine()->GetAllDaemonProcID(procIDs);
}

int COskCommDBEngine::GetDaemonProcIDByDevID(const std::list<unsigned int>& devids,
                                             std::map<unsigned int, unsigned short>& procIDs) {
    return Engine()->GetDaemonProcIDByDevID(devids, procIDs);
}

int COskCommDBEngine::GetDaemonProcIDByDevID(unsigned int devid, unsigned short& procID) {
    return Engine()->GetDaemonProcIDByDevID(devid, procID);
}

int COskCommDBEngine::GetDevSysOID(unsigned int devid, std::string& sysOID) {
    return Engine()->GetDevSysOID(devid, sysOID);
}

int COskCommDBEngine::GetDevSysOID(const std::list<unsigned int>& devids,
                                   std::map<unsigned int, std::string>& sysOIDs) {
    return Engine()->GetDevSysOID(devids, sysOIDs);
}

int COskCommDBEngine::GetDevSysOIDAndProcID(const std::list<unsigned int>& devids,
                                            std::list<DevSimInfo>& devs) {
    return Engine()->GetDevSysOIDAndProcID(devids, devs);
}

int COskCommDBEngine::GetDaemonProcIDByDevSysOID(const std::string& sysOID,
                                                 unsigned short& procID) {
    return Engine()->GetDaemonProcIDByDevSysOID(sysOID, procID);
}

int COskCommDBEngine::GetDevTypeNameByDevSysOID(const std::string& sysOID, std::string& typeName) {
    return Engine()->GetDevTypeNameByDevSysOID(sysOID, typeName);
}

int COskCommDBEngine::GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID,
                                              unsigned short& versionID) {
    return Engine()->GetDevTypeIDByDevSysOID(sysOID, typeID, versionID);
}

int COskCommDBEngine::GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID) {
    return Engine()->GetDevTypeIDByDevSysOID(sysOID, typeID);
}

// ---- SNMP parameters and IP interface tables ----

int COskCommDBEngine::GetDevSNMPPara(const std::list<unsigned int>& ids,
                                     std::list<stDevSNMPPara>& out) {
    return Engine()->GetDevSNMPPara(ids, out);
}

int COskCommDBEngine::GetAllSNMPDevID(std::list<unsigned int>& out) {
    return Engine()->GetAllSNMPDevID(out);
}

int COskCommDBEngine::GetDevSSLPara(const std::list<unsigned int>& ids,
                                    std::list<stDevSSLPara>& out) {
    return Engine()->GetDevSSLPara(ids, out);
}

int COskCommDBEngine::GetDftSNMPPara(const std::list<_DftSnmpParaKey>& keys, int userID,
                                     std::list<AsnDefaultSnmpPara>& out) {
    return Engine()->GetDftSNMPPara(keys, userID, out);
}

int COskCommDBEngine::GetDevIPIfInfo(const std::list<unsigned int>& ids,
                                     std::map<unsigned int, std::list<IPIfTab>>& out) {
    return Engine()->GetDevIPIfInfo(ids, out);
}

// ---- zone strings and device zones ----

TAO::String_Manager_T<char> COskCommDBEngine::MakeZone2String(const AsnEmsIfZoneInfo& zone) {
    return Engine()->MakeZone2String(zone);
}

CZoneInfo COskCommDBEngine::MakeString2Zone(const TAO::String_Manager_T<char>& text) {
    return Engine()->MakeString2Zone(text);
}

int COskCommDBEngine::GetZoneInfo(unsigned int devID, CZoneInfo& zone) {
    return Engine()->GetZoneInfo(devID, zone);
}

int COskCommDBEngine::GetZoneInfo(const std::list<unsigned int>& devIDs,
                                  std::map<unsigned int, CZoneInfo>& zones) {
    return Engine()->GetZoneInfo(devIDs, zones);
}

long COskCommDBEngine::GetSecondValueBetweenTimeZone(long from, long to) {
    return Engine()->GetSecondValueBetweenTimeZone(from, to);
}

bool COskCommDBEngine::GetDestStrcTime(const _NORVSDateTime& in, long source, long target,
                                       _NORVSDateTime& out) {
    return Engine()->GetDestStrcTime(in, source, target, out);
}

bool COskCommDBEngine::UTCTimeToLocalTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime utc,
                                                    _NORVSDateTime& local) {
    return Engine()->UTCTimeToLocalTimeByZoneInfo(zone, utc, local);
}

bool COskCommDBEngine::LocalTimeToUTCTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime local,
                                                    _NORVSDateTime& utc) {
    return Engine()->LocalTimeToUTCTimeByZoneInfo(zone, local, utc);
}

bool COskCommDBEngine::UTCTimeToLocalTimeByDevID(unsigned int devID, _NORVSDateTime utc,
                                                 _NORVSDateTime& local) {
    return Engine()->UTCTimeToLocalTimeByDevID(devID, utc, local);
}

bool COskCommDBEngine::LocalTimeToUTCTimeByDevID(unsigned int devID, _NORVSDateTime local,
                                                 _NORVSDateTime& utc) {
    return Engine()->LocalTimeToUTCTimeByDevID(devID, local, utc);
}

// ---- resource records, read chain and lookups ----

int COskCommDBEngine::GetStaticAttrByResAttrGID(const std::list<int>& attrIDs,
                                                const std::list<int>& groupIDs,
                                                std::map<int, SResAttrStatic>& defs) {
    return Forward([&](COskCommDBInternal& e) {
        return e.GetStaticAttrByResAttrGID(attrIDs, groupIDs, defs);
    });
}

int COskCommDBEngine::GetResIDByIID(const std::list<int>& iids, std::list<std::string>& dns) {
    return Forward([&](COskCommDBInternal& e) { return e.GetResIDByIID(iids, dns); });
}

int COskCommDBEngine::GetResByIID(const std::list<int>& iids, const std::list<int>& attrIDs,
                                  std::map<int, _SResProperty>& resources, int iReadAllAttr) {
    return Forward([&](COskCommDBInternal& e) {
        return e.GetResByIID(iids, attrIDs, resources, iReadAllAttr);
    });
}

int COskCommDBEngine::GetResIDByResType(int mainType, int subType, std::list<std::string>& dns) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetResIDByResType(mainType, subType, dns); });
}

int COskCommDBEngine::GetResByAttrGID(const std::list<std::string>& dns,
                                      const std::list<int>& groupIDs,
                                      std::map<int, _SResProperty>& resources) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetResByAttrGID(dns, groupIDs, resources); });
}

int COskCommDBEngine::GetResByID(const std::list<std::string>& dns, const std::list<int>& attrIDs,
                                 std::map<int, _SResProperty>& resources, int iReadAllAttr) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetResByID(dns, attrIDs, resources, iReadAllAttr); });
}

int COskCommDBEngine::GetAllChildResByID(std::string& dn, std::map<int, _SResProperty>& resources) {
    return Forward([&](COskCommDBInternal& e) { return e.GetAllChildResByID(dn, resources); });
}

int COskCommDBEngine::GetResIIDByID(const std::list<std::string>& dns, std::list<int>& iids) {
    return Forward([&](COskCommDBInternal& e) { return e.GetResIIDByID(dns, iids); });
}

int COskCommDBEngine::GetResIIDByID(const std::string& dn, int& iid) {
    return Forward([&](COskCommDBInternal& e) { return e.GetResIIDByID(dn, iid); });
}

int COskCommDBEngine::GetResByIdentifier(const std::list<_ResIdentifier>& ids,
                                         const std::list<int>& attrIDs,
                                         std::map<int, _SResProperty>& resources) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetResByIdentifier(ids, attrIDs, resources); });
}

int COskCommDBEngine::GetResIIDByIdentifier(const std::list<_ResIdentifier>& ids,
                                            std::list<int>& iids) {
    return Forward([&](COskCommDBInternal& e) { return e.GetResIIDByIdentifier(ids, iids); });
}

int COskCommDBEngine::GetResByResGroupID(const std::list<int>& groupIDs,
                                         const std::list<int>& attrIDs,
                                         std::map<int, _SResProperty>& resources) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetResByResGroupID(groupIDs, attrIDs, resources); });
}

int COskCommDBEngine::QueryResource(const _ResQueryCondition& condition,
                                    std::map<int, _SResProperty>& resources) {
    return Forward([&](COskCommDBInternal& e) { return e.QueryResource(condition, resources); });
}

int COskCommDBEngine::GetResAndAttrByID(const std::list<std::string>& dns,
                                        const std::list<int>& attrIDs,
                                        std::map<int, _SResProperty>& resources) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.GetResAndAttrByID(dns, attrIDs, resources); });
}

// ---- subtree checks, resource groups, bulk records, maintainers, resources by device ----

int COskCommDBEngine::CheckResource(const std::string& dn, const std::list<std::string>& dns) {
    return Forward([&](COskCommDBInternal& e) { return e.CheckResource(dn, dns); });
}

int COskCommDBEngine::CheckResource(const std::list<std::string>& dns,
                                    std::list<std::string>& onlyInList,
                                    std::list<std::string>& onlyInTable) {
    return Forward(
        [&](COskCommDBInternal& e) { return e.CheckResource(dns, onlyInList, onlyInTable); });
}

void COskCommDBEngine::MakeResGroupTree(std::map<int, _SResGroup>& groups) const {
    Forward([&](COskCommDBInternal& e) { e.MakeResGroupTree(groups); });
}

int COskCommDBEngine::AppendResGroupMemberIID(std::map<int, _SResGroup>& groups) {
    return Forward([&](COskCommDBInternal& e) { return e.AppendResGroupMemberIID(groups); });
}

int COskCommDBEngine::AppendResGroupBySql(const std::string& sql,
                                          std::map<int, _SResGroup>& groups) {
    return Forward([&](COskCommDBInternal& e) { return e.AppendResGroupBySql(sql, groups); });
}

int COskCommDBEngine::GetResIDbyResNumberAndResType(int number, int mainType, int subType,
                                                    std::string& dn) {
    return Forward([&](COskCommDBInternal& e) {
        return e.GetResIDbyResNumberAndResType(number, mainType, subType, dn);
    });
}

int COskCommDBEngine::IsLogicResType(int mainType, bool& isLogic) {
    return Forward([&](COskCommDBInternal& e) { return e.IsLogicResType(mainType, isLogic); });
}

int COskCommDBEngine::GetMaintainerNames(std::list<int> ids, std::string& names) {
    return Forward([&](COskCommDBInternal& e) { return e.GetMaintainerNames(ids, names); });
}

int COskCommDBEngine::LoadDevMaintInfo(std::list<AsnDevMaintenanceInfo>& out) {
    return Forward([&](COskCommDBInternal& e) { return e.LoadDevMaintInfo(out); });
}

int COskCommDBEngine::AppendMaintenanceInfo(const std::string& ids,
                                            std::list<AsnDevMaintenanceInfo>& out) {
    return Forward([&](COskCommDBInternal& e) { return e.AppendMaintenanceInfo(ids, out); });
}

int COskCommDBEngine::LoadResMainType(std::list<_ResMainType>& out) {
    return Forward([&](COskCommDBInternal& e) { return e.LoadResMainType(out); });
}

int COskCommDBEngine::GetAllResourceByDevID(std::list<unsigned int>& ids,
                                            std::list<ResourceInfo>& out) {
    return Forward([&](COskCommDBInternal& e) { return e.GetAllResourceByDevID(ids, out); });
}

// ---- record dumps ----
