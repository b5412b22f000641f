// Reaches the engine's private node members from tests.
#pragma once

#include <list>
#include <string>

#include "osk_commdb_internal.h"

// Each static member forwards to the engine method of the same name and returns its result
// unchanged. The calls compile only while the engine grants this struct access, so a changed
// private signature must be changed here too.
struct TopoNodesTestAccess {
    static std::string GetContainerID(COskCommDBInternal& e, int parentClass,
                                      const std::string& parentSubmapID) {
        return e.GetContainerID(parentClass, parentSubmapID);
    }
    static int GetBaseNode(COskCommDBInternal& e, COskCommDBEngine::_ETopoQueryMode mode,
                           const std::string& key, std::list<NodeStruct>& nodes,
                           RWDBConnection* conn) {
        return e.GetBaseNode(mode, key, nodes, conn);
    }
    static int GetVirtualNode(COskCommDBInternal& e, std::list<NodeStruct>& nodes,
                              RWDBConnection* conn) {
        // The first argument is fixed at "S1"; callers choose just the list and the connection.
        return e.GetVirtualNode("S1", nodes, conn);
    }
    static bool IsIntCol(COskCommDBInternal& e, const std::string& table,
                         const std::string& column) {
        return e.IsIntCol(table, column);
    }
};
