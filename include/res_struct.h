// Records of the resource model.
#pragma once

#include <list>
#include <map>
#include <string>

#include "commdb_types.h"
#include "maintain_info.h"

// ---- resource records and lookups ----

// One attribute value of a resource.
struct SResAttrValue {
    int iAttrID = 0;
    std::string strValue;  // "" for a NULL value
    int iAttrGID = 0;
};

// One tbl_Resource row with the attributes and maintainers asked for; the
// value of a map keyed by iid.
struct _SResProperty {
    std::string strDN;
    std::string strLabel;  // "" for a NULL label
    int iMainType = 0;     // 1: a device
    int iSubType = 0;
    int iNumber = 0;
    int iIID = 0;  // the map key
    // Stored attributes (an attribute 50 row first), then the label, then
    // the location attributes.
    std::list<SResAttrValue> lstAttr;
    std::map<int, SMaintainInfo> mapMaintainInfo;  // by maintainer id
};

// One tbl_ResAttrStatic row, columns in table order; only the attribute id
// and the group id mean anything to the library.
struct SResAttrStatic {
    int iAttrID = 0;
    std::string strColumn2;
    int iColumn3 = 0;
    int iColumn4 = 0;
    int iColumn5 = 0;
    int iAttrGID = 0;
};

// Resources by type: -1 in a type field means any.
struct _ResQueryCondition {
    int iMainType = 0;
    int iSubType = 0;
    std::list<int> lstAttrID;  // the attributes to read
};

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
    std::list<_SResProperty> lstRes;  // never filled by the library
    std::list<int> lstMemberIID;      // appended by AppendResGroupMemberIID
    std::list<int> lstChildID;        // appended by MakeResGroupTree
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
