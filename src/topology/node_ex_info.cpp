#include "topology/node_ex_info.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace {

constexpr char kRoleKey[] = "RoleType ";
constexpr char kNodeTypeKey[] = "NodeType ";
constexpr char kProcKey[] = "ProcID ";
constexpr char kMainNode[] = "MainNode";
constexpr std::ptrdiff_t kKeyLength = 9;   // "RoleType " and "NodeType "
constexpr std::ptrdiff_t kProcLength = 7;  // "ProcID "

std::ptrdiff_t Pos(std::string::size_type pos) {
    return static_cast<std::ptrdiff_t>(pos);
}

// The value after the key at key_pos: it ends one blank before next_pos. A
// negative length (keys overlapping or adjacent) leaves out as it is.
void TakeValue(std::string_view text, std::ptrdiff_t key_pos, std::ptrdiff_t key_length,
               std::ptrdiff_t next_pos, std::string_view& out) {
    const std::ptrdiff_t length = next_pos - key_pos - key_length - 1;
    if (length >= 0) {
        out = text.substr(static_cast<std::size_t>(key_pos + key_length),
                          static_cast<std::size_t>(length));
    }
}

bool IsBlank(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// What `words >> first >> number` reads from an istringstream of the text
// (C locale): a first word, then an unsigned number (a sign, then decimal
// digits; "-n" wraps; more than an unsigned int fails), without building a
// stream per row.
bool SecondWordNumber(std::string_view text, unsigned int& number) {
    std::size_t at = 0;
    const auto skip_blanks = [&] {
        while (at < text.size() && IsBlank(text[at])) {
            ++at;
        }
    };
    skip_blanks();
    if (at == text.size()) {
        return false;
    }
    while (at < text.size() && !IsBlank(text[at])) {
        ++at;
    }
    skip_blanks();
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at++] == '-';
    }
    unsigned long long magnitude = 0;
    const std::size_t digits = at;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + static_cast<unsigned>(text[at] - '0');
        if (magnitude > std::numeric_limits<unsigned int>::max()) {
            return false;
        }
    }
    if (at == digits) {
        return false;
    }
    const auto value = static_cast<unsigned int>(magnitude);
    number = negative ? 0u - value : value;
    return true;
}

}  // namespace

namespace commdb::topo {

int ToInt(std::string_view text) {
    // strtol's reading (C locale), bounded by the view.
    std::size_t at = 0;
    while (at < text.size() && IsBlank(text[at])) {
        ++at;
    }
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at++] == '-';
    }
    constexpr unsigned long long kMax = std::numeric_limits<long>::max();
    const unsigned long long limit = negative ? kMax + 1 : kMax;
    unsigned long long magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        const unsigned digit = static_cast<unsigned>(text[at] - '0');
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            break;
        }
        magnitude = magnitude * 10 + digit;
    }
    const long value = negative ? static_cast<long>(0 - magnitude) : static_cast<long>(magnitude);
    return static_cast<int>(value);
}

void SplitRoleText(std::string_view text, std::list<int>& out) {
    // Each role is written over an element out already holds, so that a
    // record's default role list gives its node to the first role read.
    auto kept = out.begin();
    const auto add = [&](int role) {
        if (kept != out.end()) {
            *kept++ = role;
        } else {
            out.push_back(role);
        }
    };
    if (text == "NULL") {
        out.clear();
        return;
    }
    std::string_view rest = text;
    while (!rest.empty()) {
        std::string_view piece = rest;
        const std::string_view::size_type colon = rest.rfind(':');
        if (colon == std::string_view::npos) {
            rest = std::string_view();
        } else {
            piece = rest.substr(colon + 1);
            rest = rest.substr(0, colon);
        }
        const int role = ToInt(piece);
        if (role != -1) {
            add(role);
        }
    }
    out.erase(kept, out.end());
}

NodeForm ReadNodeForm(std::string_view text) {
    NodeForm form;
    const std::string_view::size_type role = text.find(kRoleKey);
    const std::string_view::size_type type = text.find(kNodeTypeKey);
    const std::string_view::size_type proc = text.find(kProcKey);
    if (role == std::string_view::npos || type == std::string_view::npos ||
        proc == std::string_view::npos || role > type || type > proc) {
        return form;
    }
    TakeValue(text, Pos(role), kKeyLength, Pos(type), form.role_text);
    TakeValue(text, Pos(type), kKeyLength, Pos(proc), form.node_type);
    std::string_view proc_text = text.substr(proc + kProcLength);
    const std::string_view::size_type main = text.find(kMainNode);
    if (main != std::string_view::npos) {
        form.main_node = true;
        TakeValue(text, Pos(proc), kProcLength, Pos(main), proc_text);
    }
    form.proc_id = ToInt(proc_text);
    return form;
}

void ReadRoles(std::string_view role_text, std::list<int>& roles) {
    SplitRoleText(role_text, roles);
    // One role, or roles written high to low, come out sorted: checking is
    // cheaper than sorting again.
    if (!std::is_sorted(roles.begin(), roles.end())) {
        roles.sort();
    }
}

int ReadSubmapProcID(std::string_view text) {
    unsigned int number = 0;
    if (text.find(kProcKey) == std::string_view::npos || !SecondWordNumber(text, number)) {
        return kDefaultProcID;
    }
    return static_cast<int>(number);
}

}  // namespace commdb::topo

SNodeExInfo::SNodeExInfo(std::string text, bool node_form) : SNodeExInfo(Parse(text, node_form)) {}

SNodeExInfo SNodeExInfo::Parse(std::string_view text, bool node_form) {
    SNodeExInfo info;
    if (!node_form) {
        info.iProcID = commdb::topo::ReadSubmapProcID(text);
        return info;
    }
    const commdb::topo::NodeForm form = commdb::topo::ReadNodeForm(text);
    info.strRoleType.assign(form.role_text);
    info.strNodeType.assign(form.node_type);
    info.bMainNode = form.main_node;
    info.iProcID = form.proc_id;
    commdb::topo::ReadRoles(form.role_text, info.lstRoleType);
    return info;
}

void SNodeExInfo::ParseRoleType(std::string text) {
    commdb::topo::ReadRoles(text, lstRoleType);
}
