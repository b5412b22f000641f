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

// A line on a view between two map objects (a TSLink row). A link end is a
// node (type 0, named by node id) or a submap (type 1, named by submap id).
struct LinkStruct {
    int iObjID = 0;
    std::string strLinkID;  // the link's FDN
    std::string strLabel;
    unsigned short usLinkType = 0;
    std::string strLeftObjID;
    unsigned short usLeftObjType = 0;
    std::string strLeftReserved;
    unsigned short usLeftReserved = 0;
    std::string strRightObjID;
    unsigned short usRightObjType = 0;
    std::string strRightReserved;
    unsigned short usRightReserved = 0;
    unsigned short usAppProcID = 0;  // low 16 bits of iLinkPID
    std::string strComment;
    int iViewID = 0;
    int iLinkPID = 0;  // the owning process; 0 as stored becomes the topology service's
    int iLineWidth = 0;
    int iLineType = 0;
    int iDirection = 0;
    int iLinkClass = 0;
};

// One free attribute of a link.
struct LinkAttrStruct {
    std::string strAttrValue;
    int iAttrID = 0;
};

// The features of one link type.
struct LinkTypeStuct {
    unsigned short usTypeID = 0;
    std::string strLabel;
    int iClass = 0;
    int iCreateByClient = 0;
    std::string strSymbol;
    int iProcID = 0;
    int iIsMulti = 0;
};

// A child submap of the submap SubmapInfo describes.
struct SubnetInfo {
    std::string strParentSubmapID;
    std::string strSubmapID;
    std::string strLabel;
    int iTypeID = 0;
};

// A node held by the submap SubmapInfo describes.
struct DevNodeInfo {
    unsigned int ulDevID = 0;
    unsigned int ulDevTypeID = 0;
    int iDevVersionID = 0;
    std::string strLabel;
    std::string strDevIPAddr;
    std::string strSubmapID;  // the submap asked for
};

// One submap with its child submaps and its nodes.
struct SubmapInfo {
    std::string strParentSubmapID;
    std::string strSubmapID;
    std::string strLabel;
    int iTypeID = 0;
    std::list<SubnetInfo> lstSubnet;
    std::list<DevNodeInfo> lstDevNode;
};
