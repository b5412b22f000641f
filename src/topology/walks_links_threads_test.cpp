// The link readers and the recursive walk from more threads than pooled
// connections: each call's id tables live on its own lease, so concurrent
// calls never see each other's ids.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "test_schema/test_schema.h"

namespace {

class WalksLinksThreads : public commdb::test::EngineTest {
  protected:
    // Runs inside EngineTest::SetUp, before the engine exists, so the seed is in place when the
    // first connection opens.
    void Prepare(commdb::test::TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        commdb::test::LoadSeedFile(database, "seed_walks_links.sql");
    }
};

// A multiset keeps repeats, which matter here: parents "2,3" must yield NM1/LINK=2 twice, and a
// set would hide a lost or extra copy.
std::multiset<std::string> LinkIds(const std::list<LinkStruct>& links) {
    std::multiset<std::string> ids;
    for (const LinkStruct& link : links) {
        ids.insert(link.strLinkID);
    }
    return ids;
}

// A set drops repeats, so the caller also compares the returned count with the expected size to
// catch a node delivered twice.
std::set<int> NodeIds(const std::list<NodeStruct>& nodes) {
    std::set<int> ids;
    for (const NodeStruct& node : nodes) {
        ids.insert(node.iObjID);
    }
    return ids;
}

TEST_F(WalksLinksThreads, TablesOfOneCallStayOnItsLease) {
    // Six threads share two connections, so calls must queue for a lease. The long wait keeps a
    // slow run from failing on a lease timeout instead of on a mixed-up answer.
    config_->Json()["norv"]["commdb"]["pool"] = {{"size", 2}, {"leasewaitms", 20000}};
    config_->Apply();
    ASSERT_TRUE(COskCommDBEngine::InitCommDB("WalksLinksThreads", 3));
    COskCommDBEngine* facade = COskCommDBEngine::Instance("WalksLinksThreads");

    // Two answers per reader, told apart by thread parity: a call that read
    // another call's table would come back with the other answer.
    const char* parents[] = {"2,3", "1,99"};
    const std::multiset<std::string> by_parent[] = {{"NM1/LINK=2", "NM1/LINK=2"}, {"NM1/LINK='3'"}};
    // The second pair holds a quote, a percent sign and an underscore; each ID must come back
    // exactly as asked for, with no pattern matching.
    const std::list<std::string> link_ids[] = {{"NM1/LINK=1", "NM1/LINK=2"},
                                               {"NM1/LINK='3'", "NM1/LINK=%_4"}};
    const char* submaps[] = {"S2", "S1"};
    // The S1 answer has ten nodes, the eight of S2 plus 101 and 105, so a swapped or merged ID
    // table changes both the count and the set.
    const std::set<int> below[] = {{30, 32, 102, 103, 104, 107, 108, 109},
                                   {30, 32, 101, 102, 103, 104, 105, 107, 108, 109}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            // Even threads ask for side 0 and odd ones for side 1, three threads each, so both
            // answers are in flight together.
            const int side = t % 2;
            for (int i = 0; i < 10; ++i) {
                std::list<LinkStruct> links;
                if (facade->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID, parents[side],
                                        links) != static_cast<int>(by_parent[side].size()) ||
                    LinkIds(links) != by_parent[side]) {
                    ++wrong;
                }
                // Success is 0 here, not a row count as in the other two calls. The list still
                // holds the previous call's links, so the comparison also proves that they are
                // replaced.
                if (facade->GetLinksByLinkID(link_ids[side], links) != 0 ||
                    LinkIds(links) !=
                        std::multiset<std::string>(link_ids[side].begin(), link_ids[side].end())) {
                    ++wrong;
                }
                std::list<NodeStruct> nodes;
                if (facade->GetNodesBySubmapIDRecursive(submaps[side], nodes) !=
                        static_cast<int>(below[side].size()) ||
                    NodeIds(nodes) != below[side]) {
                    ++wrong;
                }
            }
        });
    }
    // The lambdas refer to locals of this test, so every thread must be joined before the counter
    // is read and those locals go away.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
