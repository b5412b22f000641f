// Node readers by lists of values: FDNs, object ids and column conditions.
// No value adds no condition, one is written into the statement, several go
// into a temporary table on the same connection.
#include <cctype>
#include <set>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"
#include "topology/node_ex_info.h"
#include "topology/node_rows.h"
#include "zem/zem_utility.h"

using commdb::FormatSql;
using commdb::LeaseForm;

namespace {

// These readers select V_TSNode rows by FDN, by object id or by a map of column conditions, and
// hand the rows to TopoRows to become nodes or submaps. Each one checks its frame, clears its
// output, then builds and runs the statement inside one lambda, so the temporary table and the
// select that uses it share a connection. A table is recorded for dropping before it is filled,
// and filled before the select runs. A negative result empties the output again, so a caller does
// not get part of a list.
constexpr int kNodeClassLow = 1000;
// Both bounds are exclusive in the statements below: classes 1001 to 1999 are read, 1000 and 2000
// are not.
constexpr int kNodeClassHigh = 2000;
// Also exclusive. GetViewNodeByObjID takes classes 1 to 999 as submaps, so class 1000 falls to the
// nodes.
constexpr int kSubmapClassHigh = 1000;

// The text serves twice, as the start of the statement and as the source of the SelectList that
// tells the row code where each column is. Columns may therefore change places, but each must be a
// plain V_TSNode name: an alias or an expression makes SelectList throw. Origin is listed because
// GetNodesByFDN reads it itself.
const char kFdnSelect[] =
    "select ObjID, ParentID, ProductFDN, ViewID, IconFile, Label, IPAddr, PosX, PosY, Memo, "
    "Category, ExInfo, Alias, ParentFDN, Origin, ParentTopoClassID, TypeID, TopoClassID from ";
// BackGroundFile has to be in this list because rows of this select may become submaps, and
// FillSubmap reads it. The doubled blanks do no harm, since SelectList trims each name.
const char kObjIdSelect[] =
    "select ObjID, IPAddr, Label, ProductFDN, ViewID, ParentID, TypeID, TopoClassID,  PosX, PosY, "
    "IconFile, BackGroundFile, Category, ExInfo, Memo, Alias, ParentFDN, ParentTopoClassID  from ";
const char kQuerySelect[] =
    "select ObjID, ParentID, ProductFDN, ViewID, IconFile, Label, IPAddr, PosX, PosY, Memo, "
    "Category, ExInfo, Alias, ParentFDN, ParentTopoClassID, TypeID, TopoClassID from ";

// The failure texts the FDN and object-id readers share.
commdb::topo::ReadFailure ListFailure(exam::CDebugKit& kit) {
    // The lambda holds a reference to the kit, so the returned value must not outlive it; the
    // readers use it only for the one Read call. The closing true lets a negative code of a failed
    // run reach the caller unchanged.
    return {[&kit](const std::string& sql, int rc) {
                kit.RunLog(
                    3, " COskCommDBInternal::GetNodesByNodeID Failed! ExecuteSql:%s failure(%d)!",
                    sql.c_str(), rc);
            },
            "GetNodesByFDN: BulkReader error!", true};
}

std::string Lower(std::string text) {
    for (char& c : text) {
        // tolower is undefined for a negative char, so bytes above 127 go through unsigned char
        // first.
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return text;
}

// The values table of one condition: "#tmpV_TSNode" + column, unless an
// earlier condition of the call took that name in another case (SQLite
// names tables without regard to case).
RWCString ValuesTable(const std::string& column, std::set<std::string>& taken) {
    const std::string base = "#tmpV_TSNode" + column;
    std::string name = base;
    // insert reports false while the lowered name is already taken, and the suffix then counts up
    // from 2. If LABEL has taken "#tmpV_TSNodeLABEL", a later Label gets "#tmpV_TSNodeLabel_2".
    // The set holds lowered names, but the returned name keeps its case.
    for (int n = 2; !taken.insert(Lower(name)).second; ++n) {
        name = base + "_" + std::to_string(n);
    }
    return name;
}

}  // namespace

// With no FDN given, the statement keeps only its class range and reads the whole range. A
// successful Read gives 0, so the number of nodes has to be taken from the list.
int COskCommDBInternal::GetNodesByFDN(std::list<std::string> fdns, std::list<NodeStruct>& nodes) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    nodes.clear();
    // Parsed once, at the first call, and shared by later calls; this works because the select
    // text is constant.
    static const commdb::topo::SelectList columns(kFdnSelect);
    const int rc =
        frame.Run(LeaseForm::kPlain, "GetNodesByFDN() error! ", [&](RWDBConnection& conn) {
            // Declared inside the lambda so that it ends after the rows are read and while the
            // connection is still held.
            commdb::TempTableDrops drops(*this, conn);
            std::string list;
            if (fdns.size() > 1) {
                const RWCString table = "#ADPNodeID";
                // Recorded before the fill, so that a fill which fails halfway has its table on
                // record too.
                drops.Record(table);
                const int filled = BulkInsertToTbl(&conn, "NodeID", table, fdns);
                if (filled < 0) {
                    m_objDebugKit.RunLog(3, "GetNodesByNodeID:BulkInsertToTbl failure(%d).",
                                         filled);
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                list = " select NodeID from " + table.std();
            } else if (fdns.size() == 1) {
                // The value is escaped before the quotes are put around it; the other order would
                // treat the delimiters as part of the value.
                list = "'" + ZEMUtility::FiltSql(fdns.front(), ZEMUtility::ESC_NORMAL) + "'";
            }
            std::string sql = kFdnSelect + GetFullName("V_TSNode") +
                              FormatSql(" where TopoClassID > %d and TopoClassID < %d ",
                                        kNodeClassLow, kNodeClassHigh);
            // The list is empty only when no FDN was given. A single FDN leaves at least its
            // quotes here, so its condition is not lost.
            if (!list.empty()) {
                sql += " and ProductFDN in ( " + list + " ) ";
            }
            return TopoRows::Read(*this, conn, sql, columns, ListFailure(m_objDebugKit),
                                  [&](const commdb::BulkRows& rows, std::size_t row) {
                                      NodeStruct node = TopoRows::Node(*this, rows, row, columns);
                                      // Added here and not in TopoRows::Node, because the other
                                      // node selects do not carry Origin.
                                      node.mapExtInfo["Origin"] = std::to_string(
                                          rows.Int(columns[commdb::topo::Col::Origin], row));
                                      nodes.push_back(std::move(node));
                                  });
        });
    // Rows are appended while the read goes on, so a failure in a later batch would otherwise
    // leave the earlier ones behind.
    if (rc < 0) {
        nodes.clear();
    }
    return rc;
}

// Unlike the two other readers, this statement has no class condition: the ids may belong to nodes
// and submaps alike, and each row is sorted into its map by class afterwards. Without ids the
// whole view is read.
int COskCommDBInternal::GetViewNodeByObjID(std::list<int> objIDs, std::map<int, NodeStruct>& nodes,
                                           std::map<int, SubmapStruct>& submaps) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    nodes.clear();
    submaps.clear();
    static const commdb::topo::SelectList columns(kObjIdSelect);
    const int rc =
        frame.Run(LeaseForm::kPlain, "GetViewNodeByObjID() error! ", [&](RWDBConnection& conn) {
            commdb::TempTableDrops drops(*this, conn);
            std::string sql = kObjIdSelect + GetFullName("V_TSNode");
            if (objIDs.size() > 1) {
                const RWCString table = "#ADPObjID";
                drops.Record(table);
                const int filled = BulkInsertIntToTbl(&conn, table, "ObjID", objIDs);
                if (filled < 0) {
                    m_objDebugKit.RunLog(3, "GetNodesByNodeID:BulkInsertIntToTbl failure(%d).",
                                         filled);
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                sql += " where ObjID in (  select ObjID from " + table.std() + " ) ";
            } else if (objIDs.size() == 1) {
                // A single id goes into the text as it is; to_string yields nothing but digits and
                // a sign, so no escaping is needed.
                sql += " where ObjID in ( " + std::to_string(objIDs.front()) + " ) ";
            }
            return TopoRows::Read(
                *this, conn, sql, columns, ListFailure(m_objDebugKit),
                [&](const commdb::BulkRows& rows, std::size_t row) {
                    const int obj_id = rows.Int(columns[commdb::topo::Col::ObjID], row);
                    const int topo_class = rows.Int(columns[commdb::topo::Col::TopoClassID], row);
                    // Class 500 goes to the submaps. What lies outside 1 to 999 goes to the nodes,
                    // including 0, negative classes and 2000 upward, which the other readers
                    // filter out.
                    if (topo_class > 0 && topo_class < kSubmapClassHigh) {
                        // Assignment by key: should an object id come twice, the later row
                        // replaces the earlier one.
                        submaps[obj_id] = TopoRows::Submap(*this, rows, row, columns);
                    } else {
                        nodes[obj_id] = TopoRows::Node(*this, rows, row, columns);
                    }
                });
        });
    if (rc < 0) {
        nodes.clear();
        submaps.clear();
    }
    return rc;
}

// Conditions on different columns are joined with "and", values of one column with "in". For
// ViewID {1} and Label {a, b} a node must be in view 1 and be labelled a or b. The result is the
// number of nodes, not 0 as in the other two readers.
int COskCommDBInternal::GetQueryNodes(const _TMQueryData& query, std::list<NodeStruct>& nodes) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    nodes.clear();
    static const commdb::topo::SelectList columns(kQuerySelect);
    const int rc =
        frame.Run(LeaseForm::kPlain, "GetQueryNodes() error! ", [&](RWDBConnection& conn) {
            // Only the view's own columns: on PostgreSQL a bare name may also be
            // an expression (current_user, TRUE) that would match every row.
            for (const auto& entry : query.mapColumnValue) {
                // Column names are written into the statement unquoted, so this check has to come
                // before that. It runs over the whole map first, which means a bad name is refused
                // before a table is created, even when that name has no values.
                if (!commdb::topo::ViewColumnKind(entry.first)) {
                    return static_cast<int>(DBRC_BAD_ARGUMENT);
                }
            }
            commdb::TempTableDrops drops(*this, conn);
            // Lives for the whole call, because the table names have to differ between conditions
            // and not just within one.
            std::set<std::string> tables;
            std::string sql = kQuerySelect + GetFullName("V_TSNode") +
                              FormatSql(" where TopoClassID > %d and TopoClassID < %d  ",
                                        kNodeClassLow, kNodeClassHigh);
            for (const auto& [column, values] : query.mapColumnValue) {
                // IsIntCol knows four names, in exactly that case. A single value for PosX is
                // therefore written as a quoted literal, whereas several values for PosX go
                // through ViewColumnKind into an int table.
                const bool is_int = IsIntCol("V_TSNode", column);
                // A column without values does not restrict the result; it does not mean that
                // nothing matches.
                if (values.empty()) {
                    continue;
                }
                if (values.size() == 1) {
                    // ToInt yields a number for whatever text it gets: "12abc" gives 12 and "abc"
                    // gives 0, so a malformed value searches for 0 and is not reported.
                    sql += is_int
                               ? FormatSql(" and %s in ( %d ) ", column,
                                           commdb::topo::ToInt(values.front()))
                               : " and " + column + " in ( '" +
                                     ZEMUtility::FiltSql(values.front(), ZEMUtility::ESC_NORMAL) +
                                     "' ) ";
                    continue;
                }
                const RWCString table = ValuesTable(column, tables);
                drops.Record(table);
                // The table takes the column's own type: PostgreSQL compares no
                // int with text, and no text column may be too narrow for a value.
                if (commdb::topo::ViewColumnKind(column) == commdb::Column::kInt) {
                    std::list<int> ids;
                    for (const std::string& value : values) {
                        ids.push_back(commdb::topo::ToInt(value));
                    }
                    // Table comes before column here, but column before table in BulkInsertToTbl
                    // below, so the arguments cannot be carried over from one call to the other.
                    const int filled = BulkInsertIntToTbl(&conn, table, column, ids);
                    if (filled < 0) {
                        m_objDebugKit.RunLog(3, "GetQueryNodes:BulkInsertIntToTbl failure(%d).",
                                             filled);
                        // Hands on the fill's own code, where the FDN and object-id readers turn
                        // it into DBRC_DB_ERROR.
                        return filled;
                    }
                } else {
                    const int filled = BulkInsertToTbl(&conn, column, table, values);
                    if (filled < 0) {
                        m_objDebugKit.RunLog(3, "GetQueryNodes:BulkInsertToTbl failure(%d).",
                                             filled);
                        return filled;
                    }
                }
                sql +=
                    " and " + column + " in (  select " + column + " from " + table.std() + " ) ";
            }
            const commdb::topo::ReadFailure failure{
                [this](const std::string& text, int code) {
                    m_objDebugKit.RunLog(
                        3, " COskCommDBInternal::GetQueryNodes Failed! ExecuteSql:%s failure(%d)!",
                        text.c_str(), code);
                },
                "GetQueryNodes: BulkReader error!", true};
            const int read = TopoRows::Read(*this, conn, sql, columns, failure,
                                            [&](const commdb::BulkRows& rows, std::size_t row) {
                                                // The node is built in its place in the list and
                                                // filled there, which saves a copy per row.
                                                TopoRows::FillNode(*this, rows, row, columns,
                                                                   nodes.emplace_back());
                                            });
            // Read gives 0 for success, so the count comes from the list.
            return read < 0 ? read : static_cast<int>(nodes.size());
        });
    if (rc < 0) {
        nodes.clear();
    }
    return rc;
}

// Compares table and column by exact case and answers false for the view's other integer columns,
// such as PosX or TypeID. It decides only how GetQueryNodes writes a single value.
bool COskCommDBInternal::IsIntCol(const std::string& table, const std::string& column) {
    return (table == "V_TSNode" || table == "TSNode") &&
           (column == "ParentID" || column == "ObjID" || column == "ViewID" ||
            column == "Category");
}
