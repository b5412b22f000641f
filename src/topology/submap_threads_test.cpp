// Submap readers from more threads than pooled connections: each call's id
// table lives on its own lease, and every call loads and walks its own map.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <set>
#include <thread>
#include <vector>

#include "submap_fixture.h"

namespace {

class SubmapThreads : public commdb::test::SubmapSeedTest {
  protected:
    void Configure() override {
        config_->Json()["norv"]["commdb"]["pool"] = {{"size", 2}, {"leasewaitms", 20000}};
        config_->Apply();
    }
};

std::set<std::string> IdsOf(const std::list<SubmapStruct>& submaps) {
    std::set<std::string> ids;
    for (const SubmapStruct& submap : submaps) {
        ids.insert(submap.strSubmapID);
    }
    return ids;
}

TEST_F(SubmapThreads, CallsNeverSeeEachOthersTablesOrPaths) {
    // Two requests per reader, told apart by thread parity: a call that read
    // another call's table or Paths would come back with the other answer.
    const std::list<std::string> ids[] = {{"S1", "S2"}, {"S20", "S21", "S100"}};
    const std::list<std::string> fdns[] = {{"NM1/SN=3", "NM1/SN=O'Brien"},
                                           {"NM1/SN=shared", "NM1/SN=22"}};
    const std::set<std::string> fdn_ids[] = {{"S3", "S4"}, {"S22", "S50", "S51"}};
    const std::list<std::string> walks[] = {{"BySubmapIDRecursive", "S1"}, {"S31"}};
    const std::list<std::string> paths[] = {{"S2", "S3", "S4", "S5"}, {"S20", "S21", "S30"}};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            const int side = t % 2;
            const std::set<std::string> want(ids[side].begin(), ids[side].end());
            for (int i = 0; i < 10; ++i) {
                std::list<SubmapStruct> submaps;
                if (db->GetSubmapsByID(0, ids[side], submaps) != static_cast<int>(want.size()) ||
                    IdsOf(submaps) != want) {
                    ++wrong;
                }
                if (db->GetSubmapsByID(1, fdns[side], submaps) !=
                        static_cast<int>(fdn_ids[side].size()) ||
                    IdsOf(submaps) != fdn_ids[side]) {
                    ++wrong;
                }
                std::map<std::string, SubmapStruct> result;
                if (db->GetBulkSubmapAndContainerInfo(walks[side], result) != 1 ||
                    result.begin()->second.Path != paths[side]) {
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
