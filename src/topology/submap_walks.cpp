// What lies below a submap and which submaps hold a node: the tree questions
// answered from the in-memory submap tree of one load (submap_paths.cpp), the
// rows from the node and submap readers.
#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "submap_tree.h"
#include "tmapi/query_frame.h"
#include "topology/submap_id_rows.h"
#include "zem/zem_utility.h"

using commdb::FormatSql;
using commdb::LeaseForm;

namespace {

using SubmapMap = std::map<std::string, SubmapStruct>;

// Submaps and containers share one map, and this flag separates them: 1 and 999 are submaps, while
// 0 and 1000 count as containers.
bool IsSubmap(const SubmapStruct& entry) {
    return entry.usFixFlag >= 1 && entry.usFixFlag <= 999;
}

}  // namespace

// Collects the ids below the submap, keeps those that are submaps, and reads the nodes whose
// ParentID is one of them. Nodes held directly by a container are not asked for here, unlike in
// GetALLChildsByParentSubmapIDRecursive. When the frame is not ready, nodes keeps its old content.
int COskCommDBInternal::GetNodesBySubmapIDRecursive(const std::string& submapID,
                                                    std::list<NodeStruct>& nodes) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    nodes.clear();
    return frame.CatchAll(
        "GetNodesBySubmapIDRecursive() error! ", commdb::ExceptionLog::kError, [&] {
            // answer supplies the descendant list of the one requested id; all supplies the record
            // of each id in that list, needed for its flag.
            SubmapMap answer;
            SubmapMap all;
            const int rc = GetBulkSubmapAndContainerInfo({commdb::topo::kRecursiveMarker, submapID},
                                                         answer, all);
            if (rc < 0) {
                m_objDebugKit.Error(
                    "GetNodesBySubmapIDRecursive:GetBulkSubmapAndContainerInfo failure! ", "");
                return rc;
            }
            if (answer.empty()) {
                frame.Log(
                    "GetNodesBySubmapIDRecursive:GetBulkSubmapAndContainerInfo: mapSubmapInfo is "
                    "empty. ");
                return 0;
            }
            std::list<std::string>& below = answer.begin()->second.Path;
            // The walk lists only what lies below, so the submap itself is added to include the
            // nodes directly in it. It goes through the same flag test as the others.
            below.push_back(submapID);
            std::list<std::string> parents;
            for (const std::string& id : below) {
                const auto entry = all.find(id);
                if (entry == all.end()) {
                    m_objDebugKit.Error(
                        "GetNodesBySubmapIDRecursive: Not find childID in mapSubmapInfoAll. ", "");
                    return static_cast<int>(DBRC_FAILURE);
                }
                if (IsSubmap(entry->second)) {
                    parents.push_back(FormatSql("%d", AdpSubmapID2ObjID(id)));
                }
            }
            // Ends here so that the node query is never given an empty ParentID list.
            if (parents.empty()) {
                frame.Log("GetNodesBySubmapIDRecursive: lstParentID is empty. ");
                return 0;
            }
            _TMQueryData query;
            query.mapColumnValue["ParentID"] = std::move(parents);
            return GetQueryNodes(query, nodes);
        });
}

// Reduces each node to its parent id and node id. Results are appended to out and the return value
// is the size of the whole list, so a caller that wants a count of this submap's nodes passes an
// empty one.
int COskCommDBInternal::GetSimNodesBySubmapIDRecursive(const std::string& submapID,
                                                       std::list<SimNodeStruct>& out) {
    std::list<NodeStruct> nodes;
    const int rc = GetNodesBySubmapIDRecursive(submapID, nodes);
    // A failed walk reports its code: an empty answer must not pass for success.
    if (rc < 0) {
        return rc;
    }
    for (const NodeStruct& node : nodes) {
        out.push_back(SimNodeStruct{node.strParentSubmapID, node.strNodeID});
    }
    return static_cast<int>(out.size());
}

// Works from the ancestor side: loads every entry with its ancestor Path and keeps those whose
// Path contains submapID. With S3 in S2 and S2 in S1, asking for S2 gives S3; S2 is left out
// because its own Path is just S1. Both lists come out in key order, and the result is their
// combined size.
int COskCommDBInternal::GetChildIDsByParentSubmapIDRecursive(const std::string& submapID,
                                                             std::list<std::string>& submapIDs,
                                                             std::list<std::string>& containerIDs) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    submapIDs.clear();
    containerIDs.clear();
    // An empty id gives 0 with both lists cleared, without loading the map.
    if (submapID.empty()) {
        return 0;
    }
    const int rc = frame.CatchAll(
        "GetChildIDsByParentSubmapIDRecursive() error! ", commdb::ExceptionLog::kError, [&] {
            SubmapMap all;
            const int loaded = GetBulkSubmapAndContainerInfo({}, all);
            if (loaded < 0) {
                m_objDebugKit.Error(
                    "GetSubmapIDsByParentSubmapIDRecursiveEx:GetBulkSubmapAndContainerInfo "
                    "failure! ",
                    "");
                return loaded;
            }
            for (const auto& [id, entry] : all) {
                for (const std::string& ancestor : entry.Path) {
                    if (ancestor == submapID) {
                        (IsSubmap(entry) ? submapIDs : containerIDs).push_back(id);
                        // One match settles the entry, so its id is listed once.
                        break;
                    }
                }
            }
            return static_cast<int>(submapIDs.size() + containerIDs.size());
        });
    // A failure leaves both lists empty instead of partly filled.
    if (rc < 0) {
        submapIDs.clear();
        containerIDs.clear();
    }
    return rc;
}

int COskCommDBInternal::GetSubmapIDsByParentSubmapIDRecursive(const std::string& submapID,
                                                              std::list<std::string>& submapIDs) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    submapIDs.clear();
    return GetSubmapIDsByParentSubmapIDRecursiveEx(submapID, submapIDs);
}

// Same walk as GetChildIDsByParentSubmapIDRecursive with the container ids dropped. A submap that
// sits inside a container below submapID is still listed, since containers take part in the
// ancestor Paths.
int COskCommDBInternal::GetSubmapIDsByParentSubmapIDRecursiveEx(const std::string& submapID,
                                                                std::list<std::string>& submapIDs) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    submapIDs.clear();
    if (submapID.empty()) {
        return 0;
    }
    std::list<std::string> containers;
    const int rc = GetChildIDsByParentSubmapIDRecursive(submapID, submapIDs, containers);
    if (rc < 0) {
        m_objDebugKit.RunLog(1,
                             "GetSubmapIDsByParentSubmapIDRecursiveEx:"
                             "GetChildIDsByParentSubmapIDRecursive failure! iRet: %d",
                             rc);
        return rc;
    }
    // rc counts containers as well, so the size is taken afresh: 3 submaps and 2 containers give
    // rc 5 but a result of 3.
    return static_cast<int>(submapIDs.size());
}

// Gathers the ids below the submap, then reads the submap records and the nodes in two queries.
// Containers do not appear in submaps, but the nodes they hold do appear in nodes. The result is
// the number of nodes plus submaps.
int COskCommDBInternal::GetALLChildsByParentSubmapIDRecursive(const std::string& submapID,
                                                              std::list<NodeStruct>& nodes,
                                                              std::list<SubmapStruct>& submaps) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    nodes.clear();
    submaps.clear();
    if (submapID.empty()) {
        return 0;
    }
    const int rc = frame.CatchAll(
        "GetALLChildsByParentSubmapIDRecursive() error! ", commdb::ExceptionLog::kError, [&] {
            std::list<std::string> below;
            std::list<std::string> containers;
            int step = GetChildIDsByParentSubmapIDRecursive(submapID, below, containers);
            if (step < 0) {
                m_objDebugKit.Error(
                    "GetALLChildsByParentSubmapIDRecursive:GetChildIDsByParentSubmapIDRecursive "
                    "failure! ",
                    "");
                return step;
            }
            // An empty id list would read every submap.
            if (!below.empty()) {
                step = GetSubmapsBySubmapID(below, submaps);
                if (step < 0) {
                    m_objDebugKit.Error(
                        "GetALLChildsByParentSubmapIDRecursive:GetSubmapsBySubmapID failure! ", "");
                    return step;
                }
            }
            // Starts with the submap itself, so its direct nodes are read and the ParentID list is
            // never empty, even when nothing lies below.
            std::list<std::string> parents{FormatSql("%d", AdpSubmapID2ObjID(submapID))};
            for (const auto* ids : {&below, &containers}) {
                for (const std::string& id : *ids) {
                    parents.push_back(FormatSql("%d", AdpSubmapID2ObjID(id)));
                }
            }
            _TMQueryData query;
            query.mapColumnValue["ParentID"] = std::move(parents);
            step = GetQueryNodes(query, nodes);
            if (step < 0) {
                m_objDebugKit.Error("GetALLChildsByParentSubmapIDRecursive:GetQueryNodes failure! ",
                                    "");
                return step;
            }
            return static_cast<int>(nodes.size() + submaps.size());
        });
    // The submaps may already be loaded when the node query fails, so both lists are cleared
    // together.
    if (rc < 0) {
        nodes.clear();
        submaps.clear();
    }
    return rc;
}

// Translates the node id to its FDN and reads the distinct ParentID values of the TSNode rows with
// that FDN, since one node can appear under several submaps. The list is cleared first, so a
// failed translation leaves it empty.
int COskCommDBInternal::GetParentSubmapsByNodeID(const std::string& nodeID,
                                                 std::list<std::string>& submapIDs) {
    CommDBFrame frame(*this);
    return frame.Run(
        LeaseForm::kFlagged, "GetParentSubmapsByNodeID() error! ", [&](RWDBConnection& conn) {
            submapIDs.clear();
            std::string fdn;
            if (AdpNodeID2FDN(nodeID, fdn) != 0) {
                m_objDebugKit.RunLog(3, "GetParentSubmapsByNodeID:AdpNodeID2FDN(%s) failure!",
                                     nodeID.c_str());
                return static_cast<int>(DBRC_FAILURE);
            }
            // The FDN goes through FiltSql because it is placed inside a quoted literal, where a
            // bare quote would end the text early. Both class bounds are exclusive: 1001 and 1999
            // match, 1000 and 2000 do not.
            const std::string sql =
                "select distinct ParentID from " + GetFullName("TSNode") + " where ProductFDN = '" +
                ZEMUtility::FiltSql(fdn, ZEMUtility::ESC_NORMAL) + "'" +
                FormatSql(" and TopoClassID > %d and TopoClassID < %d ", 1000, 2000);
            return commdb::topo::ReadSubmapIds(
                *this, frame, conn, sql, "GetParentSubmapsByNodeID() failure!", true, submapIDs);
        });
}
