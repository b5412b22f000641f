// Device searches against seed_dev_search.sql, on the backend the run names.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "device/dev_search_fixture.h"
#include "log/log_capture.h"
#include "rwdb/fault.h"

namespace {

using commdb::test::Ids;
using commdb::test::Sorted;
using DevSearch = commdb::test::DevSearchTest;

// Runs each list search against the seeded rows and checks two things per case: the returned count
// and the ids found. The table of cases holds closures, so searches with different parameters
// share one loop. The daemon search that returns DevStatus entries has another list type and is
// checked separately at the end.
TEST_F(DevSearch, ListSearches) {
    using Search = std::function<int(std::list<unsigned int>&)>;
    struct Case {
        const char* what;
        Search search;
        // Must be written in ascending order, because it is compared with the sorted output. An id
        // stands here once per matching row, so a device with two matching rows is listed twice.
        Ids ids;
    };
    const std::vector<Case> cases = {
        {"ip", [&](auto& out) { return db->GetDevIDByDevIPEx("10.1.0.10", out); }, {10, 12}},
        {"ip, nobody's", [&](auto& out) { return db->GetDevIDByDevIPEx("10.9.9.9", out); }, {}},
        {"attribute value with a quote",
         [&](auto& out) { return db->GetDevIDByAttrValue(20, "o'mac", out); },
         {14}},
        {"attribute of another id",
         [&](auto& out) { return db->GetDevIDByAttrValue(30, "x", out); },
         {10}},
        {"port, written as text",
         [&](auto& out) { return db->GetDevIDByAttrValue(5, "161", out); },
         {10}},
        // The version is compared as text: "07" is not 7.
        {"type and version 7",
         [&](auto& out) { return db->GetDevIDByDevTypeID(100, 7, out); },
         {12}},
        {"type and version 1, devices only",
         [&](auto& out) { return db->GetDevIDByDevTypeID(100, 1, out); },
         {10}},
        {"type 0 with a version is type 0",
         [&](auto& out) { return db->GetDevIDByDevTypeID(0, 1, out); },
         {}},
        {"type", [&](auto& out) { return db->GetDevIDByDevTypeID(100, out); }, {10, 11, 12, 17}},
        {"type 0: every device",
         [&](auto& out) { return db->GetDevIDByDevTypeID(0, out); },
         {0, 10, 11, 12, 13, 14, 16, 17, 2147483647u, 2147483648u, 4294967290u, 4294967295u}},
        {"type without devices", [&](auto& out) { return db->GetDevIDByDevTypeID(500, out); }, {}},
        // The join converts the version leniently: "07" joins version 7, "v1"
        // and the other attributes' texts join nothing; no maintype condition.
        {"daemon 61", [&](auto& out) { return db->GetDevIDByDaemonProcID(61, out); }, {10, 15}},
        {"daemon 62", [&](auto& out) { return db->GetDevIDByDaemonProcID(62, out); }, {11, 12}},
        {"daemon 63",
         [&](auto& out) { return db->GetDevIDByDaemonProcID(63, out); },
         {13, 4294967295u}},
        {"daemon of no type", [&](auto& out) { return db->GetDevIDByDaemonProcID(99, out); }, {}},
        {"mac fragment",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("cc:00:00:1", out); },
         {10, 13}},
        {"mac, '_' stays a wildcard",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("00:00:1_", out); },
         {10, 13}},
        {"mac, '%' stays a wildcard",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("aa%13", out); },
         {13}},
        // T-SQL's LIKE on both backends: classes, no escape character, case.
        {"mac, a class",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("0:1[03]", out); },
         {10, 13}},
        {"mac, a negated class",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("0:1[^0]", out); },
         {13}},
        {"mac, a range",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("0:1[2-9]", out); },
         {13}},
        {"mac, '[' made plain by [[]",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("[[]14]", out); },
         {14}},
        {"mac, a backslash is a plain character",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("a\\b", out); },
         {16}},
        {"mac, a backslash before a quote",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("\\' OR 1=1 --", out); },
         {}},
        {"mac, case counts",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("AA:BB", out); },
         {}},
        {"mac, bb",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("bb", out); },
         {10, 13, 16, 17}},
        {"mac with a quote",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("o'm", out); },
         {14}},
        // One element per matching row: device 12 has two.
        {"ip fragment",
         [&](auto& out) { return db->GetDevIDByDevIPFuzzy("10.1.0.1", out); },
         {10, 11, 12, 12, 13}},
        {"ip, empty text: every IP row",
         [&](auto& out) { return db->GetDevIDByDevIPFuzzy("", out); },
         {10, 11, 12, 12, 13, 14, 17, 4294967295u}},
    };
    for (const Case& c : cases) {
        // A new list for each case: the fuzzy searches append, so a shared list would carry ids
        // from one case into the next.
        std::list<unsigned int> out;
        // The result is the number of elements, not of distinct devices: "ip fragment" gives 5 for
        // the four devices 10, 11, 12 and 13.
        EXPECT_EQ(c.search(out), static_cast<int>(c.ids.size())) << c.what;
        EXPECT_EQ(Sorted(out), c.ids) << c.what;
    }

    // The list starts with an entry for device 99 that has non-zero numbers. A search that
    // appended would leave it in, and both the id comparison and the status check below would
    // fail.
    std::list<DevStatus> devs = {DevStatus{99, 1, 2, 3}};
    EXPECT_EQ(db->GetDevIDandStatusByDaemonProcID(62, devs), 2);
    Ids ids;
    for (const DevStatus& dev : devs) {
        ids.push_back(dev.ulDevID);
        // The entries found carry zero in their status fields; the search supplies the device ids,
        // not the states.
        EXPECT_EQ(dev.ucStatus1 + dev.ucStatus2 + dev.ucStatus3, 0);
    }
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, (Ids{11, 12}));
}

// Ids are stored as signed 32-bit numbers: a range across 2^31 is two signed
// ranges, and first > last finds nothing, also when the signed forms would.
TEST_F(DevSearch, IdRanges) {
    struct Case {
        unsigned int first, last;
        Ids ids;
    };
    // The wrap-around cases in signed form: 2147483647..2147483648 becomes
    // 2147483647..-2147483648, which one "between" would find empty, yet both ids are expected.
    // The reverse, 2147483648..2147483647, becomes -2147483648..2147483647, which would match
    // every row, yet nothing is expected. Likewise 4294967295..0 becomes -1..0 and would match two
    // devices.
    const std::vector<Case> cases = {
        {0, 0, {0}},
        {10, 15, {10, 11, 12, 13, 14, 15}},
        {2147483647u, 2147483648u, {2147483647u, 2147483648u}},
        {4294967290u, 4294967295u, {4294967290u, 4294967295u}},
        {16, 4294967290u, {16, 17, 2147483647u, 2147483648u, 4294967290u}},
        {0,
         4294967295u,
         {0, 10, 11, 12, 13, 14, 15, 16, 17, 2147483647u, 2147483648u, 4294967290u, 4294967295u}},
        {18, 2147483646u, {}},
        {20, 10, {}},
        {4294967295u, 0, {}},
        {2147483648u, 2147483647u, {}},
    };
    for (const Case& c : cases) {
        // Starts with an id that no case expects, so the comparison also proves that the range
        // search replaces the list, even when it finds nothing.
        std::list<unsigned int> out = {99};
        EXPECT_EQ(db->GetDevIDsInRange(c.first, c.last, out), static_cast<int>(c.ids.size()))
            << c.first << ".." << c.last;
        EXPECT_EQ(Sorted(out), c.ids) << c.first << ".." << c.last;
    }
}

// Covers the searches that write one id through a reference. Their result is the number of
// matches, so it can be larger than the one id written.
TEST_F(DevSearch, SingleIdSearches) {
    struct Case {
        const char* what;
        std::function<int(unsigned int&)> search;
        // The expected match count: 2 for the address shared by devices 10 and 12, 1 when the port
        // narrows it to one of them, 0 without a match.
        int result;
        Ids ids;  // the id written is one of these; empty: devid untouched
    };
    const std::vector<Case> cases = {
        {"ip shared by two",
         [&](auto& id) { return db->GetDevIDByDevIP("10.1.0.10", id); },
         2,
         {10, 12}},
        {"ip", [&](auto& id) { return db->GetDevIDByDevIP("10.1.0.255", id); }, 1, {4294967295u}},
        {"ip, nobody's", [&](auto& id) { return db->GetDevIDByDevIP("10.9.9.9", id); }, 0, {}},
        {"mac", [&](auto& id) { return db->GetDevIDByDevMAC("aa:bb:cc:00:00:13", id); }, 1, {13}},
        {"mac with a quote", [&](auto& id) { return db->GetDevIDByDevMAC("o'mac", id); }, 1, {14}},
        {"mac, nobody's", [&](auto& id) { return db->GetDevIDByDevMAC("aa:bb", id); }, 0, {}},
        {"ip and port",
         [&](auto& id) { return db->GetDevIDByDevIPAndPort("10.1.0.10", 161, id); },
         1,
         {10}},
        {"ip and the other port",
         [&](auto& id) { return db->GetDevIDByDevIPAndPort("10.1.0.10", 162, id); },
         1,
         {12}},
        {"ip whose device has no port",
         [&](auto& id) { return db->GetDevIDByDevIPAndPort("10.1.0.11", 161, id); },
         0,
         {}},
        {"port of another ip",
         [&](auto& id) { return db->GetDevIDByDevIPAndPort("10.1.0.13", 161, id); },
         0,
         {}},
    };
    for (const Case& c : cases) {
        // A marker value that is in none of the expected lists, so an id left unwritten can be
        // told from one that was written.
        unsigned int id = 7777;
        EXPECT_EQ(c.search(id), c.result) << c.what;
        if (c.ids.empty()) {
            EXPECT_EQ(id, 7777u) << c.what;
        } else {
            EXPECT_NE(std::find(c.ids.begin(), c.ids.end(), id), c.ids.end()) << c.what << id;
        }
    }
}

// What each list search does with what the caller's list held.
TEST_F(DevSearch, OutputListSemantics) {
    using Search = std::function<int(std::list<unsigned int>&)>;
    struct Case {
        const char* what;
        Search search;
        // Compared without sorting, so the order counts: an appended id must stand behind the 99.
        // That is stable here because no case matches more than one row.
        std::list<unsigned int> after;  // from a list holding {99}
    };
    const std::vector<Case> cases = {
        {"equality search clears",
         [&](auto& out) { return db->GetDevIDByAttrValue(30, "x", out); },
         {10}},
        {"equality search without a match",
         [&](auto& out) { return db->GetDevIDByAttrValue(30, "y", out); },
         {}},
        {"type search clears",
         [&](auto& out) { return db->GetDevIDByDevTypeID(100, 7, out); },
         {12}},
        {"fuzzy search appends",
         [&](auto& out) { return db->GetDevIDByDevMACFuzzy("00:10", out); },
         {99, 10}},
        {"fuzzy search without a match empties",
         [&](auto& out) { return db->GetDevIDByDevIPFuzzy("172.", out); },
         {}},
    };
    for (const Case& c : cases) {
        std::list<unsigned int> out = {99};
        const int result = c.search(out);
        EXPECT_EQ(out, c.after) << c.what;
        // The result counts the rows read, not what the list held.
        EXPECT_EQ(result, c.after.empty() ? 0 : 1) << c.what;
    }

    // A failed statement: an emptied list, except that a fuzzy search keeps
    // what the caller had.
    db_->Exec("drop table zemdb..tbl_ResAttr");
    // The attribute table is gone from here on, so both statements fail. One list serves both
    // calls on purpose: the fuzzy search must leave the 99 in it, and that same 99 then shows that
    // the equality search empties the list on failure.
    std::list<unsigned int> out = {99};
    EXPECT_EQ(db->GetDevIDByDevIPFuzzy("10.", out), DBRC_FAILURE);
    EXPECT_EQ(out, (std::list<unsigned int>{99}));
    EXPECT_EQ(db->GetDevIDByAttrValue(1, "10.1.0.10", out), DBRC_FAILURE);
    EXPECT_TRUE(out.empty());
}

// Text arguments go into the SQL as one literal each, whatever they hold: no
// match and no failure, except for a NUL byte, which the kit refuses.
TEST_F(DevSearch, HostileTexts) {
    // The part before the NUL is the address of devices 10 and 12. If the text were cut at the
    // NUL, the searches would find them instead of failing.
    const char with_nul[] = "10.1.0.10\0' or ''='";
    // The length is passed explicitly, less the terminating zero that sizeof counts. Built from
    // the pointer alone, the string would end at the embedded NUL and the test would try an
    // ordinary address.
    const std::string nul(with_nul, sizeof with_nul - 1);
    // Quotes that would close the literal, a second statement, LIKE wildcards that must be plain
    // characters in an equality search, and a text of more than 10000 characters. If the "drop
    // table" text ever ran, the searches for the texts after it would fail too.
    const std::vector<std::string> texts = {
        "'",
        "10.1.0.10' or '1'='1",
        "10.1.0.10'; drop table zemdb..tbl_ResAttr; --",
        "%",
        "_",
        "[1]",
        std::string(10000, 'a') + "' or '1'='1",
    };
    for (const std::string& text : texts) {
        // Names the text in failure messages, cut to 40 characters because the last one is over
        // 10000 long.
        SCOPED_TRACE(text.substr(0, 40));
        // Refilled for each text, so the empty list checked at the end of the round shows that the
        // searches cleared it. The id keeps its marker because a search without a match must not
        // write to it.
        std::list<unsigned int> ids = {99};
        unsigned int id = 7777;
        EXPECT_EQ(db->GetDevIDByAttrValue(1, text, ids), 0);
        EXPECT_EQ(db->GetDevIDByDevIPEx(text, ids), 0);
        EXPECT_EQ(db->GetDevIDByDevIP(text, id), 0);
        EXPECT_EQ(db->GetDevIDByDevMAC(text, id), 0);
        EXPECT_EQ(db->GetDevIDByDevIPAndPort(text, 161, id), 0);
        EXPECT_EQ(id, 7777u);
        EXPECT_TRUE(ids.empty());
    }
    // The wildcards are the search; a quote ends nothing early.
    std::list<unsigned int> ids;
    // Eight rows, the same number as for the empty text in ListSearches, since "%" matches any
    // text. It also shows that the table outlived the texts above.
    EXPECT_EQ(db->GetDevIDByDevIPFuzzy("%", ids), 8);
    EXPECT_EQ(db->GetDevIDByDevIPFuzzy("' or '1'='1", ids), 0);
    // Each '_' stands for exactly one character, so this pattern needs a value of 10000
    // characters. The point is a result of 0 and not a failure code for such a long pattern.
    EXPECT_EQ(db->GetDevIDByDevMACFuzzy(std::string(10000, '_'), ids), 0);

    // Set up before the refused calls, since the last check looks for the log line of the first of
    // them.
    commdb_log::LogCapture capture;
    ids = {99};
    unsigned int id = 7777;
    // For a refused text the test asks for a negative result, not for one particular code. The
    // output rules are those of a failed statement: this search empties the list, the single-id
    // searches leave the id alone, and the fuzzy ones keep the list.
    EXPECT_LT(db->GetDevIDByAttrValue(1, nul, ids), 0);
    EXPECT_TRUE(ids.empty());
    EXPECT_LT(db->GetDevIDByDevIP(nul, id), 0);
    EXPECT_LT(db->GetDevIDByDevMAC(nul, id), 0);
    EXPECT_LT(db->GetDevIDByDevIPAndPort(nul, 161, id), 0);
    EXPECT_EQ(id, 7777u);
    // Filled again because the equality search above emptied it; otherwise the check that a fuzzy
    // search keeps the caller's ids would prove nothing.
    ids = {99};
    EXPECT_LT(db->GetDevIDByDevIPFuzzy(nul, ids), 0);
    EXPECT_EQ(ids, (std::list<unsigned int>{99}));
    EXPECT_LT(db->GetDevIDByDevMACFuzzy(nul, ids), 0);
    EXPECT_TRUE(capture.Contains("GetDevIDByAttrValue() failure!"));
}

}  // namespace
