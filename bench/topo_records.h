// The topology benchmarks' raw reads into the facade's own records, converted
// the plain way an application on sqlite3 would (ids from the FDN, the ExInfo
// fields, the records' maps): the work the facade must do besides reading,
// kept in the baseline too.
#pragma once

#include <sqlite3.h>

#include <cstdlib>
#include <map>
#include <string>
#include <string_view>

#include "osk_commdb_engine.h"

namespace commdb::bench {

inline std::string_view ColumnText(sqlite3_stmt* stmt, int column) {
    const unsigned char* text = sqlite3_column_text(stmt, column);
    return std::string_view(text == nullptr ? "" : reinterpret_cast<const char*>(text),
                            static_cast<std::size_t>(sqlite3_column_bytes(stmt, column)));
}

// Where a node statement has each V_TSNode column.
struct NodeColumns {
    int obj_id, parent_id, fdn, view_id, topo_class, icon, label, ip, pos_x, pos_y, memo, ex_info,
        alias, parent_fdn, parent_class;
};

inline void FillNodeRecord(sqlite3_stmt* stmt, const NodeColumns& c, NodeStruct& node) {
    const auto i = [&](int column) { return sqlite3_column_int(stmt, column); };
    const auto t = [&](int column) { return ColumnText(stmt, column); };
    node.iObjID = i(c.obj_id);
    node.strParentSubmapID = "S" + std::to_string(i(c.parent_id));
    const std::string_view fdn = t(c.fdn);
    const std::size_t slash = fdn.find('/');
    if (slash != std::string_view::npos && fdn.substr(slash + 1, 3) == "NE=") {
        node.strNodeID.assign(fdn.substr(slash + 1));
        node.ulDevID =
            static_cast<unsigned int>(std::strtoul(node.strNodeID.c_str() + 3, nullptr, 10));
    }
    node.iViewID = i(c.view_id);
    node.iTopoClassID = i(c.topo_class);
    node.strSymbolType.assign(t(c.icon));
    node.strLabel.assign(t(c.label));
    node.strDevIPAddr.assign(t(c.ip));
    node.nPosX = i(c.pos_x);
    node.nPosY = i(c.pos_y);
    node.strComment.assign(t(c.memo));
    // "RoleType <r:r> NodeType <type> ProcID <n>"
    const std::string_view ex_info = t(c.ex_info);
    const std::size_t type = ex_info.find(" NodeType ");
    const std::size_t proc = ex_info.find(" ProcID ");
    if (ex_info.rfind("RoleType ", 0) == 0 && type != std::string_view::npos &&
        proc != std::string_view::npos) {
        std::string roles(ex_info.substr(9, type - 9));
        for (const char* p = roles.c_str(); *p != '\0';) {
            char* end = nullptr;
            node.lstRoleType.push_back(static_cast<int>(std::strtol(p, &end, 10)));
            p = *end == ':' ? end + 1 : end;
            if (end == p && *p != '\0') {
                break;
            }
        }
        node.lstRoleType.sort();
        node.strNodeType.assign(ex_info.substr(type + 10, proc - type - 10));
        node.usAppProcID = static_cast<unsigned short>(std::atoi(ex_info.data() + proc + 8));
    }
    node.strAlias.assign(t(c.alias));
    node.usHwDevFlag = 2011;
    const int parent_class = i(c.parent_class);
    node.mapExtInfo.emplace("PContainerID", parent_class > 1000 && parent_class < 2000
                                                ? node.strParentSubmapID
                                                : std::string());
    node.mapExtInfo.emplace("PDN", t(c.parent_fdn));
}

// "select ParentID, ObjID, ProductFDN, ViewID, Label, IconFile, TypeID,
// TopoClassID, PosX, PosY, BackGroundFile, ExInfo, Memo, ParentFDN,
// ParentTopoClassID": the submap loader's row into its map, the first row of
// an id kept.
inline void AddSubmapRecord(sqlite3_stmt* stmt, std::map<std::string, SubmapStruct>& out) {
    const auto i = [&](int column) { return sqlite3_column_int(stmt, column); };
    const auto t = [&](int column) { return ColumnText(stmt, column); };
    const auto [at, fresh] = out.try_emplace("S" + std::to_string(i(1)));
    if (!fresh) {
        return;
    }
    SubmapStruct& submap = at->second;
    submap.strParentSubmapID = "S" + std::to_string(i(0));
    submap.strSubmapID = at->first;
    submap.strSubmapFDN.assign(t(2));
    submap.iViewID = i(3);
    submap.strLabel.assign(t(4));
    submap.strSymbolType.assign(t(5));
    submap.usSubmapType = static_cast<unsigned short>(i(6));
    submap.usFixFlag = static_cast<unsigned short>(i(7));
    submap.nPosX = i(8);
    submap.nPosY = i(9);
    submap.strBackground.assign(t(10));
    const std::string_view ex_info = t(11);
    if (ex_info.rfind("ProcID ", 0) == 0) {
        submap.usAppProcID =
            static_cast<unsigned short>(std::strtoul(ex_info.data() + 7, nullptr, 10));
    }
    submap.strComment.assign(t(12));
    const int parent_class = i(14);
    submap.mapExtInfo.emplace("PContainerID", parent_class > 1000 && parent_class < 2000
                                                  ? submap.strParentSubmapID
                                                  : std::string());
    submap.mapExtInfo.emplace("PDN", t(13));
}

}  // namespace commdb::bench
