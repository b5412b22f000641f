// Reaches the engine's private node members from tests.
#pragma once

#include <string>

#include "osk_commdb_internal.h"

struct TopoNodesTestAccess {
    static std::string GetContainerID(COskCommDBInternal& e, int parentClass,
                                      const std::string& parentSubmapID) {
        return e.GetContainerID(parentClass, parentSubmapID);
    }
};
