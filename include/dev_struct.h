// Records of the device catalogue.
#pragma once

#include <list>
#include <map>
#include <string>
#include <vector>

#include "topo_struct.h"

// ---- device property records ----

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
