// Records of the resource model.
#pragma once

#include <list>
#include <map>
#include <string>

// ---- resource records and lookups ----

// ---- subtree checks, resource groups, bulk records, maintainers, resources by device ----

namespace SNACC {
class AsnResourceTabEx;
class AsnDevMaintenanceInfo;
}  // namespace SNACC
using SNACC::AsnDevMaintenanceInfo;
using SNACC::AsnResourceTabEx;

class COskResGroup;

// A resource group; the value type of map<int, _SResGroup> keyed by iGroupID.
// A group whose parent is itself, or names no group of its map, is a root.
struct _SResGroup {
    int iGroupID = 0;
    int iParentID = 0;
    std::string strName;
    std::list<int> lstMemberIID;  // appended by AppendResGroupMemberIID
    std::list<int> lstChildID;    // appended by MakeResGroupTree
};

// One tbl_ResMainType row, in column order; the library interprets none of it.
struct _ResMainType {
    int iColumn1 = 0;
    std::string strColumn2;
    int iColumn3 = 0;
    int iColumn4 = 0;
};

// One resource of a device.
struct ResourceInfo {
    std::string strDN;
    int iMainType = 0;
    int iSubType = 0;
    int iReserved = 0;  // always 0
};
