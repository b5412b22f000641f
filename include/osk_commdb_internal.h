// COskCommDBInternal: the engine singleton behind the facade. It opens the
// access-management database for the pool of its base class, and every query
// member leases one pooled connection, runs T-SQL and fills the caller's
// containers. Result codes: commdb_types.h.
//
// Threads: query members take no lock and may run on many threads at once;
// the fields they read are written only while initialising, under m_dbMutex,
// and published so that readers never see half a value. While one thread
// makes a start attempt, calls on other threads fail at once instead of
// queuing behind it.
#pragma once

#include <atomic>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "commdb_types.h"
#include "osk_commdb_engine.h"
#include "zone_string.h"

#include <ace/Recursive_Thread_Mutex.h>

#include "dbengine/osk_db_engine.h"
#include "log/debug_kit.h"
#include "rwdb/rwdb.h"

namespace SNACC {
class AsnDistinguishedResource;
class AsnDefaultSnmpPara;
class AsnOcts;
}  // namespace SNACC
using SNACC::AsnDefaultSnmpPara;
using SNACC::AsnDistinguishedResource;
using SNACC::AsnOcts;
namespace NORVsac {
class ProductResourceIDConvert;
}

class COskCommDBInternal;
namespace commdb {
// The engine as the facade's forwarders obtain it (src/tmapi/osk_commdb_internal.cpp).
COskCommDBInternal* FacadeEngine();
}  // namespace commdb

class COskCommDBInternal : public COskDBEngine {
  public:
    // ---- lifecycle ----
    // Creates, initialises or re-initialises the engine; n has no effect.
    static COskCommDBInternal* Instance(const std::string& module, int n);
    static std::string GetModuleName();
    static bool InitCommDB(const std::string& module, int n);
    static void Destroy();
    static bool GetDBName(std::string& tmDBName, std::string& zemDBName);
    static bool GetZEMDBCfgInfo(std::string& serviceName, std::string& user, std::string& password,
                                std::string& zemDBName, std::string& lib);
    // NULL before the first attempt; after a failed attempt the invalid object.
    RWDBDatabase* GetDatabase();
    void ClearDBEngineEnv();

    // ---- query frame ----
    std::string GetFullName(const std::string& table);

    // ---- temporary id tables (on the caller's connection) ----
    int BulkInsertIntToTbl(const RWDBConnection* conn, const RWCString& table,
                           const RWCString& column, const std::list<int>& values);
    int BulkInsertToTbl(const RWDBConnection* conn, const RWCString& table,
                        const std::list<std::string>& values);
    int BulkInsertToTbl(const RWDBConnection* conn, const RWCString& column, const RWCString& table,
                        const std::list<std::string>& values);

    // ---- identifier forms and adapters ----
    int AdpNodeID2FDN(const std::string& nodeID, std::string& fdn);
    int AdpDevID2FDN(unsigned int devID, std::string& fdn);
    int AdpFDN2DevID(const std::string& fdn, unsigned int& devID);
    int AdpFDN2NodeID(const std::string& fdn, std::string& nodeID);
    int AdpResDN2DevID(const std::string& resDN, unsigned int& devID);
    int AdpDevID2ResDN(const unsigned int& devID, std::string& resDN);
    int AdpSubmapID2ObjID(const std::string& submapID);
    std::string AdpObjID2SubmapID(const int& objID);
    std::string INT2STR(int value);
    int AdpLinkLRDN2LRObj(int objType, const std::string& fdn, int objID, std::string& out);
    int AdpCombineDevType(unsigned short devTypeID, int versionID, unsigned int& combined);
    int AdpSplitDevType(const unsigned int& combined, unsigned short& devTypeID, int& versionID);
    std::string GetNEDNSeparator() const;
    std::string GetLocalNM() const;
    bool IsDevResDN(const std::string& dn);
    std::string GetDevResDN(const std::string& dn);
    void ConvertResDNtoSqlStr(const std::string& dn, std::string& out, int mode,
                              const std::string& column);
    void GetNodeID(const AsnDistinguishedResource& res, std::string& nodeID);
    void GetAsnNodeIDRes(AsnDistinguishedResource* res, const std::string& nodeID);

    // ---- conversions ----
    void CvtList2String(const std::list<int>& values, std::string& out, const std::string& sep);
    void CvtString2List(const std::string& text, std::list<int>& out, const std::string& sep);
    void CvtString2List(const std::string& text, std::list<std::string>& out,
                        const std::string& sep);
    int HexCharToIntValue(char c);
    bool IsPrintable(const std::string& text);
    int ConvertHexStringToString(const std::string& hex, std::string& out);
    int ConvertStringToHexString(const std::string& text, std::string& hex);
    void ResetAsnOcts(AsnOcts& octets);
    static int CvtStrListToString(std::list<std::string>::const_iterator first,
                                  std::list<std::string>::const_iterator end, std::string& out,
                                  char sep);

    // ---- adapter key-id maps ----
    int initQORSAdpKeyID();
    void GetAdpKeyID(COskCommDBEngine::_EAdpKeyID which, SAdpKeyIDMap& out);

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
    // Device nodes and containers by query mode: the number of nodes, or -1
    // (not initialised, no connection, exception), -2 (statement or reader),
    // -11 (a node id that names no FDN, mode 4). A failure leaves nodes empty.
    int GetBaseNode(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                    std::list<NodeStruct>& nodes);
    // The role numbers of a role text, last piece first, -1 left out.
    void ConvertNodeRoleType(const RWCString& text, std::list<int>& roles);
    // 0 or more on success (the statement's result, not the number of nodes).
    int GetNodesByFDN(std::list<std::string> fdns, std::list<NodeStruct>& nodes);
    // Rows of every class by ObjID: submap classes into submaps, the rest into nodes.
    int GetViewNodeByObjID(std::list<int> objIDs, std::map<int, NodeStruct>& nodes,
                           std::map<int, SubmapStruct>& submaps);
    // -11 when a column name is not an identifier; else the number of nodes or a code.
    int GetQueryNodes(const _TMQueryData& query, std::list<NodeStruct>& nodes);
    int GetNodeLabelByDevID(unsigned int devID, std::list<std::string>& labels);
    int GetNodesBySubmapID(const std::string& submapID, std::list<NodeStruct>& nodes);
    int GetSimNodesBySubmapID(const std::string& submapID, std::list<SimNodeStruct>& nodes);
    int GetNodeIDsBySubmapID(const std::string& submapID, std::list<std::string>& nodeIDs);
    // The result is the number of nodes; devIDs holds each device once, ascending.
    int GetDevsInSubmap(std::string submapID, std::list<unsigned int>& devIDs);
    int GetNodesByDevID(unsigned int devID, std::list<NodeStruct>& nodes);
    // 1 container, 0 other node, -1 no node.
    int IsContainer(const std::string& nodeID);

    // ---- views, submaps and submap types ----
    int LoadAllView(std::list<ViewStruct>& views);
    // 1 and the record written, 0 (record untouched) when no view has the class.
    int GetViewByTypeID(int typeID, ViewStruct& view);
    int GetMainView(ViewStruct& view);
    int GetBaseSubmap(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                      std::map<std::string, SubmapStruct>& out);
    // Every submap and container, by submap id.
    int GetBaseSubmapAndContainer(std::map<std::string, SubmapStruct>& out);
    // One load, then the Paths worked out in memory: ancestors, or descendants
    // after the "BySubmapIDRecursive" marker. snapshot: the load before any
    // Path was filled, kept on failure.
    int GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                      std::map<std::string, SubmapStruct>& result,
                                      std::map<std::string, SubmapStruct>& snapshot);
    int GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                      std::map<std::string, SubmapStruct>& result);
    // As GetBulkSubmapAndContainerInfo, submaps only.
    int GetBulkSubmapInfo(const std::list<std::string>& ids,
                          std::map<std::string, SubmapStruct>& out);
    // queryType 0: submap ids, 1: submap FDNs; no id: every submap.
    int GetSubmapsByID(int queryType, std::list<std::string> ids, std::list<SubmapStruct>& out);
    int GetSubmapsBySubmapID(std::list<std::string> ids, std::list<SubmapStruct>& out);
    // The submaps whose FDN is no dn of tbl_sn; condition is the caller's SQL
    // tail on the view "a". connection is not used: the member leases its own.
    int GetTopoSubmap(const std::string& condition, std::list<SubmapStruct>& out,
                      class RWDBConnection* connection);
    int LoadAllSubmapType(std::map<int, SubmapTypeStruct>& types);
    // Reads the whole type table on every call.
    int GetSubmapTypeByTypeID(int typeID, SubmapTypeStruct& type);
    // Always 1 with status 0.
    int GetNodeStatusByNodeID(const std::string& nodeID, int& status);
    int AdpSubmapID2FDN(const std::string& submapID, std::string& fdn, int& viewID);
    int AdpFDN2SubmapID(const std::string& fdn, int viewID, std::string& submapID);
    // objType 0: a node id; any other: a submap id.
    int AdpLinkLRObj2LRDN(int objType, const std::string& obj, std::string& out);

    // ---- submap walks, submap ids and links ----
    // The nodes held by a submap or any submap below it: GetQueryNodes's result,
    // 0 when the id names nothing or only containers, or a negative code.
    int GetNodesBySubmapIDRecursive(const std::string& submapID, std::list<NodeStruct>& nodes);
    // Appends to out; the size of out, or the walk's negative code.
    int GetSimNodesBySubmapIDRecursive(const std::string& submapID, std::list<SimNodeStruct>& out);
    // Every submap and container below a submap, in submap-id order.
    int GetChildIDsByParentSubmapIDRecursive(const std::string& submapID,
                                             std::list<std::string>& submapIDs,
                                             std::list<std::string>& containerIDs);
    int GetSubmapIDsByParentSubmapIDRecursive(const std::string& submapID,
                                              std::list<std::string>& submapIDs);
    // Nodes and submap records below a submap: their total, or a negative code.
    int GetALLChildsByParentSubmapIDRecursive(const std::string& submapID,
                                              std::list<NodeStruct>& nodes,
                                              std::list<SubmapStruct>& submaps);
    int GetParentSubmapsByNodeID(const std::string& nodeID, std::list<std::string>& submapIDs);
    // 1 and the subnet's submap id, 0 none, -1 failure.
    int GetSubnetID(std::string& subnetID, const std::string& ipAddress,
                    const std::string& subnetMask);
    // -11 when the device id names no FDN.
    int GetSubmapIDByDev(unsigned int devID, std::list<std::string>& submapIDs);
    int GetAllSubmapID(std::list<std::string>& submapIDs);
    // The submaps of a view that hold nothing and end no link.
    int GetOrphanSubnetIDByViewID(unsigned int viewID, std::list<std::string>& submapIDs);
    // Appends to info's lists; 0, or -1.
    int GetSubMapAndDevNodeInfoBySubmapID(std::string submapID, SubmapInfo& info);
    int GetPhyLinksByViewID(unsigned int viewID, std::list<LinkStruct>& links);
    // 0 (the links are in the list), or a negative code.
    int GetLinksByLinkID(std::list<std::string> linkIDs, std::list<LinkStruct>& links);
    // Links by query mode: their number, or -1 (not initialised, no connection,
    // exception), -2 (statement or reader), -11 (mode 4 node id without FDN,
    // mode 2 id table). A failure leaves links empty.
    int GetBaseLink(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                    std::list<LinkStruct>& links);
    // Adds the attributes of each link to attrs (entries already there stay):
    // the number of entries, or -1.
    int GetPhyLinkAttr(const std::list<std::string>& linkIDs,
                       std::map<std::string, std::list<LinkAttrStruct>>& attrs);
    // Writes the features found into type, clearing nothing: 0, or -1.
    int GetLinkTypeByLinkTypeID(unsigned short typeID, LinkTypeStuct& type);

    // ---- device property records ----
    // Device ids: an empty list means every device. Each member clears its
    // output first and leaves it empty after a negative result.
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
    // Appends the dn of every device whose SNMPv3 engine id is engineID.
    int GetDNbyEngineID(const std::string& engineID, std::vector<std::string>& out);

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
    // Static attribute definitions by attribute id (asking for 50 brings 51 to
    // 54) and group id; an empty list does not filter. The number found.
    int GetStaticAttrByResAttrGID(const std::list<int>& attrIDs, const std::list<int>& groupIDs,
                                  std::map<int, SResAttrStatic>& defs);
    // Records of the iids (empty: every resource) with the attributes asked
    // for; an empty attribute list means all when iReadAllAttr is non-zero,
    // none otherwise. Read in chunks of 5000 on one connection. The number of
    // records, or the failing step's code with the map empty.
    int GetResByIID(const std::list<int>& iids, const std::list<int>& attrIDs,
                    std::map<int, _SResProperty>& resources, int iReadAllAttr);
    // Appends the DNs of the iids; 0, or -1 (an empty list included).
    int GetResIDByIID(const std::list<int>& iids, std::list<std::string>& dns);
    // Key lookups. Keys that match nothing give 0 and an empty result.
    int GetResIIDByID(const std::list<std::string>& dns, std::list<int>& iids);
    // -18 unless exactly one resource has the DN.
    int GetResIIDByID(const std::string& dn, int& iid);
    // 0 on success (not the count); -11 for an empty list.
    int GetResIIDByIdentifier(const std::list<_ResIdentifier>& ids, std::list<int>& iids);
    // Appends the DNs of a main type (subtype -1: every subtype); 0 or -1.
    int GetResIDByResType(int mainType, int subType, std::list<std::string>& dns);
    // 1 and the tbl_ne label of the DN, or 0 and label untouched.
    int GetLabelbyDN(const std::string& dn, std::string& label);
    // Record lookups: an empty key list means every resource; keys that match
    // nothing give 0 and an empty map.
    int GetResByID(const std::list<std::string>& dns, const std::list<int>& attrIDs,
                   std::map<int, _SResProperty>& resources, int iReadAllAttr);
    int GetResAndAttrByID(const std::list<std::string>& dns, const std::list<int>& attrIDs,
                          std::map<int, _SResProperty>& resources);
    int GetResByAttrGID(const std::list<std::string>& dns, const std::list<int>& groupIDs,
                        std::map<int, _SResProperty>& resources);
    int GetResByIdentifier(const std::list<_ResIdentifier>& ids, const std::list<int>& attrIDs,
                           std::map<int, _SResProperty>& resources);
    // Every failure is -2.
    int GetResByResGroupID(const std::list<int>& groupIDs, const std::list<int>& attrIDs,
                           std::map<int, _SResProperty>& resources);
    int QueryResource(const _ResQueryCondition& condition, std::map<int, _SResProperty>& resources);
    // Adds the DN's resource and everything below it, without attributes, to
    // the map (not cleared); the map's size.
    int GetAllChildResByID(std::string& dn, std::map<int, _SResProperty>& resources);

    // ---- subtree checks, resource groups, bulk records, maintainers, resources by device ----
    // Whether the caller's DNs are the subtree of dn in tbl_Resource, as sets:
    // 0 equal, -1 different, -4 on every failure.
    int CheckResource(const std::string& dn, const std::list<std::string>& dns);
    // dns sorted ascending by bytes, its first element the root: the roots of
    // the subtrees only the list has and only the table has. 0 none, -1 some,
    // -2 on every failure (the outputs empty then).
    int CheckResource(const std::list<std::string>& dns, std::list<std::string>& onlyInList,
                      std::list<std::string>& onlyInTable);
    // Links every group to its parent's lstChildID (appending again on a repeat call).
    void MakeResGroupTree(std::map<int, _SResGroup>& groups) const;
    // Appends each group's member iids; -11 for an empty map.
    int AppendResGroupMemberIID(std::map<int, _SResGroup>& groups);
    // Runs the caller's SELECT of gid, parent gid, name; the first row of a
    // gid wins. The number of rows read.
    int AppendResGroupBySql(const std::string& sql, std::map<int, _SResGroup>& groups);
    int GetResIDbyResNumberAndResType(int number, int mainType, int subType, std::string& dn);
    // 1 with isLogic set, 0 (isLogic untouched) when the type has no row.
    int IsLogicResType(int mainType, bool& isLogic);
    // Appends the names, "," between them; the number of names.
    int GetMaintainerNames(std::list<int> ids, std::string& names);
    // Replaces out with every maintainer once the statement succeeded.
    int LoadDevMaintInfo(std::list<AsnDevMaintenanceInfo>& out);
    // ids: decimal ints separated by ","; anything else is refused with -2.
    int AppendMaintenanceInfo(const std::string& ids, std::list<AsnDevMaintenanceInfo>& out);
    int LoadResMainType(std::list<_ResMainType>& out);
    // Appends every resource of the devices; 0 for no id.
    int GetAllResourceByDevID(std::list<unsigned int>& ids, std::list<ResourceInfo>& out);
    // Appends every resource of the devices in the device-id temporary table on conn.
    int BulkReadResInfoFromTblTmpDevID(const RWDBConnection* conn, std::list<ResourceInfo>& out);

    // ---- record dumps ----
    // One text per record for logs, at most 1999 characters.
    static std::string ToString(const stDevProperty& dev);
    static std::string ToString(const SubmapStruct& submap);
    static std::string ToString(const NodeStruct& node);

    // Written by every construction, read by every facade call.
    static CPublishedText m_strModule;
    static std::atomic<NORVsac::ProductResourceIDConvert*> m_objResIDConvert;

  protected:
    explicit COskCommDBInternal(const std::string& module);
    ~COskCommDBInternal() override;
    RWDBDatabase* InitDatabase() override;

  private:
    friend class CommDBFrame;  // the shared query skeleton (src/tmapi/query_frame.h)
    friend COskCommDBInternal* commdb::FacadeEngine();
    friend class TempTableFiller;            // the temp-table fill steps (src/tmapi/tmp_tables.cpp)
    friend struct CommDBInternalTestAccess;  // tests reach the private helpers

    bool InitEnv(int n);
    // Makes and publishes the engine unless another caller did; made tells
    // which, and then m_dbMutex is held for the first attempt.
    static COskCommDBInternal* Create(const std::string& module, bool& made);
    // One start attempt under m_dbMutex, with its trace texts; its lines are
    // written only when they differ from the previous attempt's.
    void StartAttempt(const char* ok_trace, const char* error_trace);
    // The not-initialised trace, once per change of the failed start attempts' lines.
    void TraceNotInitialised();
    std::string FiltSql(const std::string& text, bool like);
    int AppendIntBySql(RWDBConnection* conn, const RWCString& sql, std::list<int>& out);
    int BulkInsertToTbl(const RWDBConnection* conn, const RWCString& table,
                        const std::map<std::string, std::string>& values);
    int BulkInsertToTbl(const RWDBConnection* conn, const RWCString& table,
                        const std::list<_ResIdentifier>& values);
    void DropTempTable(const RWDBConnection& conn, const RWCString& table);
    bool IsParentDN(const std::string& parent, const std::string& child);
    int CvtIntToString(std::list<unsigned int> values, std::string& out, char sep);
    void ConvertKeyIDToAdp(const NeTypeKeyIDMap& source, SAdpKeyIDMap& out);
    void CopyListContent2Set(const std::list<unsigned int>& ids, std::set<unsigned int>& idSet);

    // ---- topology nodes (private) ----
    friend struct TopoNodesTestAccess;  // tests reach the private node members
    friend class TopoRows;              // V_TSNode rows into records (src/topology/node_rows.h)
    // GetBaseNode on the caller's connection, which keeps the caller's
    // temporary tables in reach.
    int GetBaseNode(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                    std::list<NodeStruct>& nodes, RWDBConnection* conn);
    // Does nothing: -1.
    int GetVirtualNode(const std::string& key, std::list<NodeStruct>& nodes, RWDBConnection* conn);
    // Columns of V_TSNode and TSNode whose values are written as integers.
    bool IsIntCol(const std::string& table, const std::string& column);
    // The holder's submap id when the holder is a container or node class
    // (1001..1999), else empty. No guard, no database.
    std::string GetContainerID(int parentTopoClassID, const std::string& parentSubmapID);

    // ---- views, submaps and submap types (private) ----
    // Both overloads of GetBulkSubmapAndContainerInfo; a NULL snapshot is not
    // copied. The walks themselves are src/topology/submap_tree.h.
    int LoadSubmapTree(const std::list<std::string>& ids,
                       std::map<std::string, SubmapStruct>& result,
                       std::map<std::string, SubmapStruct>* snapshot);

    // ---- submap walks, submap ids and links (private) ----
    friend struct WalksLinksTestAccess;  // tests reach the private members below
    // GetBaseLink on the caller's connection (which must not be NULL: -11),
    // so that the caller's temporary tables are in reach. No guard.
    int GetBaseLink(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                    std::list<LinkStruct>& links, RWDBConnection* conn);
    int GetSubmapIDsByParentSubmapIDRecursiveEx(const std::string& submapID,
                                                std::list<std::string>& submapIDs);

    // ---- device property records (private) ----
    // The attribute steps, on the caller's connection (which holds its id tables).
    int GetResAttr(int count, RWCString& devCond, std::map<unsigned int, stDevProperty>& out,
                   RWDBConnection* conn);
    int GetResAttrByIIDEx(int count, const RWCString& iidCond,
                          std::map<int, stDevPropertyEx>& records, RWDBConnection* conn);

    // ---- device searches, device-type catalogue, sysObjectID lookups (private) ----
    // Appends the pieces of text between separators; no empty last piece.
    void OskCvtStringTostringList(const std::string& text, std::list<std::string>& pieces,
                                  char separator);

    // ---- SNMP parameters and IP interface tables (private) ----

    // ---- zone strings and device zones (private) ----
    friend struct ZoneStringTestAccess;  // tests reach the piece parsers
    // Whether [pos, pos + len) (len -1: to the end) lies inside text.
    bool CheckSubString(const std::string& text, int pos, int len);
    // "H[:M[:S]]"; a negative hour negates the minute and second. 0, or -1
    // when not initialised.
    int GetHourMinFromTimeZone(const std::string& text, long& hour, long& minute, long& second);
    // Rule dates: "M/D" (type 0), "M/D/W/DOW" (types 1 and 2). 0, or -1 for
    // a rejected date.
    int GetDSTDate(const std::string& text, long& month, long& day);
    int GetDSTWeekParam(const std::string& text, long& month, long& day, long& week,
                        long& dayOfWeek);
    int GetDSTDateWeekParam(const std::string& text, long& month, long& day, long& week,
                            long& dayOfWeek);
    // GetDestStrcTime behind a guard that has already passed.
    bool MoveWallClock(const _NORVSDateTime& in, long source, long target, _NORVSDateTime& out);

    // ---- resource records, read chain and lookups (private) ----
    friend struct ResourceTestAccess;  // tests reach the private resource members
    // The public members' work on the caller's connection: the read chain
    // runs them on the connection it holds, never on a second lease.
    int GetStaticAttrByResAttrGID(RWDBConnection* conn, const std::list<int>& attrIDs,
                                  const std::list<int>& groupIDs,
                                  std::map<int, SResAttrStatic>& defs);
    int GetResIDByIID(RWDBConnection* conn, const std::list<int>& iids,
                      std::list<std::string>& dns);
    // The attribute step: fills the records' attributes and maintainers from
    // the definitions; an empty IID table name reads the sources unjoined.
    int AppendResAttr(RWDBConnection* conn, const std::map<int, SResAttrStatic>& defs,
                      const RWCString& iidTable, const RWCString& iidColumn,
                      const RWCString& fdnTable, const RWCString& fdnColumn,
                      std::map<int, _SResProperty>& resources);
    int AppendResAttrBySql(RWDBConnection* conn, const RWCString& sql,
                           std::map<int, _SResProperty>& resources);
    int AppendLocationAttrBySql(RWDBConnection* conn, const std::map<int, SResAttrStatic>& defs,
                                const RWCString& sql, std::map<int, _SResProperty>& resources);
    int AppendMaintenanceAttrBySql(RWDBConnection* conn, const RWCString& sql,
                                   std::map<int, SMaintainInfo>& maintainers);
    // One chunk of the read chain, merged into resources (an iid already
    // there keeps its record).
    int AppendResAndAttr(RWDBConnection* conn, const std::list<int>& iids,
                         const std::list<int>& attrIDs, std::map<int, _SResProperty>& resources,
                         int iReadAllAttr);
    // tbl_Resource rows (every column) into resources; an iid already there
    // keeps its record.
    int AppendResBySql(RWDBConnection* conn, const RWCString& sql,
                       std::map<int, _SResProperty>& resources);
    int GetResIIDByResGroupID(const std::list<int>& groupIDs, std::list<int>& iids);

    // ---- subtree checks, resource groups, bulk records, maintainers, resources by device
    // (private) ----
    friend struct ResGroupsTestAccess;  // tests reach the private members of this family
    // 0 equal, -1 a before b, 1 after (byte order).
    int ResDNCmp(const std::string& a, const std::string& b);
    // Moves cur past the contiguous run of DNs at or below the DN at cur.
    void SpanCurrentSubTree(std::list<std::string>::const_iterator& cur,
                            const std::list<std::string>::const_iterator& end);
    // Grows node's subtree from the map by the child lists, depth first; a
    // group already on the path from node is not entered again.
    void ConvertMapToTree(const std::map<int, _SResGroup>& groups, COskResGroup& node);
    // One record per iid the caller wrote into tbl_Tmp_IID, on the caller's
    // connection; appended in ascending iid. 0, or -2 with out unchanged; the
    // work tables are never dropped.
    int BulkReadResInfoFromTblTmpIID(const RWDBConnection* conn, std::list<AsnResourceTabEx>& out);
    int GetResIIDsBySql(RWCString sql, std::list<int>& out);
    // Always -1.
    int GetAllResourceByLstIID(std::list<int>& iids, std::list<AsnResourceTabEx>& out);
    // Keeps the iids whose maintainer list names a maintainer that sql yields.
    int ProcessMaintainInfo(RWCString sql, std::list<int>& iids);

    std::unique_ptr<RWDBDatabase> m_poDbase;
    exam::CDebugKit m_objDebugKit;
    // Rewritten by a retrying start while other threads build SQL from them.
    CPublishedText m_strZEMDBName;
    CPublishedText m_strTMDBName;
    std::string m_strLastStartLines;  // under m_dbMutex: the last attempt's lines
    std::atomic<bool> m_bNotInitialisedTraced{false};

    static std::atomic<COskCommDBInternal*> _instance;
    static ACE_Recursive_Thread_Mutex m_dbMutex;
};
