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
