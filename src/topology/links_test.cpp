// The link reader, link attributes and link types against the walks-and-links
// seed, on the backend the test run names.
#include <gtest/gtest.h>

#include <list>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "log/log_capture.h"
#include "resid/product_resource_id_convert.h"
#include "topology/walks_links_fixture.h"

namespace {

using Ids = std::multiset<std::string>;
using Mode = COskCommDBEngine::_ETopoQueryMode;
using AttrMap = std::map<std::string, std::list<LinkAttrStruct>>;

// Runs the link, link attribute and link type readers through the facade against seeded tables,
// and the connection form of GetBaseLink through an access class. Link ids are compared as
// multisets, because rows come in no fixed order but repeats matter. Failure tests arm a fault by
// statement number just before the call, so those numbers depend on how many statements a reader
// runs and must follow a change there. Expected results are tied to the seed, so new seed links or
// attributes change them.
const char kL1[] = "NM1/LINK=1";
const char kL2[] = "NM1/LINK=2";
// Quotes in the id: a statement that puts it into a literal unescaped would not parse.
const char kL3[] = "NM1/LINK='3'";
// Both SQL wildcards in one id; it has to match as plain text, never as a pattern.
const char kL4[] = "NM1/LINK=%_4";
const char kL5[] = "NM1/LINK=5";
const char kL6[] = "NM1/LINK=6";
const char kL7[] = "NM1/LINK=7";
const Ids kAllLinks = {kL1, kL2, kL3, kL4, kL5, kL6, kL7};
// Also written out as 4242 in the expected text for link 2, so the two change together.
constexpr int kProcId = 4242;

// A multiset keeps repeats, so a link returned twice for "2,3" is not mistaken for one returned
// once.
Ids IdsOf(const std::list<LinkStruct>& links) {
    Ids ids;
    for (const LinkStruct& link : links) {
        ids.insert(link.strLinkID);
    }
    return ids;
}

// The result refers into the list, which must outlive it. A miss fails the test without stopping
// it and gives an empty record, static so that the reference stays valid.
const LinkStruct& Find(const std::list<LinkStruct>& links, const std::string& id) {
    for (const LinkStruct& link : links) {
        if (link.strLinkID == id) {
            return link;
        }
    }
    static const LinkStruct none;
    ADD_FAILURE() << "no link " << id;
    return none;
}

// Every field, so that records compare whole.
std::string Dump(const LinkStruct& l) {
    std::ostringstream out;
    // The order here is the order in the expected texts. In "33|first|1|33" the first 33 is
    // usAppProcID, then come the comment, the view and iLinkPID. A new field of LinkStruct has to
    // be added in both places.
    out << l.iObjID << '|' << l.strLinkID << '|' << l.strLabel << '|' << l.usLinkType << '|'
        << l.strLeftObjID << '|' << l.usLeftObjType << '|' << l.strLeftReserved << '|'
        << l.usLeftReserved << '|' << l.strRightObjID << '|' << l.usRightObjType << '|'
        << l.strRightReserved << '|' << l.usRightReserved << '|' << l.usAppProcID << '|'
        << l.strComment << '|' << l.iViewID << '|' << l.iLinkPID << '|' << l.iLineWidth << '|'
        << l.iLineType << '|' << l.iDirection << '|' << l.iLinkClass;
    return out.str();
}

// Attribute ids and values of a link, sorted: the rows have no order.
std::multiset<std::string> AttrsOf(const AttrMap& attrs, const std::string& id) {
    std::multiset<std::string> out;
    // Looks up without inserting; an id that is not in the map gives an empty set.
    const auto it = attrs.find(id);
    if (it != attrs.end()) {
        for (const LinkAttrStruct& attr : it->second) {
            out.insert(std::to_string(attr.iAttrID) + "=" + attr.strAttrValue);
        }
    }
    return out;
}

class Links : public commdb::test::WalksLinksTest {
  protected:
    // Sets the process that stands in for a LinkPID of 0; LinksWithoutProcess leaves this out and
    // sees 0.
    void Configure() override { config_->Json()["norv"]["zem"]["svcprocid"]["0"] = kProcId; }
};

// The mode is a plain int so that the table can hold bare numbers; it is cast at the call.
struct ModeCase {
    int mode;
    std::string key;
    int rc;  // the number of links when not negative
    Ids ids;
};

TEST_F(Links, EveryModeSelectsItsRowsOnBothForms) {
    // Modes 0, 1, 5, 50 and 52 return all seven links whatever the key, even for " and 1 = 0". In
    // the parent list "1,,x,3" the blank and the x add no links, leaving link 3 from parent 1 and
    // link 2 from parent 3.
    const ModeCase cases[] = {
        {1, "", 7, kAllLinks},
        {0, "", 7, kAllLinks},
        {5, "x", 7, kAllLinks},
        {50, " and 1 = 0", 7, kAllLinks},
        {52, "", 7, kAllLinks},
        {2, "2", 1, {kL2}},
        {2, "3", 1, {kL2}},
        {2, "1", 1, {kL3}},
        {2, "x", 0, {}},
        // Once per listed submap: link 2 lies in both.
        {2, "2,3", 2, {kL2, kL2}},
        {2, "2,2", 2, {kL2, kL2}},
        {2, "1,,x,3", 2, {kL3, kL2}},
        {3, "S10", 1, {kL3}},
        {3, "S7", 1, {kL4}},
        {3, "10", 1, {kL7}},  // no S: ObjID 0
        {4, "NE=2", 2, {kL1, kL2}},
        {4, "NE=4", 2, {kL4, kL6}},
        {4, "NE=7,port='x'", 1, {kL7}},
        {4, "NE=7,port=%_", 1, {kL7}},
        {4, "NE=7,port=%", 0, {}},
        {4, "no node id", DBRC_BAD_ARGUMENT, {}},
        {6, kL3, 1, {kL3}},
        {6, kL4, 1, {kL4}},
        {6, "NM1/LINK=%", 0, {}},
        {8, "1", 4, {kL1, kL2, kL3, kL6}},
        {8, "3", 1, {kL5}},
        {8, "x", 0, {}},
        {51, " where ViewID = 2", 2, {kL4, kL7}},
        {51, " where NoSuchColumn = 1", DBRC_DB_ERROR, {}},
    };
    for (const ModeCase& c : cases) {
        std::list<LinkStruct> links(1);  // a stale entry the reader must clear
        EXPECT_EQ(facade_->GetBaseLink(static_cast<Mode>(c.mode), c.key, links), c.rc)
            << c.mode << " " << c.key;
        EXPECT_EQ(IdsOf(links), c.ids) << c.mode << " " << c.key;
        // Checked for failing cases too, since the table must be gone however the call ended.
        EXPECT_FALSE(TableExists("#ADPParentID")) << c.key;

        // The lease ends with the loop body. It must, because a facade call fails while the test
        // holds the connection, and the next case starts with one.
        RWDBConnection* conn = nullptr;
        GuardConn lease(conn, engine_->GetDBConnMgr());
        ASSERT_NE(conn, nullptr);
        std::list<LinkStruct> on_conn(1);
        EXPECT_EQ(WalksLinksTestAccess::GetBaseLink(*engine_, static_cast<Mode>(c.mode), c.key,
                                                    on_conn, conn),
                  c.rc)
            << c.mode << " " << c.key;
        EXPECT_EQ(IdsOf(on_conn), c.ids) << c.mode << " " << c.key;
    }
}

TEST_F(Links, RowsFillEveryFieldWithEndsConverted) {
    std::list<LinkStruct> links;
    // Find returns references into this list, so it is read once and kept for all the checks
    // below.
    ASSERT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_ALL, "", links), 7);
    EXPECT_EQ(Dump(Find(links, kL1)),
              "501|NM1/LINK=1|core-agg|5|NE=1|0||0|NE=2|0||0|33|first|1|33|2|3|1|7");
    // No owning process: the configured one, also in the 16-bit copy.
    EXPECT_EQ(Dump(Find(links, kL2)), "502|NM1/LINK=2||5|NE=2|0||0|NE=3|0||0|4242||1|4242|0|0|0|0");
    // A second link without a process: the answer fetched for the first such row serves this one
    // as well.
    EXPECT_EQ(Find(links, kL6).iLinkPID, kProcId);
    // A submap end by its ObjID; type and process cut to 16 bits.
    EXPECT_EQ(Dump(Find(links, kL3)),
              "503|NM1/LINK='3'|to submap|5|NE=1|0||0|S10|1||0|2||1|65538|0|0|0|0");
    // Here the submap is the left end and the node the right, the reverse of link 3, so both
    // conversions are tried on both sides.
    EXPECT_EQ(Find(links, kL4).strLeftObjID, "S7");
    EXPECT_EQ(Find(links, kL4).strRightObjID, "NE=4");
    // An FDN that names no node stays as it is; a NULL one reads as empty.
    EXPECT_EQ(Find(links, kL5).strLeftObjID, "NM1/BAD");
    EXPECT_EQ(Find(links, kL5).strRightObjID, "");
    // The quotes come back single: escaping belongs to the statement, not to the value read.
    EXPECT_EQ(Find(links, kL7).strLeftObjID, "NE=7,port='x'");
}

TEST_F(Links, NodeIdThatNamesNoFdnRunsNothing) {
    commdb_log::LogCapture log;
    std::list<LinkStruct> links(2);
    // Armed for the first statement. If the converter's failure returns before one runs, the fault
    // is still armed afterwards, which is what NoStatementRan looks for.
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_NODE_ID, "o'dd", links),
              DBRC_BAD_ARGUMENT);
    EXPECT_TRUE(links.empty());
    EXPECT_TRUE(NoStatementRan());
    // The log shows the id as the caller gave it, with its quote not doubled.
    EXPECT_TRUE(log.Contains("GetBaseLink:AdpNodeID2FDN(o'dd) failure!"));
}

TEST_F(Links, FailuresEmptyTheListAndDropTheTable) {
    // The key "2,3" has a comma and so takes the path with the temporary table. Its fill uses
    // statements 1 and 2, which makes 3 the select itself. A select that fails gives
    // DBRC_DB_ERROR, while one that throws is caught and gives DBRC_FAILURE.
    struct {
        const char* name;
        void (*arm)();
        int rc;
        const char* log;
    } cases[] = {
        // Statement 1 is the drop before the fill, 2 the create.
        {"fill", [] { rwdb::fault::FailStatement(2); }, DBRC_BAD_ARGUMENT,
         "GetBaseLink:BulkInsertIntToTbl failure("},
        {"statement", [] { rwdb::fault::FailStatement(3); }, DBRC_DB_ERROR,
         "GetBaseLink():ExecuteSql("},
        {"fetch", [] { rwdb::fault::FailFetch(1); }, DBRC_DB_ERROR, "injected fault"},
        {"exception", [] { rwdb::fault::ThrowOnStatement(3); }, DBRC_FAILURE,
         "GetBaseLink:iIDType(2) exception."},
    };
    for (const auto& c : cases) {
        commdb_log::LogCapture log;
        std::list<LinkStruct> links(2);
        c.arm();
        EXPECT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID, "2,3", links),
                  c.rc)
            << c.name;
        // Disarmed before the checks, so that no fault is left over for them or for the next case.
        rwdb::fault::Reset();
        EXPECT_TRUE(links.empty()) << c.name;
        EXPECT_TRUE(log.Contains(c.log)) << c.name;
        EXPECT_FALSE(TableExists("#ADPParentID")) << c.name;
    }
    std::list<LinkStruct> links;
    // The same call succeeds once the faults are gone, so nothing is left behind that hinders a
    // new fill. Link 2 is counted twice, once per parent.
    EXPECT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID, "2,3", links), 2);
}

TEST_F(Links, ConnectionFormNeedsAConnectionAndSeesTheCallersTables) {
    std::list<LinkStruct> links(2);
    // The null connection is refused, yet the two stale entries are gone: the list is cleared
    // first.
    EXPECT_EQ(WalksLinksTestAccess::GetBaseLink(*engine_, COskCommDBEngine::TOPO_QUERY_ALL, "",
                                                links, nullptr),
              DBRC_BAD_ARGUMENT);
    EXPECT_TRUE(links.empty());

    RWDBConnection* conn = nullptr;
    GuardConn lease(conn, engine_->GetDBConnMgr());
    ASSERT_NE(conn, nullptr);
    // A # table is seen only by the session that made it, so finding link 3 by its ObjID 503
    // proves that the reader used this very connection.
    ASSERT_TRUE(conn->executeSql("create table #mine(id int)").status().isValid());
    ASSERT_TRUE(conn->executeSql("insert into #mine values(503)").status().isValid());
    EXPECT_EQ(
        WalksLinksTestAccess::GetBaseLink(*engine_, COskCommDBEngine::TOPO_QUERY_BY_SQL,
                                          " where ObjID in (select id from #mine)", links, conn),
        1);
    EXPECT_EQ(IdsOf(links), Ids{kL3});
    // Dropped by hand, because the session, and the table with it, can outlive this lease.
    conn->executeSql("drop table #mine");
}

TEST_F(Links, ListsByViewAndByLinkId) {
    std::list<LinkStruct> links(1);
    EXPECT_EQ(facade_->GetPhyLinksByViewID(1, links), 4);
    EXPECT_EQ(IdsOf(links), (Ids{kL1, kL2, kL3, kL6}));
    // The largest unsigned id is no view of the seed. That is an empty result, not an error, and
    // the four links from the call before are cleared.
    EXPECT_EQ(facade_->GetPhyLinksByViewID(4294967295u, links), 0);
    EXPECT_TRUE(links.empty());

    // The cases cover the three paths: no id reads the whole table, one id compares directly, and
    // two or more go through the temporary table. The wildcard id is paired with "nope" to send it
    // down the last path.
    const struct {
        std::list<std::string> ids;
        Ids links;
    } cases[] = {
        {{}, kAllLinks},
        {{kL3}, {kL3}},
        {{"nope"}, {}},
        {{kL1, kL4, "nope", kL3}, {kL1, kL3, kL4}},
        {{"nope", "NM1/LINK=%"}, {}},
    };
    for (const auto& c : cases) {
        std::list<LinkStruct> found(1);
        // The result is 0 even when links are found, so the ids are compared separately.
        EXPECT_EQ(facade_->GetLinksByLinkID(c.ids, found), 0);
        EXPECT_EQ(IdsOf(found), c.links);
        EXPECT_FALSE(TableExists("#ADPLinkID"));
    }
    // The read failing after the fill: its code, and the table gone.
    commdb_log::LogCapture log;
    rwdb::fault::FailStatement(4);  // drop, create, index, then the read
    std::list<LinkStruct> found(1);
    // Two ids are needed here: a single one would skip the fill, and its read would be statement
    // 1.
    EXPECT_EQ(facade_->GetLinksByLinkID({kL1, kL2}, found), DBRC_DB_ERROR);
    rwdb::fault::Reset();
    EXPECT_TRUE(found.empty());
    EXPECT_TRUE(log.Contains("GetLinksByLinkID:GetBaseLink( where ProductFDN in"));
    EXPECT_FALSE(TableExists("#ADPLinkID"));
}

class LinksWithoutProcess : public commdb::test::WalksLinksTest {};

TEST_F(LinksWithoutProcess, UnsetProcessLeavesZero) {
    std::list<LinkStruct> links;
    ASSERT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_LINK_ID, kL2, links), 1);
    EXPECT_EQ(links.front().iLinkPID, 0);
    EXPECT_EQ(links.front().usAppProcID, 0);
}

// ---- link attributes and link types ----

TEST_F(Links, AttributesGatherEveryRowOfALink) {
    AttrMap attrs{{"caller", {LinkAttrStruct{"kept", 1}}}};
    // The count is of links, not rows: link 1 has two attributes, and links 2 and 3 have one each.
    EXPECT_EQ(facade_->GetPhyLinkAttr({}, attrs), 3);  // the whole table replaces the map
    EXPECT_EQ(AttrsOf(attrs, kL1), (std::multiset<std::string>{"5=a", "6=b"}));
    EXPECT_EQ(AttrsOf(attrs, kL2), (std::multiset<std::string>{"5="}));
    EXPECT_EQ(AttrsOf(attrs, kL3), (std::multiset<std::string>{"1=quoted"}));

    // With ids the caller's entries stay, the first of them untouched.
    attrs = {{"caller", {LinkAttrStruct{"kept", 1}}}, {kL2, {LinkAttrStruct{"mine", 9}}}};
    // The result matches the size of the map: the caller's entry, link 2, and the new links 1 and
    // 3. "nope" adds no entry, and naming link 1 twice does not double its attributes.
    EXPECT_EQ(facade_->GetPhyLinkAttr({kL1, kL2, kL3, "nope", kL1}, attrs), 4);
    EXPECT_EQ(AttrsOf(attrs, kL1), (std::multiset<std::string>{"5=a", "6=b"}));
    // Link 2 was already in the map, so its own row from the table, 5 with an empty value, is not
    // added.
    EXPECT_EQ(AttrsOf(attrs, kL2), (std::multiset<std::string>{"9=mine"}));
    EXPECT_EQ(AttrsOf(attrs, "caller"), (std::multiset<std::string>{"1=kept"}));
    EXPECT_EQ(attrs.count("nope"), 0u);
}

TEST_F(Links, AttributesInBatchesOfThirty) {
    // Ids 0..59 each with one row; id n sits in batch n / 30.
    std::string rows;
    std::list<std::string> ids;
    // The numbers run from 0 to 60, so the last id opens a third batch by itself.
    for (int n = 0; n < 61; ++n) {
        const std::string id = "B'" + std::to_string(n);
        ids.push_back(id);
        // The quote is doubled for the literal: id B'7 is inserted as ('B''7', 7, 'v').
        rows += (n == 0 ? "" : ", ") +
                ("('B''" + std::to_string(n) + "', " + std::to_string(n) + ", 'v')");
    }
    db_->Exec("insert into zemdb..tbl_LinkAttr (LinkID, AttrID, AttrValue) values " + rows);
    const auto first = [&](std::size_t n) {
        return std::list<std::string>(ids.begin(), std::next(ids.begin(), static_cast<long>(n)));
    };
    // The number of queries is the ids divided by 30, rounded up: 30 ids take one, 31 and 60 take
    // two, 61 take three.
    const struct {
        std::size_t ids;
        int queries;
    } cases[] = {{30, 1}, {31, 2}, {60, 2}, {61, 3}};
    for (const auto& c : cases) {
        AttrMap attrs;
        // Armed one statement past the batches: still armed afterwards.
        rwdb::fault::FailStatement(c.queries + 1);
        EXPECT_EQ(facade_->GetPhyLinkAttr(first(c.ids), attrs), static_cast<int>(c.ids));
        EXPECT_TRUE(NoStatementRan()) << c.ids;
        // The last id sits in the last batch, so its value shows that this batch was read too.
        EXPECT_EQ(AttrsOf(attrs, "B'" + std::to_string(c.ids - 1)),
                  std::multiset<std::string>{std::to_string(c.ids - 1) + "=v"});
    }

    // A later batch failing clears everything, the caller's entries and earlier batches too.
    commdb_log::LogCapture log;
    AttrMap attrs{{"caller", {}}};
    // The second statement is the second batch. With 31 ids that batch holds only id 30, which is
    // why the log names it alone.
    rwdb::fault::FailStatement(2);
    EXPECT_EQ(facade_->GetPhyLinkAttr(first(31), attrs), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_TRUE(attrs.empty());
    EXPECT_TRUE(log.Contains("GetPhyLinkAttr() failure!"));
    EXPECT_TRUE(log.Contains("where LinkID in('B''30')"));

    // Without ids a failure leaves the map alone.
    attrs = {{"caller", {}}};
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetPhyLinkAttr({}, attrs), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_EQ(attrs.size(), 1u);

    std::list<std::string> many;
    // Ten thousand ids but only 61 different ones, so the map ends with 61 entries.
    for (int n = 0; n < 10000; ++n) {
        many.push_back("B'" + std::to_string(n % 61));
    }
    attrs.clear();
    EXPECT_EQ(facade_->GetPhyLinkAttr(many, attrs), 61);
}

TEST_F(Links, LinkTypesSetOnlyTheFeaturesFound) {
    LinkTypeStuct type;
    // A value set beforehand, so that the 51 expected below can only have come from the table.
    type.iProcID = 9;
    EXPECT_EQ(facade_->GetLinkTypeByLinkTypeID(5, type), 0);
    EXPECT_EQ(type.usTypeID, 5);
    EXPECT_EQ(type.strLabel, "Fiber");
    EXPECT_EQ(type.iClass, 2);
    EXPECT_EQ(type.iProcID, 51);
    EXPECT_EQ(type.strSymbol, "fiber.ico");
    EXPECT_EQ(type.iIsMulti, 1);
    EXPECT_EQ(type.iCreateByClient, 0);  // "x" is no number

    // The widest id an unsigned short holds. This type brings a label but no class or symbol, so
    // the values set here must survive.
    LinkTypeStuct widest;
    widest.iClass = 3;
    widest.strSymbol = "old";
    EXPECT_EQ(facade_->GetLinkTypeByLinkTypeID(65535, widest), 0);
    EXPECT_EQ(widest.usTypeID, 65535);
    EXPECT_EQ(widest.strLabel, "Widest");
    EXPECT_EQ(widest.iClass, 3);
    EXPECT_EQ(widest.strSymbol, "old");

    LinkTypeStuct none;
    none.usTypeID = 77;
    none.strLabel = "untouched";
    // An id with no type also gives 0; a caller can tell only by the record being left as it was.
    EXPECT_EQ(facade_->GetLinkTypeByLinkTypeID(6, none), 0);
    EXPECT_EQ(none.usTypeID, 77);
    EXPECT_EQ(none.strLabel, "untouched");

    commdb_log::LogCapture log;
    rwdb::fault::FailStatement(1);
    EXPECT_EQ(facade_->GetLinkTypeByLinkTypeID(5, none), DBRC_FAILURE);
    rwdb::fault::Reset();
    EXPECT_TRUE(log.Contains("GetLinkTypeByLinkTypeID() failure! SQL=select type_id"));
}

TEST_F(Links, NoExceptionLeavesAMember) {
    std::list<LinkStruct> links;
    AttrMap attrs;
    LinkTypeStuct type;
    // The first text is that of the connection form: it catches the exception itself, so the outer
    // form's "GetBaseLink() error! " is not the one logged.
    const ThrowCase cases[] = {
        {"GetBaseLink:iIDType(8) exception.",
         [&] { return facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID, "1", links); }},
        {"GetPhyLinkAttr() error! ", [&] { return facade_->GetPhyLinkAttr({kL1}, attrs); }},
        {"GetLinkTypeByLinkTypeID() error! ",
         [&] { return facade_->GetLinkTypeByLinkTypeID(5, type); }},
    };
    ExpectFailureOnThrow(cases);
    // GetLinksByLinkID's fill: the filler catches its own exception.
    rwdb::fault::ThrowOnStatement(2);
    // Statement 2 is the create inside the fill. Since the filler turns the exception into a
    // negative result, the code is the one for a failed fill, not DBRC_FAILURE.
    EXPECT_EQ(facade_->GetLinksByLinkID({kL1, kL2}, links), DBRC_DB_ERROR);
    rwdb::fault::Reset();
    EXPECT_FALSE(TableExists("#ADPLinkID"));
}

TEST_F(Links, NotInitialisedOrNoConnection) {
    {
        // Holding this connection leaves none for the facade, so the calls in this block fail for
        // want of one. The block ends the lease before the next part starts.
        RWDBConnection* held = nullptr;
        GuardConn lease(held, engine_->GetDBConnMgr());
        ASSERT_NE(held, nullptr);
        std::list<LinkStruct> links(2);
        AttrMap attrs{{"x", {}}};
        EXPECT_EQ(facade_->GetBaseLink(COskCommDBEngine::TOPO_QUERY_ALL, "", links), DBRC_FAILURE);
        EXPECT_EQ(facade_->GetLinksByLinkID({}, links), DBRC_FAILURE);
        EXPECT_EQ(facade_->GetPhyLinkAttr({}, attrs), DBRC_FAILURE);
        // With no connection to read on, the map is not touched.
        EXPECT_EQ(attrs.size(), 1u);
    }
    COskCommDBEngine* facade = StartUninitialised();
    commdb_log::LogCapture log;
    std::list<LinkStruct> links(1);
    AttrMap attrs{{"x", {}}};
    LinkTypeStuct type;
    EXPECT_EQ(facade->GetBaseLink(COskCommDBEngine::TOPO_QUERY_ALL, "", links), DBRC_FAILURE);
    EXPECT_EQ(facade->GetPhyLinksByViewID(1, links), DBRC_FAILURE);
    EXPECT_EQ(facade->GetLinksByLinkID({"a", "b"}, links), DBRC_FAILURE);
    EXPECT_EQ(facade->GetPhyLinkAttr({"a"}, attrs), DBRC_FAILURE);
    EXPECT_EQ(facade->GetLinkTypeByLinkTypeID(5, type), DBRC_FAILURE);
    // One link and one map entry are still there: a reader that is not initialised returns before
    // it clears anything.
    EXPECT_EQ(links.size() + attrs.size(), 2u);
    EXPECT_TRUE(log.Contains("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!"));
}

}  // namespace
