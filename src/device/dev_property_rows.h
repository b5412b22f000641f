// What the plain and the extended device property records share: the device
// attribute ids, how an attribute row lands in a record, the FDN of a
// requested device, and the frame the members share.
#pragma once

#include <cstdlib>
#include <list>
#include <string>
#include <type_traits>

#include "dev_struct.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"

namespace commdb::device {

constexpr int kDevice = 1;  // maintype of a device

// Device attribute ids of tbl_ResAttr.
enum DevAttr : int {
    kAttrIP = 1,
    kAttrPort = 5,
    kAttrMask = 10,
    kAttrMAC = 20,
    kAttrVersion = 31,
    kAttr32 = 32,
    kAttrDetailVersion = 83,
    kAttr90 = 90,
    kAttr162 = 162,
};

inline int& VersionOf(stDevProperty& record) {
    return record.usDevVersionID;
}
inline int& VersionOf(stDevPropertyEx& record) {
    return record.iDevVersionID;
}

// One attribute row into a record; an attribute the record has no field for
// changes nothing. A later row overwrites an earlier one.
template <class Record>
void StoreAttr(Record& record, int attrid, const std::string& value) {
    switch (attrid) {
        case kAttrIP:
            record.strDevIP = value;
            break;
        case kAttrPort:
            record.iPort = std::atoi(value.c_str());
            break;
        case kAttrMask:
            record.strSubNetMask = value;
            break;
        case kAttrMAC:
            record.strDevMAC = value;
            break;
        case kAttrVersion:
            VersionOf(record) = std::atoi(value.c_str());
            break;
        case kAttrDetailVersion:
            record.strDetailVersion = value;
            break;
        case kAttr162:
            record.strAttr162 = value;
            break;
        default:
            if constexpr (std::is_same_v<Record, stDevPropertyEx>) {
                if (attrid == kAttr32) {
                    record.strAttr32 = value;
                } else if (attrid == kAttr90) {
                    record.strAttr90 = value;
                }
            }
            break;
    }
}

// Device ids as the int columns hold them, for an id table.
inline std::list<int> SignedIds(const std::list<unsigned int>& ids) {
    std::list<int> out;
    for (const unsigned int id : ids) {
        out.push_back(SqlInt(id));
    }
    return out;
}

// The device's FDN, converted into a fresh string so that a failed conversion
// can never hand on the previous device's FDN. False, logged, when the
// converter fails: the caller leaves that device out of its FDN list.
inline bool DeviceFDN(COskCommDBInternal& engine, CommDBFrame& frame, const char* member,
                      unsigned int devid, std::string& fdn) {
    fdn.clear();
    const int rc = engine.AdpDevID2FDN(devid, fdn);
    if (rc == 0) {
        return true;
    }
    frame.Kit().RunLog(3, "%s:AdpDevID2FDN(%d) failure(%d).", member, SqlInt(devid), rc);
    fdn.clear();
    return false;
}

// The frame of the members here: guard, lease (form), catch-all logging
// exception_text, out cleared first and again after any failure, and every
// temporary table body(conn, drops) records dropped on the member's connection
// on every path. body gives the member's result.
template <class Out, class Body>
int RunCleared(COskCommDBInternal& engine, CommDBFrame& frame, LeaseForm form,
               const char* exception_text, Out& out, Body&& body) {
    return frame.Run(form, exception_text, [&](RWDBConnection& conn) {
        out.clear();
        const int rc = frame.CatchAll(exception_text, ExceptionLog::kRunLog, [&] {
            TempTableDrops drops(engine, conn);
            return body(conn, drops);
        });
        if (rc < 0) {
            out.clear();
        }
        return rc;
    });
}

}  // namespace commdb::device
