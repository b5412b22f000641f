#include "submap_tree.h"

#include <unordered_set>
#include <utility>
#include <vector>

#include "commdb_types.h"

namespace commdb::topo {

namespace {

std::string Quote(const std::string& text) {
    return "(" + text + ")";
}

}  // namespace

int AppendParentPath(const std::string& id, SubmapMap& full, int max_level, const TreeLog& log) {
    // Entries whose Path waits for their holder's, innermost last, with that
    // holder: the frames a recursive climb would keep on the stack.
    std::vector<std::pair<SubmapMap::iterator, SubmapMap::iterator>> waiting;
    std::string current = id;
    for (int level = max_level;; --level) {
        if (level < 0) {
            log("AppendParentPath:iMaxLevel" + Quote(std::to_string(level)) + " error(-1).");
            return DBRC_FAILURE;
        }
        const auto entry = full.find(current);
        if (entry == full.end()) {
            return DBRC_NOT_FOUND;  // only the first id can be missing: holders are checked
        }
        std::list<std::string>& path = entry->second.Path;
        if (path.empty()) {
            if (current == entry->second.strParentSubmapID) {
                break;  // a top submap
            }
            path.push_back(entry->second.strParentSubmapID);
        }
        // A completed Path starts at its top submap, which ends the climb at once.
        const std::string& holder_id = path.front();
        const auto holder = full.find(holder_id);
        if (holder == full.end()) {
            log("AppendParentPath:strParentSubmapID" + Quote(holder_id) + " not exist.");
            return DBRC_FAILURE;
        }
        if (holder_id == holder->second.strParentSubmapID) {
            break;
        }
        waiting.emplace_back(entry, holder);
        current = holder_id;
    }
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        const std::list<std::string>& above = it->second->second.Path;
        std::list<std::string>& path = it->first->second.Path;
        path.insert(path.begin(), above.begin(), above.end());
    }
    return 0;
}

void FillChildLists(SubmapMap& full) {
    for (auto& [key, entry] : full) {
        const auto holder = full.find(entry.strParentSubmapID);
        if (holder != full.end() && key != holder->second.strParentSubmapID) {
            holder->second.Path.push_back(key);
        }
    }
}

int AppendSonPath(const std::string& id, const SubmapMap& full, std::list<std::string>& out,
                  const TreeLog& log) {
    const auto root = full.find(id);
    if (root == full.end()) {
        return DBRC_NOT_FOUND;
    }
    using Cursor =
        std::pair<std::list<std::string>::const_iterator, std::list<std::string>::const_iterator>;
    std::vector<Cursor> open;  // children lists being walked, innermost last
    std::unordered_set<const SubmapStruct*> listed{&root->second};
    open.emplace_back(root->second.Path.begin(), root->second.Path.end());
    while (!open.empty()) {
        Cursor& cursor = open.back();
        if (cursor.first == cursor.second) {
            open.pop_back();
            continue;
        }
        const std::string& child = *cursor.first++;
        out.push_back(child);
        const auto entry = full.find(child);
        if (entry == full.end()) {
            continue;  // children lists name entries only; nothing below an unknown id
        }
        if (!listed.insert(&entry->second).second) {
            log("AppendSonPath:SubmapID" + Quote(id) + " holder loop at" + Quote(child) + ".");
            return DBRC_FAILURE;
        }
        open.emplace_back(entry->second.Path.begin(), entry->second.Path.end());
    }
    return 0;
}

int WalkSubmapTree(const std::list<std::string>& ids, SubmapMap& full, const TreeLog& log) {
    if (full.empty()) {
        return 0;
    }
    const std::string kLoader = "GetBulkSubmapAndContainerInfo:";
    if (ids.empty()) {
        for (const auto& entry : full) {
            const int rc = AppendParentPath(entry.first, full, kParentLevels, log);
            if (rc < 0) {
                log(kLoader + "AppendParentSubmapPath All in SubmapID" + Quote(entry.first) +
                    " fail" + Quote(std::to_string(rc)) + ".");
                return rc;
            }
        }
        return 0;
    }
    SubmapMap answer;
    auto id = ids.begin();
    if (*id == kRecursiveMarker) {
        FillChildLists(full);
        if (++id == ids.end()) {
            return 0;  // the marker alone: the children lists are the answer
        }
        for (; id != ids.end(); ++id) {
            if (answer.count(*id) != 0) {
                continue;
            }
            std::list<std::string> below;
            const int rc = AppendSonPath(*id, full, below, log);
            if (rc == DBRC_NOT_FOUND) {
                continue;
            }
            if (rc < 0) {
                log(kLoader + "AppendSonPath SubmapID" + Quote(*id) + " fail" +
                    Quote(std::to_string(rc)) + ".");
                return rc;
            }
            // The full map keeps its children lists for the ids that follow.
            SubmapStruct& copy = answer.emplace(*id, full.at(*id)).first->second;
            copy.Path = std::move(below);
        }
    } else {
        for (; id != ids.end(); ++id) {
            const int rc = AppendParentPath(*id, full, kParentLevels, log);
            if (rc == DBRC_NOT_FOUND) {
                continue;
            }
            if (rc < 0) {
                log(kLoader + "AppendParentSubmapPath SubmapID" + Quote(*id) + " fail" +
                    Quote(std::to_string(rc)) + ".");
                return rc;
            }
            answer.emplace(*id, full.at(*id));
        }
    }
    full.swap(answer);
    return 0;
}

}  // namespace commdb::topo
