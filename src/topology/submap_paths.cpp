// Submap paths: one load of every submap and container, then the ancestor or
// descendant Paths worked out in memory (submap_tree.h).
#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "submap_tree.h"
#include "tmapi/query_frame.h"

namespace {

constexpr char kLoader[] = "GetBulkSubmapAndContainerInfo";

// The returned function holds frame by reference, so it must not be called after that frame is
// gone.
commdb::topo::TreeLog RunLogOf(CommDBFrame& frame) {
    return [&frame](const std::string& line) { frame.Log(line); };
}

// usFixFlag carries TopoClassID here, and 1 to 999 is the same range the submap queries select
// with "> 0 and < 1000".
bool IsSubmap(const SubmapStruct& entry) {
    return entry.usFixFlag >= 1 && entry.usFixFlag <= 999;
}

}  // namespace

// Fills result with every submap and container, then lets WalkSubmapTree work on that same map, so
// the returned count is what the walk leaves, not what was loaded. A null snapshot means the
// caller does not want the full load.
int COskCommDBInternal::LoadSubmapTree(const std::list<std::string>& ids,
                                       std::map<std::string, SubmapStruct>& result,
                                       std::map<std::string, SubmapStruct>* snapshot) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    result.clear();
    if (snapshot != nullptr) {
        snapshot->clear();
    }
    const int loaded = GetBaseSubmapAndContainer(result);
    // The copy must come before the walk, which changes result. After a failed load result is
    // empty, so the snapshot is too; after a failed walk the snapshot still holds the full load.
    if (snapshot != nullptr) {
        *snapshot = result;
    }
    if (loaded < 0) {
        m_objDebugKit.RunLog(3, "%s:GetBaseSubmapAndContainer fail(%d).", kLoader, loaded);
        result.clear();
        return DBRC_FAILURE;
    }
    const std::string exception_text = std::string(kLoader) + "() error! ";
    // An exception from the walk ends up as a negative code here, and the half-worked map is then
    // cleared instead of being returned.
    const int rc = frame.CatchAll(exception_text.c_str(), commdb::ExceptionLog::kRunLog, [&] {
        return commdb::topo::WalkSubmapTree(ids, result, RunLogOf(frame));
    });
    if (rc < 0) {
        result.clear();
        return DBRC_FAILURE;
    }
    return static_cast<int>(result.size());
}

int COskCommDBInternal::GetBulkSubmapAndContainerInfo(
    const std::list<std::string>& ids, std::map<std::string, SubmapStruct>& result,
    std::map<std::string, SubmapStruct>& snapshot) {
    return LoadSubmapTree(ids, result, &snapshot);
}

int COskCommDBInternal::GetBulkSubmapAndContainerInfo(const std::list<std::string>& ids,
                                                      std::map<std::string, SubmapStruct>& result) {
    // The snapshot would be thrown away: it is never made.
    const int rc = LoadSubmapTree(ids, result, nullptr);
    if (rc < 0) {
        m_objDebugKit.RunLog(3, "%s:GetBulkSubmapAndContainerInfo fail(%d).", kLoader, rc);
    }
    return rc;
}

// Runs the full load and walk, then keeps only the entries whose class marks them as submaps, so
// the count can be lower than the one GetBulkSubmapAndContainerInfo gives.
int COskCommDBInternal::GetBulkSubmapInfo(const std::list<std::string>& ids,
                                          std::map<std::string, SubmapStruct>& out) {
    out.clear();
    std::map<std::string, SubmapStruct> all;
    const int rc = GetBulkSubmapAndContainerInfo(ids, all);
    if (rc < 0) {
        m_objDebugKit.RunLog(3, "GetBulkSubmapInfo:GetBulkSubmapAndContainerInfo fail(%d).", rc);
        return rc;
    }
    for (auto& [id, entry] : all) {
        if (IsSubmap(entry)) {
            // all is visited in key order, so each id belongs at the end of out and the hint makes
            // the insertion cheap. The record is moved, as all is discarded afterwards.
            out.emplace_hint(out.end(), id, std::move(entry));
        }
    }
    return static_cast<int>(out.size());
}
