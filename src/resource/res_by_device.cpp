// Resources by device: DN, main type and subtype of every tbl_Resource row of
// a set of devices; more than one device goes through the device-id table.
#include <string>

#include "osk_commdb_internal.h"
#include "res_support.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"

using commdb::Column;
using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;

// Chooses between two routes. One device is queried directly by its id; for several, the ids are
// written to the device-id table and BulkReadResInfoFromTblTmpDevID selects through it. Both
// append to out without clearing it and return the number of rows appended, or a negative code.
int COskCommDBInternal::GetAllResourceByDevID(std::list<unsigned int>& ids,
                                              std::list<ResourceInfo>& out) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    // No devices means no rows: returns 0 before any connection is taken and leaves out untouched.
    if (ids.empty()) {
        return 0;
    }
    const std::string exception_text =
        commdb::ExceptionText("Exception in GetAllResourceByDevID!", COMMDB_HERE);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {DBRC_FAILURE, DBRC_FAILURE, DBRC_DB_ERROR},
        exception_text.c_str(), commdb::ExceptionLog::kErrorPair, [&](RWDBConnection& conn) {
            // Decided by list length, not by distinct ids, so {5, 5} takes the table route.
            if (ids.size() == 1) {
                const std::string sql =
                    FormatSql("select dn,maintype,subtype from %s where devid =%d",
                              GetFullName("tbl_Resource"), commdb::SqlInt(ids.front()));
                const int rows = frame.ReadRows(
                    conn, sql, OnFailure("GetAllResourceByDevID() failure!", true, true),
                    OnFailure("Read failed in GetAllResourceByDevID!", true, false, 3, true),
                    COMMDB_HERE, [&](RWDBReader& reader) {
                        ResourceInfo info;
                        RWCString dn;
                        reader >> dn >> info.iMainType >> info.iSubType;
                        info.strDN = dn.std();
                        out.push_back(std::move(info));
                    });
                return rows < 0 ? static_cast<int>(DBRC_DB_ERROR) : rows;
            }
            const RWCString& table = commdb::DeviceIdTempTable();
            commdb::TempTableDrops drops(*this, conn);
            // Recorded before the fill, so a table left behind by a fill that fails midway is
            // covered too.
            drops.Record(table);
            // The bulk insert is given a list of int, so the unsigned ids are converted one by one
            // here.
            const std::list<int> values(ids.begin(), ids.end());
            const int filled = BulkInsertIntToTbl(&conn, table, "DevID", values);
            if (filled < 0) {
                frame.Log("GetAllResourceByDevID::BulkInsertIntToTbl is failed!");
                return filled;
            }
            // The read gets the same connection that filled the table.
            return BulkReadResInfoFromTblTmpDevID(&conn, out);
        });
}

// Expects the device-id table to have been filled already, and doesn't fill or drop it itself.
// Returns the number of rows appended to out.
int COskCommDBInternal::BulkReadResInfoFromTblTmpDevID(const RWDBConnection* conn,
                                                       std::list<ResourceInfo>& out) {
    CommDBFrame frame(*this);
    return commdb::RunOnCallersConnection(
        frame, conn, DBRC_FAILURE, "Exception in BulkReadResInfoFromTblTmpDevID!", COMMDB_HERE,
        [&] {
            // Using "in" with a subselect rather than a join keeps a repeated device id from
            // repeating its resources: if 7 is in the table twice, each row of device 7 is still
            // returned once.
            const std::string sql =
                "select dn,maintype,subtype from  " + GetFullName("tbl_Resource") +
                " where devid in ( select DevID from  " + commdb::DeviceIdTempTable().std() + ")";
            int rows = 0;
            const int read = frame.BulkRead(
                *conn, sql, {Column::kText, Column::kInt, Column::kInt},
                [&](int) {
                    // The SQL text goes into a second log entry, so the failed statement can be
                    // read next to the message.
                    frame.Log("BulkReadResInfoFromTblTmpDevID() failure!");
                    frame.Kit().RunLog(3, "%s", sql.c_str());
                },
                OnFailure("Read failed in BulkReadResInfoFromTblTmpDevID!", true, false, 3, true),
                COMMDB_HERE,
                [&](const commdb::BulkRows& r, std::size_t i) {
                    ResourceInfo info;
                    info.strDN = r.Text(0, i);
                    info.iMainType = r.Int(1, i);
                    info.iSubType = r.Int(2, i);
                    out.push_back(std::move(info));
                    ++rows;
                });
            // Any negative read result is reported as DBRC_DB_ERROR, matching the single-device
            // route.
            return read < 0 ? static_cast<int>(DBRC_DB_ERROR) : rows;
        });
}
