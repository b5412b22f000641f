/*
 * Checks the SQL translator by comparing text, without opening a database. One table of statements
 * feeds two parameterised tests: the first compares the output for SQLite and for PostgreSQL, the
 * second translates that output again and expects no change. Separate tests cover what the table
 * can't hold: refused statements, NUL bytes, the reported temp table names and the translation of
 * a bare table name. Refused texts stay out of the table because its first test expects an empty
 * error on both backends.
 */
#include "rwdb/dialect.h"

#include <gtest/gtest.h>

namespace rwdb {
namespace {

// tsql and sqlite must not be null: one is turned into a string_view, the other is compared with a
// std::string. Being a C string, tsql also ends at its first NUL, so a NUL byte can't be tested
// through this type.
struct Case {
    const char* tsql;
    const char* sqlite;    // expected on SQLite
    const char* postgres;  // expected on PostgreSQL; nullptr: same as SQLite
};

// A row belongs here only if both backends accept it. The strings are C++ literals, so a doubled
// backslash stands for one. For instance, the pattern a[%]b[_]c[[]d\% becomes a\%b\_c\[d\\% with
// escape '\': each class of one character turns into that character behind a backslash, the
// backslash already there is doubled because it would now escape, and the last % stays a wildcard.
// A range such as [a-c] has no such form, so it goes to MATCH on SQLite and to a regular
// expression on PostgreSQL.
const Case kCases[] = {
    // Qualified names.
    {"select a from zemdb..tbl_Resource", "select a from zemdb.tbl_Resource", nullptr},
    {"select * from zemdb..t a, topodb..TSNode b where a.x = b.y",
     "select * from zemdb.t a, topodb.TSNode b where a.x = b.y", nullptr},
    {"select 1 from zemdb..\"Quoted\"", "select 1 from zemdb.\"Quoted\"", nullptr},
    // Temp tables, the same spelling everywhere.
    {"create table #ids(id int)", "create temp table \"#ids\"(id int)", nullptr},
    {"CREATE  TABLE  #ids (id int)", "CREATE temp  TABLE  \"#ids\" (id int)", nullptr},
    {"insert into #ids values(1)", "insert into \"#ids\" values(1)", nullptr},
    {"select a.id from #ids a join zemdb..t b on a.id = b.id",
     "select a.id from \"#ids\" a join zemdb.t b on a.id = b.id", nullptr},
    {"create index tbl_c_index on #x(c)", "create index tbl_c_index on \"#x\"(c)", nullptr},
    {"create index TSNode_ObjID on topodb..TSNode(ObjID)",
     "create index topodb.TSNode_ObjID on TSNode(ObjID)",
     "create index TSNode_ObjID on topodb.TSNode(ObjID)"},
    {"CREATE UNIQUE INDEX ix ON  zemdb..t (a, b)", "CREATE UNIQUE INDEX zemdb.ix ON  t (a, b)",
     "CREATE UNIQUE INDEX ix ON  zemdb.t (a, b)"},
    {"create index ix on t(c)", "create index ix on t(c)", nullptr},
    // Not a database and a table: left to the general rewriting, and stable.
    {"create index ix on a..b..c(x)", "create index ix on a.b.c(x)", nullptr},
    {"create index ix on x..nvarchar(c)", "create index ix on x.nvarchar(c)", nullptr},
    {"create index ix on x..t", "create index ix on x.t", nullptr},
    {"drop table if exists #x", "drop table if exists \"#x\"", nullptr},
    {"drop table ##glob", "drop table \"##glob\"", nullptr},
    {"select x from t where id in (select id from #tbl_Tmp_DevID)",
     "select x from t where id in (select id from \"#tbl_Tmp_DevID\")", nullptr},
    {"create table zemdb..t(a int)", "create table zemdb.t(a int)", nullptr},
    // PostgreSQL reads '#' as an operator, so a name ends there.
    {"select a#b from t", "select a#b from t", "select a\"#b\" from t"},
    {"select 1 from db..#x", "select 1 from db.\"#x\"", nullptr},
    {"select \"a\"#x", "select \"a\" \"#x\"", nullptr},  // '#' inside a name is the name's
    {"select 1 # 2", "select 1 # 2", nullptr},
    // NVARCHAR.
    {"create table #n(c NVARCHAR(255))", "create temp table \"#n\"(c varchar(255))", nullptr},
    {"create table t(c nvarchar (10))", "create table t(c varchar (10))", nullptr},
    // convert(int, x).
    {"select convert(int, b.value) from t b", "select commdb_toint( b.value) from t b",
     "select pg_temp.commdb_toint( b.value) from t b"},
    {"where CONVERT ( INT , v)=c.DevVersionID", "where commdb_toint( v)=c.DevVersionID",
     "where pg_temp.commdb_toint( v)=c.DevVersionID"},
    {"select convert(int, convert(int, x))", "select commdb_toint( commdb_toint( x))",
     "select pg_temp.commdb_toint( pg_temp.commdb_toint( x))"},
    {"select convert(int, zemdb..t.v) from zemdb..t",
     "select commdb_toint( zemdb.t.v) from zemdb.t",
     "select pg_temp.commdb_toint( zemdb.t.v) from zemdb.t"},
    {"select convert(varchar(10), x)", "select convert(varchar(10), x)", nullptr},
    {"select convert(integer, x)", "select convert(integer, x)", nullptr},
    {"select t.convert(int, x)", "select t.convert(int, x)", nullptr},
    // Literals are left alone, whatever they hold.
    {"select 'zemdb..t #x convert(int, 1) in ()' from t",
     "select 'zemdb..t #x convert(int, 1) in ()' from t", nullptr},
    {"select 'it''s #x' , #y", "select 'it''s #x' , \"#y\"", nullptr},
    {"select '' , 'a..b', #z", "select '' , 'a..b', \"#z\"", nullptr},
    {"select \"odd #name..x\" from t", "select \"odd #name..x\" from t", nullptr},
    {"select \"a\"\"#b\" from t", "select \"a\"\"#b\" from t", nullptr},
    {"select 1 -- zemdb..t #x in ()\nfrom #y", "select 1 -- zemdb..t #x in ()\nfrom \"#y\"",
     nullptr},
    {"select /* #x in () */ 1", "select /* #x in () */ 1", nullptr},
    {"select 'unterminated #x", "select 'unterminated #x", nullptr},
    {"like 'a\\%' escape '\\'", "like 'a\\%' escape '\\'", nullptr},
    // LIKE: a literal without '[' stays (PostgreSQL: no escape character);
    // classes of one plain character take ESCAPE '\'; any other class, or a
    // pattern known only at run time, goes through the kit's function.
    {"where v like 'a%'", "where v like 'a%'", "where v like 'a%' ESCAPE ''"},
    {"where v NOT LIKE 'a\\b_' and x = 1", "where v NOT LIKE 'a\\b_' and x = 1",
     "where v NOT LIKE 'a\\b_' ESCAPE '' and x = 1"},
    {"where v like 'a[%]b[_]c[[]d\\%'", "where v like 'a\\%b\\_c\\[d\\\\%' escape '\\'", nullptr},
    {"where v like 'a[[]x]'", "where v like 'a\\[x]' escape '\\'", nullptr},
    {"where v like 'a[b' escape '!'", "where v like 'a[b' escape '!'", nullptr},
    {"where v like 'it''s [_]'", "where v like 'it''s \\_' escape '\\'", nullptr},
    {"where v like '[a-c]%'", "where v match '[a-c]%'", "where v OPERATOR(pg_catalog.~) '^[a-c]'"},
    {"where v like '%[a-c]'", "where v match '%[a-c]'", "where v OPERATOR(pg_catalog.~) '[a-c]$'"},
    {"where v like '%[a-c]%'", "where v match '%[a-c]%'", "where v OPERATOR(pg_catalog.~) '[a-c]'"},
    {"where v not like '[^a'']_'", "where v not match '[^a'']_'",
     "where v OPERATOR(pg_catalog.!~) '^[^a\\u0027].$'"},
    {"where v like '[x]!%' escape '!'", "where v match '[x]!%' escape '!'",
     "where v OPERATOR(pg_catalog.~) '^[x]\\u0025$'"},
    {"where v like p.x and 1=1", "where v match p.x and 1=1",
     "where v OPERATOR(pg_catalog.~) (SELECT pg_temp.commdb_like_regex((p.x), '')) and 1=1"},
    {"where v like '%' || (select p from zemdb..t where q like '[ab]') escape '!'",
     "where v match '%' || (select p from zemdb.t where q match '[ab]') escape '!'",
     "where v OPERATOR(pg_catalog.~) (SELECT pg_temp.commdb_like_regex(('%' || (select p from "
     "zemdb.t where q OPERATOR(pg_catalog.~) '^[ab]$')), ('!')))"},
    {"where v like case when a = 1 then 'x' else 'y' end or b = 2",
     "where v match case when a = 1 then 'x' else 'y' end or b = 2",
     "where v OPERATOR(pg_catalog.~) (SELECT pg_temp.commdb_like_regex((case when a = 1 then 'x' "
     "else 'y' end), '')) or b = 2"},
    {"select v like 'a' flag, t.like from t", "select v like 'a' flag, t.like from t",
     "select v like 'a' ESCAPE '' flag, t.like from t"},
    {"where v like", "where v like", nullptr},
    // Non-empty IN lists and names that only contain "in".
    {"where id in (1, 2)", "where id in (1, 2)", nullptr},
    {"where id in(select id from #ids)", "where id in(select id from \"#ids\")", nullptr},
    {"select main() from t", "select main() from t", nullptr},
    {"select t.in from t", "select t.in from t", nullptr},
    {"select nvarchar.x, nvarchar..convert from t", "select nvarchar.x, nvarchar.convert from t",
     nullptr},
    {"", "", nullptr},
    {"#", "#", nullptr},
    // Each backend's own quoting and comments: nothing is rewritten inside what
    // the backend reads as a literal or a comment, everything outside is.
    {"select E'\\'', #x --'", "select E'\\'', #x --'", "select E'\\'', \"#x\" --'"},
    {"select e'a\\\\', #x", "select e'a\\\\', \"#x\"", nullptr},
    {"select $$ #x $$, #y", "select $$ \"#x\" $$, \"#y\"", "select $$ #x $$, \"#y\""},
    {"select $t$ it's #x $t$, #y", "select $t$ it's #x $t$, #y", "select $t$ it's #x $t$, \"#y\""},
    {"select $1, 2$$ #x $$", "select $1, 2$$ \"#x\" $$", "select $1, 2$$ #x $$"},
    {"select @$$'$$, #x", "select @$$'$$, #x", "select @$$'$$, \"#x\""},
    {"select /* a /* b */ #x */ #y", "select /* a /* b */ \"#x\" */ \"#y\"",
     "select /* a /* b */ #x */ \"#y\""},
    {"select 1 --c\r#x", "select 1 --c\r#x", "select 1 --c\r\"#x\""},
    {"select [#x], [a..b] from #t", "select [#x], [a..b] from \"#t\"",
     "select [\"#x\"], [a.b] from \"#t\""},
    {"select `#x` from #t", "select `#x` from \"#t\"", "select `\"#x\"` from \"#t\""},
    {"select $a(') from #t", "select $a(') from \"#t\"", "select $a(') from #t"},
    {"select :b::c, #t", "select :b::c, \"#t\"", nullptr},
    // One statement, with or without its ';'.
    {"select 1; -- done\n", "select 1; -- done\n", nullptr},
    {"select 'a;b' from t ;  ", "select 'a;b' from t ;  ", nullptr},
};

// Keeps no state; both parameterised tests name it, so a single instantiation gives them the same
// rows.
class TranslateTest : public ::testing::TestWithParam<Case> {};

// The error is checked along with the text, since sql is unusable when a statement is refused.
// EXPECT rather than ASSERT lets a wrong SQLite text and a wrong PostgreSQL text show up in the
// same run.
TEST_P(TranslateTest, GivesTheBackendText) {
    const Case& c = GetParam();
    const Translation sqlite = TranslateSql(c.tsql, Dialect::kSqlite);
    EXPECT_EQ(sqlite.error, "");
    EXPECT_EQ(sqlite.sql, c.sqlite);
    const Translation postgres = TranslateSql(c.tsql, Dialect::kPostgres);
    EXPECT_EQ(postgres.error, "");
    // A row without its own PostgreSQL text is held to the SQLite one: create table #ids(id int)
    // must give create temp table "#ids"(id int) on both.
    EXPECT_EQ(postgres.sql, c.postgres ? c.postgres : c.sqlite);
}

// Translation has to be idempotent, which requires output that the translator recognises as
// finished. For example, #ids comes out as "#ids" and is then read as a quoted name, so it isn't
// quoted twice; a PostgreSQL LIKE that was given ESCAPE '' already has its escape on the second
// pass.
TEST_P(TranslateTest, TranslatedTextStaysAsItIs) {
    for (Dialect dialect : {Dialect::kSqlite, Dialect::kPostgres}) {
        const std::string once = TranslateSql(GetParam().tsql, dialect).sql;
        // Only the text is compared. A second pass that refused its input would still show up,
        // because a refusal leaves sql empty, which differs from any non-empty first result.
        EXPECT_EQ(TranslateSql(once, dialect).sql, once);
    }
}

// Each row becomes one test per TEST_P, named by its index in the array. A row inserted in the
// middle therefore shifts the names of those after it, which matters when filtering by test name.
INSTANTIATE_TEST_SUITE_P(Cases, TranslateTest, ::testing::ValuesIn(kCases));

// A list counts as empty when it holds only blanks, line breaks or comments, whatever the case of
// the keyword. After the first semicolon only blanks and comments may follow, so select 1;; fails
// on its second semicolon, while the table above accepts select 1; -- done. In the row ending in b
// = 'in ()' the unquoted list causes the refusal, as the quoted one is a literal.
TEST(TranslateRefusal, EmptyInListAndSecondStatementAreErrors) {
    for (const char* tsql :
         {"select a from t where id in ()", "where id IN (  )", "where id not in(\n)",
          "select 'x' from t where a in ( ) and b = 'in ()'", "select 1; select 2",
          "select 'it''s'; drop table t", "select 1;;", "select 1; /* c */ x",
          "where id in (/* none */)", "where id in ( -- none\n )", "where id in(/**/ /**/)"}) {
        for (Dialect dialect : {Dialect::kSqlite, Dialect::kPostgres}) {
            const Translation t = TranslateSql(tsql, dialect);
            // The statement is streamed into the message because the loop would otherwise not tell
            // which text failed.
            EXPECT_NE(t.error, "") << tsql;
            EXPECT_EQ(t.sql, "") << tsql;
        }
    }
}

// Where a literal, name or comment ends differs per backend, and so does whether a semicolon
// separates statements. Take select E'\''; delete from t; --' as an example. PostgreSQL reads \'
// as an escaped quote, ends the literal at the next quote and meets a second statement. SQLite
// ends a literal after the backslash and opens another that runs to the last quote, so it sees one
// statement. Lexing both the same way would miss the delete on one of them.
TEST(TranslateRefusal, EachBackendSeesTheSecondStatementThatFollowsItsQuoting) {
    struct Smuggled {
        const char* tsql;
        // The backend whose lexing exposes the second statement; the text is tried on that one
        // alone.
        Dialect dialect;
    };
    for (const Smuggled& s : {
             Smuggled{"select E'\\''; delete from t; --'", Dialect::kPostgres},
             Smuggled{"select $$'$$; delete from t; --'", Dialect::kPostgres},
             Smuggled{"select /* /* */ '*/; delete from t; --'", Dialect::kPostgres},
             Smuggled{"select 1 --\r; delete from t", Dialect::kPostgres},
             Smuggled{"select [']; delete from t; --'", Dialect::kSqlite},
             Smuggled{"select $a(');delete(t)", Dialect::kSqlite},
         }) {
        const Translation t = TranslateSql(s.tsql, s.dialect);
        // Matching part of the message proves the refusal came from the statement count, where a
        // non-empty check would pass for any other error. Rewording that message in the translator
        // breaks this test.
        EXPECT_NE(t.error.find("one statement"), std::string::npos) << s.tsql;
    }
}

TEST(TranslateRefusal, NulByteAnywhere) {
    // The lengths are explicit because a std::string built from a plain C string would stop at the
    // first NUL. For the first text that is 8 characters plus the NUL, 9 in all. The NUL sits at
    // the end, in a literal, at the start and in a comment, so the lexer can't skip over it
    // anywhere.
    for (const std::string& tsql :
         {std::string("select 1\0", 9), std::string("select '\0'", 11),
          std::string("\0select 1", 9), std::string("-- \0\nselect 1", 14)}) {
        for (Dialect dialect : {Dialect::kSqlite, Dialect::kPostgres}) {
            const Translation t = TranslateSql(tsql, dialect);
            EXPECT_NE(t.error.find("NUL"), std::string::npos);
            EXPECT_EQ(t.sql, "");
        }
    }
}

// Names are reported in translated form, quotes included, and only for # tables: zemdb..t leaves
// both fields empty. Blanks and comments between the keywords don't hide the statement, whereas
// the same words inside a literal, or a # name in an insert or create index, report nothing.
TEST(TranslateTempTables, NamesTheTableAStatementCreatesOrDrops) {
    struct TempCase {
        const char* tsql;
        const char* created;
        const char* dropped;
    };
    const TempCase cases[] = {
        {"create table #ids(id int)", "\"#ids\"", ""},
        {" CREATE /* c */ TABLE\n##g (id int)", "\"##g\"", ""},
        {"drop table #ids", "", "\"#ids\""},
        {"DROP TABLE IF EXISTS #ids", "", "\"#ids\""},
        {"drop table zemdb..t", "", ""},
        {"create table zemdb..t(a int)", "", ""},
        {"insert into #ids values(1)", "", ""},
        {"select 'create table #x'", "", ""},
        {"create index i on #ids(id)", "", ""},
    };
    // Both fields are compared for every row, so a create that also filled dropped_temp would
    // fail.
    for (const TempCase& c : cases) {
        for (Dialect dialect : {Dialect::kSqlite, Dialect::kPostgres}) {
            const Translation t = TranslateSql(c.tsql, dialect);
            EXPECT_EQ(t.created_temp, c.created) << c.tsql;
            EXPECT_EQ(t.dropped_temp, c.dropped) << c.tsql;
        }
    }
}

// The input here is a name alone, not a statement. The three forms are a # name, which gains
// quotes, a db..name, whose two dots become one, and a plain name, which passes through.
TEST(TranslateTableName, QuotesTempNamesAndJoinsQualifiedOnes) {
    EXPECT_EQ(TranslateTableName("#ids", Dialect::kPostgres), "\"#ids\"");
    EXPECT_EQ(TranslateTableName("zemdb..tbl_ResAttr", Dialect::kSqlite), "zemdb.tbl_ResAttr");
    EXPECT_EQ(TranslateTableName("plain", Dialect::kSqlite), "plain");
}

}  // namespace
}  // namespace rwdb
