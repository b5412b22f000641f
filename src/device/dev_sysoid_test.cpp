// sysObjectID lookups against seed_dev_search.sql, on the backend the run
// names; the members' failure and exception paths; the not-initialised guard.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "device/dev_search_fixture.h"
#include "log/log_capture.h"
#include "rwdb/fault.h"
#include "tmapi/engine_test_access.h"

namespace {

using SysOID = commdb::test::DevSearchTest;
using Pieces = std::list<std::string>;

// Pins down the piece rules that ListsSysOID relies on, through the member that wraps the same
// splitter.
TEST_F(SysOID, SplitterPieces) {
    COskCommDBInternal& engine =
        *COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
    struct Case {
        std::string text;
        char separator;
        Pieces pieces;  // appended after "held"
    };
    // A separator closes the piece before it. That is why a trailing one adds nothing, a leading
    // or doubled one makes an empty piece, and "," alone gives one empty piece while an empty text
    // gives none. Blanks stay, and only the given separator splits.
    const std::vector<Case> cases = {
        {"a,b", ',', {"a", "b"}},   {"a,b,", ',', {"a", "b"}},
        {",a", ',', {"", "a"}},     {"a,,b", ',', {"a", "", "b"}},
        {",", ',', {""}},           {"", ',', {}},
        {"a, b", ',', {"a", " b"}}, {"a;b,c", ';', {"a", "b,c"}},
    };
    for (const Case& c : cases) {
        // An element from before the call shows that the splitter appends and doesn't clear.
        Pieces pieces = {"held"};
        CommDBInternalTestAccess::OskCvtStringTostringList(engine, c.text, pieces, c.separator);
        Pieces expected = {"held"};
        expected.insert(expected.end(), c.pieces.begin(), c.pieces.end());
        EXPECT_EQ(pieces, expected) << "'" << c.text << "'";
    }
}

// A catalogue row answers when one of its comma-separated pieces equals the
// sysObjectID character for character; LIKE only prefilters.
TEST_F(SysOID, CatalogueRowBySysOID) {
    struct Case {
        std::string oid;
        int result;
        std::vector<unsigned short> procs;  // the answer is one of these; empty: untouched
        std::string type_name;
        int fail_fetch = 0;  // the row fetch that fails (1 = the first), 0 none
    };
    // The sysObjectIDs are chosen to overlap: 9.1 is a prefix of 9.13, and 9 of 99, yet each must
    // find its own piece. The lone pattern characters must answer 0 whatever rows LIKE lets
    // through, because no piece equals them. The text of 10000 digits ends in a quote, so length
    // and quoting are tried together.
    const std::vector<Case> cases = {
        {"1.3.6.1.4.1.9.1", 1, {61}, "Router"},
        {"1.3.6.1.4.1.9.13", 1, {62}, "Router"},
        {"1.3.6.1.4.1.99", 1, {63}, "Switch"},
        {"1.3.6.1.4.1.9", 1, {63}, "Switch"},
        {"1.3.6.1.4.1.4.1", 0, {}, ""},  // only Q.12 and Q.13 are listed
        {"1.3.6.1.4.1.4.12", 1, {69}, "Longer only"},
        {"1.3.6.1.4.1.5.1", 1, {64}, "Blanks"},
        {"1.3.6.1.4.1.5.2", 0, {}, ""},  // the piece is " 1.3.6.1.4.1.5.2"
        {" 1.3.6.1.4.1.5.2", 1, {64}, "Blanks"},
        {"", 1, {65}, "Empty piece"},  // every row passes; one has an empty piece
        {"1.3.6.1.4.1.7'q", 1, {66}, "Quoted"},
        {"1.3.6.1.4.1.8", 1, {67, 68}, ""},  // two rows: the first delivered
        {"1.3.6.1.4.1", 0, {}, ""},
        {"%", 0, {}, ""},
        {"_", 0, {}, ""},
        {"[", 0, {}, ""},
        {"1.3.6.1.4.1.9.1' or '1'='1", 0, {}, ""},
        {std::string(10000, '1') + "'", 0, {}, ""},
        // The winner ends the read: a fetch after it (here the end of the
        // stream, or the second listing row) never runs. One before it fails
        // the call and leaves every output as it was.
        {"1.3.6.1.4.1.77", 1, {63}, "Switch", 2},
        {"1.3.6.1.4.1.8", 1, {67, 68}, "", 2},
        {"1.3.6.1.4.1.8", DBRC_FAILURE, {}, "", 1},
    };
    for (const Case& c : cases) {
        // Cut to 40 characters so that the 10000-digit case doesn't flood the report; the fetch
        // number tells apart cases that share a sysObjectID.
        SCOPED_TRACE(c.oid.substr(0, 40) + " fetch " + std::to_string(c.fail_fetch));
        // 777 and "keep" mark outputs that nobody wrote; no case expects either as an answer.
        unsigned short proc = 777;
        std::string name = "keep";
        unsigned short type = 777;
        unsigned short version = 777;
        unsigned short type_only = 777;
        // The lookups take their outputs by reference, so after the loop the variables show what
        // each call wrote or left alone. Each has its own output, which keeps one call from hiding
        // a missing write of another.
        const std::function<int()> calls[] = {
            [&] { return db->GetDaemonProcIDByDevSysOID(c.oid, proc); },
            [&] { return db->GetDevTypeNameByDevSysOID(c.oid, name); },
            [&] { return db->GetDevTypeIDByDevSysOID(c.oid, type, version); },
            [&] { return db->GetDevTypeIDByDevSysOID(c.oid, type_only); },
        };
        for (const auto& call : calls) {
            // Set again for each call because Reset clears it. The count is of row fetches: with
            // 2, the first row arrives and the next fetch would fail, which a lookup that stops at
            // its winner doesn't reach.
            rwdb::fault::FailFetch(c.fail_fetch);
            EXPECT_EQ(call(), c.result);
            rwdb::fault::Reset();
        }
        if (c.procs.empty()) {
            EXPECT_EQ(proc, 777);
            EXPECT_EQ(name, "keep");
            // Checks three outputs at once: untouched they add up to 2331.
            EXPECT_EQ(type + version + type_only, 3 * 777);
        } else {
            // Where two rows list the sysObjectID, the statement has no order by, so either may
            // come first and either daemon process is right.
            EXPECT_NE(std::find(c.procs.begin(), c.procs.end(), proc), c.procs.end()) << proc;
            // The two overloads match rows in the same way, so they must agree on the type.
            EXPECT_EQ(type, type_only);
            // An empty name in the case means the name isn't checked, as where two rows may
            // answer.
            if (!c.type_name.empty()) {
                EXPECT_EQ(name, c.type_name);
            }
        }
    }
    // The row found here stores version 70000, which doesn't fit the 16-bit output; 4464 is what
    // remains.
    unsigned short type = 0;
    unsigned short version = 0;
    EXPECT_EQ(db->GetDevTypeIDByDevSysOID("1.3.6.1.4.1.77", type, version), 1);
    EXPECT_EQ(type, 200);
    EXPECT_EQ(version, 70000 - 65536);  // cut to 16 bits

    // A NUL byte: the kit refuses the statement; nothing is written.
    const char with_nul[] = "1.3.6.1.4.1.9.1\0x";
    // The length is given because a string built from the pointer alone would end at the NUL. The
    // array has 18 bytes with its closing NUL, so the string gets 17. The part before the inner
    // NUL is a listed sysObjectID: a lookup that cut the text there would answer 1, not fail.
    const std::string nul(with_nul, sizeof with_nul - 1);
    // Fresh markers, since the loop's variables are out of scope and the failing calls must leave
    // these alone.
    unsigned short proc = 777;
    std::string name = "keep";
    EXPECT_LT(db->GetDaemonProcIDByDevSysOID(nul, proc), 0);
    EXPECT_LT(db->GetDevTypeNameByDevSysOID(nul, name), 0);
    EXPECT_LT(db->GetDevTypeIDByDevSysOID(nul, type, version), 0);
    EXPECT_LT(db->GetDevTypeIDByDevSysOID(nul, type), 0);
    EXPECT_EQ(proc, 777);
    EXPECT_EQ(name, "keep");
}

// Covers the single form and the list form on the same devices: a plain value, a value that is
// itself a comma-separated list and comes back unsplit, the id stored as -1, and device 11, which
// has no value.
TEST_F(SysOID, SysOIDsOfDevices) {
    std::string oid = "keep";
    EXPECT_EQ(db->GetDevSysOID(13, oid), 1);
    EXPECT_EQ(oid, "1.3.6.1.4.1.9,1.3.6.1.4.1.99");
    EXPECT_EQ(db->GetDevSysOID(4294967295u, oid), 1);
    EXPECT_EQ(oid, "1.3.6.1.4.1.9.1");
    // Set back to the marker, since the call before wrote a real value and the next one must be
    // seen to write nothing.
    oid = "keep";
    EXPECT_EQ(db->GetDevSysOID(11, oid), 0);
    EXPECT_EQ(oid, "keep");

    using Map = std::map<unsigned int, std::string>;
    const Map every = {{10, "1.3.6.1.4.1.9.1"},
                       {12, "1.3.6.1.4.1.9.12"},
                       {13, "1.3.6.1.4.1.9,1.3.6.1.4.1.99"},
                       {16, "1.3.6.1.4.1.8"},
                       {4294967295u, "1.3.6.1.4.1.9.1"}};
    // The entry for device 99 must be gone after the call: the map is replaced, not added to.
    Map oids = {{99, "stale"}};
    EXPECT_EQ(db->GetDevSysOID(std::list<unsigned int>{}, oids), 5);
    EXPECT_EQ(oids, every);
    // Three ids but two entries: device 11 reports no sysObjectID, so it's left out of the map and
    // not given an empty text.
    EXPECT_EQ(db->GetDevSysOID({11, 12, 4294967295u}, oids), 2);
    EXPECT_EQ(oids, (Map{{12, "1.3.6.1.4.1.9.12"}, {4294967295u, "1.3.6.1.4.1.9.1"}}));
}

// A device joins a catalogue row of its own type whose whole DevSysOID text
// equals its sysObjectID: device 12's P.12 is listed by its type, not equal;
// device -1 reports P.1, which only another type lists.
TEST_F(SysOID, DevicesMatchingTheirCatalogueText) {
    std::list<DevSimInfo> devs = {DevSimInfo{"stale", 99, 9}};
    // Four records for three devices, as device 16 matches two catalogue rows.
    EXPECT_EQ(db->GetDevSysOIDAndProcID({}, devs), 4);
    std::vector<std::string> rows;
    for (const DevSimInfo& dev : devs) {
        rows.push_back(std::to_string(dev.ulDevID) + " " + std::to_string(dev.usDaemonProcID) +
                       " " + dev.strDevSysOID);
    }
    // The statement has no order by, so the rows are sorted as text before they're compared.
    std::sort(rows.begin(), rows.end());
    EXPECT_EQ(rows, (std::vector<std::string>{"10 61 1.3.6.1.4.1.9.1",
                                              "13 63 1.3.6.1.4.1.9,1.3.6.1.4.1.99",
                                              "16 67 1.3.6.1.4.1.8", "16 68 1.3.6.1.4.1.8"}));
    // Device 12 is asked for but has no matching row, so only 13 remains. The list still holds the
    // four records of the call before, which must not survive.
    EXPECT_EQ(db->GetDevSysOIDAndProcID({13, 12}, devs), 1);
    ASSERT_EQ(devs.size(), 1u);
    EXPECT_EQ(devs.front().ulDevID, 13u);
    // No match is 0 and not an error, and it empties the list too.
    EXPECT_EQ(db->GetDevSysOIDAndProcID({14}, devs), 0);
    EXPECT_TRUE(devs.empty());
}

// Every member once, by its failure and exception texts.
struct Member {
    const char* failure;  // the failure text of a failed statement
    const char* error;    // the exception text
    // Takes the engine as an argument and doesn't capture it, so the same table serves after a
    // test has replaced db.
    std::function<int(COskCommDBEngine&)> call;
};

// Each overload has its own entry, even where the texts are the same. The outputs only give the
// calls somewhere to write: the tests that use the table look at return codes and the log, not at
// these values.
std::vector<Member> Members() {
    using E = COskCommDBEngine;
    // Static because the lambdas are called after this function has returned. It also lets them
    // use the variables without a capture, and the values carry over from one call to the next.
    static std::list<unsigned int> ids;
    static std::list<DevStatus> devs;
    static std::list<DevTypeInfo> infos;
    static std::list<unsigned short> procs;
    static std::map<unsigned int, unsigned short> proc_map;
    static std::map<unsigned int, std::string> oid_map;
    static std::list<DevSimInfo> sims;
    static unsigned int id;
    static unsigned short number, other;
    static std::string text;
    static DevTypeInfo info;
    // Two ids are the least that send GetDaemonProcIDByDevID through its id table. The list is a
    // plain local, so the lambda that needs it captures a copy.
    const std::list<unsigned int> two = {10, 11};
    // The texts are matched as they stand, so an unusual bracket or a trailing blank counts. One
    // entry expects the beginning of its SQL as failure text, not a sentence with the member's
    // name.
    return {
        {"GetDevIDByAttrValue() failure!", "GetDevIDByAttrValue() error! ",
         [](E& e) { return e.GetDevIDByAttrValue(1, "10.1.0.10", ids); }},
        {"GetDevIDByAttrValue() failure!", "GetDevIDByAttrValue() error! ",
         [](E& e) { return e.GetDevIDByDevIPEx("10.1.0.10", ids); }},
        {"GetDevIDByAttrValue() failure!", "GetDevIDByAttrValue() error! ",
         [](E& e) { return e.GetDevIDByDevIP("10.1.0.10", id); }},
        {"GetDevIDByDevTypeID() failure!", "GetDevIDByDevTypeID() error! ",
         [](E& e) { return e.GetDevIDByDevTypeID(100, 7, ids); }},
        {"GetDevIDByDevTypeID(() failure!", "GetDevIDByDevTypeID() error! ",
         [](E& e) { return e.GetDevIDByDevTypeID(100, ids); }},
        {"GetDevIDByDaemonProcID() failure!", "GetDevIDByDaemonProcID() error! ",
         [](E& e) { return e.GetDevIDByDaemonProcID(61, ids); }},
        {"GetDevIDandStatusByDaemonProcID() failure!", "GetDevIDandStatusByDaemonProcID() error! ",
         [](E& e) { return e.GetDevIDandStatusByDaemonProcID(61, devs); }},
        {"GetDevIDByDevMAC() failure!", "GetDevIDByDevMAC() error! ",
         [](E& e) { return e.GetDevIDByDevMAC("m", id); }},
        {"select distinct devid", "GetDevIDByDevIPAndPort() error! ",
         [](E& e) { return e.GetDevIDByDevIPAndPort("10.1.0.10", 161, id); }},
        {"GetDevIDByDevMACFuzzy() failure!", "GetDevIDByDevMACFuzzy() error! ",
         [](E& e) { return e.GetDevIDByDevMACFuzzy("aa", ids); }},
        {"GetDevIDByDevIPFuzzy() failure!", "GetDevIDByDevIPFuzzy() error! ",
         [](E& e) { return e.GetDevIDByDevIPFuzzy("10", ids); }},
        {"GetDevIDsInRange() failure!", "GetDevIDsInRange() error! ",
         [](E& e) { return e.GetDevIDsInRange(0, 20, ids); }},
        {"GetDevTypeInfoByTypeID() failure!", "GetDevTypeInfoByTypeID() error! ",
         [](E& e) { return e.GetDevTypeInfoByTypeID(100, info); }},
        {"GetDevTypeInfoByTypeID() failure! ", "GetDevTypeInfoByTypeID() error! ",
         [](E& e) { return e.GetDevTypeInfoByTypeID(100, -1, infos); }},
        {"GetDevTypeInfo() failure!", "GetDevTypeInfo() error! ",
         [](E& e) { return e.GetDevTypeInfo(infos); }},
        {"GetDaemonProcIDByDevTypeID() failure!", "GetDaemonProcIDByDevTypeID() error! ",
         [](E& e) { return e.GetDaemonProcIDByDevTypeID(100, 1, number); }},
        {"GetDaemonProcIDByDevTypeID() failure!", "GetDaemonProcIDByDevTypeID() error! ",
         [](E& e) { return e.GetDaemonProcIDByDevTypeID(100, number); }},
        {"GetAllDaemonProcID() failure!", "GetAllDaemonProcID() error! ",
         [](E& e) { return e.GetAllDaemonProcID(procs); }},
        {"GetDaemonProcIDByDevID() failure!", "GetDaemonProcIDByDevID() error! ",
         [](E& e) { return e.GetDaemonProcIDByDevID(std::list<unsigned int>{}, proc_map); }},
        // The first statement is the fill's, whose filler catches the throw.
        {"GetDaemonProcIDByDevID() failure!",
         "GetDaemonProcIDByDevID:BulkInsertIntToTbl(#TmpTableOfDevID) failure(-1).",
         [two](E& e) { return e.GetDaemonProcIDByDevID(two, proc_map); }},
        {"GetDaemonProcIDByDevID() failure!", "GetDaemonProcIDByDevID() error! ",
         [](E& e) { return e.GetDaemonProcIDByDevID(10, number); }},
        {"GetDevSysOID failure in GetDevSysOID!", "GetDevSysOID error! ",
         [](E& e) { return e.GetDevSysOID(10, text); }},
        {"GetDevSysOID failure in GetDevSysOID!", "GetDevSysOID error! ",
         [](E& e) { return e.GetDevSysOID(std::list<unsigned int>{}, oid_map); }},
        {"GetDevSysOID failure in GetDevSysOID!", "GetDevSysOID error! ",
         [](E& e) { return e.GetDevSysOIDAndProcID({}, sims); }},
        {"GetDaemonProcIDByDevSysOID() failure!", "GetDaemonProcIDByDevSysOID() error! ",
         [](E& e) { return e.GetDaemonProcIDByDevSysOID("1", number); }},
        {"GetDevTypeNameByDevSysOID() failure!", "GetDevTypeNameByDevSysOID() error! ",
         [](E& e) { return e.GetDevTypeNameByDevSysOID("1", text); }},
        {"GetDevTypeIDByDevSysOID() failure!", "GetDevTypeIDByDevSysOID() error! ",
         [](E& e) { return e.GetDevTypeIDByDevSysOID("1", number, other); }},
        {"GetDevTypeIDByDevSysOID() failure!", "GetDevTypeIDByDevSysOID() error! ",
         [](E& e) { return e.GetDevTypeIDByDevSysOID("1", number); }},
    };
}

// Takes each member through two kinds of trouble: first a statement that throws, then one the
// server refuses because its table is gone. Both must end in DBRC_FAILURE, told apart by the text
// in the log.
TEST_F(SysOID, EveryMemberReportsFailuresAndExceptions) {
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.error);
        // A new capture for each member. Several share their texts, so with a common one a member
        // that logged nothing could pass on the line of another.
        commdb_log::LogCapture capture;
        rwdb::fault::ThrowOnStatement(1);
        EXPECT_EQ(m.call(*db), DBRC_FAILURE);
        // Cleared before the next member, so that a throw not yet used up can't hit the wrong
        // call.
        rwdb::fault::Reset();
        EXPECT_TRUE(capture.Contains(m.error));
    }
    // Done after the throwing pass because the tables don't come back within the test. The id
    // table isn't among them, so the member with two ids can still fill it and fails at its
    // select.
    db_->Exec("drop table zemdb..tbl_ResAttr");
    db_->Exec("drop table zemdb..tbl_Resource");
    db_->Exec("drop table zemdb..tbl_DevType");
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.failure);
        commdb_log::LogCapture capture;
        EXPECT_EQ(m.call(*db), DBRC_FAILURE);
        EXPECT_TRUE(capture.Contains(m.failure));
    }
}

TEST_F(SysOID, NotInitialisedGuard) {
    // The order matters: the bad database name has to be applied before the engine is reset, and
    // the instance fetched after the reset, or the members would run on the engine the fixture had
    // set up.
    config_->Server()["dbInfo"] = "nosuchdb";
    config_->Apply();
    commdb::test::ResetEngine();
    db = COskCommDBEngine::Instance("DevSearch");
    // Opened after the engine was fetched, so the message expected at the end must come from the
    // member calls. One capture spans the loop, so each check also covers the members before it.
    commdb_log::LogCapture capture;
    for (const Member& m : Members()) {
        SCOPED_TRACE(m.error);
        EXPECT_EQ(m.call(*db), DBRC_FAILURE);
        EXPECT_FALSE(capture.Contains(m.failure));  // no SQL ran
    }
    EXPECT_TRUE(capture.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
}

}  // namespace
