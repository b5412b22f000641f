// Maintenance contacts, resource main types, a resource's DN by its number
// and type, and the maintainer filter over attribute 50.
#include <string>
#include <vector>

#include "asn1/commdb.h"
#include "osk_commdb_internal.h"
#include "res_support.h"
#include "tmapi/query_frame.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;

namespace {

constexpr int kAttrMaintainers = 50;

// One tbl_maintenanceinfo row (id, name, dept, phoneno, email) as a record.
void ReadMaintainer(RWDBReader& reader, std::list<AsnDevMaintenanceInfo>& out) {
    // Extraction goes by position, so the caller's select must deliver these five columns in this
    // order.
    int id = 0;
    RWCString name, dept, phone, email;
    reader >> id >> name >> dept >> phone >> email;
    AsnDevMaintenanceInfo& info = *out.insert(out.end(), AsnDevMaintenanceInfo());
    info.id = id;
    info.name.Set(name.data(), name.std().size());
    info.dept.Set(dept.data(), dept.std().size());
    info.phoneno.Set(phone.data(), phone.std().size());
    info.email.Set(email.data(), email.std().size());
}

// Gives the inside of an "in (...)" clause: 3 and 7 become "3,7". An empty list gives an empty
// string.
std::string JoinIds(const std::list<int>& ids) {
    std::string joined;
    for (const int id : ids) {
        joined += (joined.empty() ? "" : ",") + std::to_string(id);
    }
    return joined;
}

}  // namespace

// Appends the names, separated by commas, to whatever the string already holds and returns the
// result of ReadRows instead of a plain 0. The select has no order clause, so the names need not
// follow the order of the ids.
int COskCommDBInternal::GetMaintainerNames(std::list<int> ids, std::string& names) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {DBRC_FAILURE, DBRC_FAILURE, DBRC_DB_ERROR},
        "Execute GetMaintainerNames fail!", commdb::ExceptionLog::kRunLog,
        [&](RWDBConnection& conn) {
            const std::string sql = FormatSql("select name from %s where id in (%s)",
                                              GetFullName("tbl_maintenanceinfo"), JoinIds(ids));
            // Kept in a named string because OnFailure receives only a pointer to its characters.
            const std::string failure =
                FormatSql("Get Maintainer failed in GetMaintainerNames! SQL=%s", sql);
            int rows = 0;
            const int read = frame.ReadRows(conn, sql, OnFailure(failure.c_str(), false, false, 1),
                                            COMMDB_HERE, [&](RWDBReader& reader) {
                                                RWCString name;
                                                reader >> name;
                                                // The comma depends on the row counter and not on
                                                // the string being empty: rows alice and bob add
                                                // "alice,bob", and text already in names gets no
                                                // comma before the first name.
                                                names += (rows++ == 0 ? "" : ",") + name.std();
                                            });
            return read < 0 ? static_cast<int>(DBRC_DB_ERROR) : read;
        });
}

// Replaces the caller's list with the whole table. On failure the list keeps its old content.
int COskCommDBInternal::LoadDevMaintInfo(std::list<AsnDevMaintenanceInfo>& out) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {}, "LoadDevMaintInfo() error!",
        commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            // With "select *" the table's own column order has to match what ReadMaintainer
            // extracts: id, name, dept, phoneno, email.
            const std::string sql = "select * from  " + GetFullName("tbl_maintenanceinfo");
            const std::string failure = FormatSql("LoadDevMaintInfo:Query DB fail! SQL=%s", sql);
            // Rows collect in a local list, so a read that breaks off midway leaves nothing
            // half-filled in out.
            std::list<AsnDevMaintenanceInfo> read;
            if (frame.ReadRows(conn, sql, OnFailure(failure.c_str(), false, true, 1), COMMDB_HERE,
                               [&](RWDBReader& reader) { ReadMaintainer(reader, read); }) < 0) {
                return static_cast<int>(DBRC_FAILURE);
            }
            out.swap(read);
            return 0;
        });
}

// Takes the ids as ready-made text and adds the matching contacts behind the entries already in
// out, whereas LoadDevMaintInfo replaces them.
int COskCommDBInternal::AppendMaintenanceInfo(const std::string& ids,
                                              std::list<AsnDevMaintenanceInfo>& out) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {DBRC_FAILURE, DBRC_FAILURE, DBRC_DB_ERROR},
        "AppendMaintenanceInfo() error!", commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            const std::string sql =
                FormatSql("select id, name,dept,phoneno,email from %s where id in (%s)",
                          GetFullName("tbl_maintenanceinfo"), ids);
            // Built before the check because the refusal and a failed statement log the same text.
            const std::string failure = FormatSql("AppendMaintenanceInfo failed(%s)!", sql);
            // Only ids reach the statement: any other text is refused unrun.
            if (!commdb::IsIdListText(ids)) {
                // A refused text returns the same code as a failed statement, so callers cannot
                // tell the two apart by the result.
                frame.Log(failure);
                return static_cast<int>(DBRC_DB_ERROR);
            }
            std::list<AsnDevMaintenanceInfo> read;
            if (frame.ReadRows(conn, sql, OnFailure(failure.c_str(), false, true), COMMDB_HERE,
                               [&](RWDBReader& reader) { ReadMaintainer(reader, read); }) < 0) {
                return static_cast<int>(DBRC_DB_ERROR);
            }
            // Moves the rows over only after the read has succeeded; splicing relinks the nodes
            // without copying the records.
            out.splice(out.end(), read);
            return 0;
        });
}

// The result is negative on failure, 0 when no resource matches and positive when one was found,
// so callers need to look at it and not only at dn.
int COskCommDBInternal::GetResIDbyResNumberAndResType(int number, int mainType, int subType,
                                                      std::string& dn) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {}, "GetResIDbyResNumberAndResType() error!",
        commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            const std::string sql =
                FormatSql("select dn from %s where inumber =%d and maintype=%d and subtype=%d",
                          GetFullName("tbl_Resource"), number, mainType, subType);
            std::string found;
            // The statement is the whole failure text; the status follows it.
            const int rows = frame.ReadRows(
                conn, sql, OnFailure(sql.c_str(), false), COMMDB_HERE,
                [&](RWDBReader& reader) { reader >> found; }, 1);
            // With no match, found is still empty and dn is set to an empty string; only a failure
            // leaves dn as the caller had it.
            if (rows >= 0) {
                dn = found;
            }
            return rows;
        });
}

// Returns 1 when the type exists and 0 when it does not. Check for 1 before trusting isLogic,
// which is written only in that case.
int COskCommDBInternal::IsLogicResType(int mainType, bool& isLogic) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {DBRC_FAILURE, DBRC_FAILURE, DBRC_DB_ERROR},
        "IsLogicResType() error!", commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            const std::string sql = FormatSql("select islogic from %s where id =%d",
                                              GetFullName("tbl_ResMainType"), mainType);
            // Read as an integer first, so that any nonzero column value counts as true.
            int islogic = 0;
            const int rows = frame.ReadRows(
                conn, sql, OnFailure(sql.c_str(), false), COMMDB_HERE,
                [&](RWDBReader& reader) { reader >> islogic; }, 1);
            if (rows < 0) {
                // Whatever negative value ReadRows gave, the caller sees DBRC_DB_ERROR.
                return static_cast<int>(DBRC_DB_ERROR);
            }
            if (rows == 1) {
                isLogic = islogic != 0;
            }
            return rows;
        });
}

// Adds one entry per row to out without clearing it, so a caller who wants only the current types
// passes an empty list. The result of ReadRows is returned unchanged.
int COskCommDBInternal::LoadResMainType(std::list<_ResMainType>& out) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kFlagged, {}, "LoadResMainType() error! ",
        commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            return frame.ReadRows(
                conn, "select * from  " + GetFullName("tbl_ResMainType"),
                "LoadResMainType() failure!", COMMDB_HERE, [&](RWDBReader& reader) {
                    // The four columns are taken by position from "select *", so this depends on
                    // the table's column order. The second one is read into an RWCString and then
                    // converted.
                    _ResMainType type;
                    RWCString text;
                    reader >> type.iColumn1 >> text >> type.iColumn3 >> type.iColumn4;
                    type.strColumn2 = text.std();
                    out.push_back(std::move(type));
                });
        });
}

// Narrows iids to the resources whose attribute 50 names at least one maintainer returned by the
// given select. It first reads the maintainer ids, then the attribute rows of the candidates, and
// matches them in memory. On failure iids keeps its content.
int COskCommDBInternal::ProcessMaintainInfo(RWCString sql, std::list<int>& iids) {
    CommDBFrame frame(*this);
    return commdb::RunMember(
        *this, frame, LeaseForm::kPlain, {DBRC_FAILURE, DBRC_FAILURE, DBRC_DB_ERROR},
        "ProcessMaintainInfo() error!", commdb::ExceptionLog::kRunLog, [&](RWDBConnection& conn) {
            // No select means no filter, so iids stays as it is. Returning for an empty iids also
            // keeps an empty "in ()" out of the second statement.
            if (sql.std().empty() || iids.empty()) {
                return 0;
            }
            std::vector<int> maintainers;
            if (frame.ReadRows(conn, sql.std(),
                               "ProcessMaintainInfo failed in ProcessMaintainInfo!", COMMDB_HERE,
                               [&](RWDBReader& reader) {
                                   int id = 0;
                                   reader >> id;
                                   maintainers.push_back(id);
                               }) < 0) {
                frame.Kit().Error("ProcessMaintainInfo failed ProcessMaintainInfo!", "");
                return static_cast<int>(DBRC_DB_ERROR);
            }
            // A filter that finds no maintainer matches no resource, so the result is an empty
            // list with success. This differs from an empty sql, which leaves the list alone.
            if (maintainers.empty()) {
                iids.clear();
                return 0;
            }
            const std::string lists =
                FormatSql("select iid,value from %s  where iid in (%s) and attrid = %d ",
                          GetFullName("tbl_ResAttr"), JoinIds(iids), kAttrMaintainers);
            // Each id is wrapped in commas, and so is the stored list, so that only whole ids
            // match: ",5," is found in ",1,5," but not in ",15,25,", where a bare "5" would be.
            std::vector<std::string> needles;
            for (const int id : maintainers) {
                needles.push_back("," + std::to_string(id) + ",");
            }
            // Filled from the attribute rows, so an iid without an attribute-50 row drops out, and
            // the kept ids follow the order of the rows and not that of the input.
            std::list<int> kept;
            if (frame.ReadRows(conn, lists,
                               OnFailure("ProcessMaintainInfo failed!", true, false, 3, true),
                               COMMDB_HERE, [&](RWDBReader& reader) {
                                   int iid = 0;
                                   RWCString value;
                                   reader >> iid >> value;
                                   // An empty value or "-1" is passed over before matching, so
                                   // such a resource is filtered out.
                                   if (value.std().empty() || value.std() == "-1") {
                                       return;
                                   }
                                   const std::string haystack = "," + value.std() + ",";
                                   for (const std::string& needle : needles) {
                                       if (haystack.find(needle) != std::string::npos) {
                                           kept.push_back(iid);
                                           // One match is enough. Without the break, a row with
                                           // the value "1,2" would add its iid twice when both
                                           // maintainers 1 and 2 were selected.
                                           break;
                                       }
                                   }
                               }) < 0) {
                return static_cast<int>(DBRC_DB_ERROR);
            }
            // The caller's list is exchanged only after the whole read has succeeded.
            iids.swap(kept);
            return 0;
        });
}
