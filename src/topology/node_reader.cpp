// The node reader: device nodes and containers of V_TSNode by query mode, and
// the row rules that turn a V_TSNode row into a record.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <stdexcept>
#include <string>
#include <utility>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "topology/node_ex_info.h"
#include "topology/node_rows.h"
#include "zem/zem_utility.h"

using commdb::Column;
using commdb::FormatSql;
using Mode = COskCommDBEngine::_ETopoQueryMode;

namespace {

// GetBaseNode turns a query mode and its key into a condition on V_TSNode, runs the select and
// returns the nodes. TopoRows::Read executes a statement, fetches batch by batch and hands each
// row to a callback; FillNode and FillSubmap are the rules that make a record of it. A SelectList
// connects the two sides: parsed from the select text, it tells which position holds which column
// and how to read it. The statement's column order must therefore agree with the SelectList in
// use. The GetBaseNode without a connection leases one and then calls the other.
constexpr int kNodeClassLow = 1000;
// GetContainerID uses the same two bounds, so a parent counts as a container holder exactly when
// its class is one that the node select would accept.
constexpr int kNodeClassHigh = 2000;
constexpr int kContainerCategory = 1;
constexpr unsigned short kContainerLevel = 255;
// Given only to nodes that are not containers: where a row is both, FillNode lets kContainerLevel
// win.
constexpr unsigned short kMainNodeLevel = 254;
constexpr unsigned short kHwDevFlag = 2011;
constexpr char kNoConnection[] =
    "There are no db-connections in COskCommDBInternal::GetBaseNode!\n";

// Has no " from " of its own, since GetBaseNode adds it. SelectList copes with that: its search
// finds no end, and the list runs to the end of the text.
const char kNodeSelect[] =
    "select ObjID, ParentID, ProductFDN, ViewID, TopoClassID, IconFile, Label, IPAddr, PosX, "
    "PosY, Memo, Category, ExInfo, TypeID, Alias, ParentFDN, ParentTopoClassID ";

// Joins a column's name in the view with its slot in SelectList and the type it is fetched as.
struct ColumnName {
    const char* name;
    commdb::topo::Col column;
    Column kind;
};

using commdb::topo::Col;
// The order of entries is free, because the slot comes from the Col value and not from the place
// in this table. The kind has to suit the accessor used in FillNode and FillSubmap: Int for kInt,
// TextRef for kText. ViewColumnKind also accepts a name as a query column just because it stands
// here.
const ColumnName kColumns[] = {
    {"ObjID", Col::ObjID, Column::kInt},
    {"ParentID", Col::ParentID, Column::kInt},
    {"ProductFDN", Col::ProductFDN, Column::kText},
    {"ViewID", Col::ViewID, Column::kInt},
    {"TopoClassID", Col::TopoClassID, Column::kInt},
    {"TypeID", Col::TypeID, Column::kInt},
    {"Category", Col::Category, Column::kInt},
    {"Label", Col::Label, Column::kText},
    {"IconFile", Col::IconFile, Column::kText},
    {"BackGroundFile", Col::BackGroundFile, Column::kText},
    {"IPAddr", Col::IPAddr, Column::kText},
    {"PosX", Col::PosX, Column::kInt},
    {"PosY", Col::PosY, Column::kInt},
    {"Memo", Col::Memo, Column::kText},
    {"ExInfo", Col::ExInfo, Column::kText},
    {"Alias", Col::Alias, Column::kText},
    {"Origin", Col::Origin, Column::kInt},
    {"ParentFDN", Col::ParentFDN, Column::kText},
    {"ParentTopoClassID", Col::ParentTopoClassID, Column::kInt},
};

// Exact case, unlike ViewColumnKind. A name that is not in the table throws out of the SelectList
// constructor, so a mistyped select text shows at its first use.
const ColumnName& Named(const std::string& name) {
    for (const ColumnName& column : kColumns) {
        if (name == column.name) {
            return column;
        }
    }
    throw std::logic_error("not a V_TSNode column: " + name);
}

std::string Trimmed(const std::string& text) {
    const auto begin = text.find_first_not_of(' ');
    // A piece of nothing but blanks becomes empty here, which Named then refuses.
    if (begin == std::string::npos) {
        return std::string();
    }
    // Both ends are inclusive, hence the + 1: in " PosX" the first letter is at 1 and the last at
    // 4, which gives length 4.
    return text.substr(begin, text.find_last_not_of(' ') - begin + 1);
}

// "1, x,,3" -> "1,0,0,3": each element as the integer atoi reads from it.
std::string IntList(const std::string& key) {
    std::string list;
    std::string::size_type begin = 0;
    while (true) {
        const std::string::size_type comma = key.find(',', begin);
        // Without a further comma the length becomes npos minus begin, and substr cuts that down
        // to the rest of the key.
        const std::string element = key.substr(begin, comma - begin);
        // Each element adds at least one digit, so list is empty only before the first one and no
        // comma can lead. An empty key gives "0", which keeps "in (0)" valid SQL.
        list += (list.empty() ? "" : ",") + std::to_string(commdb::topo::ToInt(element));
        if (comma == std::string::npos) {
            return list;
        }
        begin = comma + 1;
    }
}

// The condition of a mode, or DBRC_BAD_ARGUMENT (logged) for a node id that
// names no FDN. FDNs are escaped after conversion, so a key's quotes reach the
// converter as they are.
int ModeCondition(COskCommDBInternal& engine, exam::CDebugKit& kit, Mode mode,
                  const std::string& key, std::string& condition) {
    const std::string escaped = ZEMUtility::FiltSql(key, ZEMUtility::ESC_NORMAL);
    switch (mode) {
        case COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID:
            condition = FormatSql(" and ParentID = %d", engine.AdpSubmapID2ObjID(escaped));
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_NODE_ID: {
            std::string fdn;
            // Gets the raw key, since an escaped one would name a different node if it contains a
            // quote. The escaped form is only used for the log here.
            if (engine.AdpNodeID2FDN(key, fdn) != 0) {
                kit.RunLog(3, "GetBaseNode:AdpNodeID2FDN(%s) failure!", escaped.c_str());
                return DBRC_BAD_ARGUMENT;
            }
            condition = FormatSql(" and ProductFDN = '%s' ",
                                  ZEMUtility::FiltSql(fdn, ZEMUtility::ESC_NORMAL));
            break;
        }
        case COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID:
            // One view only: ToInt stops at the first character that is not a digit, so "3,4"
            // selects view 3. Lists are understood only by the object-id mode.
            condition = FormatSql(" and ViewID in (%d) ", commdb::topo::ToInt(escaped));
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_OBJ_ID:
            condition = " and ObjID in (" + IntList(escaped) + ") ";
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_DEV_ID: {
            std::string fdn;
            engine.AdpDevID2FDN(static_cast<unsigned int>(commdb::topo::ToInt(escaped)), fdn);
            std::string match;
            engine.ConvertResDNtoSqlStr(fdn, match, 0, "ProductFDN");
            // The parentheses keep the match together as one operand. An "or" inside it would
            // otherwise bind weaker than the "and" before it and let rows outside the class range
            // through.
            condition = " and (" + match + ")";
            break;
        }
        case COskCommDBEngine::TOPO_QUERY_BY_PARENT_FDN:
            condition = " and ParentFDN = ('" + escaped + "')";
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_CONTAINER_ID:
            // Selects the row of the container itself, where the parent-id mode with the same key
            // selects the rows below it.
            condition = FormatSql(" and ObjID in (%d)", engine.AdpSubmapID2ObjID(escaped));
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_CONDITION:
            // Appended as it stands directly behind the class range, so the key has to bring its
            // own leading "and".
            condition = key;
            break;
        default:
            // The condition stays empty, and the statement then reads the whole class range.
            break;
    }
    return 0;
}

}  // namespace

namespace commdb::topo {

// Compares whole names without regard to case, so "viewid" is found and "ViewID " with a blank is
// not. An empty optional means that the view has no such column.
std::optional<Column> ViewColumnKind(const std::string& name) {
    const auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
    for (const ColumnName& column : kColumns) {
        // The length is compared first because std::equal walks the name's length through
        // column.name, which a longer name would overrun.
        if (name.size() == std::strlen(column.name) &&
            std::equal(name.begin(), name.end(), column.name,
                       [&](char a, char b) { return lower(a) == lower(b); })) {
            return column.kind;
        }
    }
    return std::nullopt;
}

SelectList::SelectList(const std::string& select_text) {
    // 7 is the length of "select ", so the list starts at the first column name.
    const std::string::size_type begin_list = select_text.find("select ") + 7;
    std::string list = select_text.substr(begin_list, select_text.find(" from ") - begin_list);
    std::string::size_type begin = 0;
    // With <= an empty piece after a trailing comma is still looked at and refused by Named, not
    // silently dropped. After the last real piece begin is size + 1, which ends the loop.
    while (begin <= list.size()) {
        std::string::size_type comma = list.find(',', begin);
        if (comma == std::string::npos) {
            comma = list.size();
        }
        const ColumnName& column = Named(Trimmed(list.substr(begin, comma - begin)));
        // Must come before the push_back: the current size is this column's position. For "ObjID,
        // ParentID" ObjID gets 0 and ParentID gets 1.
        positions_[static_cast<std::size_t>(column.column)] = kinds_.size();
        present_[static_cast<std::size_t>(column.column)] = true;
        kinds_.push_back(column.kind);
        begin = comma + 1;
    }
}

}  // namespace commdb::topo

int TopoRows::Read(COskCommDBInternal& engine, RWDBConnection& conn, const std::string& sql,
                   const commdb::topo::SelectList& columns,
                   const commdb::topo::ReadFailure& failure, const Row& row) {
    return Read(engine, conn, sql, columns.Kinds(), failure, row);
}

// The kinds have to match the statement's columns in number and order, since rows are read by
// position. Rows reach the callback while the fetch is still going on, so a caller must drop what
// it has collected when the result is negative.
int TopoRows::Read(COskCommDBInternal& engine, RWDBConnection& conn, const std::string& sql,
                   const std::vector<Column>& kinds, const commdb::topo::ReadFailure& failure,
                   const Row& row) {
    RWDBBulkReader reader;
    const int rc = engine.ExecuteSql(&conn, sql, reader);
    if (rc != 0) {
        failure.log_run(sql, rc);
        // A failed run is never a success, whatever sign its code has.
        return failure.keep_run_code && rc < 0 ? rc : static_cast<int>(DBRC_DB_ERROR);
    }
    commdb::BulkRows rows(reader, kinds);
    // A reader that is invalid from the start skips the loop and goes straight to the error
    // report.
    bool failed = !reader.isValid();
    while (!failed) {
        const std::size_t fetched = rows.Fetch();
        for (std::size_t i = 0; i < fetched; ++i) {
            row(rows, i);
        }
        // Asked before the test for an empty batch: a fetch that returns nothing because of an
        // error would otherwise pass for the normal end of the rows.
        failed = rows.Failed();
        if (fetched == 0) {
            break;
        }
    }
    if (failed) {
        // Null leaves out this line; the reader's status is logged in both cases.
        if (failure.reader_text != nullptr) {
            engine.m_objDebugKit.RunLog(failure.reader_text, 3, "");
        }
        engine.PrintRunLog(reader.status(), __FILE__, __LINE__);
        return DBRC_DB_ERROR;
    }
    return 0;
}

NodeStruct TopoRows::Node(COskCommDBInternal& engine, const commdb::BulkRows& rows, std::size_t row,
                          const commdb::topo::SelectList& columns) {
    NodeStruct node;
    FillNode(engine, rows, row, columns, node);
    return node;
}

// Expects a new node. usLevel is set only for containers and main nodes, and emplace_hint does not
// replace a key that exists, so values of an earlier row would survive in a reused record.
void TopoRows::FillNode(COskCommDBInternal& engine, const commdb::BulkRows& rows, std::size_t row,
                        const commdb::topo::SelectList& columns, NodeStruct& node) {
    const auto integer = [&](Col column) { return rows.Int(columns[column], row); };
    // The return type is spelled out because a lambda would otherwise deduce a plain string and
    // copy the text on each access.
    const auto text = [&](Col column) -> const std::string& {
        return rows.TextRef(columns[column], row);
    };
    node.iObjID = integer(Col::ObjID);
    node.iTopoClassID = integer(Col::TopoClassID);
    node.iViewID = integer(Col::ViewID);
    node.nPosX = integer(Col::PosX);
    node.nPosY = integer(Col::PosY);
    node.strParentSubmapID = engine.AdpObjID2SubmapID(integer(Col::ParentID));
    // The FDN converts to a device id exactly when it converts to a node id,
    // and then to that node id's device: one split of the FDN gives both.
    if (engine.AdpFDN2NodeID(text(Col::ProductFDN), node.strNodeID) == 0) {
        // Works on the node id written by the call in the condition, so it depends on that call
        // having succeeded; otherwise ulDevID keeps its initial value.
        engine.AdpResDN2DevID(node.strNodeID, node.ulDevID);
    }
    node.strSymbolType = text(Col::IconFile);
    node.strLabel = text(Col::Label);
    node.strDevIPAddr = text(Col::IPAddr);
    node.strComment = text(Col::Memo);
    node.strAlias = text(Col::Alias);

    // The ExInfo values go from the fetch buffer into the record directly.
    const commdb::topo::NodeForm info = commdb::topo::ReadNodeForm(text(Col::ExInfo));
    // The parser keeps the full int and the narrowing happens here: 65537 becomes 1, and the -1 of
    // an oversized number becomes 65535.
    node.usAppProcID = static_cast<unsigned short>(info.proc_id);
    commdb::topo::ReadRoles(info.role_text, node.lstRoleType);
    // Without a node type in ExInfo the type is built from TypeID. A split into device type 5 and
    // version 2 gives "0:5:2:OSSNode".
    if (!info.node_type.empty()) {
        node.strNodeType.assign(info.node_type);
    } else {
        unsigned short dev_type = 0;
        int version = 0;
        engine.AdpSplitDevType(static_cast<unsigned int>(integer(Col::TypeID)), dev_type, version);
        node.strNodeType = FormatSql("%d:%d:%d:%s", 0, dev_type, version, "OSSNode");
    }
    node.usHwDevFlag = kHwDevFlag;
    node.usFixFlag = 0;
    // A plain node that is neither container nor main node goes through both tests and keeps the
    // level that NodeStruct starts with.
    if (integer(Col::Category) == kContainerCategory) {
        node.usLevel = kContainerLevel;
    } else if (info.main_node) {
        node.usLevel = kMainNodeLevel;
    }
    // "PContainerID" sorts before "PDN": both go in at the end.
    node.mapExtInfo.emplace_hint(
        node.mapExtInfo.end(), "PContainerID",
        engine.GetContainerID(integer(Col::ParentTopoClassID), node.strParentSubmapID));
    node.mapExtInfo.emplace_hint(node.mapExtInfo.end(), "PDN", text(Col::ParentFDN));
}

SubmapStruct TopoRows::Submap(COskCommDBInternal& engine, const commdb::BulkRows& rows,
                              std::size_t row, const commdb::topo::SelectList& columns) {
    SubmapStruct submap;
    FillSubmap(engine, rows, row, columns, submap);
    return submap;
}

// Here too the record should be new, because keys already in mapExtInfo are not replaced. The
// parent and the submap itself are both converted from object ids, whereas a node's id comes from
// its FDN.
void TopoRows::FillSubmap(COskCommDBInternal& engine, const commdb::BulkRows& rows, std::size_t row,
                          const commdb::topo::SelectList& columns, SubmapStruct& submap) {
    const auto integer = [&](Col column) { return rows.Int(columns[column], row); };
    const auto text = [&](Col column) -> const std::string& {
        return rows.TextRef(columns[column], row);
    };
    submap.strParentSubmapID = engine.AdpObjID2SubmapID(integer(Col::ParentID));
    submap.strSubmapID = engine.AdpObjID2SubmapID(integer(Col::ObjID));
    submap.strSubmapFDN = text(Col::ProductFDN);
    submap.strLabel = text(Col::Label);
    submap.strSymbolType = text(Col::IconFile);
    submap.strBackground = text(Col::BackGroundFile);
    submap.strComment = text(Col::Memo);
    submap.nPosX = integer(Col::PosX);
    submap.nPosY = integer(Col::PosY);
    submap.iViewID = integer(Col::ViewID);
    // TypeID is narrowed to 16 bits and stored directly; FillNode splits the same column into
    // device type and version.
    submap.usSubmapType = static_cast<unsigned short>(integer(Col::TypeID));
    // A select may leave ExInfo out, and usAppProcID then keeps its initial value. The other
    // columns used here are read without such a test, so the select has to name them.
    if (columns.Has(Col::ExInfo)) {
        submap.usAppProcID =
            static_cast<unsigned short>(commdb::topo::ReadSubmapProcID(text(Col::ExInfo)));
    }
    // "PContainerID" sorts before "PDN": both go in at the end.
    submap.mapExtInfo.emplace_hint(
        submap.mapExtInfo.end(), "PContainerID",
        engine.GetContainerID(integer(Col::ParentTopoClassID), submap.strParentSubmapID));
    submap.mapExtInfo.emplace_hint(submap.mapExtInfo.end(), "PDN", text(Col::ParentFDN));
}

int COskCommDBInternal::GetBaseNode(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                                    std::list<NodeStruct>& nodes) {
    // Checked before a connection is leased, so a frame that is not ready costs none.
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    RWDBConnection* conn = nullptr;
    // Takes conn by reference and fills it, which is why the null test comes after this line.
    // Declared after conn, it is also destroyed before it.
    GuardConn guard(conn, GetDBConnMgr(), true);
    if (conn == nullptr) {
        m_objDebugKit.Info(kNoConnection, "");
        return DBRC_FAILURE;
    }
    // Only here is a condition or a statement of these modes the caller's:
    // the connection form also runs the library's own.
    const commdb::CallerSql caller(*conn, mode == COskCommDBEngine::TOPO_QUERY_BY_CONDITION ||
                                              mode == COskCommDBEngine::TOPO_QUERY_BY_SQL);
    // The call runs while guard and caller are both alive. caller was declared last and so ends
    // first, before the guard gives up the connection it refers to.
    return GetBaseNode(mode, key, nodes, conn);
}

// Uses the caller's connection and does not release it. The result is the number of nodes or a
// negative code, and nodes is empty after a failure.
int COskCommDBInternal::GetBaseNode(COskCommDBEngine::_ETopoQueryMode mode, const std::string& key,
                                    std::list<NodeStruct>& nodes, RWDBConnection* conn) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    if (conn == nullptr) {
        m_objDebugKit.Info(kNoConnection, "");
        return DBRC_FAILURE;
    }
    nodes.clear();
    static const commdb::topo::SelectList columns(kNodeSelect);
    // The closing false makes a failed run return DBRC_DB_ERROR whatever its own code was, and the
    // null text leaves the report of a failed fetch to the reader's status.
    const commdb::topo::ReadFailure failure{
        [this](const std::string& sql, int rc) {
            m_objDebugKit.RunLog(3, "GetBaseNode():ExecuteSql failure(%d)! strSQL=%s", rc,
                                 sql.c_str());
        },
        nullptr, false};
    const int rc = frame.CatchAll("GetBaseNode() exception!", commdb::ExceptionLog::kRunLog, [&] {
        std::string sql = std::string(kNodeSelect) + " from " + GetFullName("V_TSNode") +
                          FormatSql(" where TopoClassID > %d and TopoClassID < %d ", kNodeClassLow,
                                    kNodeClassHigh);
        // The key replaces the whole statement, class range included. Its rows are still read by
        // the positions of kNodeSelect, so it must select the same columns in the same order.
        if (mode == COskCommDBEngine::TOPO_QUERY_BY_SQL) {
            sql = key;
        } else {
            std::string condition;
            const int built = ModeCondition(*this, m_objDebugKit, mode, key, condition);
            // A key that cannot be converted ends here, before a statement is sent.
            if (built < 0) {
                return built;
            }
            sql += condition;
        }
        return TopoRows::Read(*this, *conn, sql, columns, failure,
                              [&](const commdb::BulkRows& rows, std::size_t row) {
                                  TopoRows::FillNode(*this, rows, row, columns,
                                                     nodes.emplace_back());
                              });
    });
    if (rc < 0) {
        nodes.clear();
        return rc;
    }
    return static_cast<int>(nodes.size());
}

// Unlike ReadRoles this does not sort: the roles come in the order SplitRoleText finds them, the
// last piece first.
void COskCommDBInternal::ConvertNodeRoleType(const RWCString& text, std::list<int>& roles) {
    commdb::topo::SplitRoleText(text.std(), roles);
}

// Ignores its arguments and gives DBRC_FAILURE each time; the caller's list is not even cleared.
int COskCommDBInternal::GetVirtualNode(const std::string&, std::list<NodeStruct>&,
                                       RWDBConnection*) {
    return DBRC_FAILURE;
}

// Both bounds are exclusive. A parent of class 1500 gives the submap id back, while classes 1000
// and 2000 give an empty string.
std::string COskCommDBInternal::GetContainerID(int parentTopoClassID,
                                               const std::string& parentSubmapID) {
    return parentTopoClassID > kNodeClassLow && parentTopoClassID < kNodeClassHigh ? parentSubmapID
                                                                                   : std::string();
}
