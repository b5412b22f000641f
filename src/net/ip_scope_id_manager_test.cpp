// Scope ids learnt from a fixture command (cat of a file the test writes).
#include "ip_scope_id_manager.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using Ids = std::vector<int>;

// Gives each test its own directory for command output and a newly built manager. Deleting the
// instance unregisters it, so the next Instance call creates another with empty maps and no test
// sees ids learnt by the one before.
class ScopeIds : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/commdb-scope.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        delete CIPScopeIDManager::Instance();  // start from a fresh, empty manager
        manager_ = CIPScopeIDManager::Instance();
    }
    void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }

    // A command that prints lines.
    std::string Command(const std::vector<std::string>& lines) {
        // The counter gives each command its own file, so a test can build several without one
        // overwriting another's lines.
        const std::string path = dir_ + "/out" + std::to_string(files_++);
        std::ofstream file(path);
        for (const std::string& line : lines) {
            file << line << '\n';
        }
        // The stream is closed, and its lines written out, when the function returns, before the
        // caller can run the command.
        return "cat '" + path + "'";
    }

    Ids Lookup(const std::string& address) {
        Ids ids;
        EXPECT_EQ(manager_->GetScopeIDLstByIP(address, ids), 0);
        return ids;
    }
    std::string WithScope(const std::string& address, bool escape = false) {
        // Starts with text that must be replaced: a call that left out alone would return "stale"
        // and fail the comparison.
        std::string out = "stale";
        manager_->ConvertToIPWithScopeID(address, out, escape);
        return out;
    }

    std::string dir_;
    int files_ = 0;
    CIPScopeIDManager* manager_ = nullptr;
};

// The first four lines each teach an id. The 5efe address is link-local like the first two but of
// another tunnel kind, so 7 gets a list of its own. The others drop out at different steps: a
// percent before the separator, no separator, an address that is not IPv6, one in neither scope,
// no percent at all, and an address too long for the parser's buffer.
const std::vector<std::string> kHostLines = {
    "Address : fe80::1%11",
    "Address : fe80::2%12",
    "Address : fec0::1%3",
    "Address : fe80::5efe:c000:204%7",
    // None of these changes anything.
    "Addr%ess : fe80::3%13",
    "no separator fe80::4%14",
    "Address fe80::5%15",
    "Address : 10.1.1.1%4",
    "Address : 254.128.0.1%4",
    "Address : not-an-address%4",
    "Address : 2001:db8::1%9",
    "Address : fe80::1",
    "Address : " + std::string(600, 'f') + "%8",
    "",
};

TEST_F(ScopeIds, GroupsByScopeAndTunnelKind) {
    EXPECT_EQ(WithScope("fe80::9"), "fe80::9%0");  // nothing known yet
    ASSERT_EQ(manager_->Init(Command(kHostLines).c_str()), 0);

    // Ids come back in the order of the lines, and 7 is absent because its tunnel kind differs.
    EXPECT_EQ(Lookup("fe80::9"), (Ids{11, 12}));
    EXPECT_EQ(Lookup("fec0::9"), (Ids{3}));
    EXPECT_EQ(Lookup("fe80::5efe:c000:205"), (Ids{7}));
    EXPECT_EQ(Lookup("2001:db8::1"), Ids{});
    EXPECT_EQ(Lookup("254.128.0.1"), Ids{});  // IPv4 bytes are no IPv6 scope
    // The lookup adds to the caller's vector and keeps what it already held.
    Ids appended = {1};
    manager_->GetScopeIDLstByIP("fe80::9", appended);
    EXPECT_EQ(appended, (Ids{1, 11, 12}));

    // Of the two ids known, 11 and 12, the first one learnt is used.
    EXPECT_EQ(WithScope("fe80::9"), "fe80::9%11");
    EXPECT_EQ(WithScope("fe80::9", true), "fe80::9%%11");
    EXPECT_EQ(WithScope("fec0::9"), "fec0::9%3");
    EXPECT_EQ(WithScope("fe80::5efe:c000:205"), "fe80::5efe:c000:205%7");
    // A site-local address of a tunnel kind met only link-local gets 0.
    EXPECT_EQ(WithScope("fec0::5efe:c000:204"), "fec0::5efe:c000:204%0");
    EXPECT_EQ(WithScope("2001:db8::1"), "2001:db8::1");
    EXPECT_EQ(WithScope("10.1.1.1"), "10.1.1.1");
    EXPECT_EQ(WithScope("fe80::9%11"), "fe80::9%11");  // already scoped: no address
}

TEST_F(ScopeIds, ScopeTextAndDuplicates) {
    ASSERT_EQ(manager_->Init(Command({"a: fe80::1%2x", "b: fe80::2%x", "c: fe80::3%2",
                                      "d:  fe80::4 %-5", "e: fe80::5%99999999999"})
                                 .c_str()),
              0);
    // One id per line, in order: "2x" stops at the letter, "x" has no digits and gives 0, the
    // second 2 is kept as a duplicate, the sign of -5 is read and the blank before its percent
    // trimmed off the address, and 99999999999 is held at the largest int.
    EXPECT_EQ(Lookup("fe80::9"), (Ids{2, 0, 2, -5, 2147483647}));
}

TEST_F(ScopeIds, InitStartsEmptyEachTime) {
    ASSERT_EQ(manager_->Init(Command(kHostLines).c_str()), 0);
    ASSERT_EQ(manager_->Init(Command({"x: fe80::1%21"}).c_str()), 0);
    EXPECT_EQ(Lookup("fe80::9"), (Ids{21}));
    EXPECT_EQ(Lookup("fec0::9"), Ids{});

    // A command that cannot be run leaves both maps empty.
    for (const char* failing : {static_cast<const char*>(nullptr), "/nonexistent/command"}) {
        const std::string what = failing ? failing : "null";
        // Filled again for each failing command, so the empty lookups below can only come from
        // that command's Init.
        ASSERT_EQ(manager_->Init(Command(kHostLines).c_str()), 0);
        ASSERT_EQ(Lookup("fe80::9"), (Ids{11, 12}));  // the lookups see what is there
        ASSERT_EQ(Lookup("fec0::9"), (Ids{3}));
        EXPECT_EQ(manager_->Init(failing), -1) << what;
        EXPECT_EQ(Lookup("fe80::9"), Ids{}) << what;
        EXPECT_EQ(Lookup("fec0::9"), Ids{}) << what;
        EXPECT_EQ(Lookup("fe80::5efe:c000:205"), Ids{}) << what;
    }

    // One that ran and exited non-zero is read like any other.
    ASSERT_EQ(manager_->Init("echo 'x: fe80::1%5'; exit 1"), 0);
    EXPECT_EQ(Lookup("fe80::9"), (Ids{5}));
    ASSERT_EQ(manager_->Init("true"), 0);  // no output: nothing known
    EXPECT_EQ(Lookup("fe80::9"), Ids{});
}

TEST_F(ScopeIds, CopiesAndTheSingleton) {
    ASSERT_EQ(manager_->Init(Command(kHostLines).c_str()), 0);
    // The copy holds maps of its own, so it still answers after the manager it came from is
    // deleted.
    CIPScopeIDManager copy(*manager_);
    delete manager_;
    // Fetched at once, because the old pointer is dangling and both Lookup and TearDown's
    // successor, the next SetUp, rely on a live instance.
    manager_ = CIPScopeIDManager::Instance();  // fresh and empty
    EXPECT_EQ(Lookup("fe80::9"), Ids{});
    Ids ids;
    copy.GetScopeIDLstByIP("fe80::9", ids);
    EXPECT_EQ(ids, (Ids{11, 12}));
    *manager_ = copy;
    EXPECT_EQ(Lookup("fec0::9"), (Ids{3}));
    EXPECT_EQ(CIPScopeIDManager::Instance(), manager_);  // a copy is never the singleton
}

TEST_F(ScopeIds, OneInstanceForManyThreads) {
    // With no instance registered, the threads compete to create the first one, which exercises
    // the second check under the lock.
    delete manager_;
    // Sized up front so that each thread writes only its own slot; the slots are read after all
    // the joins.
    std::vector<CIPScopeIDManager*> seen(16, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        threads.emplace_back([&seen, i] { seen[i] = CIPScopeIDManager::Instance(); });
    }
    for (std::thread& t : threads) {
        t.join();
    }
    manager_ = CIPScopeIDManager::Instance();
    for (CIPScopeIDManager* m : seen) {
        EXPECT_EQ(m, manager_);
    }
}

}  // namespace
