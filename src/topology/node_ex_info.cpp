#include "topology/node_ex_info.h"

#include <cstdlib>
#include <sstream>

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
void TakeValue(const std::string& text, std::ptrdiff_t key_pos, std::ptrdiff_t key_length,
               std::ptrdiff_t next_pos, std::string& out) {
    const std::ptrdiff_t length = next_pos - key_pos - key_length - 1;
    if (length >= 0) {
        out = text.substr(static_cast<std::size_t>(key_pos + key_length),
                          static_cast<std::size_t>(length));
    }
}

}  // namespace

namespace commdb::topo {

int ToInt(const std::string& text) {
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void SplitRoleText(std::string text, std::list<int>& out) {
    out.clear();
    if (text == "NULL") {
        return;
    }
    while (!text.empty()) {
        std::string piece;
        const std::string::size_type colon = text.rfind(':');
        if (colon == std::string::npos) {
            piece.swap(text);
        } else {
            piece = text.substr(colon + 1);
            text.erase(colon);
        }
        const int role = ToInt(piece);
        if (role != -1) {
            out.push_back(role);
        }
    }
}

}  // namespace commdb::topo

SNodeExInfo::SNodeExInfo(std::string text, bool node_form) {
    const std::string::size_type proc = text.find(kProcKey);
    if (!node_form) {
        if (proc == std::string::npos) {
            return;
        }
        std::istringstream words(text);
        std::string first;
        unsigned int number = 0;
        if (words >> first >> number) {
            iProcID = static_cast<int>(number);
        }
        return;
    }
    const std::string::size_type role = text.find(kRoleKey);
    const std::string::size_type type = text.find(kNodeTypeKey);
    if (role == std::string::npos || type == std::string::npos || proc == std::string::npos ||
        role > type || type > proc) {
        return;
    }
    TakeValue(text, Pos(role), kKeyLength, Pos(type), strRoleType);
    TakeValue(text, Pos(type), kKeyLength, Pos(proc), strNodeType);
    std::string proc_text = text.substr(proc + kProcLength);
    const std::string::size_type main = text.find(kMainNode);
    if (main != std::string::npos) {
        bMainNode = true;
        TakeValue(text, Pos(proc), kProcLength, Pos(main), proc_text);
    }
    iProcID = commdb::topo::ToInt(proc_text);
    ParseRoleType(strRoleType);
}

void SNodeExInfo::ParseRoleType(std::string text) {
    commdb::topo::SplitRoleText(std::move(text), lstRoleType);
    lstRoleType.sort();
}
