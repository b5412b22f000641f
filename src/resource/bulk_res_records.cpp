// Bulk resource records: one ASN.1 record per iid a caller wrote into the
// permanent work table tbl_Tmp_IID, with its label, stored attributes,
// location and maintainers; and the caller-SQL iid reader.
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "asn1/commdb.h"
#include "osk_commdb_internal.h"
#include "res_support.h"
#include "tmapi/query_frame.h"

using commdb::Column;
using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;
using SNACC::AsnResAttrTab;

namespace {

constexpr int kDevice = 1;
// Label rows are read before stored attributes, so this entry is the first one in each record's
// attribute list.
constexpr int kAttrLabel = 30;
constexpr int kAttrMaintainers = 50;
constexpr int kAttrCountry = 60;  // then province, city, address
// Number of columns after dn in the location select. It bounds the loop that numbers the
// attributes, so a column added to that select needs this count raised too.
constexpr int kLocationColumns = 4;

// The failed-step text covers the resource, attribute and location statements, whereas the
// attribute-50 statement logs kListsFailed, so the log tells the two stages apart.
const char kStepFailed[] = "BulkReadResInfoFromTblTmpIID() failure!";
const char kReadFailed[] = "Read failed in BulkReadResInfoFromTblTmpIID!";
const char kListsFailed[] = "BulkReadResInfoFromTblTmpIID1 failed!";

void SetText(SNACC::AsnOcts& octets, const std::string& text) {
    octets.Set(text.data(), text.size());
}

// Returns the entry just inserted so that the caller can set attrgid on it; the location rows
// leave attrgid as constructed. The record's resAttrList must already be allocated, which
// RecordSet::Add sees to.
AsnResAttrTab& AppendAttr(AsnResourceTabEx& record, int attrid, const std::string& value) {
    AsnResAttrTab& attr = *record.resAttrList->insert(record.resAttrList->end(), AsnResAttrTab());
    attr.attrid = attrid;
    SetText(attr.value, value);
    return attr;
}

// The records of one call, in arrival order, with their index by iid and the
// device FDN index; they reach the caller's list by splicing, never copied.
class RecordSet {
  public:
    bool Has(int iid) const { return by_iid_.count(iid) != 0; }
    // Null means that no resource row was read for this iid, so callers must test the result
    // before using it.
    AsnResourceTabEx* Find(int iid) {
        const auto found = by_iid_.find(iid);
        return found == by_iid_.end() ? nullptr : &*found->second;
    }
    // Call this only when Has(iid) is false. The map's emplace keeps an existing entry, so a
    // second record for the same iid would sit in made_ without an index and AppendTo would not
    // move it. The returned reference stays valid while more records are added, because list nodes
    // do not move.
    AsnResourceTabEx& Add(int iid) {
        made_.emplace_back();
        const auto record = std::prev(made_.end());
        // Both lists are allocated here because later steps insert through these pointers without
        // checking them, and a record without attributes or maintainers still carries empty lists.
        record->resAttrList = new SNACC::AsnResourceTabExSeqOf;
        record->maintainList = new SNACC::AsnResourceTabExSeqOf1;
        by_iid_.emplace(iid, record);
        return *record;
    }
    // Assignment lets a later device with the same FDN replace the earlier one, so location rows
    // go to the iid indexed last.
    void IndexDevice(const std::string& fdn, int iid) { by_fdn_[fdn] = iid; }
    // Looks up in two steps, FDN to iid and then iid to record, so the FDN index holds no
    // iterators of its own.
    AsnResourceTabEx* FindDevice(const std::string& fdn) {
        const auto found = by_fdn_.find(fdn);
        return found == by_fdn_.end() ? nullptr : Find(found->second);
    }
    // Moves every record onto the end of out in ascending iid.
    void AppendTo(std::list<AsnResourceTabEx>& out) {
        // The map walks its keys in ascending order, so records that arrived as 506, 501 are
        // collected as 501, 506. Splicing relinks the nodes, which leaves each stored iterator
        // usable during the walk.
        std::list<AsnResourceTabEx> ordered;
        for (const auto& entry : by_iid_) {
            ordered.splice(ordered.end(), made_, entry.second);
        }
        // The iterators now refer to nodes that are about to belong to the caller's list, so the
        // index is dropped before they are handed over.
        by_iid_.clear();
        out.splice(out.end(), ordered);
    }

  private:
    std::list<AsnResourceTabEx> made_;
    std::map<int, std::list<AsnResourceTabEx>::iterator> by_iid_;
    std::map<std::string, int> by_fdn_;
};

}  // namespace

// The caller fills tbl_Tmp_IID beforehand and passes the connection to read it on. Resources come
// first because they create the records; attributes, locations and maintainers then only add to
// records that exist. The work table's rows are left in place. Each failing step returns
// DBRC_DB_ERROR before out is touched.
int COskCommDBInternal::BulkReadResInfoFromTblTmpIID(const RWDBConnection* conn,
                                                     std::list<AsnResourceTabEx>& out) {
    CommDBFrame frame(*this);
    return commdb::RunOnCallersConnection(
        frame, conn, DBRC_DB_ERROR, "Exception in BulkReadResInfoFromTblTmpIID!", COMMDB_HERE, [&] {
            const std::string iid_table = GetFullName("tbl_Tmp_IID");
            // Builds the handler for a statement that fails to run. It holds the SQL by reference,
            // so the string passed in must outlive the BulkRead call that uses the handler; each
            // one is a named local for that reason.
            const auto failed_step = [&](const std::string& sql) {
                return [&frame, &sql](int) {
                    frame.Log(kStepFailed);
                    frame.Kit().RunLog(3, "%s", sql.c_str());
                };
            };
            const OnFailure read_failed(kReadFailed, true, false, 3, true);
            RecordSet records;

            // The inner join drops work-table iids that have no resource row, so they produce no
            // record and no error.
            const std::string resources = "select  dn,iid,label,maintype,subtype,inumber from  " +
                                          GetFullName("tbl_Resource") + "  a," + iid_table +
                                          " b where  a.iid =b.id";
            // The column kinds must follow the select list in order, because the row callback
            // picks its values by position: 0 is dn, 1 is iid, 2 is label, and so on.
            if (frame.BulkRead(*conn, resources,
                               {Column::kText, Column::kInt, Column::kText, Column::kInt,
                                Column::kInt, Column::kInt},
                               failed_step(resources), read_failed, COMMDB_HERE,
                               [&](const commdb::BulkRows& r, std::size_t i) {
                                   const int iid = r.Int(1, i);
                                   // An iid that stands twice in the work table joins to its
                                   // resource row twice; the second row is skipped so that there
                                   // is one record per iid.
                                   if (records.Has(iid)) {
                                       return;
                                   }
                                   AsnResourceTabEx& record = records.Add(iid);
                                   const std::string dn = r.Text(0, i);
                                   SetText(record.dn, dn);
                                   AppendAttr(record, kAttrLabel, r.Text(2, i)).attrgid = 0;
                                   record.maintype = r.Int(3, i);
                                   record.subtype = r.Int(4, i);
                                   record.inumber = r.Int(5, i);
                                   std::string fdn;
                                   // Only devices are matched to locations. When the dn cannot be
                                   // converted to an FDN, the record is still returned and merely
                                   // gets no location attributes.
                                   if (r.Int(3, i) == kDevice && AdpNodeID2FDN(dn, fdn) == 0) {
                                       records.IndexDevice(fdn, iid);
                                   }
                               }) < 0) {
                return static_cast<int>(DBRC_DB_ERROR);
            }

            // Unlike resources, these rows are not deduplicated: an iid listed twice in the work
            // table gets each stored attribute twice.
            const std::string attributes = "select iid,attrid,value,attrgid from " +
                                           GetFullName("tbl_ResAttr") + " a," + iid_table +
                                           " b where  a.iid = b.id ";
            if (frame.BulkRead(
                    *conn, attributes, {Column::kInt, Column::kInt, Column::kText, Column::kInt},
                    failed_step(attributes), read_failed, COMMDB_HERE,
                    [&](const commdb::BulkRows& r, std::size_t i) {
                        // Attribute rows can exist for an iid without a resource row; they are
                        // skipped.
                        if (AsnResourceTabEx* record = records.Find(r.Int(0, i))) {
                            AppendAttr(*record, r.Int(1, i), r.Text(2, i)).attrgid = r.Int(3, i);
                        }
                    }) < 0) {
                return static_cast<int>(DBRC_DB_ERROR);
            }

            // Location rows are selected by dn and not joined to the work table, so the whole
            // table is read and matched in memory through the FDN index. A doubled work-table iid
            // therefore does not double its locations.
            const std::string locations =
                "select a.dn, a.country, a.province, a.city, a.address from " +
                GetFullName("tbl_locationinfo") + " a ";
            if (frame.BulkRead(
                    *conn, locations,
                    {Column::kText, Column::kText, Column::kText, Column::kText, Column::kText},
                    failed_step(locations), read_failed, COMMDB_HERE,
                    [&](const commdb::BulkRows& r, std::size_t i) {
                        // A NULL or empty dn names no device.
                        const std::string dn = r.Text(0, i);
                        AsnResourceTabEx* record = dn.empty() ? nullptr : records.FindDevice(dn);
                        // Column 0 is dn, so value c sits in column 1 + c and becomes attribute 60
                        // + c: for c = 2 the city in column 3 is stored as attribute 62. Each
                        // further location row of the same device adds another group of four.
                        for (int c = 0; record != nullptr && c < kLocationColumns; ++c) {
                            AppendAttr(*record, kAttrCountry + c,
                                       r.Text(static_cast<std::size_t>(1 + c), i));
                        }
                    }) < 0) {
                return static_cast<int>(DBRC_DB_ERROR);
            }

            // Every attribute-50 row is read before the first maintainer
            // statement, so that they all run on the caller's one connection.
            const std::string lists = FormatSql(
                "select b.iid,b.value from %s b, %s c where b.iid = c.id and "
                "b.attrid = %d ",
                GetFullName("tbl_ResAttr"), iid_table, kAttrMaintainers);
            // The record pointers stay valid because no record is added or moved until AppendTo
            // runs, after the last use of this list.
            std::vector<std::pair<AsnResourceTabEx*, std::string>> wanted;
            if (frame.BulkRead(
                    *conn, lists, {Column::kInt, Column::kText},
                    [&](int) {
                        frame.Kit().Error(kListsFailed, "");
                        frame.Log(kListsFailed);
                        frame.Kit().RunLog(3, "%s", lists.c_str());
                    },
                    OnFailure(kListsFailed, true, false, 3, true), COMMDB_HERE,
                    [&](const commdb::BulkRows& r, std::size_t i) {
                        AsnResourceTabEx* record = records.Find(r.Int(0, i));
                        std::string value = r.Text(1, i);
                        // The text is pasted into the "in (...)" clause below, so only id lists
                        // may pass. "1,2" and " 1 , 5 " are accepted, while "1,x" is dropped
                        // without failing the call; its record just gets no maintainers.
                        if (record != nullptr && value != "-1" && commdb::IsIdListText(value)) {
                            wanted.emplace_back(record, std::move(value));
                        }
                    }) < 0) {
                return static_cast<int>(DBRC_DB_ERROR);
            }
            const std::string maintainers = GetFullName("tbl_maintenanceinfo");
            // One statement runs per collected row, so an iid listed twice in the work table gets
            // its maintainers twice as well.
            for (const auto& [record, ids] : wanted) {
                const std::string sql = FormatSql(
                    "select id,name,dept,phoneno,email from %s where id in (%s)", maintainers, ids);
                // The callback copies the record pointer into r because a C++17 lambda cannot
                // capture a structured binding by name.
                const int rows = frame.ReadRows(
                    *conn, sql,
                    OnFailure("read Maintaininfo failed in BulkReadResInfoFromTblTmpIID!", true,
                              false, 3, true),
                    COMMDB_HERE, [&, r = record](RWDBReader& reader) {
                        AsnDevMaintenanceInfo& info = *r->maintainList->insert(
                            r->maintainList->end(), AsnDevMaintenanceInfo());
                        int id = 0;
                        RWCString name, dept, phone, email;
                        reader >> id >> name >> dept >> phone >> email;
                        info.id = id;
                        SetText(info.name, name.std());
                        SetText(info.dept, dept.std());
                        SetText(info.phoneno, phone.std());
                        SetText(info.email, email.std());
                    });
                if (rows < 0) {
                    return static_cast<int>(DBRC_DB_ERROR);
                }
            }
            // This is the only change to out, made once every read has succeeded; entries the
            // caller already held stay in front.
            records.AppendTo(out);
            return 0;
        });
}

// Runs a caller-written select whose first column is an integer and appends one value per row to
// out, keeping what out already held.
int COskCommDBInternal::GetResIIDsBySql(RWCString sql, std::list<int>& out) {
    CommDBFrame frame(*this);
    // The text is kept in a named local so that the pointer from c_str() stays valid for the whole
    // RunMember call.
    const std::string exception_text = commdb::ExceptionText("Exception in ExecSql!", COMMDB_HERE);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {DBRC_FAILURE, DBRC_FAILURE, DBRC_DB_ERROR},
        exception_text.c_str(), commdb::ExceptionLog::kErrorPair, [&](RWDBConnection& conn) {
            const int rows = frame.ReadRows(conn, sql.std(), "ExcSql() failure!", COMMDB_HERE,
                                            [&](RWDBReader& reader) {
                                                int iid = 0;
                                                reader >> iid;
                                                out.push_back(iid);
                                            });
            // The row count is folded into 0, so a caller learns how many ids came back from the
            // list and not from the result.
            return rows < 0 ? static_cast<int>(DBRC_DB_ERROR) : 0;
        });
}

int COskCommDBInternal::GetAllResourceByLstIID(std::list<int>&, std::list<AsnResourceTabEx>&) {
    return DBRC_FAILURE;
}
