// The submap tree on maps built in memory: ancestor paths, children lists and
// descendant lists, holder loops, deep chains and the level budget.
#include "submap_tree.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "commdb_types.h"

namespace {

using commdb::topo::kRecursiveMarker;
using commdb::topo::SubmapMap;
using Ids = std::list<std::string>;

// id -> holder id
SubmapMap MakeMap(const std::vector<std::pair<std::string, std::string>>& links) {
    SubmapMap map;
    for (const auto& [id, holder] : links) {
        SubmapStruct entry;
        entry.strSubmapID = id;
        entry.strParentSubmapID = holder;
        map.emplace(id, entry);
    }
    return map;
}

// A chain S0 (top) <- S1 <- ... <- S<depth>.
SubmapMap Chain(int depth) {
    std::vector<std::pair<std::string, std::string>> links{{"S0", "S0"}};
    for (int i = 1; i <= depth; ++i) {
        links.emplace_back("S" + std::to_string(i), "S" + std::to_string(i - 1));
    }
    return MakeMap(links);
}

// A top S0 beside a loop L1 -> L2 -> ... -> L<n> -> L1: every member's holder
// is the next member, so no top is ever reached.
SubmapMap Loop(int n) {
    std::vector<std::pair<std::string, std::string>> links{{"S0", "S0"}};
    for (int i = 1; i <= n; ++i) {
        links.emplace_back("L" + std::to_string(i), "L" + std::to_string(i % n + 1));
    }
    return MakeMap(links);
}

// The worked example: S1 top; S2, S5 in S1; S3 in S2; S4 in S3.
SubmapMap Example() {
    return MakeMap({{"S1", "S1"}, {"S2", "S1"}, {"S3", "S2"}, {"S4", "S3"}, {"S5", "S1"}});
}

std::map<std::string, Ids> Paths(const SubmapMap& map) {
    std::map<std::string, Ids> paths;
    for (const auto& [id, entry] : map) {
        paths[id] = entry.Path;
    }
    return paths;
}

struct Walk {
    int rc = 0;
    SubmapMap map;
    std::vector<std::string> log;
};

Walk WalkOn(SubmapMap map, const Ids& ids) {
    Walk walk;
    walk.rc = commdb::topo::WalkSubmapTree(
        ids, map, [&](const std::string& line) { walk.log.push_back(line); });
    walk.map = std::move(map);
    return walk;
}

bool Logged(const Walk& walk, const std::string& needle) {
    for (const std::string& line : walk.log) {
        if (line.find(needle) != std::string::npos) {
            return true;
        }
    }
    return false;
}

TEST(SubmapTree, WorkedExampleInEveryMode) {
    struct Case {
        const char* what;
        Ids ids;
        std::map<std::string, Ids> paths;
    };
    const std::vector<Case> cases = {
        {"ancestors of all",
         {},
         {{"S1", {}},
          {"S2", {"S1"}},
          {"S3", {"S1", "S2"}},
          {"S4", {"S1", "S2", "S3"}},
          {"S5", {"S1"}}}},
        {"ancestors of listed ids, unknown skipped", {"S4", "S9"}, {{"S4", {"S1", "S2", "S3"}}}},
        {"a top submap by id", {"S1"}, {{"S1", {}}}},
        {"an id twice", {"S3", "S3"}, {{"S3", {"S1", "S2"}}}},
        {"marker not first is an unknown id",
         {"S4", kRecursiveMarker},
         {{"S4", {"S1", "S2", "S3"}}}},
        {"descendants", {kRecursiveMarker, "S1"}, {{"S1", {"S2", "S3", "S4", "S5"}}}},
        {"marker alone: children lists",
         {kRecursiveMarker},
         {{"S1", {"S2", "S5"}}, {"S2", {"S3"}}, {"S3", {"S4"}}, {"S4", {}}, {"S5", {}}}},
        // Walking S2 first must not turn its children list into its descendants.
        {"several ids after the marker",
         {kRecursiveMarker, "S2", "S1", "S2", "S9", "S4"},
         {{"S1", {"S2", "S3", "S4", "S5"}}, {"S2", {"S3", "S4"}}, {"S4", {}}}},
        {"marker with only unknown ids", {kRecursiveMarker, "S9"}, {}},
    };
    for (const Case& c : cases) {
        const Walk walk = WalkOn(Example(), c.ids);
        EXPECT_EQ(walk.rc, 0) << c.what;
        EXPECT_EQ(Paths(walk.map), c.paths) << c.what;
        EXPECT_TRUE(walk.log.empty()) << c.what;
    }
    EXPECT_EQ(WalkOn(SubmapMap{}, {"S1"}).map.size(), 0u);
}

TEST(SubmapTree, KeysSortAsText) {
    const SubmapMap map = MakeMap({{"S1", "S1"}, {"S2", "S1"}, {"S10", "S1"}, {"S3", "S10"}});
    Walk walk = WalkOn(map, {kRecursiveMarker});
    EXPECT_EQ(walk.map.at("S1").Path, (Ids{"S10", "S2"}));
    walk = WalkOn(map, {kRecursiveMarker, "S1"});
    EXPECT_EQ(walk.map.at("S1").Path, (Ids{"S10", "S3", "S2"}));
}

TEST(SubmapTree, MissingHolderFailsTheRequest) {
    const SubmapMap map = MakeMap({{"S1", "S1"}, {"S2", "S1"}, {"S3", "S7"}});
    for (const Ids& ids : {Ids{}, Ids{"S3"}}) {
        const Walk walk = WalkOn(map, ids);
        EXPECT_EQ(walk.rc, DBRC_FAILURE);
        EXPECT_TRUE(Logged(walk, "AppendParentPath:strParentSubmapID(S7) not exist."));
    }
    EXPECT_TRUE(Logged(WalkOn(map, {}),
                       "GetBulkSubmapAndContainerInfo:AppendParentSubmapPath All in "
                       "SubmapID(S3) fail(-1)."));
    EXPECT_TRUE(
        Logged(WalkOn(map, {"S3"}),
               "GetBulkSubmapAndContainerInfo:AppendParentSubmapPath SubmapID(S3) fail(-1)."));
    // Other ids do not meet the missing holder.
    EXPECT_EQ(WalkOn(map, {"S2"}).rc, 0);
    // Descendants never look up holders: S3 is simply nobody's child.
    const Walk below = WalkOn(map, {kRecursiveMarker, "S1"});
    EXPECT_EQ(below.rc, 0);
    EXPECT_EQ(below.map.at("S1").Path, (Ids{"S2"}));
}

TEST(SubmapTree, AncestorBudget) {
    struct Case {
        int depth;
        int rc;
    };
    for (const Case c : {Case{4095, 0}, Case{4096, 0}, Case{4097, DBRC_FAILURE}}) {
        const std::string deepest = "S" + std::to_string(c.depth);
        const Walk walk = WalkOn(Chain(c.depth), {deepest});
        EXPECT_EQ(walk.rc, c.rc) << c.depth;
        if (c.rc == 0) {
            const Ids& path = walk.map.at(deepest).Path;
            EXPECT_EQ(path.size(), static_cast<std::size_t>(c.depth));
            EXPECT_EQ(path.front(), "S0");
            EXPECT_EQ(path.back(), "S" + std::to_string(c.depth - 1));
        } else {
            EXPECT_TRUE(Logged(walk, "AppendParentPath:iMaxLevel(-1) error(-1)."));
        }
    }
}

TEST(SubmapTree, HolderLoops) {
    for (int n : {2, 3, 1000}) {
        // Ancestors: the climb goes round until the budget is spent.
        const Walk up = WalkOn(Loop(n), {});
        EXPECT_EQ(up.rc, DBRC_FAILURE) << n;
        EXPECT_TRUE(Logged(up, "AppendParentPath:iMaxLevel(-1) error(-1).")) << n;
        // Descendants: the walk comes back to where it started.
        const Walk down = WalkOn(Loop(n), {kRecursiveMarker, "L1"});
        if (n == 2) {
            // Two entries that hold each other are nobody's children.
            EXPECT_EQ(down.rc, 0);
            EXPECT_EQ(down.map.at("L1").Path, Ids{});
        } else {
            EXPECT_EQ(down.rc, DBRC_FAILURE) << n;
            EXPECT_TRUE(Logged(down, "AppendSonPath:SubmapID(L1) holder loop at(L1).")) << n;
            EXPECT_TRUE(
                Logged(down, "GetBulkSubmapAndContainerInfo:AppendSonPath SubmapID(L1) fail(-1)."));
        }
    }
    // An entry held by a loop member but not in the loop has a finite list;
    // the marker alone never walks.
    SubmapMap map = Loop(3);
    map.emplace("X", MakeMap({{"X", "L2"}}).at("X"));
    EXPECT_EQ(WalkOn(map, {kRecursiveMarker, "X"}).rc, 0);
    EXPECT_EQ(WalkOn(map, {kRecursiveMarker}).rc, 0);
}

TEST(SubmapTree, ChainOfOneHundredThousand) {
    constexpr int kDepth = 100000;
    const Walk down = WalkOn(Chain(kDepth), {kRecursiveMarker, "S0"});
    ASSERT_EQ(down.rc, 0);
    const Ids& below = down.map.at("S0").Path;
    ASSERT_EQ(below.size(), static_cast<std::size_t>(kDepth));
    EXPECT_EQ(below.front(), "S1");
    EXPECT_EQ(below.back(), "S" + std::to_string(kDepth));
    // Beyond the budget the ancestor walk fails cleanly instead of overflowing.
    EXPECT_EQ(WalkOn(Chain(kDepth), {"S" + std::to_string(kDepth)}).rc, DBRC_FAILURE);
}

TEST(SubmapTree, SingleWalks) {
    const auto quiet = [](const std::string&) {};
    SubmapMap map = Example();
    commdb::topo::SubmapTree tree(map);
    Ids out = {"keep"};
    EXPECT_EQ(tree.AppendSonPath("S9", out, quiet), DBRC_NOT_FOUND);
    EXPECT_EQ(out, Ids{"keep"});
    // The budget is checked before the id is looked up.
    EXPECT_EQ(tree.AppendParentPath("S9", 0, quiet), DBRC_NOT_FOUND);
    EXPECT_EQ(tree.AppendParentPath("S9", -1, quiet), DBRC_FAILURE);
    EXPECT_EQ(tree.AppendParentPath("S2", -1, quiet), DBRC_FAILURE);
    // A climb stops at the first completed Path: S4 needs two levels, one once
    // S3 is done.
    EXPECT_EQ(tree.AppendParentPath("S4", 1, quiet), DBRC_FAILURE);
    EXPECT_EQ(tree.AppendParentPath("S3", 1, quiet), 0);
    EXPECT_EQ(tree.AppendParentPath("S4", 1, quiet), 0);
    EXPECT_EQ(map.at("S4").Path, (Ids{"S1", "S2", "S3"}));
    // Descendant walks read the holder links, not the Paths filled above.
    out.clear();
    EXPECT_EQ(tree.AppendSonPath("S2", out, quiet), 0);
    EXPECT_EQ(out, (Ids{"S3", "S4"}));
}

}  // namespace
