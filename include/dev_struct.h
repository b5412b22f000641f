// Records of the device catalogue.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "topo_struct.h"

// ---- device property records ----

#include "maintain_info.h"

// A device's resource row, attributes and (GetBaseDev with Node) topology
// nodes. usDevVersionID is an int despite its prefix.
struct stDevProperty {
    int iDevID = 0;
    unsigned short iDevTypeID = 0;
    int usDevVersionID = 0;     // attribute 31
    std::string strDevIP;       // attribute 1
    std::string strSubNetMask;  // attribute 10
    std::string strDevMAC;      // attribute 20
    std::string strDevName;     // tbl_Resource.label
    int iPort = 0;              // attribute 5
    std::string strAttr162;
    std::vector<NodeStruct> lstNode;
    std::string strDetailVersion;  // attribute 83
};

// The parts GetBaseDev loads: one 32-bit word, bit 0 Resource (tbl_Resource
// rows), bit 1 ResAttr (attributes), bit 2 Node (topology nodes).
struct SLoadDevFieldDef {
    SLoadDevFieldDef() : Resource(0), ResAttr(0), Node(0) {}
    unsigned int Resource : 1;
    unsigned int ResAttr : 1;
    unsigned int Node : 1;
};
static_assert(sizeof(SLoadDevFieldDef) == 4, "one 32-bit word");

// The wide device record: the resource row, the attributes, the location row
// found by the device FDN and the maintainers it names. The port follows the
// IP address here, unlike in stDevProperty.
struct stDevPropertyEx {
    unsigned int ulDevID = 0;
    unsigned short usDevTypeID = 0;
    int iDevVersionID = 0;      // attribute 31
    std::string strDevIP;       // attribute 1
    int iPort = 0;              // attribute 5
    std::string strSubNetMask;  // attribute 10
    std::string strDevMAC;      // attribute 20
    std::string strDevName;     // tbl_Resource.label
    std::string strAttr162;
    std::string strAttr32;
    std::string strOffice;
    std::string strCountry;
    std::string strProvince;
    std::string strCity;
    std::string strAddress;
    std::string strVendor;
    std::string strVendorPhone;
    std::string strCreateTime;
    std::string strAttr90;
    std::list<SMaintainInfo> lstMaintainInfo;
    std::string strDetailVersion;  // attribute 83
};

// ---- device searches, device-type catalogue, sysObjectID lookups ----

// A device served by a daemon process; the flags belong to the callers and
// this library always leaves them 0.
struct DevStatus {
    unsigned int ulDevID = 0;
    unsigned char ucStatus1 = 0;
    unsigned char ucStatus2 = 0;
    unsigned char ucStatus3 = 0;
};

// One tbl_DevType row as "select *" delivers it; the fields are named after
// the column they take, since which column is which belongs to the schema.
struct DevTypeInfo {
    int iColumn2 = 0;
    unsigned short usColumn1 = 0;
    int iColumn3 = 0;
    std::string strColumn5;
    std::string strColumn4;
    std::string strColumn6;
    std::string strColumn7;
    unsigned short usColumn8 = 0;
    unsigned short usColumn9 = 0;
    int iColumn10 = 0;
    int iColumn11 = 0;
    std::string strColumn12;
    int iColumn13 = 0;
    int iColumn14 = 0;
};

// A device whose sysObjectID equals the whole sysObjectID text of a catalogue
// row of its type.
struct DevSimInfo {
    std::string strDevSysOID;
    unsigned int ulDevID = 0;
    unsigned short usDaemonProcID = 0;
};

// ---- SNMP parameters and IP interface tables ----

// A device's SNMP parameters: one row of tbl_devsnmppara. strCol3, strCol4,
// strCol17 and strCol19 carry clear secrets; the three SNMPv3 identifiers are
// byte strings (they may hold zero bytes). SNMPv3-only fields are empty for
// other versions.
struct stDevSNMPPara {
    unsigned int ulDevID = 0;
    int iVersion = 0;  // 3: SNMPv3
    std::string strCol3;
    std::string strCol4;
    int iCol5 = 0;
    int iCol6 = 0;
    int iCol7 = 0;
    unsigned short usCol8 = 0;
    unsigned short usCol9 = 0;
    unsigned short usCol10 = 0;
    unsigned short usCol11 = 0;
    unsigned short usCol12 = 0;
    std::string strCol13;
    std::string strContextName;
    std::string strContextID;
    std::string strEngineID;
    unsigned short usCol16 = 0;
    std::string strCol17;
    unsigned short usCol18 = 0;
    std::string strCol19;
    std::string strCol20;
};

// SSL parameters; no content is defined for them.
struct stDevSSLPara {};

// Filter key of the default SNMP profiles.
struct _DftSnmpParaKey {
    std::string strProfileName;
    int iVersion = 0;  // -1: any version
};

// One IP interface row of tbl_IPIfTab.
struct IPIfTab {
    unsigned int ulDevID = 0;
    unsigned short usCol2 = 0;
    int iCol3 = 0;
    std::string strCol4;
    unsigned short usCol5 = 0;
    unsigned short usCol6 = 0;
    std::string strCol7;
    std::string strCol8;
    std::string strCol9;
    std::string strReserved;  // never written by the library
};
