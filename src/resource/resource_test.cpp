// Resource records, the read chain and the resource lookups against their own
// seed, on the backend the test run names.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <functional>
#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine_fixture/engine_fixture.h"
#include "log/log_capture.h"
#include "osk_commdb_engine.h"
#include "osk_commdb_internal.h"
#include "rwdb/fault.h"
#include "test_schema/test_schema.h"

// Reaches the private attribute step.
struct ResourceTestAccess {
    // Gives the step no table names, so it runs in the form that joins no temporary table.
    static int AppendResAttr(COskCommDBInternal& e, RWDBConnection* conn,
                             const std::map<int, SResAttrStatic>& defs,
                             std::map<int, _SResProperty>& resources) {
        return e.AppendResAttr(conn, defs, "", "iid", "", "dn", resources);
    }
    // All six calls run before any code is looked at. Gives DBRC_BAD_ARGUMENT if every one refused
    // the null connection, otherwise the first code that differs, so a failed check shows it.
    static int NullConnections(COskCommDBInternal& e) {
        std::map<int, _SResProperty> resources;
        std::map<int, SMaintainInfo> maintainers;
        const int codes[] = {
            e.AppendResAttr(nullptr, {}, "", "", "", "", resources),
            e.AppendResAttrBySql(nullptr, "select 1", resources),
            e.AppendLocationAttrBySql(nullptr, {}, "select 1", resources),
            e.AppendMaintenanceAttrBySql(nullptr, "select 1", maintainers),
            e.AppendResAndAttr(nullptr, {}, {}, resources, 1),
            e.AppendResBySql(nullptr, "select 1", resources),
        };
        for (const int code : codes) {
            if (code != DBRC_BAD_ARGUMENT) {
                return code;
            }
        }
        return DBRC_BAD_ARGUMENT;
    }
};

namespace {

using commdb::test::TestDatabase;
using Iids = std::list<int>;
using Records = std::map<int, _SResProperty>;
using Dumps = std::map<int, std::string>;

// Attributes sorted (rows come back in no fixed order), then maintainer ids.
std::string Dump(const _SResProperty& r) {
    // The text is dn|label|maintype|subtype|inumber|iid|attributes|maintainers. An attribute reads
    // id=value@group; and a maintainer id:name:email, so resource 102 read with attribute 50 gives
    // NE=2||1|101|2|102|50=-1@5;|. A maintainer's other fields are left out and so are not
    // compared.
    std::ostringstream out;
    out << r.strDN << '|' << r.strLabel << '|' << r.iMainType << '|' << r.iSubType << '|'
        << r.iNumber << '|' << r.iIID << '|';
    std::vector<std::string> attrs;
    for (const SResAttrValue& a : r.lstAttr) {
        attrs.push_back(std::to_string(a.iAttrID) + "=" + a.strValue + "@" +
                        std::to_string(a.iAttrGID));
    }
    // Sorted as text, so attribute 40 stands ahead of attribute 5; expected strings written by
    // hand have to follow that order.
    std::sort(attrs.begin(), attrs.end());
    for (const std::string& a : attrs) {
        out << a << ';';
    }
    out << '|';
    for (const auto& [id, m] : r.mapMaintainInfo) {
        out << id << ':' << m.strName << ':' << m.strEmail << ',';
    }
    return out.str();
}

// Checks on the way that each key equals the iid inside its record, then turns the records into
// text that can be compared and printed.
Dumps DumpsOf(const Records& records) {
    Dumps dumps;
    for (const auto& [iid, r] : records) {
        EXPECT_EQ(iid, r.iIID);
        dumps[iid] = Dump(r);
    }
    return dumps;
}

// What the seed holds of each resource.
struct Seeded {
    // The front part of a Dump text, up to and including the bar after the iid; Expected adds the
    // rest.
    const char* base;  // dn|label|maintype|subtype|inumber|iid|
    std::vector<SResAttrValue> stored;
    const char* city;  // the location row's letter, or nullptr
    // The ids in the stored attribute 50 that lead to a maintainer.
    std::list<int> maintainers;
};

// The ten resources whose records are compared in full. The stored rows 30, 40 and 62 of 101 must
// not appear in a read with definitions, since label and location attributes are taken from
// elsewhere. For 201 the value 42,3,3 gives just maintainer 3: the repeat falls on the same map
// key and 42 yields none.
const std::map<int, Seeded>& Seed() {
    static const std::map<int, Seeded> seed = {
        {101,
         {"NE=1|dev-1|1|101|1|101|",
          {{1, "10.0.0.1", 1},
           {30, "stored label", 3},
           {40, "stored office", 4},
           {50, "3,7", 5},
           {62, "stored city", 4},
           {99, "fast", 9}},
          "1",
          {3, 7}}},
        {102, {"NE=2||1|101|2|102|", {{50, "-1", 5}}, nullptr, {}}},
        // "x" is no id: never maintainer 0.
        {103, {"NE=3|dev-3a|1|201|3|103|", {{50, "1,x", 5}}, nullptr, {1}}},
        // Both NE=3 rows give one FDN: the higher iid takes the location.
        {104, {"NE=3|dev-3b|1|201|4|104|", {}, "3", {}}},
        {201, {"NE=1,board=1|board-1|2|11|1|201|", {{50, "42,3,3", 5}, {99, "", 9}}, nullptr, {3}}},
        {202, {"NE=1,board=2|board-2|2|12|2|202|", {{50, "", 5}}, nullptr, {}}},
        {301, {"NE=1,board=1,port=1|port-1|3|21|1|301|", {{99, "slow", 9}}, nullptr, {}}},
        {302, {"NE=1,board=1,port=2|port-2|3|21|2|302|", {}, nullptr, {}}},
        {-1, {"NE=4294967295|max-dev|1|201|-1|-1|", {{1, "10.255.255.255", 1}}, "m", {}}},
        // The converter rejects the DN: the location row with an empty dn is not its.
        {501, {"bad-dn|bad|1|101|5|501|", {}, nullptr, {}}},
    };
    return seed;
}

// Repeats the labels inside base, because attribute 30 is expected to carry the record's label
// instead of a stored value.
const std::map<int, std::string> kLabels = {
    {101, "dev-1"},   {102, ""},       {103, "dev-3a"}, {104, "dev-3b"}, {201, "board-1"},
    {202, "board-2"}, {301, "port-1"}, {302, "port-2"}, {-1, "max-dev"}, {501, "bad"}};
// The ids that have a definition once the seed is loaded; a read that asks for all attributes
// resolves to this set.
const std::set<int> kStatic = {1, 30, 40, 50, 51, 52, 53, 54, 60, 61, 62, 63, 70, 71, 99};
// Attributes whose value comes from the location row. They are also exactly the definitions of
// attribute group 4.
const std::set<int> kLocation = {40, 60, 61, 62, 63, 70, 71};

// Builds the value from the row's letter: attribute 62 with letter 3 is City3. Attribute 71 falls
// to the default branch, and for letter 1 it is expected as an empty value, not as a missing
// attribute.
std::string LocationValue(int attr, const std::string& c) {
    switch (attr) {
        case 40:
            return "O" + c;
        case 60:
            return "C" + c;
        case 61:
            return "P" + c;
        case 62:
            return "City" + c;
        case 63:
            return "A" + c;
        case 70:
            return "V" + c;
        default:
            return c == "1" ? "" : "T" + c;  // NE=1's vendorphone is NULL
    }
}

// The record of iid when the definitions defs were asked for.
std::string Expected(int iid, const std::set<int>& defs) {
    static const std::map<int, SMaintainInfo> known = {
        {1, {1, "one", "lab", "111", "", ""}},
        {3, {3, "alice", "noc", "333", "alice@example.net", ""}},
        {7, {7, "bob", "field", "777", "bob@example.net", ""}}};
    const Seeded& s = Seed().at(iid);
    // Any of 51 to 54 asks for maintainers, and those are found through the ids in attribute 50.
    // That is why the row of 50 is expected whenever one of them is asked for, even without 50
    // itself.
    const bool maintainers = defs.count(51) + defs.count(52) + defs.count(53) + defs.count(54) > 0;
    _SResProperty r;
    for (const SResAttrValue& a : s.stored) {
        // Label and location attributes are left out here even where rows for them are stored;
        // they are added below from kLabels and LocationValue.
        const bool wanted = a.iAttrID == 50 ? defs.count(50) > 0 || maintainers
                                            : defs.count(a.iAttrID) > 0 && a.iAttrID != 30 &&
                                                  kLocation.count(a.iAttrID) == 0;
        if (wanted) {
            r.lstAttr.push_back(a);
        }
    }
    if (defs.count(30) != 0) {
        r.lstAttr.push_back({30, kLabels.at(iid), 3});
    }
    for (const int attr : kLocation) {
        // A resource without a location row gets no location attributes at all, not empty ones.
        if (s.city != nullptr && defs.count(attr) != 0) {
            r.lstAttr.push_back({attr, LocationValue(attr, s.city), 4});
        }
    }
    if (maintainers) {
        for (const int id : s.maintainers) {
            r.mapMaintainInfo[id] = known.at(id);
        }
    }
    // Dump of a record with empty DN, label and zero numbers: "||0|0|0|0|" first.
    return std::string(s.base) + Dump(r).substr(10);
}

// Takes iids from Seed only; the at() in Expected throws for any other.
Dumps ExpectedAll(const std::set<int>& iids, const std::set<int>& defs) {
    Dumps dumps;
    for (const int iid : iids) {
        dumps[iid] = Expected(iid, defs);
    }
    return dumps;
}

const std::set<int> kSeeded = {101, 102, 103, 104, 201, 202, 301, 302, -1, 501};
// Leaves out 302, so a read that ignored the iid list and gave everything would be noticed.
const Iids kSome = {101, 102, 103, 104, 201, 202, 301, -1, 501};

class Resources : public commdb::test::EngineTest {
  protected:
    void Prepare(TestDatabase& database) override {
        commdb::test::LoadSchema(database);
        commdb::test::LoadSeedFile(database, "seed_resources.sql");
    }
    void SetUp() override {
        EngineTest::SetUp();
        // A skip in the base SetUp does not end this function, so it has to be asked for before an
        // engine is started.
        if (IsSkipped()) {
            return;
        }
        // One pooled connection: a member that leased twice would not answer.
        StartWithPool(1);
    }
    // Resets the engine SetUp started before it builds another, so a test can change the pool size
    // part way.
    void StartWithPool(int size) {
        commdb::test::ResetEngine();
        StartOnPool("Resources", size, db, engine_);
    }

    // Temporary tables still on the pooled connection.
    std::vector<std::string> Leftovers() {
        std::vector<std::string> left;
        for (const char* table :
             {"#ApdResAtt", "#FDNTbl", "#IIDGDPrEx", "#GRIIDByID", "#GIIDByIde", "#GIIDByGID"}) {
            if (commdb::test::TempTableExists(*engine_, table)) {
                left.push_back(table);
            }
        }
        return left;
    }

    // The statements call() runs: a fault armed far ahead, then plain
    // statements counted until it fires.
    int StatementsOf(const std::function<void()>& call) {
        constexpr int kFar = 5000;
        rwdb::fault::FailStatement(kFar);
        call();
        int probes = 0;
        // The bound on probes ends the loop even if the fault does not fire.
        for (bool failed = false; !failed && probes < kFar;) {
            ++probes;
            try {
                db_->Exec("select 1");
            } catch (const std::exception&) {
                failed = true;
            }
        }
        rwdb::fault::Reset();
        return kFar - probes;
    }

    // Makes statements that name the table fail while its rows stay intact. Each move away needs
    // its move back before the table is used again.
    void Rename(const std::string& table, bool away) {
        if (away) {
            db_->Exec("alter table zemdb.." + table + " rename to gone_" + table);
        } else {
            db_->Exec("alter table zemdb..gone_" + table + " rename to " + table);
        }
    }

    // The facade the tests call. The similarly named db_, inherited from the base fixture, is
    // direct access to the database, used to prepare rows and to hide tables.
    COskCommDBEngine* db = nullptr;
    COskCommDBInternal* engine_ = nullptr;
};

// The attribute step by the definitions asked for, through both chain forms:
// the iids joined through the temporary tables, and every resource unjoined.
TEST_F(Resources, AttributesByDefinitionSet) {
    struct Case {
        const char* what;
        Iids attrs;
        int read_all;
        std::set<int> defs;             // the definitions that result
        std::vector<std::string> gone;  // tables the case must not read
    };
    // Two cases show how the arguments combine: 99 and 1 with read_all set still give just those
    // two definitions, and the unknown id 2 with read_all set gives none instead of falling back
    // to all of them. Without any definition the stored attributes must not be read, which is why
    // tbl_ResAttr is hidden there.
    const std::vector<Case> cases = {
        {"nothing", {}, 0, {}, {"tbl_ResAttrStatic", "tbl_ResAttr", "tbl_locationinfo"}},
        {"every attribute", {}, 1, kStatic, {}},
        {"label only: no attribute query",
         {30},
         0,
         {30},
         {"tbl_ResAttr", "tbl_locationinfo", "tbl_maintenanceinfo"}},
        {"location only", {40, 62}, 0, {40, 62}, {"tbl_ResAttr", "tbl_maintenanceinfo"}},
        {"maintainer attributes", {51, 52, 53, 54}, 0, {51, 52, 53, 54}, {"tbl_locationinfo"}},
        {"50 brings 51 to 54", {50}, 0, {50, 51, 52, 53, 54}, {}},
        {"50 and 51 to 54", {50, 51, 52, 53, 54}, 0, {50, 51, 52, 53, 54}, {}},
        {"stored, with a NULL value", {99, 1}, 1, {1, 99}, {"tbl_maintenanceinfo"}},
        {"no such definition", {2}, 1, {}, {"tbl_ResAttr"}},
    };
    for (const Case& c : cases) {
        for (const bool all : {false, true}) {
            const std::string what = std::string(c.what) + (all ? ", every resource" : "");
            const std::set<int> iids = all ? kSeeded : std::set<int>(kSome.begin(), kSome.end());
            Dumps expected = ExpectedAll(iids, c.defs);
            if (all) {
                // The resources that are no part of the attribute table above.
                Records others;
                for (int iid = 601; iid <= 608; ++iid) {
                    expected.erase(iid);
                }
                // The read without iids also returns 601 to 608, which Seed does not describe.
                // Their expected text comes from the joined form, so for them the two forms are
                // compared with each other.
                ASSERT_EQ(db->GetResByIID({601, 602, 603, 604, 605, 606, 607, 608}, c.attrs, others,
                                          c.read_all),
                          8);
                for (auto& [iid, r] : others) {
                    expected[iid] = Dump(r);
                }
            }
            // A hidden table turns a needless query into a failed read, which the return code
            // below would show.
            for (const std::string& table : c.gone) {
                Rename(table, true);
            }
            // Key 77 is no resource; it is there to show that the call empties the map before
            // filling it.
            Records got = {{77, {}}};
            const int rc = db->GetResByIID(all ? Iids{} : kSome, c.attrs, got, c.read_all);
            // Put back before the next case, which may need the table.
            for (const std::string& table : c.gone) {
                Rename(table, false);
            }
            EXPECT_EQ(rc, static_cast<int>(expected.size())) << what;
            EXPECT_EQ(DumpsOf(got), expected) << what;
            EXPECT_TRUE(Leftovers().empty()) << what;
        }
    }
}

// lstAttr holds the stored rows (attribute 50 first), the label, then the
// location attributes in ascending id.
TEST_F(Resources, AttributeOrder) {
    Records got;
    // 51 is asked for but gets no entry of its own: it brings in the stored attribute 50, and the
    // maintainers go into mapMaintainInfo. So six requested ids give six entries, with 50 in the
    // place of 51.
    ASSERT_EQ(db->GetResByIID({101}, {99, 1, 30, 62, 40, 51}, got, 0), 1);
    std::vector<int> ids;
    for (const SResAttrValue& a : got.at(101).lstAttr) {
        ids.push_back(a.iAttrID);
    }
    ASSERT_EQ(ids.size(), 6u);
    EXPECT_EQ(ids[0], 50);
    // The two stored rows may come in either order, so they are compared as a set. What follows
    // has a fixed order, although 62 was asked for before 40.
    EXPECT_EQ(std::set<int>(ids.begin() + 1, ids.begin() + 3), (std::set<int>{1, 99}));
    EXPECT_EQ(std::vector<int>(ids.begin() + 3, ids.end()), (std::vector<int>{30, 40, 62}));

    // Two attribute 50 rows: the one read last is first, and only its ids count.
    db_->Exec(
        "insert into zemdb..tbl_ResAttr (iid, attrid, value, attrgid) values (301, 50, '3', 5), "
        "(301, 50, '7', 5)");
    ASSERT_EQ(db->GetResByIID({301}, {51}, got, 0), 1);
    const _SResProperty& port = got.at(301);
    ASSERT_EQ(port.lstAttr.size(), 2u);
    ASSERT_EQ(port.mapMaintainInfo.size(), 1u);
    // The database may give the two rows in either order, so the check is for agreement: value 3
    // in front goes with maintainer 3, value 7 with maintainer 7.
    EXPECT_EQ(std::to_string(port.mapMaintainInfo.begin()->first), port.lstAttr.front().strValue);
}

// Ids and groups narrow the result together: a definition has to satisfy both lists, and an empty
// list restricts nothing.
TEST_F(Resources, StaticDefinitions) {
    struct Case {
        Iids attrs;
        Iids groups;
        std::set<int> expected;
    };
    // 50 brings 51 to 54, but 51 does not bring 50. With ids 50 and 1 in group 5, attribute 1
    // drops out because it is not in that group, and the same id on its own leaves nothing.
    const std::vector<Case> cases = {
        {{}, {}, kStatic},
        {{50}, {}, {50, 51, 52, 53, 54}},
        {{51}, {}, {51}},
        {{}, {4}, kLocation},
        {{50, 1}, {5}, {50, 51, 52, 53, 54}},
        {{1}, {5}, {}},
        {{}, {2}, {}},
        {{-1, 2}, {}, {}},
    };
    for (const Case& c : cases) {
        std::map<int, SResAttrStatic> defs = {{77, {}}};
        EXPECT_EQ(db->GetStaticAttrByResAttrGID(c.attrs, c.groups, defs),
                  static_cast<int>(c.expected.size()));
        std::set<int> keys;
        for (const auto& entry : defs) {
            keys.insert(entry.first);
        }
        EXPECT_EQ(keys, c.expected);
    }
    // Every column as stored; NULL columns read as "" and 0, not the last row's.
    std::map<int, SResAttrStatic> defs;
    ASSERT_EQ(db->GetStaticAttrByResAttrGID({1, 99}, {}, defs), 2);
    const SResAttrStatic& ip = defs.at(1);
    // The five fields are joined into one text so that a single comparison covers them; for 99
    // below that is an empty text, then 0, 7, 8 and group 9.
    EXPECT_EQ(ip.strColumn2 + std::to_string(ip.iColumn3) + std::to_string(ip.iColumn4) +
                  std::to_string(ip.iColumn5) + std::to_string(ip.iAttrGID),
              "ip1112131");
    const SResAttrStatic& speed = defs.at(99);
    EXPECT_EQ(speed.strColumn2 + std::to_string(speed.iColumn3) + std::to_string(speed.iColumn4) +
                  std::to_string(speed.iColumn5) + std::to_string(speed.iAttrGID),
              "0789");

    Rename("tbl_ResAttrStatic", true);
    commdb_log::LogCapture capture;
    // defs still holds the two definitions read above, so finding it empty shows that a failed
    // query clears the map.
    EXPECT_EQ(db->GetStaticAttrByResAttrGID({}, {}, defs), -2);
    EXPECT_TRUE(defs.empty());
    EXPECT_TRUE(capture.Contains("GetStaticAttrByResAttrGID:Query DB fail!"));
    Rename("tbl_ResAttrStatic", false);
}

// 10 001 iids: chunks of 5000, 5000 and 1, duplicates inside and across
// chunks, and a failure in the third chunk.
TEST_F(Resources, ReadChainInChunks) {
    // Attribute 5 is new here. Each bulk resource stores its own iid as the value, so a mix-up
    // between records would show.
    db_->Exec(
        "insert into zemdb..tbl_ResAttrStatic (attrid, Col2, Col3, Col4, Col5, attrgid) "
        "values (5, 'port', 0, 0, 0, 1)");
    constexpr int kFirst = 100000;
    std::string resources;
    std::string attrs;
    Iids iids;
    for (int i = 0; i < 10001; ++i) {
        const std::string iid = std::to_string(kFirst + i);
        resources += (resources.empty() ? "" : ",") + std::string("('NE=") + iid + "'," + iid +
                     "," + iid + ",'r" + iid + "',1,1,0)";
        attrs += (attrs.empty() ? "" : ",") + std::string("(") + iid + ",5,'" + iid + "',1)";
        iids.push_back(kFirst + i);
        // Writes 1000 rows per statement; the second condition flushes the single row left over at
        // i = 10000.
        if (i % 1000 == 999 || i == 10000) {
            db_->Exec(
                "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, "
                "subtype, inumber) values " +
                resources);
            db_->Exec("insert into zemdb..tbl_ResAttr (iid, attrid, value, attrgid) values " +
                      attrs);
            resources.clear();
            attrs.clear();
        }
    }
    // This location row belongs to iid 110000, the only one in the third chunk. Finding its office
    // shows that the FDN table was filled anew for that chunk.
    db_->Exec("insert into zemdb..tbl_locationinfo (dn, office) values ('NM1/NE=110000', 'last')");
    // One stored, one location and one maintainer attribute, so the chunks go through all three
    // attribute queries.
    const Iids wanted = {5, 40, 51};
    Records got;
    ASSERT_EQ(db->GetResByIID(iids, wanted, got, 0), 10001);
    // Both ends of the first chunk, the start of the second and the sole iid of the third.
    for (const int iid : {kFirst, kFirst + 4999, kFirst + 5000, kFirst + 10000}) {
        const std::string id = std::to_string(iid);
        const std::string office = iid == kFirst + 10000 ? "40=last@4;" : "";
        EXPECT_EQ(Dump(got.at(iid)),
                  "NE=" + id + "|r" + id + "|1|1|0|" + id + "|" + office + "5=" + id + "@1;|");
    }
    EXPECT_TRUE(Leftovers().empty());

    // Repeats inside a chunk and across chunks: one record each.
    Iids repeated = iids;
    // Offset 7 now stands three times in the first chunk, and offset 3 in the first and the last.
    // The list has 10004 entries, so the chunks are 5000, 5000 and 4 long.
    repeated.insert(repeated.begin(), {kFirst + 7, kFirst + 7});
    repeated.push_back(kFirst + 3);
    ASSERT_EQ(db->GetResByIID(repeated, wanted, got, 0), 10001);
    // One attribute entry, not three: a repeated iid must not multiply the attribute rows either.
    EXPECT_EQ(Dump(got.at(kFirst + 7)), "NE=100007|r100007|1|1|0|100007|5=100007@1;|");

    // The third chunk's first fill is its second statement.
    const auto read = [&](const Iids& list) {
        return StatementsOf([&] { db->GetResByIID(list, wanted, got, 0); });
    };
    Iids one_chunk_and_one(iids.begin(), std::next(iids.begin(), 5001));
    // The bracket is what a chunk of one iid costs: the read of 5001 less one chunk of several
    // iids, for which two iids stand in for 5000. A chunk of one differs, because GetResIDByIID
    // then fills no temporary table. Taking it from the full read leaves the statements that run
    // before the third chunk.
    const int before_third = read(iids) - (read(one_chunk_and_one) - read({kFirst, kFirst + 1}));
    commdb_log::LogCapture capture;
    rwdb::fault::FailStatement(before_third + 2);
    EXPECT_EQ(db->GetResByIID(iids, wanted, got, 0), -2);
    rwdb::fault::Reset();
    // Two chunks had been merged by then; a partial result must not reach the caller.
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(capture.Contains("BulkInsertIntToTbl:Create table(#ApdResAtt) fail."));
    EXPECT_TRUE(capture.Contains("AppendResAndAttr:BulkInsertIntToTbl error!"));
    EXPECT_TRUE(capture.Contains("GetResByIID:AppendResAndAttr error!"));
    EXPECT_TRUE(Leftovers().empty());
}

TEST_F(Resources, ReadChainEdges) {
    // No existing iid: nothing; negative and unconvertible ids are plain keys.
    Records got = {{77, {}}};
    // Unknown iids are no error: the result is 0 and an empty map, unlike an empty list, which
    // would read everything.
    EXPECT_EQ(db->GetResByIID({12345, 0}, {}, got, 1), 0);
    EXPECT_TRUE(got.empty());
    // 501 has a DN that converts to no FDN, which must not cost it its record.
    EXPECT_EQ(db->GetResByIID({-1, 501}, {}, got, 0), 2);
    EXPECT_EQ(DumpsOf(got), ExpectedAll({-1, 501}, {}));

    std::list<std::string> dns = {"kept"};
    // The lookup appends: the old entry stays, the two DNs join it, and the unknown 999 adds
    // nothing and raises no error.
    EXPECT_EQ(db->GetResIDByIID({301, 302, 999}, dns), 0);
    dns.sort();
    EXPECT_EQ(dns, (std::list<std::string>{"NE=1,board=1,port=1", "NE=1,board=1,port=2", "kept"}));
    // A single iid takes the path without a temporary table; finding no row is a success there
    // too.
    EXPECT_EQ(db->GetResIDByIID({999}, dns), 0);
    EXPECT_EQ(dns.size(), 3u);
    commdb_log::LogCapture capture;
    EXPECT_EQ(db->GetResIDByIID({}, dns), -1);
    EXPECT_TRUE(capture.Contains("GetResIDByIID() failure!"));
    rwdb::fault::FailFetch(2);  // after the first row
    EXPECT_EQ(db->GetResIDByIID({301, 302}, dns), -1);
    rwdb::fault::Reset();
    // The row read before the fault was held back, so the list still has its three entries.
    EXPECT_EQ(dns.size(), 3u);

    // Each step failing in turn: its code, an empty map, no table left.
    struct Fault {
        const char* table;
        int rc;
        const char* log;
    };
    // Each code is the one the failing step gave, passed up unchanged. tbl_Resource gives -1
    // because the DN lookup is the first to read it and fails with DBRC_FAILURE.
    for (const Fault& f : std::vector<Fault>{
             {"tbl_Resource", -1, "AppendResAndAttr:GetResIDByIID() error!"},
             {"tbl_ResAttrStatic", -2, "AppendResAndAttr:GetStaticAttrByResAttrGID Static error!"},
             {"tbl_ResAttr", -2, "AppendResAttr:AppendResAttrBySql error!"},
             {"tbl_locationinfo", -2, "AppendResAttr:AppendLocationAttrBySql error!"},
             {"tbl_maintenanceinfo", -2, "AppendResAttr:AppendMaintenanceAttrBySql error!"},
         }) {
        Rename(f.table, true);
        commdb_log::LogCapture log;
        got = {{77, {}}};
        // Asks for every attribute so that the chain reaches all five tables.
        EXPECT_EQ(db->GetResByIID(kSome, {}, got, 1), f.rc) << f.table;
        Rename(f.table, false);
        EXPECT_TRUE(got.empty()) << f.table;
        EXPECT_TRUE(log.Contains(f.log)) << f.table;
        EXPECT_TRUE(log.Contains("GetResByIID:AppendResAndAttr error!")) << f.table;
        EXPECT_TRUE(Leftovers().empty()) << f.table;
    }
    // The form without iids, which fills no temporary table, has to empty the map on a failed
    // fetch as well.
    rwdb::fault::FailFetch(3);
    EXPECT_EQ(db->GetResByIID({}, {}, got, 1), -2);
    rwdb::fault::Reset();
    EXPECT_TRUE(got.empty());
}

// Every statement and fetch of a read failing in turn: a failure leaves the
// map empty and no temporary table; a read that still succeeds is whole.
TEST_F(Resources, InjectedFaultsLeaveNothingBehind) {
    Records good;
    ASSERT_GT(db->GetResByIID(kSome, {}, good, 1), 0);
    // If nth lies past the last statement or fetch of the read, the fault does not fire and the
    // whole result is expected.
    for (int nth = 1; nth <= 24; ++nth) {
        for (const bool fetch : {false, true}) {
            if (fetch) {
                rwdb::fault::FailFetch(nth);
            } else {
                rwdb::fault::ThrowOnStatement(nth);
            }
            Records got = {{77, {}}};
            const int rc = db->GetResByIID(kSome, {}, got, 1);
            // Disarmed before the checks, because Leftovers uses the connection too and could set
            // off a fault that is still waiting.
            rwdb::fault::Reset();
            if (rc < 0) {
                EXPECT_TRUE(got.empty()) << nth;
                EXPECT_TRUE(Leftovers().empty()) << nth;
            } else {
                EXPECT_EQ(DumpsOf(got), DumpsOf(good)) << nth;
                db->GetResByIID(kSome, {}, got, 1);  // a final drop may have been hit
            }
        }
    }
}

// Lookups from a DN, an identifier, a type or the like to iids, DNs or a label, with what each
// does to its output when nothing is found.
TEST_F(Resources, KeyLookups) {
    std::list<int> iids = {77};
    struct ByDn {
        std::list<std::string> dns;
        std::set<int> expected;
    };
    const std::string kLong(10000, 'x');
    // Quotes and the wildcards %, _ and [] have to match as plain characters: NE=9,a_ finds
    // nothing although NE=9,a% exists, which _ as a wildcard would match.
    for (const ByDn& c : std::vector<ByDn>{
             {{"NE=1"}, {101}},
             {{"NE=3"}, {103, 104}},
             {{"NE=1", "NE=2", "NE=nothing"}, {101, 102}},
             {{"NE=9,it's"}, {601}},
             {{"NE=9,a%", "NE=9,b_", "NE=9,[c]"}, {602, 605, 607}},
             {{"NE=9,a_"}, {}},
             {{"nothing", "NE=none"}, {}},
             {{kLong}, {}},
         }) {
        EXPECT_EQ(db->GetResIIDByID(c.dns, iids), static_cast<int>(c.expected.size()));
        EXPECT_EQ(std::set<int>(iids.begin(), iids.end()), c.expected);
    }
    // An empty list asks for every resource: the ten of Seed and 601 to 608.
    EXPECT_EQ(db->GetResIIDByID(std::list<std::string>{}, iids), 18);

    int iid = 77;
    EXPECT_EQ(db->GetResIIDByID("NE=9,it's", iid), 0);
    EXPECT_EQ(iid, 601);
    // The form with a single output needs exactly one row. Two rows and none give the same code,
    // and iid keeps its last good value.
    EXPECT_EQ(db->GetResIIDByID("NE=3", iid), -18);  // two rows
    EXPECT_EQ(db->GetResIIDByID("NE=none", iid), -18);
    EXPECT_EQ(iid, 601);

    struct ById {
        std::list<_ResIdentifier> ids;
        std::set<int> expected;
    };
    // The fields are inumber, maintype and subtype, so {1, 2, 11} is 201. The return value is 0
    // with or without matches, not a count.
    for (const ById& c : std::vector<ById>{
             {{{1, 1, 101}}, {101}},
             {{{1, 2, 11}, {2, 2, 12}, {9, 9, 9}}, {201, 202}},
             {{{-1, 1, 201}}, {-1}},
             {{{9, 9, 9}, {8, 8, 8}}, {}},
         }) {
        iids = {77};
        EXPECT_EQ(db->GetResIIDByIdentifier(c.ids, iids), 0);
        EXPECT_EQ(std::set<int>(iids.begin(), iids.end()), c.expected);
    }
    iids = {77};
    // Here an empty list is refused instead of meaning everything, and the output is emptied all
    // the same.
    EXPECT_EQ(db->GetResIIDByIdentifier({}, iids), -11);
    EXPECT_TRUE(iids.empty());

    std::list<std::string> dns = {"kept"};
    // Subtype -1 leaves the subtype open. The three calls add to one list, the last of them
    // nothing, and each gives 0.
    EXPECT_EQ(db->GetResIDByResType(3, -1, dns), 0);
    EXPECT_EQ(db->GetResIDByResType(5, 2, dns), 0);
    EXPECT_EQ(db->GetResIDByResType(7, -1, dns), 0);
    dns.sort();
    EXPECT_EQ(dns, (std::list<std::string>{"NE=1,board=1,port=1", "NE=1,board=1,port=2",
                                           "NE=9,bQ,x", "NE=9,b_", "kept"}));

    std::string label = "kept";
    // The return value tells a found row from none. A row with an empty label overwrites the
    // output, while no row leaves it alone. The % in the last lookup is matched as a plain
    // character.
    EXPECT_EQ(engine_->GetLabelbyDN("NE=1", label), 1);
    EXPECT_EQ(label, "ne-one");
    EXPECT_EQ(engine_->GetLabelbyDN("NE=9,it's", label), 1);
    EXPECT_EQ(label, "");
    label = "kept";
    EXPECT_EQ(engine_->GetLabelbyDN("NE=%", label), 0);
    EXPECT_EQ(label, "kept");
    EXPECT_TRUE(Leftovers().empty());
}

// A stored DN as long as its column allows makes an FDN longer than that:
// every lookup still reads its record, with the others of the call. A DN
// longer than any stored one matches nothing.
TEST_F(Resources, LongDnsReadWithTheRest) {
    // The prefix has 11 characters, and 11 + 244 = 255.
    const std::string long_dn = "NE=70,port=" + std::string(244, 'x');  // the column's 255
    db_->Exec(
        "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, "
        "inumber) values ('" +
        long_dn + "', 701, 70, 'long', 1, 101, 70)");
    db_->Exec(
        "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, "
        "attrgid) values (701, 70, 1, 101, 99, 'long attr', 9)");
    db_->Exec("insert into zemdb..tbl_ResGroupAndRes (gid, iid) values (20, 701), (20, 102)");
    const std::string base = long_dn + "|long|1|101|70|701|";
    // Compares only the part up to the iid, because the calls below ask for different attributes.
    const auto HasLong = [&](const Records& got) {
        const auto it = got.find(701);
        return it != got.end() && Dump(it->second).rfind(base, 0) == 0;
    };

    std::list<int> iids;
    // One character more than the column holds. It comes first in the lists below, so a lookup
    // that gave up on it would lose the others.
    const std::string too_long(256, 'y');
    EXPECT_EQ(db->GetResIIDByID({too_long, "NE=2", long_dn}, iids), 2);
    EXPECT_EQ(std::set<int>(iids.begin(), iids.end()), (std::set<int>{102, 701}));
    EXPECT_EQ(db->GetResIIDByID({too_long, "NE=1"}, iids), 1);
    EXPECT_EQ(iids, (std::list<int>{101}));

    Records got;
    EXPECT_EQ(db->GetResByIID({701, 101}, {99}, got, 0), 2);
    // Stops the test if a record is missing, since the at() calls below would throw.
    ASSERT_TRUE(HasLong(got) && got.count(101) == 1);
    EXPECT_NE(Dump(got.at(701)).find("99=long attr@9"), std::string::npos);
    EXPECT_NE(Dump(got.at(101)).find("99=fast@9"), std::string::npos);
    EXPECT_EQ(db->GetResByIID({701}, {}, got, 1), 1);
    EXPECT_TRUE(HasLong(got));
    // From here on the same record is reached by its DN, by a group and by its type.
    EXPECT_EQ(db->GetResByID({long_dn, "NE=2"}, {}, got, 1), 2);
    EXPECT_TRUE(HasLong(got));
    EXPECT_EQ(db->GetResByResGroupID({20}, {}, got), 2);
    EXPECT_TRUE(HasLong(got));
    _ResQueryCondition query;
    query.iMainType = 1;
    query.iSubType = 101;
    EXPECT_EQ(db->QueryResource(query, got), 4);  // 101, 102, 501 and 701
    EXPECT_TRUE(HasLong(got));
    EXPECT_TRUE(Leftovers().empty());
}

// A NULL key names nothing: an attribute row without an iid belongs to no
// resource, a maintainer row without an id is no maintainer 0.
TEST_F(Resources, NullKeysNameNothing) {
    db_->Exec(
        "insert into zemdb..tbl_Resource (dn, iid, devid, label, maintype, subtype, "
        "inumber) values ('NE=0', 0, 0, 'zero', 2, 1, 0)");
    // If a NULL iid were read as 0, the first row would join resource 0. The value 0,3 names a
    // maintainer 0 as well, yet only 3 may come out.
    db_->Exec(
        "insert into zemdb..tbl_ResAttr (iid, devid, maintype, subtype, attrid, value, "
        "attrgid) values (NULL, 0, 2, 1, 99, 'no iid', 9), (0, 0, 2, 1, 99, 'iid 0', 9), "
        "(0, 0, 2, 1, 50, '0,3', 5)");
    // With id 0 gone, the row with the NULL id added next is the only one that could pass for
    // maintainer 0.
    db_->Exec("delete from zemdb..tbl_maintenanceinfo where id = 0");
    db_->Exec(
        "insert into zemdb..tbl_maintenanceinfo (id, name, dept, phoneno, email) values "
        "(NULL, 'ghost', 'none', '', '')");
    // Covers both statement forms: the unjoined read and the join through the temporary table.
    for (const Iids& iids : {Iids{}, Iids{0, 101}}) {
        Records got;
        ASSERT_GT(db->GetResByIID(iids, {}, got, 1), 0);
        ASSERT_EQ(got.count(0), 1u);
        const std::string zero = Dump(got.at(0));
        EXPECT_NE(zero.find("99=iid 0@9"), std::string::npos) << zero;
        EXPECT_EQ(zero.find("no iid"), std::string::npos) << zero;
        // The text after the last bar is the maintainer part, so this also proves that no second
        // maintainer is there.
        EXPECT_EQ(zero.substr(zero.rfind('|')), "|3:alice:alice@example.net,") << zero;
    }
}

// Lookups of whole records by other keys than the iid. Each has to return the number of records
// and replace what the map held before.
TEST_F(Resources, RecordLookups) {
    using Call = std::function<int(Records&)>;
    struct Case {
        const char* what;
        Call call;
        std::set<int> iids;
        std::set<int> defs;
    };
    const std::list<std::string> two = {"NE=1", "NE=1,board=1"};
    const std::set<int> all = {101, 102, 103, 104, 201, 202, 301, 302, -1,
                               501, 601, 602, 603, 604, 605, 606, 607, 608};
    // The cases that find nothing matter most: GetResByIID reads every resource for an empty iid
    // list, so a lookup without matches must end with no records instead of all of them. In
    // QueryResource -1 leaves the type or the subtype open.
    const std::vector<Case> cases = {
        {"by DN", [&](Records& m) { return db->GetResByID(two, {1}, m, 0); }, {101, 201}, {1}},
        {"by DN, no attribute",
         [&](Records& m) { return db->GetResByID(two, {}, m, 0); },
         {101, 201},
         {}},
        {"by DN, every attribute",
         [&](Records& m) { return db->GetResAndAttrByID(two, {}, m); },
         {101, 201},
         kStatic},
        {"by DN, none found",
         [&](Records& m) { return db->GetResByID({"NE=none"}, {}, m, 1); },
         {},
         {}},
        {"every DN", [&](Records& m) { return db->GetResByID({}, {}, m, 0); }, all, {}},
        {"by attribute group",
         [&](Records& m) { return db->GetResByAttrGID(two, {4}, m); },
         {101, 201},
         kLocation},
        {"by an attribute group without definitions",
         [&](Records& m) { return db->GetResByAttrGID(two, {2}, m); },
         {101, 201},
         {}},
        {"by identifier",
         [&](Records& m) {
             return db->GetResByIdentifier({{1, 1, 101}, {1, 3, 21}}, {99}, m);
         },
         {101, 301},
         {99}},
        {"by identifier, none found",
         [&](Records& m) {
             return db->GetResByIdentifier({{9, 9, 9}}, {99}, m);
         },
         {},
         {}},
        {"by group",
         [&](Records& m) {
             return db->GetResByResGroupID({10, 11}, {50}, m);
         },
         {101, 201, 301},
         {50, 51, 52, 53, 54}},
        {"by one group",
         [&](Records& m) { return db->GetResByResGroupID({11}, {}, m); },
         {301},
         {}},
        {"by groups without resources",
         [&](Records& m) {
             return db->GetResByResGroupID({12, 13}, {}, m);
         },
         {},
         {}},
        {"by type",
         [&](Records& m) {
             return db->QueryResource({2, -1, {30}}, m);
         },
         {201, 202},
         {30}},
        {"by subtype",
         [&](Records& m) {
             return db->QueryResource({-1, 21, {}}, m);
         },
         {301, 302},
         {}},
        {"by type and subtype",
         [&](Records& m) {
             return db->QueryResource({1, 201, {}}, m);
         },
         {103, 104, -1},
         {}},
        {"by a type without resources",
         [&](Records& m) {
             return db->QueryResource({42, -1, {}}, m);
         },
         {},
         {}},
        {"any type",
         [&](Records& m) {
             return db->QueryResource({-1, -1, {}}, m);
         },
         all,
         {}},
    };
    // Supplies the text of 601 to 608, which Seed lacks. It is read without attributes, so it fits
    // only cases that ask for none.
    Records every;
    ASSERT_EQ(db->GetResByIID({}, {}, every, 0), static_cast<int>(all.size()));
    for (const Case& c : cases) {
        Dumps expected;
        for (const int iid : c.iids) {
            expected[iid] = Seed().count(iid) != 0 ? Expected(iid, c.defs) : Dump(every.at(iid));
        }
        Records got = {{77, {}}};
        EXPECT_EQ(c.call(got), static_cast<int>(expected.size())) << c.what;
        EXPECT_EQ(DumpsOf(got), expected) << c.what;
    }
    EXPECT_TRUE(Leftovers().empty());
}

// A DN, everything below it and nothing that a wildcard would add; the map
// is added to, not cleared.
TEST_F(Resources, ChildrenMatchLiterally) {
    struct Case {
        std::string dn;
        std::set<int> iids;
    };
    // NE=9,a% gives itself and one more below it. NE=9,b_ must not pick up NE=9,bQ,x, which _ as a
    // wildcard would.
    for (const Case& c : std::vector<Case>{
             {"NE=1,board=1", {201, 301, 302}},
             {"NE=9,a%", {602, 603}},
             {"NE=9,b_", {605}},
             {"NE=9,[c]", {607}},
             {"NE=9,it's", {601}},
             {"NE=none", {}},
             {std::string(10000, 'x'), {}},
         }) {
        Records got;
        std::string dn = c.dn;
        EXPECT_EQ(db->GetAllChildResByID(dn, got), static_cast<int>(c.iids.size()));
        std::set<int> keys;
        for (const auto& entry : got) {
            keys.insert(entry.first);
            EXPECT_TRUE(entry.second.lstAttr.empty());
        }
        EXPECT_EQ(keys, c.iids) << c.dn.substr(0, 20);
    }
    // An empty record for 201 is put there by hand to see whether the call replaces it. Both calls
    // give 3, although the second has nothing left to add.
    Records got = {{201, {}}};
    std::string dn = "NE=1,board=1";
    EXPECT_EQ(db->GetAllChildResByID(dn, got), 3);
    EXPECT_EQ(db->GetAllChildResByID(dn, got), 3);
    EXPECT_EQ(got.at(201).strDN, "");  // an iid already there keeps its record
}

// Without definitions the stored-attribute query has no attribute filter.
TEST_F(Resources, AttributeStepWithoutDefinitions) {
    EXPECT_EQ(ResourceTestAccess::NullConnections(*engine_), DBRC_BAD_ARGUMENT);
    // Held until the test ends. The pool has one connection, so nothing that leases for itself may
    // be called from here on.
    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, engine_->GetDBConnMgr());
    ASSERT_NE(conn, nullptr);
    Records records;
    // The step adds to records that are already in the map, so one is made by hand.
    records[101].iIID = 101;
    records[101].iMainType = 1;
    records[101].strDN = "NE=1";
    EXPECT_EQ(ResourceTestAccess::AppendResAttr(*engine_, conn, {}, records), 0);
    std::set<std::string> attrs;
    for (const SResAttrValue& a : records.at(101).lstAttr) {
        attrs.insert(std::to_string(a.iAttrID) + "=" + a.strValue);
    }
    // Unlike a read with definitions, this gives the stored rows 30, 40 and 62 as well, and
    // attribute 50 brings no maintainers. AppendResAndAttr leaves the step out when it has no
    // definitions, so such rows do not reach its callers.
    EXPECT_EQ(attrs, (std::set<std::string>{"1=10.0.0.1", "30=stored label", "40=stored office",
                                            "50=3,7", "62=stored city", "99=fast"}));
    EXPECT_TRUE(records.at(101).mapMaintainInfo.empty());
}

// Hides one table at a time. Maps and lists that a member replaces are empty after the failure;
// those it adds to keep what they held.
TEST_F(Resources, LookupFailures) {
    Rename("tbl_ResGroupAndRes", true);
    commdb_log::LogCapture capture;
    Records got = {{77, {}}};
    EXPECT_EQ(db->GetResByResGroupID({10}, {}, got), -2);
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(capture.Contains("GetResByResGroupID:GetResIIDByID error!"));
    Rename("tbl_ResGroupAndRes", false);

    Rename("tbl_Resource", true);
    std::list<int> iids = {77};
    EXPECT_EQ(db->GetResIIDByID({"NE=1", "NE=2"}, iids), -2);
    EXPECT_TRUE(iids.empty());
    int iid = 77;
    EXPECT_EQ(db->GetResIIDByID("NE=1", iid), -2);
    EXPECT_EQ(db->GetResByID({"NE=1"}, {}, got, 0), -2);
    EXPECT_EQ(db->QueryResource({1, -1, {}}, got), -2);
    EXPECT_TRUE(capture.Contains("QueryResource:ResQueryCondition AppendIntBySql error!"));
    std::string dn = "NE=1";
    got = {{77, {}}};
    // This member adds to the map, so a failure has to leave key 77 in it.
    EXPECT_EQ(db->GetAllChildResByID(dn, got), -2);
    EXPECT_EQ(got.size(), 1u);
    std::list<std::string> dns = {"kept"};
    EXPECT_EQ(db->GetResIDByResType(1, -1, dns), -1);
    EXPECT_TRUE(capture.Contains("GetResIDByResType() failure!"));
    EXPECT_EQ(dns.size(), 1u);
    Rename("tbl_Resource", false);

    // The label lookup reads tbl_ne, so hiding tbl_Resource would not make it fail.
    Rename("tbl_ne", true);
    std::string label = "kept";
    EXPECT_EQ(engine_->GetLabelbyDN("NE=1", label), -1);
    EXPECT_EQ(label, "kept");
    EXPECT_TRUE(capture.Contains("GetLabelbyDN() failure!"));
    Rename("tbl_ne", false);
    EXPECT_TRUE(Leftovers().empty());
}

// Readers on their own connections never wait for each other's second
// lease: as many threads as connections, each lease bounded by 200 ms.
TEST_F(Resources, ConcurrentReadersOnOwnConnections) {
    constexpr int kThreads = 4;
    // Replaces the pool of one from SetUp, on which the threads would have to share a single
    // connection.
    StartWithPool(kThreads);
    // Built before the threads start and only read by them, so it needs no lock.
    const Dumps expected = ExpectedAll(std::set<int>(kSome.begin(), kSome.end()), kStatic);
    // The threads count their mismatches here, and the test checks the sum once after the joins.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 15; ++i) {
                Records got;
                if (db->GetResByIID(kSome, {}, got, 1) != static_cast<int>(expected.size()) ||
                    DumpsOf(got) != expected) {
                    ++wrong;
                }
            }
        });
    }
    // The threads use locals of this test by reference, so they have to end before it returns.
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

// An engine that did not come up gives -1 before the output is touched, so the placeholders stay;
// a failure further on would empty the map of GetResByIID.
TEST_F(Resources, NotInitialisedLeavesOutputAlone) {
    commdb::test::ResetEngine();
    // Set before Instance is called, so that the new engine cannot open a connection. facade takes
    // the place of db, whose engine was reset just above.
    rwdb::fault::FailOpen(true);
    COskCommDBEngine* facade = COskCommDBEngine::Instance("Resources");
    Records got = {{77, {}}};
    std::list<std::string> dns = {"kept"};
    std::map<int, SResAttrStatic> defs = {{77, {}}};
    EXPECT_EQ(facade->GetResByIID({}, {}, got, 1), -1);
    EXPECT_EQ(facade->GetResByID({}, {}, got, 1), -1);
    EXPECT_EQ(facade->QueryResource({-1, -1, {}}, got), -1);
    EXPECT_EQ(facade->GetResIDByIID({1}, dns), -1);
    EXPECT_EQ(facade->GetStaticAttrByResAttrGID({}, {}, defs), -1);
    EXPECT_EQ(got.size(), 1u);
    EXPECT_EQ(dns.size(), 1u);
    EXPECT_EQ(defs.size(), 1u);
    // Disarmed so that later tests can open connections again.
    rwdb::fault::Reset();
}

}  // namespace
