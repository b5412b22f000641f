// IP interface rows of devices (tbl_IPIfTab), grouped by device id.
#include "osk_commdb_internal.h"
#include "snmp_support.h"
#include "tmapi/query_frame.h"

using commdb::BulkRows;
using commdb::Column;
using commdb::LeaseForm;

namespace {

// Reads the interface rows for a list of device ids and groups them in a map by id. GetDevIPIfInfo
// picks the filter by list length: none for an empty list, the id itself for one, a temporary
// table for more. ReadInterfaceRows then runs the statement and fills the map, which is emptied
// again if the read fails.
const char kIfTable[] = "#GDevIPIfInfo";
const char kIfColumn[] = "DevID";

// Runs sql and files every row under its device in out. 0, or a negative code
// once the failure is logged.
int ReadInterfaceRows(COskCommDBInternal& engine, CommDBFrame& frame, RWDBConnection& conn,
                      const std::string& sql, std::map<unsigned int, std::list<IPIfTab>>& out) {
    frame.Kit().RunLog(3, "GetDevIPIfInfo():ExecuteSql sql=%s!", sql.c_str());
    const Column I = Column::kInt;
    const Column T = Column::kText;
    // The nine types follow the table's column order, as the statement is a select *; the indexes
    // 0 to 8 below rely on the same order.
    return commdb::ReadBulkRows(
        engine, frame, conn, sql, {I, I, I, T, I, I, T, T, T}, commdb::kBulkReaderError,
        [&](int code) { frame.Kit().RunLog(3, "GetDevIPIfInfo():ExecuteSql failure(%d)!", code); },
        [&](const BulkRows& rows, std::size_t row) {
            IPIfTab entry;
            // Ids are unsigned but read as int, so a stored -1 comes back as 4294967295.
            entry.ulDevID = static_cast<unsigned int>(rows.Int(0, row));
            entry.usCol2 = commdb::Cut16(rows.Int(1, row));
            entry.iCol3 = rows.Int(2, row);
            entry.strCol4 = rows.Text(3, row);
            entry.usCol5 = commdb::Cut16(rows.Int(4, row));
            entry.usCol6 = commdb::Cut16(rows.Int(5, row));
            entry.strCol7 = rows.Text(6, row);
            entry.strCol8 = rows.Text(7, row);
            entry.strCol9 = rows.Text(8, row);
            out[entry.ulDevID].push_back(std::move(entry));
        });
}

}  // namespace

int COskCommDBInternal::GetDevIPIfInfo(const std::list<unsigned int>& ids,
                                       std::map<unsigned int, std::list<IPIfTab>>& out) {
    CommDBFrame frame(*this);
    const char* const exception_text = "GetDevIPIfInfo() exception! ";
    return frame.Run(LeaseForm::kPlain, exception_text, [&](RWDBConnection& conn) {
        out.clear();
        const bool with_table = ids.size() > 1;
        const int rc = frame.CatchAll(exception_text, commdb::ExceptionLog::kRunLog, [&] {
            // Set up before the table is filled, so a failed fill, a failed read and an exception
            // drop it too, while conn is still leased.
            commdb::OnScopeExit drop([&] {
                if (with_table) {
                    DropTempTable(conn, kIfTable);
                }
            });
            std::string condition;
            if (with_table) {
                std::list<int> values;
                for (const unsigned int id : ids) {
                    values.push_back(commdb::SqlInt(id));
                }
                const int filled = BulkInsertIntToTbl(&conn, kIfTable, kIfColumn, values);
                if (filled < 0) {
                    m_objDebugKit.RunLog(3, "GetDevIPIfInfo:BulkInsertIntToTbl failure(%d).",
                                         filled);
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                condition = std::string(" select ") + kIfColumn + " from " + kIfTable;
            } else if (ids.size() == 1) {
                condition = INT2STR(commdb::SqlInt(ids.front()));
            }
            std::string sql = "select * from " + GetFullName("tbl_IPIfTab");
            // An empty list adds no condition and so reads each device; ids {7} give "where DevID
            // in ( 7 )".
            if (!condition.empty()) {
                sql += " where DevID in ( " + condition + " ) ";
            }
            return ReadInterfaceRows(*this, frame, conn, sql, out);
        });
        if (rc < 0) {
            out.clear();
            return rc;
        }
        // Counts devices, not rows: two interfaces on device 1 and one on device 2 return 2. An id
        // without rows gets no entry.
        return static_cast<int>(out.size());
    });
}
