// Static attribute definitions and the attribute step: a map of resource
// records already read gains its attributes from the label, tbl_ResAttr,
// tbl_locationinfo and tbl_maintenanceinfo, one statement per source.
#include <list>
#include <map>
#include <set>
#include <string>

#include "msgutil/osk_msg_util.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"

using commdb::Column;
using commdb::ExceptionLog;
using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;

namespace {

constexpr int kDevice = 1;  // maintype of a device

enum ResAttr : int {
    kAttrLabel = 30,
    kAttrMaintainers = 50,  // maintainer ids separated by ','
};

// 51 to 54 stand for the maintainer records named by attribute 50.
bool IsMaintainerAttr(int id) {
    return id >= 51 && id <= 54;
}

// The tbl_locationinfo column of a location attribute in the location
// statement's select list, or -1.
int LocationColumn(int id) {
    // Column 0 of that select list is dn, so the attributes start at 1: country 1, province 2,
    // city 3, address 4, office 5, vendor 6, vendorphone 7. Both location statements in
    // AppendResAttr must keep this order, or values land under the wrong attribute.
    switch (id) {
        case 40:  // office
            return 5;
        case 60:  // country
            return 1;
        case 61:  // province
            return 2;
        case 62:  // city
            return 3;
        case 63:  // address
            return 4;
        case 70:  // vendor
            return 6;
        case 71:  // vendorphone
            return 7;
        default:
            return -1;
    }
}

}  // namespace

// Takes a connection from the frame and hands the work to the overload below. When the frame isn't
// ready it returns before defs is cleared, so the caller's map keeps its old content in that one
// case.
int COskCommDBInternal::GetStaticAttrByResAttrGID(const std::list<int>& attrIDs,
                                                  const std::list<int>& groupIDs,
                                                  std::map<int, SResAttrStatic>& defs) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    defs.clear();
    return frame.Run(
        LeaseForm::kPlain, "GetStaticAttrByResAttrGID() error!",
        [&](RWDBConnection& conn) {
            return GetStaticAttrByResAttrGID(&conn, attrIDs, groupIDs, defs);
        },
        ExceptionLog::kError);
}

// Reads the whole definition table and filters in memory. Returns the number of definitions kept,
// or a negative code with defs empty.
int COskCommDBInternal::GetStaticAttrByResAttrGID(RWDBConnection* conn,
                                                  const std::list<int>& attrIDs,
                                                  const std::list<int>& groupIDs,
                                                  std::map<int, SResAttrStatic>& defs) {
    CommDBFrame frame(*this);
    defs.clear();
    const int rc =
        frame.RunOnCaller(conn, "GetStaticAttrByResAttrGID() error!", [&](RWDBConnection&) {
            const std::set<int> ids(attrIDs.begin(), attrIDs.end());
            const std::set<int> groups(groupIDs.begin(), groupIDs.end());
            // Asking for attribute 50 also brings in 51 to 54: with attrIDs {50}, rows 50, 51 and
            // 55 leave 50 and 51 in defs.
            const bool maintainers = ids.count(kAttrMaintainers) != 0;
            const int rows = frame.ReadRows(
                *conn, "select distinct * from " + GetFullName("tbl_ResAttrStatic"),
                OnFailure("GetStaticAttrByResAttrGID:Query DB fail!", false, true), COMMDB_HERE,
                [&](RWDBReader& reader) {
                    // Fresh per row: a NULL column never keeps the last row's value.
                    SResAttrStatic def;
                    // The statement selects *, so this extraction order has to match the column
                    // order of the table.
                    reader >> def.iAttrID >> def.strColumn2 >> def.iColumn3 >> def.iColumn4 >>
                        def.iColumn5 >> def.iAttrGID;
                    // An empty id or group list means no restriction on that side. A row must pass
                    // both tests.
                    const bool by_id = ids.empty() || ids.count(def.iAttrID) != 0 ||
                                       (maintainers && IsMaintainerAttr(def.iAttrID));
                    const bool by_group = groups.empty() || groups.count(def.iAttrGID) != 0;
                    if (by_id && by_group) {
                        // The first row for an attribute id wins and later ones are ignored, so
                        // the size returned below counts ids, not rows.
                        defs.emplace(def.iAttrID, def);
                    }
                });
            return rows < 0 ? static_cast<int>(DBRC_DB_ERROR) : static_cast<int>(defs.size());
        });
    // A read that breaks off midway may already have added definitions; they are dropped so that a
    // caller never sees a partial map.
    if (rc < 0) {
        defs.clear();
    }
    return rc;
}

// Sorts the requested definitions by source, then runs the steps in a fixed order: stored
// attributes, label, location, maintainers. The maintainer step needs the stored one to have run,
// since it reads attribute 50 from the records. Without iidTable the statements cover the whole
// tables; with it, fdnTable and both column names must be given too. Returns 0 on success; on a
// failure the step's code is returned and whatever earlier steps added stays in resources.
int COskCommDBInternal::AppendResAttr(RWDBConnection* conn,
                                      const std::map<int, SResAttrStatic>& defs,
                                      const RWCString& iidTable, const RWCString& iidColumn,
                                      const RWCString& fdnTable, const RWCString& fdnColumn,
                                      std::map<int, _SResProperty>& resources) {
    CommDBFrame frame(*this);
    return frame.RunOnCaller(conn, "AppendResAttr() Exception error!", [&](RWDBConnection&) {
        const SResAttrStatic* label = nullptr;
        std::map<int, SResAttrStatic> location;
        std::list<int> stored;  // attribute ids read from tbl_ResAttr
        bool maintainers = false;
        for (const auto& [id, def] : defs) {
            if (id == kAttrLabel) {
                label = &def;
            } else if (LocationColumn(id) >= 0) {
                location.emplace(id, def);
            } else if (IsMaintainerAttr(id)) {
                maintainers = true;
                // Attributes 51 to 54 aren't read by their own ids; the id list in attribute 50
                // leads to them. Definitions 50 and 51 together put 50 in the list twice, which an
                // "in" list tolerates. Attribute 50 alone takes the branch below and loads no
                // maintainer records.
                stored.push_back(kAttrMaintainers);
            } else {
                stored.push_back(id);
            }
        }
        // True for an empty defs too, in which case the statement runs without an attrid filter
        // and reads every attribute. With only a label or location requested, the statement is
        // skipped altogether.
        const bool no_label_or_location = label == nullptr && location.empty();

        if (!stored.empty() || no_label_or_location) {
            // The "(1=1)" gives the form without a join a where clause, so the attrid condition
            // can be added to either form with a leading "and".
            std::string sql =
                iidTable.isNull()
                    ? FormatSql(
                          "select distinct A.iid,A.attrid,A.value,A.attrgid from %s A "
                          "where (1=1)",
                          GetFullName("tbl_ResAttr"))
                    : FormatSql(
                          "select distinct A.iid,A.attrid,A.value,A.attrgid from %s A, %s "
                          "B where  A.iid = B.%s",
                          GetFullName("tbl_ResAttr"), iidTable, iidColumn);
            // For example, definitions 30, 45 and 51 leave 45 and 50 here, and the statement gains
            // " and A.attrid in (45,50)".
            if (!stored.empty()) {
                std::string ids;
                OskCvtListToString(stored, ids, ',');
                sql += " and A.attrid in (" + ids + ")";
            }
            const int rc = AppendResAttrBySql(conn, sql, resources);
            if (rc < 0) {
                frame.Log("AppendResAttr:AppendResAttrBySql error!");
                return rc;
            }
        }

        if (label != nullptr) {
            // The label comes from the record itself, so no statement is needed. Appending at the
            // back leaves attribute 50 at the front, where the maintainer step looks for it.
            for (auto& entry : resources) {
                entry.second.lstAttr.push_back(
                    {kAttrLabel, entry.second.strLabel, label->iAttrGID});
            }
        }

        if (!location.empty()) {
            // Location rows are keyed by dn, not iid, so the join uses fdnTable and fdnColumn,
            // although iidTable decides whether there is a join.
            const std::string sql =
                iidTable.isNull()
                    ? FormatSql(
                          "select A.dn, A.country, A.province,A.city, A.address, A.office, "
                          "A.vendor, A.vendorphone from %s A",
                          GetFullName("tbl_locationinfo"))
                    : FormatSql(
                          "select distinct A.dn, A.country, A.province,A.city, A.address, "
                          "A.office, A.vendor, A.vendorphone from %s A, %s B where A.dn = "
                          "B.%s",
                          GetFullName("tbl_locationinfo"), fdnTable, fdnColumn);
            const int rc = AppendLocationAttrBySql(conn, location, sql, resources);
            if (rc < 0) {
                frame.Log("AppendResAttr:AppendLocationAttrBySql error!");
                return rc;
            }
        }

        if (maintainers) {
            std::map<int, SMaintainInfo> known;
            // Loads the whole maintainer table once and matches ids in memory, rather than running
            // a query per resource.
            const int rc = AppendMaintenanceAttrBySql(
                conn, "select * from  " + GetFullName("tbl_maintenanceinfo"), known);
            if (rc < 0) {
                frame.Log("AppendResAttr:AppendMaintenanceAttrBySql error!");
                return rc;
            }
            if (!known.empty()) {
                std::list<int> ids;
                for (auto& entry : resources) {
                    _SResProperty& record = entry.second;
                    // The stored-attribute reader puts attribute 50 first.
                    if (record.lstAttr.empty() ||
                        record.lstAttr.front().iAttrID != kAttrMaintainers) {
                        continue;
                    }
                    OskCvtStringToList(record.lstAttr.front().strValue, ids, ',');
                    for (const int id : ids) {
                        const auto it = known.find(id);
                        if (it != known.end()) {
                            // An id without a maintainer record is skipped, and an id repeated in
                            // the value is stored once. With maintainers 1 and 2 known, the value
                            // "1,9" yields only record 1.
                            record.mapMaintainInfo.emplace(id, it->second);
                        }
                    }
                }
            }
        }
        return 0;
    });
}

// Runs a statement that must select iid, attrid, value and attrgid in that order, and returns the
// number of attributes stored.
int COskCommDBInternal::AppendResAttrBySql(RWDBConnection* conn, const RWCString& sql,
                                           std::map<int, _SResProperty>& resources) {
    CommDBFrame frame(*this);
    return frame.RunOnCaller(conn, "AppendResAttrBySql() error!", [&](RWDBConnection&) {
        if (sql.isNull()) {
            return static_cast<int>(DBRC_BAD_ARGUMENT);
        }
        int stored = 0;
        const int rc = frame.BulkReadResult(
            *conn, sql.std(), {Column::kInt, Column::kInt, Column::kText, Column::kInt},
            "AppendResAttrBySql: BulkReader error!", COMMDB_HERE,
            [&](const commdb::BulkRows& rows, std::size_t i) {
                // A NULL iid names no resource (it would read as iid 0).
                const auto it =
                    rows.IsNull(0, i) ? resources.end() : resources.find(rows.Int(0, i));
                // Rows for resources that aren't in the map are dropped; this step never creates a
                // record.
                if (it == resources.end()) {
                    return;
                }
                std::list<SResAttrValue>& attrs = it->second.lstAttr;
                SResAttrValue value{rows.Int(1, i), rows.Text(2, i), rows.Int(3, i)};
                if (value.iAttrID == kAttrMaintainers) {
                    // AppendResAttr checks only the first attribute of a record for the maintainer
                    // ids, so this one has to go in front whatever order the rows arrive in.
                    attrs.push_front(std::move(value));
                } else {
                    attrs.push_back(std::move(value));
                }
                ++stored;
            });
        return rc < 0 ? rc : stored;
    });
}

// Matches location rows to devices by FDN. The records carry a DN in another form, so each is
// converted first and an index from FDN to iid is built before the read. Returns the number of
// attributes appended, not of rows matched.
int COskCommDBInternal::AppendLocationAttrBySql(RWDBConnection* conn,
                                                const std::map<int, SResAttrStatic>& defs,
                                                const RWCString& sql,
                                                std::map<int, _SResProperty>& resources) {
    CommDBFrame frame(*this);
    return frame.RunOnCaller(conn, "AppendLocationAttrBySql() error!", [&](RWDBConnection&) {
        if (sql.isNull()) {
            return static_cast<int>(DBRC_BAD_ARGUMENT);
        }
        // Device FDN -> iid, the highest iid winning. A DN the converter
        // rejects has no FDN and so no location.
        std::map<std::string, int> iid_by_fdn;
        // The map is walked in ascending iid order and the index is overwritten on a repeat, so if
        // iids 7 and 9 share an FDN, 9 receives the location and 7 gets none.
        for (const auto& [iid, record] : resources) {
            if (record.iMainType != kDevice || record.strDN.empty()) {
                continue;
            }
            std::string fdn;
            if (AdpNodeID2FDN(record.strDN, fdn) == 0 && !fdn.empty()) {
                iid_by_fdn[fdn] = iid;
            }
        }
        int appended = 0;
        const int rc = frame.BulkReadResult(
            *conn, sql.std(),
            {Column::kText, Column::kText, Column::kText, Column::kText, Column::kText,
             Column::kText, Column::kText, Column::kText},
            "AppendResAttrBySql: BulkReader error!", COMMDB_HERE,
            [&](const commdb::BulkRows& rows, std::size_t i) {
                // An empty or NULL dn belongs to no device.
                const std::string dn = rows.Text(0, i);
                const auto by_fdn = dn.empty() ? iid_by_fdn.end() : iid_by_fdn.find(dn);
                if (by_fdn == iid_by_fdn.end()) {
                    return;
                }
                // The iid was taken from resources itself, so operator[] finds an existing record
                // and inserts nothing.
                _SResProperty& record = resources[by_fdn->second];
                for (const auto& [id, def] : defs) {
                    const int column = LocationColumn(id);
                    // Keeps -1 away from the cast below, where it would become a huge column
                    // index.
                    if (column >= 0) {
                        record.lstAttr.push_back(
                            {id, rows.Text(static_cast<std::size_t>(column), i), def.iAttrGID});
                        // Counts per attribute: one matching row with three requested definitions
                        // adds 3.
                        ++appended;
                    }
                }
            });
        return rc < 0 ? rc : appended;
    });
}

// Reads maintainer rows by position as id, name, dept, phone and email, so the statement's columns
// must come in that order. Returns the number of rows read.
int COskCommDBInternal::AppendMaintenanceAttrBySql(RWDBConnection* conn, const RWCString& sql,
                                                   std::map<int, SMaintainInfo>& maintainers) {
    CommDBFrame frame(*this);
    return frame.RunOnCaller(
        conn, "AppendMaintenanceAttrBySql()  MAINTAINMAP error!", [&](RWDBConnection&) {
            int read = 0;
            const int rc = frame.BulkReadResult(
                *conn, sql.std(),
                {Column::kInt, Column::kText, Column::kText, Column::kText, Column::kText},
                "AppendMaintenanceAttrBySql: MAINTAINMAP BulkReader error!", COMMDB_HERE,
                [&](const commdb::BulkRows& rows, std::size_t i) {
                    SMaintainInfo info;
                    info.iID = rows.Int(0, i);
                    info.strName = rows.Text(1, i);
                    info.strDept = rows.Text(2, i);
                    info.strPhoneNo = rows.Text(3, i);
                    info.strEmail = rows.Text(4, i);
                    // A NULL id names no maintainer (it would read as id 0).
                    if (!rows.IsNull(0, i)) {
                        // The first record for an id stays; a later row with the same id doesn't
                        // replace it.
                        maintainers.emplace(info.iID, std::move(info));
                    }
                    // Counts rows with a NULL id and repeated ids as well, so the result can
                    // exceed the size of the map.
                    ++read;
                });
            return rc < 0 ? rc : read;
        });
}
