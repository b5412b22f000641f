// COskCommDBEngine: the facade through which server processes read the
// management database. It holds no data: every query member obtains the engine
// singleton (creating or re-initialising it as needed) and forwards the call.
//
// Threads: any number of threads may call query members at once. Destroy must
// not overlap any other call.
#pragma once

#include <atomic>
#include <cstdint>
#include <list>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "commdb_types.h"
#include "dev_struct.h"
#include "res_struct.h"
#include "topo_struct.h"
#include "zone_string.h"

#include <ace/Recursive_Thread_Mutex.h>

namespace SNACC {
class AsnDistinguishedResource;
class AsnDefaultSnmpPara;
}  // namespace SNACC
using SNACC::AsnDefaultSnmpPara;
using SNACC::AsnDistinguishedResource;

class COskCommDBEngine {
  public:
    // Selects the condition of the topology base readers.
    enum _ETopoQueryMode : std::int32_t {
        TOPO_QUERY_ALL = 1,
        TOPO_QUERY_BY_PARENT_ID = 2,
        TOPO_QUERY_BY_SUBMAP_ID = 3,
        TOPO_QUERY_BY_NODE_ID = 4,
        TOPO_QUERY_BY_LINK_ID = 6,
        TOPO_QUERY_BY_VIEW_ID = 8,
        TOPO_QUERY_BY_OBJ_ID = 10,
        TOPO_QUERY_BY_FDN = 14,
        TOPO_QUERY_BY_DEV_ID = 15,
        TOPO_QUERY_BY_PARENT_FDN = 16,
        TOPO_QUERY_BY_CONTAINER_ID = 17,
        TOPO_QUERY_BY_CONDITION = 50,
        TOPO_QUERY_BY_SQL = 51,
    };

    // Selects an adapter key-id map.
    enum _EAdpKeyID : int {
        ADP_KEYID_ALL = 1,
        ADP_KEYID_NE_TYPE_2 = 2,
        ADP_KEYID_OTHER = 3,
    };

    // ---- lifecycle ----
    // The facade object, created at the first call; the module of later calls is ignored.
    static COskCommDBEngine* Instance(const std::string& module);
    static std::string GetModuleName();
    // True when the engine ends up initialised; may be called again at any time.
    static bool InitCommDB(const std::string& module, int n);
    static void Destroy();
    static bool GetDBName(std::string& tmDBName, std::string& zemDBName);
    // The password reaches the caller as the system configuration holds it.
    static bool GetZEMDBCfgInfo(std::string& serviceName, std::string& user, std::string& password,
                                std::string& zemDBName, std::string& lib);
    void ClearDBEngineEnv();

    // ---- query frame ----
    std::string GetFullName(const std::string& table);

    // ---- identifier forms and conversions ----
    std::string GetNEDNSeparator() const;
    std::string GetLocalNM() const;
    int AdpNodeID2FDN(const std::string& nodeID, std::string& fdn);
    int AdpDevID2FDN(unsigned int devID, std::string& fdn);
    int AdpFDN2DevID(const std::string& fdn, unsigned int& devID);
    int AdpFDN2NodeID(const std::string& fdn, std::string& nodeID);
    int AdpResDN2DevID(const std::string& resDN, unsigned int& devID);
    int AdpDevID2ResDN(const unsigned int& devID, std::string& resDN);
    int AdpSubmapID2ObjID(const std::string& submapID);
    std::string INT2STR(int value);
    std::string AdpObjID2SubmapID(const int& objID);
    int AdpCombineDevType(unsigned short devTypeID, int versionID, unsigned int& combined);
    int AdpSplitDevType(const unsigned int& combined, unsigned short& devTypeID, int& versionID);
    void GetNodeID(const AsnDistinguishedResource& res, std::string& nodeID);
    void GetAsnNodeIDRes(AsnDistinguishedResource* res, const std::string& nodeID);
    void ConvertResDNtoSqlStr(const std::string& dn, std::string& out, int mode,
                              const std::string& column);
    bool IsDevResDN(const std::string& dn);
    std::string GetDevResDN(const std::string& dn);
    int AdpLinkLRDN2LRObj(int objType, const std::string& fdn, int objID, std::string& out);
    int HexCharToIntValue(char c);
    bool IsPrintable(const std::string& text);
    int ConvertHexStringToString(const std::string& hex, std::string& out);
    int ConvertStringToHexString(const std::string& text, std::string& hex);
    void CvtList2String(const std::list<int>& values, std::string& out, const std::string& sep);
    void CvtString2List(const std::string& text, std::list<int>& out, const std::string& sep);
    void CvtString2List(const std::string& text, std::list<std::string>& out,
                        const std::string& sep);

    // ---- adapter key-id maps ----
    int initQORSAdpKeyID();
    void GetAdpKeyID(_EAdpKeyID which,
                     std::map<_EAdpKeyID, std::map<std::string, std::string>>& out);

    // ---- device lookups by device id ----
    int GetDevName(unsigned int devid, std::string& name);
    int GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID);
    int GetDevTypeIDByDevID(unsigned int devid, unsigned short& typeID, unsigned short& versionID);
    int GetDevIPByDevID(unsigned int devid, std::string& ip);
    int GetDevIPByDevID(const std::list<unsigned int>& devids,
                        std::map<unsigned int, std::string>& ips);
    int GetDevMACByDevID(unsigned int devid, std::string& mac);
    int GetDevVersionID(unsigned int devid, int& versionID);
    int GetDevSeriesID(unsigned int devid, int& seriesID);
    int GetDevSeriesName(unsigned int devid, std::string& name);
    int GetDevVersionName(unsigned int devid, std::string& name);
    int GetDevTypeName(unsigned int devid, std::string& name);
    int GetDevProtocol(unsigned int devid, unsigned short& protocol);
    int GetDevTypeAndVersionName(unsigned short typeID, unsigned short versionID,
                                 std::string& typeName, std::string& versionName);
    int GetAttrValueByDevID(const std::list<unsigned int>& devids, int attrID,
                            std::map<unsigned int, std::string>& values);
    int GetDevDetailVersionByDevID(unsigned int devid, std::string& detail);
    int GetDevLocationByDevID(unsigned int devid, std::list<std::string>& location);

    // ---- topology nodes ----
    int GetBaseNode(_ETopoQueryMode mode, const std::string& key, std::list<NodeStruct>& nodes);
    int GetNodesByFDN(std::list<std::string> fdns, std::list<NodeStruct>& nodes);
    int GetViewNodeByObjID(std::list<int> objIDs, std::map<int, NodeStruct>& nodes,
                           std::map<int, SubmapStruct>& submaps);
    int GetQueryNodes(const _TMQueryData& query, std::list<NodeStruct>& nodes);
    int GetNodeLabelByDevID(unsigned int devID, std::list<std::string>& labels);
    int GetNodesBySubmapID(const std::string& submapID, std::list<NodeStruct>& nodes);
    int GetSimNodesBySubmapID(const std::string& submapID, std::list<SimNodeStruct>& nodes);
    int GetNodeIDsBySubmapID(const std::string& submapID, std::list<std::string>& nodeIDs);
    int GetDevsInSubmap(std::string submapID, std::list<unsigned int>& devIDs);
    int GetNodesByDevID(unsigned int devID, std::list<NodeStruct>& nodes);
    int IsContainer(const std::string& nodeID);

    // ---- views, submaps and submap types ----
    int LoadAllView(std::list<ViewStruct>& views);
    int GetMainView(ViewStruct& view);
    int GetViewByTypeID(int typeID, ViewStruct& view);
    int GetBaseSubmap(_ETopoQueryMode mode, const std::string& key,
                      std::map<std::string, SubmapStruct>& out);
    int GetBaseSubmapAndContainer(std::map<std::string, SubmapStruct>& out);
    int GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                      std::map<std::string, SubmapStruct>& result,
                                      std::map<std::string, SubmapStruct>& snapshot);
    int GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                      std::map<std::string, SubmapStruct>& result);
    int GetBulkSubmapInfo(const std::list<std::string>& ids,
                          std::map<std::string, SubmapStruct>& out);
    int GetTopoSubmap(const std::string& condition, std::list<SubmapStruct>& out,
                      class RWDBConnection* connection);
    int GetSubmapsBySubmapID(std::list<std::string> ids, std::list<SubmapStruct>& out);
    int GetSubmapsByID(int queryType, std::list<std::string> ids, std::list<SubmapStruct>& out);
    int GetSubmapTypeByTypeID(int typeID, SubmapTypeStruct& type);
    int LoadAllSubmapType(std::map<int, SubmapTypeStruct>& types);
    int GetNodeStatusByNodeID(const std::string& nodeID, int& status);
    int AdpSubmapID2FDN(const std::string& submapID, std::string& fdn, int& viewID);
    int AdpFDN2SubmapID(const std::string& fdn, int viewID, std::string& submapID);
    int AdpLinkLRObj2LRDN(int objType, const std::string& obj, std::string& out);

    // ---- submap walks, submap ids and links ----
    int GetSimNodesBySubmapIDRecursive(const std::string& submapID, std::list<SimNodeStruct>& out);
    int GetNodesBySubmapIDRecursive(const std::string& submapID, std::list<NodeStruct>& nodes);
    int GetParentSubmapsByNodeID(const std::string& nodeID, std::list<std::string>& submapIDs);
    int GetSubmapIDsByParentSubmapIDRecursive(const std::string& submapID,
                                              std::list<std::string>& submapIDs);
    int GetChildIDsByParentSubmapIDRecursive(const std::string& submapID,
                                             std::list<std::string>& submapIDs,
                                             std::list<std::string>& containerIDs);
    int GetALLChildsByParentSubmapIDRecursive(const std::string& submapID,
                                              std::list<NodeStruct>& nodes,
                                              std::list<SubmapStruct>& submaps);
    int GetSubnetID(std::string& subnetID, const std::string& ipAddress,
                    const std::string& subnetMask);
    int GetSubmapIDByDev(unsigned int devID, std::list<std::string>& submapIDs);
    int GetAllSubmapID(std::list<std::string>& submapIDs);
    int GetOrphanSubnetIDByViewID(unsigned int viewID, std::list<std::string>& submapIDs);
    int GetSubMapAndDevNodeInfoBySubmapID(std::string submapID, SubmapInfo& info);
    int GetPhyLinksByViewID(unsigned int viewID, std::list<LinkStruct>& links);
    int GetLinksByLinkID(std::list<std::string> linkIDs, std::list<LinkStruct>& links);
    int GetBaseLink(_ETopoQueryMode mode, const std::string& key, std::list<LinkStruct>& links);
    int GetPhyLinkAttr(const std::list<std::string>& linkIDs,
                       std::map<std::string, std::list<LinkAttrStruct>>& attrs);
    int GetLinkTypeByLinkTypeID(unsigned short typeID, LinkTypeStuct& type);

    // ---- device property records ----
    int GetDevProperty(const std::list<unsigned int>& ids, std::list<stDevProperty>& out);
    int GetBaseDev(const SLoadDevFieldDef& sDevField, const std::list<unsigned int>& ids,
                   std::map<unsigned int, stDevProperty>& out);
    int GetBulkDevInfo(const std::list<unsigned int>& ids,
                       std::map<unsigned int, stDevProperty>& out);
    int GetDevPropertyEx(const std::list<unsigned int>& ids, std::list<stDevPropertyEx>& out);

    // ---- device searches, device-type catalogue, sysObjectID lookups ----
    // Device ids by key; list members return the rows read, single-id members
    // 1 or 0 (output untouched), DBRC_FAILURE on any failure.
    int GetDevIDByAttrValue(int attrID, const std::string& value, std::list<unsigned int>& devids);
    int GetDevIDByDevIPEx(const std::string& ip, std::list<unsigned int>& devids);
    // The number of devices with that IP; devid takes the first.
    int GetDevIDByDevIP(const std::string& ip, unsigned int& devid);
    int GetDevIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                            std::list<unsigned int>& devids);
    // typeID 0: every device.
    int GetDevIDByDevTypeID(unsigned short typeID, std::list<unsigned int>& devids);
    int GetDevIDByDaemonProcID(unsigned short procID, std::list<unsigned int>& devids);
    int GetDevIDandStatusByDaemonProcID(unsigned short procID, std::list<DevStatus>& devs);
    int GetDevIDByDevMAC(const std::string& mac, unsigned int& devid);
    int GetDevIDByDevIPAndPort(const std::string& ip, unsigned int port, unsigned int& devid);
    // The text's own % and _ stay wildcards. Rows are appended to what the list
    // holds; a search without a match empties the list.
    int GetDevIDByDevMACFuzzy(const std::string& text, std::list<unsigned int>& devids);
    int GetDevIDByDevIPFuzzy(const std::string& text, std::list<unsigned int>& devids);
    // Both ends included; first > last finds nothing.
    int GetDevIDsInRange(unsigned int first, unsigned int last, std::list<unsigned int>& devids);
    // The device-type catalogue.
    int GetDevTypeInfoByTypeID(unsigned short typeID, DevTypeInfo& info);
    // versionID -1: every version. Appends; a type without rows empties the list.
    int GetDevTypeInfoByTypeID(unsigned short typeID, int versionID, std::list<DevTypeInfo>& infos);
    int GetDevTypeInfo(std::list<DevTypeInfo>& infos);
    int GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                   unsigned short& procID);
    int GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short& procID);
    int GetAllDaemonProcID(std::list<unsigned short>& procIDs);
    // No id: every device whose version names a catalogue row.
    int GetDaemonProcIDByDevID(const std::list<unsigned int>& devids,
                               std::map<unsigned int, unsigned short>& procIDs);
    int GetDaemonProcIDByDevID(unsigned int devid, unsigned short& procID);
    // sysObjectIDs of devices, and the catalogue row that lists a sysObjectID.
    int GetDevSysOID(unsigned int devid, std::string& sysOID);
    // No id: every device.
    int GetDevSysOID(const std::list<unsigned int>& devids,
                     std::map<unsigned int, std::string>& sysOIDs);
    int GetDevSysOIDAndProcID(const std::list<unsigned int>& devids, std::list<DevSimInfo>& devs);
    int GetDaemonProcIDByDevSysOID(const std::string& sysOID, unsigned short& procID);
    int GetDevTypeNameByDevSysOID(const std::string& sysOID, std::string& typeName);
    int GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID,
                                unsigned short& versionID);
    int GetDevTypeIDByDevSysOID(const std::string& sysOID, unsigned short& typeID);

    // ---- SNMP parameters and IP interface tables ----
    // Clear secrets reach the caller only in the records of out.
    int GetDevSNMPPara(const std::list<unsigned int>& ids, std::list<stDevSNMPPara>& out);
    int GetAllSNMPDevID(std::list<unsigned int>& out);
    // Always -1: there are no SSL parameters to read.
    int GetDevSSLPara(const std::list<unsigned int>& ids, std::list<stDevSSLPara>& out);
    int GetDftSNMPPara(const std::list<_DftSnmpParaKey>& keys, int userID,
                       std::list<AsnDefaultSnmpPara>& out);
    int GetDevIPIfInfo(const std::list<unsigned int>& ids,
                       std::map<unsigned int, std::list<IPIfTab>>& out);

    // ---- zone strings and device zones ----
    // A zone record as its zone string; the null string when not initialised.
    TAO::String_Manager_T<char> MakeZone2String(const AsnEmsIfZoneInfo& zone);
    // The zone a zone string describes, as far as it could be read; a null or
    // malformed string and an engine that is not initialised give what was
    // read up to the fault (a default zone at worst). A zone whose rules are
    // not valid keeps no daylight-saving time. Never fails.
    CZoneInfo MakeString2Zone(const TAO::String_Manager_T<char>& text);
    // The device's zone from tbl_ne: rows read (the last one wins; none leaves
    // zone untouched), or DBRC_FAILURE.
    int GetZoneInfo(unsigned int devID, CZoneInfo& zone);
    // The zones of devIDs (every row of tbl_ne when empty) added to zones,
    // whose existing entries stay: rows read, or DBRC_FAILURE.
    int GetZoneInfo(const std::list<unsigned int>& devIDs,
                    std::map<unsigned int, CZoneInfo>& zones);
    // (to - from) * 60: seconds between two offsets in minutes. No guard.
    long GetSecondValueBetweenTimeZone(long from, long to);
    // in's wall clock moved from offset source to offset target (minutes);
    // only iYear..iSecond of out are written. False for a date before 1970 or
    // a result before 1970-01-01 00:00:00 UTC.
    bool GetDestStrcTime(const _NORVSDateTime& in, long source, long target, _NORVSDateTime& out);
    bool UTCTimeToLocalTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime utc, _NORVSDateTime& local);
    bool LocalTimeToUTCTimeByZoneInfo(CZoneInfo& zone, _NORVSDateTime local, _NORVSDateTime& utc);
    // The same with the zone of the device; false when it has none.
    bool UTCTimeToLocalTimeByDevID(unsigned int devID, _NORVSDateTime utc, _NORVSDateTime& local);
    bool LocalTimeToUTCTimeByDevID(unsigned int devID, _NORVSDateTime local, _NORVSDateTime& utc);

    // ---- resource records, read chain and lookups ----
    int GetStaticAttrByResAttrGID(const std::list<int>& attrIDs, const std::list<int>& groupIDs,
                                  std::map<int, SResAttrStatic>& defs);
    int GetResIDByIID(const std::list<int>& iids, std::list<std::string>& dns);
    int GetResByIID(const std::list<int>& iids, const std::list<int>& attrIDs,
                    std::map<int, _SResProperty>& resources, int iReadAllAttr);
    int GetResIDByResType(int mainType, int subType, std::list<std::string>& dns);
    int GetResByAttrGID(const std::list<std::string>& dns, const std::list<int>& groupIDs,
                        std::map<int, _SResProperty>& resources);
    int GetResByID(const std::list<std::string>& dns, const std::list<int>& attrIDs,
                   std::map<int, _SResProperty>& resources, int iReadAllAttr);
    int GetAllChildResByID(std::string& dn, std::map<int, _SResProperty>& resources);
    int GetResIIDByID(const std::list<std::string>& dns, std::list<int>& iids);
    int GetResIIDByID(const std::string& dn, int& iid);
    int GetResByIdentifier(const std::list<_ResIdentifier>& ids, const std::list<int>& attrIDs,
                           std::map<int, _SResProperty>& resources);
    int GetResIIDByIdentifier(const std::list<_ResIdentifier>& ids, std::list<int>& iids);
    int GetResByResGroupID(const std::list<int>& groupIDs, const std::list<int>& attrIDs,
                           std::map<int, _SResProperty>& resources);
    int QueryResource(const _ResQueryCondition& condition, std::map<int, _SResProperty>& resources);
    int GetResAndAttrByID(const std::list<std::string>& dns, const std::list<int>& attrIDs,
                          std::map<int, _SResProperty>& resources);

    // ---- subtree checks, resource groups, bulk records, maintainers, resources by device ----
    int CheckResource(const std::string& dn, const std::list<std::string>& dns);
    int CheckResource(const std::list<std::string>& dns, std::list<std::string>& onlyInList,
                      std::list<std::string>& onlyInTable);
    void MakeResGroupTree(std::map<int, _SResGroup>& groups) const;
    int AppendResGroupMemberIID(std::map<int, _SResGroup>& groups);
    int AppendResGroupBySql(const std::string& sql, std::map<int, _SResGroup>& groups);
    int GetResIDbyResNumberAndResType(int number, int mainType, int subType, std::string& dn);
    int IsLogicResType(int mainType, bool& isLogic);
    int GetMaintainerNames(std::list<int> ids, std::string& names);
    int LoadDevMaintInfo(std::list<AsnDevMaintenanceInfo>& out);
    int AppendMaintenanceInfo(const std::string& ids, std::list<AsnDevMaintenanceInfo>& out);
    int LoadResMainType(std::list<_ResMainType>& out);
    int GetAllResourceByDevID(std::list<unsigned int>& ids, std::list<ResourceInfo>& out);

    // ---- record dumps ----
    // One text per record for logs, at most 1999 characters.
    static std::string ToString(const stDevProperty& dev);
    static std::string ToString(const SubmapStruct& submap);
    static std::string ToString(const NodeStruct& node);

    // Written by every construction, read by every facade call.
    static CPublishedText m_strModule;

  protected:
    explicit COskCommDBEngine(const std::string& module);
    ~COskCommDBEngine();

  private:
    static std::atomic<COskCommDBEngine*> _instance;
    static ACE_Recursive_Thread_Mutex m_dbMutex;
};

// Adapter key-id maps as callers receive them.
using SAdpKeyIDMap = std::map<COskCommDBEngine::_EAdpKeyID, std::map<std::string, std::string>>;
