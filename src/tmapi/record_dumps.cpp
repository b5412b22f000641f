// Record dumps for callers' logs: one printf format per record, cut at the
// dump bound. Nothing parses these texts.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "msgutil/osk_msg_util.h"
#include "osk_commdb_internal.h"

namespace {

// The bound includes the terminating zero: a longer text keeps 1999 characters.
constexpr std::size_t kDumpBound = 2000;

// The attribute has the compiler check every caller's arguments against its format, so a changed
// field type or a missing argument shows up at build time.
__attribute__((format(printf, 1, 2))) std::string Bounded(const char* format, ...) {
    // Zero-filled, so the return below finds a terminated text even if vsnprintf writes nothing.
    char buffer[kDumpBound] = {};
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    return buffer;
}

}  // namespace

// Each node's dump has already been cut by its own Bounded call before it is joined, and the
// joined text is cut again. With many nodes the closing parenthesis is lost.
std::string COskCommDBInternal::ToString(const stDevProperty& dev) {
    std::string nodes;
    for (const NodeStruct& node : dev.lstNode) {
        nodes += ToString(node) + ",";
    }
    // Tests the list, not the joined text. Otherwise every entry, the last one too, is followed by
    // a comma.
    if (dev.lstNode.empty()) {
        nodes = "None.";
    }
    return Bounded(
        "\n DevProperty:iDevID(%d),iDevTypeID(%d),usDevVersionID(%d),strDevIP(%s),"
        "strSubNetMask(%s),strDevMAC(%s),strDevName(%s),iPort(%d),\n lstNode(%s). \n",
        dev.iDevID, dev.iDevTypeID, dev.usDevVersionID, dev.strDevIP.c_str(),
        dev.strSubNetMask.c_str(), dev.strDevMAC.c_str(), dev.strDevName.c_str(), dev.iPort,
        nodes.c_str());
}

// Path {"S0", "S1"} prints as "S0,S1," and an empty one as "None.".
std::string COskCommDBInternal::ToString(const SubmapStruct& submap) {
    std::string path;
    for (const std::string& id : submap.Path) {
        path += id + ",";
    }
    if (submap.Path.empty()) {
        path = "None.";
    }
    // Integers narrower than int are promoted when passed through the ellipsis, so %d fits them.
    return Bounded(
        "\n SubmapStruct:strSubmapID(%s),strParentSubmapID(%s),Path(%s),strLabel(%s), "
        "strSymbolType(%s),strBackground(%s),strComment(%s),nPosX(%d), nPosY(%d),iViewID(%d),"
        "usSubmapType(%d),usLayoutType(%d),usFixFlag(%d),usLevel(%d),usAppProcID(%d).\n",
        submap.strSubmapID.c_str(), submap.strParentSubmapID.c_str(), path.c_str(),
        submap.strLabel.c_str(), submap.strSymbolType.c_str(), submap.strBackground.c_str(),
        submap.strComment.c_str(), submap.nPosX, submap.nPosY, submap.iViewID, submap.usSubmapType,
        submap.usLayoutType, submap.usFixFlag, submap.usLevel, submap.usAppProcID);
}

// Unlike the two lists above, an empty role list leaves its parentheses empty, and there is no
// comma after the last role.
std::string COskCommDBInternal::ToString(const NodeStruct& node) {
    std::string roles;
    OskCvtListToString(node.lstRoleType, roles, ',');
    // ulDevID is cast to match %d, so 4294967295 prints as -1, the form FormatSql also gives such
    // an id.
    return Bounded(
        "\n NodeStruct:strParentSubmapID(%s),strNodeID(%s),ulDevID(%d),strSymbolType(%s),"
        "strNodeType(%s),strLabel(%s),strDevIPAddr(%s),usAppProcID(%d),usHwDevFlag(%d),"
        "usFixFlag(%d),usLevel(%d),nPosX(%d), nPosY(%d),strComment(%s),iViewID(%d),strAlias(%s),"
        "lstRoleType(%s). \n",
        node.strParentSubmapID.c_str(), node.strNodeID.c_str(), static_cast<int>(node.ulDevID),
        node.strSymbolType.c_str(), node.strNodeType.c_str(), node.strLabel.c_str(),
        node.strDevIPAddr.c_str(), node.usAppProcID, node.usHwDevFlag, node.usFixFlag, node.usLevel,
        node.nPosX, node.nPosY, node.strComment.c_str(), node.iViewID, node.strAlias.c_str(),
        roles.c_str());
}
