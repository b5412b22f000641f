// The submap tree worked out in memory from one load of every submap and
// container: ancestor paths and descendant lists over the holder links. No
// database here, so the walks can be tested and measured on maps built in
// memory. Every walk is iterative: holder chains of any depth never grow the
// call stack, and a holder loop ends with a failure and a log line.
#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "topo_struct.h"

namespace commdb::topo {

// Submap id -> record, in plain string order of the id (S10 before S2).
using SubmapMap = std::map<std::string, SubmapStruct>;

// Receives each log line of a walk (the engine writes them at level 3).
using TreeLog = std::function<void(const std::string&)>;

// First element of an id list that asks for descendants instead of ancestors.
inline constexpr char kRecursiveMarker[] = "BySubmapIDRecursive";

// Level budget of one ancestor walk: a holder chain of up to 4096 steps
// below its top submap can be walked.
inline constexpr int kParentLevels = 4095;

// The holder links of one loaded map, resolved once so that the walks follow
// positions instead of searching the map for every step. The map must outlive
// the tree and keep its entries; the walks change only the entries' Paths.
class SubmapTree {
  public:
    explicit SubmapTree(SubmapMap& full);

    // Completes the Path of id with the ids of its ancestors, top submap
    // first, completing every holder's Path on the way (later walks stop at the
    // first completed one). 0 on success (a top submap keeps an empty Path);
    // DBRC_NOT_FOUND when id is not in the map; DBRC_FAILURE, logged, when a
    // holder is missing or the budget runs out (a holder loop always exhausts it).
    int AppendParentPath(const std::string& id, int max_level, const TreeLog& log);

    // Appends to out the ids below id, depth first, each holder before what it
    // holds, children in key order. 0 on success; DBRC_NOT_FOUND when id is not
    // in the map; DBRC_FAILURE, logged, when the walk comes back to an entry it
    // has listed (a holder loop).
    int AppendSonPath(const std::string& id, std::list<std::string>& out, const TreeLog& log);

    // Appends to every entry's Path its children, in key order. A top submap
    // is nobody's child, nor is either of two entries that hold each other.
    void FillChildLists();

    // The entry of id, or NULL.
    SubmapStruct* Find(const std::string& id);

  private:
    int Position(const std::string& id) const;  // -1 when absent

    std::vector<SubmapMap::iterator> entries_;            // key order
    std::unordered_map<std::string_view, int> position_;  // views of the map's keys
    std::vector<int> holder_;                             // -1: not in the map
    std::vector<int> front_;        // position of Path.front(), -1 when unknown
    std::vector<int> first_child_;  // children of i: child_[first_child_[i] .. first_child_[i+1])
    std::vector<int> child_;
    std::vector<unsigned> listed_;  // == walk_ when listed by the current descendant walk
    unsigned walk_ = 0;
};

// Turns the loaded map into the answer for ids, in place:
// - no ids: every entry with its ancestor Path;
// - the marker alone: every entry with its children list;
// - the marker and ids: each id found, once, with its descendant list;
// - other ids: each id found with its ancestor Path.
// Ids that are not in the map are skipped. 0 on success; a negative code,
// logged, on failure, after which full holds partial results.
int WalkSubmapTree(const std::list<std::string>& ids, SubmapMap& full, const TreeLog& log);

}  // namespace commdb::topo
