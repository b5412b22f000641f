// Resource groups: the caller's group rows into a map, their members from
// tbl_ResGroupAndRes, the parent links, and the map grown into a tree.
#include <string>
#include <unordered_set>
#include <vector>

#include "osk_commdb_internal.h"
#include "osk_res_group.h"
#include "res_support.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"

using commdb::Column;
using commdb::LeaseForm;

namespace {

// Builds resource group trees in stages that share one map from group id to record.
// AppendResGroupBySql fills the map, AppendResGroupMemberIID adds member iids to the groups
// already in it, MakeResGroupTree turns parent ids into child lists, and ConvertMapToTree copies
// the records reachable from one node into COskResGroup nodes. That last step follows the child
// lists and not the parent ids, so the lists have to be filled before it runs and before the root
// node is made from its record.
constexpr int kDirectoryLog = 2;

void WriteLog(CommDBFrame& frame, const char* text, int code, commdb::SourcePos pos) {
    frame.Kit().WriteLog(kDirectoryLog, text, 3, pos.file, pos.line, code, "");
}

// The frame's reader-failure triple without the SQL, for the readers whose
// only text is written with WriteLog.
commdb::OnFailure ReaderFailure(const char* text) {
    return commdb::OnFailure(text, false);
}

}  // namespace

// Returns the number of rows read, not of groups added: rows with the ids 1, 2, 2, 3, 4 give 5.
// Groups added before a failed fetch are not taken out again here.
int COskCommDBInternal::AppendResGroupBySql(const std::string& sql,
                                            std::map<int, _SResGroup>& groups) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {}, "AppendResGroupSql Exception error!",
        commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            const commdb::CallerSql caller(conn);
            int rows = 0;
            const int read = frame.BulkRead(
                conn, sql, {Column::kInt, Column::kInt, Column::kText},
                [&](int code) {
                    WriteLog(frame, "AppendResGroupSql:ExecuteSql error.", code, COMMDB_HERE);
                    frame.Kit().RunLog(1, "AppendResGroupSql SQL=(%s)", sql.c_str());
                },
                ReaderFailure("AppendResGroupSql Batch:!rwBulkReader.isValid()."), COMMDB_HERE,
                [&](const commdb::BulkRows& r, std::size_t i) {
                    _SResGroup group;
                    group.iGroupID = r.Int(0, i);
                    group.iParentID = r.Int(1, i);
                    group.strName = r.Text(2, i);
                    // emplace leaves an existing entry alone, so the caller's record, or else the
                    // first row of an id, wins over later rows.
                    groups.emplace(group.iGroupID, std::move(group));
                    ++rows;
                });
            return read < 0 ? static_cast<int>(DBRC_DB_ERROR) : rows;
        });
}

// Returns 0 on success, not a count. Member lists are appended to and not cleared, so a second
// call on the same map doubles them; distinct removes repeats within a single select.
int COskCommDBInternal::AppendResGroupMemberIID(std::map<int, _SResGroup>& groups) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {}, "AppendResGroupMemberIID Exception error!",
        commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            if (groups.empty()) {
                return static_cast<int>(DBRC_BAD_ARGUMENT);
            }
            const RWCString table = "#ApdRGMIID";
            const RWCString column = "gid";
            std::string sql = "select distinct * from " + GetFullName("tbl_ResGroupAndRes");
            // Lives inside the leased call, so the table is dropped on return or exception while
            // conn is still held.
            commdb::TempTableDrops drops(*this, conn);
            if (groups.size() > 1) {
                std::list<int> ids;
                for (const auto& entry : groups) {
                    ids.push_back(entry.first);
                }
                // Recorded before the fill, so that a fill that fails after creating the table is
                // cleaned up as well.
                drops.Record(table);
                const int filled = BulkInsertIntToTbl(&conn, table, column, ids);
                if (filled < 0) {
                    frame.Log("AppendResGroupMemberIID:BulkInsertToTbl error!");
                    return filled;
                }
                sql += " where gid in ( select " + column.std() + " from " + table.std() + " )";
            } else {
                sql += " where gid = " + std::to_string(groups.begin()->first);
            }
            const int read = frame.BulkRead(
                conn, sql, {Column::kInt, Column::kInt},
                [&](int code) {
                    WriteLog(frame, "AppendResGroupMemberIID:ExecuteSql error.", code, COMMDB_HERE);
                },
                ReaderFailure("GetResGroupMemberIID Batch:!rwBulkReader.isValid()."), COMMDB_HERE,
                [&](const commdb::BulkRows& r, std::size_t i) {
                    const auto group = groups.find(r.Int(0, i));
                    if (group != groups.end()) {
                        group->second.lstMemberIID.push_back(r.Int(1, i));
                    }
                });
            return read < 0 ? static_cast<int>(DBRC_DB_ERROR) : 0;
        });
}

void COskCommDBInternal::MakeResGroupTree(std::map<int, _SResGroup>& groups) const {
    try {
        // Just the child lists inside the records change, so the iteration stays valid. The id and
        // parent pairs {1,1}, {2,1}, {3,2}, {4,9} give 1 the child 2 and 2 the child 3; 4 stays
        // unlinked because 9 is not in the map.
        for (const auto& [id, group] : groups) {
            if (id == group.iParentID) {
                continue;
            }
            const auto parent = groups.find(group.iParentID);
            if (parent != groups.end()) {
                parent->second.lstChildID.push_back(id);
            }
        }
    } catch (...) {
        // Out of memory: the links made so far stay; there is nothing to report through.
    }
}

void COskCommDBInternal::ConvertMapToTree(const std::map<int, _SResGroup>& groups,
                                          COskResGroup& node) {
    // One frame per node on the path from node down, each at its next child id.
    struct Frame {
        COskResGroup* node;
        std::list<int>::const_iterator next;
    };
    try {
        std::vector<Frame> path{{&node, node.Get().lstChildID.begin()}};
        // Holds the ids on the current path, not all ids seen, so a group linked in two branches
        // is copied into both.
        std::unordered_set<int> on_path{node.Get().iGroupID};
        while (!path.empty()) {
            Frame& top = path.back();
            if (top.next == top.node->Get().lstChildID.end()) {
                on_path.erase(top.node->Get().iGroupID);
                path.pop_back();
                continue;
            }
            // Step past the child before going down, so that the walk resumes at its sibling. If 1
            // and 2 are each other's parent, node 1 gets child 2, and the link from 2 back to 1 is
            // skipped.
            const int id = *top.next++;
            if (on_path.count(id) != 0) {
                continue;  // the node itself, or a cycle back to the path
            }
            const auto group = groups.find(id);
            if (group == groups.end()) {
                continue;
            }
            COskResGroup* child = top.node->AddChild(group->second);
            if (child == nullptr) {
                return;  // out of memory: the tree grown so far stays
            }
            on_path.insert(id);
            // This can move the vector's storage, so top must not be used after it.
            path.push_back({child, child->Get().lstChildID.begin()});
        }
    } catch (...) {
        // Out of memory: the tree grown so far stays.
    }
}
