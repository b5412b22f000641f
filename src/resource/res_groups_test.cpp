// Resource groups: the node class on its own, then the map members against
// seed_res_groups.sql on the backend the run names.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "log/log_capture.h"
#include "osk_res_group.h"
#include "res_test_fixture.h"
#include "rwdb/fault.h"

namespace {

using Groups = std::map<int, _SResGroup>;
using Ids = std::list<int>;

// Checks COskResGroup by itself and then the map members in the order they build on each other:
// load groups, add members, link children, grow the tree. Group and Map build records without a
// database. Trees are compared through the text of ToString, where an edge is a line such as
// :1->:2 and the end of a branch a line such as :2->None. The fault cases check the return code
// and, where members are loaded, that the temporary table is gone.
_SResGroup Group(int id, int parent, const std::string& name = "") {
    _SResGroup group;
    group.iGroupID = id;
    group.iParentID = parent;
    group.strName = name;
    return group;
}

// Keys each record by its own id, as AppendResGroupBySql does; of two pairs with the same id the
// later one stays.
Groups Map(const std::vector<std::pair<int, int>>& id_parent) {
    Groups groups;
    for (const auto& [id, parent] : id_parent) {
        groups[id] = Group(id, parent);
    }
    return groups;
}

std::vector<int> ChildIds(const COskResGroup& node) {
    std::vector<int> ids;
    // Only the text shows the children: read them from a depth-1 dump.
    std::string text = const_cast<COskResGroup&>(node).ToString(1);
    // The colons on both sides keep ids apart: for node 1 the text :1->: matches neither :11->:
    // nor :1->None. stoi then reads the child id up to the line end.
    const std::string edge = ":" + std::to_string(node.Get().iGroupID) + "->:";
    for (std::size_t at = text.find(edge); at != std::string::npos; at = text.find(edge, at + 1)) {
        ids.push_back(std::stoi(text.substr(at + edge.size())));
    }
    return ids;
}

// Depth is the number of child levels shown. At the limit a node is written with ->None even if it
// has children, as :2->None at depth 1 shows.
TEST(ResGroupNode, ToStringAtEachDepth) {
    COskResGroup five(Group(5, 5));
    five.AddChild(Group(7, 5));
    five.AddChild(Group(9, 5));
    EXPECT_EQ(five.ToString(0), ":5->None\n");
    EXPECT_EQ(five.ToString(1), ":5->:7\n:7->None\n:5->:9\n:9->None\n");

    COskResGroup one(Group(1, 1));
    COskResGroup* two = one.AddChild(Group(2, 1));
    ASSERT_NE(two, nullptr);
    // AddChild returns the new child, so the chain puts -4 under 3 and not beside it.
    two->AddChild(Group(3, 2))->AddChild(Group(-4, 3));
    EXPECT_EQ(one.ToString(0), ":1->None\n");
    EXPECT_EQ(one.ToString(1), ":1->:2\n:2->None\n");
    EXPECT_EQ(one.ToString(5), ":1->:2\n:2->:3\n:3->:-4\n:-4->None\n");
}

TEST(ResGroupNode, DeletingAChildUnlinksItAndTheRootFreesEverything) {
    auto root = std::make_unique<COskResGroup>(Group(1, 1));
    COskResGroup* a = root->AddChild(Group(2, 1));
    COskResGroup* b = root->AddChild(Group(3, 1));
    a->AddChild(Group(4, 2))->AddChild(Group(5, 4));
    b->AddChild(Group(6, 3));
    EXPECT_EQ(ChildIds(*root), (std::vector<int>{2, 3}));

    // The destructor has to take the node out of its parent's children, or the root would later
    // print and free a dead node.
    delete a;  // with its subtree
    EXPECT_EQ(ChildIds(*root), (std::vector<int>{3}));
    EXPECT_EQ(root->ToString(9), ":1->:3\n:3->:6\n:6->None\n");
    root.reset();  // ASan reports a node freed twice or not at all
}

TEST(ResGroupNode, SetAndGet) {
    COskResGroup node(Group(1, 0, "first"));
    // Setting a node from its own record must not lose the data.
    node.Set(node.Get());
    EXPECT_EQ(node.Get().strName, "first");
    _SResGroup other = Group(8, 9, "second");
    other.lstMemberIID = {1, 2};
    node.Set(other);
    EXPECT_EQ(node.Get().iGroupID, 8);
    EXPECT_EQ(node.Get().lstMemberIID, (Ids{1, 2}));
}

class ResGroupsTest : public commdb::test::ResTest {
  protected:
    // The node starts from a copy of the root's record, so the child lists must be linked before
    // the call. at() throws if root is not in the map.
    std::string Tree(const Groups& groups, int root, unsigned int depth) {
        COskResGroup node(groups.at(root));
        ResGroupsTestAccess::ConvertMapToTree(*engine, groups, node);
        return node.ToString(depth);
    }
};

TEST_F(ResGroupsTest, AppendResGroupBySqlKeepsTheFirstRowOfAGid) {
    Groups groups;
    groups[4] = Group(4, 0, "caller's");
    const std::string sql =
        "select 1, 1, 'root' union all select 2, 1, 'a' union all select 2, 9, 'again' "
        "union all select 3, 2, NULL union all select 4, 1, 'theirs'";
    // Five rows count, though the second row for 2 and the row for 4 change nothing: 1, 2 and 3
    // join the caller's 4.
    EXPECT_EQ(db->AppendResGroupBySql(sql, groups), 5);
    ASSERT_EQ(groups.size(), 4u);
    EXPECT_EQ(groups[1].strName, "root");
    EXPECT_EQ(groups[2].strName, "a");
    EXPECT_EQ(groups[2].iParentID, 1);
    EXPECT_EQ(groups[3].strName, "");
    EXPECT_EQ(groups[3].iParentID, 2);
    EXPECT_EQ(groups[4].strName, "caller's");

    commdb_log::LogCapture log;
    EXPECT_EQ(db->AppendResGroupBySql("select gid from no_such_table", groups), -2);
    EXPECT_TRUE(log.Contains("AppendResGroupSql:ExecuteSql error."));
    EXPECT_TRUE(log.Contains("AppendResGroupSql SQL=(select gid from no_such_table)"));
    rwdb::fault::FailFetch(2);
    EXPECT_EQ(db->AppendResGroupBySql(sql, groups), -2);
    rwdb::fault::ThrowOnStatement(1);
    // An exception gives -1, where a failed statement or fetch gives -2.
    EXPECT_EQ(db->AppendResGroupBySql(sql, groups), -1);
    EXPECT_TRUE(log.Contains("AppendResGroupSql Exception error!"));
    EXPECT_EQ(groups.size(), 4u);
}

TEST_F(ResGroupsTest, AppendResGroupMemberIID) {
    Groups none;
    EXPECT_EQ(db->AppendResGroupMemberIID(none), -11);

    Groups one = Map({{3, 3}});
    EXPECT_EQ(db->AppendResGroupMemberIID(one), 0);
    // The select asks for no order, so several members are compared as a multiset.
    EXPECT_EQ(std::multiset<int>(one[3].lstMemberIID.begin(), one[3].lstMemberIID.end()),
              (std::multiset<int>{30, 31}));

    // Group 7 has no members and stays empty; a group the map lacks, such as 9, must not be added
    // by the read.
    Groups two = Map({{1, 1}, {2, 1}, {7, 1}});
    EXPECT_EQ(db->AppendResGroupMemberIID(two), 0);
    EXPECT_FALSE(TempTableExists("#ApdRGMIID"));
    EXPECT_EQ(std::multiset<int>(two[1].lstMemberIID.begin(), two[1].lstMemberIID.end()),
              (std::multiset<int>{10, 11}));
    EXPECT_EQ(two[2].lstMemberIID, Ids{20});
    EXPECT_TRUE(two[7].lstMemberIID.empty());
    EXPECT_EQ(two.count(9), 0u);
    // A second call appends the same members again.
    EXPECT_EQ(db->AppendResGroupMemberIID(two), 0);
    EXPECT_EQ(two[2].lstMemberIID, (Ids{20, 20}));
}

TEST_F(ResGroupsTest, AppendResGroupMemberIIDFailuresDropTheTable) {
    struct Case {
        const char* what;
        std::function<void()> arm;
        int result;
    };
    const Case cases[] = {
        {"bulk insert", [] { rwdb::fault::FailBulkInsert(true); }, -2},
        // drop, create, then the select
        {"select", [] { rwdb::fault::FailStatement(3); }, -2},
        {"fetch", [] { rwdb::fault::FailFetch(1); }, -2},
        {"exception", [] { rwdb::fault::ThrowOnStatement(3); }, -1},
    };
    for (const Case& c : cases) {
        // Two groups are needed here, since a single one takes the path without a table.
        Groups groups = Map({{1, 1}, {2, 1}});
        c.arm();
        EXPECT_EQ(db->AppendResGroupMemberIID(groups), c.result) << c.what;
        rwdb::fault::Reset();
        EXPECT_FALSE(TempTableExists("#ApdRGMIID")) << c.what;
    }
}

TEST_F(ResGroupsTest, MakeResGroupTreeLinksChildrenAndAppendsAgain) {
    Groups groups = Map({{1, 1}, {2, 1}, {3, 2}, {4, 9}});
    db->MakeResGroupTree(groups);
    EXPECT_EQ(groups[1].lstChildID, Ids{2});
    EXPECT_EQ(groups[2].lstChildID, Ids{3});
    EXPECT_TRUE(groups[3].lstChildID.empty());
    EXPECT_TRUE(groups[4].lstChildID.empty());
    EXPECT_EQ(Tree(groups, 1, 5), ":1->:2\n:2->:3\n:3->None\n");
    EXPECT_EQ(Tree(groups, 4, 5), ":4->None\n");
    db->MakeResGroupTree(groups);
    EXPECT_EQ(groups[1].lstChildID, (Ids{2, 2}));
    EXPECT_EQ(groups[2].lstChildID, (Ids{3, 3}));
}

TEST_F(ResGroupsTest, ConvertMapToTreeEndsOnCycles) {
    struct Case {
        const char* what;
        Groups groups;
        int root;
        std::string text;
    };
    Groups forest = Map({{1, 1}, {2, 1}, {3, 1}, {10, 10}, {11, 10}});
    Groups two = Map({{1, 2}, {2, 1}});
    Groups self = Map({{1, 1}});
    // MakeResGroupTree skips a group that is its own parent, so the self link is set by hand to
    // reach the check in ConvertMapToTree.
    self[1].lstChildID = {1};  // as a caller could link it
    Groups three = Map({{1, 3}, {2, 1}, {3, 2}});
    const Case cases[] = {
        {"forest, first tree", forest, 1, ":1->:2\n:2->None\n:1->:3\n:3->None\n"},
        {"forest, second tree", forest, 10, ":10->:11\n:11->None\n"},
        {"cycle of two", two, 1, ":1->:2\n:2->None\n"},
        {"own parent", self, 1, ":1->None\n"},
        {"cycle of three", three, 1, ":1->:2\n:2->:3\n:3->None\n"},
    };
    // Taken by value because MakeResGroupTree writes to the map and the cases are const.
    for (Case c : cases) {
        db->MakeResGroupTree(c.groups);
        EXPECT_EQ(Tree(c.groups, c.root, 100), c.text) << c.what;
    }
}

// A chain of 1000 in a cycle, and a chain of 100 000: no walk recurses.
TEST_F(ResGroupsTest, LongChainsAndLongCycles) {
    for (const int length : {1000, 100000}) {
        Groups groups;
        for (int id = 1; id <= length; ++id) {
            // At length 1000, group 1 has group 1000 as its parent, which closes the cycle; at
            // 100000 it is its own parent and so a plain root.
            groups[id] = Group(id, id == 1 ? (length == 1000 ? length : 1) : id - 1);
        }
        db->MakeResGroupTree(groups);
        auto root = std::make_unique<COskResGroup>(groups.at(1));
        ResGroupsTestAccess::ConvertMapToTree(*engine, groups, *root);
        const std::string text = root->ToString(static_cast<unsigned int>(length));
        EXPECT_EQ(text.substr(0, 14), ":1->:2\n:2->:3\n");
        // Both chains must end at the last group: in the cycle its link back to 1 is not followed.
        const std::string last = ":" + std::to_string(length) + "->None\n";
        EXPECT_EQ(text.substr(text.size() - last.size()), last);
        // Freeing the chain is part of the test, as a destructor that recursed could run out of
        // stack at this depth.
        root.reset();
    }
}

}  // namespace
