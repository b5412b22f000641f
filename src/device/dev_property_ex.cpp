// Extended device property records: the plain record's resource row and
// attributes, plus the location row found by the device FDN and the
// maintainers that row names. Four direct reads on one connection.
#include <cstdlib>
#include <list>
#include <map>
#include <string>

#include "dev_property_rows.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;
using commdb::SqlInt;
using namespace commdb::device;

namespace {

// Shared by the maintainer, attribute and location reads. The resource read logs a different text,
// so the log tells a failure of the first read from one of the later three.
const char kFailed[] = "GetDevPropertyEx failed!";

// Gives the three later reads the same failure handling; such a failure reaches the error log as
// well as the run log.
OnFailure ExFailed() {
    return OnFailure(kFailed, true, false, 3, true);
}

// Appends the maintainers a location row names: ids separated by ',', an
// empty piece read as 0, negative and unknown ids skipped, repeats kept.
void AppendMaintainers(const std::string& text, const std::map<int, SMaintainInfo>& known,
                       std::list<SMaintainInfo>& out) {
    // Without this return the loop would see one empty piece, read it as 0 and add maintainer 0 to
    // a record that names nobody.
    if (text.empty()) {
        return;
    }
    std::size_t begin = 0;
    for (;;) {
        const std::size_t comma = text.find(',', begin);
        // For the last piece comma is npos, and the huge length is cut by substr at the end of the
        // text. The text "3,,7" gives the pieces "3", "" and "7", so the ids 3, 0 and 7; a piece
        // that is not a number also gives 0.
        const int id = std::atoi(text.substr(begin, comma - begin).c_str());
        if (id >= 0) {
            const auto it = known.find(id);
            if (it != known.end()) {
                out.push_back(it->second);
            }
        }
        // Tested after the piece is handled, so the last one counts too; a trailing comma leaves
        // one more empty piece, read as id 0.
        if (comma == std::string::npos) {
            return;
        }
        begin = comma + 1;
    }
}

}  // namespace

// The resource rows set up everything the later steps need: the records by iid, the iid list for
// the attributes and the FDN map for the locations. The maintainers must be in memory before the
// location rows are read, because each location row is resolved against them at once. Records come
// back in ascending iid order.
int COskCommDBInternal::GetDevPropertyEx(const std::list<unsigned int>& ids,
                                         std::list<stDevPropertyEx>& out) {
    static const char kError[] = "GetDevPropertyEx() error! ";
    CommDBFrame frame(*this);
    return RunCleared(
        *this, frame, LeaseForm::kFlagged, kError, out,
        [&](RWDBConnection& conn, commdb::TempTableDrops& drops) {
            // Fills one id table; false (logged) on failure.
            const auto fill_ints = [&](const char* table, const char* column,
                                       const std::list<int>& values) {
                // Recorded ahead of the insert, so a failed fill still has its table dropped.
                drops.Record(table);
                const int rc = BulkInsertIntToTbl(&conn, table, column, values);
                if (rc < 0) {
                    m_objDebugKit.RunLog(3, "GetDevPropertyEx:BulkInsertIntToTbl(%s) failure(%d).",
                                         table, rc);
                }
                return rc >= 0;
            };

            std::string sql =
                FormatSql("select devid, iid, subtype, label from %s where maintype = %d",
                          GetFullName("tbl_Resource"), kDevice);
            if (ids.size() > 1) {
                if (!fill_ints("#DIDGDPrEx", "DevID", SignedIds(ids))) {
                    return static_cast<int>(DBRC_FAILURE);
                }
                sql += " and devid in ( select DevID from #DIDGDPrEx )";
            } else if (ids.size() == 1) {
                sql += " and devid = " + INT2STR(SqlInt(ids.front()));
            }
            std::map<int, stDevPropertyEx> records;  // first row of an iid wins
            std::map<std::string, int> iid_by_fdn;   // last row of an FDN wins
            std::list<int> iids;
            stDevPropertyEx work;
            if (frame.ReadRows(
                    conn, sql, OnFailure("GetDevPropertyEx() failure!"), COMMDB_HERE,
                    [&](RWDBReader& reader) {
                        int iid = 0;
                        reader >> work.ulDevID >> iid >> work.usDevTypeID >> work.strDevName;
                        // Added for each row, even when the iid repeats; a repeat only makes the
                        // attribute step use the id table.
                        iids.push_back(iid);
                        std::string fdn;
                        // A device without an FDN keeps its record and merely gets no location.
                        // Two resources of one device convert to the same FDN, so only the one
                        // read last can receive the location.
                        if (DeviceFDN(*this, frame, "GetDevPropertyEx", work.ulDevID, fdn)) {
                            iid_by_fdn[fdn] = iid;
                        }
                        // Built in place: a copy of the whole record costs more
                        // than the row.
                        const auto [it, added] = records.try_emplace(iid);
                        if (added) {
                            it->second.ulDevID = work.ulDevID;
                            it->second.usDevTypeID = work.usDevTypeID;
                            it->second.strDevName = work.strDevName;
                        }
                    }) < 0) {
                return static_cast<int>(DBRC_FAILURE);
            }
            // Besides ending early, this ensures that iids.front() below has an element to return.
            if (records.empty()) {
                return 0;
            }

            RWCString iid_cond;
            if (iids.size() > 1) {
                if (!fill_ints("#IIDGDPrEx", "iid", iids)) {
                    return static_cast<int>(DBRC_FAILURE);
                }
                iid_cond = " in ( select iid from #IIDGDPrEx )";
            } else {
                iid_cond = " = " + INT2STR(iids.front());
            }

            std::map<int, SMaintainInfo> maintainers;  // first row of an id wins
            // All maintainers are loaded without a condition, since the ids needed are known only
            // once the location rows arrive.
            if (frame.ReadRows(conn,
                               "select id, name, dept, phoneno, email from  " +
                                   GetFullName("tbl_maintenanceinfo"),
                               ExFailed(), COMMDB_HERE, [&](RWDBReader& reader) {
                                   SMaintainInfo info;
                                   reader >> info.iID >> info.strName >> info.strDept >>
                                       info.strPhoneNo >> info.strEmail;
                                   maintainers.emplace(info.iID, info);
                               }) < 0) {
                return static_cast<int>(DBRC_FAILURE);
            }

            // iids is not empty here, so the attribute read always gets its iid condition. That
            // condition carries its own operator, unlike the one GetBaseDev gives GetResAttr.
            const int rc =
                GetResAttrByIIDEx(static_cast<int>(iids.size()), iid_cond, records, &conn);
            if (rc != 0) {
                return rc;
            }

            // Whatever the number of devices, the location goes through the FDN table.
            const RWCString fdn_table = "#FDNGDPrEx";
            drops.Record(fdn_table);
            std::list<std::string> fdns;
            // The map's keys are distinct, so each FDN enters the table once even when several
            // resources share it.
            for (const auto& entry : iid_by_fdn) {
                fdns.push_back(entry.first);
            }
            const int filled = BulkInsertToTbl(&conn, "dn", fdn_table, fdns);
            if (filled < 0) {
                m_objDebugKit.RunLog(3, "GetDevPropertyEx:BulkInsertToTbl(%s) failure(%d).",
                                     fdn_table.data(), filled);
                return static_cast<int>(DBRC_FAILURE);
            }
            const std::string location_sql =
                "select dn, country, province, city, office, vendor, vendorphone, address, "
                "maintainer, createtime from " +
                GetFullName("tbl_locationinfo") + " where dn  in ( select dn from " +
                fdn_table.std() + " )";
            std::string dn;
            std::string maintainer;
            if (frame.ReadRows(
                    conn, location_sql, ExFailed(), COMMDB_HERE, [&](RWDBReader& reader) {
                        // dn is read alone first, and the remaining columns are taken only for a
                        // row that has a record. The extraction order must follow the select list.
                        reader >> dn;
                        const auto by_fdn = iid_by_fdn.find(dn);
                        // The database may compare text more loosely than std::map, for example
                        // under a case-insensitive collation; such a dn finds no entry and its row
                        // is passed over.
                        if (by_fdn == iid_by_fdn.end()) {
                            return;
                        }
                        const auto it = records.find(by_fdn->second);
                        if (it == records.end()) {
                            return;
                        }
                        // The row's values straight into the record they belong to.
                        stDevPropertyEx& record = it->second;
                        reader >> record.strCountry >> record.strProvince >> record.strCity >>
                            record.strOffice >> record.strVendor >> record.strVendorPhone >>
                            record.strAddress >> maintainer >> record.strCreateTime;
                        // With two location rows for one FDN the later texts replace the earlier
                        // ones, but the maintainers of both rows are appended.
                        AppendMaintainers(maintainer, maintainers, record.lstMaintainInfo);
                    }) < 0) {
                return static_cast<int>(DBRC_FAILURE);
            }
            for (auto& entry : records) {
                out.push_back(std::move(entry.second));
            }
            return static_cast<int>(out.size());
        });
}

// Selects without an attribute condition, so ids 32 and 90, which only the extended record stores,
// arrive as well; StoreAttr ignores ids it has no field for. It runs on the caller's connection
// because iidCond may name a temporary table there.
int COskCommDBInternal::GetResAttrByIIDEx(int count, const RWCString& iidCond,
                                          std::map<int, stDevPropertyEx>& records,
                                          RWDBConnection* conn) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    if (conn == nullptr) {
        return DBRC_BAD_ARGUMENT;
    }
    std::string sql = "select iid, attrid, value from " + GetFullName("tbl_ResAttr");
    if (count > 0) {
        sql += " where iid " + iidCond.std();
    }
    const int rows = frame.ReadRows(*conn, sql, ExFailed(), COMMDB_HERE, [&](RWDBReader& reader) {
        int iid = 0;
        int attrid = 0;
        std::string value;
        reader >> iid >> attrid >> value;
        // Only existing records are filled; a row with another iid creates nothing.
        const auto it = records.find(iid);
        if (it != records.end()) {
            StoreAttr(it->second, attrid, value);
        }
    });
    // The caller takes any value but 0 as a failure, so a non-negative read result is folded to 0.
    return rows < 0 ? static_cast<int>(DBRC_FAILURE) : 0;
}
