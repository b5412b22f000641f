// The link reader, the link attributes and the recursive node walk through the
// facade, each against the raw driver running the same statements on SQLite
// and (when COMMDB_TEST_PG_* is set) PostgreSQL:
// - GetBaseLink by view over 100 000 links (17 columns into records);
// - GetPhyLinkAttr with 10 000 link ids (334 statements of up to 30 ids);
// - GetNodesBySubmapIDRecursive from the top of a map of 100 000 objects
//   (10 000 submaps, 90 000 nodes): the loader, the id table of 10 000 parent
//   ids, the node read.
// The links and the walk are also read raw into the facade's records (the
// conversions and the walk's tree work kept in both). The baseline otherwise
// only runs the statements (streamed on PostgreSQL, as the kit reads) and
// keeps the columns; what the facade adds (records, end and id conversions,
// the tree walk) is the difference.
#include <benchmark/benchmark.h>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdlib>
#include <list>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "bench_backend.h"
#include "osk_commdb_engine.h"
#include "rwdb/dialect.h"
#include "test_schema/test_schema.h"
#include "topo_records.h"

namespace {

using commdb::test::TestDatabase;
using rwdb::Dialect;

// Seeds a synthetic topology map and times three read paths on it: one view's links, the
// attributes of many links, and the devices below the top submap. Each path runs through the
// engine facade and through RawSqlite or RawPostgres, which execute the same T-SQL after
// translation to their dialect. FillMap supplies the data for both sides, so the expected counts
// are the constants here, and a mismatch ends the benchmark with an error. Templates such as
// RawLinks and RawWalk hold the timed loop once for both drivers, while the Records variants also
// build the facade's structs. Connecting, filling and translating happen before the timed loops.
constexpr int kSubmaps = 10000;  // ObjID 1..10000; 1 is the top, ten children each
constexpr int kNodes = 90000;    // ObjID 100001.., nine per submap
// Devices are numbered well above the last submap, 10 000, so the two kinds of row share the ObjID
// column without colliding.
constexpr int kFirstNode = 100001;
constexpr int kLinks = 100000;  // view 1; 10 000 more in view 2
// These links make the ViewID filter do real work: a read that ignored it would return 110 000
// rows and fail the count check.
constexpr int kOtherLinks = 10000;
constexpr int kAttrIds = 10000;
constexpr int kIdsPerQuery = 30;

// The column order is a contract: kLinkTexts and the numeric indexes in BM_Links_RawSqliteRecords
// refer to these positions, so adding or moving a column means changing both.
const char kLinkSql[] =
    " SELECT ProductFDN,Label,TypeID,LeftObjType,RightObjType,LeftID,RightID,LeftFDN,RightFDN,"
    "Memo,ViewID,LineWidth,LineType,Direction,ObjID,LinkClass,LinkPID FROM topodb..TSLink  "
    "where ViewID = 1 ";
// Left open at the parenthesis; AttrStatements appends the quoted ids and the closing one.
const char kAttrSql[] = "select LinkID,AttrID,AttrValue from  zemdb..tbl_LinkAttr where LinkID in(";
// Category = 1 picks the submap rows only, because FillMap gives devices Category 0. The columns
// are matched by position in kLoaderTexts.
const char kLoaderSql[] =
    "select ParentID, ObjID, ProductFDN, ViewID, Label, IconFile, TypeID, TopoClassID, PosX, "
    "PosY, BackGroundFile, ExInfo, Memo, ParentFDN, ParentTopoClassID from topodb..V_TSNode "
    "where Category = 1 ";
const char kParentTable[] = "#tmpV_TSNodeParentID";
// The TopoClassID range keeps the devices (1001) and drops the submaps (5), which have parents in
// the id table as well. kNodeTexts and kWalkNodeColumns depend on the column order, and the table
// name inside the text must stay equal to kParentTable.
const char kNodeSql[] =
    "select ObjID, ParentID, ProductFDN, ViewID, IconFile, Label, IPAddr, PosX, PosY, Memo, "
    "Category, ExInfo, Alias, ParentFDN, ParentTopoClassID, TypeID, TopoClassID from "
    "topodb..V_TSNode where TopoClassID > 1000 and TopoClassID < 2000   and ParentID in (  "
    "select ParentID from #tmpV_TSNodeParentID ) ";

// Multi-row inserts of up to 1000 rows.
class Inserter {
  public:
    // The head must end in "values ", since Flush puts the row tuples directly after it.
    Inserter(TestDatabase& db, std::string head) : db_(db), head_(std::move(head)) {}
    // Sends the last, partly filled batch. The rows are complete only once the Inserter has gone
    // out of scope, which is why FillMap wraps its inserters in blocks.
    ~Inserter() { Flush(); }
    void Add(const std::string& row) {
        // The counter is tested before it is raised, so the first tuple of a batch gets no leading
        // comma and the later ones do.
        values_ += (rows_++ > 0 ? "," : "") + row;
        if (rows_ == 1000) {
            Flush();
        }
    }
    void Flush() {
        // An empty batch is skipped, because a head without tuples is not valid SQL. This happens
        // in the destructor when the row total is a multiple of 1000, as with the 10 000 submaps
        // plus 90 000 nodes.
        if (rows_ > 0) {
            db_.Exec(head_ + values_);
        }
        values_.clear();
        rows_ = 0;
    }

  private:
    TestDatabase& db_;
    std::string head_;
    std::string values_;
    int rows_ = 0;
};

// Builds the key shared by TSLink.ProductFDN and tbl_LinkAttr.LinkID, so AttrIds can name existing
// links by number alone.
std::string LinkId(int n) {
    return "NM1/LINK=" + std::to_string(n);
}

// Loads the schema, then writes submaps, devices, links and two attributes per link. All values
// derive from the running number, so each fill gives the same data and the counts checked by the
// benchmarks hold.
void FillMap(commdb::bench::Fixture& f) {
    TestDatabase& db = *f.db;
    commdb::test::LoadSchema(db);
    {
        Inserter nodes(db,
                       "insert into topodb..TSNode (ObjID, ParentID, ProductFDN, ViewID, "
                       "TopoClassID, TypeID, Category, Label, IconFile, BackGroundFile, IPAddr, "
                       "PosX, PosY, Memo, ExInfo, Alias, Origin) values ");
        for (int id = 1; id <= kSubmaps; ++id) {
            const std::string s = std::to_string(id);
            // Builds a tree ten wide: ids 2 to 11 get holder 1, ids 12 to 21 get holder 2, and id
            // 10 000 gets 1000. The top is its own parent, which a walk has to allow for.
            const int holder = id == 1 ? 1 : (id - 2) / 10 + 1;
            nodes.Add("(" + s + ", " + std::to_string(holder) + ", 'NM1/SN=" + s +
                      "', 1, 5, 1, 1, 'map-" + s +
                      "', NULL, NULL, NULL, 0, 0, NULL, 'ProcID 12', "
                      "NULL, 0)");
        }
        for (int i = 0; i < kNodes; ++i) {
            const std::string dev = std::to_string(i + 1);
            nodes.Add("(" + std::to_string(kFirstNode + i) + ", " +
                      std::to_string(1 + i % kSubmaps) + ", 'NM1/NE=" + dev +
                      "', 1, 1001, 6619137, 0, 'device-" + dev +
                      "', 'router.ico', NULL, '10.0.0.1', 10, 20, 'memo', "
                      "'RoleType 2:1 NodeType 1:2:3:x ProcID 7', 'alias-" +
                      dev + "', 0)");
        }
    }
    {
        Inserter links(db,
                       "insert into topodb..TSLink (ProductFDN, Label, TypeID, LeftObjType, "
                       "RightObjType, LeftID, RightID, LeftFDN, RightFDN, Memo, ViewID, "
                       "LineWidth, LineType, Direction, ObjID, LinkClass, LinkPID) values ");
        Inserter attrs(db, "insert into zemdb..tbl_LinkAttr (LinkID, AttrID, AttrValue) values ");
        for (int n = 1; n <= kLinks + kOtherLinks; ++n) {
            const std::string left = std::to_string(1 + n % kNodes);
            // The factor 7 spreads the right ends away from the left ones: link 10 runs from 11 to
            // 71. The largest product is 770 000, well within int.
            const std::string right = std::to_string(1 + (n * 7) % kNodes);
            // Every tenth link gets a right end of type 1 with an SN name, so that both branches
            // of the end id conversion are exercised.
            const bool to_submap = n % 10 == 0;
            links.Add("('" + LinkId(n) + "', 'link-" + std::to_string(n) + "', 5, 0, " +
                      (to_submap ? "1" : "0") + ", " + left + ", " + right + ", 'NM1/NE=" + left +
                      "', '" + (to_submap ? "NM1/SN=" : "NM1/NE=") + right + "', 'memo', " +
                      (n <= kLinks ? "1" : "2") + ", 1, 2, 0, " + std::to_string(n) + ", 0, " +
                      (n % 10 == 1 ? "0" : "7") + ")");
            attrs.Add("('" + LinkId(n) + "', 1, 'value-a')");
            attrs.Add("('" + LinkId(n) + "', 2, 'value-b')");
        }
    }
    // Statistics, as a running server has them, so that the planner uses the indexes.
    db.Exec("analyze");
}

// Raw sessions and the facade pass the same filler, FillMap, so both sides read identical data.
commdb::bench::Fixture& Backend(const std::string& name) {
    return commdb::bench::Backend(name, FillMap);
}

COskCommDBEngine* FacadeOn(const std::string& name) {
    return commdb::bench::FacadeOn(name, FillMap);
}

// Returns true when the benchmark must stop. The caller has to return at once, before it asks for
// the PostgreSQL fixture, because SkipWithError only marks the state and does not leave the
// function.
bool Skip(benchmark::State& state, const std::string& backend) {
    if (backend == "postgresql" && !commdb::bench::HavePostgres()) {
        state.SkipWithError("no PostgreSQL");
        return true;
    }
    return false;
}

// Every tenth link of view 1: 10 000 ids, 334 statements.
std::list<std::string> AttrIds() {
    std::list<std::string> ids;
    for (int k = 0; k < kAttrIds; ++k) {
        // Gives links 1, 11, 21 up to 99 991, all of them in view 1 and each with two attribute
        // rows.
        ids.push_back(LinkId(1 + 10 * k));
    }
    return ids;
}

// Cuts the ids into IN lists of up to kIdsPerQuery: 333 full statements cover 9990 ids and the
// 334th takes the last ten. Translation is done here, ahead of the timed loop.
std::vector<std::string> AttrStatements(Dialect dialect) {
    std::vector<std::string> statements;
    const std::list<std::string> ids = AttrIds();
    auto id = ids.begin();
    while (id != ids.end()) {
        std::string sql = kAttrSql;
        // The inner loop advances the same iterator as the outer one, and its end test stops the
        // short last list.
        for (int n = 0; n < kIdsPerQuery && id != ids.end(); ++n, ++id) {
            sql += (n == 0 ? "'" : ",'") + *id + "'";
        }
        statements.push_back(rwdb::TranslateSql(sql + ")", dialect).sql);
    }
    return statements;
}

std::string Sql(const char* tsql, Dialect dialect) {
    return rwdb::TranslateSql(tsql, dialect).sql;
}

// ---- raw drivers: run a statement and keep every column as text or int ----

struct RawRow {
    // Integers and texts are kept apart, each in select order. An index into texts therefore
    // counts text columns only: with the link columns, texts[2] is column 7, LeftFDN.
    std::vector<int> ints;
    std::vector<std::string> texts;
};

// Which columns of a select list are text.
using TextColumns = std::vector<bool>;

// Turns a list of text positions into one flag per column. Positions must lie below count, since
// the element access is unchecked; count must equal the number of selected columns, because the
// readers loop over the flags and not over the result.
TextColumns Texts(std::initializer_list<int> text_columns, int count) {
    TextColumns texts(static_cast<std::size_t>(count), false);
    for (int c : text_columns) {
        texts[static_cast<std::size_t>(c)] = true;
    }
    return texts;
}

// A row with room for its columns, so that reading one never reallocates.
class Shape {
  public:
    // Counts the flags once per statement. For kLinkTexts that gives 5 texts and 12 integers,
    // which Row then reserves for each row.
    explicit Shape(const TextColumns& texts)
        : texts_(static_cast<std::size_t>(std::count(texts.begin(), texts.end(), true))),
          ints_(texts.size() - texts_) {}
    RawRow Row() const {
        RawRow row;
        row.ints.reserve(ints_);
        row.texts.reserve(texts_);
        return row;
    }

  private:
    // Must stay declared before ints_: members are initialised in declaration order, and ints_ is
    // computed from this one.
    std::size_t texts_;
    std::size_t ints_;
};

// One mask per select list, with the text positions and the total column count. A text column
// missing here would be read as an integer, silently giving 0 for most names.
const TextColumns kLinkTexts = Texts({0, 1, 7, 8, 9}, 17);
const TextColumns kLoaderTexts = Texts({2, 4, 5, 10, 11, 12, 13}, 15);
const TextColumns kNodeTexts = Texts({2, 4, 5, 6, 9, 11, 12, 13}, 17);

// Owns one SQLite session and closes it on destruction. The id table made by Exec, filled by
// FillIds and read by Read or Each has to go through the same object, because they all use this
// connection.
class RawSqlite {
  public:
    explicit RawSqlite(const commdb::bench::Fixture& f)
        : db_(commdb::bench::RawSqliteSession(f.db->info().serviceName, {"topodb", "zemdb"})) {}
    ~RawSqlite() { sqlite3_close(db_); }

    // Runs one statement, appends a RawRow per result row to out and returns how many were added.
    // Preparation is part of the call, so it is timed in every iteration. A failed prepare throws
    // with SQLite's message.
    int Read(const std::string& sql, const TextColumns& texts, std::list<RawRow>& out) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        const Shape shape(texts);
        int rows = 0;
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            RawRow row = shape.Row();
            for (std::size_t c = 0; c < texts.size(); ++c) {
                const int column = static_cast<int>(c);
                if (texts[c]) {
                    // The pointer belongs to SQLite and is valid only until the next step or
                    // finalize, hence the copy into a string. NULL becomes an empty text, which is
                    // also what PQgetvalue yields on the PostgreSQL side; a NULL integer reads as
                    // 0 on both.
                    const unsigned char* text = sqlite3_column_text(stmt, column);
                    row.texts.emplace_back(text == nullptr ? ""
                                                           : reinterpret_cast<const char*>(text));
                } else {
                    row.ints.push_back(sqlite3_column_int(stmt, column));
                }
            }
            out.push_back(std::move(row));
            ++rows;
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    // Hands every row of sql to row(stmt).
    template <class Row>
    void Each(const std::string& sql, Row&& row) {
        sqlite3_stmt* stmt = nullptr;
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            row(stmt);
        }
        sqlite3_finalize(stmt);
    }
    void Exec(const std::string& sql) {
        if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) {
            throw std::runtime_error(sqlite3_errmsg(db_));
        }
    }
    // One prepared insert in one transaction and the ANALYZE, as the kit fills its id tables.
    void FillIds(const std::string& table, const std::vector<int>& ids) {
        // Without an explicit transaction SQLite would commit each of the 10 000 inserts on its
        // own, and the commits would dominate the measurement.
        Exec("begin");
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db_, ("insert into " + table + " values(?)").c_str(), -1, &stmt,
                           nullptr);
        for (int id : ids) {
            sqlite3_bind_int(stmt, 1, id);
            sqlite3_step(stmt);
            // A stepped statement has to be reset before it accepts a new binding, so this must
            // come before the next round's bind.
            sqlite3_reset(stmt);
        }
        sqlite3_finalize(stmt);
        Exec("commit");
        commdb::bench::AnalyzeAsTheKit(db_, table);
    }

  private:
    sqlite3* db_ = nullptr;
};

// The PostgreSQL counterpart of RawSqlite, with the same Read, Exec and FillIds signatures, so the
// templates RawLinks, RawLinkAttr and RawWalk accept either.
class RawPostgres {
  public:
    explicit RawPostgres(const commdb::bench::Fixture& f) : conn_(commdb::bench::RawPostgres(f)) {}
    ~RawPostgres() { PQfinish(conn_); }

    // Streamed in single-row mode, as the kit reads.
    int Read(const std::string& sql, const TextColumns& texts, std::list<RawRow>& out) {
        // Single-row mode can only be chosen straight after the send and before the first
        // PQgetResult; later the call fails and the result would be buffered whole.
        if (PQsendQuery(conn_, sql.c_str()) != 1 || PQsetSingleRowMode(conn_) != 1) {
            throw std::runtime_error(PQerrorMessage(conn_));
        }
        const Shape shape(texts);
        int n = 0;
        std::string error;
        // The results are drained until PQgetResult returns null, since libpq refuses a new
        // command before that. For the same reason an error is stored and thrown only after the
        // loop.
        while (PGresult* result = PQgetResult(conn_)) {
            const ExecStatusType status = PQresultStatus(result);
            if (status == PGRES_SINGLE_TUPLE) {
                RawRow row = shape.Row();
                for (std::size_t c = 0; c < texts.size(); ++c) {
                    // In single-row mode each result holds exactly one row, so the row index stays
                    // 0. After the last row comes an empty PGRES_TUPLES_OK, which adds nothing.
                    const char* value = PQgetvalue(result, 0, static_cast<int>(c));
                    if (texts[c]) {
                        row.texts.emplace_back(value);
                    } else {
                        row.ints.push_back(std::atoi(value));
                    }
                }
                out.push_back(std::move(row));
                ++n;
            } else if (status != PGRES_TUPLES_OK) {
                error = PQresultErrorMessage(result);
            }
            PQclear(result);
        }
        if (!error.empty()) {
            throw std::runtime_error(error);
        }
        return n;
    }
    void Exec(const std::string& sql) {
        PGresult* result = PQexec(conn_, sql.c_str());
        // The status is taken before the result is cleared. A null result reports
        // PGRES_FATAL_ERROR, so a lost connection ends in the exception too.
        const ExecStatusType status = PQresultStatus(result);
        PQclear(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) {
            throw std::runtime_error(PQerrorMessage(conn_));
        }
    }
    // COPY and the ANALYZE, as the kit fills its id tables.
    void FillIds(const std::string& table, const std::vector<int>& ids) {
        // The COPY command switches the connection to receiving data; the rows follow through
        // PQputCopyData, and PQputCopyEnd with a null message ends the input normally.
        PQclear(PQexec(conn_, ("COPY " + table + " FROM STDIN").c_str()));
        std::string data;
        for (int id : ids) {
            // Text format COPY takes one line per row. Ids 1 to 10 000 make 48 894 bytes, sent in
            // a single call.
            data += std::to_string(id) + "\n";
        }
        PQputCopyData(conn_, data.data(), static_cast<int>(data.size()));
        PQputCopyEnd(conn_, nullptr);
        // Fetches the outcome of the COPY itself, which must be consumed before the ANALYZE can
        // use the connection.
        PQclear(PQgetResult(conn_));
        commdb::bench::AnalyzeAsTheKit(conn_, table, ids.size());
    }

  private:
    PGconn* conn_;
};

// ---- GetBaseLink by view ----

void BM_Links_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    for (auto _ : state) {
        std::list<LinkStruct> links;
        if (facade->GetBaseLink(COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID, "1", links) != kLinks) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}

template <class Raw>
void RawLinks(benchmark::State& state, Raw& raw, Dialect dialect) {
    const std::string sql = Sql(kLinkSql, dialect);
    for (auto _ : state) {
        std::list<RawRow> rows;
        if (raw.Read(sql, kLinkTexts, rows) != kLinks) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kLinks);
}

void BM_Links_RawSqlite(benchmark::State& state) {
    RawSqlite raw(Backend("sqlite"));
    RawLinks(state, raw, Dialect::kSqlite);
}

// The same rows into the facade's records, converted the plain way (an end
// of type 1 is a submap id, else the FDN's node id): what the facade must do
// besides reading, kept in both.
std::string EndId(int type, std::string_view fdn, int id) {
    if (type == 1) {
        return "S" + std::to_string(id);
    }
    const std::size_t slash = fdn.find('/');
    return std::string(slash == std::string_view::npos ? fdn : fdn.substr(slash + 1));
}

void BM_Links_RawSqliteRecords(benchmark::State& state) {
    sqlite3* raw = commdb::bench::RawSqliteSession(Backend("sqlite").db->info().serviceName,
                                                   {"topodb", "zemdb"});
    const std::string sql = Sql(kLinkSql, Dialect::kSqlite);
    for (auto _ : state) {
        std::list<LinkStruct> links;
        sqlite3_stmt* stmt = nullptr;
        // Prepared anew in each iteration, as RawSqlite::Read does, so the two SQLite baselines
        // differ only in how they store a row.
        sqlite3_prepare_v2(raw, sql.c_str(), -1, &stmt, nullptr);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            // Short readers for the current row by column number; the numbers follow the select
            // list of kLinkSql.
            const auto i = [&](int c) { return sqlite3_column_int(stmt, c); };
            const auto t = [&](int c) { return commdb::bench::ColumnText(stmt, c); };
            LinkStruct& link = links.emplace_back();
            link.strLinkID.assign(t(0));
            link.strLabel.assign(t(1));
            link.usLinkType = static_cast<unsigned short>(i(2));
            link.usLeftObjType = static_cast<unsigned short>(i(3));
            link.usRightObjType = static_cast<unsigned short>(i(4));
            link.strLeftObjID = EndId(i(3), t(7), i(5));
            link.strRightObjID = EndId(i(4), t(8), i(6));
            link.strComment.assign(t(9));
            link.iViewID = i(10);
            link.iLineWidth = i(11);
            link.iLineType = i(12);
            link.iDirection = i(13);
            link.iObjID = i(14);
            link.iLinkClass = i(15);
            // A LinkPID of 0 is replaced by 1, which concerns every tenth seeded link. The next
            // line copies the adjusted value, so the two must stay in this order.
            link.iLinkPID = i(16) == 0 ? 1 : i(16);
            link.usAppProcID = static_cast<unsigned short>(link.iLinkPID);
        }
        sqlite3_finalize(stmt);
        if (links.size() != static_cast<std::size_t>(kLinks)) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    sqlite3_close(raw);
    state.SetItemsProcessed(state.iterations() * kLinks);
}

void BM_Links_RawPostgres(benchmark::State& state) {
    if (Skip(state, "postgresql")) {
        return;
    }
    RawPostgres raw(Backend("postgresql"));
    RawLinks(state, raw, Dialect::kPostgres);
}

// ---- GetPhyLinkAttr with 10 000 ids ----

void BM_LinkAttr_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    const std::list<std::string> ids = AttrIds();
    for (auto _ : state) {
        std::map<std::string, std::list<LinkAttrStruct>> attrs;
        // The call is expected to return the number of links with attributes, 10 000, and not the
        // 20 000 attribute rows behind them.
        if (facade->GetPhyLinkAttr(ids, attrs) != kAttrIds) {
            state.SkipWithError("wrong entry count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kAttrIds);
}

template <class Raw>
void RawLinkAttr(benchmark::State& state, Raw& raw, Dialect dialect) {
    const std::vector<std::string> statements = AttrStatements(dialect);
    const TextColumns texts = Texts({0, 2}, 3);
    for (auto _ : state) {
        std::map<std::string, std::list<RawRow>> attrs;
        for (const std::string& sql : statements) {
            std::list<RawRow> rows;
            raw.Read(sql, texts, rows);
            for (RawRow& row : rows) {
                // The link id is copied into the map as its key before push_back takes over the
                // row; std::move by itself only casts. Both attributes of a link end up in one
                // list.
                attrs[row.texts[0]].push_back(std::move(row));
            }
        }
        if (attrs.size() != static_cast<std::size_t>(kAttrIds)) {
            state.SkipWithError("wrong entry count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kAttrIds);
}

void BM_LinkAttr_RawSqlite(benchmark::State& state) {
    RawSqlite raw(Backend("sqlite"));
    RawLinkAttr(state, raw, Dialect::kSqlite);
}

void BM_LinkAttr_RawPostgres(benchmark::State& state) {
    if (Skip(state, "postgresql")) {
        return;
    }
    RawPostgres raw(Backend("postgresql"));
    RawLinkAttr(state, raw, Dialect::kPostgres);
}

// ---- GetNodesBySubmapIDRecursive from the top ----

void BM_Walk_Facade(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    for (auto _ : state) {
        std::list<NodeStruct> nodes;
        // "S1" is submap 1 in the facade's id form. The expected count covers devices only, while
        // the item count below adds the submaps that have to be loaded to find them.
        if (facade->GetNodesBySubmapIDRecursive("S1", nodes) != kNodes) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (kSubmaps + kNodes));
}

// The node reader alone with the walk's 10 000 parent ids: what the walk adds
// to it is the loader and the tree.
void BM_Walk_NodeReaderOnly(benchmark::State& state, const std::string& backend) {
    if (Skip(state, backend)) {
        return;
    }
    COskCommDBEngine* facade = FacadeOn(backend);
    _TMQueryData query;
    for (int id = 1; id <= kSubmaps; ++id) {
        // The ids are plain numbers here, without the "S" prefix. The query is built before the
        // loop, so collecting the parents is not timed.
        query.mapColumnValue["ParentID"].push_back(std::to_string(id));
    }
    for (auto _ : state) {
        std::list<NodeStruct> nodes;
        if (facade->GetQueryNodes(query, nodes) != kNodes) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (kSubmaps + kNodes));
}

// The walk's statements: the loader, the id table dropped, made and filled,
// the node read, the drop.
template <class Raw>
void RawWalk(benchmark::State& state, Raw& raw, Dialect dialect) {
    const std::string loader = Sql(kLoaderSql, dialect);
    const std::string table = rwdb::TranslateTableName(kParentTable, dialect);
    // "if exists" lets the first iteration run when there is no table yet, and removes one left
    // over from an interrupted run.
    const std::string drop = "drop table if exists " + table;
    const std::string create =
        Sql((std::string(" create table ") + kParentTable + "(ParentID int)").c_str(), dialect);
    const std::string nodes_sql = Sql(kNodeSql, dialect);
    std::vector<int> parents;
    for (int id = 1; id <= kSubmaps; ++id) {
        parents.push_back(id);
    }
    for (auto _ : state) {
        std::list<RawRow> submaps;
        std::list<RawRow> nodes;
        raw.Read(loader, kLoaderTexts, submaps);
        raw.Exec(drop);
        raw.Exec(create);
        // Filling must follow the create and precede the node read, whose IN subquery takes its
        // parents from this table.
        raw.FillIds(table, parents);
        const int read = raw.Read(nodes_sql, kNodeTexts, nodes);
        raw.Exec(drop);
        if (submaps.size() != static_cast<std::size_t>(kSubmaps) || read != kNodes) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (kSubmaps + kNodes));
}

void BM_Walk_RawSqlite(benchmark::State& state) {
    RawSqlite raw(Backend("sqlite"));
    RawWalk(state, raw, Dialect::kSqlite);
}

// Where kNodeSql has each column.
constexpr commdb::bench::NodeColumns kWalkNodeColumns{0, 1, 2, 3,  16, 4,  5, 6,
                                                      7, 8, 9, 11, 12, 13, 14};

// The walk's statements with the facade's records and tree work done the
// plain way: the loader's rows into its map, the submaps below S1 (S1 too)
// found through an index of children, the node rows into records.
void BM_Walk_RawSqliteRecords(benchmark::State& state) {
    RawSqlite raw(Backend("sqlite"));
    const std::string loader = Sql(kLoaderSql, Dialect::kSqlite);
    const std::string table = rwdb::TranslateTableName(kParentTable, Dialect::kSqlite);
    const std::string drop = "drop table if exists " + table;
    const std::string create =
        Sql((std::string(" create table ") + kParentTable + "(ParentID int)").c_str(),
            Dialect::kSqlite);
    const std::string nodes_sql = Sql(kNodeSql, Dialect::kSqlite);
    for (auto _ : state) {
        // Rebuilt in every iteration, so loading the map counts as part of the walk.
        std::map<std::string, SubmapStruct> all;
        raw.Each(loader, [&](sqlite3_stmt* stmt) { commdb::bench::AddSubmapRecord(stmt, all); });
        std::multimap<std::string, std::string> children;
        for (const auto& [id, entry] : all) {
            // The top is its own parent. Were it entered among its own children, the loop below
            // would push S1 again and again and not end.
            if (entry.strParentSubmapID != id) {
                children.emplace(entry.strParentSubmapID, id);
            }
        }
        std::vector<int> parents;
        // Used as a stack, so the walk goes depth first without recursion. The order of the
        // parents does not matter, as they only fill the id table.
        std::vector<std::string> todo{"S1"};
        while (!todo.empty()) {
            // Moved out before the pop because pop_back destroys the element, and the pushes below
            // may reallocate the vector.
            const std::string id = std::move(todo.back());
            todo.pop_back();
            const unsigned short topo_class = all.at(id).usFixFlag;
            // Only classes 1 to 999 are searched for devices, but the children of any other entry
            // are still followed.
            if (topo_class >= 1 && topo_class <= 999) {
                // Skips the leading letter: "S42" gives 42, the form the ParentID column uses.
                parents.push_back(std::atoi(id.c_str() + 1));
            }
            const auto [first, last] = children.equal_range(id);
            for (auto child = first; child != last; ++child) {
                todo.push_back(child->second);
            }
        }
        raw.Exec(drop);
        raw.Exec(create);
        raw.FillIds(table, parents);
        std::list<NodeStruct> nodes;
        raw.Each(nodes_sql, [&](sqlite3_stmt* stmt) {
            // The record is appended first and filled in place, which spares a copy per node.
            commdb::bench::FillNodeRecord(stmt, kWalkNodeColumns, nodes.emplace_back());
        });
        raw.Exec(drop);
        // Checks both halves: all submaps were loaded, and the walk reached each parent that holds
        // devices. One missing submap would already lose nine nodes.
        if (all.size() != static_cast<std::size_t>(kSubmaps) ||
            nodes.size() != static_cast<std::size_t>(kNodes)) {
            state.SkipWithError("wrong row count");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * (kSubmaps + kNodes));
}

void BM_Walk_RawPostgres(benchmark::State& state) {
    if (Skip(state, "postgresql")) {
        return;
    }
    RawPostgres raw(Backend("postgresql"));
    RawWalk(state, raw, Dialect::kPostgres);
}

// The second macro argument becomes the name suffix, as in BM_Links_Facade/sqlite, and can be used
// in a benchmark filter; the third is the backend passed to the function.
BENCHMARK_CAPTURE(BM_Links_Facade, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Links_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Links_RawSqliteRecords)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinkAttr_Facade, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkAttr_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk_Facade, sqlite, std::string("sqlite"))->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_RawSqlite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_RawSqliteRecords)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk_NodeReaderOnly, sqlite, std::string("sqlite"))
    ->Unit(benchmark::kMillisecond);
// The PostgreSQL runs are always registered; without a configured server they report an error
// through Skip instead of vanishing from the output.
BENCHMARK_CAPTURE(BM_Links_Facade, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Links_RawPostgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LinkAttr_Facade, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LinkAttr_RawPostgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk_Facade, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Walk_RawPostgres)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_Walk_NodeReaderOnly, postgresql, std::string("postgresql"))
    ->Unit(benchmark::kMillisecond);

}  // namespace

// Stands outside the unnamed namespace because it defines main, which must be a global function.
BENCHMARK_MAIN();
