// The node reader: device nodes and containers of V_TSNode by query mode.
#include <string>

#include "osk_commdb_internal.h"

std::string COskCommDBInternal::GetContainerID(int parentTopoClassID,
                                               const std::string& parentSubmapID) {
    return parentTopoClassID > 1000 && parentTopoClassID < 2000 ? parentSubmapID : std::string();
}
