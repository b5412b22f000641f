// Subtree checks against seed_res_groups.sql, on the backend the run names.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <list>
#include <string>
#include <vector>

#include "log/log_capture.h"
#include "res_test_fixture.h"
#include "rwdb/fault.h"

namespace {

using Dns = std::list<std::string>;

// Matches the seeded rows of NE=100 exactly and stands in the byte order that the sorted form
// needs, so both forms return 0 for it.
const Dns kSubtree100 = {"NE=100", "NE=100,shelf=1", "NE=100,shelf=1,port=1", "NE=100,shelf=2"};

// Sorts with operator< of std::string, the order ResDNCmp uses too; it puts Shelf=1 before
// shelf=1.
Dns Sorted(Dns dns) {
    dns.sort();
    return dns;
}

class CheckResourceTest : public commdb::test::ResTest {};

TEST_F(CheckResourceTest, SetFormComparesTheWholeSubtree) {
    struct Case {
        const char* what;
        std::string root;
        Dns dns;
        int result;
    };
    // A result of 0 also shows that no further row was read, since one extra dn in the set would
    // give -1. The row NE=1000 exists, as its empty list gives -1, so the first case would fail if
    // the condition for NE=100 let that row in.
    const Case cases[] = {
        {"equal", "NE=100", kSubtree100, 0},
        {"twice and reversed",
         "NE=100",
         {"NE=100,shelf=2", "NE=100,shelf=1,port=1", "NE=100,shelf=1", "NE=100", "NE=100",
          "NE=100,shelf=2"},
         0},
        {"one missing", "NE=100", {"NE=100", "NE=100,shelf=1", "NE=100,shelf=2"}, -1},
        {"one more",
         "NE=100",
         {"NE=100", "NE=100,shelf=1", "NE=100,shelf=1,port=1", "NE=100,shelf=2", "NE=100,shelf=3"},
         -1},
        {"root only", "NE=100", {"NE=100"}, -1},
        {"differs only in case",
         "NE=100",
         {"NE=100", "NE=100,Shelf=1", "NE=100,shelf=1,port=1", "NE=100,shelf=2"},
         -1},
        {"NE=1000 is not below NE=100", "NE=1000", {"NE=1000"}, 0},
        {"no rows, empty list", "NE=999", {}, 0},
        {"root row, empty list", "NE=1000", {}, -1},
        {"quote", "NE=7,a'b", {"NE=7,a'b", "NE=7,a'b,z"}, 0},
        {"percent matches itself only", "NE=7,a%b", {"NE=7,a%b", "NE=7,a%b,y"}, 0},
        {"underscore matches itself only", "NE=7,a_b", {"NE=7,a_b", "NE=7,a_b,x"}, 0},
        {"brackets", "NE=7,a[b]", {"NE=7,a[b]", "NE=7,a[b],w"}, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(db->CheckResource(c.root, c.dns), c.result) << c.what;
    }
}

TEST_F(CheckResourceTest, SetFormGivesMinusFourOnEveryFailure) {
    // One of these faults hits a later fetch, when rows may already be in the set. It must still
    // give -4 and not the result of comparing against part of the rows.
    const std::function<void()> faults[] = {
        [] { rwdb::fault::FailStatement(1); },
        [] { rwdb::fault::FailFetch(2); },
        [] { rwdb::fault::ThrowOnStatement(1); },
        [] { rwdb::fault::ThrowOnStatement(1, true); },
    };
    for (const auto& arm : faults) {
        // Created before the fault is armed, so that it is in place for whatever the call logs.
        commdb_log::LogCapture log;
        arm();
        EXPECT_EQ(db->CheckResource("NE=100", kSubtree100), -4);
        rwdb::fault::Reset();
        // Both log texts of the checks contain this word, so either one is enough.
        EXPECT_TRUE(log.Contains("CheckResource")) << log.Lines().size();
    }
    // After all the faults, the same engine must still give a normal answer.
    EXPECT_EQ(db->CheckResource("NE=100", kSubtree100), 0);
}

TEST_F(CheckResourceTest, SortedFormNamesTheRootsOnOneSideOnly) {
    // A child without a row for NE=300 itself, needed by the case of the missing root row.
    Exec("insert into zemdb..tbl_Resource (dn, iid) values ('NE=300,c=1', 300)");
    struct Case {
        const char* what;
        Dns dns;
        int result;
        Dns only_list;
        Dns only_table;
    };
    // In the case that differs only in case, Shelf=1 sorts before shelf=1 and goes to the list
    // side. Then shelf=1 is found only in the table, and spanning it also skips the table's
    // port=1, so the list's port=1 loses its partner and is reported as well. In the duplicate
    // case the second NE=100 is smaller than shelf=1, and its span uses up the whole list; the
    // remaining rows are then named by their roots, shelf=1 and shelf=2.
    const Case cases[] = {
        {"identical", kSubtree100, 0, {}, {}},
        {"both sides differ",
         {"NE=100", "NE=100,shelf=1", "NE=100,shelf=1,port=0", "NE=100,shelf=3"},
         -1,
         {"NE=100,shelf=1,port=0", "NE=100,shelf=3"},
         {"NE=100,shelf=1,port=1", "NE=100,shelf=2"}},
        {"a missing subtree is named once, by its root",
         {"NE=100", "NE=100,shelf=1", "NE=100,shelf=1,port=1", "NE=100,shelf=2", "NE=100,shelf=9",
          "NE=100,shelf=9,p=1"},
         -1,
         {"NE=100,shelf=9"},
         {}},
        {"root only", {"NE=100"}, -1, {}, {"NE=100,shelf=1", "NE=100,shelf=2"}},
        {"the root row is missing: its walk skips the child",
         {"NE=300", "NE=300,c=1"},
         -1,
         {"NE=300"},
         {"NE=300,c=1"}},
        {"reversed: only the first element's subtree is read",
         {"NE=100,shelf=2", "NE=100,shelf=1,port=1", "NE=100,shelf=1", "NE=100"},
         -1,
         {"NE=100,shelf=1,port=1", "NE=100,shelf=1", "NE=100"},
         {}},
        {"a duplicate root spans the rest of the list",
         {"NE=100", "NE=100", "NE=100,shelf=1", "NE=100,shelf=1,port=1", "NE=100,shelf=2"},
         -1,
         {"NE=100"},
         {"NE=100,shelf=1", "NE=100,shelf=2"}},
        {"differs only in case",
         Sorted({"NE=100", "NE=100,Shelf=1", "NE=100,shelf=1,port=1", "NE=100,shelf=2"}),
         -1,
         {"NE=100,Shelf=1", "NE=100,shelf=1,port=1"},
         {"NE=100,shelf=1"}},
        {"A against AB", {"NE=1000"}, 0, {}, {}},
        {"underscore", {"NE=7,a_b", "NE=7,a_b,x"}, 0, {}, {}},
        {"percent", {"NE=7,a%b", "NE=7,a%b,y"}, 0, {}, {}},
        {"quote", {"NE=7,a'b", "NE=7,a'b,z"}, 0, {}, {}},
        {"brackets", {"NE=7,a[b]", "NE=7,a[b],w"}, 0, {}, {}},
    };
    for (const Case& c : cases) {
        // The old entry must vanish even when the result is 0 and nothing is added.
        Dns only_list = {"stale"};
        Dns only_table = {"stale"};
        EXPECT_EQ(db->CheckResource(c.dns, only_list, only_table), c.result) << c.what;
        EXPECT_EQ(only_list, c.only_list) << c.what;
        EXPECT_EQ(only_table, c.only_table) << c.what;
    }
}

TEST_F(CheckResourceTest, SortedFormReadsEveryFetch) {
    Dns dns = {"NE=200"};
    std::string insert = "insert into zemdb..tbl_Resource (dn, iid) values ('NE=200', 2000)";
    // Together with the root this makes 451 rows, with ids 2000 to 2450, sent as one insert.
    for (int i = 0; i < 450; ++i) {
        const std::string dn = "NE=200,c=" + std::to_string(i);
        dns.push_back(dn);
        insert += ",('" + dn + "', " + std::to_string(2001 + i) + ")";
    }
    Exec(insert);
    // The list was built in numeric order, but the merge needs byte order, where c=10 comes before
    // c=2.
    dns.sort();
    Dns only_list;
    Dns only_table;
    EXPECT_EQ(db->CheckResource(dns, only_list, only_table), 0);
    EXPECT_EQ(db->CheckResource("NE=200", dns), 0);

    const std::string missing = "NE=200,c=399";
    // remove() leaves the rest sorted. c=399 has no children, so the merge reports this one DN,
    // spans just its row and is back in step at c=4.
    dns.remove(missing);
    EXPECT_EQ(db->CheckResource(dns, only_list, only_table), -1);
    EXPECT_TRUE(only_list.empty());
    EXPECT_EQ(only_table, Dns{missing});
    EXPECT_EQ(db->CheckResource("NE=200", dns), -1);
}

TEST_F(CheckResourceTest, SortedFormGivesMinusTwoWithEmptyOutputs) {
    const std::function<void()> faults[] = {
        [] {},  // with the empty list below
        [] { rwdb::fault::FailStatement(1); },
        [] { rwdb::fault::FailFetch(2); },
        [] { rwdb::fault::ThrowOnStatement(1); },
    };
    bool first = true;
    for (const auto& arm : faults) {
        arm();
        Dns only_list = {"stale"};
        Dns only_table = {"stale"};
        // NE=100,shelf=9 is not in the table, so a read that went through would give -1 and fill
        // both lists. Empty lists with -2 can therefore only come from the failure.
        const Dns dns = first ? Dns{} : Dns{"NE=100", "NE=100,shelf=9"};
        EXPECT_EQ(db->CheckResource(dns, only_list, only_table), -2);
        EXPECT_TRUE(only_list.empty());
        EXPECT_TRUE(only_table.empty());
        rwdb::fault::Reset();
        first = false;
    }
}

TEST_F(CheckResourceTest, CompareAndSpan) {
    EXPECT_EQ(ResGroupsTestAccess::ResDNCmp(*engine, "A", "A"), 0);
    EXPECT_EQ(ResGroupsTestAccess::ResDNCmp(*engine, "A", "AB"), -1);
    EXPECT_EQ(ResGroupsTestAccess::ResDNCmp(*engine, "B", "AB"), 1);
    // Upper case sorts before lower case: Z is 0x5A and a is 0x61 in ASCII.
    EXPECT_EQ(ResGroupsTestAccess::ResDNCmp(*engine, "NE=1,Z", "NE=1,a"), -1);

    // Not sorted, as NE=1,c stands behind NE=10. The first span passes three elements, the second
    // only NE=10 and the third NE=1,c.
    const Dns dns = {"NE=1", "NE=1,a", "NE=1,a,b", "NE=10", "NE=1,c"};
    auto cur = dns.cbegin();
    ResGroupsTestAccess::SpanCurrentSubTree(*engine, cur, dns.cend());
    ASSERT_NE(cur, dns.cend());
    EXPECT_EQ(*cur, "NE=10");  // contiguous run only: NE=1,c is not reached
    ResGroupsTestAccess::SpanCurrentSubTree(*engine, cur, dns.cend());
    EXPECT_EQ(*cur, "NE=1,c");
    ResGroupsTestAccess::SpanCurrentSubTree(*engine, cur, dns.cend());
    EXPECT_EQ(cur, dns.cend());
    // With cur already at the end, the call must return before it dereferences the iterator.
    ResGroupsTestAccess::SpanCurrentSubTree(*engine, cur, dns.cend());
    EXPECT_EQ(cur, dns.cend());
}

TEST_F(CheckResourceTest, NotInitialised) {
    commdb::test::ResetEngine();
    // Armed before Instance(), so that the new engine meets the failing open from its start.
    rwdb::fault::FailOpen(true);
    db = COskCommDBEngine::Instance("ResTest");
    Dns only_list = {"stale"};
    Dns only_table;
    EXPECT_EQ(db->CheckResource("NE=100", kSubtree100), -4);
    // Each form keeps its own failure code. This one clears its outputs before it asks whether the
    // frame is ready, so the old entry is gone here too.
    EXPECT_EQ(db->CheckResource(kSubtree100, only_list, only_table), -2);
    EXPECT_TRUE(only_list.empty());
}

}  // namespace
