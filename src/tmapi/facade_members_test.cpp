// The facade against the engine, read from their sources: every public engine
// member reached through a forwarder of the same overloads and staticness,
// and every forwarder written in the checked form. Families that add members
// are covered without touching this test; an engine member that deliberately
// has no forwarder goes on kEngineOnly with its reason.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// Public engine members without a forwarder.
const std::map<std::string, const char*> kEngineOnly = {
    {"Instance", "lifecycle: the facade has its own"},
    {"GetModuleName", "lifecycle: the facade has its own"},
    {"InitCommDB", "lifecycle: the facade has its own"},
    {"Destroy", "lifecycle: the facade has its own"},
    {"GetDatabase", "lifecycle"},
    {"BulkInsertIntToTbl", "temporary id tables, on the caller's connection"},
    {"BulkInsertToTbl", "temporary id tables, on the caller's connection"},
    {"CvtStrListToString", "engine only"},
    {"ResetAsnOcts", "engine only"},
    {"ConvertNodeRoleType", "engine only"},
    {"GetDNbyEngineID", "engine only"},
    {"GetLabelbyDN", "engine only"},
    {"BulkReadResInfoFromTblTmpDevID", "on the caller's connection, which holds its id table"},
};

// The facade's own lifecycle, which forwards nothing.
const std::set<std::string> kFacadeLifecycle = {"Instance", "GetModuleName", "InitCommDB",
                                                "Destroy", "COskCommDBEngine"};

// Reads a file below COMMDB_SOURCE_DIR, which the build defines. A file that cannot be opened is
// recorded as a failure but does not stop the test: the caller goes on with an empty string.
std::string ReadSource(const std::string& relative) {
    std::ifstream in(std::string(COMMDB_SOURCE_DIR) + "/" + relative);
    EXPECT_TRUE(in.good()) << relative;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The text without comments, literals and preprocessor lines, so that what is
// left is declarations and code.
std::string CodeOnly(const std::string& text) {
    std::string out;
    // Stays true over leading blanks, so an indented # still counts as the start of a directive.
    bool line_start = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (line_start && c == '#') {
            // A newline after a backslash does not end the directive, so a macro spread over
            // several lines goes as a whole. Text at index 0 is the # itself, so text[i - 1] is
            // not read there.
            while (i < text.size() && (text[i] != '\n' || text[i - 1] == '\\')) {
                ++i;
            }
            out += '\n';
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '/') {
            i = text.find('\n', i);
            // A comment on a last line without a newline runs to the end of the text, so nothing
            // is left to copy.
            if (i == std::string::npos) {
                break;
            }
            out += '\n';
            line_start = true;
            continue;
        }
        if (c == '/' && i + 1 < text.size() && text[i + 1] == '*') {
            i = text.find("*/", i + 2) + 1;
            // A space takes the comment's place, so that the words on either side of it do not run
            // together.
            out += ' ';
            continue;
        }
        if (c == '"' || c == '\'') {
            std::size_t j = i + 1;
            while (j < text.size() && text[j] != c) {
                // Steps over a backslash together with the character after it, so an escaped quote
                // does not end the literal. What remains is an empty pair of quotes, and braces or
                // parentheses inside literals cannot upset the depth counts later.
                j += text[j] == '\\' ? 2 : 1;
            }
            out += c;
            out += c;
            i = j;
            continue;
        }
        if (c == '\n') {
            line_start = true;
        } else if (c != ' ' && c != '\t') {
            line_start = false;
        }
        out += c;
    }
    return out;
}

// What the comparison knows of one name: how many declarations it has and how many of them are
// static. Two overloads with one static give 2 and 1.
struct Member {
    int overloads = 0;
    int statics = 0;
};
using Members = std::map<std::string, Member>;

// The public member functions of one class, by name.
Members PublicMembers(const std::string& header, const std::string& class_name) {
    const std::string code = CodeOnly(ReadSource(header));
    std::smatch head;
    // No semicolon may come between the name and the brace, so a forward declaration is passed
    // over while a base class list is allowed.
    const std::regex class_head("\\bclass\\s+" + class_name + "\\b[^;{]*\\{");
    EXPECT_TRUE(std::regex_search(code, head, class_head)) << class_name;
    const std::regex label("^\\s*(public|protected|private)\\s*:(?!:)");
    const std::regex name("(~?\\w+)\\s*\\(");
    Members members;
    bool is_public = false;  // a class starts private
    std::string statement;
    // The scan starts just behind the class's opening brace, so depth 1 is the class body itself
    // and 0 is its end.
    int depth = 1;
    for (auto i = static_cast<std::size_t>(head.position(0) + head.length(0));
         i < code.size() && depth > 0; ++i) {
        const char c = code[i];
        if (c == '{') {
            ++depth;
        } else if (c == '}') {
            --depth;
        }
        if (depth == 0) {
            break;
        }
        statement += c;
        std::smatch access;
        // Tested after every character, so a label is taken off as soon as its colon arrives and
        // the next declaration starts clean. Labels inside nested types are at a greater depth and
        // do not change the access.
        if (depth == 1 && std::regex_search(statement, access, label)) {
            is_public = access[1] == "public";
            statement = access.suffix();
        }
        // A declaration ends at its semicolon, or at the closing brace of an inline body. In "int
        // Size() const { return n; }" the inner semicolon is at depth 2 and is ignored; the brace
        // ends it. An enum has to wait for its semicolon.
        const bool ends =
            depth == 1 && (c == ';' || (c == '}' && statement.find('(') != std::string::npos &&
                                        statement.find("enum") == std::string::npos));
        if (!ends) {
            continue;
        }
        std::smatch found;
        const std::size_t start = statement.find_first_not_of(" \t\n");
        const std::string decl = start == std::string::npos ? "" : statement.substr(start);
        // Cleared before the filter below, so a skipped declaration leaves nothing in front of the
        // next one.
        statement.clear();
        if (!is_public || decl.rfind("friend", 0) == 0 || decl.rfind("using", 0) == 0 ||
            decl.rfind("enum", 0) == 0 || !std::regex_search(decl, found, name)) {
            continue;
        }
        // The first word before a parenthesis is taken as the name; constructors are counted this
        // way too, which is why the facade's is on the lifecycle list.
        Member& member = members[found[1]];
        ++member.overloads;
        member.statics += decl.rfind("static", 0) == 0 ? 1 : 0;
    }
    return members;
}

// Gives one line per name for the failure text, such as "Get x2 (1 static)".
std::string Describe(const Members& members) {
    std::string text;
    for (const auto& [name, member] : members) {
        text += "  " + name + " x" + std::to_string(member.overloads) +
                (member.statics > 0 ? " (" + std::to_string(member.statics) + " static)" : "") +
                "\n";
    }
    return text.empty() ? "  none\n" : text;
}

// The forwarders of the facade source: member name -> definitions that go
// through the checked form, and those that do not.
struct Forwarders {
    std::map<std::string, int> checked;
    std::map<std::string, int> unchecked;
};

// Finds each qualified facade name in the source, keeps those that are definitions at file scope,
// and sorts them by whether their body uses the checking macro with their own name.
Forwarders ReadForwarders() {
    const std::string code = CodeOnly(ReadSource("src/tmapi/osk_commdb_engine.cpp"));
    const std::regex definition("\\bCOskCommDBEngine::(\\w+)\\s*\\(");
    Forwarders out;
    int depth = 0;
    std::size_t scanned = 0;
    for (auto it = std::sregex_iterator(code.begin(), code.end(), definition);
         it != std::sregex_iterator(); ++it) {
        const std::size_t at = static_cast<std::size_t>(it->position(0));
        // Depth and position carry over from one match to the next, so the text is scanned once. A
        // depth other than 0 means the name was found inside a body or another block, not at a
        // file-scope definition.
        for (; scanned < at; ++scanned) {
            depth += code[scanned] == '{' ? 1 : code[scanned] == '}' ? -1 : 0;
        }
        const std::string name = (*it)[1];
        if (depth != 0 || kFacadeLifecycle.count(name) != 0) {
            continue;
        }
        // The parameter list, then a body (a data member's initialiser has none).
        std::size_t pos = at + static_cast<std::size_t>(it->length(0));
        // The match already consumed the opening parenthesis, so counting starts at 1 and stops
        // just behind its partner, past any nested pairs.
        for (int parens = 1; pos < code.size() && parens > 0; ++pos) {
            parens += code[pos] == '(' ? 1 : code[pos] == ')' ? -1 : 0;
        }
        // The argument is a set of characters, not a word: blanks and the letters of const are
        // skipped, so both ") {" and ") const {" arrive at the brace.
        const std::size_t open = code.find_first_not_of(" \t\nconst", pos);
        if (open == std::string::npos || code[open] != '{') {
            continue;
        }
        std::size_t close = open + 1;
        for (int braces = 1; close < code.size() && braces > 0; ++close) {
            braces += code[close] == '{' ? 1 : code[close] == '}' ? -1 : 0;
        }
        const std::string body = code.substr(open, close - open);
        // The macro must name this very member: a forwarder that passes another member's name
        // counts as unchecked.
        const std::regex checked("COMMDB_(STATIC_)?MEMBER\\(\\s*" + name + "\\s*,");
        ++(std::regex_search(body, checked) ? out.checked : out.unchecked)[name];
    }
    return out;
}

class FacadeMembers : public ::testing::Test {
  protected:
    // Both headers are parsed again for each test, since the framework builds a new fixture object
    // every time.
    Members engine_ = PublicMembers("include/osk_commdb_internal.h", "COskCommDBInternal");
    Members facade_ = PublicMembers("include/osk_commdb_engine.h", "COskCommDBEngine");
};

TEST_F(FacadeMembers, EveryPublicEngineMemberHasTheSameFacadeMembers) {
    // With an unread header both maps could be empty and every comparison below would pass, so the
    // test stops here instead.
    ASSERT_GT(engine_.size(), 50u) << "the engine header was not read";
    Members missing;
    Members extra;
    Members differ;
    for (const auto& [name, member] : engine_) {
        if (kEngineOnly.count(name) != 0) {
            continue;
        }
        const auto found = facade_.find(name);
        if (found == facade_.end()) {
            // Only counts are compared here; the parameter and result types are left to the
            // compiler, through the macro that the next test insists on.
            missing[name] = member;
        } else if (found->second.overloads != member.overloads ||
                   found->second.statics != member.statics) {
            differ[name] = member;
        }
    }
    for (const auto& [name, member] : facade_) {
        if (kFacadeLifecycle.count(name) == 0 && engine_.count(name) == 0) {
            extra[name] = member;
        }
    }
    EXPECT_TRUE(missing.empty()) << "engine members without facade member:\n" << Describe(missing);
    EXPECT_TRUE(extra.empty()) << "facade members without engine member:\n" << Describe(extra);
    EXPECT_TRUE(differ.empty()) << "overloads or statics differ (engine side):\n"
                                << Describe(differ);
}

TEST_F(FacadeMembers, EveryForwarderGoesThroughTheSignatureCheck) {
    const Forwarders forwarders = ReadForwarders();
    for (const auto& [name, count] : forwarders.unchecked) {
        ADD_FAILURE() << "COskCommDBEngine::" << name << ": " << count
                      << " definition(s) without COMMDB_MEMBER(" << name << ", ...)";
    }
    for (const auto& [name, member] : facade_) {
        if (kFacadeLifecycle.count(name) != 0) {
            continue;
        }
        const auto found = forwarders.checked.find(name);
        // Compares with the declarations in the header, so two declared overloads with one checked
        // definition fail as 1 against 2. A name without any counts as 0.
        EXPECT_EQ(found == forwarders.checked.end() ? 0 : found->second, member.overloads)
            << "checked forwarders of " << name;
    }
}

TEST_F(FacadeMembers, EngineOnlyMembersHaveNoForwarder) {
    for (const auto& [name, reason] : kEngineOnly) {
        // Names on both lists, such as Instance and Destroy, may exist in the facade because it
        // has its own versions; the others, such as GetDatabase, must not.
        EXPECT_TRUE(facade_.count(name) == 0 || kFacadeLifecycle.count(name) != 0)
            << name << " is listed as engine only (" << reason << ") but the facade has it";
    }
}

}  // namespace
