// The list readers from more threads than pooled connections: each call's
// temporary tables live on its own lease, so concurrent calls never see each
// other's ids.
#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "test_schema/test_schema.h"

namespace {

class TopoNodeThreads : public commdb::test::EngineTest {
  protected:
    void Prepare(commdb::test::TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        commdb::test::LoadSeedFile(database, "seed_topology_nodes.sql");
    }
};

std::set<int> IdsOf(const std::list<NodeStruct>& nodes) {
    std::set<int> ids;
    for (const NodeStruct& node : nodes) {
        ids.insert(node.iObjID);
    }
    return ids;
}

TEST_F(TopoNodeThreads, TablesOfOneCallStayOnItsLease) {
    config_->Json()["norv"]["commdb"]["pool"] = {{"size", 2}, {"leasewaitms", 20000}};
    config_->Apply();
    ASSERT_TRUE(COskCommDBEngine::InitCommDB("TopoNodeThreads", 3));
    COskCommDBEngine* facade = COskCommDBEngine::Instance("TopoNodeThreads");

    // Two id sets per reader, told apart by thread parity: a call that read
    // another call's table would come back with the other set.
    const std::list<std::string> fdns[] = {{"NM1/NE=1", "NM1/NE=2"}, {"NM1/NE=3", "NM1/NE=7"}};
    const std::set<int> fdn_ids[] = {{101, 103}, {107, 112}};
    _TMQueryData queries[2];
    queries[0].mapColumnValue["ParentID"] = {"2", "20"};
    queries[1].mapColumnValue["ParentID"] = {"12", "200"};
    const std::set<int> query_ids[] = {{20, 101, 102, 103, 104, 105},
                                       {106, 107, 110, 111, 112, 113, 201}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const int side = t % 2;
            for (int i = 0; i < 15; ++i) {
                std::list<NodeStruct> nodes;
                if (facade->GetNodesByFDN(fdns[side], nodes) != 0 ||
                    IdsOf(nodes) != fdn_ids[side]) {
                    ++wrong;
                }
                if (facade->GetQueryNodes(queries[side], nodes) !=
                        static_cast<int>(query_ids[side].size()) ||
                    IdsOf(nodes) != query_ids[side]) {
                    ++wrong;
                }
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

}  // namespace
