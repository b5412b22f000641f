// The ExInfo parser in both forms, role texts and the container rule.
#include <gtest/gtest.h>

#include <list>
#include <sstream>
#include <string>

#include "engine_fixture/engine_fixture.h"
#include "osk_commdb_internal.h"
#include "topology/node_ex_info.h"
#include "topology/topo_test_access.h"

namespace {

// The table tests here run ExInfo texts through SNodeExInfo and compare the parsed fields with the
// expected ones, first for the node form, then for the submap form. A text that breaks its form
// has to leave the defaults, role 0 and process 51, and not a partly filled record. The submap
// form is also measured against a real string stream, whose answer is computed inside the test.
// The last tests call ParseRoleType repeatedly on one object and check the parent classes for
// which GetContainerID returns the submap id.
struct NodeCase {
    // Becomes the last part of the test's name, so it has to be unique within its table and use
    // only letters and digits.
    const char* name;
    std::string text;
    std::string role_text;
    // Expected in ascending order, because the parser sorts: the piece order 3:1 in the text is
    // compared as {1, 3}.
    std::list<int> roles;
    std::string node_type;
    int proc;
    bool main_node;
};

class NodeForm : public ::testing::TestWithParam<NodeCase> {};

// The fields are compared together because the form is accepted or refused as a whole: "RoleType 1
// NodeType ab" has a usable role, yet without the ProcID key the role text must stay "0" and the
// node type empty.
TEST_P(NodeForm, Parses) {
    const NodeCase& c = GetParam();
    const SNodeExInfo info(c.text, true);
    EXPECT_EQ(info.strRoleType, c.role_text);
    EXPECT_EQ(info.lstRoleType, c.roles);
    EXPECT_EQ(info.strNodeType, c.node_type);
    EXPECT_EQ(info.iProcID, c.proc);
    EXPECT_EQ(info.bMainNode, c.main_node);
    EXPECT_TRUE(info.strReserved.empty());
}

const std::list<int> kDefaultRoles{0};

// The role text is kept as written while the list is cleaned: "3:1:-1" keeps its -1 in the text
// and loses it in the list. An empty role text gives no role, but an empty piece between colons
// counts as 0. ProcHuge expects -1 because the clamped 64-bit maximum has all of its low 32 bits
// set.
INSTANTIATE_TEST_SUITE_P(
    Texts, NodeForm,
    ::testing::Values(
        NodeCase{"Empty", "", "0", kDefaultRoles, "", 51, false},
        NodeCase{"Full",
                 "RoleType 3:1:-1 NodeType abc ProcID 7 MainNode",
                 "3:1:-1",
                 {1, 3},
                 "abc",
                 7,
                 true},
        NodeCase{
            "NoMainNode", "RoleType 2 NodeType 1:2:3:x ProcID 40", "2", {2}, "1:2:3:x", 40, false},
        NodeCase{"OutOfOrder", "NodeType abc RoleType 1 ProcID 7", "0", kDefaultRoles, "", 51,
                 false},
        NodeCase{"ProcFirst", "ProcID 7 RoleType 1 NodeType abc", "0", kDefaultRoles, "", 51,
                 false},
        NodeCase{"Truncated", "RoleType 1 NodeType ab", "0", kDefaultRoles, "", 51, false},
        NodeCase{"KeyWithoutBlank", "RoleType 1 NodeType abc ProcID", "0", kDefaultRoles, "", 51,
                 false},
        NodeCase{"NothingAfterProc", "RoleType 1 NodeType abc ProcID ", "1", {1}, "abc", 0, false},
        NodeCase{"RoleNull", "RoleType NULL NodeType t ProcID 5", "NULL", {}, "t", 5, false},
        NodeCase{"RoleEmpty", "RoleType  NodeType t ProcID 5", "", {}, "t", 5, false},
        NodeCase{"KeysAdjacent", "RoleType NodeType ProcID 5", "0", kDefaultRoles, "", 5, false},
        NodeCase{
            "EmptyPieces", "RoleType 1::2 NodeType t ProcID 5", "1::2", {0, 1, 2}, "t", 5, false},
        NodeCase{"MainNodeBeforeProc",
                 "MainNode RoleType 1 NodeType t ProcID 9",
                 "1",
                 {1},
                 "t",
                 9,
                 true},
        NodeCase{"ProcNotANumber", "RoleType 1 NodeType t ProcID x7", "1", {1}, "t", 0, false},
        NodeCase{"ProcWide", "RoleType 1 NodeType t ProcID 65537", "1", {1}, "t", 65537, false},
        NodeCase{"ProcHuge",
                 "RoleType 1 NodeType t ProcID 99999999999999999999999",
                 "1",
                 {1},
                 "t",
                 -1,
                 false},
        // One past the 64-bit range: clamped too, never wrapped to 0.
        NodeCase{"ProcPast64Bits",
                 "RoleType 1 NodeType t ProcID 18446744073709551616",
                 "1",
                 {1},
                 "t",
                 -1,
                 false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(NodeFormLong, TenThousandCharactersStayInside) {
    // The keys' tails at the very end: a reader past the end would be seen
    // by the sanitizers.
    const std::string pad(10000, 'x');
    // The text ends right after the first key, with no blank and no value, so a parser that steps
    // over the key without a length check would leave the text.
    const SNodeExInfo tail(pad + "RoleType", true);
    EXPECT_EQ(tail.iProcID, 51);
    // The long part now lies between two keys, which shows that the node type is taken in full and
    // that the search for ProcID reaches past 10000 characters.
    const SNodeExInfo full("RoleType 4 NodeType " + pad + " ProcID 12", true);
    EXPECT_EQ(full.strNodeType, pad);
    EXPECT_EQ(full.lstRoleType, std::list<int>{4});
    EXPECT_EQ(full.iProcID, 12);
    // The submap key counts only with its trailing blank, so a text ending in "ProcID" keeps the
    // default 51.
    const SNodeExInfo submap(pad + " ProcID", false);
    EXPECT_EQ(submap.iProcID, 51);
}

// One submap text and its process number; the remaining fields need no columns because the submap
// form leaves them at their defaults.
struct SubmapCase {
    const char* name;
    std::string text;
    int proc;
};

class SubmapForm : public ::testing::TestWithParam<SubmapCase> {};

TEST_P(SubmapForm, Parses) {
    const SNodeExInfo info(GetParam().text, false);
    EXPECT_EQ(info.iProcID, GetParam().proc);
    EXPECT_EQ(info.strRoleType, "0");
    EXPECT_EQ(info.lstRoleType, kDefaultRoles);
    EXPECT_TRUE(info.strNodeType.empty());
    EXPECT_FALSE(info.bMainNode);
}

// An unreadable number keeps 51 here, while the node form gives 0 for "ProcID x7".
// SecondWordWherever shows that the key only has to occur somewhere: the number still comes from
// the second word, so "x 1 ProcID 9" gives 1.
INSTANTIATE_TEST_SUITE_P(Texts, SubmapForm,
                         ::testing::Values(SubmapCase{"Empty", "", 51},
                                           SubmapCase{"Number", "ProcID 9", 9},
                                           SubmapCase{"NotANumber", "ProcID abc", 51},
                                           SubmapCase{"Missing", "ProcID ", 51},
                                           SubmapCase{"NoKey", "Proc 9", 51},
                                           SubmapCase{"SecondWordWherever", "x 1 ProcID 9", 1},
                                           SubmapCase{"Wide", "ProcID 70000", 70000}),
                         [](const auto& test) { return std::string(test.param.name); });

// With its key present, the submap form reads the second word as a stream
// extracts an unsigned number from it; the stream itself is the reference.
TEST(SubmapForm, ReadsTheSecondWordAsAStreamWould) {
    // The texts cover signs, blanks of several kinds, the 32-bit limit and trailing characters.
    // For example 4294967295 still fits an unsigned int and becomes -1 as an int, 4294967296 fails
    // and leaves 51, and "0x1f" stops at the x and gives 0.
    const std::string texts[] = {"ProcID 12",
                                 "  ProcID \t\n12 MainNode",
                                 "ProcID +7",
                                 "ProcID -1",
                                 "ProcID -0",
                                 "ProcID 4294967295",
                                 "ProcID 4294967296",
                                 "ProcID 99999999999999",
                                 "ProcID 12abc",
                                 "ProcID - 3",
                                 "ProcID +",
                                 "ProcID 0x1f",
                                 "ProcID \v\f\r9",
                                 "x ProcID 5",
                                 "ProcID",
                                 "ProcID 00000000042",
                                 " \t ProcID ",
                                 "ProcIDx 3 ProcID 4"};
    for (const std::string& text : texts) {
        std::istringstream words(text);
        std::string first;
        unsigned int number = 0;
        const bool keyed = text.find("ProcID ") != std::string::npos;
        // The stream is read only when the key is present, and a failed extraction must give 51
        // and not the 0 that the stream stores. For "ProcIDx 3 ProcID 4" the key is found late,
        // yet the second word makes it 3.
        const int expected = keyed && (words >> first >> number) ? static_cast<int>(number) : 51;
        EXPECT_EQ(SNodeExInfo::Parse(text, false).iProcID, expected) << '"' << text << '"';
    }
}

// Each call has to replace the list of the call before, so one object is reused on purpose. "NULL"
// is matched by case: "null" is an ordinary piece that reads as 0. The trailing colon of "2:"
// leaves an empty last piece, which adds another 0.
TEST(ParseRoleType, ReplacesAndSorts) {
    SNodeExInfo info("", true);
    info.ParseRoleType("5:-1:3");
    EXPECT_EQ(info.lstRoleType, (std::list<int>{3, 5}));
    info.ParseRoleType("NULL");
    EXPECT_TRUE(info.lstRoleType.empty());
    info.ParseRoleType("-1");
    EXPECT_TRUE(info.lstRoleType.empty());
    info.ParseRoleType("2:");
    EXPECT_EQ(info.lstRoleType, (std::list<int>{0, 2}));
    info.ParseRoleType("null");
    EXPECT_EQ(info.lstRoleType, (std::list<int>{0}));
}

class ContainerID : public commdb::test::EngineTest {};

TEST_F(ContainerID, OnlyNodeClassHoldersCount) {
    COskCommDBInternal* engine =
        COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
    // Stops the test here on a null engine, since the loop below dereferences it.
    ASSERT_NE(engine, nullptr);
    // The borders 1000 and 2000 are both outside, 1001 and 1999 are the outermost classes that
    // count, and -1500 guards against a comparison that ignores the sign.
    const struct {
        int parent_class;
        const char* expected;
    } cases[] = {{0, ""},       {1, ""},       {999, ""},  {1000, ""}, {1001, "S12"},
                 {1500, "S12"}, {1999, "S12"}, {2000, ""}, {-1500, ""}};
    for (const auto& c : cases) {
        EXPECT_EQ(TopoNodesTestAccess::GetContainerID(*engine, c.parent_class, "S12"), c.expected)
            << c.parent_class;
    }
}

}  // namespace
