// The kit's conformance suite: one behaviour, two backends (ctest runs this
// program once per backend).
#include "rwdb/rwdb.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <optional>
#include <thread>

#include "rwdb/fault.h"
#include "testkit/backend.h"

namespace {

using commdb::test::SkipUnlessBackendAvailable;
using commdb::test::TestDatabase;
using Cell = std::optional<std::string>;  // nullopt: NULL

// Rows per fetch in the bulk-read tests. RwdbBulkReadTest picks row counts on both sides of it
// (199, 200, 201), so changing it means changing those counts too.
constexpr size_t kFetch = 200;  // the engine's bulk-read buffer size

// SetUp gives the test a database made by TestDatabase::Create and one connection, conn_, that
// stands for a lease. Tests needing a second session take it from database_.connection().
class RwdbTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // A skip in SetUp keeps the test body from running, but TearDown still runs, here with db_
        // null. That is why TearDown touches nothing but the fault switches.
        if (SkipUnlessBackendAvailable()) {
            GTEST_SKIP() << "no PostgreSQL test server";
        }
        db_ = TestDatabase::Create();
        database_ = db_->Open();
        // A fatal failure in SetUp also stops the body, so the tests may use database_ and conn_
        // without checking them again.
        ASSERT_TRUE(database_.isValid()) << database_.status().message();
        conn_ = database_.connection();
        ASSERT_TRUE(conn_.isValid()) << conn_.status().message();
    }
    // The fault switches are free functions with no tie to a connection. A test that stops at an
    // ASSERT while one is armed would otherwise pass its fault on to the next test in the process.
    void TearDown() override { rwdb::fault::Reset(); }

    bool postgres() const { return db_->backend() == "postgresql"; }

    // Runs a statement for its effect and drops the result. ASSERT_TRUE returns from Run alone, so
    // after a failure the calling test goes on with its next line, with the failure recorded.
    static void Run(const RWDBConnection& conn, const std::string& sql) {
        const RWDBResult result = conn.executeSql(sql);
        ASSERT_TRUE(result.status().isValid()) << result.status().message() << " in: " << sql;
    }
    void Run(const std::string& sql) { Run(conn_, sql); }

    // The first column of every row, through the bulk reader.
    static std::vector<Cell> Column(const RWDBConnection& conn, const std::string& sql) {
        const RWDBResult result = conn.executeSql(sql);
        EXPECT_TRUE(result.status().isValid()) << result.status().message() << " in: " << sql;
        // The reader is asked for even when the statement failed: it is then invalid and its first
        // fetch gives 0, so the helper returns no cells and the failures are already recorded.
        RWDBBulkReader reader = result.table().bulkReader(conn);
        // One buffer serves the whole read and is overwritten by the next fetch, so the values are
        // copied into cells before reader() is called again.
        RWDBTBuffer<RWCString> values(kFetch);
        reader << values;
        std::vector<Cell> cells;
        // A fetch returns the number of rows it put into the buffer. 0 means the end or a failure
        // alike, which is why the status is looked at after the loop.
        while (size_t n = reader()) {
            // After a short last fetch the entries from n on do not belong to it: with 450 rows
            // the third fetch fills 50 of the 200 places.
            for (size_t i = 0; i < n; ++i) {
                // A NULL reads as empty text in the buffer, so the null mark has to be asked
                // first. The Cell then keeps NULL and '' apart for the comparisons.
                cells.push_back(values.isNull(i) ? Cell() : Cell(values[i].std()));
            }
        }
        EXPECT_TRUE(reader.status().isValid()) << reader.status().message() << " in: " << sql;
        return cells;
    }
    std::vector<Cell> Column(const std::string& sql) { return Column(conn_, sql); }

    // Fills "#n" (id int, txt varchar(20)) with ids 0..rows-1, every tenth text NULL.
    void FillNumbers(size_t rows) {
        // The table is created here, so a second call on the same connection needs the first table
        // dropped before it, as the statistics test does.
        Run("create table #n(id int, txt varchar(20))");
        RWDBTBuffer<int> ids(rows);
        RWDBTBuffer<RWCString> texts(rows);
        for (size_t i = 0; i < rows; ++i) {
            ids[i] = static_cast<int>(i);
            texts[i] = "t" + std::to_string(i);
            // Row 0 counts as a tenth row, so the NULLs number (rows + 9) / 10: one for a single
            // row, 10 for 100 rows. The insert and read tests compute their expectations from
            // this.
            if (i % 10 == 0) {
                // The text assigned above stays in the buffer, but the null mark wins: AppendRow
                // asks isNull before it looks at the value and writes \N.
                texts.setNull(i);
            }
        }
        RWDBBulkInserter inserter = database_.table("#n").bulkInserter(conn_);
        // Buffers are bound in the order of the table's columns. On PostgreSQL the COPY names no
        // columns, so the first buffer goes into id and the second into txt.
        inserter << ids << texts;
        const RWDBResult result = inserter.execute(rows);
        ASSERT_TRUE(result.status().isValid()) << result.status().message();
    }

    // Members are destroyed in reverse order: the connection first, then the database handle, then
    // the test database under them. Moving this one down would pull the database away from under
    // an open connection.
    std::unique_ptr<TestDatabase> db_;
    RWDBDatabase database_;
    RWDBConnection conn_;
};

// A name written db..table has to find its own database, and one statement may use two of them.
// The join also has to work from a connection that did not create the tables.
TEST_F(RwdbTest, QualifiedNamesReachBothDatabasesInOneStatement) {
    Run("create table zemdb..tbl_Resource(devid int, label varchar(32))");
    Run("create table topodb..TSNode(devid int, nodeid int)");
    Run("insert into zemdb..tbl_Resource values(7, 'router')");
    Run("insert into topodb..TSNode values(7, 70)");
    Run("insert into topodb..TSNode values(8, 80)");
    // Node 70 belongs to device 7, whose label is 'router'. Device 8 has a node but no resource
    // row, so a join that lost its conditions would give another answer.
    EXPECT_EQ(Column("select r.label from zemdb..tbl_Resource r, topodb..TSNode n "
                     "where r.devid = n.devid and n.nodeid = 70"),
              std::vector<Cell>{"router"});
    // A second connection sees the same tables.
    EXPECT_EQ(Column(database_.connection(), "select count(*) from topodb..TSNode"),
              std::vector<Cell>{"2"});
}

// Two sessions use the same temp table name and the same index name at the same time. The row
// counts differ, one row here and two on the other connection, so a mix-up of the tables shows.
TEST_F(RwdbTest, TempTablesArePrivateToTheirConnectionAndGoneAfterDrop) {
    RWDBConnection other = database_.connection();
    ASSERT_TRUE(other.isValid());
    Run("create table #x(c int)");
    Run("create index tbl_c_index on #x(c)");
    Run("insert into #x values(1)");
    // The name must not resolve to the first connection's table. This has to be tried before the
    // other connection makes its own #x.
    EXPECT_FALSE(other.executeSql("select c from #x").status().isValid());
    // The other connection has its own table of the same name, index included.
    Run(other, "create table #x(c int)");
    Run(other, "create index tbl_c_index on #x(c)");
    Run(other, "insert into #x values(2)");
    Run(other, "insert into #x values(3)");
    EXPECT_EQ(Column("select c from #x"), std::vector<Cell>{"1"});
    EXPECT_EQ(Column(other, "select count(*) from #x"), std::vector<Cell>{"2"});
    Run("drop table #x");
    // After the drop the name must be unknown, not fall through to the other session's #x, which
    // still exists and is counted again at the end.
    EXPECT_FALSE(conn_.executeSql("select c from #x").status().isValid());
    // Dropping what is already gone has to succeed when the statement says so, and must leave the
    // other session's table alone.
    Run("drop table if exists #x");
    EXPECT_EQ(Column(other, "select count(*) from #x"), std::vector<Cell>{"2"});
}

// One row of the value table below. The name becomes part of the test's name, so it has to be
// unique and made of letters, digits and underscores. An expected nullopt means one row holding
// NULL, not an empty result.
struct ValueCase {
    const char* name;
    const char* tsql;
    Cell expected;
};

// Each statement gives one value; the same on both backends.
const ValueCase kValueCases[] = {
    {"convert_plain", "select convert(int, '42')", "42"},
    {"convert_blanks", "select convert(int, '  -17  ')", "-17"},
    {"convert_plus", "select convert(int, '+5')", "5"},
    {"convert_tab_newline", "select convert(int, '\t12\n')", "12"},
    {"convert_min", "select convert(int, '-2147483648')", "-2147483648"},
    {"convert_max", "select convert(int, '2147483647')", "2147483647"},
    {"convert_leading_zeros", "select convert(int, '000000000000042')", "42"},
    {"convert_too_big", "select convert(int, '2147483648')", std::nullopt},
    {"convert_far_too_big", "select convert(int, '99999999999999999999999')", std::nullopt},
    {"convert_prefix_only", "select convert(int, '7x')", std::nullopt},
    {"convert_inner_blank", "select convert(int, '1 2')", std::nullopt},
    {"convert_sign_only", "select convert(int, '-')", std::nullopt},
    {"convert_empty", "select convert(int, '')", std::nullopt},
    {"convert_blank", "select convert(int, ' ')", std::nullopt},
    {"convert_decimal", "select convert(int, '1.5')", std::nullopt},
    {"convert_null", "select convert(int, NULL)", std::nullopt},
    {"convert_int", "select convert(int, 123)", "123"},
    {"convert_wide_int", "select convert(int, 3000000000)", std::nullopt},
    {"convert_in_expression", "select convert(int, '20') + 1", "21"},
    {"convert_decimal_number", "select convert(int, 1.5)", "1"},
    {"convert_negative_decimal", "select convert(int, -2.7)", "-2"},
    {"convert_float", "select convert(int, cast(-7.9 as float))", "-7"},
    {"convert_real", "select convert(int, cast(2.5 as real))", "2"},
    {"convert_smallint", "select convert(int, cast(5 as smallint))", "5"},
    {"convert_huge_float", "select convert(int, cast(1e300 as float))", std::nullopt},
    {"convert_wide_decimal", "select convert(int, 3000000000.5)", std::nullopt},
    {"convert_decimal_max", "select convert(int, 2147483647.9)", "2147483647"},
    {"literal_dots", "select 'zemdb..tbl'", "zemdb..tbl"},
    {"literal_hash", "select '#x and ##y'", "#x and ##y"},
    {"literal_quotes", "select 'it''s ''quoted'''", "it's 'quoted'"},
    {"literal_convert", "select 'convert(int, 1)'", "convert(int, 1)"},
    {"literal_empty_in", "select 'in ( )'", "in ( )"},
    {"literal_backslash", "select 'a\\b'", "a\\b"},
    {"literal_semicolon", "select 'a;b' ;", "a;b"},
    {"convert_then_semicolon", "select convert(int, ' 7 ');", "7"},
    {"equal_is_case_sensitive", "select count(*) from #s where v = 'ABC'", "0"},
    {"equal_matches_bytes", "select count(*) from #s where v = 'abc'", "1"},
    {"like_is_case_sensitive", "select count(*) from #s where v like 'A%'", "0"},
    {"like_matches", "select count(*) from #s where v like 'a%'", "3"},
    {"like_escape", "select v from #s where v like 'a\\%%' escape '\\'", "a%c"},
    {"like_escape_underscore", "select v from #s where v like 'a\\_%' escape '\\'", "a_c"},
    {"nvarchar_column", "select count(*) from #s where v <> ''", "6"},
};

// Joins the database fixture to the case as a parameter, so a case runs as a test of its own with
// a database set up for it.
class RwdbValueTest : public RwdbTest, public ::testing::WithParamInterface<ValueCase> {};

TEST_P(RwdbValueTest, GivesTheSameValueOnEveryBackend) {
    // The table is made for cases that do not read it too, which keeps the case list to plain
    // statements.
    Run("create table #s(v NVARCHAR(10))");
    // Six texts, which the counts in the cases rely on: three begin with 'a' (abc, a%c, a_c), one
    // equals 'abc', none equals 'ABC', and all six differ from ''. Adding one here changes those
    // counts.
    for (const char* v : {"abc", "a%c", "a_c", "B", "_", "b"}) {
        Run(std::string("insert into #s values('") + v + "')");
    }
    // The comparison is with a list of exactly one cell, so a statement that gives no row fails
    // even where NULL is expected.
    EXPECT_EQ(Column(GetParam().tsql), std::vector<Cell>{GetParam().expected});
}

// The case's name replaces the running number in the test's name, so a failure names the case and
// a filter can pick it.
INSTANTIATE_TEST_SUITE_P(Translation, RwdbValueTest, ::testing::ValuesIn(kValueCases),
                         [](const auto& param_info) { return std::string(param_info.param.name); });

// T-SQL's LIKE, the same rows on every backend: each pattern as a literal, as
// an expression the kit only sees at run time (once, and per row), and negated.
TEST_F(RwdbTest, LikeMeansTsqlOnEveryBackend) {
    const std::vector<std::string> stored = {"abc", "aBc",  "a%c",      "a_c", "a[c",
                                             "a]c", "a\\c", "a-c",      "ac",  "abbc",
                                             "xyz", "a^c",  "\xC3\xA9", "A",   "a'c"};
    // The stored texts with exactly one character between 'a' and 'c'. 'ac' has none there and
    // 'abbc' has two, so both stay out.
    const std::vector<std::string> any_a_c = {"abc", "aBc",  "a%c", "a_c", "a[c",
                                              "a]c", "a\\c", "a-c", "a^c", "a'c"};
    struct Case {
        const char* pattern;  // as it stands between the quotes
        const char* escape;   // nullptr: no ESCAPE clause
        // The stored texts that match. What NOT LIKE should give is worked out from this list, so
        // a case states its answer once.
        std::vector<std::string> rows;
    };
    // Some rules the cases fix: in a[b-]c the last '-' stands for itself, so abc and a-c match.
    // a[]c matches nothing, while a[^]c excludes nothing and matches one character of whatever
    // kind. With '!' as escape, a[!]]c has ']' inside the brackets.
    const std::vector<Case> cases = {
        {"a\\c", nullptr, {"a\\c"}},  // no escape character
        {"a\\%", nullptr, {"a\\c"}},
        {"a[b]c", nullptr, {"abc"}},
        {"a[B]c", nullptr, {"aBc"}},  // case counts
        {"A%", nullptr, {"A"}},
        {"a[a-c]c", nullptr, {"abc"}},
        {"a[^b]c", nullptr, {"aBc", "a%c", "a_c", "a[c", "a]c", "a\\c", "a-c", "a^c", "a'c"}},
        {"a[[]c", nullptr, {"a[c"}},
        {"a[%]c", nullptr, {"a%c"}},
        {"a[_]c", nullptr, {"a_c"}},
        {"a[%_]c", nullptr, {"a%c", "a_c"}},
        {"a[-]c", nullptr, {"a-c"}},
        {"a[b-]c", nullptr, {"abc", "a-c"}},
        {"a[^]c", nullptr, any_a_c},
        {"a[]c", nullptr, {}},
        {"a[c", nullptr, {"a[c"}},  // no closing ']': a plain '['
        {"a]c", nullptr, {"a]c"}},
        {"a[\\]c", nullptr, {"a\\c"}},
        {"a[c-a]c", nullptr, {}},  // an empty range
        {"a%c",
         nullptr,
         {"abc", "aBc", "a%c", "a_c", "a[c", "a]c", "a\\c", "a-c", "ac", "abbc", "a^c", "a'c"}},
        {"a_c", nullptr, any_a_c},
        {"_", nullptr, {"\xC3\xA9", "A"}},  // one character, not one byte
        {"a''c", nullptr, {"a'c"}},
        {"a!%c", "!", {"a%c"}},
        {"a[!]]c", "!", {"a]c"}},
        {"a[!^]c", "!", {"a^c"}},
        {"a\\%c", "\\", {"a%c"}},
        {"a%c!", "!", {}},  // ends in the escape character
    };
    // The stored texts go in once and stay for the whole test. The pattern table beside it holds
    // one row at a time and is refilled for each case.
    Run("create table #s(v NVARCHAR(10))");
    Run("create table #p(pat NVARCHAR(20))");
    for (const std::string& v : stored) {
        std::string quoted;
        for (const char c : v) {
            // Doubles a quote for the SQL literal: a'c is sent as 'a''c'. The other characters go
            // in as they are, the backslash included.
            quoted += c == '\'' ? "''" : std::string(1, c);
        }
        Run("insert into #s values('" + quoted + "')");
    }
    const auto sorted = [](std::vector<Cell> cells) {
        // The queries have no ORDER BY and the backends may return rows in different orders, so
        // both sides are sorted before they are compared.
        std::sort(cells.begin(), cells.end());
        return cells;
    };
    for (const Case& c : cases) {
        // Without an escape character the clause is left out altogether. That is a case of its
        // own: a\% then means a backslash followed by anything.
        const std::string escape = c.escape ? std::string(" escape '") + c.escape + "'" : "";
        std::vector<Cell> rows(c.rows.begin(), c.rows.end());
        // What NOT LIKE must return. This is the exact complement because no stored text is NULL;
        // a NULL would match neither form.
        std::vector<Cell> others;
        for (const std::string& v : stored) {
            if (std::find(c.rows.begin(), c.rows.end(), v) == c.rows.end()) {
                others.emplace_back(v);
            }
        }
        // The pattern table must hold one row: the subqueries below are used as a single value,
        // and PostgreSQL refuses one that gives two rows.
        Run("delete from #p");
        // The pattern goes between the quotes without further quoting, so a case writes its quotes
        // doubled already: a''c stands for a'c.
        Run(std::string("insert into #p values('") + c.pattern + "')");
        const std::string literal = std::string("'") + c.pattern + "'";
        const std::string expression = "(select pat from #p)";
        // #p has no column v, so v is the outer row's. The condition is true for the stored texts,
        // none of them NULL, but it ties the subquery to the row and keeps it from being computed
        // once for the statement.
        const std::string per_row = "(select pat from #p where v = v)";  // depends on the row
        // Six queries for one case: three ways to give the pattern, each with LIKE and with NOT
        // LIKE. They must agree whether the pattern is known when the statement is translated or
        // not.
        for (const std::string& p : {literal, expression, per_row}) {
            EXPECT_EQ(sorted(Column("select v from #s where v like " + p + escape)), sorted(rows))
                << p << escape << " with " << c.pattern;
            EXPECT_EQ(sorted(Column("select v from #s where v not like " + p + escape)),
                      sorted(others))
                << "not " << p << escape << " with " << c.pattern;
        }
    }
}

// Statements under RWDBCallerSql may only read: each backend refuses a write
// itself, with its own reason.
TEST_F(RwdbTest, CallerSqlOnlyReads) {
    // The table and its row are made by the library's own statements, before caller text is in
    // force. The single row with id 1 is what the attempts below try to change.
    Run("create table zemdb..kept(id int)");
    Run("insert into zemdb..kept values(1)");
    struct Write {
        const char* backend;  // nullptr: both
        const char* sql;
    };
    // The statements need not begin with a writing verb: the WITH form hides a delete in what
    // reads as a select, and set_config tries to lift the read-only mode from inside the
    // transaction it protects.
    const Write writes[] = {
        {nullptr, "delete from zemdb..kept"},
        {nullptr, "update zemdb..kept set id = 2"},
        {nullptr, "insert into zemdb..kept values(3)"},
        {nullptr, "drop table zemdb..kept"},
        {nullptr, "create table #made(a int)"},
        {nullptr, "create table zemdb..made(a int)"},
        {"postgresql", "with d as (delete from zemdb..kept returning id) select id from d"},
        {"postgresql", "select set_config('transaction_read_only', 'off', true)"},
        {"sqlite", "attach database ':memory:' as extra"},
        {"sqlite", "pragma case_sensitive_like = off"},
        {"sqlite", "begin"},
    };
    for (const Write& w : writes) {
        // A statement written for one backend means nothing on the other, where its failure would
        // prove nothing, so it is passed over there.
        if (w.backend != nullptr && db_->backend() != w.backend) {
            continue;
        }
        // Caller text is in force for this turn of the loop and ends with it. The look at the
        // table after the loop is therefore an ordinary statement again.
        const RWDBCallerSql caller(conn_);
        const RWDBStatus status = conn_.executeSql(w.sql).status();
        EXPECT_FALSE(status.isValid()) << w.sql;
        EXPECT_NE(status.message(), "") << w.sql;
    }
    // Refusal by status is not enough: one row, still with id 1, shows that the delete, the update
    // and the insert had no effect either.
    EXPECT_EQ(Column("select id from zemdb..kept"), std::vector<Cell>{"1"});
    {
        const RWDBCallerSql caller(conn_);
        // Reads have to pass under the same mark that refuses the writes, or the refusals above
        // could come from refusing everything.
        EXPECT_EQ(Column("select count(*) from zemdb..kept"), std::vector<Cell>{"1"});
        // The inner object is made with false but does not lift the outer one's mark. Code called
        // within caller text can thus not open the session for writes by making its own scope.
        const RWDBCallerSql inactive(conn_, false);  // nests: still caller text
        EXPECT_FALSE(conn_.executeSql("delete from zemdb..kept").status().isValid());
    }
    // The same lease goes on with the library's own statements, writes to its
    // temp tables included: the read-only transaction ended with the rows.
    Run("create table #after(a int)");
    // On PostgreSQL this would fail if the read-only transaction were still open. The cursor ends
    // it once its rows are read or dropped.
    Run("insert into #after values(1)");
    // No row has id 0, so the table stays as it was. The point is that a write to an ordinary
    // table is accepted again.
    Run("delete from zemdb..kept where id = 0");
}

// Nothing caller text did outlives its statement, and what the lease made
// itself is not taken back. PostgreSQL: a session lock the text took, which
// no rollback ends, is let go with the rollback that ends the text's
// transaction, before the next lease; one the library took itself is kept
// (so the look sees a held lock). SQLite: see the next test.
TEST_F(RwdbTest, CallerSqlLeavesNothingOnTheSession) {
    // A temp table of the lease itself. It has to outlive the reset after caller text, so that
    // reset may not simply discard the session's temp tables.
    Run("create temp table lease_own(a int)");
    RWDBConnection other = database_.connection();
    // Asks from another session whether lock 77 is free. The try form answers at once instead of
    // waiting, and the cast gives 1 when the lock was taken and 0 when someone else holds it.
    const auto other_gets_lock = [&] {
        const std::vector<Cell> got = Column(other, "select pg_try_advisory_lock(77)::int");
        // The probe lets go of what it may just have taken. Otherwise its own lock would make the
        // next look, or the library's own attempt, find it held.
        Run(other, "select pg_advisory_unlock_all()");
        return got;
    };
    const std::vector<Cell> held = {"0"};
    const std::vector<Cell> free = {"1"};
    if (postgres()) {
        Run("select pg_advisory_lock(77)");
        // No caller text has run yet, so no reset is due and the library's own session lock
        // survives the restore. This also proves that the probe can see a held lock.
        ASSERT_TRUE(conn_.RestoreSession());
        EXPECT_EQ(other_gets_lock(), held);
        // The library gives its own lock back before the caller's turn, so a lock seen later can
        // come from nothing but the caller's text.
        Run("select pg_advisory_unlock(77)");
        EXPECT_EQ(other_gets_lock(), free);
    }
    {
        const RWDBCallerSql caller(conn_);
        // Caller text may read the lease's temp table. Reading this to its end already runs one
        // reset, and the table is looked at again below.
        EXPECT_EQ(Column("select count(*) from lease_own"), std::vector<Cell>{"0"});
        if (postgres()) {
            // Two rows take the lock twice. Session locks are counted, so a single unlock would
            // leave it held; the reset has to let go of both.
            RWDBReader reader =
                conn_.executeSql("select pg_advisory_lock(77)::text from (values (1), (2)) v(n)")
                    .table()
                    .reader();
            EXPECT_TRUE(reader());
            // The statement is still open after its first row, so its transaction and its lock are
            // too. The reset waits until the cursor has finished.
            EXPECT_EQ(other_gets_lock(), held);  // while the statement runs
            EXPECT_TRUE(reader());
            // The call that finds no more rows is the one that finishes the cursor, and with it
            // ends the transaction and resets the session. Without it the lock would still be held
            // at the next look.
            EXPECT_FALSE(reader());
            EXPECT_TRUE(reader.status().isValid()) << reader.status().message();
            EXPECT_EQ(other_gets_lock(), free);  // gone with it, in the same lease
        }
    }
    ASSERT_TRUE(conn_.RestoreSession()) << conn_.status().message();
    if (postgres()) {
        EXPECT_EQ(other_gets_lock(), free);
    }
    // The reset has run and the restore after it, and the lease's own temp table is still there.
    EXPECT_EQ(Column("select count(*) from lease_own"), std::vector<Cell>{"0"});
    // What the kit sets up is there.
    EXPECT_EQ(Column("select convert(int, ' 7 ')"), std::vector<Cell>{"7"});
    EXPECT_EQ(Column("select case when 'ab' like (select 'a[b]') then 1 else 0 end"),
              std::vector<Cell>{"1"});
}

// On SQLite the reset after caller text reopens nothing, so what the text may
// leave is shut out when it is prepared and run. Each attempt runs as caller
// text in its own lease; the next lease must look exactly like a new one.
// Each trace is first made by the library's own statements on another
// connection, to show the look finds it.
TEST_F(RwdbTest, CallerSqlOnSqliteLeavesNoTraceForTheNextLease) {
    // The statements and settings below are SQLite's, so there is nothing to run on the other
    // backend.
    if (postgres()) {
        GTEST_SKIP() << "SQLite's session; PostgreSQL's is reset by the server";
    }
    Run("create table zemdb..kept(id int)");
    // The index gives the planner something to use, which the attempts with optimize need, and the
    // reindex attempt names it.
    Run("create index kept_id on zemdb..kept(id)");
    // Fifty rows with ids 1 to 50. The snapshot check at the end counts them and adds ids above
    // 100, so the two cannot collide.
    for (int id = 1; id <= 50; ++id) {
        Run("insert into zemdb..kept values(" + std::to_string(id) + ")");
    }
    // Everything a statement could leave that a later statement can see.
    const auto traces = [](const RWDBConnection& conn) {
        // The look at a session is a list of labelled texts in a fixed order. Two sessions are
        // alike when their lists are equal, and a failed comparison prints the entry that differs.
        std::vector<std::string> seen;
        for (const Cell& name :
             Column(conn, "select type || ' ' || name from temp.sqlite_master")) {
            seen.push_back("temp " + name.value_or(""));
        }
        // ANALYZE keeps its results in tables of the database file, not of the session. In the
        // kit's LIKE, [_] stands for a plain underscore.
        for (const Cell& name : Column(conn,
                                       "select name from zemdb.sqlite_master "
                                       "where name like 'sqlite[_]stat%'")) {
            seen.push_back("statistics " + name.value_or(""));
        }
        // With one argument the function looks a tokenizer up and fails for an unknown name, so
        // success means that somebody registered it on this connection.
        if (conn.executeSql("select fts3_tokenizer('caller_tok')").status().isValid()) {
            seen.push_back("tokenizer caller_tok");
        }
        // Settings a statement could change, read through the library's own statements. The last
        // entry shows by its result whether LIKE ignores case, rather than by asking for a
        // setting.
        for (const char* setting :
             {"pragma cache_size", "pragma temp_store", "pragma query_only", "pragma foreign_keys",
              "pragma recursive_triggers", "pragma automatic_index", "pragma zemdb.journal_mode",
              "pragma zemdb.synchronous", "select count(*) from pragma_database_list",
              "select case when 'A' like 'a' then 'like ignores case' else 'like by bytes' end"}) {
            const std::vector<Cell> value = Column(conn, setting);
            // Anything but exactly one row is noted as '?', so a setting that stops answering also
            // makes the list differ.
            seen.push_back(std::string(setting) + " = " +
                           (value.size() == 1 ? value[0].value_or("NULL") : "?"));
        }
        return seen;
    };
    // Taken before caller text has run. It is the state to which every later look on this
    // connection is compared.
    const std::vector<std::string> clean = traces(conn_);
    const std::string copy = db_->info().serviceName + "/caller_copy";
    const std::string vacuum_into = "vacuum into '" + copy + "'";
    {
        // This connection makes the traces on purpose. Its temp table, tokenizer and cache size go
        // when it closes at the end of the block, before the attempts start.
        RWDBConnection other = database_.connection();
        ASSERT_TRUE(other.isValid());
        // A second new connection looks the same, so the reference is not peculiar to conn_.
        ASSERT_EQ(traces(other), clean);
        const char* makers[] = {
            "create temp table caller_t(a int)",
            "analyze zemdb",
            "select fts3_tokenizer('caller_tok', fts3_tokenizer('simple'))",
            "pragma cache_size = 77",
        };
        for (const char* sql : makers) {
            Run(other, sql);
        }
        const std::vector<std::string> made = traces(other);
        // Each maker must show up in the look. Otherwise the comparisons further down would pass
        // without being able to find anything.
        for (const char* trace : {"temp table caller_t", "statistics sqlite_stat1",
                                  "tokenizer caller_tok", "pragma cache_size = 77"}) {
            EXPECT_NE(std::find(made.begin(), made.end(), trace), made.end()) << trace;
        }
        // The statistics live in the shared database file and would show in conn_'s look as well,
        // so they are taken away by hand.
        Run(other, "drop table zemdb.sqlite_stat1");
        Run(other, vacuum_into);
        // remove gives true when there was a file to remove. So the statement does write a copy
        // when it is let through, and the path is free again for the attempt by caller text.
        EXPECT_TRUE(std::filesystem::remove(copy));
    }
    struct Attempt {
        const char* sql;
        bool runs;  // false: refused
    };
    const Attempt attempts[] = {
        {"create temp table caller_t(a int)", false},
        {"create temp view caller_v as select 1", false},
        {"create temp trigger caller_tr after insert on zemdb.kept begin select 1; end", false},
        {"create table #own(a int)", false},
        {"select 1; create temp table caller_tail(a int)", false},
        {"select 1; pragma cache_size = 5", false},
        {"pragma zemdb.optimize", false},
        {"select * from pragma_optimize", false},
        {"select count(*) from pragma_optimize(65538)", false},
        {"pragma optimize(65538)", false},
        {"pragma cache_size", false},
        {"pragma shrink_memory", false},
        {"pragma zemdb.wal_checkpoint", false},
        {"pragma zemdb.incremental_vacuum", false},
        {"select name from pragma_table_info('kept', 'zemdb')", false},
        {"select fts3_tokenizer('caller_tok', fts3_tokenizer('simple'))", false},
        {"select length(fts3_tokenizer('simple'))", false},
        {"select load_extension('libcaller_not_there')", false},
        {"analyze zemdb", false},
        {"vacuum", false},
        {vacuum_into.c_str(), false},
        {"reindex zemdb.kept_id", false},
        // Reads pass, the kit's own functions included.
        {"select count(*) from zemdb..kept where id in (select id from zemdb..kept)", true},
        {"select convert(int, '7'), case when 'ab' like 'a[b]' then 1 else 0 end", true},
        {"select name from temp.sqlite_master", true},
        {"with recursive c(x) as (select 1 union all select x + 1 from c where x < 100) "
         "select count(*) from c",
         true},
    };
    for (const Attempt& attempt : attempts) {
        SCOPED_TRACE(attempt.sql);
        // The planner has used the index, so that an optimize has work to do.
        ASSERT_TRUE(conn_.RestoreSession()) << conn_.status().message();
        Column("select id from zemdb..kept where id = 7");
        {
            // The mark, the result and the reader all end with this block. The restore after it
            // finds the session as a finished caller leaves it.
            const RWDBCallerSql caller(conn_);
            const RWDBResult result = conn_.executeSql(attempt.sql);
            EXPECT_EQ(result.status().isValid(), attempt.runs) << result.status().message();
            RWDBReader reader = result.table().reader();
            // The rows are read to the end because a statement can be refused while it runs as
            // well as when it is prepared.
            while (reader()) {
            }
            // The reader repeats the outcome: a refused statement may not look like a select that
            // found no rows.
            EXPECT_EQ(reader.status().isValid(), attempt.runs) << reader.status().message();
        }
        ASSERT_TRUE(conn_.RestoreSession()) << conn_.status().message();
        EXPECT_EQ(traces(conn_), clean);
        // A copy of the database is a file, which no look at the session would show.
        EXPECT_FALSE(std::filesystem::exists(copy));
    }
    // A caller's read left in mid-stream holds no snapshot into the next
    // lease. The look sees a snapshot that is held: the library's own.
    RWDBConnection writer = database_.connection();
    // Adds a row from another connection and asks whether conn_ finds it. Each call takes a new
    // id, so an earlier insert cannot answer for a later one.
    const auto sees_new_rows = [&](int id) {
        Run(writer, "insert into zemdb..kept values(" + std::to_string(id) + ")");
        return Column("select count(*) from zemdb..kept where id = " + std::to_string(id)) ==
               std::vector<Cell>{"1"};
    };
    Run("begin");
    // In SQLite a plain begin takes no snapshot until the first read, so this count is what fixes
    // the fifty rows as the transaction's view.
    EXPECT_EQ(Column("select count(*) from zemdb..kept"), std::vector<Cell>{"50"});
    // The row is committed but invisible to the open transaction. This shows that the probe does
    // notice a held snapshot, before it is used on the caller's read.
    EXPECT_FALSE(sees_new_rows(101));
    ASSERT_TRUE(conn_.RestoreSession());
    {
        const RWDBCallerSql caller(conn_);
        const RWDBResult result = conn_.executeSql("select id from zemdb..kept");
        RWDBReader reader = result.table().reader();
        EXPECT_TRUE(reader());
        // Restored with the reader still alive after its first row, and with caller text still in
        // force. The restore itself has to close the statement.
        ASSERT_TRUE(conn_.RestoreSession());
    }
    // If the abandoned read still held its snapshot, id 102 would be missing just as id 101 was
    // above.
    EXPECT_TRUE(sees_new_rows(102));
}

TEST_F(RwdbTest, ConvertJoinsOnlyWholeIntegers) {
    // The shape of the engine's device-type join.
    Run("create table zemdb..tbl_ResAttr(devid int, value varchar(32))");
    Run("create table zemdb..tbl_DevType(DevVersionID int)");
    Run("insert into zemdb..tbl_DevType values(7)");
    int devid = 0;
    for (const char* v : {"7", " 7 ", "7x", "07", "abc", "", "-7", "7.0"}) {
        // The counter is raised before use, so '7' is device 1 and '7.0' is device 8.
        Run("insert into zemdb..tbl_ResAttr values(" + std::to_string(++devid) + ", '" + v + "')");
    }
    // Devices 1, 2 and 4 hold '7', ' 7 ' and '07', which all convert to 7. The others give NULL
    // or, for '-7', another number, and a NULL joins nothing. The bad texts must not end the
    // statement with an error either.
    EXPECT_EQ(Column("select b.devid from zemdb..tbl_ResAttr b, zemdb..tbl_DevType c "
                     "where convert(int, b.value) = c.DevVersionID order by b.devid"),
              (std::vector<Cell>{"1", "2", "4"}));
}

TEST_F(RwdbTest, TextSortsByBytes) {
    Run("create table #o(v varchar(10))");
    for (const char* v : {"b", "\xC3\xA9", "B", "a", "_", "A1", "a1"}) {
        Run(std::string("insert into #o values('") + v + "')");
    }
    // By byte value capitals come before '_' (0x5F), which comes before the small letters, and the
    // two-byte character starts with 0xC3 and goes last. A text also comes before a longer one
    // that begins with it: a, then a1.
    EXPECT_EQ(Column("select v from #o order by v"),
              (std::vector<Cell>{"A1", "B", "_", "a", "a1", "b", "\xC3\xA9"}));
}

TEST_F(RwdbTest, EmptyInListIsRefused) {
    Run("create table #e(id int)");
    // A list holding just a comment is as empty as one holding blanks, whichever comment form is
    // used.
    for (const char* list : {"( )", "(/* none */)", "( -- none\n)"}) {
        const RWDBResult result =
            conn_.executeSql(std::string("select id from #e where id in ") + list);
        // kRefused, not kServerError: the caller can tell this refusal from a message of the
        // database.
        EXPECT_EQ(result.status().errorCode(), RWDBStatus::kRefused) << list;
        EXPECT_NE(result.status().message(), "");
        // The refusal carries over to the reader: it is invalid from the start and gives no row,
        // so the list cannot pass for one that matched nothing.
        RWDBReader reader = result.table().reader();
        EXPECT_FALSE(reader.status().isValid());
        EXPECT_EQ(reader(), nullptr);
    }
}

// Statements whose quoting one backend reads differently from T-SQL: there
// each carries a second statement and is refused; elsewhere the second one is
// inside a literal or a comment. None may run it.
TEST_F(RwdbTest, NoQuotingFormCarriesASecondStatement) {
    struct Smuggled {
        const char* backend;
        const char* sql;
    };
    // In the second case PostgreSQL takes $$'$$ as a literal holding one quote, so the insert
    // after it is a statement of its own. Read by T-SQL's quoting, that quote opens a literal that
    // runs to the last quote. The inserted numbers tell which case got through.
    const Smuggled cases[] = {
        {"postgresql", "select E'\\''; insert into zemdb.victim values(1); --'"},
        {"postgresql", "select $$'$$; insert into zemdb.victim values(2); --'"},
        {"postgresql", "select /* /* */ '*/; insert into zemdb.victim values(3); --'"},
        {"postgresql", "select 1 --\r; insert into zemdb.victim values(4)"},
        {"sqlite", "select [']; insert into zemdb.victim values(5); --'"},
        {"sqlite", "select $a(');insert/**/into/**/zemdb.victim/**/values(6)"},
    };
    // The hidden statement is written as the backend runs it: nothing translates it.
    Run("create table zemdb..victim(id int)");
    for (const Smuggled& c : cases) {
        // The text runs on both backends, not just on the one it is named for, since the insert
        // must not happen on either.
        const RWDBStatus status = conn_.executeSql(c.sql).status();
        // Failure is asked for where the text really holds two statements. Elsewhere it may be one
        // odd but valid statement, so its status is left open.
        if (db_->backend() == c.backend) {
            EXPECT_FALSE(status.isValid()) << c.sql;
        }
    }
    // The check that counts for all the cases on both backends: no insert ran, whatever the
    // statuses said.
    EXPECT_EQ(Column("select count(*) from zemdb..victim"), std::vector<Cell>{"0"});
}

// What each backend reads as a literal, a comment or a name stays as it is.
TEST_F(RwdbTest, NothingIsRewrittenInsideTheBackendsLiteralsAndComments) {
    struct Case {
        // An empty name stands for both backends.
        const char* backend;
        const char* tsql;
        const char* expected;
    };
    // #x and zemdb..t are forms the kit rewrites outside literals and comments. A rewrite inside
    // would change the text that comes back, or look for a column of another name. The blanks
    // within the dollar quotes have to come back too.
    const Case cases[] = {
        {"postgresql", "select E'it\\'s #x'", "it's #x"},
        {"postgresql", "select $$ #x 'a' zemdb..t $$", " #x 'a' zemdb..t "},
        {"postgresql", "select $q$ in () $q$", " in () "},
        {"postgresql", "select /* /* */ #x */ 'kept'", "kept"},
        {"sqlite", "select [#x] from #b", "5"},
        {"sqlite", "select `#x` from #b", "5"},
        {"", "select \"#x\" from #b", "5"},
    };
    // The quotes make #x a plain column name with a hash in it, while #b in the same statement is
    // a temp table. The translation has to treat the two differently.
    Run("create table #b(\"#x\" int)");
    Run("insert into #b values(5)");
    for (const Case& c : cases) {
        if (*c.backend == '\0' || db_->backend() == c.backend) {
            EXPECT_EQ(Column(c.tsql), std::vector<Cell>{c.expected}) << c.tsql;
        }
    }
}

TEST_F(RwdbTest, NulBytesAreRefusedNotCut) {
    Run("create table #t(v varchar(10))");
    Run("insert into #t values('ab')");
    // Cut at the NUL, each would be a valid statement with another meaning.
    for (const std::string& sql : {std::string("select v from #t where v = 'ab'\0 and 1 = 0", 42),
                                   std::string("select v from #t\0 where 1 = 0", 29)}) {
        // The lengths above are given because a string built from the bare literal would end at
        // the NUL: 31 characters before it, the NUL and 10 after it make 42, and 16 + 1 + 12 make
        // 29.
        const RWDBResult result = conn_.executeSql(sql);
        EXPECT_EQ(result.status().errorCode(), RWDBStatus::kRefused);
        EXPECT_NE(result.status().message().find("NUL"), std::string::npos)
            << result.status().message();
    }
    RWDBTBuffer<RWCString> texts(2);
    // A good row goes first, so that the last look can tell a refusal of the whole insert from one
    // that stopped at the second row.
    texts[0] = "cd";
    texts[1] = std::string("ab\0x", 4);
    RWDBBulkInserter inserter = database_.table("#t").bulkInserter(conn_);
    inserter << texts;
    const RWDBStatus status = inserter.execute(2).status();
    EXPECT_EQ(status.errorCode(), RWDBStatus::kRefused);
    EXPECT_NE(status.message().find("NUL"), std::string::npos) << status.message();
    // Still the one row from the start: neither 'cd' nor a shortened 'ab' went in.
    EXPECT_EQ(Column("select v from #t"), std::vector<Cell>{"ab"});
    // A table name is refused the same way: cut, it would name "#t".
    texts[1] = "ef";
    // The texts are both valid now, so the NUL in the table's name is the one thing left to
    // refuse.
    RWDBBulkInserter named = database_.table(std::string("#t\0x", 4)).bulkInserter(conn_);
    named << texts;
    EXPECT_EQ(named.execute(2).status().errorCode(), RWDBStatus::kRefused);
    EXPECT_EQ(Column("select v from #t"), std::vector<Cell>{"ab"});
}

TEST_F(RwdbTest, ReaderConvertsColumnsAndNulls) {
    Run("create table #r(i int, t varchar(20), w bigint)");
    Run("insert into #r values(NULL, NULL, NULL)");
    Run("insert into #r values(-1, ' 12abc', 4294967295)");
    Run("insert into #r values(65537, '-7', 65538)");
    Run("insert into #r values(2147483647, 'x', -1)");
    // Two columns are selected twice so that one stored value is read into two types. Sorted by w,
    // the rows come as -1, 65538, 4294967295, with the NULL row at one end.
    RWDBResult result = conn_.executeSql("select i, t, w, i, t from #r order by w");
    ASSERT_TRUE(result.status().isValid()) << result.status().message();
    RWDBReader reader = result.table().reader();
    ASSERT_TRUE(reader.status().isValid());

    // The fields stand in the order of the selected columns, since the reader hands them out from
    // left to right.
    struct Row {
        int i;
        std::string t;
        unsigned int w;
        unsigned short i16;
        unsigned int t_unsigned;
    };
    // NULLs sort first on SQLite and last on PostgreSQL.
    const Row null_row{0, "", 0, 0, 0};
    // Numbers are cut to the width of the target: 65537 as a 16-bit value is 1, and -1 becomes
    // 65535 or 4294967295. Text read as a number gives its leading integer: ' 12abc' is 12, '-7'
    // is 4294967289 as unsigned, and 'x' is 0.
    std::vector<Row> expected = {{2147483647, "x", 4294967295u, 65535, 0},
                                 {65537, "-7", 65538u, 1, 4294967289u},
                                 {-1, " 12abc", 4294967295u, 65535, 12}};
    expected.insert(postgres() ? expected.end() : expected.begin(), null_row);
    for (const Row& want : expected) {
        // Calling the reader moves it to the next row and its first column. The ASSERT matters,
        // since without a row the extractions below would have nothing to read.
        ASSERT_NE(reader(), nullptr) << reader.status().message();
        Row got{};
        RWCString text;
        reader >> got.i >> text >> got.w >> got.i16 >> got.t_unsigned;
        got.t = text.std();
        EXPECT_EQ(got.i, want.i);
        EXPECT_EQ(got.t, want.t);
        EXPECT_EQ(got.w, want.w);
        EXPECT_EQ(got.i16, want.i16);
        EXPECT_EQ(got.t_unsigned, want.t_unsigned);
        // Cutting a number, reading a NULL or finding no digits is a conversion, not an error, so
        // the status must still be good after the row.
        EXPECT_TRUE(reader.status().isValid()) << reader.status().message();
    }
    EXPECT_EQ(reader(), nullptr);
    EXPECT_TRUE(reader.status().isValid());
}

TEST_F(RwdbTest, ReadingPastTheLastColumnIsAnError) {
    // The result and the table are temporaries that are gone after this line. The reader has to
    // work without them.
    RWDBReader reader = conn_.executeSql("select 5").table().reader();
    ASSERT_NE(reader(), nullptr);
    int first = 0;
    // A value no column holds, to show that a failed extraction leaves its target alone instead of
    // writing a zero.
    int second = 42;
    reader >> first >> second;
    EXPECT_EQ(first, 5);
    EXPECT_EQ(second, 42);
    EXPECT_EQ(reader.status().errorCode(), RWDBStatus::kInvalidUsage);
}

// The parameter is the number of rows in the table.
class RwdbBulkReadTest : public RwdbTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RwdbBulkReadTest, FetchesAtMostTheBufferSizePerCall) {
    const size_t rows = GetParam();
    FillNumbers(rows);
    const RWDBResult result = conn_.executeSql("select id, txt from #n order by id");
    ASSERT_TRUE(result.status().isValid()) << result.status().message();
    RWDBBulkReader reader = result.table().bulkReader(conn_);
    RWDBTBuffer<int> ids(kFetch);
    RWDBTBuffer<RWCString> texts(kFetch);
    reader << ids << texts;
    ASSERT_TRUE(reader.isValid()) << reader.status().message();

    std::vector<size_t> fetches;
    size_t next_id = 0;
    // n starts at 1 so that the loop is entered, and the body runs once more for the fetch that
    // returns 0. That closing 0 is recorded and compared as well.
    for (size_t n = 1; n != 0;) {
        n = reader();
        fetches.push_back(n);
        // next_id runs on from one fetch to the next while i starts again, so a row lost or
        // repeated at the border of two fetches shows at once.
        for (size_t i = 0; i < n; ++i, ++next_id) {
            ASSERT_EQ(ids[i], static_cast<int>(next_id));
            EXPECT_FALSE(ids.isNull(i));
            EXPECT_EQ(texts.isNull(i), next_id % 10 == 0);
            // A NULL text leaves an empty string in its place, not the text of the row that stood
            // there in the fetch before.
            EXPECT_EQ(texts[i].std(), next_id % 10 == 0 ? "" : "t" + std::to_string(next_id));
        }
    }
    // The fetches are full until the last: 450 rows give 200, 200, 50, 0. Exactly 200 give 200, 0,
    // with no extra short fetch, and an empty table gives the single 0.
    std::vector<size_t> expected(rows / kFetch, kFetch);
    if (rows % kFetch != 0) {
        expected.push_back(rows % kFetch);
    }
    expected.push_back(0);
    EXPECT_EQ(fetches, expected);
    EXPECT_TRUE(reader.status().isValid()) << reader.status().message();
}

INSTANTIATE_TEST_SUITE_P(Rows, RwdbBulkReadTest, ::testing::Values(0, 199, 200, 201, 450));

TEST_F(RwdbTest, BulkReaderGivesNullIntsAsZero) {
    Run("create table #z(i int)");
    Run("insert into #z values(NULL)");
    RWDBTBuffer<int> values(4);
    // Set beforehand to show that a NULL overwrites the entry with 0 and does not merely mark it.
    values[0] = 99;
    RWDBBulkReader reader = conn_.executeSql("select i from #z").table().bulkReader(conn_);
    reader << values;
    ASSERT_EQ(reader(), 1u);
    EXPECT_EQ(values[0], 0);
    EXPECT_TRUE(values.isNull(0));
}

// A statement without a result set has no rows to bind buffers to: its bulk
// reader is invalid, while a select without rows reads as an empty answer.
TEST_F(RwdbTest, BulkReaderOfAStatementWithoutAResultSetIsInvalid) {
    Run("create table #z(i int)");
    // The empty text and the lone comment are no statements, yet count as success without a result
    // set. On PostgreSQL they come back as an empty query, for which Execute returns no cursor and
    // a good status.
    for (const char* sql : {"insert into #z values(1)", "delete from #z where i = 2", "",
                            "/* no statement */", "select i from #z where i = 2"}) {
        SCOPED_TRACE(sql);
        const RWDBResult result = conn_.executeSql(sql);
        ASSERT_TRUE(result.status().isValid()) << result.status().message();
        RWDBBulkReader reader = result.table().bulkReader(conn_);
        RWDBTBuffer<int> values(4);
        reader << values;
        // The select is the one case with a result set, though it finds no row, so the start of
        // the text is enough to tell what to expect.
        const bool rows = std::string(sql).rfind("select", 0) == 0;
        EXPECT_EQ(reader.isValid(), rows);
        // Both kinds give 0 rows. isValid and the status are what keep 'no rows' apart from
        // 'nothing to read'.
        EXPECT_EQ(reader(), 0u);
        EXPECT_EQ(reader.status().errorCode(), rows ? 0 : RWDBStatus::kInvalidUsage);
    }
}

// The parameter is the number of rows inserted by a single execute.
class RwdbBulkInsertTest : public RwdbTest, public ::testing::WithParamInterface<size_t> {};

TEST_P(RwdbBulkInsertTest, InsertsEveryRowInOneOperation) {
    const size_t rows = GetParam();
    FillNumbers(rows);
    // count(txt) passes over NULLs, so it gives rows - (rows + 9) / 10: 90000 for 100000 rows, 1
    // for two rows, 0 for one. The distinct ids show that no row went in twice in place of
    // another.
    const std::vector<Cell> counts = Column(
        "select count(*) from #n union all select count(txt) from #n "
        "union all select count(distinct id) from #n");
    EXPECT_EQ(counts,
              (std::vector<Cell>{std::to_string(rows), std::to_string(rows - (rows + 9) / 10),
                                 std::to_string(rows)}));
}

// 100000 rows make over a megabyte of COPY text, far beyond the 256 KiB of one chunk, so rows are
// sent in several pieces. The small counts go out in the piece sent for the last row.
INSTANTIATE_TEST_SUITE_P(Rows, RwdbBulkInsertTest, ::testing::Values(0, 1, 2, 100000));

// Autovacuum never analyses temp tables; without statistics the planner takes
// a long id list for a few hundred rows and loops over it. Short lists, where
// that loop is right anyway, go without (reltuples -1: never analysed).
TEST_F(RwdbTest, BulkInsertGivesLongTempTablesStatistics) {
    if (!postgres()) {
        GTEST_SKIP() << "PostgreSQL only";
    }
    // 4999 and 5000 stand on the two sides of kAnalyzeRows in bulk_insert.cpp. Moving that limit
    // means moving these and the 5000 in the expectation.
    for (const size_t rows : {size_t{4999}, size_t{5000}, size_t{20000}}) {
        FillNumbers(rows);
        // '#n' inside the literal stays as it is and is also the table's real name on the server.
        // That the temp table is quoted under its own name is what lets BulkInsert recognise it
        // too.
        EXPECT_EQ(Column("select cast(reltuples as int) from pg_class where relname = '#n'"),
                  (std::vector<Cell>{rows < 5000 ? "-1" : std::to_string(rows)}))
            << rows;
        // FillNumbers creates the table again in the next turn, and the lookup by name has to find
        // a single entry.
        Run("drop table #n");
    }
}

TEST_F(RwdbTest, BulkInsertKeepsAwkwardTextIntact) {
    // The text of a backslash and an N is COPY's own sign for NULL. It comes through as text
    // because the backslash is doubled on the way out. Tab, newline and carriage return would
    // otherwise end the field or the row.
    const std::vector<std::string> texts = {"tab\there", "new\nline", "back\\slash", "\\N",
                                            "it's",      "\"dq\"",    "cr\rx",       "",
                                            "\xC3\xA9",  "\tlead",    "trail\n",     "\\\t\r\n\\"};
    Run("create table #a(k int, v varchar(20))");
    RWDBTBuffer<int> keys(texts.size());
    RWDBTBuffer<RWCString> values(texts.size());
    for (size_t i = 0; i < texts.size(); ++i) {
        // The keys give the texts an order to be read back in, whatever order the table returns
        // them in.
        keys[i] = static_cast<int>(i);
        values[i] = texts[i];
    }
    RWDBBulkInserter inserter = database_.table("#a").bulkInserter(conn_);
    inserter << keys << values;
    ASSERT_TRUE(inserter.isValid());
    ASSERT_TRUE(inserter.execute(texts.size()).status().isValid());
    // Every expected cell holds a value: the empty text has to come back as '' and not as NULL.
    std::vector<Cell> expected(texts.begin(), texts.end());
    EXPECT_EQ(Column("select v from #a order by k"), expected);
}

TEST_F(RwdbTest, BulkInsertIntoQualifiedTable) {
    Run("create table zemdb..ids(id int)");
    RWDBTBuffer<int> ids(3);
    ids[0] = 1;
    ids[1] = -2;
    // The third entry is given no number, just the null mark. That mark alone decides what is
    // sent.
    ids.setNull(2);
    RWDBBulkInserter inserter = database_.table("zemdb..ids").bulkInserter(conn_);
    inserter << ids;
    ASSERT_TRUE(inserter.execute(3).status().isValid());
    EXPECT_EQ(Column("select id from zemdb..ids order by id"),
              postgres() ? (std::vector<Cell>{"-2", "1", std::nullopt})
                         : (std::vector<Cell>{std::nullopt, "-2", "1"}));
    // A named table also reads as a whole.
    RWDBReader reader = database_.table("zemdb..ids").reader(conn_);
    int rows = 0;
    while (reader()) {
        ++rows;
    }
    EXPECT_EQ(rows, 3);
    EXPECT_TRUE(reader.status().isValid()) << reader.status().message();
}

TEST_F(RwdbTest, BulkInsertRefusesWhatItCannotDo) {
    Run("create table #b(id int)");
    RWDBTBuffer<int> ids(2);
    {
        // No buffer is bound, so there is no column to insert, which is a mistake of the caller
        // and not of the server.
        RWDBBulkInserter unbound = database_.table("#b").bulkInserter(conn_);
        EXPECT_EQ(unbound.execute(1).status().errorCode(), RWDBStatus::kInvalidUsage);
    }
    {
        RWDBBulkInserter inserter = database_.table("#b").bulkInserter(conn_);
        inserter << ids;
        // The buffer has room for two rows. Without the check the third would be read from beyond
        // its end.
        EXPECT_EQ(inserter.execute(3).status().errorCode(), RWDBStatus::kInvalidUsage);
    }
    {
        RWDBBulkInserter missing = database_.table("#nope").bulkInserter(conn_);
        missing << ids;
        // Neither the name nor the binding is checked against the database before this: the
        // missing table comes out when the insert runs, with the backend's own text.
        const RWDBStatus status = missing.execute(2).status();
        EXPECT_EQ(status.errorCode(), RWDBStatus::kServerError);
        EXPECT_NE(status.message(), "");
    }
    // The table of a query's result has no name to insert into, so its inserter is invalid before
    // anything is bound.
    EXPECT_FALSE(conn_.executeSql("select 1").table().bulkInserter(conn_).isValid());
    // None of the refused calls left a row behind, and the connection still answers.
    EXPECT_EQ(Column("select count(*) from #b"), std::vector<Cell>{"0"});
}

TEST_F(RwdbTest, TextLongerThanTheColumnIsTheBackendsBusiness) {
    Run("create table #v(c varchar(255))");
    // 300 characters against a column of 255.
    const std::string long_text(300, 'x');
    const RWDBStatus direct =
        conn_.executeSql("insert into #v values('" + long_text + "')").status();
    RWDBTBuffer<RWCString> values(2);
    // A row that fits goes first, so that PostgreSQL's count of 0 shows it was taken back together
    // with the long one.
    values[0] = "short";
    values[1] = long_text;
    RWDBBulkInserter inserter = database_.table("#v").bulkInserter(conn_);
    inserter << values;
    const RWDBStatus bulk = inserter.execute(2).status();
    if (postgres()) {
        // PostgreSQL rejects, and the bulk insert goes in as a whole or not at all.
        EXPECT_EQ(direct.errorCode(), RWDBStatus::kServerError);
        EXPECT_NE(direct.message().find("too long"), std::string::npos) << direct.message();
        EXPECT_FALSE(bulk.isValid());
        EXPECT_EQ(Column("select count(*) from #v"), std::vector<Cell>{"0"});
    } else {
        // SQLite keeps the whole text.
        EXPECT_TRUE(direct.isValid()) << direct.message();
        EXPECT_TRUE(bulk.isValid()) << bulk.message();
        EXPECT_EQ(Column("select max(length(c)) from #v"), std::vector<Cell>{"300"});
    }
}

TEST_F(RwdbTest, FailuresReportTheBackendsText) {
    struct Failure {
        const char* tsql;
        const char* sqlite_text;
        const char* postgres_text;
    };
    // The quoted name is there for SQLite, which can read an unknown name in double quotes as a
    // text. It has to be an error as it is on PostgreSQL, or a misspelled column would quietly
    // become a constant.
    const Failure failures[] = {
        {"selec 1", "syntax error", "syntax error"},
        {"select x from zemdb..no_such_table", "no such table", "does not exist"},
        {"select 1; select 2", "one statement", "one statement"},
        {"select \"no_such_name\"", "no such column", "does not exist"},
    };
    for (const Failure& f : failures) {
        const RWDBResult result = conn_.executeSql(f.tsql);
        EXPECT_NE(result.status().errorCode(), 0) << f.tsql;
        // The two backends word the same failure differently, so a fragment of each one's message
        // is looked for.
        const std::string text = postgres() ? f.postgres_text : f.sqlite_text;
        EXPECT_NE(result.status().message().find(text), std::string::npos)
            << f.tsql << ": " << result.status().message();
        RWDBBulkReader bulk = result.table().bulkReader(conn_);
        // A reader made from a failed statement is invalid and gives 0 rows, and must not be taken
        // for an empty answer.
        EXPECT_FALSE(bulk.isValid());
        EXPECT_EQ(bulk(), 0u);
        // The connection stays usable.
        EXPECT_EQ(Column("select 1"), std::vector<Cell>{"1"});
    }
    // A connection made without a database reports its state through the status like a lost one,
    // so callers need no check of their own before the call.
    EXPECT_EQ(RWDBConnection().executeSql("select 1").status().errorCode(),
              RWDBStatus::kNotConnected);
}

TEST_F(RwdbTest, OpeningAnUnreachableDatabaseGivesAnInvalidOne) {
    const commdb::test::ServerInfo& i = db_->info();
    // The message has to name the unknown server type, which is all the caller has to find the
    // mistake with.
    const RWDBDatabase unknown = RWDBManager::database("oracle", i.serviceName, "", "", i.dbInfo);
    EXPECT_FALSE(unknown.isValid());
    EXPECT_NE(unknown.status().message().find("oracle"), std::string::npos);
    const RWDBDatabase missing =
        RWDBManager::database(i.lib, i.serviceName, i.user, i.password, "no_such_db");
    EXPECT_FALSE(missing.isValid());
    EXPECT_NE(missing.status().errorCode(), 0);
    EXPECT_NE(missing.status().message(), "");
    // A database that failed to open still hands out connection objects. They are invalid and
    // carry a status.
    EXPECT_FALSE(missing.connection().isValid());
    // The server type is not case-sensitive.
    std::string upper = i.lib;
    for (char& c : upper) {
        // toupper takes the value of an unsigned char. A plain char may be negative, which would
        // be outside what it accepts.
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    EXPECT_TRUE(
        RWDBManager::database(upper, i.serviceName, i.user, i.password, i.dbInfo).isValid());
}

TEST_F(RwdbTest, FetchFailureInMidStreamIsNeverAShortEnd) {
    // abs() of the smallest bigint overflows on both backends, at the fifth row
    // (no ORDER BY, which would compute every value before the first row).
    Run("create table #m(id int, v bigint)");
    // Rows 1 to 4 hold small negative numbers whose abs() is fine. Row 5 is the smallest bigint,
    // whose positive counterpart does not fit, and row 6 shows that reading does not go on past
    // the error.
    for (int id = 1; id <= 4; ++id) {
        Run("insert into #m values(" + std::to_string(id) + ", " + std::to_string(-id) + ")");
    }
    Run("insert into #m values(5, -9223372036854775808)");
    Run("insert into #m values(6, 6)");
    const std::string sql = "select abs(v) from #m";

    RWDBResult result = conn_.executeSql(sql);
    // The statement succeeds, since its first row arrives before the bad one is computed. The
    // failure belongs to a later fetch, and the reader's status is where it shows.
    ASSERT_TRUE(result.status().isValid()) << result.status().message();
    RWDBReader reader = result.table().reader();
    int rows = 0;
    while (reader()) {
        ++rows;
    }
    // The four good rows are handed out one by one. The fifth call gives no row, and the status
    // alone tells this from the real end.
    EXPECT_EQ(rows, 4);
    EXPECT_EQ(reader.status().errorCode(), RWDBStatus::kServerError);

    RWDBBulkReader bulk = conn_.executeSql(sql).table().bulkReader(conn_);
    RWDBTBuffer<int> values(kFetch);
    bulk << values;
    // The four good rows and the error fall into the same fetch of up to 200. It reports 0 rows,
    // so a caller that looks at the count first does not take part of an answer for the whole.
    EXPECT_EQ(bulk(), 0u);
    EXPECT_FALSE(bulk.status().isValid());
    EXPECT_EQ(Column("select 1"), std::vector<Cell>{"1"});
}

TEST_F(RwdbTest, NewStatementClosesThePreviousResult) {
    FillNumbers(3000);  // more than one would drain before cancelling
    RWDBReader first = conn_.executeSql("select id from #n order by id").table().reader();
    ASSERT_NE(first(), nullptr);
    // The first result is closed with more than 256 rows unread, so PostgreSQL is asked to cancel
    // it. The right count shows that the cancel did not reach this statement instead.
    EXPECT_EQ(Column("select count(*) from #n"), std::vector<Cell>{"3000"});
    EXPECT_EQ(first(), nullptr);
    // The reader's rows were cut off, not used up. kResultClosed tells the caller so, where a
    // plain end would hide the missing 2999 rows.
    EXPECT_EQ(first.status().errorCode(), RWDBStatus::kResultClosed);
    // A result read to its end is not spoiled by the next statement.
    RWDBReader done = conn_.executeSql("select 1").table().reader();
    ASSERT_NE(done(), nullptr);
    // The call that returns null has reached the end, and that outcome is final. Without it the
    // next statement would close the result early, as above.
    ASSERT_EQ(done(), nullptr);
    Run("select 2");
    EXPECT_TRUE(done.status().isValid());
}

TEST_F(RwdbTest, InjectedFaultsFailLikeRealOnes) {
    FillNumbers(5);
    // A look at the message as well as the status, so that a real failure is not mistaken for the
    // injected one.
    auto injected = [](const RWDBStatus& status) {
        return !status.isValid() && status.message().find("injected fault") != std::string::npos;
    };
    {
        // This switch stays on until it is turned off, and covers the first open, further
        // connections and reconnects alike.
        rwdb::fault::FailOpen(true);
        const commdb::test::ServerInfo& i = db_->info();
        EXPECT_TRUE(injected(
            RWDBManager::database(i.lib, i.serviceName, i.user, i.password, i.dbInfo).status()));
        EXPECT_TRUE(injected(database_.connection().status()));
        RWDBConnection reopened = database_.connection();
        EXPECT_FALSE(reopened.Reconnect());
        rwdb::fault::FailOpen(false);
        EXPECT_TRUE(database_.connection().isValid());
    }
    {
        // The number counts statements from here: the first runs, the second fails, and the third
        // runs again without the switch being turned off.
        rwdb::fault::FailStatement(2);
        EXPECT_TRUE(conn_.executeSql("select 1").status().isValid());
        const RWDBResult failed = conn_.executeSql("select 1");
        EXPECT_TRUE(injected(failed.status()));
        EXPECT_EQ(failed.status().errorCode(), RWDBStatus::kServerError);
        EXPECT_TRUE(conn_.executeSql("select 1").status().isValid());
    }
    {
        // Counts fetched rows: two arrive and the third fetch fails.
        rwdb::fault::FailFetch(3);
        RWDBReader reader = conn_.executeSql("select id from #n order by id").table().reader();
        EXPECT_NE(reader(), nullptr);
        EXPECT_NE(reader(), nullptr);
        EXPECT_EQ(reader(), nullptr);
        EXPECT_TRUE(injected(reader.status()));

        // The switch above has been used up and is set again. Two rows are read before the
        // failure, but the bulk fetch reports 0, just as it does for a real error in mid-stream.
        rwdb::fault::FailFetch(3);
        RWDBBulkReader bulk = conn_.executeSql("select id from #n").table().bulkReader(conn_);
        RWDBTBuffer<int> ids(kFetch);
        bulk << ids;
        EXPECT_EQ(bulk(), 0u);
        EXPECT_TRUE(injected(bulk.status()));
    }
    {
        rwdb::fault::FailBulkInsert(true);
        RWDBTBuffer<int> ids(2);
        RWDBTBuffer<RWCString> texts(2);
        RWDBBulkInserter inserter = database_.table("#n").bulkInserter(conn_);
        inserter << ids << texts;
        EXPECT_TRUE(injected(inserter.execute(2).status()));
        rwdb::fault::FailBulkInsert(false);
        // Still the five rows from the start: the failed insert added nothing.
        EXPECT_EQ(Column("select count(*) from #n"), std::vector<Cell>{"5"});
    }
    {
        // An exception instead of a status, again on the second statement. The connection has to
        // be usable afterwards.
        rwdb::fault::ThrowOnStatement(2);
        EXPECT_NO_THROW(conn_.executeSql("select 1"));
        EXPECT_THROW(conn_.executeSql("select 1"), std::runtime_error);
        EXPECT_TRUE(conn_.executeSql("select 1").status().isValid());
    }
}

TEST_F(RwdbTest, ReconnectGivesAFreshSession) {
    Run("create table #gone(c int)");
    EXPECT_TRUE(conn_.IsAlive());
    ASSERT_TRUE(conn_.Reconnect()) << conn_.status().message();
    EXPECT_TRUE(conn_.IsAlive());
    // The temp table belonged to the old session and is gone with it, although conn_ is the same
    // object.
    EXPECT_FALSE(conn_.executeSql("select c from #gone").status().isValid());
    // The conversion needs what the kit does on a new session, so a reconnect has to include the
    // set-up and not just the connection.
    EXPECT_EQ(Column("select convert(int, ' 3')"), std::vector<Cell>{"3"});
}

// Statements that differ only in their literals (on SQLite, one kept
// statement with the literals bound) each give their own answer, and literals
// that are no values keep their meaning.
TEST_F(RwdbTest, StatementsDifferingInLiteralsGiveTheirOwnRows) {
    Run("create table #lit(id int, txt varchar(20))");
    Run("insert into #lit values (1, 'abc'), (2, 'a_c'), (3, 'it''s'), (4, 'xbz'), (5, NULL)");
    // The second round meets the statements the first one has left behind, so literals bound in
    // the first round must not show up in the answers of the second.
    for (int round = 0; round < 2; ++round) {
        for (int id = 1; id <= 5; ++id) {
            EXPECT_EQ(Column("select id from #lit where id = " + std::to_string(id)),
                      std::vector<Cell>{std::to_string(id)});
        }
        EXPECT_EQ(Column("select id from #lit where txt = 'it''s'"), std::vector<Cell>{"3"});
        EXPECT_EQ(Column("select id from #lit where txt like 'a%' order by 1"),
                  (std::vector<Cell>{"1", "2"}));
        // The patterns differ in where the % stands, which changes how a search may be done. A
        // statement kept from one pattern may not carry that choice over to the next.
        EXPECT_EQ(Column("select id from #lit where txt like '%z' order by 1"),
                  std::vector<Cell>{"4"});
        EXPECT_EQ(Column("select id from #lit where txt like 'i%s'"), std::vector<Cell>{"3"});
        // An ordinal names a column, a length is part of a type.
        EXPECT_EQ(Column("select txt, id from #lit where id in (1, 4) order by 2 desc"),
                  (std::vector<Cell>{"xbz", "abc"}));
        // PostgreSQL cuts the text to the length in the type, SQLite ignores that length. If the 2
        // were treated as a value to bind, the type would be broken.
        EXPECT_EQ(Column("select cast(txt as varchar(2)) from #lit where id = 4"),
                  std::vector<Cell>{postgres() ? "xb" : "xbz"});
        // Ids 2 and 3 fit. 1 = 1 is the same for each row and makes one group; the numbers in it
        // stand in an expression, unlike the ordinal in the order by above.
        EXPECT_EQ(Column("select count(*) from #lit where id > 1 and id < 4 group by 1 = 1"),
                  std::vector<Cell>{"2"});
    }
    // The same text once the table under it changed.
    Run("drop table #lit");
    // The same name with another second column. What was kept for the old table has to be prepared
    // anew: the id query must work, and the one that names txt must fail instead of answering from
    // before.
    Run("create table #lit(id int, other int)");
    Run("insert into #lit values (1, 10)");
    EXPECT_EQ(Column("select id from #lit where id = 1"), std::vector<Cell>{"1"});
    EXPECT_FALSE(conn_.executeSql("select id from #lit where txt = 'abc'").status().isValid());
}

// IsAlive looks at the files at most every 100 ms: a file replaced under an
// open session is seen soon after, whatever the leases did meanwhile.
TEST_F(RwdbTest, ReplacedFileIsSeenWithinTheCheckInterval) {
    if (postgres()) {
        GTEST_SKIP() << "only an embedded database has files to replace";
    }
    const std::string path = db_->info().serviceName + "/zemdb.db";
    // The session has looked at its files now, so a change seen later is a change against this
    // state.
    ASSERT_TRUE(conn_.IsAlive());
    // A copy under the same name: a new file, the same content.
    std::filesystem::copy_file(path, path + ".next");
    // The rename replaces the name in one step, so the path never points at half a file. The open
    // session still has the old file, and nothing but a look at the path can reveal the change.
    std::filesystem::rename(path + ".next", path);
    const auto replaced = std::chrono::steady_clock::now();
    bool seen = false;
    // Asked every 5 ms, far more often than the files are looked at, to show that frequent calls
    // do not put the look off. Two seconds leave room for a slow machine.
    while (!seen && std::chrono::steady_clock::now() - replaced < std::chrono::seconds(2)) {
        seen = !conn_.IsAlive();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_TRUE(seen);
    ASSERT_TRUE(conn_.Reconnect()) << conn_.status().message();
    EXPECT_TRUE(conn_.IsAlive());
    EXPECT_EQ(Column("select convert(int, '5')"), std::vector<Cell>{"5"});
}

// What one lease may leave on a session, and what the next lease finds.
TEST_F(RwdbTest, RestoreSessionUndoesWhatALeaseLeft) {
    struct Case {
        const char* name;
        bool postgres_only;
        std::vector<const char*> left;  // may fail: a failed query leaves things too
        const char* redo;               // must work again after the restore, or null
        const char* check;
        Cell expected;
    };
    // The groups are open or failed transactions, temp tables left behind, and session settings.
    // Settings are changed both by statement and by function, since a check of the statement's
    // text would miss the second.
    const Case cases[] = {
        {"open_transaction",
         false,
         {"begin", "insert into zemdb..kept values(1)"},
         nullptr,
         "select count(*) from zemdb..kept",
         "0"},
        {"failed_transaction", true, {"begin", "select 1/0"}, nullptr, "select 1", "1"},
        {"temp_table_of_a_failed_query",
         false,
         {"create table #left(c int)", "insert into #left values(1)", "select nope from #left"},
         "create table #left(c int)",
         "select count(*) from #left",
         "0"},
        {"temp_table_in_open_transaction",
         false,
         {"begin", "create table #inside(c int)"},
         "create table #inside(c int)",
         "select count(*) from #inside",
         "0"},
        {"escaping_off",
         true,
         {"set standard_conforming_strings = off"},
         nullptr,
         "select 'a\\b'",
         "a\\b"},
        {"escaping_off_by_function",
         true,
         {"select set_config('standard_conforming_strings', 'off', false)"},
         nullptr,
         "select 'a\\b'",
         "a\\b"},
        {"client_encoding",
         true,
         {"set client_encoding = 'LATIN1'"},
         nullptr,
         "select length('\xC3\xA9')",
         "1"},
        // SQLite's own settings (PostgreSQL refuses both statements).
        {"like_case_insensitive",
         false,
         {"PRAGMA case_sensitive_like = OFF"},
         nullptr,
         "select count(*) from zemdb..kept where 'A' like 'a'",
         "0"},
        {"database_detached",
         false,
         {"DETACH DATABASE zemdb"},
         nullptr,
         "select count(*) from zemdb..kept",
         "0"},
    };
    // Made once and meant to stay empty for the whole list. The insert of the first case has to be
    // rolled back, or that case's own count would not be 0.
    Run("create table zemdb..kept(id int)");
    for (const Case& c : cases) {
        if (c.postgres_only && !postgres()) {
            continue;
        }
        SCOPED_TRACE(c.name);
        for (const char* sql : c.left) {
            // The status is ignored on purpose: 'select 1/0' is there to fail, and a statement one
            // backend does not know simply leaves nothing to undo.
            conn_.executeSql(sql);
        }
        ASSERT_TRUE(conn_.RestoreSession()) << conn_.status().message();
        if (c.redo) {
            // Creating the table again works when the old one is really gone. This proves more
            // than the count after it, which an emptied table would pass too.
            Run(c.redo);
        }
        EXPECT_EQ(Column(c.check), std::vector<Cell>{c.expected});
    }
    // Nothing left to undo: still fine, and the statements after it run.
    EXPECT_TRUE(conn_.RestoreSession());
    EXPECT_TRUE(conn_.RestoreSession());
    EXPECT_EQ(Column("select 1"), std::vector<Cell>{"1"});
}

// PostgreSQL only from here: the server is a separate process.

TEST_F(RwdbTest, StatementEndedByTheServerReportsNotConnected) {
    if (!postgres()) {
        GTEST_SKIP() << "an embedded database has no server to end a statement";
    }
    // A session cannot be ended from itself while it waits for rows, so a second one does it.
    // conn_ is left out of it.
    RWDBConnection admin = database_.connection();
    auto terminate = [&](const std::string& pid) {
        Run(admin, "select pg_terminate_backend(" + pid + ")");
    };
    {
        // In mid-stream: rows arrive one by one, then the session ends.
        RWDBConnection conn = database_.connection();
        // The session's process number on the server, asked for beforehand because the connection
        // is busy once the statement runs.
        const std::string pid = *Column(conn, "select pg_backend_pid()").at(0);
        // 3000 rows at 10 ms each take about 30 seconds, so the statement is still running when
        // the session is ended after the first rows.
        RWDBReader reader =
            conn.executeSql("select g, pg_sleep(0.01) from generate_series(1, 3000) g")
                .table()
                .reader();
        ASSERT_NE(reader(), nullptr) << reader.status().message();
        terminate(pid);
        // Rows that had already arrived may still be handed out. However many they are, the loop
        // has to end with kNotConnected and not with a plain end.
        while (reader()) {
        }
        EXPECT_EQ(reader.status().errorCode(), RWDBStatus::kNotConnected)
            << reader.status().message();
    }
    {
        // Before its first row.
        RWDBConnection conn = database_.connection();
        const std::string pid = *Column(conn, "select pg_backend_pid()").at(0);
        // executeSql waits for the first row and blocks this thread, so the session has to be
        // ended from another one. admin belongs to that thread until it is joined.
        std::thread killer([&] {
            const std::string sleeping =
                "select count(*) from pg_stat_activity where pid = " + pid +
                " and wait_event = 'PgSleep'";
            // Waits until the server shows the statement sleeping, for up to 500 times 10 ms.
            // Ended sooner, the session might be idle and the failure would be that of a
            // connection already lost.
            for (int i = 0; i < 500 && Column(admin, sleeping) != std::vector<Cell>{"1"}; ++i) {
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            terminate(pid);
        });
        const RWDBStatus status = conn.executeSql("select pg_sleep(30)").status();
        // The thread uses variables of this block by reference, so it has to be finished before
        // they go.
        killer.join();
        EXPECT_EQ(status.errorCode(), RWDBStatus::kNotConnected) << status.message();
    }
}

TEST_F(RwdbTest, KilledServerSessionIsSeenAndRepaired) {
    if (!postgres()) {
        GTEST_SKIP() << "an embedded database has no server session to kill";
    }
    const std::vector<Cell> pid = Column("select pg_backend_pid()");
    ASSERT_EQ(pid.size(), 1u);
    RWDBConnection admin = database_.connection();
    Run(admin, "select pg_terminate_backend(" + *pid[0] + ")");
    const std::string gone = "select count(*) from pg_stat_activity where pid = " + *pid[0];
    // Being told to end and having ended are two things. This waits up to 2 seconds for the
    // session to disappear from the server's list, so that the next check does not race with it.
    for (int i = 0; i < 200 && Column(admin, gone) != std::vector<Cell>{"0"}; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The server's goodbye is in the socket before it forgets the session.
    EXPECT_FALSE(conn_.IsAlive());
    // The lost session is not replaced behind the caller's back, which would silently lose temp
    // tables and settings. Reconnect is an explicit step.
    EXPECT_FALSE(conn_.executeSql("select 1").status().isValid());
    ASSERT_TRUE(conn_.Reconnect()) << conn_.status().message();
    EXPECT_TRUE(conn_.IsAlive());
    EXPECT_EQ(Column("select convert(int, '8')"), std::vector<Cell>{"8"});
}

TEST_F(RwdbTest, PasswordWithQuotesAndBlanksWorksAndNeverShows) {
    if (!postgres()) {
        GTEST_SKIP() << "SQLite takes no password";
    }
    // Quotes of both kinds, a blank, a semicolon and a backslash: each would break a connection
    // string that was put together without quoting.
    const std::string password = "p4ss 'wo\"rd' ;\\ x";
    commdb::test::TestRole role(*db_, password);
    const commdb::test::ServerInfo& i = role.info();
    RWDBDatabase good = RWDBManager::database(i.lib, i.serviceName, i.user, i.password, i.dbInfo);
    ASSERT_TRUE(good.isValid()) << good.status().message();
    RWDBConnection conn = good.connection();
    ASSERT_TRUE(conn.isValid()) << conn.status().message();
    // Shows that the session runs as the test role, so the password was really used and not some
    // other way in.
    EXPECT_EQ(Column(conn, "select current_user"), std::vector<Cell>{role.name()});

    const std::string wrong = "wr0ng 'pass\" word";
    RWDBDatabase bad = RWDBManager::database(i.lib, i.serviceName, i.user, wrong, i.dbInfo);
    EXPECT_FALSE(bad.isValid());
    // The messages come from the refused open, from a connection of that database, from a failing
    // statement, and from one whose text holds the password. In the last, the quote in the
    // password ends the literal early, so the server complains about text around it.
    std::vector<std::string> messages = {
        bad.status().message(), bad.connection().status().message(),
        conn.executeSql("selec 1").status().message(),
        conn.executeSql("select '" + password + "'x").status().message()};
    // Makes sure that the refusal is about the password. A failure for another reason would say
    // nothing about what such a message shows.
    EXPECT_NE(messages[0].find("password authentication failed"), std::string::npos) << messages[0];
    for (const std::string& m : messages) {
        EXPECT_EQ(m.find(password), std::string::npos) << m;
        EXPECT_EQ(m.find(wrong), std::string::npos) << m;
        // The first word alone as well: a message that cut the password at its quote would pass
        // the whole comparison and still show part of it.
        EXPECT_EQ(m.find("wr0ng"), std::string::npos) << m;
    }
}

}  // namespace

namespace {

using std::chrono::milliseconds;
using Clock = std::chrono::steady_clock;

TEST(ScopedDeadlineTest, NestedScopesKeepTheEarliestAndTightenNarrowsTheInnermost) {
    const auto now = Clock::now();
    EXPECT_EQ(rwdb::ScopedDeadline::Current(), rwdb::Deadline::max());
    // With no scope open there is nothing to narrow. If this left a mark behind, it would bound
    // whatever the thread did next.
    rwdb::ScopedDeadline::Tighten(now);  // outside every scope: nothing
    EXPECT_EQ(rwdb::ScopedDeadline::Current(), rwdb::Deadline::max());
    {
        // A scope without a time sets no bound by itself, but gives Tighten something to work on.
        rwdb::ScopedDeadline call;
        EXPECT_EQ(rwdb::ScopedDeadline::Current(), rwdb::Deadline::max());
        {
            rwdb::ScopedDeadline inner(now + std::chrono::seconds(2));
            rwdb::ScopedDeadline later(now + std::chrono::seconds(5));
            // The scope opened last asks for 5 seconds, but the one around it allows 2, and an
            // inner scope cannot lengthen an outer bound.
            EXPECT_EQ(rwdb::ScopedDeadline::Current(), now + std::chrono::seconds(2));
        }
        // The two inner scopes are closed, so their 2 seconds no longer count and the 3 seconds
        // apply to the outer scope. They go with it at the end of the block.
        rwdb::ScopedDeadline::Tighten(now + std::chrono::seconds(3));
        EXPECT_EQ(rwdb::ScopedDeadline::Current(), now + std::chrono::seconds(3));
    }
    EXPECT_EQ(rwdb::ScopedDeadline::Current(), rwdb::Deadline::max());
}

// A connection's deadline ends a statement that has no query timeout; the
// connection is usable again after a reconnect.
TEST_F(RwdbTest, ConnectionDeadlineEndsAStatementWithoutATimeout) {
    // Counts far enough to run well past the deadline, and gives its single row at the very end,
    // so no row comes in between.
    const std::string slow =
        "with recursive n(i) as (select 1 union all select i + 1 from n where i < 2000000000) "
        "select count(*) from n";
    const auto start = Clock::now();
    // A deadline is a point in time, not a duration per statement: it is taken from start, before
    // the statement is sent.
    conn_.SetDeadline(start + milliseconds(300));
    RWDBReader reader = conn_.executeSql(slow).table().reader();
    // The timeout can come out of the statement itself or out of the first fetch. After this call
    // the reader has it in either case.
    reader();
    const auto took = Clock::now() - start;
    EXPECT_EQ(reader.status().errorCode(), RWDBStatus::kNotConnected) << reader.status().message();
    EXPECT_NE(reader.status().message().find("timed out"), std::string::npos);
    // Not before the deadline, and not long after it: the upper bound leaves room for cancelling
    // on the server and for a slow machine.
    EXPECT_GE(took, milliseconds(300));
    EXPECT_LT(took, milliseconds(2500));
    // The old deadline has passed, so it is lifted before the reconnect and the statement after
    // it, which would otherwise have no time left. On PostgreSQL the timed-out session refuses
    // statements until then.
    conn_.SetDeadline(rwdb::Deadline::max());
    ASSERT_TRUE(conn_.Reconnect()) << conn_.status().message();
    RWDBReader again = conn_.executeSql("select 4").table().reader();
    int four = 0;
    ASSERT_TRUE(again());
    again >> four;
    EXPECT_EQ(four, 4);
}

// Each bulk fetch has the query timeout to itself: a caller that takes its
// time between fetches never times out a later one, and a fetch that waits
// longer than the timeout fails as one, not as a short end.
TEST_F(RwdbTest, EachBulkFetchHasTheQueryTimeoutToItself) {
    constexpr size_t kRows = 6000;  // enough steps per fetch for SQLite to look at its clock
    // Filled before the timeout is set, so that the slow part of the preparation is not bound by
    // it.
    FillNumbers(kRows);
    conn_.SetQueryTimeout(milliseconds(300));
    RWDBBulkReader reader = conn_.executeSql("select id from #n").table().bulkReader(conn_);
    // A third of the rows per fetch makes three full fetches and a last one that returns 0, with a
    // pause after each of the three.
    RWDBTBuffer<int> ids(kRows / 3);
    reader << ids;
    size_t rows = 0;
    while (const size_t n = reader()) {
        rows += n;
        // 400 ms of the caller's own time against a timeout of 300. If the clock ran on between
        // fetches, the second one would already be late.
        std::this_thread::sleep_for(milliseconds(400));
    }
    EXPECT_EQ(rows, kRows);
    EXPECT_TRUE(reader.status().isValid()) << reader.status().message();

    // Rows at once, then one that takes seconds (PostgreSQL sends its rows
    // in blocks, so enough of them that the first ones arrive).
    const std::string slow =
        postgres() ? "select case when g < 2000 then repeat('x', 100) else pg_sleep(5)::text end "
                     "from generate_series(1, 2000) g"
                   : "with recursive n(i) as (select 1 union all select i + 1 from n where i < "
                     "2000000000) select i from n where i < 2000 or i % 200000000 = 0";
    RWDBBulkReader stalled = conn_.executeSql(slow).table().bulkReader(conn_);
    // Room for 4000 rows, more than the quick part of the statement gives, so the fetch has to go
    // on to the slow row instead of returning a full buffer.
    RWDBTBuffer<RWCString> values(kFetch * 20);
    stalled << values;
    const auto start = Clock::now();
    // Some 1999 rows are there before the stall, yet the fetch reports none of them: they are part
    // of an answer that was not finished.
    EXPECT_EQ(stalled(), 0u);
    const auto took = Clock::now() - start;
    EXPECT_EQ(stalled.status().errorCode(), RWDBStatus::kNotConnected)
        << stalled.status().message();
    EXPECT_NE(stalled.status().message().find("timed out"), std::string::npos)
        << stalled.status().message();
    // Well under the 5 seconds PostgreSQL would sleep, so the fetch was ended by its timeout and
    // did not wait the statement out.
    EXPECT_LT(took, milliseconds(2500));
}

}  // namespace
