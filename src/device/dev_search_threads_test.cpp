// Device-list lookups from more threads than the pool has connections: each
// call fills and drops its id table on its own lease, so no thread sees
// another's ids.
#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <vector>

#include "device/dev_search_fixture.h"

namespace {

using ProcMap = std::map<unsigned int, unsigned short>;

// Replaces the engine of the base fixture with one whose pool has two connections, so that the
// eight threads of the test have to share and reuse them.
class DevSearchThreads : public commdb::test::DevSearchTest {
  protected:
    void SetUp() override {
        DevSearchTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so it has to be checked again
        // here before the engine is touched.
        if (IsSkipped()) {
            return;
        }
        config_->Json()["norv"]["commdb"]["pool"] = {{"size", 2}, {"leasewaitms", 30000}};
        config_->Apply();
        commdb::test::ResetEngine();
        // Fetched again after the reset, so that db does not keep the pointer taken by the base
        // SetUp.
        db = COskCommDBEngine::Instance("DevSearch");
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("DevSearch", 3));
    }
};

TEST_F(DevSearchThreads, EachCallSeesOnlyItsOwnIdTable) {
    // The seeded devices that have a daemon process. Device 14 is missing here, so asking for it
    // must add nothing to the result.
    const ProcMap every = {{10, 61}, {11, 62}, {12, 62}, {13, 63}, {16, 68}, {4294967295u, 63}};
    const std::vector<unsigned int> devices = {10, 11, 12, 13, 16, 4294967295u};
    constexpr std::size_t kThreads = 8;
    constexpr int kCalls = 25;
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop goes on changing it. The rest is
        // captured by reference, which holds because the threads are joined before the test
        // returns.
        threads.emplace_back([&, t] {
            // Two or three devices each, different per thread, plus one without a row.
            std::list<unsigned int> ids = {devices[t % devices.size()],
                                           devices[(t + 1) % devices.size()], 14};
            if (t % 2 == 0) {
                ids.push_back(devices[(t + 3) % devices.size()]);
            }
            // Thread 0 asks for 10, 11, 14 and 13 and expects {10: 61, 11: 62, 13: 63}; thread 1
            // asks for 11, 12 and 14 and expects two entries. Ids from another thread would change
            // the map or the count.
            ProcMap expected;
            for (const unsigned int id : ids) {
                const auto it = every.find(id);
                if (it != every.end()) {
                    expected.insert(*it);
                }
            }
            for (int call = 0; call < kCalls; ++call) {
                ProcMap procs;
                const int rc = db->GetDaemonProcIDByDevID(ids, procs);
                std::list<unsigned int> found;
                const int fuzzy = db->GetDevIDByDevIPFuzzy("10.1.0.1", found);
                if (rc != static_cast<int>(expected.size()) || procs != expected || fuzzy != 5) {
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
