// The submap walks and the submap id queries against the walks-and-links seed,
// on the backend the test run names.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <set>
#include <string>

#include "log/log_capture.h"
#include "resid/product_resource_id_convert.h"
#include "topology/walks_links_fixture.h"

namespace {

using Ids = std::set<int>;
using Names = std::list<std::string>;

// Reduces nodes to their ObjIDs, so row order plays no part in a comparison. A set also hides
// duplicates, which is why the walks compare the returned count as well: ten ids together with a
// result of 10 leave no room for a row counted twice.
Ids IdsOf(const std::list<NodeStruct>& nodes) {
    Ids ids;
    for (const NodeStruct& node : nodes) {
        ids.insert(node.iObjID);
    }
    return ids;
}

// Makes comparisons independent of order for the queries whose order is not pinned here. A
// multiset keeps duplicates, so an id returned twice still fails the comparison, which the set
// built by IdsOf would let through.
std::multiset<std::string> Sorted(const Names& names) {
    return {names.begin(), names.end()};
}

using Walks = commdb::test::WalksLinksTest;

// ---- walks ----

TEST_F(Walks, NodesBelowASubmapOrAContainer) {
    // Expected count, ids and log text for one start id. The nine parent ids of S1 are S1 itself
    // and the eight submaps below it. Node 106 is missing from the first row because it hangs
    // directly under container S30, and the walk collects nodes of submaps, not of containers. A
    // null log means that no message is checked.
    const struct {
        const char* id;
        int rc;
        Ids nodes;
        const char* log;
    } cases[] = {
        // Nine parent ids: the node reader's id-table path.
        // Containers are node rows: those held by a submap below come back.
        {"S1", 10, {30, 32, 101, 102, 103, 104, 105, 107, 108, 109}, nullptr},
        {"S2", 8, {30, 32, 102, 103, 104, 107, 108, 109}, nullptr},
        {"S4", 1, {104}, nullptr},
        {"S6", 0, {}, nullptr},
        // A container's own nodes are not asked for, only those of submaps below it.
        {"S30", 1, {107}, nullptr},
        {"S32", 0, {}, "GetNodesBySubmapIDRecursive: lstParentID is empty. "},
        {"S99",
         0,
         {},
         "GetNodesBySubmapIDRecursive:GetBulkSubmapAndContainerInfo: mapSubmapInfo is empty. "},
        {"x", 0, {}, "mapSubmapInfo is empty"},
    };
    // The capture is created anew for each case, so a message logged for one start id cannot
    // satisfy the check of the next.
    for (const auto& c : cases) {
        commdb_log::LogCapture log;
        // The list starts with one default entry. If the call appended instead of replacing, that
        // entry would show up as an extra ObjID, even in the cases that expect no nodes.
        std::list<NodeStruct> nodes(1);
        EXPECT_EQ(facade_->GetNodesBySubmapIDRecursive(c.id, nodes), c.rc) << c.id;
        EXPECT_EQ(IdsOf(nodes), c.nodes) << c.id;
        if (c.log != nullptr) {
            EXPECT_TRUE(log.Contains(c.log)) << c.id;
        }
        // The temporary parent id table must be gone after each case, whether the walk used it,
        // found nothing or stopped early.
        EXPECT_FALSE(TableExists("#tmpV_TSNodeParentID")) << c.id;
    }
    // The records are the node reader's own.
    std::list<NodeStruct> nodes;
    ASSERT_EQ(facade_->GetNodesBySubmapIDRecursive("S4", nodes), 1);
    EXPECT_EQ(nodes.front().strNodeID, "NE=4");
    EXPECT_EQ(nodes.front().strParentSubmapID, "S4");
}

TEST_F(Walks, SimNodesAppendAndReportAFailedWalk) {
    std::list<SimNodeStruct> out;
    // The result is the size of the caller's list, not the number of nodes added. The walk from S3
    // finds three nodes, two under S3 and one under S4, so the first call gives 3 and the second,
    // appending the same three, gives 6. A caller that wants a fresh answer has to pass an empty
    // list.
    EXPECT_EQ(facade_->GetSimNodesBySubmapIDRecursive("S3", out), 3);
    EXPECT_EQ(facade_->GetSimNodesBySubmapIDRecursive("S3", out), 6);
    std::multiset<std::string> pairs;
    for (const SimNodeStruct& node : out) {
        pairs.insert(node.strParentSubmapID + "/" + node.strNodeID);
    }
    EXPECT_EQ(pairs, (std::multiset<std::string>{"S3/NE=2", "S3/NE=2", "S3/NE=3", "S3/NE=3",
                                                 "S4/NE=4", "S4/NE=4"}));

    // The load failing: its code, not the size of what the list held.
    commdb_log::LogCapture log;
    // Arming counts statements from this point, so 1 is the next one to run, the submap load. The
    // six entries gathered earlier must survive the failure, unlike in the node walk, which
    // replaces its list.
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetSimNodesBySubmapIDRecursive("S3", out), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_EQ(out.size(), 6u);
    EXPECT_TRUE(
        log.Contains("GetNodesBySubmapIDRecursive:GetBulkSubmapAndContainerInfo failure! "));
}

TEST_F(Walks, HolderLoopEndsTheDescendantWalk) {
    // S60 -> S61 -> S62 -> S60: no top submap above them.
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category) values (60, 62, 'NM1/SN=60', 1, 1, 1, 1), (61, 60, 'NM1/SN=61', 1, 1, 1, 1), "
        "(62, 61, 'NM1/SN=62', 1, 1, 1, 1)");
    std::list<NodeStruct> nodes(1);
    // Meeting the ring is reported as a failure instead of a partial result, and the prefilled
    // entry is dropped, so a caller finds no half-walked list.
    EXPECT_EQ(facade_->GetNodesBySubmapIDRecursive("S60", nodes), DBRC_FAILURE);
    EXPECT_TRUE(nodes.empty());
    // The ancestor walk of every entry fails on the loop as well.
    Names submaps{"x"};
    Names containers{"y"};
    // S1 is not part of the ring, yet its walk fails too, because ancestor paths are built for the
    // whole load before the ids below S1 are picked out. One broken holder chain therefore stops
    // this call for unrelated submaps as well.
    EXPECT_EQ(facade_->GetChildIDsByParentSubmapIDRecursive("S1", submaps, containers),
              DBRC_FAILURE);
    EXPECT_TRUE(submaps.empty());
    EXPECT_TRUE(containers.empty());
}

TEST_F(Walks, ChildIdsInSubmapIdOrder) {
    Names submaps{"stale"};
    Names containers{"stale"};
    // The result counts both lists together: eight submaps and two containers make 10. The order
    // is that of the id as text, not as a number, which puts S10 before S2.
    EXPECT_EQ(facade_->GetChildIDsByParentSubmapIDRecursive("S1", submaps, containers), 10);
    EXPECT_EQ(submaps, (Names{"S10", "S2", "S3", "S31", "S4", "S5", "S6", "S7"}));
    EXPECT_EQ(containers, (Names{"S30", "S32"}));
    // A container is accepted as the start id as well. The container list still holds S30 and S32
    // from the call before, so finding it empty shows that both outputs are replaced even when one
    // has nothing to receive.
    EXPECT_EQ(facade_->GetChildIDsByParentSubmapIDRecursive("S30", submaps, containers), 1);
    EXPECT_EQ(submaps, Names{"S31"});
    EXPECT_TRUE(containers.empty());
    EXPECT_EQ(facade_->GetChildIDsByParentSubmapIDRecursive("S99", submaps, containers), 0);

    // The fault makes the next statement fail, so a result of 0 means that an empty id returned
    // before reaching the database. NoStatementRan confirms it.
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetChildIDsByParentSubmapIDRecursive("", submaps, containers), 0);
    EXPECT_TRUE(NoStatementRan());
}

TEST_F(Walks, SubmapIdsDropContainersAndReportFailures) {
    Names submaps;
    // Containers are dropped from the output but not from the walk: S31 is held by container S30,
    // which S2 holds, and it is still found. The result counts the three submaps and leaves out
    // S30 and S32.
    EXPECT_EQ(facade_->GetSubmapIDsByParentSubmapIDRecursive("S2", submaps), 3);
    EXPECT_EQ(submaps, (Names{"S3", "S31", "S4"}));
    // The test access class calls the engine's member directly instead of going through the
    // facade. The list still holds three ids at this point, so its being empty afterwards shows
    // that the early return for an empty id clears the output too.
    EXPECT_EQ(WalksLinksTestAccess::GetSubmapIDsByParentSubmapIDRecursiveEx(*engine_, "", submaps),
              0);
    EXPECT_TRUE(submaps.empty());

    // A holder that does not exist fails the load of every ancestor path.
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category) values (70, 71, 'NM1/SN=70', 1, 1, 1, 1)");
    commdb_log::LogCapture log;
    submaps = {"stale"};
    EXPECT_EQ(facade_->GetSubmapIDsByParentSubmapIDRecursive("S1", submaps), DBRC_FAILURE);
    EXPECT_TRUE(submaps.empty());
    // The inner walk's code is carried into the outer message: -1 is the DBRC_FAILURE that the
    // call returns.
    EXPECT_TRUE(
        log.Contains("GetSubmapIDsByParentSubmapIDRecursiveEx:"
                     "GetChildIDsByParentSubmapIDRecursive failure! iRet: -1"));
}

TEST_F(Walks, EverythingBelowASubmap) {
    std::list<NodeStruct> nodes(1);
    std::list<SubmapStruct> submaps(1);
    // The result is the sum of both lists, 12 nodes and 8 submaps. The node set is larger than
    // that of GetNodesBySubmapIDRecursive for S1, because nodes held directly by containers are
    // asked for here as well, such as 106 under S30.
    EXPECT_EQ(facade_->GetALLChildsByParentSubmapIDRecursive("S1", nodes, submaps), 20);
    EXPECT_EQ(IdsOf(nodes), (Ids{30, 32, 101, 102, 103, 104, 105, 106, 107, 108, 109, 111}));
    std::set<std::string> ids;
    for (const SubmapStruct& submap : submaps) {
        ids.insert(submap.strSubmapID);
    }
    EXPECT_EQ(ids, (std::set<std::string>{"S10", "S2", "S3", "S31", "S4", "S5", "S6", "S7"}));
    EXPECT_FALSE(TableExists("#ADPSubmapIDInt"));
    EXPECT_FALSE(TableExists("#tmpV_TSNodeParentID"));

    // No submap below: only the submap's own nodes, and no submap reader call
    // (an empty id list would read every submap).
    EXPECT_EQ(facade_->GetALLChildsByParentSubmapIDRecursive("S4", nodes, submaps), 1);
    EXPECT_EQ(IdsOf(nodes), Ids{104});
    EXPECT_TRUE(submaps.empty());
    EXPECT_EQ(facade_->GetALLChildsByParentSubmapIDRecursive("S6", nodes, submaps), 0);
    EXPECT_EQ(facade_->GetALLChildsByParentSubmapIDRecursive("", nodes, submaps), 0);

    // The node read failing (the load, the submap read, then drop, create, read).
    commdb_log::LogCapture log;
    // The number depends on how many statements run before the node read. A statement added to or
    // removed from the load or the submap reader shifts the failure to another step, so this
    // number has to follow such a change.
    rwdb::fault::FailStatement(7);
    // The check asks just for a negative result. By the time the node read fails the submaps have
    // already been read, and they must be discarded too, so that a caller does not take one filled
    // list for a complete answer.
    EXPECT_LT(facade_->GetALLChildsByParentSubmapIDRecursive("S1", nodes, submaps), 0);
    rwdb::fault::Reset();
    EXPECT_TRUE(nodes.empty());
    EXPECT_TRUE(submaps.empty());
    EXPECT_TRUE(log.Contains("GetALLChildsByParentSubmapIDRecursive:"));
    EXPECT_FALSE(TableExists("#ADPSubmapIDInt"));
    EXPECT_FALSE(TableExists("#tmpV_TSNodeParentID"));
}

TEST_F(Walks, ParentSubmapsOfANode) {
    Names ids{"stale"};
    // A node id can stand in several submaps, so one id gives two holders here. The holder is
    // returned as stored, even when it is a container, as S30 is for NE=6.
    EXPECT_EQ(facade_->GetParentSubmapsByNodeID("NE=2", ids), 2);
    EXPECT_EQ(Sorted(ids), (std::multiset<std::string>{"S2", "S3"}));
    EXPECT_EQ(facade_->GetParentSubmapsByNodeID("NE=6", ids), 1);
    EXPECT_EQ(ids, Names{"S30"});
    EXPECT_EQ(facade_->GetParentSubmapsByNodeID("NE=99", ids), 0);

    commdb_log::LogCapture log;
    // A text that cannot be converted to an FDN is a failure, whereas a well-formed id without a
    // row, such as NE=99, is an ordinary result of 0.
    EXPECT_EQ(facade_->GetParentSubmapsByNodeID("not a node", ids), DBRC_FAILURE);
    EXPECT_TRUE(log.Contains("GetParentSubmapsByNodeID:AdpNodeID2FDN(not a node) failure!"));
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetParentSubmapsByNodeID("NE=2", ids), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(log.Contains("GetParentSubmapsByNodeID() failure!"));
}

// ---- submap ids ----

TEST_F(Walks, AllSubmapIdsAndOrphans) {
    Names ids{"stale"};
    EXPECT_EQ(facade_->GetAllSubmapID(ids), 18);
    EXPECT_EQ(Sorted(ids), (std::multiset<std::string>{"S1", "S10", "S2", "S20", "S3", "S31", "S4",
                                                       "S41", "S42", "S43", "S44", "S45", "S46",
                                                       "S47", "S48", "S5", "S6", "S7"}));
    // A NULL holder (node 110) and NULL link ends (link 5) hide nothing.
    EXPECT_EQ(facade_->GetOrphanSubnetIDByViewID(1, ids), 1);
    EXPECT_EQ(ids, Names{"S6"});
    EXPECT_EQ(facade_->GetOrphanSubnetIDByViewID(3, ids), 0);
    EXPECT_TRUE(ids.empty());

    commdb_log::LogCapture log;
    // The first fault is used up by the orphan query, so it has to be armed again for the query
    // after it. Both report DBRC_FAILURE, which a caller can tell from the 0 of a view without
    // orphans.
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetOrphanSubnetIDByViewID(1, ids), DBRC_FAILURE);
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetAllSubmapID(ids), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_TRUE(ids.empty());
    EXPECT_TRUE(log.Contains("GetOrphanSubnetIDByViewID() failure!"));
    EXPECT_TRUE(log.Contains("GetAllSubmapID() failure!"));
}

TEST_F(Walks, SubnetByWholeAddressAndMask) {
    // Labels right after the address or the mask; addresses that go on.
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, Memo) "
        "values (60, 20, 'NM1/SN=60', 2, 10, 'IP:172.16.0.0Subnet Mask:255.240.0.0'), "
        "(61, 20, 'NM1/SN=61', 2, 10, 'IP:172.16.0.01Subnet Mask:255.240.0.0'), "
        "(62, 20, 'NM1/SN=62', 2, 10, 'IP:2001:db8::Subnet Mask:ffff:ffff::Gateway:none'), "
        "(63, 20, 'NM1/SN=63', 2, 10, 'IP:2001:db8::a Subnet Mask:ffff:ffff::'), "
        "(64, 20, 'NM1/SN=64', 2, 10, 'IP:172.31.0.0 Subnet Mask:255.255.0.0Gateway'), "
        "(65, 20, 'NM1/SN=65', 2, 10, 'IP:172.31.0.0 Subnet Mask:255.255.0.01')");
    // The ids are the acceptable answers, not a list to be returned in full. When two submaps
    // match, the result is still 1 and either id will do. A set holding just the empty string goes
    // with a result of 0 and requires the output id to be cleared. Several pairs differ by one
    // trailing digit, so a match on a mere prefix of the address or mask would pick the wrong row
    // or find one where none is expected.
    const struct {
        const char* ip;
        const char* mask;
        int rc;
        std::set<std::string> ids;
    } cases[] = {
        {"10.0.0.1", "255.255.255.0", 1, {"S42"}},  // not the memo of 10.0.0.10
        {"10.0.0.10", "255.255.255.0", 1, {"S41"}},
        {"10.0.0.0", "255.0.0.0", 0, {""}},  // not the memo of 110.0.0.0
        {"110.0.0.0", "255.0.0.0", 1, {"S43"}},
        {"10.0.0.1", "255.255.255", 0, {""}},
        {"172.16.0.0", "255.255.0.0", 1, {"S44"}},
        {"10_0_0_5", "x%y", 1, {"S45"}},
        {"10_0_0_1", "255.255.255.0", 0, {""}},  // '_' is no wildcard
        {"10.0.0.%", "%", 0, {""}},
        {"10.0.0.1'", "255.255.255.0", 0, {""}},
        {"not an address", "255.0.0.0", 0, {""}},
        {"192.168.1.0", "255.255.255.0", 1, {"S46", "S47"}},  // either of two
        {"10.9.9.9", "255.0.0.0", 0, {""}},                   // a node's memo
        {"172.16.0.0", "255.240.0.0", 1, {"S60"}},            // not 172.16.0.01
        {"172.16.0.01", "255.240.0.0", 1, {"S61"}},
        {"2001:db8::", "ffff:ffff::", 1, {"S62"}},  // 'S' ends it; "2001:db8::a" goes on
        {"2001:db8::a", "ffff:ffff::", 1, {"S63"}},
        {"172.31.0.0", "255.255.0.0", 1, {"S64"}},  // not the mask 255.255.0.01
        {"172.31.0.0", "255.255.0.01", 1, {"S65"}},
    };
    for (const auto& c : cases) {
        // The id is reset for each case, so an answer left over from the previous case cannot pass
        // for the current one.
        std::string id = "stale";
        EXPECT_EQ(facade_->GetSubnetID(id, c.ip, c.mask), c.rc) << c.ip;
        EXPECT_EQ(c.ids.count(id), 1u) << c.ip << " gave " << id;
    }
    commdb_log::LogCapture log;
    std::string id = "stale";
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetSubnetID(id, "10.0.0.1", "255.255.255.0"), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_EQ(id, "");
    EXPECT_TRUE(log.Contains("GetSubnetID failure in GetSubnetID!"));
}

TEST_F(Walks, SubmapsHoldingADevice) {
    // The expected result is the size of the id list, so a device without a matching submap gives
    // 0 and an emptied list, not an error.
    const struct {
        unsigned int dev;
        Names ids;
    } cases[] = {
        {2, {"S2", "S3"}}, {4, {"S4"}}, {5, {}},  // its submap's type is of kind 3
        {6, {}},                                  // its holder's type has no kind
        {99, {}},
    };
    for (const auto& c : cases) {
        Names ids{"stale"};
        EXPECT_EQ(facade_->GetSubmapIDByDev(c.dev, ids), static_cast<int>(c.ids.size())) << c.dev;
        EXPECT_EQ(Sorted(ids), Sorted(c.ids)) << c.dev;
    }
    // The converter failing: -11, never a count.
    NORVsac::ProductResourceIDConvert* converter =
        COskCommDBInternal::m_objResIDConvert.exchange(nullptr);
    Names ids{"stale"};
    const int rc = facade_->GetSubmapIDByDev(2, ids);
    COskCommDBInternal::m_objResIDConvert.store(converter);
    EXPECT_EQ(rc, DBRC_BAD_ARGUMENT);
    EXPECT_TRUE(ids.empty());

    // The lookup takes two statements. Whichever of them fails, the caller gets the same code and
    // the same message.
    for (int nth : {1, 2}) {
        commdb_log::LogCapture log;
        rwdb::fault::FailStatement(nth);
        EXPECT_EQ(facade_->GetSubmapIDByDev(2, ids), DBRC_FAILURE) << nth;
        rwdb::fault::Reset();
        EXPECT_TRUE(log.Contains("GetSubmapIDByDev() failure!")) << nth;
    }
}

TEST_F(Walks, SubmapDetailsAppendChildrenAndNodes) {
    SubmapInfo info;
    // Success is 0 here, not a count, unlike in the list queries above. The numbers of children
    // and nodes have to be read from the two lists inside the result.
    EXPECT_EQ(facade_->GetSubMapAndDevNodeInfoBySubmapID("S2", info), 0);
    EXPECT_EQ(info.strParentSubmapID, "S1");
    EXPECT_EQ(info.strSubmapID, "S2");
    EXPECT_EQ(info.strLabel, "North");
    EXPECT_EQ(info.iTypeID, 1);
    ASSERT_EQ(info.lstSubnet.size(), 1u);
    EXPECT_EQ(info.lstSubnet.front().strSubmapID, "S3");
    EXPECT_EQ(info.lstSubnet.front().strParentSubmapID, "S2");
    EXPECT_EQ(info.lstSubnet.front().strLabel, "City");
    // Nodes include the containers held.
    std::multiset<std::string> nodes;
    for (const DevNodeInfo& node : info.lstDevNode) {
        // Joins the fields in the order device id, type, version, label, address, submap. The
        // containers 30 and 32 come back with type and version 0 and an empty address, so
        // "30:0:0:Rack::S2" has nothing between the last two colons.
        nodes.insert(std::to_string(node.ulDevID) + ":" + std::to_string(node.ulDevTypeID) + ":" +
                     std::to_string(node.iDevVersionID) + ":" + node.strLabel + ":" +
                     node.strDevIPAddr + ":" + node.strSubmapID);
    }
    EXPECT_EQ(nodes, (std::multiset<std::string>{"2:101:1:agg-2:192.0.2.2:S2", "3:0:0:edge-3::S2",
                                                 "30:0:0:Rack::S2", "32:0:0:Shelf::S2"}));

    // Children of kind 3 and of no kind are left out; a second call appends.
    SubmapInfo top;
    EXPECT_EQ(facade_->GetSubMapAndDevNodeInfoBySubmapID("S1", top), 0);
    EXPECT_EQ(top.strSubmapID, "S1");
    std::multiset<std::string> children;
    for (const SubnetInfo& child : top.lstSubnet) {
        children.insert(child.strSubmapID);
    }
    EXPECT_EQ(children, (std::multiset<std::string>{"S2", "S6", "S7"}));
    EXPECT_EQ(top.lstDevNode.size(), 1u);
    // The same object is passed again on purpose: three children become six and one node becomes
    // two. A caller reusing a SubmapInfo has to clear the lists first or it will hold duplicates.
    EXPECT_EQ(facade_->GetSubMapAndDevNodeInfoBySubmapID("S1", top), 0);
    EXPECT_EQ(top.lstSubnet.size(), 6u);
    EXPECT_EQ(top.lstDevNode.size(), 2u);

    SubmapInfo none;
    none.strLabel = "untouched";
    // An unknown submap also returns 0 and leaves the label as it was, so the code alone does not
    // tell found from not found.
    EXPECT_EQ(facade_->GetSubMapAndDevNodeInfoBySubmapID("S99", none), 0);
    EXPECT_EQ(none.strLabel, "untouched");
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetSubMapAndDevNodeInfoBySubmapID("", none), 0);
    EXPECT_TRUE(NoStatementRan());

    commdb_log::LogCapture log;
    // The submap with its children is read by the first statement and the nodes by the second.
    // Failing the second leaves what the first one filled in, so after DBRC_FAILURE the object may
    // be partly filled and must not be used as a complete answer.
    rwdb::fault::FailStatement(2);
    SubmapInfo half;
    EXPECT_EQ(facade_->GetSubMapAndDevNodeInfoBySubmapID("S2", half), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_EQ(half.strSubmapID, "S2");
    EXPECT_EQ(half.lstSubnet.size(), 1u);
    EXPECT_TRUE(half.lstDevNode.empty());
    EXPECT_TRUE(log.Contains("GetSubMapAndDevNodeInfoBySubmapID() failure!"));
    EXPECT_TRUE(log.Contains("select ProductFDN, Label, IPAddr, TypeID from"));

    // Without submap types the join gives no row, not even the submap's own.
    db_->Exec("delete from zemdb..tbl_sntype");
    SubmapInfo empty;
    EXPECT_EQ(facade_->GetSubMapAndDevNodeInfoBySubmapID("S2", empty), 0);
    EXPECT_EQ(empty.strSubmapID, "");
    EXPECT_TRUE(empty.lstSubnet.empty());
    EXPECT_EQ(empty.lstDevNode.size(), 4u);
}

TEST_F(Walks, NoExceptionLeavesAMember) {
    Names ids;
    Names more;
    std::string id;
    SubmapInfo info;
    // Pairs the expected log text with a call that returns the member's code. The text is matched
    // as it is logged, so it need not contain the name of the member called.
    const ThrowCase cases[] = {
        {"GetNodesBySubmapIDRecursive",
         [&] {
             std::list<NodeStruct> nodes;
             return facade_->GetNodesBySubmapIDRecursive("S1", nodes);
         }},
        {"GetSubmapIDsByParentSubmapIDRecursiveEx:GetBulkSubmapAndContainerInfo failure! ",
         [&] { return facade_->GetChildIDsByParentSubmapIDRecursive("S1", ids, more); }},
        {"GetParentSubmapsByNodeID() error! ",
         [&] { return facade_->GetParentSubmapsByNodeID("NE=2", ids); }},
        {"COskCommDBInternal::GetAllSubmapID error! ",
         [&] { return facade_->GetAllSubmapID(ids); }},
        {"GetOrphanSubnetIDByViewID() error! ",
         [&] { return facade_->GetOrphanSubnetIDByViewID(1, ids); }},
        {"GetSubnetID error! ", [&] { return facade_->GetSubnetID(id, "1", "2"); }},
        {"COskCommDBInternal::GetAllSubmapID error! ",
         [&] { return facade_->GetSubmapIDByDev(2, ids); }},
        {"GetSubMapAndDevNodeInfoBySubmapID() error! ",
         [&] { return facade_->GetSubMapAndDevNodeInfoBySubmapID("S2", info); }},
    };
    ExpectFailureOnThrow(cases);
}

TEST_F(Walks, NotInitialisedGuardTouchesNothing) {
    COskCommDBEngine* facade = StartUninitialised();
    commdb_log::LogCapture log;
    // The outputs start with one entry each and are passed to calls that must fail at the guard.
    // Sizes still at 1 at the end show that the guard comes before the step that clears an output,
    // so a failed call here leaves the caller's data alone.
    std::list<NodeStruct> nodes(1);
    std::list<SubmapStruct> submaps(1);
    Names ids{"x"};
    Names more{"y"};
    std::list<SimNodeStruct> sims(1);
    SubmapInfo info;
    std::string id = "z";
    EXPECT_EQ(facade->GetNodesBySubmapIDRecursive("S1", nodes), DBRC_FAILURE);
    EXPECT_EQ(facade->GetSimNodesBySubmapIDRecursive("S1", sims), DBRC_FAILURE);
    EXPECT_EQ(facade->GetChildIDsByParentSubmapIDRecursive("S1", ids, more), DBRC_FAILURE);
    EXPECT_EQ(facade->GetSubmapIDsByParentSubmapIDRecursive("S1", ids), DBRC_FAILURE);
    EXPECT_EQ(facade->GetALLChildsByParentSubmapIDRecursive("S1", nodes, submaps), DBRC_FAILURE);
    EXPECT_EQ(facade->GetParentSubmapsByNodeID("NE=1", ids), DBRC_FAILURE);
    EXPECT_EQ(facade->GetAllSubmapID(ids), DBRC_FAILURE);
    EXPECT_EQ(facade->GetOrphanSubnetIDByViewID(1, ids), DBRC_FAILURE);
    EXPECT_EQ(facade->GetSubmapIDByDev(1, ids), DBRC_FAILURE);
    EXPECT_EQ(facade->GetSubMapAndDevNodeInfoBySubmapID("S1", info), DBRC_FAILURE);
    EXPECT_EQ(nodes.size(), 1u);
    EXPECT_EQ(submaps.size(), 1u);
    EXPECT_EQ(ids.size(), 1u);
    EXPECT_EQ(more.size(), 1u);
    EXPECT_EQ(sims.size(), 1u);
    EXPECT_TRUE(log.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
}

}  // namespace
