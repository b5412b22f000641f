// Everyday node questions, each one GetBaseNode call with a fixed mode.
#include <algorithm>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

using commdb::FormatSql;
using commdb::SqlInt;

namespace {

// Each question here becomes one GetBaseNode call with a fixed mode, and the answer is drawn from
// the nodes that come back. Members that want one field per node go through CollectField, which
// also does the logging and clears the output on failure; the others pass the node list on or look
// at its first entry. GetBaseNode sets up a frame of its own, so the check at the start of a
// member only decides whether to go on. The level below is what the row rules give a container,
// and IsContainer compares with it.
constexpr unsigned short kContainerLevel = 255;

// The nodes of one GetBaseNode call, one field of each appended to out. A
// failure is logged as "<member>:GetBaseNode(<key>) error(<code>)! " at level 1
// and gives -1 with out empty.
template <class Out, class Field>
int CollectField(COskCommDBInternal& engine, exam::CDebugKit& kit, const char* member,
                 COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                 const std::string& logged_key, Out& out, Field&& field) {
    // Tested before out is cleared, so a frame that is not ready leaves the caller's list as it
    // was.
    if (!CommDBFrame(engine).Ready()) {
        return DBRC_FAILURE;
    }
    out.clear();
    std::list<NodeStruct> nodes;
    const int rc = engine.GetBaseNode(mode, key, nodes);
    if (rc < 0) {
        kit.RunLog(1, "%s:GetBaseNode(%s) error(%d)! ", member, logged_key.c_str(), rc);
        out.clear();
        // GetBaseNode's own negative code goes to the log only; the caller sees DBRC_FAILURE for
        // each kind of failure.
        return DBRC_FAILURE;
    }
    for (const NodeStruct& node : nodes) {
        out.push_back(field(node));
    }
    // The number of nodes read, which equals the length of out because each node adds one element.
    return rc;
}

// GetBaseNode takes its keys as text; the device mode reads this one back with ToInt and casts it
// to unsigned int.
std::string DevKey(unsigned int devID) {
    return FormatSql("%d", SqlInt(devID));
}

}  // namespace

int COskCommDBInternal::GetNodesBySubmapID(const std::string& submapID,
                                           std::list<NodeStruct>& nodes) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    return GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID, submapID, nodes);
}

int COskCommDBInternal::GetNodeIDsBySubmapID(const std::string& submapID,
                                             std::list<std::string>& nodeIDs) {
    return CollectField(*this, m_objDebugKit, "GetNodeIDsBySubmapID",
                        COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID, submapID, submapID, nodeIDs,
                        [](const NodeStruct& node) { return node.strNodeID; });
}

int COskCommDBInternal::GetSimNodesBySubmapID(const std::string& submapID,
                                              std::list<SimNodeStruct>& nodes) {
    return CollectField(*this, m_objDebugKit, "GetSimNodesBySubmapID",
                        COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID, submapID, submapID, nodes,
                        [](const NodeStruct& node) {
                            // Filled by position, the parent submap first and the node second;
                            // both are strings, so a swap would still compile.
                            return SimNodeStruct{node.strParentSubmapID, node.strNodeID};
                        });
}

int COskCommDBInternal::GetDevsInSubmap(std::string submapID, std::list<unsigned int>& devIDs) {
    const int rc = CollectField(*this, m_objDebugKit, "GetDevsInSubmap",
                                COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID, submapID, submapID,
                                devIDs, [](const NodeStruct& node) { return node.ulDevID; });
    // unique removes only neighbours that are equal, so the list must be sorted first. Devices 7,
    // 3, 7 become 3, 7, while the returned count stays 3, the number of nodes.
    devIDs.sort();
    devIDs.unique();
    return rc;
}

int COskCommDBInternal::GetNodeLabelByDevID(unsigned int devID, std::list<std::string>& labels) {
    return CollectField(*this, m_objDebugKit, "GetNodeLabelByDevID",
                        COskCommDBEngine::TOPO_QUERY_BY_DEV_ID, DevKey(devID), DevKey(devID),
                        labels, [](const NodeStruct& node) { return node.strLabel; });
}

int COskCommDBInternal::GetNodesByDevID(unsigned int devID, std::list<NodeStruct>& nodes) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    // The key carries just the device number; turning it into an FDN condition is left to the
    // mode.
    if (GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_DEV_ID, DevKey(devID), nodes) < 0) {
        m_objDebugKit.RunLog("GetNodesByDevID:GetBaseNode() failure!", 3, "");
        return DBRC_FAILURE;
    }
    return static_cast<int>(nodes.size());
}

// Gives 1, 0 or DBRC_FAILURE. The failure is not zero, so a plain truth test would take an unknown
// node for a container.
int COskCommDBInternal::IsContainer(const std::string& nodeID) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    std::list<NodeStruct> nodes;
    GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_NODE_ID, nodeID, nodes);
    // The result of GetBaseNode can be left unread because a failure leaves the list empty too: a
    // failed read and an id without a row both end here.
    if (nodes.empty()) {
        return DBRC_FAILURE;
    }
    return nodes.front().usLevel == kContainerLevel ? 1 : 0;
}
