// The ExInfo text of a TSNode row, parsed. Internal to the library: the node
// readers use the node form, the submap readers the submap form.
#pragma once

#include <list>
#include <string>
#include <string_view>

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

    std::string strRoleType = "0";
    std::string strNodeType;
    bool bMainNode = false;
    int iProcID = 51;
    std::list<int> lstRoleType{0};
    std::string strReserved;

  private:
    SNodeExInfo() = default;
};

namespace commdb::topo {

// atoi without its undefined overflow: leading blanks, an optional sign,
// digits; none gives 0. Out of range: the low 32 bits of strtol's clamped value.
int ToInt(const std::string& text);

// The role numbers of a role text in the order ParseRoleType finds them
// (the last piece first), unsorted.
void SplitRoleText(std::string text, std::list<int>& out);

}  // namespace commdb::topo
