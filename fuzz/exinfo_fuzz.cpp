// ExInfo texts in both forms, and role texts: nothing read past the text
// (ASan), no overflow (UBSan), roles sorted with -1 left out, and the values
// taken from the text are pieces of it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <list>
#include <string>

#include "topology/node_ex_info.h"

namespace {

void Check(bool condition) {
    if (!condition) {
        std::abort();
    }
}

void CheckRoles(const std::list<int>& roles) {
    Check(std::is_sorted(roles.begin(), roles.end()));
    Check(std::find(roles.begin(), roles.end(), -1) == roles.end());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SNodeExInfo node(text, true);
    CheckRoles(node.lstRoleType);
    Check(node.strRoleType == "0" || text.find(node.strRoleType) != std::string::npos);
    Check(text.find(node.strNodeType) != std::string::npos);
    Check(!node.bMainNode || text.find("MainNode") != std::string::npos);

    SNodeExInfo submap(text, false);
    Check(submap.strNodeType.empty() && !submap.bMainNode);
    submap.ParseRoleType(text);
    CheckRoles(submap.lstRoleType);

    std::list<int> unsorted;
    commdb::topo::SplitRoleText(text, unsorted);
    Check(unsorted.size() == submap.lstRoleType.size());
    return 0;
}
