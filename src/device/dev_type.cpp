// The device-type catalogue: whole tbl_DevType rows, and the daemon process
// that serves a type, every type, or given devices.
#include <list>
#include <map>
#include <string>

#include "device/dev_sql.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::SqlInt;
using commdb::device::FirstRow;
using commdb::device::kDevice;
using commdb::device::ReadList;
using commdb::device::Texts;

namespace {

// One name for the table that is filled, dropped and read in the subselect; if they differed, the
// drop would miss the table. The # makes it a temporary table that belongs to its connection.
const RWCString kDevIdTable = "#TmpTableOfDevID";

// The 14 columns of "select *" in column order, each into the field named
// after its position.
DevTypeInfo TakeTypeInfo(RWDBReader& reader) {
    // Nothing here checks column names. If a column were added or moved inside the table, the
    // fields after it would take the wrong values or types, for all the readers that select *.
    DevTypeInfo info;
    reader >> info.usColumn1 >> info.iColumn2 >> info.iColumn3 >> info.strColumn4 >>
        info.strColumn5 >> info.strColumn6 >> info.strColumn7 >> info.usColumn8 >> info.usColumn9 >>
        info.iColumn10 >> info.iColumn11 >> info.strColumn12 >> info.iColumn13 >> info.iColumn14;
    return info;
}

// The first row's daemon process into procID: 1, or 0 without a row.
template <class Sql>
int FirstProcID(COskCommDBInternal& engine, Sql&& sql, unsigned short& procID) {
    // Shared by the two forms that start from a type, which differ only in their SQL. sql is
    // passed on as a callable and not as finished text, so FirstRow decides when it's built.
    return FirstRow(
        engine, {"GetDaemonProcIDByDevTypeID() failure!", "GetDaemonProcIDByDevTypeID() error! "},
        sql, [&](RWDBReader& reader) {
            // Read into a local first: if the extraction throws, procID hasn't been touched.
            unsigned short read = 0;
            reader >> read;
            procID = read;
        });
}

}  // namespace

// A type may have several versions, and the statement sets no order, so which row fills info is up
// to the server. Without a row info keeps its content and the result is 0.
int COskCommDBInternal::GetDevTypeInfoByTypeID(unsigned short typeID, DevTypeInfo& info) {
    return FirstRow(
        *this, {"GetDevTypeInfoByTypeID() failure!", "GetDevTypeInfoByTypeID() error! "},
        [&] {
            return FormatSql("select * from %s where DevTypeID = %d", GetFullName("tbl_DevType"),
                             typeID);
        },
        [&](RWDBReader& reader) { info = TakeTypeInfo(reader); });
}

// A versionID of -1 means every version. Rows are added after what infos already holds, and the
// result counts only the new ones: one old record and two versions give a list of three and a
// result of 2. When no row is found the list ends up empty, old records included.
int COskCommDBInternal::GetDevTypeInfoByTypeID(unsigned short typeID, int versionID,
                                               std::list<DevTypeInfo>& infos) {
    return ReadList(
        *this, {"GetDevTypeInfoByTypeID() failure! ", "GetDevTypeInfoByTypeID() error! "},
        [&] {
            const std::string table = GetFullName("tbl_DevType");
            // The version stays an int here and isn't cut, so 70000 finds the row that stores
            // 70000.
            return versionID == -1
                       ? FormatSql("select * from %s where DevTypeID = %d", table, typeID)
                       : FormatSql("select * from %s where DevTypeID = %d and DevVersionID = %d",
                                   table, typeID, versionID);
        },
        commdb::device::kAppendAll, infos, TakeTypeInfo);
}

// Replaces the content of infos, unlike the form by type, and is the reader here that logs its
// success.
int COskCommDBInternal::GetDevTypeInfo(std::list<DevTypeInfo>& infos) {
    const int rows = ReadList(
        *this, {"GetDevTypeInfo() failure!", "GetDevTypeInfo() error! "},
        [&] { return " select * from " + GetFullName("tbl_DevType"); }, commdb::device::kReplaceAll,
        infos, TakeTypeInfo);
    // Zero rows count as success and are logged as 0; a negative status skips the line.
    if (rows >= 0) {
        m_objDebugKit.RunLog(3, "GetDevTypeInfo() success! record count:%d", rows);
    }
    return rows;
}

// Both ids must match. An unknown version gives 0 and leaves procID alone; it doesn't fall back to
// another version of the type.
int COskCommDBInternal::GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short versionID,
                                                   unsigned short& procID) {
    return FirstProcID(
        *this,
        [&] {
            return FormatSql(
                " select DaemonProcID from %s where DevTypeID = %d and DevVersionID = %d",
                GetFullName("tbl_DevType"), typeID, versionID);
        },
        procID);
}

// Where the versions of a type have different daemon processes, the answer is that of the row
// delivered first: with 61 for version 1 and 62 for version 7, either may come back.
int COskCommDBInternal::GetDaemonProcIDByDevTypeID(unsigned short typeID, unsigned short& procID) {
    return FirstProcID(
        *this,
        [&] {
            return FormatSql(" select DaemonProcID from %s where DevTypeID = %d ",
                             GetFullName("tbl_DevType"), typeID);
        },
        procID);
}

// One entry for each daemon process, however many types it serves, in the order the server
// delivers. The old content of procIDs is replaced.
int COskCommDBInternal::GetAllDaemonProcID(std::list<unsigned short>& procIDs) {
    return ReadList(
        *this, {"GetAllDaemonProcID() failure!", "GetAllDaemonProcID() error! "},
        [&] {
            return FormatSql("select distinct DaemonProcID from %s", GetFullName("tbl_DevType"));
        },
        commdb::device::kReplace, procIDs,
        [](RWDBReader& reader) {
            unsigned short id = 0;
            reader >> id;
            return id;
        });
}

// Picks one of three filters by the number of ids: none for an empty list, which means every
// device, a plain comparison for one, and a temporary table for two or more, which keeps the
// statement short for thousands of ids. Returns the number of devices in the map; devices without
// a catalogue row are missing from it.
int COskCommDBInternal::GetDaemonProcIDByDevID(const std::list<unsigned int>& devids,
                                               std::map<unsigned int, unsigned short>& procIDs) {
    CommDBFrame frame(*this);
    const char* const error = "GetDaemonProcIDByDevID() error! ";
    return frame.Run(LeaseForm::kFlagged, error, [&](RWDBConnection& conn) {
        procIDs.clear();
        // Every path drops the table once its fill was tried, a failed fill too:
        // a table left on a pooled connection would outlive the call.
        commdb::TempTableDrops drops(*this, conn);
        // The drops object lives outside this call but inside the lease, so its destructor runs
        // after the read has ended, in whatever way, and while conn is still held.
        return commdb::device::StatusOnException(frame, error, [&](RWDBResult& result) {
            // Each piece of the filter ends in "and ", because kTypeJoinCondition follows directly
            // after it.
            std::string filter = FormatSql("b.maintype = %d and ", kDevice);
            if (devids.size() == 1) {
                filter = FormatSql("b.devid = %d and ", SqlInt(devids.front())) + filter;
            } else if (devids.size() >= 2) {
                std::list<int> ids;
                for (const unsigned int id : devids) {
                    // The table has to hold the signed form that the column stores: 4294967295
                    // goes in as -1, or the subselect wouldn't find that device.
                    ids.push_back(SqlInt(id));
                }
                // Recorded before the fill, because the failure path below returns early and would
                // otherwise leave a half-made table behind.
                drops.Record(kDevIdTable);
                const int filled = BulkInsertIntToTbl(&conn, kDevIdTable, "DevID", ids);
                if (filled < 0) {
                    // The code of the fill goes only to the log; the caller gets DBRC_FAILURE
                    // whatever it was.
                    m_objDebugKit.RunLog(
                        3, "GetDaemonProcIDByDevID:BulkInsertIntToTbl(%s) failure(%d).",
                        kDevIdTable.data(), filled);
                    return static_cast<int>(DBRC_FAILURE);
                }
                filter += FormatSql("b.devid in ( select %s from %s ) and ", "DevID", kDevIdTable);
            }
            // The column order must match the reads in the callback below, id first.
            const std::string sql = "select distinct b.devid, c.DaemonProcID" +
                                    commdb::device::TypeJoinFrom(*this) + filter +
                                    commdb::device::kTypeJoinCondition;
            const int rows = frame.ReadRows(
                conn, sql, commdb::OnFailure("GetDaemonProcIDByDevID() failure!", false),
                COMMDB_HERE,
                [&](RWDBReader& reader) {
                    unsigned int id = 0;
                    unsigned short proc = 0;
                    reader >> id >> proc;
                    // emplace keeps the entry that came first. If the rows (10, 61) and (10, 62)
                    // arrive, device 10 stays with 61 and counts once.
                    procIDs.emplace(id, proc);
                },
                std::numeric_limits<std::size_t>::max(), &result);
            if (rows < 0) {
                // Drops the entries from before the failure, so a failed call leaves an empty map.
                procIDs.clear();
                return rows;
            }
            // Counts devices, not rows, which differ when a device has more than one daemon
            // process.
            return static_cast<int>(procIDs.size());
        });
    });
}

// Goes through the list form with one id, so it takes the path without a temporary table.
int COskCommDBInternal::GetDaemonProcIDByDevID(unsigned int devid, unsigned short& procID) {
    // The list form guards; this only reports a failed allocation of its list.
    return CommDBFrame(*this).CatchAll(
        "GetDaemonProcIDByDevID() error! ", commdb::ExceptionLog::kRunLog, [&] {
            std::map<unsigned int, unsigned short> procIDs;
            const int rc = GetDaemonProcIDByDevID(std::list<unsigned int>{devid}, procIDs);
            // The map has at most one entry here. It's empty both when nothing was found and when
            // the read failed, and procID then keeps its value; rc tells the two apart.
            if (!procIDs.empty()) {
                procID = procIDs.begin()->second;
            }
            return rc;
        });
}
