// Submap ids by class, view, subnet address and device, and one submap with
// its child submaps and nodes: direct reads of TSNode.
#include <cctype>
#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "topology/node_ex_info.h"
#include "topology/submap_id_rows.h"
#include "zem/zem_utility.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;

namespace {

// Both ends of each class range are left out, since the statements compare with > and <: a submap
// row has TopoClassID 1 to 999 and a device node row 1001 to 1999. Class 1000 itself falls in
// neither range.
constexpr int kSubmapClassHigh = 1000;
constexpr int kNodeClassLow = 1000;
constexpr int kNodeClassHigh = 2000;
// The 'kind' feature value in tbl_sntype whose submap types are held back. GetSubmapIDByDev tests
// it as a number after reading the rows, GetSubMapAndDevNodeInfoBySubmapID as text inside its SQL,
// so a change here reaches both.
constexpr int kLeftOutKind = 3;
// Both labels serve twice, in GetSubnetID's LIKE pattern and in NamesSubnet's check of each row.
// The two must look for the same text, or the pattern would drop rows the check accepts.
const std::string kAddressLabel = "IP:";
const std::string kMaskLabel = "Subnet Mask:";

// The cast matters in all three character tests: the <cctype> functions are undefined for a
// negative value, which a plain char outside ASCII can be.
bool IsDigitOrDot(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0 || c == '.';
}
// The dot belongs here because an IPv6 text may end in dotted IPv4 form, as in ::ffff:10.0.0.1.
bool IsIPv6Char(char c) {
    return std::isxdigit(static_cast<unsigned char>(c)) != 0 || c == ':' || c == '.';
}
bool IsWordChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '.' || c == ':';
}

using CharTest = bool (*)(char);

// The characters that would continue token as one address: digits and dots
// for an IPv4 text, hex digits, colons and dots for an IPv6 one (so a label
// right after either ends it); letters too for a text that is neither.
CharTest ContinuesAddress(const std::string& token) {
    // The colon is tested first because the hex letters of an address such as fe80::1 would
    // otherwise send it to IsWordChar in the loop below.
    if (token.find(':') != std::string::npos) {
        return IsIPv6Char;
    }
    for (const char c : token) {
        if (!IsDigitOrDot(c)) {
            return IsWordChar;
        }
    }
    return IsDigitOrDot;
}

// Where token stands on its own in text at or after from: no character that
// would continue it as one address touches it, except the colon of a label it
// follows directly. npos when it does not.
std::string::size_type FindToken(const std::string& text, std::string::size_type from,
                                 const std::string& token, const std::string& label) {
    // An empty text would be found at every position, so it counts as absent; an empty address or
    // mask therefore matches no memo.
    if (token.empty()) {
        return std::string::npos;
    }
    const auto continues = ContinuesAddress(token);
    for (auto at = text.find(token, from); at != std::string::npos; at = text.find(token, at + 1)) {
        // Needed for IPv6, where the colon ending "IP:" would otherwise count as part of the
        // address. The size test comes first because at - label.size() would wrap around for a hit
        // near the start.
        const bool after_label =
            at >= label.size() && text.compare(at - label.size(), label.size(), label) == 0;
        const bool open_before = at == 0 || after_label || !continues(text[at - 1]);
        const auto end = at + token.size();
        const bool open_after = end == text.size() || !continues(text[end]);
        if (open_before && open_after) {
            return at;
        }
    }
    return std::string::npos;
}

// The memo holds "IP:", later the address as a whole token, later
// "Subnet Mask:", later the mask as a whole token: what the LIKE pattern asks,
// with whole tokens instead of any text that contains them.
bool NamesSubnet(const std::string& memo, const std::string& address, const std::string& mask) {
    const auto label = memo.find(kAddressLabel);
    if (label == std::string::npos) {
        return false;
    }
    const auto at = FindToken(memo, label + kAddressLabel.size(), address, kAddressLabel);
    if (at == std::string::npos) {
        return false;
    }
    const auto mask_label = memo.find(kMaskLabel, at + address.size());
    return mask_label != std::string::npos &&
           FindToken(memo, mask_label + kMaskLabel.size(), mask, kMaskLabel) != std::string::npos;
}

}  // namespace

namespace commdb::topo {

int ReadSubmapIds(COskCommDBInternal& engine, CommDBFrame& frame, RWDBConnection& conn,
                  const std::string& sql, const char* failure_text, bool error_too,
                  std::list<std::string>& ids) {
    const int rc = frame.ReadRows(conn, sql, OnFailure(failure_text, true, true), COMMDB_HERE,
                                  [&](RWDBReader& reader) {
                                      int obj = 0;
                                      reader >> obj;
                                      ids.push_back(engine.AdpObjID2SubmapID(obj));
                                  });
    if (rc < 0) {
        if (error_too) {
            frame.Kit().Error(failure_text, "");
        }
        // Rows read before the failure have already been appended, so the list is emptied rather
        // than left partial. Whatever the caller had in it goes too.
        ids.clear();
    }
    return rc;
}

}  // namespace commdb::topo

int COskCommDBInternal::GetAllSubmapID(std::list<std::string>& submapIDs) {
    CommDBFrame frame(*this);
    return frame.Run(
        LeaseForm::kFlagged, "COskCommDBInternal::GetAllSubmapID error! ",
        [&](RWDBConnection& conn) {
            submapIDs.clear();
            const std::string sql =
                "select ObjID from " + GetFullName("TSNode") +
                FormatSql(" where TopoClassID > %d and TopoClassID < %d ", 0, kSubmapClassHigh);
            return commdb::topo::ReadSubmapIds(*this, frame, conn, sql, "GetAllSubmapID() failure!",
                                               false, submapIDs);
        });
}

// An orphan is a submap of the view that no TSNode row names as its parent and no TSLink row has
// at either end. Only the outer select is limited to viewID: a child or link in another view also
// rules a submap out.
int COskCommDBInternal::GetOrphanSubnetIDByViewID(unsigned int viewID,
                                                  std::list<std::string>& submapIDs) {
    CommDBFrame frame(*this);
    return frame.Run(
        LeaseForm::kFlagged, "GetOrphanSubnetIDByViewID() error! ", [&](RWDBConnection& conn) {
            submapIDs.clear();
            const std::string nodes = GetFullName("TSNode");
            const std::string links = GetFullName("TSLink");
            // One NULL in a subquery would make every "not in" unknown: NULLs are left out.
            const std::string sql = FormatSql(
                "select ObjID from %s where ViewID = %d and ObjID not in (select ParentID from %s "
                "where ParentID is not null) and ObjID not in (select LeftID from %s where LeftID "
                "is not null) and ObjID not in (select RightID from %s where RightID is not null) "
                "and TopoClassID > %d and TopoClassID < %d",
                nodes, commdb::SqlInt(viewID), nodes, links, links, 0, kSubmapClassHigh);
            return commdb::topo::ReadSubmapIds(
                *this, frame, conn, sql, "GetOrphanSubnetIDByViewID() failure!", true, submapIDs);
        });
}

int COskCommDBInternal::GetSubnetID(std::string& subnetID, const std::string& ipAddress,
                                    const std::string& subnetMask) {
    CommDBFrame frame(*this);
    // Checked before subnetID is cleared, so a frame that is not ready leaves the caller's text as
    // it was.
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    subnetID.clear();
    const int rc = frame.Run(LeaseForm::kFlagged, "GetSubnetID error! ", [&](RWDBConnection& conn) {
        const std::string sql =
            "select ObjID, Memo from " + GetFullName("TSNode") + " where Memo like '%" +
            kAddressLabel + "%" + ZEMUtility::FiltSql(ipAddress, ZEMUtility::ESC_LIKE) + "%" +
            kMaskLabel + "%" + ZEMUtility::FiltSql(subnetMask, ZEMUtility::ESC_LIKE) + "%'" +
            ZEMUtility::getEscapeString() +
            FormatSql(" and TopoClassID > %d and TopoClassID < %d", 0, kSubmapClassHigh);
        // Both the flag that stops later rows from replacing the first match and the result: 1
        // when a subnet was found, 0 when none was.
        int found = 0;
        const int read =
            frame.ReadRows(conn, sql, OnFailure("GetSubnetID failure in GetSubnetID!"), COMMDB_HERE,
                           [&](RWDBReader& reader) {
                               int obj = 0;
                               std::string memo;
                               reader >> obj >> memo;
                               if (found == 0 && NamesSubnet(memo, ipAddress, subnetMask)) {
                                   subnetID = AdpObjID2SubmapID(obj);
                                   found = 1;
                               }
                           });
        return read < 0 ? read : found;
    });
    // A row may have set the id before a later fetch failed; a negative code goes with an empty
    // id.
    if (rc < 0) {
        subnetID.clear();
    }
    return rc;
}

// Gives the submaps that directly hold a node of the device, and returns their number or a
// negative code. The type kinds are read first, so that the row callback of the second statement
// can filter from the map.
int COskCommDBInternal::GetSubmapIDByDev(unsigned int devID, std::list<std::string>& submapIDs) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    const int rc = frame.Run(
        LeaseForm::kFlagged, "COskCommDBInternal::GetAllSubmapID error! ",
        [&](RWDBConnection& conn) {
            submapIDs.clear();
            const OnFailure failure("GetSubmapIDByDev() failure!");
            std::map<int, int> kinds;
            const std::string kinds_sql = "select type_id, featurevalue from  " +
                                          GetFullName("tbl_sntype") + " where featurename = 'kind'";
            int step =
                frame.ReadRows(conn, kinds_sql, failure, COMMDB_HERE, [&](RWDBReader& reader) {
                    int type = 0;
                    std::string kind;
                    reader >> type >> kind;
                    // emplace keeps the first value when a type_id comes up more than once.
                    kinds.emplace(type, commdb::topo::ToInt(kind));
                });
            if (step < 0) {
                return step;
            }
            std::string fdn;
            // Any converter code is a failure, never a count.
            if (AdpDevID2FDN(devID, fdn) != 0) {
                // The casts here and at the last return give every return the type int, which the
                // lambda's deduced return type requires.
                return static_cast<int>(DBRC_BAD_ARGUMENT);
            }
            const std::string nodes = GetFullName("TSNode");
            // b is the device's node and a the submap it lies in. distinct folds several nodes of
            // the device in one submap into a single row, so the submap is listed and counted
            // once. The class range applies to b alone.
            const std::string sql = "select distinct a.ParentID, a.ObjID, a.TypeID from " + nodes +
                                    " a, " + nodes + " b  where b.ProductFDN = '" +
                                    ZEMUtility::FiltSql(fdn, ZEMUtility::ESC_NORMAL) +
                                    "' and a.ObjID = b.ParentID" +
                                    FormatSql(" and b.TopoClassID > %d and b.TopoClassID < %d ",
                                              kNodeClassLow, kNodeClassHigh);
            step = frame.ReadRows(conn, sql, failure, COMMDB_HERE, [&](RWDBReader& reader) {
                int parent = 0;
                int obj = 0;
                int type = 0;
                reader >> parent >> obj >> type;
                const auto kind = kinds.find(type);
                // A type without a 'kind' row is left out as well, not just one whose kind is 3.
                if (kind != kinds.end() && kind->second != kLeftOutKind) {
                    submapIDs.push_back(AdpObjID2SubmapID(obj));
                }
            });
            return step < 0 ? step : static_cast<int>(submapIDs.size());
        });
    if (rc < 0) {
        submapIDs.clear();
    }
    return rc;
}

// Fills info from two statements: the submap's own row with its child submaps, then its device
// nodes. The lists in info are appended to and not emptied first, and a failure of the second
// statement leaves what the first one stored. Success gives 0, not a count.
int COskCommDBInternal::GetSubMapAndDevNodeInfoBySubmapID(std::string submapID, SubmapInfo& info) {
    CommDBFrame frame(*this);
    return frame.Run(
        LeaseForm::kFlagged, "GetSubMapAndDevNodeInfoBySubmapID() error! ",
        [&](RWDBConnection& conn) {
            // An empty id succeeds without a query and leaves info untouched.
            if (submapID.empty()) {
                return 0;
            }
            const std::string obj = std::to_string(AdpSubmapID2ObjID(submapID));
            const std::string nodes = GetFullName("TSNode");
            const std::string blanks(29, ' ');
            // The first branch of the "or" picks the submap itself whatever its type or class; the
            // bracketed one picks its children, limited by kind and class. As the first branch
            // puts no condition on b, the submap's row pairs with every tbl_sntype row, and
            // distinct brings it back to one.
            const std::string submaps_sql = FormatSql(
                "select distinct a.ParentID, a.ObjID, a.Label, a.TypeID from %s a, %s b%swhere "
                "a.ObjID = %s or (a.TypeID = b.type_id and b.featurename = 'kind' and "
                "b.featurevalue <> '%d' and a.ParentID = %s%sand TopoClassID > %d and "
                "TopoClassID < %d )",
                nodes, GetFullName("tbl_sntype"), blanks, obj, kLeftOutKind, obj, blanks, 0,
                kSubmapClassHigh);
            // The statement is logged after the status.
            const OnFailure failure("GetSubMapAndDevNodeInfoBySubmapID() failure!", false);
            int rc =
                frame.ReadRows(conn, submaps_sql, failure, COMMDB_HERE, [&](RWDBReader& reader) {
                    int parent = 0;
                    int id = 0;
                    std::string label;
                    int type = 0;
                    reader >> parent >> id >> label >> type;
                    SubnetInfo row{AdpObjID2SubmapID(parent), AdpObjID2SubmapID(id), label, type};
                    // Tells the submap's own row from its children by text, so submapID must be
                    // spelled as AdpObjID2SubmapID writes it. For "S12" the row with ObjID 12
                    // fills info's own fields, and rows with ParentID 12 go to lstSubnet.
                    if (row.strSubmapID == submapID) {
                        info.strParentSubmapID = row.strParentSubmapID;
                        info.strSubmapID = row.strSubmapID;
                        info.strLabel = row.strLabel;
                        info.iTypeID = row.iTypeID;
                    } else {
                        info.lstSubnet.push_back(std::move(row));
                    }
                });
            if (rc < 0) {
                m_objDebugKit.RunLog(3, "%s", submaps_sql.c_str());
                return rc;
            }
            const std::string nodes_sql = "select ProductFDN, Label, IPAddr, TypeID from " + nodes +
                                          " where ParentID = " + obj +
                                          FormatSql(" and TopoClassID > %d and TopoClassID < %d ",
                                                    kNodeClassLow, kNodeClassHigh);
            rc = frame.ReadRows(conn, nodes_sql, failure, COMMDB_HERE, [&](RWDBReader& reader) {
                std::string fdn;
                DevNodeInfo node;
                unsigned int type = 0;
                // The order of extraction has to follow the select list above.
                reader >> fdn >> node.strLabel >> node.strDevIPAddr >> type;
                AdpFDN2DevID(fdn, node.ulDevID);
                unsigned short dev_type = 0;
                // One TypeID column feeds two fields: the device type comes back through dev_type
                // and the version goes straight into the node.
                AdpSplitDevType(type, dev_type, node.iDevVersionID);
                node.ulDevTypeID = dev_type;
                node.strSubmapID = submapID;
                info.lstDevNode.push_back(std::move(node));
            });
            if (rc < 0) {
                m_objDebugKit.RunLog(3, "%s", nodes_sql.c_str());
                return rc;
            }
            return 0;
        });
}
