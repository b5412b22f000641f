// COskCommDBEngine: the facade through which server processes read the
// management database. It holds no data: every query member obtains the engine
// singleton (creating or re-initialising it as needed) and forwards the call,
// returning the engine's result unchanged.
//
// Results. Each family below says what its members return; as a rule:
//   - int query members: 0 or more is success, a negative value one of the
//     codes of commdb_types.h: DBRC_FAILURE (-1) not initialised (the database
//     could not be opened: the log says why), no connection, a failed direct
//     query or a caught exception; DBRC_DB_ERROR (-2) a statement, bulk reader,
//     bulk insert or temporary-table step failed; DBRC_BAD_ARGUMENT (-11) an
//     empty required list or an id that does not convert; DBRC_NOT_FOUND (-18)
//     the asked-for submap or resource does not exist. Some members pass on
//     another member's or a statement's own negative code; any negative value
//     is a failure.
//   - Success is a count (rows, records or map entries), 1/0 for a lookup of
//     one row (0: none, the output left as it was), or 0 where a member's
//     comment says so (the Adp* adapters: 0 and nothing else is success).
//   - bool members (time conversions, tests) return false where an int member
//     would fail; void and string members cannot fail.
//   - Outputs: list and map outputs are cleared first unless the member's
//     comment says it appends (adds to what the container holds). After a
//     failure, what was filled before it may stay unless the comment says the
//     output is cleared.
//
// The ASN.1 record classes (SNACC::Asn...) come from "asn1/commdb.h" and the
// CORBA string type from "corba/string_manager.h", both installed beside this
// header; include them to call the members that take them.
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
    // "<database>..<table>": the topology database for TSLink, TSNode, TSView
    // and V_TSNode, the access-management database for every other table.
    std::string GetFullName(const std::string& table);

    // ---- identifier forms and conversions ----
    // The Adp* converters between ids, DNs and FDNs: 0 on success and the output
    // written; any other value is a failure (DBRC_FAILURE when not
    // initialised, else the resource-ID converter's own non-zero code).
    // Exceptions: AdpSubmapID2ObjID returns the object id (0 for a text
    // without "S"); AdpObjID2SubmapID returns the submap id text;
    // AdpLinkLRDN2LRObj always returns 0; AdpCombineDevType and
    // AdpSplitDevType return 0 or -1.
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
    // The node id held by the record; "" when it holds none.
    void GetNodeID(const AsnDistinguishedResource& res, std::string& nodeID);
    void GetAsnNodeIDRes(AsnDistinguishedResource* res, const std::string& nodeID);
    void ConvertResDNtoSqlStr(const std::string& dn, std::string& out, int mode,
                              const std::string& column);
    bool IsDevResDN(const std::string& dn);
    std::string GetDevResDN(const std::string& dn);
    int AdpLinkLRDN2LRObj(int objType, const std::string& fdn, int objID, std::string& out);
    // Hex helpers, -1 (false) when not initialised: the digit's value 0..15 or
    // -1; whether every character is printable; 0 on success or -1 (odd
    // length, a non-hex digit; out untouched); always 0.
    int HexCharToIntValue(char c);
    bool IsPrintable(const std::string& text);
    int ConvertHexStringToString(const std::string& hex, std::string& out);
    int ConvertStringToHexString(const std::string& text, std::string& hex);
    // List and text conversions; out is replaced.
    void CvtList2String(const std::list<int>& values, std::string& out, const std::string& sep);
    void CvtString2List(const std::string& text, std::list<int>& out, const std::string& sep);
    void CvtString2List(const std::string& text, std::list<std::string>& out,
                        const std::string& sep);

    // ---- adapter key-id maps ----
    // 0, or -1 when the access-management API is not initialised.
    int initQORSAdpKeyID();
    void GetAdpKeyID(_EAdpKeyID which,
                     std::map<_EAdpKeyID, std::map<std::string, std::string>>& out);

    // ---- device lookups by device id ----
    // Single-device members: 1 and the output written, 0 when there is no row
    // (output left as it was; GetDevProtocol writes 0), DBRC_FAILURE (-1) on
    // any failure. GetDevTypeIDByDevID (one output), GetDevIPByDevID (one id)
    // and GetDevProtocol try up to three times before they fail.
    // The list forms (GetDevIPByDevID, GetAttrValueByDevID) clear the map
    // and return its size; an empty list means every device.
    // GetDevDetailVersionByDevID: 1 or 0, or GetAttrValueByDevID's negative
    // code. GetDevLocationByDevID: 0 on success, the list then holds country,
    // province, city and address or nothing; -1 on failure.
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
    // The number of nodes read (the list cleared first and empty after a
    // failure), or a negative code: -1 (not initialised, no connection,
    // exception), -2 (statement or reader), -11 (a node id or device id
    // without FDN), or the failing statement's or table fill's own code.
    // GetNodesByFDN and GetViewNodeByObjID: 0 or more on success (the
    // statement's result, not the number of nodes). The ...BySubmapID,
    // GetNodeLabelByDevID and GetDevsInSubmap members return GetBaseNode's
    // result (the number of nodes, which may exceed the ids GetDevsInSubmap
    // lists: each device once, ascending). GetNodesByDevID: the list's size, or -1.
    // IsContainer: 1 a container, 0 another node, -1 no such node.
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
    // LoadAllView: the number of views, or -1. GetMainView and
    // GetViewByTypeID: 1 and the record written, 0 (record untouched), or -1.
    // GetBaseSubmap, GetBaseSubmapAndContainer, GetBulk...Info,
    // GetSubmapsByID, GetSubmapsBySubmapID, GetTopoSubmap and
    // LoadAllSubmapType: the number of entries in the output (cleared first;
    // the bulk loaders clear it again on failure and keep the snapshot), or a
    // negative code. GetSubmapTypeByTypeID: 1 (record copied), 0, or the
    // loader's code. GetNodeStatusByNodeID: always 1 with status 0.
    // AdpSubmapID2FDN and AdpFDN2SubmapID: 0, or DBRC_NOT_FOUND (-18) also when
    // the query failed; AdpFDN2SubmapID then still gives the first submap's
    // id when the FDN exists only in other views. AdpLinkLRObj2LRDN: 0, or the
    // node adapter's or submap reader's code, or -18.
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
    // Walks below a submap: the number of ids or records in the outputs (both
    // lists for the two-list members), or the failing step's negative code
    // with the outputs cleared. GetNodesBySubmapIDRecursive returns
    // GetQueryNodes's result, 0 when the id names nothing to ask for.
    // GetSimNodesBySubmapIDRecursive appends and returns the list's size.
    // GetParentSubmapsByNodeID, GetAllSubmapID, GetOrphanSubnetIDByViewID,
    // GetSubmapIDByDev: the number of ids, or -1 (GetSubmapIDByDev: or the
    // adapter's code). GetSubnetID: 1 and the submap id, 0 none, -1.
    // GetSubMapAndDevNodeInfoBySubmapID appends to info's lists: 0, or -1.
    // Links: GetBaseLink and GetPhyLinksByViewID the number of links (list
    // cleared, empty after a failure) or a negative code; GetLinksByLinkID 0
    // on success; GetPhyLinkAttr adds to attrs (entries already there stay)
    // and returns its size, or -1 with the map cleared; GetLinkTypeByLinkTypeID
    // writes the features found into type: 0, or -1.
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
    // An empty id list means every device. The output is cleared first; the
    // result is the number of records (GetDevProperty: one per resource) or
    // a negative code, the output empty then.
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
    // Each clears its output and returns the number of records (GetDevIPIfInfo:
    // of devices), or a negative code with the output cleared. An empty id or
    // key list means every row; userID 0 every default profile. Clear secrets
    // reach the caller only in the records of out.
    int GetDevSNMPPara(const std::list<unsigned int>& ids, std::list<stDevSNMPPara>& out);
    int GetAllSNMPDevID(std::list<unsigned int>& out);
    // Always -1: there are no SSL parameters to read.
    int GetDevSSLPara(const std::list<unsigned int>& ids, std::list<stDevSSLPara>& out);
    int GetDftSNMPPara(const std::list<_DftSnmpParaKey>& keys, int userID,
                       std::list<AsnDefaultSnmpPara>& out);
    int GetDevIPIfInfo(const std::list<unsigned int>& ids,
                       std::map<unsigned int, std::list<IPIfTab>>& out);

    // ---- zone strings and device zones ----
    // The time conversions return bool: true and the output written, false
    // when the zone or the date cannot be used.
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
    // Record members (GetResBy..., QueryResource, GetResAndAttrByID) clear the
    // map and return the number of records in it, or a negative code with the
    // map empty; an empty key list means every resource. An empty attribute
    // list reads every attribute when iReadAllAttr is non-zero, none
    // otherwise. GetAllChildResByID adds to the map and returns its size.
    // GetStaticAttrByResAttrGID: the number of definitions found (asking for
    // 50 brings 51 to 54; an empty list does not filter). Id lookups:
    // GetResIDByIID and GetResIDByResType append and return 0;
    // GetResIIDByID (list) the number of iids; GetResIIDByID (one DN) 0, or
    // -18 unless exactly one resource has the DN; GetResIIDByIdentifier 0
    // (-11 for an empty list).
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
    // Whether dns is the subtree of dn in tbl_Resource, as sets: 0 equal, -1
    // different, -4 on every failure.
    int CheckResource(const std::string& dn, const std::list<std::string>& dns);
    // dns sorted ascending, its first element the root: the roots of the
    // subtrees only the list has and only the table has. 0 none, -1 some, -2 on
    // every failure (the outputs empty then).
    int CheckResource(const std::list<std::string>& dns, std::list<std::string>& onlyInList,
                      std::list<std::string>& onlyInTable);
    // Links every group to its parent's lstChildID (appending again on a repeat call).
    void MakeResGroupTree(std::map<int, _SResGroup>& groups) const;
    // Appends each group's member iids: 0, -11 for an empty map, or a negative code.
    int AppendResGroupMemberIID(std::map<int, _SResGroup>& groups);
    // Adds the groups of the caller's SELECT (gid, parent gid, name) to the
    // map; the first row of a gid wins. The number of rows read, or -1/-2.
    int AppendResGroupBySql(const std::string& sql, std::map<int, _SResGroup>& groups);
    // 1 and dn written, 0 none, -1.
    int GetResIDbyResNumberAndResType(int number, int mainType, int subType, std::string& dn);
    // 1 with isLogic set, 0 (isLogic untouched) when the type has no row, or -1.
    int IsLogicResType(int mainType, bool& isLogic);
    // Appends the names, "," between them: the number of names, or -1/-2.
    int GetMaintainerNames(std::list<int> ids, std::string& names);
    // Replaces out with every maintainer once the statement succeeded: 0, or -1.
    int LoadDevMaintInfo(std::list<AsnDevMaintenanceInfo>& out);
    // ids: decimal ints separated by ","; appends to out: 0, -1, or -2 (a
    // statement failure or an id text that is refused).
    int AppendMaintenanceInfo(const std::string& ids, std::list<AsnDevMaintenanceInfo>& out);
    // Appends: the number of rows read, or -1.
    int LoadResMainType(std::list<_ResMainType>& out);
    // Appends every resource of the devices: the number of rows appended (0 for
    // no id), or -1/-2 or the table fill's code.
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
