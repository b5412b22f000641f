// Clear secrets never reach freed memory unwiped: this program replaces the
// global allocator so that every block the SNMP readers release is searched
// for the test's marker, and so that any allocation can be made to fail.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "asn1/commdb.h"
#include "rwdb/fault.h"
#include "snmp_test_fixture.h"

namespace {

// Blocks carry their size in front so that a release can search them.
struct alignas(std::max_align_t) Header {
    std::size_t size;
};

std::atomic<bool> g_scanning{false};
std::atomic<int> g_unwiped{0};          // released blocks that held the marker
std::atomic<long> g_fail_countdown{0};  // > 0: the allocation that brings it to 0 fails

// Searched without its first characters: a string emptied without a wipe
// keeps all but the first byte of what it held.
bool HoldsMarker(const char* data, std::size_t size) {
    static const std::string marker = commdb::test::kMarker.substr(4);
    return size >= marker.size() && memmem(data, size, marker.data(), marker.size()) != nullptr;
}

void* Allocate(std::size_t size) {
    if (g_fail_countdown.load() > 0 && g_fail_countdown.fetch_sub(1) == 1) {
        throw std::bad_alloc();
    }
    auto* header = static_cast<Header*>(std::malloc(sizeof(Header) + size));
    if (header == nullptr) {
        throw std::bad_alloc();
    }
    header->size = size;
    return header + 1;
}

void Release(void* block) noexcept {
    if (block == nullptr) {
        return;
    }
    Header* header = static_cast<Header*>(block) - 1;
    if (g_scanning.load() && HoldsMarker(static_cast<const char*>(block), header->size)) {
        ++g_unwiped;
    }
    std::free(header);
}

}  // namespace

void* operator new(std::size_t size) {
    return Allocate(size);
}
void* operator new[](std::size_t size) {
    return Allocate(size);
}
void operator delete(void* block) noexcept {
    Release(block);
}
void operator delete[](void* block) noexcept {
    Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
    Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
    Release(block);
}

namespace {

using commdb::test::SnmpTest;

// Scans what is released (and fails the nth allocation, when n > 0) while alive.
class Watch {
  public:
    explicit Watch(long fail_nth = 0) {
        g_unwiped = 0;
        g_fail_countdown = fail_nth;
        g_scanning = true;
    }
    ~Watch() { Stop(); }
    void Stop() {
        g_scanning = false;
        g_fail_countdown = 0;
    }
    // The injected failure was reached.
    static bool Failed() { return g_fail_countdown.load() <= 0; }
};

// The caller's records hold clear secrets on purpose; they are released
// outside the watch.
TEST_F(SnmpTest, TheWatchSeesAnUnwipedRelease) {
    const std::string& marker = commdb::test::kMarker;
    Watch watch;
    { std::string copy(marker); }
    EXPECT_EQ(g_unwiped.load(), 1);
    std::string wiped(marker);
    ZEMUtility::ResetString(wiped);
    { std::string moved = std::move(wiped); }
    EXPECT_EQ(g_unwiped.load(), 1);
}

TEST_F(SnmpTest, WorkingCopiesAreWipedAfterEveryRow) {
    std::list<stDevSNMPPara> records;
    std::list<AsnDefaultSnmpPara> profiles;
    {
        Watch watch;
        EXPECT_EQ(db->GetDevSNMPPara({1}, records), 1);  // its only row holds four secrets
        EXPECT_EQ(db->GetDevSNMPPara({1, 2}, records), 3);
        EXPECT_EQ(db->GetDevSNMPPara({}, records), 8);
        EXPECT_EQ(db->GetDftSNMPPara({}, 5, profiles), 5);
        watch.Stop();
        EXPECT_EQ(g_unwiped.load(), 0);
    }
    // A fetch failing after the first row: what was already read is wiped too.
    {
        Watch watch;
        rwdb::fault::FailFetch(2);
        EXPECT_EQ(db->GetDevSNMPPara({}, records), DBRC_DB_ERROR);
        rwdb::fault::FailFetch(2);
        EXPECT_EQ(db->GetDftSNMPPara({}, 5, profiles), DBRC_FAILURE);
        rwdb::fault::Reset();
        watch.Stop();
        EXPECT_EQ(g_unwiped.load(), 0);
        EXPECT_TRUE(records.empty() && profiles.empty());
    }
    EXPECT_EQ(db->GetDevSNMPPara({}, records), 8);
    EXPECT_EQ(db->GetDftSNMPPara({}, 5, profiles), 5);
    // The secrets did pass through: the caller holds them.
    int with_marker = 0;
    for (const stDevSNMPPara& r : records) {
        with_marker += r.strCol3.find("M4rk") == 0 ? 1 : 0;
    }
    EXPECT_EQ(with_marker, 3);
    EXPECT_EQ(std::string(profiles.back().snmpPara->col3.c_str()), commdb::test::Secret("p3"));
}

// Whichever allocation fails, every working copy is wiped on the way out and
// a failed call hands back nothing.
TEST_F(SnmpTest, WipedWhicheverAllocationFails) {
    struct Member {
        const char* what;
        std::function<int()> call;
        std::function<bool()> out_empty;
    };
    std::list<stDevSNMPPara> records;
    // Arguments are made before the watch starts. (The profiles are left out:
    // esnacc's AsnInt frees its buffer twice when an allocation fails inside
    // its assignment, whoever uses it.)
    const std::list<unsigned int> many = {1, 2, 21};
    const std::list<unsigned int> one = {1};
    const Member members[] = {
        {"many ids", [&] { return db->GetDevSNMPPara(many, records); },
         [&] { return records.empty(); }},
        {"one id", [&] { return db->GetDevSNMPPara(one, records); },
         [&] { return records.empty(); }},
    };
    for (const Member& m : members) {
        int failures = 0;
        for (long nth = 1;; ++nth) {
            Watch watch(nth);
            int rc = 0;
            try {
                rc = m.call();
            } catch (const std::bad_alloc&) {
                // Before the member's catch-all (the lease): no secret was read yet.
                rc = -100;
            }
            const bool reached = Watch::Failed();
            watch.Stop();
            ASSERT_EQ(g_unwiped.load(), 0) << m.what << ": allocation " << nth;
            if (rc < 0) {
                ASSERT_TRUE(m.out_empty()) << m.what << ": allocation " << nth;
                ++failures;
            }
            records.clear();
            // A failed allocation inside the pool's lease can leave the pool
            // without its connection (a fault of the pool, not of these
            // readers); a fresh engine carries on.
            if (rc < 0 && m.call() < 0) {
                commdb::test::ResetEngine();
                db = COskCommDBEngine::Instance("SnmpTest");
                ASSERT_TRUE(COskCommDBEngine::InitCommDB("SnmpTest", 3));
            }
            records.clear();
            if (!reached) {
                break;  // the call needed fewer allocations: every one was tried
            }
            ASSERT_LT(nth, 100000) << m.what;
        }
        EXPECT_GT(failures, 10) << m.what;
    }
}

}  // namespace
