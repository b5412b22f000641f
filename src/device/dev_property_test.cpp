// Device property records, plain and extended, against their own seed, on the
// backend the test run names.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"
#include "test_schema/test_schema.h"

namespace {

using commdb::test::TestDatabase;
using Ids = std::list<unsigned int>;
using Dumps = std::vector<std::string>;

// The largest unsigned id. The int columns hold it as -1, so it exercises the signed and unsigned
// conversions in both directions.
constexpr unsigned int kMax = 4294967295u;
// A value long enough to show whether a text column is cut short on its way into the record.
const std::string kLong(10000, 'x');
// Every device id of the seed: resources 0, 10, 11, 12 and kMax, and 14,
// which has attributes only.
const Ids kMany = {0, 10, 11, 12, 14, kMax};

// Turns a record into one line so that whole records compare as text and a mismatch is readable.
// Nodes are sorted because their order is not part of the expectation, and the detail version is
// shortened to its size and first eight characters, such as "10000:xxxxxxxx".
std::string Dump(const stDevProperty& r) {
    std::ostringstream out;
    out << r.iDevID << '|' << r.iDevTypeID << '|' << r.usDevVersionID << '|' << r.strDevIP << '|'
        << r.strSubNetMask << '|' << r.strDevMAC << '|' << r.strDevName << '|' << r.iPort << '|'
        << r.strAttr162 << '|' << r.strDetailVersion.size() << ':'
        << r.strDetailVersion.substr(0, 8) << "|nodes";
    std::vector<std::string> nodes;
    for (const NodeStruct& node : r.lstNode) {
        nodes.push_back(std::to_string(node.iObjID) + "@" + std::to_string(node.ulDevID));
    }
    std::sort(nodes.begin(), nodes.end());
    for (const std::string& node : nodes) {
        out << ' ' << node;
    }
    return out.str();
}

std::string Dump(const stDevPropertyEx& r) {
    std::ostringstream out;
    out << r.ulDevID << '|' << r.usDevTypeID << '|' << r.iDevVersionID << '|' << r.strDevIP << '|'
        << r.iPort << '|' << r.strSubNetMask << '|' << r.strDevMAC << '|' << r.strDevName << '|'
        << r.strAttr162 << '|' << r.strAttr32 << '|' << r.strOffice << '|' << r.strCountry << '|'
        << r.strProvince << '|' << r.strCity << '|' << r.strAddress << '|' << r.strVendor << '|'
        << r.strVendorPhone << '|' << r.strCreateTime << '|' << r.strAttr90 << '|'
        << r.strDetailVersion.size() << "|maint";
    // Not sorted, unlike the nodes above: the order of the maintainers and their repeats are part
    // of what is checked.
    for (const SMaintainInfo& m : r.lstMaintainInfo) {
        out << ' ' << m.iID << ':' << m.strName << ':' << m.strDept << ':' << m.strPhoneNo << ':'
            << m.strEmail << ':' << m.strReserved;
    }
    return out.str();
}

// Sets just the two fields that Dump prints for a node.
NodeStruct Node(int obj, unsigned int devid) {
    NodeStruct node;
    node.iObjID = obj;
    node.ulDevID = devid;
    return node;
}

stDevProperty Rec(int id, unsigned short type, const char* name) {
    stDevProperty r;
    r.iDevID = id;
    r.iDevTypeID = type;
    r.strDevName = name;
    return r;
}

// Every part of every device GetBaseDev can load, by device id.
std::map<unsigned int, stDevProperty> FullDevices() {
    std::map<unsigned int, stDevProperty> m;
    // The expected devices differ in what they have: 12 has a resource row only, 14 attributes
    // only and 20 a node only. Leaving out a source therefore changes which devices appear, not
    // just their fields.
    m[0] = Rec(0, 101, "zero-dev");
    m[0].strDevIP = "10.0.0.0";
    stDevProperty& r10 = m[10] = Rec(10, 101, "router-10");
    r10.usDevVersionID = 3;
    r10.strDevIP = "10.0.0.10";
    r10.strSubNetMask = "255.255.255.0";
    r10.strDevMAC = "aa:bb:cc:dd:ee:10";
    r10.iPort = 161;
    r10.strAttr162 = "a162-10";
    r10.strDetailVersion = "V1R2";
    r10.lstNode = {Node(50010, 10)};
    stDevProperty& r11 = m[11] = Rec(11, 201, "switch-11");
    // atoi stops at the first character that is not a digit, so the stored text "7x" gives 7.
    r11.usDevVersionID = 7;  // "7x"
    r11.strDevIP = "10.0.0.11";
    r11.strSubNetMask = "255.0.0.0";  // from the second resource
    r11.lstNode = {Node(50011, 11)};
    m[12] = Rec(12, 4464, "bare-12");
    m[14] = Rec(14, 0, "");
    m[14].strDevIP = "10.0.0.14";
    m[20] = Rec(20, 0, "");
    m[20].lstNode = {Node(50020, 20)};
    // Filed under the unsigned id while the record's own iDevID is -1, because that field is
    // signed.
    stDevProperty& max = m[kMax] = Rec(-1, 201, "max-dev");
    max.strDevIP = "10.255.255.255";
    // Both kinds of quotes must come back from the read unchanged.
    max.strAttr162 = "it's \"quoted\"";
    max.strDetailVersion = kLong;
    max.lstNode = {Node(50099, kMax)};
    return m;
}

// The parts a selector word loads; iDevID is always set.
stDevProperty Project(const stDevProperty& full, unsigned int word) {
    stDevProperty r;
    r.iDevID = full.iDevID;
    // Bit 1 stands for the resource row, bit 2 for the attributes and bit 4 for the nodes; word 5,
    // for example, keeps type, name and nodes but no attribute.
    if (word & 1) {
        r.iDevTypeID = full.iDevTypeID;
        r.strDevName = full.strDevName;
    }
    if (word & 2) {
        r.usDevVersionID = full.usDevVersionID;
        r.strDevIP = full.strDevIP;
        r.strSubNetMask = full.strSubNetMask;
        r.strDevMAC = full.strDevMAC;
        r.iPort = full.iPort;
        r.strAttr162 = full.strAttr162;
        r.strDetailVersion = full.strDetailVersion;
    }
    if (word & 4) {
        r.lstNode = full.lstNode;
    }
    return r;
}

// The plain records by iid: the device's attributes of that iid only.
std::map<int, stDevProperty> PlainByIid() {
    const auto full = FullDevices();
    std::map<int, stDevProperty> m;
    // Word 3 takes resource and attributes, as GetDevProperty fills no nodes.
    const auto plain = [&](unsigned int devid) { return Project(full.at(devid), 3); };
    m[5000] = plain(0);
    m[5010] = plain(10);
    m[5011] = plain(11);
    // The mask of device 11 belongs to its second resource, 5111. GetBaseDev merges both resources
    // into one record, but by iid the first one has no mask.
    m[5011].strSubNetMask.clear();
    m[5111] = Rec(11, 201, "switch-11");
    m[5111].strSubNetMask = "255.0.0.0";
    m[5012] = plain(12);
    m[5999] = plain(kMax);
    return m;
}

SMaintainInfo Maintainer(int id) {
    static const std::map<int, SMaintainInfo> known = {
        {0, {0, "zero", "ops", "000", "zero@example.net", ""}},
        {3, {3, "alice", "noc", "333", "alice@example.net", ""}},
        {7, {7, "bob", "field", "777", "bob@example.net", ""}},
        {9, {9, "carol", "lab", "999", "carol@example.net", ""}},
    };
    // at() throws for an id outside the table, so a mistyped expectation stops the test instead of
    // comparing against a blank maintainer.
    return known.at(id);
}

// Carries a plain expected record over to the extended type. The signed id -1 turns back into
// 4294967295 here, and the nodes are left out because the extended reads do not fill them.
stDevPropertyEx Ex(const stDevProperty& plain) {
    stDevPropertyEx r;
    r.ulDevID = static_cast<unsigned int>(plain.iDevID);
    r.usDevTypeID = plain.iDevTypeID;
    r.iDevVersionID = plain.usDevVersionID;
    r.strDevIP = plain.strDevIP;
    r.iPort = plain.iPort;
    r.strSubNetMask = plain.strSubNetMask;
    r.strDevMAC = plain.strDevMAC;
    r.strDevName = plain.strDevName;
    r.strAttr162 = plain.strAttr162;
    r.strDetailVersion = plain.strDetailVersion;
    return r;
}

// Derives the location texts from one suffix: "10" gives "C10", "P10", "City10" and so on, so a
// value landing in the wrong field shows up. Maintainers are appended to those already in the
// record, so a caller that wants only the new ones clears the list first.
void Locate(stDevPropertyEx& r, const std::string& n, const char* created,
            std::list<int> maintainers) {
    r.strCountry = "C" + n;
    r.strProvince = "P" + n;
    r.strCity = "City" + n;
    r.strAddress = "A" + n;
    r.strOffice = "O" + n;
    r.strVendor = "V" + n;
    r.strVendorPhone = "T" + n;
    r.strCreateTime = created;
    for (int id : maintainers) {
        r.lstMaintainInfo.push_back(Maintainer(id));
    }
}

std::map<int, stDevPropertyEx> ExByIid() {
    std::map<int, stDevPropertyEx> m;
    // Starts from the plain expectations, so the two record types share one description of the
    // seed; only the extra attributes and the locations are added.
    for (const auto& [iid, plain] : PlainByIid()) {
        m[iid] = Ex(plain);
    }
    // An empty piece is id 0, -1 is skipped, repeats stay.
    Locate(m[5000], "0", "2024-01-01 00:00:00", {3, 0, 7, 0});
    m[5010].strAttr32 = "a32-10";
    m[5010].strAttr90 = "a90-10";
    Locate(m[5010], "10", "2024-01-10 00:00:00", {3, 7});
    Locate(m[5012], "12", "", {});  // maintainer 42 does not exist
    Locate(m[5999], "max", "2024-01-31 00:00:00", {7});
    return m;
}

// Walks the map, not the key set, so the dumps come in ascending key order, the order in which the
// members return their records. A key without a record is silently ignored.
template <class Key, class Record>
Dumps Expected(const std::map<Key, Record>& all, const std::set<Key>& keys) {
    Dumps dumps;
    for (const auto& [key, record] : all) {
        if (keys.count(key) != 0) {
            dumps.push_back(Dump(record));
        }
    }
    return dumps;
}

template <class Key, class Record>
std::set<Key> KeysOf(const std::map<Key, Record>& all) {
    std::set<Key> keys;
    for (const auto& entry : all) {
        keys.insert(entry.first);
    }
    return keys;
}

// Accepts both a list of records and a map of them. The branch has to be chosen at compile time
// because a record has no member named second and a map entry has no matching Dump.
template <class Container>
Dumps DumpsOf(const Container& records) {
    Dumps dumps;
    for (const auto& record : records) {
        if constexpr (std::is_same_v<typename Container::value_type, stDevProperty> ||
                      std::is_same_v<typename Container::value_type, stDevPropertyEx>) {
            dumps.push_back(Dump(record));
        } else {
            dumps.push_back(Dump(record.second));
        }
    }
    return dumps;
}

// Sets the selector fields from the same bits Project uses: word 6 gives Resource 0, ResAttr 1 and
// Node 1.
SLoadDevFieldDef Selector(unsigned int word) {
    SLoadDevFieldDef s;
    s.Resource = word & 1;
    s.ResAttr = (word >> 1) & 1;
    s.Node = (word >> 2) & 1;
    return s;
}

// A member under test: its result code and its records as dumps, in the
// order the member returns them.
struct Member {
    const char* name;
    std::function<int(COskCommDBEngine&, const Ids&, Dumps&)> call;
    // Must list each temporary table the member can create, since Leftovers looks for these names
    // only.
    std::vector<std::string> temp_tables;
};

const std::vector<Member>& Members() {
    static const std::vector<Member> members = {
        {"GetDevProperty",
         [](COskCommDBEngine& db, const Ids& ids, Dumps& out) {
             // Each wrapper hands in an output that already holds one record, so a member that
             // fails to clear it returns an extra dump and the comparison breaks.
             std::list<stDevProperty> records(1);
             const int rc = db.GetDevProperty(ids, records);
             out = DumpsOf(records);
             return rc;
         },
         {"#DIDGDPro"}},
        {"GetBaseDev",
         [](COskCommDBEngine& db, const Ids& ids, Dumps& out) {
             std::map<unsigned int, stDevProperty> records = {{77, {}}};
             // Selects all three parts, so the id cases compare full devices.
             const int rc = db.GetBaseDev(Selector(7), ids, records);
             out = DumpsOf(records);
             return rc;
         },
         {"#GBaseDev", "#ADPDevID"}},
        {"GetDevPropertyEx",
         [](COskCommDBEngine& db, const Ids& ids, Dumps& out) {
             std::list<stDevPropertyEx> records(1);
             const int rc = db.GetDevPropertyEx(ids, records);
             out = DumpsOf(records);
             return rc;
         },
         {"#DIDGDPrEx", "#IIDGDPrEx", "#FDNGDPrEx"}},
    };
    return members;
}

// Loads the seed and starts an engine for each test. Calls and leftover checks share one pooled
// connection, where a temporary table that was not dropped would still be visible.
class DevProperty : public commdb::test::EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        commdb::test::LoadSeedFile(database, "seed_dev_property.sql");
        // The long detail version of device kMax is inserted from code so that it is exactly the
        // text the expectation uses; devid is -1 because the column is signed.
        database.Exec(
            "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value) "
            "values (5999, -1, 1, 201, 83, '" +
            kLong + "')");
    }
    void SetUp() override {
        EngineTest::SetUp();
        // The base set-up may skip the test; returning here avoids starting an engine after that.
        if (IsSkipped()) {
            return;
        }
        StartOnPool("DevProperty", 1, db, engine_);
    }

    // Temporary tables still on the pooled connection.
    std::vector<std::string> Leftovers(const Member& member) {
        std::vector<std::string> left;
        for (const std::string& table : member.temp_tables) {
            if (commdb::test::TempTableExists(*engine_, table)) {
                left.push_back(table);
            }
        }
        return left;
    }

    // The public interface through which the tests make their calls.
    COskCommDBEngine* db = nullptr;
    // The engine behind it, needed to look for temporary tables.
    COskCommDBInternal* engine_ = nullptr;
};

// What each member gives for an id list: expected keys per member.
struct IdCase {
    const char* what;
    Ids ids;
    std::set<int> iids;             // GetDevProperty, GetDevPropertyEx
    std::set<unsigned int> devids;  // GetBaseDev
};

// Six iids for five devices, because device 11 has two resources.
const std::set<int> kAllIids = {5000, 5010, 5011, 5111, 5012, 5999};
// The resource owners plus 14, known by its attributes, and 20, known by its node.
const std::set<unsigned int> kAllDevs = {0, 10, 11, 12, 14, 20, kMax};

// The lists cover the ways ids travel: none, one as a literal, several through a table. Device 14
// alone gives nothing even from GetBaseDev, because no resource row ends that call early; in a
// longer list the other devices keep the call going and 14 is added by its attributes.
const std::vector<IdCase> kIdCases = {
    {"no id: every device", {}, kAllIids, kAllDevs},
    {"every id", kMany, kAllIids, kAllDevs},
    {"every id, reversed, with repeats and an absent one",
     {kMax, 99, 14, 12, 11, 11, 10, 0, 0},
     kAllIids,
     kAllDevs},
    {"id 0", {0}, {5000}, {0}},
    {"id 10: its node holds device 20's", {10}, {5010}, {10, 20}},
    {"id 11: two resources", {11}, {5011, 5111}, {11}},
    {"id 12: no attribute, no node", {12}, {5012}, {12}},
    {"id 14: attributes, no resource", {14}, {}, {}},
    {"id 2^32-1", {kMax}, {5999}, {kMax}},
    {"two ids", {12, 10}, {5010, 5012}, {10, 12, 20}},
    {"absent id", {99}, {}, {}},
    {"absent ids", {99, 98}, {}, {}},
};

// Picks the expectation by the member's name. Any name not matched falls through to the GetBaseDev
// form, keyed by device id, so a new member needs its own branch.
Dumps ExpectedFor(const Member& member, const IdCase& c) {
    const std::string name = member.name;
    if (name == "GetDevProperty") {
        return Expected(PlainByIid(), c.iids);
    }
    if (name == "GetDevPropertyEx") {
        return Expected(ExByIid(), c.iids);
    }
    return Expected(FullDevices(), c.devids);
}

// Runs each member over each id case and checks the result code against the number of records,
// then the records and their order, and last that no temporary table remains.
TEST_F(DevProperty, SameRecordsWhicheverPath) {
    for (const Member& member : Members()) {
        for (const IdCase& c : kIdCases) {
            const std::string what = std::string(member.name) + ", " + c.what;
            const Dumps expected = ExpectedFor(member, c);
            // A second call on the same pooled connection gives the same.
            for (int call = 0; call < 2; ++call) {
                Dumps got;
                EXPECT_EQ(member.call(*db, c.ids, got), static_cast<int>(expected.size())) << what;
                EXPECT_EQ(got, expected) << what << ", call " << call;
                EXPECT_TRUE(Leftovers(member).empty()) << what;
            }
        }
    }
}

// Tries all eight selector words with no id, many ids and one id. The expected devices are the
// union of those each selected source knows, and each record holds only the selected parts.
TEST_F(DevProperty, BaseDevSelectors) {
    const auto full = FullDevices();
    const std::set<unsigned int> resources = {0, 10, 11, 12, kMax};
    const std::set<unsigned int> with_attrs = {0, 10, 11, 14, kMax};
    const std::set<unsigned int> with_nodes = {10, 11, 20, kMax};
    for (unsigned int word = 0; word < 8; ++word) {
        for (const Ids& ids : {Ids{}, kMany, Ids{10}}) {
            // An empty list and the full list should give the same devices, so both count as
            // everything.
            const bool all = ids.size() != 1;
            std::set<unsigned int> keys;
            const auto take = [&](const std::set<unsigned int>& from) {
                for (unsigned int id : from) {
                    // For the single id 10, device 20 is let through as well. It occurs only in
                    // the node set, so it is expected just when nodes are selected.
                    if (all || id == 10 || id == 20) {
                        keys.insert(id);
                    }
                }
            };
            if (word & 1) {
                take(resources);
            }
            if (word & 2) {
                take(with_attrs);
            }
            if (word & 4) {
                take(with_nodes);
            }
            std::map<unsigned int, stDevProperty> expected;
            for (unsigned int id : keys) {
                // The projection keeps fields of unselected parts at their defaults, so a member
                // that loads too much fails as well as one that loads too little.
                expected[id] = Project(full.at(id), word);
            }
            // The stale entry 77 must be gone after the call, even for word 0, which reads nothing
            // and returns 0.
            std::map<unsigned int, stDevProperty> got = {{77, {}}};
            const std::string what =
                "word " + std::to_string(word) + ", " + std::to_string(ids.size()) + " ids";
            EXPECT_EQ(db->GetBaseDev(Selector(word), ids, got), static_cast<int>(keys.size()))
                << what;
            EXPECT_EQ(DumpsOf(got), DumpsOf(expected)) << what;
        }
    }

    // With Resource, no matching device ends the call before attributes and nodes.
    std::map<unsigned int, stDevProperty> got;
    // Device 20 has a node but no resource row, so with all parts selected the call ends with 0.
    EXPECT_EQ(db->GetBaseDev(Selector(7), {20}, got), 0);
    EXPECT_TRUE(got.empty());
    // The same device without the resource part: the node step is reached and creates its record.
    EXPECT_EQ(db->GetBaseDev(Selector(6), {20}, got), 1);
    EXPECT_EQ(DumpsOf(got), Dumps{Dump(full.at(20))});

    // The bulk form is GetBaseDev with all three parts.
    std::map<unsigned int, stDevProperty> bulk = {{77, {}}};
    EXPECT_EQ(db->GetBulkDevInfo(kMany, bulk), static_cast<int>(kAllDevs.size()));
    EXPECT_EQ(DumpsOf(bulk), Expected(full, kAllDevs));
}

TEST_F(DevProperty, ExtendedLocationsAndMaintainers) {
    // Device kMax gets a second location row; device 11's two resources share
    // one FDN; a location row with an empty FDN belongs to nobody.
    db_->Exec(
        "insert into zemdb..tbl_locationinfo (dn, country, province, city, address, office, "
        "vendor, vendorphone, maintainer, createtime) values ('NM1/NE=4294967295', 'C2', 'P2', "
        "'City2', 'A2', 'O2', 'V2', 'T2', '3', '2024-02-01 00:00:00'), ('NM1/NE=11', 'C11', "
        "'P11', 'City11', 'A11', 'O11', 'V11', 'T11', '7,9', NULL), ('', 'Cx', 'Px', 'Cityx', "
        "'Ax', 'Ox', 'Vx', 'Tx', '3', NULL)");
    for (const Ids& ids : {Ids{}, kMany, Ids{kMax}}) {
        std::list<stDevPropertyEx> got;
        // kMax alone has one resource; the other two lists reach all six.
        ASSERT_EQ(db->GetDevPropertyEx(ids, got), ids.size() == 1 ? 1 : 6);
        std::vector<stDevPropertyEx> of11;  // in iid order: 5011, 5111
        const stDevPropertyEx* max = nullptr;
        for (const stDevPropertyEx& r : got) {
            // The pointer stays valid because the list is not changed after it is taken.
            max = r.ulDevID == kMax ? &r : max;
            if (r.ulDevID == 11) {
                of11.push_back(r);
            }
        }
        // The later row's texts win and both rows' maintainers are appended.
        ASSERT_NE(max, nullptr);
        auto expected = ExByIid().at(5999);
        expected.lstMaintainInfo.clear();
        // The location statement has no order, so either row may come last. If C2 did, the
        // maintainers are 7 and then 3; otherwise the first row's texts remain and the order is 3,
        // 7.
        if (max->strCountry == "C2") {
            Locate(expected, "2", "2024-02-01 00:00:00", {7, 3});
        } else {
            Locate(expected, "max", "2024-01-31 00:00:00", {3, 7});
        }
        EXPECT_EQ(Dump(*max), Dump(expected));
        // Device 11 is not in the single-id list, so its checks are left out for that round.
        if (ids.size() == 1) {
            continue;
        }
        // Exactly one of device 11's two records holds the location.
        ASSERT_EQ(of11.size(), 2u);
        auto first = ExByIid().at(5011);
        auto second = ExByIid().at(5111);
        // Which of the two resources is read last is not fixed either, so the location is expected
        // on whichever record shows a country. The NULL creation time is expected as an empty
        // text.
        Locate(of11[0].strCountry.empty() ? second : first, "11", "", {7, 9});
        EXPECT_EQ(Dump(of11[0]), Dump(first));
        EXPECT_EQ(Dump(of11[1]), Dump(second));
    }

    // An empty maintainer table names nobody.
    db_->Exec("delete from zemdb..tbl_maintenanceinfo");
    std::list<stDevPropertyEx> got;
    // The location itself must still arrive: device 0 keeps its country although none of its
    // maintainer ids can be found.
    ASSERT_EQ(db->GetDevPropertyEx({0}, got), 1);
    EXPECT_TRUE(got.front().lstMaintainInfo.empty());
    EXPECT_EQ(got.front().strCountry, "C0");
}

// A device id the converter cannot turn into an FDN is left out of the FDN
// list: no stale FDN of the previous id, no empty FDN matching dn ''.
TEST_F(DevProperty, UnconvertedIdsMatchNoFdn) {
    // Bait for an empty FDN: had one slipped into the condition, the first node would match
    // directly and the second as its child, and both would show up in the result.
    db_->Exec(
        "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, TopoClassID, TypeID, "
        "Category) values (50098, 50000, '', 5, 1001, 0, 0), (50097, 50098, 'NM1/NE=21', 5, "
        "1001, 0, 0)");
    // The same bait for the extended read: an empty dn in the FDN table would pick up this country
    // and maintainer.
    db_->Exec(
        "insert into zemdb..tbl_locationinfo (dn, country, maintainer) values ('', 'nowhere', "
        "'3')");
    // With no converter set, each conversion fails with -1. The pointer is kept so that it can be
    // put back after the last call that needs the failure.
    auto* converter = COskCommDBInternal::m_objResIDConvert.exchange(nullptr);
    commdb_log::LogCapture capture;
    std::map<unsigned int, stDevProperty> nodes;
    // One id takes the path where the condition stays empty and the node step is skipped.
    EXPECT_EQ(db->GetBaseDev(Selector(4), {10}, nodes), 0);
    // Two ids take the other path, with an FDN table that has no rows.
    EXPECT_EQ(db->GetBaseDev(Selector(4), {10, 11}, nodes), 0);
    EXPECT_TRUE(nodes.empty());
    std::list<stDevPropertyEx> ex;
    // The three resources of devices 10 and 11 still come back; only their locations are missing.
    EXPECT_EQ(db->GetDevPropertyEx({10, 11}, ex), 3);
    // Restored before the checks, so that nothing after this point runs without a converter.
    COskCommDBInternal::m_objResIDConvert.store(converter);
    for (const stDevPropertyEx& r : ex) {
        EXPECT_EQ(r.strCountry, "") << r.ulDevID;
        EXPECT_TRUE(r.lstMaintainInfo.empty()) << r.ulDevID;
    }
    EXPECT_TRUE(capture.Contains("GetBaseDev:AdpDevID2FDN(10) failure(-1)."));
    EXPECT_TRUE(capture.Contains("GetDevPropertyEx:AdpDevID2FDN(11) failure(-1)."));
    for (const Member& member : Members()) {
        EXPECT_TRUE(Leftovers(member).empty()) << member.name;
    }
}

// Each failing step: its code, its log line, an empty output, no table left.
TEST_F(DevProperty, FailedStatements) {
    struct Case {
        const char* drop;  // renamed away; nullptr: the nth statement fails instead
        int nth;
        std::function<int(Dumps&)> call;
        // The expected code differs by member: GetDevProperty, GetDevPropertyEx and GetBulkDevInfo
        // report -1 in these cases, while GetBaseDev passes on the -2 of the failing step.
        int rc;
        const char* log;
    };
    const auto plain = [&](const Ids& ids) {
        // The ids are captured by copy because the returned function runs later, when the list
        // passed to the outer one no longer exists.
        return [this, ids](Dumps& out) {
            std::list<stDevProperty> records(1);
            const int rc = db->GetDevProperty(ids, records);
            out = DumpsOf(records);
            return rc;
        };
    };
    const auto base = [&](unsigned int word, const Ids& ids) {
        return [this, word, ids](Dumps& out) {
            // As in the other wrappers, the output starts with a stale record, so an empty result
            // after a failure shows that it really was cleared.
            std::map<unsigned int, stDevProperty> records = {{77, {}}};
            const int rc = db->GetBaseDev(Selector(word), ids, records);
            out = DumpsOf(records);
            return rc;
        };
    };
    const auto bulk = [&](const Ids& ids) {
        return [this, ids](Dumps& out) {
            std::map<unsigned int, stDevProperty> records = {{77, {}}};
            const int rc = db->GetBulkDevInfo(ids, records);
            out = DumpsOf(records);
            return rc;
        };
    };
    const auto ex = [&](const Ids& ids) {
        return [this, ids](Dumps& out) {
            std::list<stDevPropertyEx> records(1);
            const int rc = db->GetDevPropertyEx(ids, records);
            out = DumpsOf(records);
            return rc;
        };
    };
    const std::vector<Case> cases = {
        {"zemdb..tbl_Resource", 0, plain(kMany), -1, "GetDevProperty:ExecuteSql("},
        {"zemdb..tbl_ResAttr", 0, plain({10}), -1, "GetDevProperty failed!"},
        // The kit's codes are positive: a failed run must still read as a failure.
        {"zemdb..tbl_Resource", 0, base(1, kMany), -2,
         "GetBaseDev():sDevField.Resource ExecuteSql failure(1)!"},
        {"zemdb..tbl_ResAttr", 0, base(3, {10}), -2, "GetResAttr():failure(1)!"},
        {"zemdb..tbl_ResAttr", 0, base(2, {}), -2, "GetBaseDev():GetResAttr() failure(-2)!"},
        // The node statement is the only one, or the third.
        {nullptr, 1, base(4, {10}), -2, "GetBaseDev():GetBaseNode sDevField.Node failure(-2)!"},
        {nullptr, 3, bulk({10}), -1, "GetBulkDevInfo():GetBaseDev failure(-2)!"},
        {"zemdb..tbl_Resource", 0, ex(kMany), -1, "GetDevPropertyEx() failure!"},
        {"zemdb..tbl_maintenanceinfo", 0, ex({10}), -1, "GetDevPropertyEx failed!"},
        {"zemdb..tbl_ResAttr", 0, ex(kMany), -1, "GetDevPropertyEx failed!"},
        {"zemdb..tbl_locationinfo", 0, ex(kMany), -1, "GetDevPropertyEx failed!"},
    };
    for (const Case& c : cases) {
        const std::string drop = c.drop != nullptr ? c.drop : "";
        // For "zemdb..tbl_Resource" the first dot is at position 5, so the schema is "zemdb";
        // skipping those five characters and the two dots later gives back "tbl_Resource".
        const std::string schema = drop.substr(0, drop.find('.'));
        if (c.drop != nullptr) {
            // Renaming makes the statement fail while the rows are kept, so the table can be
            // restored for the next case.
            db_->Exec("alter table " + drop + " rename to gone");
        }
        commdb_log::LogCapture capture;
        // Set after the rename, so that statement is not counted, and reset right after the call,
        // so the leftover checks and the restoring rename run undisturbed.
        rwdb::fault::FailStatement(c.nth);
        Dumps out;
        EXPECT_EQ(c.call(out), c.rc) << c.log;
        rwdb::fault::Reset();
        EXPECT_TRUE(out.empty()) << c.log;
        EXPECT_TRUE(capture.Contains(c.log)) << c.log;
        // Looks for the tables of all members, not only the one called, since GetBulkDevInfo works
        // through GetBaseDev and its tables.
        for (const Member& member : Members()) {
            EXPECT_TRUE(Leftovers(member).empty()) << c.log << ", " << member.name;
        }
        // The next case expects the full schema again, so the table gets its name back before the
        // loop goes on.
        if (c.drop != nullptr) {
            db_->Exec("alter table " + schema + "..gone rename to " +
                      drop.substr(schema.size() + 2));
        }
    }
    // The extended reads' failures go to the error log too.
    db_->Exec("alter table zemdb..tbl_locationinfo rename to gone");
    commdb_log::LogCapture capture;
    std::list<stDevPropertyEx> records;
    EXPECT_EQ(db->GetDevPropertyEx({10}, records), -1);
    int errors = 0;
    for (const auto& line : capture.Entries()) {
        // The comparison adds 1 for each matching entry, and exactly one is wanted: a missing
        // error line fails the test, and so does a failure logged twice.
        errors += line.severity == commdb_log::Severity::kError &&
                  line.text == "GetDevPropertyEx failed!";
    }
    EXPECT_EQ(errors, 1);
}

// Every statement, fetch and fill of a call failing in turn: a failure leaves
// the output empty and no temporary table behind; a call that still succeeds
// (the fault hit a drop of nothing) gives the full result.
TEST_F(DevProperty, InjectedFaultsLeaveNothingBehind) {
    struct Fault {
        const char* what;
        // Sets the fault for the position given; faults without a position ignore the number.
        std::function<void(int)> arm;
        // How many positions are tried in turn. The bulk insert fault is a plain switch, so one
        // try is enough.
        int tries;
    };
    const std::vector<Fault> faults = {
        {"statement", rwdb::fault::FailStatement, 16},
        {"exception", [](int nth) { rwdb::fault::ThrowOnStatement(nth); }, 16},
        {"fetch", rwdb::fault::FailFetch, 40},
        {"bulk insert", [](int) { rwdb::fault::FailBulkInsert(true); }, 1},
    };
    for (const Member& member : Members()) {
        Dumps good;
        // A run without faults gives the reference result and shows that the member works before
        // anything is made to fail.
        ASSERT_GT(member.call(*db, kMany, good), 0) << member.name;
        for (const Fault& fault : faults) {
            int failures = 0;
            for (int nth = 1; nth <= fault.tries; ++nth) {
                const std::string what =
                    std::string(member.name) + ", " + fault.what + " " + std::to_string(nth);
                // The fault covers this one call only; the reset follows at once, so the leftover
                // check does not run into it.
                fault.arm(nth);
                Dumps got;
                const int rc = member.call(*db, kMany, got);
                rwdb::fault::Reset();
                // A negative code must come with both promises kept, an empty output and no table
                // left. Any other code must come with the complete result, so a partial result
                // passed off as success fails the test.
                if (rc < 0) {
                    ++failures;
                    EXPECT_TRUE(got.empty()) << what;
                    EXPECT_TRUE(Leftovers(member).empty()) << what;
                } else {
                    EXPECT_EQ(got, good) << what;
                    // The fault may have hit a final drop: clear the way for the next.
                    member.call(*db, kMany, got);
                }
            }
            // Without this the test could pass with no fault ever taking effect.
            EXPECT_GT(failures, 0) << member.name << ", " << fault.what;
        }
    }
}

// With opening made to fail, each member must return -1 before it clears anything, so the one
// record placed in each output is still there afterwards.
TEST_F(DevProperty, NotInitialisedLeavesOutputAlone) {
    commdb::test::ResetEngine();
    rwdb::fault::FailOpen(true);
    COskCommDBEngine* facade = COskCommDBEngine::Instance("DevProperty");
    std::list<stDevProperty> plain(1);
    std::map<unsigned int, stDevProperty> base = {{77, {}}};
    std::list<stDevPropertyEx> ex(1);
    EXPECT_EQ(facade->GetDevProperty({}, plain), -1);
    EXPECT_EQ(facade->GetBaseDev(Selector(7), {}, base), -1);
    EXPECT_EQ(facade->GetBulkDevInfo({}, base), -1);
    EXPECT_EQ(facade->GetDevPropertyEx({}, ex), -1);
    EXPECT_EQ(plain.size(), 1u);
    EXPECT_EQ(base.size(), 1u);
    EXPECT_EQ(ex.size(), 1u);
    // Put back at the end, as later tests need to open connections.
    rwdb::fault::Reset();
}

// Pins the layout of the selector: Resource is bit 1, ResAttr bit 2 and Node bit 4 of its first
// word. Bit-field placement is up to the implementation, so code that fills the selector as one
// number depends on this check.
TEST(DevPropertyRecords, SelectorIsOneWordFromTheLowBit) {
    const auto low_bits = [](const SLoadDevFieldDef& s) {
        unsigned int word = 0;
        // Copying the bytes reads the structure as a number without breaking the aliasing rules;
        // the mask then drops the bits that belong to no selector field.
        std::memcpy(&word, &s, sizeof word);
        return word & 7u;
    };
    SLoadDevFieldDef s;
    // A fresh selector must select nothing, because callers such as GetBulkDevInfo set only the
    // fields they want.
    EXPECT_EQ(low_bits(s), 0u);
    s.Node = 1;
    EXPECT_EQ(low_bits(s), 4u);
    s.Resource = 1;
    s.ResAttr = 1;
    EXPECT_EQ(low_bits(s), 7u);
}

}  // namespace
