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

// ---- SNMP parameters and IP interface tables ----
