// Records of the device catalogue.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "topo_struct.h"

// ---- device property records ----

// ---- device searches, device-type catalogue, sysObjectID lookups ----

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
