// Records of the topology store: map objects read from the topology database.
// Plain values, copied memberwise; a new record holds 0 and empty values, and
// each reader writes only the fields it documents.
#pragma once

#include <list>
#include <map>
#include <string>

// A device node or a container (TopoClassID 1001..1999).
struct NodeStruct {
    int iObjID = 0;
    int iTopoClassID = 0;
    std::string strParentSubmapID;  // "S" + ParentID
    std::string strNodeID;
    unsigned int ulDevID = 0;
    std::string strSymbolType;
    std::string strNodeType;
    std::string strLabel;
    std::string strDevIPAddr;
    unsigned short usAppProcID = 0;
    unsigned short usHwDevFlag = 0;
    unsigned short usFixFlag = 0;
    unsigned short usLevel = 0;  // 255 container, 254 main node, else 0
    int nPosX = 0;
    int nPosY = 0;
    std::string strComment;
    int iViewID = 0;
    std::list<int> lstRoleType;
    std::string strAlias;
    std::map<std::string, std::string> mapExtInfo;  // "PDN", "PContainerID", "Origin"
};

// A submap (TopoClassID 1..999) or a container, keyed by its submap id.
struct SubmapStruct {
    std::string strParentSubmapID;
    std::string strSubmapID;  // "S" + ObjID
    std::string strSubmapFDN;
    std::string strLabel;
    std::string strSymbolType;
    std::string strBackground;
    std::string strComment;
    int nPosX = 0;
    int nPosY = 0;
    int iViewID = 0;
    unsigned short usSubmapType = 0;
    unsigned short usLayoutType = 0;
    unsigned short usFixFlag = 0;  // TopoClassID where the reader records it
    unsigned short usLevel = 0;
    unsigned short usAppProcID = 0;
    std::list<std::string> Path;                    // ancestors (top first) or descendants
    std::map<std::string, std::string> mapExtInfo;  // "PDN", "PContainerID"
};

// A node's holder and node id, for callers that need no more.
struct SimNodeStruct {
    std::string strParentSubmapID;
    std::string strNodeID;
};

// Node query conditions: V_TSNode column name -> accepted values (as text).
// A column with no value adds no condition.
struct _TMQueryData {
    std::map<std::string, std::list<std::string>> mapColumnValue;
};

// ---- views and submap types ----

// One view of the map (a TSView row) and its root submap.
struct ViewStruct {
    int iViewID = 0;
    int iParentID = 0;
    std::string strLabel;
    int iTopoClassID = 0;  // 3001: the main view
    int iReserved1 = 0;
    int iReserved2 = 0;
    std::string strSubnetID;  // the root submap's submap id
    std::string strSubnetID2;
    int iReserved3 = 0;
    int iReserved4 = 0;
    int iLockFlag = 0;
    int iOwnerName = 0;
    int iReserved5 = 0;
    int iReserved6 = 0;
    std::string strComment;
};

// The display and creation features of one submap type.
struct SubmapTypeStruct {
    int iTypeID = 0;
    std::string strLabel;
    int iKind = 0;
    int iCreateByClient = 0;
};

// ---- links, link attributes, link types and submap details ----
