/*
 * Turns the holder ids of a loaded map into vector indexes once, then answers ancestor and
 * descendant questions by following those indexes. The SubmapTree constructor resolves holders and
 * packs child lists; WalkSubmapTree builds one tree per request and picks the walk from the form
 * of the id list. Ancestor walks and FillChildLists write into the Paths of the map's own records,
 * so a request uses one or the other. Descendant walks write to a separate list, and their marks
 * stay valid for one walk only.
 */
#include "submap_tree.h"

#include <utility>

#include "commdb_types.h"

namespace commdb::topo {

namespace {

std::string Quote(const std::string& text) {
    return "(" + text + ")";
}

}  // namespace

SubmapTree::SubmapTree(SubmapMap& full) {
    const std::size_t n = full.size();
    entries_.reserve(n);
    position_.reserve(n);
    // Index i stands for the same record in entries_, holder_, front_ and listed_, and follows key
    // order. The stored iterators and key views stay valid because inserting into the vectors
    // never moves a map node.
    for (auto it = full.begin(); it != full.end(); ++it) {
        position_.emplace(it->first, static_cast<int>(entries_.size()));
        entries_.push_back(it);
    }
    holder_.resize(n);
    front_.resize(n);
    std::vector<int> children(n + 1, 0);
    for (std::size_t i = 0; i < n; ++i) {
        const SubmapStruct& entry = entries_[i]->second;
        holder_[i] = Position(entry.strParentSubmapID);
        front_[i] = entry.Path.empty() ? -1 : Position(entry.Path.front());
    }
    // A child's holder must not be held by the child: that leaves out top
    // submaps and both of two entries that hold each other.
    const auto is_child = [&](std::size_t i) {
        const int h = holder_[i];
        return h >= 0 && holder_[static_cast<std::size_t>(h)] != static_cast<int>(i);
    };
    for (std::size_t i = 0; i < n; ++i) {
        if (is_child(i)) {
            ++children[static_cast<std::size_t>(holder_[i]) + 1];
        }
    }
    // Running totals turn counts into start offsets. With S2 and S5 in S1, S3 in S2 and S4 in S3,
    // the counts 0,2,1,1,0,0 become 0,2,3,4,4,4, so S1 owns slots 0 and 1 of child_.
    for (std::size_t i = 0; i < n; ++i) {
        children[i + 1] += children[i];
    }
    // Copied before the fill below, which advances children[] as write cursors and so destroys the
    // start offsets.
    first_child_ = children;
    child_.resize(static_cast<std::size_t>(children[n]));
    for (std::size_t i = 0; i < n; ++i) {  // key order, so each list is in key order
        if (is_child(i)) {
            child_[static_cast<std::size_t>(children[static_cast<std::size_t>(holder_[i])]++)] =
                static_cast<int>(i);
        }
    }
    listed_.assign(n, 0);
}

int SubmapTree::Position(const std::string& id) const {
    const auto it = position_.find(id);
    return it == position_.end() ? -1 : it->second;
}

SubmapStruct* SubmapTree::Find(const std::string& id) {
    const int at = Position(id);
    return at < 0 ? nullptr : &entries_[static_cast<std::size_t>(at)]->second;
}

int SubmapTree::AppendParentPath(const std::string& id, int max_level, const TreeLog& log) {
    // Entries whose Path waits for their holder's, innermost last, with that
    // holder: the frames a recursive climb would keep on the stack.
    std::vector<std::pair<std::size_t, std::size_t>> waiting;
    int current = Position(id);
    // The budget is tested before the entry, so max_level 0 still allows one step. S4 under S3, S2
    // and top S1 visits S4, S3 and S2 and needs max_level 2.
    for (int level = max_level;; --level) {
        if (level < 0) {
            log("AppendParentPath:iMaxLevel" + Quote(std::to_string(level)) + " error(-1).");
            return DBRC_FAILURE;
        }
        if (current < 0) {
            return DBRC_NOT_FOUND;  // only the first id can be missing: holders are checked
        }
        const auto at = static_cast<std::size_t>(current);
        SubmapStruct& entry = entries_[at]->second;
        if (entry.Path.empty()) {
            if (holder_[at] == current) {
                break;  // a top submap
            }
            // Written before the holder is checked, so a failed climb leaves just the direct
            // holder here. Its front is then no top submap, and a later climb carries on from it.
            entry.Path.push_back(entry.strParentSubmapID);
            front_[at] = holder_[at];
        }
        // A completed Path starts at its top submap, which ends the climb at once.
        const int holder = front_[at];
        if (holder < 0) {
            log("AppendParentPath:strParentSubmapID" + Quote(entry.Path.front()) + " not exist.");
            return DBRC_FAILURE;
        }
        // A holder that is its own holder is a top submap, so this Path is already complete and
        // needs no prefix.
        if (holder_[static_cast<std::size_t>(holder)] == holder) {
            break;
        }
        waiting.emplace_back(at, static_cast<std::size_t>(holder));
        current = holder;
    }
    // Runs from the entry nearest the top outwards, because each step copies a Path that must
    // already be complete. For S4, S2 has S1; S3 becomes S1,S2; then S4 becomes S1,S2,S3.
    for (auto it = waiting.rbegin(); it != waiting.rend(); ++it) {
        const std::list<std::string>& above = entries_[it->second]->second.Path;
        std::list<std::string>& path = entries_[it->first]->second.Path;
        path.insert(path.begin(), above.begin(), above.end());
        front_[it->first] = front_[it->second];
    }
    return 0;
}

int SubmapTree::AppendSonPath(const std::string& id, std::list<std::string>& out,
                              const TreeLog& log) {
    const int root = Position(id);
    if (root < 0) {
        return DBRC_NOT_FOUND;
    }
    // A new number makes the marks of earlier walks stale without clearing listed_.
    ++walk_;
    const auto children_of = [&](int i) {
        const auto at = static_cast<std::size_t>(i);
        return std::make_pair(first_child_[at], first_child_[at + 1]);
    };
    std::vector<std::pair<int, int>> open{children_of(root)};  // child ranges, innermost last
    listed_[static_cast<std::size_t>(root)] = walk_;
    while (!open.empty()) {
        std::pair<int, int>& range = open.back();
        if (range.first == range.second) {
            open.pop_back();
            continue;
        }
        // The cursor moves on before the push below, which can reallocate open and leave range
        // dangling.
        const int child = child_[static_cast<std::size_t>(range.first++)];
        const auto at = static_cast<std::size_t>(child);
        // Appended ahead of the loop test, so after a failure out ends with the repeated id.
        out.push_back(entries_[at]->first);
        if (listed_[at] == walk_) {
            log("AppendSonPath:SubmapID" + Quote(id) + " holder loop at" +
                Quote(entries_[at]->first) + ".");
            return DBRC_FAILURE;
        }
        listed_[at] = walk_;
        open.push_back(children_of(child));
    }
    return 0;
}

// Lists direct children only and keeps what a Path already holds in front of them.
void SubmapTree::FillChildLists() {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        std::list<std::string>& path = entries_[i]->second.Path;
        for (int c = first_child_[i]; c < first_child_[i + 1]; ++c) {
            path.push_back(
                entries_[static_cast<std::size_t>(child_[static_cast<std::size_t>(c)])]->first);
        }
    }
}

int WalkSubmapTree(const std::list<std::string>& ids, SubmapMap& full, const TreeLog& log) {
    if (full.empty()) {
        return 0;
    }
    SubmapTree tree(full);
    const std::string kLoader = "GetBulkSubmapAndContainerInfo:";
    if (ids.empty()) {
        for (const auto& entry : full) {
            const int rc = tree.AppendParentPath(entry.first, kParentLevels, log);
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
    const bool descendants = *id == kRecursiveMarker;
    // The increment runs only when the marker is present, and leaves id on the first real id for
    // the loop below.
    if (descendants && ++id == ids.end()) {
        tree.FillChildLists();  // the marker alone: the children lists are the answer
        return 0;
    }
    for (; id != ids.end(); ++id) {
        if (descendants && answer.count(*id) != 0) {
            continue;
        }
        std::list<std::string> below;
        const int rc = descendants ? tree.AppendSonPath(*id, below, log)
                                   : tree.AppendParentPath(*id, kParentLevels, log);
        if (rc == DBRC_NOT_FOUND) {
            continue;
        }
        if (rc < 0) {
            log(kLoader + (descendants ? "AppendSonPath" : "AppendParentSubmapPath") + " SubmapID" +
                Quote(*id) + " fail" + Quote(std::to_string(rc)) + ".");
            return rc;
        }
        // The first copy of an id listed twice stays.
        const auto added = answer.emplace(*id, *tree.Find(*id));
        if (descendants) {
            added.first->second.Path = std::move(below);
        }
    }
    // Reached only when no walk failed. If none of the ids was found, full ends up empty and the
    // result is still 0.
    full.swap(answer);
    return 0;
}

}  // namespace commdb::topo
