// A text holding a NUL byte never reaches the database as the shorter text
// before it: every member that puts a caller's text (or a setting) into SQL
// fails with its failure code instead of answering for another key. Each
// table below has a decoy row keyed by the text before the NUL, which a member
// that cut the text would find.
#include <gtest/gtest.h>

#include <functional>
#include <list>
#include <map>
#include <string>

#include "asn1/commdb.h"
#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "test_schema/test_schema.h"

namespace {

using Mode = COskCommDBEngine::_ETopoQueryMode;

// CheckResource(dn, list) reports failure with a number of its own, while its list overload in the
// same table fails with DBRC_DB_ERROR. The two codes must not be swapped when cases are edited.
constexpr int kCheckResourceFailed = -4;

// What follows the NUL: harmless once the text stays whole, an injection if
// the statement were ever built from the text's C string and then trusted.
const std::string kTail("\0' or '1'='1", 12);

// Joining std::string objects copies by length, so the NUL and the rest of the tail survive:
// Nul("decoy") is 5 + 12 = 17 bytes, while reading it as a C string gives only the 5 bytes
// "decoy".
std::string Nul(const std::string& before) {
    return before + kTail;
}

// The decoys: device 90 ("decoy"), node "NM1/NE=1,ddecoy" with a link, a
// submap "NM1/SUB=decoy" holding a node, a catalogue row listing "decoy", and
// rows keyed by the FDN "decoy".
const char* const kDecoys[] = {
    "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, inumber) values "
    "('decoy', 9001, 90, 'decoy-dev', 1, 101, 90)",
    "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, attrgid) "
    "values (9001, 90, 1, 101, 1, 'decoy', 0), (9001, 90, 1, 101, 5, '161', 0), "
    "(9001, 90, 1, 101, 20, 'decoy', 0), (9001, 90, 1, 101, 81, 'decoy', 0)",
    "insert into zemdb..tbl_DevType (DevTypeID, DevVersionID, DevSeriesID, DevTypeName, "
    "DevVersionName, DevSeriesName, DaemonProcID, Protocol, DevSysOID) values "
    "(901, 1, 1, 'decoy-type', 'v1', 's1', 77, 1, 'decoy')",
    "insert into zemdb..tbl_locationinfo (dn, country, province, city, address) values "
    "('decoy', 'c', 'p', 'decoy-city', 'a')",
    "insert into zemdb..tbl_LinkAttr (LinkID, AttrID, AttrValue) values ('decoy', 1, 'x')",
    "insert into zemdb..tbl_dftsnmppara (szProfileName, iVersion, iUserID) values ('decoy', 1, 0)",
    "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
    "Category, Label) values (9001, 9002, 'NM1/NE=1,ddecoy', 1, 1001, 0, 0, 'decoy-node'), "
    "(9002, 1, 'NM1/SUB=decoy', 1, 5, 0, 0, 'decoy-map')",
    // What device 1's FDN reads as when the local NM name is cut at a NUL.
    "insert into zemdb..tbl_ne (dn, label, timezone) values ('decoy', 'decoy-ne', '')",
    "insert into zemdb..tbl_devsnmppara (dn, iVersion) values ('decoy', 1)",
    "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
    "Category, Label) values (9003, 9002, 'decoy', 1, 1001, 0, 0, 'decoy-device')",
    "insert into topodb..TSLink (ProductFDN, Label, TypeID, LeftID, RightID, LeftFDN, RightFDN, "
    "ViewID, ObjID) values ('decoy', 'decoy-link', 1, 9001, 101, 'NM1/NE=1,ddecoy', "
    "'NM1/NE=1', 1, 9101)",
};

// Setting up the data and starting the engine are separate steps, so that a test can change the
// configuration between them. Each test therefore calls Start() itself before it uses db or
// Engine().
class NulTextTest : public commdb::test::EngineTest {
  protected:
    // The schema must be loaded first because both seed loaders insert into its tables. The decoys
    // go in last, on top of the seed rows.
    void Prepare(commdb::test::TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        commdb::test::LoadSeed(database);
        commdb::test::LoadSeedFile(database, "seed_topology_nodes.sql");
        for (const char* decoy : kDecoys) {
            // Exec throws when a statement fails, so a decoy that no longer fits the schema stops
            // the test instead of silently leaving a table with no row for a cut text to find.
            database.Exec(decoy);
        }
    }
    // The instance name must be the same here and in Engine(), which looks up "NulText" again to
    // reach the internal interface. ASSERT_TRUE returns from the enclosing function, which is why
    // this helper returns void.
    void Start() {
        ASSERT_TRUE(COskCommDBEngine::InitCommDB("NulText", 3));
        db = COskCommDBEngine::Instance("NulText");
    }
    // Null until Start() has run. The fixture borrows the pointer from Instance() and does not
    // delete it.
    COskCommDBEngine* db = nullptr;
};

// One member called with a NUL payload: its result, and whether anything came
// back in its outputs.
struct Outcome {
    int rc;
    // Members without an output to inspect set this to a fixed false, so for them the return code
    // alone decides the case.
    bool answered;
};

// One row of a test table. The calls are stored and run later, after the function that built them
// has returned, so a lambda placed here must capture its texts by copy and declare its outputs
// inside its own body.
struct Case {
    // Appears only in failure messages. Overloads carry a suffix such as "(list)" to tell them
    // apart.
    const char* member;
    std::function<Outcome(COskCommDBEngine&)> call;
    int failure;  // the member's failure code
};

// Some members are reached through COskCommDBInternal rather than the engine passed to the call;
// their lambdas ignore the parameter and come here. Call it only after Start(), since the result
// is dereferenced at once.
COskCommDBInternal& Engine() {
    return *COskCommDBInternal::Instance("NulText", 3);
}

// A member with one output, which a failure leaves as it was.
template <class T, class Call>
Outcome Untouched(T start, Call&& call) {
    // The start value must differ from what the decoy would deliver, or a wrong answer would look
    // like an untouched output. For example, -7 cannot be mistaken for iid 9001, nor 7 for device
    // 90. T also fixes the output's type, hence 7u and the casts to unsigned short at the callers.
    T value = start;
    const int rc = call(value);
    return {rc, value != start};
}

// Callers write the member call and its output in one argument list. That works because out is a
// reference and is read only in this body, after all arguments, including the call, have been
// evaluated. Anything with empty() fits, std::string included.
template <class Container>
Outcome Got(int rc, const Container& out) {
    return {rc, !out.empty()};
}

// Builds the cases without touching the engine; nothing is called until the test runs them. To add
// a member, give it a key whose part before the NUL matches a decoy row, otherwise a cut text
// would also find nothing and the output check would prove little.
std::vector<Case> Cases() {
    const std::string dn = Nul("decoy");
    // A node id is the FDN without the leading "NM1/". The decoy row stores "NM1/NE=1,ddecoy", and
    // asking for the plain id "NE=1,ddecoy" finds it, so members that take ids get this form and
    // members that take FDNs get the next one.
    const std::string node = Nul("NE=1,ddecoy");
    const std::string fdn = Nul("NM1/NE=1,ddecoy");
    const std::string submap = Nul("NM1/SUB=decoy");
    std::vector<Case> cases = {
        {"GetResIIDByID(list)",
         [=](COskCommDBEngine& e) {
             std::list<int> iids;
             return Got(e.GetResIIDByID(std::list<std::string>{dn}, iids), iids);
         },
         DBRC_DB_ERROR},
        {"GetResIIDByID(list of two)",
         [=](COskCommDBEngine& e) {
             // A valid id next to the bad one: the whole call must fail with an empty list, not
             // return the iid of "NE=2" and skip the other.
             std::list<int> iids;
             return Got(e.GetResIIDByID(std::list<std::string>{dn, "NE=2"}, iids), iids);
         },
         DBRC_DB_ERROR},
        {"GetResIIDByID(dn)",
         [=](COskCommDBEngine& e) {
             return Untouched(-7, [&](int& iid) { return e.GetResIIDByID(dn, iid); });
         },
         DBRC_DB_ERROR},
        {"GetResByID",
         [=](COskCommDBEngine& e) {
             std::map<int, _SResProperty> res;
             return Got(e.GetResByID({dn}, {}, res, 1), res);
         },
         DBRC_DB_ERROR},
        {"GetResAndAttrByID",
         [=](COskCommDBEngine& e) {
             std::map<int, _SResProperty> res;
             return Got(e.GetResAndAttrByID({dn}, {}, res), res);
         },
         DBRC_DB_ERROR},
        {"GetResByAttrGID",
         [=](COskCommDBEngine& e) {
             // The decoy's attribute rows carry attrgid 0, so the group filter does not hide them
             // and only the dn decides the result.
             std::map<int, _SResProperty> res;
             return Got(e.GetResByAttrGID({dn}, {0}, res), res);
         },
         DBRC_DB_ERROR},
        {"GetAllChildResByID",
         [=](COskCommDBEngine& e) {
             std::map<int, _SResProperty> res;
             // The captured dn is const inside the lambda, so the member is given a modifiable
             // copy.
             std::string root = dn;
             return Got(e.GetAllChildResByID(root, res), res);
         },
         DBRC_DB_ERROR},
        {"CheckResource(dn, list)",
         [=](COskCommDBEngine& e) {
             // This overload has no output list; the return code is the whole result.
             return Outcome{e.CheckResource(dn, {"decoy"}), false};
         },
         kCheckResourceFailed},
        {"CheckResource(list)",
         [=](COskCommDBEngine& e) {
             std::list<std::string> only_list;
             std::list<std::string> only_table;
             const int rc = e.CheckResource({dn}, only_list, only_table);
             // Either list being filled counts as an answer, since a cut text could show up on one
             // side of the comparison only.
             return Outcome{rc, !only_list.empty() || !only_table.empty()};
         },
         DBRC_DB_ERROR},
        {"GetDevIDByAttrValue",
         [=](COskCommDBEngine& e) {
             std::list<unsigned int> ids;
             return Got(e.GetDevIDByAttrValue(1, dn, ids), ids);
         },
         DBRC_FAILURE},
        {"GetDevIDByDevIPEx",
         [=](COskCommDBEngine& e) {
             std::list<unsigned int> ids;
             return Got(e.GetDevIDByDevIPEx(dn, ids), ids);
         },
         DBRC_FAILURE},
        {"GetDevIDByDevIP",
         [=](COskCommDBEngine& e) {
             return Untouched(7u, [&](unsigned int& id) { return e.GetDevIDByDevIP(dn, id); });
         },
         DBRC_FAILURE},
        {"GetDevIDByDevMAC",
         [=](COskCommDBEngine& e) {
             return Untouched(7u, [&](unsigned int& id) { return e.GetDevIDByDevMAC(dn, id); });
         },
         DBRC_FAILURE},
        {"GetDevIDByDevIPAndPort",
         [=](COskCommDBEngine& e) {
             // 161 is also the value of one of device 90's decoy attribute rows, so the port gives
             // a cut address no reason to miss.
             return Untouched(
                 7u, [&](unsigned int& id) { return e.GetDevIDByDevIPAndPort(dn, 161, id); });
         },
         DBRC_FAILURE},
        {"GetDevIDByDevMACFuzzy",
         [=](COskCommDBEngine& e) {
             std::list<unsigned int> ids;
             return Got(e.GetDevIDByDevMACFuzzy(dn, ids), ids);
         },
         DBRC_FAILURE},
        {"GetDevIDByDevIPFuzzy",
         [=](COskCommDBEngine& e) {
             std::list<unsigned int> ids;
             return Got(e.GetDevIDByDevIPFuzzy(dn, ids), ids);
         },
         DBRC_FAILURE},
        {"GetDaemonProcIDByDevSysOID",
         [=](COskCommDBEngine& e) {
             // Starts at 3 because the decoy catalogue row holds DaemonProcID 77; a cut OID would
             // change the value.
             return Untouched(static_cast<unsigned short>(3), [&](unsigned short& proc) {
                 return e.GetDaemonProcIDByDevSysOID(dn, proc);
             });
         },
         DBRC_FAILURE},
        {"GetDevTypeNameByDevSysOID",
         [=](COskCommDBEngine& e) {
             std::string name;
             return Got(e.GetDevTypeNameByDevSysOID(dn, name), name);
         },
         DBRC_FAILURE},
        {"GetDevTypeIDByDevSysOID(type, version)",
         [=](COskCommDBEngine& e) {
             unsigned short type = 3;
             unsigned short version = 3;
             const int rc = e.GetDevTypeIDByDevSysOID(dn, type, version);
             // The decoy row would give type 901 and version 1, so a change in either output
             // exposes an answer.
             return Outcome{rc, type != 3 || version != 3};
         },
         DBRC_FAILURE},
        {"GetDevTypeIDByDevSysOID(type)",
         [=](COskCommDBEngine& e) {
             return Untouched(static_cast<unsigned short>(3), [&](unsigned short& type) {
                 return e.GetDevTypeIDByDevSysOID(dn, type);
             });
         },
         DBRC_FAILURE},
        {"GetNodesByFDN",
         [=](COskCommDBEngine& e) {
             std::list<NodeStruct> nodes;
             return Got(e.GetNodesByFDN({fdn}, nodes), nodes);
         },
         DBRC_DB_ERROR},
        {"GetQueryNodes",
         [=](COskCommDBEngine& e) {
             _TMQueryData query;
             // Here the column name is good and the value holds the NUL. The later
             // "GetQueryNodes(column)" case turns this round and expects a different code.
             query.mapColumnValue["ProductFDN"] = {fdn};
             std::list<NodeStruct> nodes;
             return Got(e.GetQueryNodes(query, nodes), nodes);
         },
         DBRC_DB_ERROR},
        {"IsContainer",
         [=](COskCommDBEngine& e) {
             // The plain id "NE=1,ddecoy" returns 0, as the decoy test below shows, so a cut id
             // would be caught by the code even though there is no output.
             return Outcome{e.IsContainer(node), false};
         },
         DBRC_FAILURE},
        {"GetParentSubmapsByNodeID",
         [=](COskCommDBEngine& e) {
             std::list<std::string> ids;
             return Got(e.GetParentSubmapsByNodeID(node, ids), ids);
         },
         DBRC_FAILURE},
        {"AdpFDN2SubmapID",
         [=](COskCommDBEngine& e) {
             std::string id;
             return Got(e.AdpFDN2SubmapID(submap, 1, id), id);
         },
         DBRC_NOT_FOUND},
        {"GetLinksByLinkID",
         [=](COskCommDBEngine& e) {
             std::list<LinkStruct> links;
             return Got(e.GetLinksByLinkID({dn}, links), links);
         },
         DBRC_DB_ERROR},
        {"GetPhyLinkAttr",
         [=](COskCommDBEngine& e) {
             std::map<std::string, std::list<LinkAttrStruct>> attrs;
             return Got(e.GetPhyLinkAttr({dn}, attrs), attrs);
         },
         DBRC_FAILURE},
        {"GetSubmapsByID",
         [=](COskCommDBEngine& e) {
             std::list<SubmapStruct> out;
             return Got(e.GetSubmapsByID(1, {submap}, out), out);
         },
         DBRC_DB_ERROR},
        {"AppendResGroupBySql",
         [=](COskCommDBEngine& e) {
             // The caller supplies a whole statement here. The part before the NUL is complete SQL
             // that could run by itself, so a cut text would not fail on syntax.
             std::map<int, _SResGroup> groups;
             return Got(e.AppendResGroupBySql(Nul("select * from zemdb..tbl_Resource"), groups),
                        groups);
         },
         DBRC_DB_ERROR},
        {"GetQueryNodes(column)",
         [=](COskCommDBEngine& e) {
             _TMQueryData query;
             // The NUL sits in the column name, the map's key, and the value is the decoy's exact
             // FDN. The member refuses the name as a bad argument rather than reporting a database
             // error.
             query.mapColumnValue[Nul("ProductFDN")] = {"NM1/NE=1,ddecoy"};
             std::list<NodeStruct> nodes;
             return Got(e.GetQueryNodes(query, nodes), nodes);
         },
         DBRC_BAD_ARGUMENT},
        {"GetTopoSubmap",
         [=](COskCommDBEngine& e) {
             std::list<SubmapStruct> out;
             // The argument is a piece of a condition, complete up to the NUL and naming the decoy
             // submap, so cutting it would still select a row.
             return Got(e.GetTopoSubmap(Nul(" and a.ProductFDN = 'NM1/SUB=decoy'"), out, nullptr),
                        out);
         },
         DBRC_DB_ERROR},
        {"GetLabelbyDN",
         [=](COskCommDBEngine&) {
             std::string label;
             return Got(Engine().GetLabelbyDN(dn, label), label);
         },
         DBRC_FAILURE},
        // Engine ids are bytes: this one goes in hex-encoded, NUL and all, and
        // matches no row rather than failing.
        {"GetDNbyEngineID",
         [=](COskCommDBEngine&) {
             std::vector<std::string> dns;
             return Got(Engine().GetDNbyEngineID(dn, dns), dns);
         },
         0},
        {"GetSubnetID",
         [=](COskCommDBEngine& e) {
             std::string id;
             return Got(e.GetSubnetID(id, Nul("192.0.2.0"), "255.255.255.0"), id);
         },
         DBRC_FAILURE},
    };
    // The query modes that take a text key.
    const struct {
        // Each key fits its mode. The decoy node has ParentID 9002, which is the decoy submap's
        // ObjID, so the parent mode is asked with the submap's FDN, while the condition names the
        // node's own FDN.
        Mode mode;
        std::string key;
    } node_modes[] = {
        {COskCommDBEngine::TOPO_QUERY_BY_NODE_ID, node},
        {COskCommDBEngine::TOPO_QUERY_BY_PARENT_FDN, submap},
        {COskCommDBEngine::TOPO_QUERY_BY_CONDITION, Nul("ProductFDN = 'NM1/NE=1,ddecoy'")}};
    // Capturing the reference m by copy copies the element it refers to. Each stored call thus
    // keeps its own mode and key after this local array is gone.
    for (const auto& m : node_modes) {
        cases.push_back({"GetBaseNode",
                         [=](COskCommDBEngine& e) {
                             std::list<NodeStruct> nodes;
                             return Got(e.GetBaseNode(m.mode, m.key, nodes), nodes);
                         },
                         DBRC_DB_ERROR});
    }
    // Unlike in the node table, the parent key is not the decoy's own FDN: the decoy submap has
    // ParentID 1, so the parent mode asks for its holder. These cases expect DBRC_FAILURE, where
    // the node and link modes expect DBRC_DB_ERROR.
    const struct {
        Mode mode;
        std::string key;
    } submap_modes[] = {
        {COskCommDBEngine::TOPO_QUERY_BY_FDN, submap},
        {COskCommDBEngine::TOPO_QUERY_BY_PARENT_FDN, Nul("NM1/SUB=1")},
        {COskCommDBEngine::TOPO_QUERY_BY_CONDITION, Nul("ProductFDN = 'NM1/SUB=decoy'")}};
    for (const auto& m : submap_modes) {
        cases.push_back({"GetBaseSubmap",
                         [=](COskCommDBEngine& e) {
                             std::map<std::string, SubmapStruct> out;
                             return Got(e.GetBaseSubmap(m.mode, m.key, out), out);
                         },
                         DBRC_FAILURE});
    }
    // Both keys lead to the same decoy link: its LeftFDN is the decoy node's FDN, and its own
    // ProductFDN is "decoy".
    const struct {
        Mode mode;
        std::string key;
    } link_modes[] = {{COskCommDBEngine::TOPO_QUERY_BY_NODE_ID, node},
                      {COskCommDBEngine::TOPO_QUERY_BY_LINK_ID, dn}};
    for (const auto& m : link_modes) {
        cases.push_back({"GetBaseLink",
                         [=](COskCommDBEngine& e) {
                             std::list<LinkStruct> links;
                             return Got(e.GetBaseLink(m.mode, m.key, links), links);
                         },
                         DBRC_DB_ERROR});
    }
    return cases;
}

TEST_F(NulTextTest, TextMembersFailInsteadOfAnsweringForTheTextBeforeTheNul) {
    Start();
    // The checks are EXPECT, not ASSERT, so one failing member does not hide the results of those
    // after it.
    for (const Case& c : Cases()) {
        const Outcome outcome = c.call(*db);
        EXPECT_EQ(outcome.rc, c.failure) << c.member;
        EXPECT_FALSE(outcome.answered) << c.member;
    }
}

// The same payload without its tail finds the decoys: the table above would
// see a member that cut the text.
TEST_F(NulTextTest, TheDecoysAnswerTheTextBeforeTheNul) {
    Start();
    std::list<int> iids;
    // The member returns the number found and fills the list: one row has the dn "decoy", and its
    // iid is 9001.
    EXPECT_EQ(db->GetResIIDByID(std::list<std::string>{"decoy"}, iids), 1);
    EXPECT_EQ(iids, std::list<int>{9001});
    std::list<NodeStruct> nodes;
    // Matches the row stored as "NM1/NE=1,ddecoy", which also shows that the id is to be passed
    // without the NM prefix.
    EXPECT_EQ(db->GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_NODE_ID, "NE=1,ddecoy", nodes), 1);
    EXPECT_EQ(db->IsContainer("NE=1,ddecoy"), 0);
    std::list<LinkStruct> links;
    EXPECT_EQ(db->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_NODE_ID, "NE=1,ddecoy", links), 1);
    // Starts at 0, so the 90 expected below can only have come from the call.
    unsigned int devid = 0;
    EXPECT_EQ(db->GetDevIDByDevMAC("decoy", devid), 1);
    EXPECT_EQ(devid, 90u);
    std::string label;
    EXPECT_EQ(COskCommDBInternal::Instance("NulText", 3)->GetLabelbyDN("decoy", label), 1);
    EXPECT_EQ(label, "decoy-ne");
    std::list<NodeStruct> by_fdn;
    // Here 0 accompanies a filled list: one node has the ProductFDN "decoy". Unlike the calls
    // above that return 1, this member's code does not count the rows.
    EXPECT_EQ(db->GetNodesByFDN({"decoy"}, by_fdn), 0);
    EXPECT_EQ(by_fdn.size(), 1u);
}

// The local NM name is a setting that reaches SQL inside every device FDN:
// cut at the NUL, device 1's FDN would read "decoy".
TEST_F(NulTextTest, ALocalNMSettingWithANulFailsTheMembers) {
    // The setting has to be changed and applied before Start(), so that the engine is initialised
    // with it already in place.
    config_->Json()["norv"]["commdb"]["localnm"] = Nul("decoy");
    config_->Apply();
    Start();
    // The arguments are all plain, device 1 throughout, so the lambdas capture nothing. The NUL
    // enters only through the configured name when the device's FDN is formed.
    const Case cases[] = {
        {"GetDevLocationByDevID",
         [](COskCommDBEngine& e) {
             // The list starts with an entry, and the shared check wants it empty, so this case
             // also requires the failing call to clear what the caller had in it.
             std::list<std::string> location{"kept"};
             return Got(e.GetDevLocationByDevID(1, location), location);
         },
         DBRC_FAILURE},
        {"GetZoneInfo(devid)",
         [](COskCommDBEngine& e) {
             CZoneInfo zone;
             // A CZoneInfo is not a container that could be tested for emptiness, so this case
             // rests on the return code; the list form below checks its map as well.
             return Outcome{e.GetZoneInfo(1, zone), false};
         },
         DBRC_FAILURE},
        {"GetZoneInfo(list)",
         [](COskCommDBEngine& e) {
             std::map<unsigned int, CZoneInfo> zones;
             return Got(e.GetZoneInfo({1}, zones), zones);
         },
         DBRC_FAILURE},
        {"GetDevSNMPPara",
         [](COskCommDBEngine& e) {
             std::list<stDevSNMPPara> out;
             return Got(e.GetDevSNMPPara({1}, out), out);
         },
         DBRC_DB_ERROR},
        {"GetNodesByDevID",
         [](COskCommDBEngine& e) {
             std::list<NodeStruct> nodes;
             return Got(e.GetNodesByDevID(1, nodes), nodes);
         },
         DBRC_FAILURE},
        {"GetNodeLabelByDevID",
         [](COskCommDBEngine& e) {
             std::list<std::string> labels;
             return Got(e.GetNodeLabelByDevID(1, labels), labels);
         },
         DBRC_FAILURE},
        {"GetSubmapIDByDev",
         [](COskCommDBEngine& e) {
             std::list<std::string> ids;
             return Got(e.GetSubmapIDByDev(1, ids), ids);
         },
         DBRC_FAILURE},
        {"GetBaseDev",
         [](COskCommDBEngine& e) {
             SLoadDevFieldDef fields;
             fields.Node = 1;
             std::map<unsigned int, stDevProperty> out;
             // The map is not inspected; only the DBRC_DB_ERROR code is required of this member.
             return Outcome{e.GetBaseDev(fields, {1}, out), false};
         },
         DBRC_DB_ERROR},
    };
    for (const Case& c : cases) {
        const Outcome outcome = c.call(*db);
        EXPECT_EQ(outcome.rc, c.failure) << c.member;
        EXPECT_FALSE(outcome.answered) << c.member;
    }
}

}  // namespace
