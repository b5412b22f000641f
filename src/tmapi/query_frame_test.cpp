// Statement formatting: texts go in whole, numbers as the int columns hold them.
#include "query_frame.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

using commdb::FormatSql;

TEST(FormatSql, KeepsATextWholePastANul) {
    const std::string text("decoy\0' or '1'='1", 17);
    const std::string sql = FormatSql("select iid from %s where dn = '%s'", "t", text);
    EXPECT_EQ(sql, "select iid from t where dn = '" + text + "'");
    EXPECT_EQ(sql.size(), 31u + text.size());
    EXPECT_EQ(FormatSql("%s", RWCString(text)), text);
}

TEST(FormatSql, WritesNumbersAndPercentSigns) {
    EXPECT_EQ(FormatSql("id = %d or id = %d", -5, 7u), "id = -5 or id = 7");
    // An unsigned id of 2^31 or more is written the way the int column holds it.
    EXPECT_EQ(FormatSql("%d", 4294967295u), "-1");
    EXPECT_EQ(FormatSql("like '%%%s%%'", std::string("a_b")), "like '%a_b%'");
    EXPECT_EQ(FormatSql("no directive"), "no directive");
}

TEST(FormatSql, RefusesArgumentsThatDoNotMatchTheFormat) {
    const std::string text = "x";
    EXPECT_THROW(FormatSql("%d", text), std::invalid_argument);
    EXPECT_THROW(FormatSql("%s", 1), std::invalid_argument);
    EXPECT_THROW(FormatSql("%s %s", text), std::invalid_argument);
    EXPECT_THROW(FormatSql("%s", text, text), std::invalid_argument);
    EXPECT_THROW(FormatSql("%u", 1), std::invalid_argument);
    EXPECT_THROW(FormatSql("trailing %"), std::invalid_argument);
}

}  // namespace
