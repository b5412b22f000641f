// The ExInfo text of a TSNode row, parsed. Internal to the library: the node
// readers use the node form, the submap readers the submap form.
#pragma once

#include <list>
#include <string>
#include <string_view>

namespace commdb::topo {
// What a text that does not follow its form gives.
inline constexpr char kDefaultRoleText[] = "0";
inline constexpr int kDefaultProcID = 51;
}  // namespace commdb::topo

struct SNodeExInfo {
    // node_form true: "RoleType <r:r:..> NodeType <text> ProcID <n>[ MainNode]";
    // false: a submap's "ProcID <n>". A text that does not follow its form
    // leaves the defaults; the parser never reads past the text's end.
    SNodeExInfo(std::string text, bool node_form);
    // The same parse of a text the caller keeps: no copy of it is made.
    static SNodeExInfo Parse(std::string_view text, bool node_form);

    // Fills lstRoleType from a colon-separated role text: "NULL" gives no
    // role, -1 is dropped, an empty piece counts as 0; sorted ascending.
    void ParseRoleType(std::string text);

    std::string strRoleType = commdb::topo::kDefaultRoleText;
    std::string strNodeType;
    bool bMainNode = false;
    int iProcID = commdb::topo::kDefaultProcID;
    std::list<int> lstRoleType{0};
    std::string strReserved;

  private:
    SNodeExInfo() = default;
};

namespace commdb::topo {

// atoi without its undefined overflow: leading blanks, an optional sign,
// digits; none gives 0. Out of range: the low 32 bits of strtol's clamped
// value. The number ends with the text, whatever follows it in memory.
int ToInt(std::string_view text);

// The role numbers of a role text in the order ParseRoleType finds them
// (the last piece first), unsorted. Elements out holds are written over.
void SplitRoleText(std::string_view text, std::list<int>& out);

// What SNodeExInfo's node form finds in a text, its values left in the text
// (valid while it is): the node readers take them into their records without
// the parser's own copies.
struct NodeForm {
    std::string_view role_text = kDefaultRoleText;
    std::string_view node_type;
    bool main_node = false;
    int proc_id = kDefaultProcID;
};
NodeForm ReadNodeForm(std::string_view text);

// lstRoleType as ParseRoleType makes it from a role text, into roles.
void ReadRoles(std::string_view role_text, std::list<int>& roles);

// iProcID of SNodeExInfo's submap form, without making one.
int ReadSubmapProcID(std::string_view text);

}  // namespace commdb::topo
