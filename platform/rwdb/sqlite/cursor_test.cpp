// The literals a select's text gives up to parameters, and those it keeps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "internal.h"

namespace {

using rwdb::sqlite::Parameterize;
using rwdb::sqlite::Parameterized;

// One row of the table: `sql` goes in, and both the rewritten text and the values lifted out of it
// must match. `name` becomes part of the test's name, so it has to be unique in the table and hold
// only letters, digits and underscores.
struct Case {
    const char* name;
    std::string sql;
    std::string expected;             // "": not parameterized
    // In the order of ?1, ?2 and so on; not looked at when `expected` is empty.
    std::vector<std::string> values;  // integers as digits, texts quoted
};

class ParameterizeCase : public ::testing::TestWithParam<Case> {};

TEST_P(ParameterizeCase, TakesWhatItMay) {
    const Case& c = GetParam();
    Parameterized out;
    const bool taken = Parameterize(c.sql, out);
    // An empty `expected` can stand for a refusal because a successful call numbers at least one
    // parameter, so its text is never empty. After a refusal `out` may be half filled: "select 1;
    // select 2" leaves "select ?1" behind at the semicolon. Its contents are therefore printed but
    // not compared.
    if (c.expected.empty()) {
        EXPECT_FALSE(taken) << out.sql;
        return;
    }
    ASSERT_TRUE(taken);
    EXPECT_EQ(out.sql, c.expected);
    std::vector<std::string> values;
    for (const Parameterized::Value& value : out.values) {
        // The added quotes keep the text '7' apart from the integer 7. Inner quotes are not
        // doubled again, so 'it''s' in the statement is expected as 'it's' here.
        values.push_back(value.is_text ? "'" + value.text + "'" : std::to_string(value.integer));
    }
    EXPECT_EQ(values, c.values);
}

// Several rows pin down one branch of the scanner each. In "-5" the minus passes as punctuation
// and only 5 is taken, giving -?1. The 2 after "having" stays because "group" ends the taking for
// the rest of the text; in "order by 2" it names a result column, which a bound value would not.
// 007 stays for its leading zero, and 99999999999999999999 because it overflows int64_t.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParameterizeCase,
    ::testing::Values(
        Case{"IntegersAndTexts",
             "select a from t where b = 7 and c = 'x'",
             "select a from t where b = ?1 and c = ?2",
             {"7", "'x'"}},
        Case{"DoubledQuote",
             "SELECT a FROM t WHERE c = 'it''s' AND d='' ",
             "SELECT a FROM t WHERE c = ?1 AND d=?2 ",
             {"'it's'", "''"}},
        Case{"Lists",
             "select a from t where b in (1,2, 3)",
             "select a from t where b in (?1,?2, ?3)",
             {"1", "2", "3"}},
        Case{"SignStaysOutside",
             "select a from t where b = -5",
             "select a from t where b = -?1",
             {"5"}},
        Case{"NamesKeepTheirDigits",
             "select t1.c2 from db1.t1 \"q 3\" [x 4] `y 5` where c2 = 6",
             "select t1.c2 from db1.t1 \"q 3\" [x 4] `y 5` where c2 = ?1",
             {"6"}},
        Case{"CommentsKept",
             "select a /* 1 */ from t -- 2\n where b = 3",
             "select a /* 1 */ from t -- 2\n where b = ?1",
             {"3"}},
        Case{"OrderAndGroupKeepTheirs",
             "select a, count(*) from t where b = 1 group by 1 having count(*) > 2 order by 2",
             "select a, count(*) from t where b = ?1 group by 1 having count(*) > 2 order by 2",
             {"1"}},
        Case{"AliasesAndCollationsKept",
             "select a as 'n', b collate 'binary' from t where c = 'v'",
             "select a as 'n', b collate 'binary' from t where c = ?1",
             {"'v'"}},
        Case{"NumbersNotPlainKept",
             "select a from t where b = 1.5 or b = 1e3 or b = 0x10 or b = 007 or b = .5 or b = "
             "1e-3 or b = 99999999999999999999 or b = x'41' or b = 9",
             "select a from t where b = 1.5 or b = 1e3 or b = 0x10 or b = 007 or b = .5 or b = "
             "1e-3 or b = 99999999999999999999 or b = x'41' or b = ?1",
             {"9"}},
        Case{"LimitTaken", "select a from t limit 10", "select a from t limit ?1", {"10"}},
        Case{"NoLiterals", "select a from t", "", {}},
        Case{"NotASelect", "delete from t where b = 1", "", {}},
        Case{"NotASelectEither", " insert into t values (1)", "", {}},
        Case{"OwnParameters", "select a from t where b = ?", "", {}},
        Case{"NamedParameters", "select a from t where b = :b and c = 1", "", {}},
        Case{"SecondStatement", "select 1; select 2", "", {}},
        Case{"UnclosedText", "select 'a", "", {}},
        Case{"UnclosedComment", "select 1 /* x", "", {}}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
