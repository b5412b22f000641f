// Resource lookups: keys (DNs, identifier triples, groups, types) into
// iids, DNs or labels, and the record lookups that read the records of those
// iids through the read chain. Two or more keys go through a temporary table
// on the lookup's own connection, which is given back before the records
// are read.
#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"
#include "zem/zem_utility.h"

using commdb::ExceptionLog;
using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;

namespace {

// Turns lookup keys into iids, DNs or labels and, in the record lookups, goes on to read the
// records. KeyLookup wraps the searches that take a list: one key is written into the select,
// several are joined from a temporary table on the same connection. ReadRecords takes such a
// search as its key step and passes the iids to GetResByIID, stopping first if there are none.
// Negative results mean failure, and both wrappers then empty their output. DN text that is put
// between quotes in a statement here goes through Literal first.
std::string Literal(const std::string& text) {
    return ZEMUtility::FiltSql(text, ZEMUtility::ESC_NORMAL);
}

// A record lookup's texts: its key step failed, its read failed, an exception.
struct RecordTexts {
    const char* key_failed;
    const char* read_failed;
    const char* exception;
    bool db_error_for_all;  // every sub-call failure reads as DBRC_DB_ERROR
};

// The shape every record lookup shares: with keys, key_step(iids) finds
// their iids, and keys that match nothing give 0 and an empty map (never
// every resource); without keys every resource is read. resources is
// cleared first and after any failure.
template <class KeyStep>
int ReadRecords(COskCommDBInternal& engine, const RecordTexts& texts, bool have_keys,
                KeyStep&& key_step, const std::list<int>& attrIDs,
                std::map<int, _SResProperty>& resources, int iReadAllAttr) {
    CommDBFrame frame(engine);
    // This check comes before the clear, so a frame that is not ready leaves the caller's map as
    // it was.
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    resources.clear();
    // With db_error_for_all set, a -11 from the key step comes out as DBRC_DB_ERROR; otherwise the
    // -11 itself is returned.
    const auto failed = [&](const char* text, int code) {
        frame.Log(text);
        resources.clear();
        return texts.db_error_for_all ? static_cast<int>(DBRC_DB_ERROR) : code;
    };
    const int rc = frame.CatchAll(texts.exception, ExceptionLog::kError, [&] {
        std::list<int> iids;
        // Without keys iids stays empty on purpose: that is how GetResByIID is asked for every
        // resource.
        if (have_keys) {
            const int found = key_step(iids);
            if (found < 0) {
                return failed(texts.key_failed, found);
            }
            // Without this return, a key that matches nothing would go on with an empty list and
            // fetch every resource.
            if (iids.empty()) {
                return 0;
            }
        }
        const int read = engine.GetResByIID(iids, attrIDs, resources, iReadAllAttr);
        if (read < 0) {
            return failed(texts.read_failed, read);
        }
        return static_cast<int>(resources.size());
    });
    // A failed step has emptied the map already; this covers an exception that left it half
    // filled.
    if (rc < 0) {
        resources.clear();
    }
    return rc;
}

// The key lookups' frame: guard, iids cleared, an empty key list refused
// with DBRC_BAD_ARGUMENT when refuse_empty, one lease whose temporary tables
// are dropped on every path, and iids empty after any failure.
// body(conn, drops) gives the lookup's result.
template <class Body>
int KeyLookup(COskCommDBInternal& engine, CommDBFrame& frame, bool refuse_empty,
              std::list<int>& iids, Body&& body) {
    // A frame that is not ready returns with iids untouched, while a refused empty key list
    // returns after the clear.
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    iids.clear();
    if (refuse_empty) {
        return DBRC_BAD_ARGUMENT;
    }
    const int rc = frame.Run(
        LeaseForm::kPlain, "GetResIIDByID() error!",
        [&](RWDBConnection& conn) {
            // Has to end before the connection is given back, since a temporary table belongs to
            // the connection that made it.
            commdb::TempTableDrops drops(engine, conn);
            return body(conn, drops);
        },
        ExceptionLog::kError);
    // Some iids may have been added before the failure; the caller must not take them for a
    // complete result.
    if (rc < 0) {
        iids.clear();
    }
    return rc;
}

}  // namespace

// An empty list is not refused here but selects the iid of every resource. Returns the number of
// iids found, where the lookups by identifier and by group return 0. A failed insert or read is
// reported as DBRC_DB_ERROR, whatever the inner code was.
int COskCommDBInternal::GetResIIDByID(const std::list<std::string>& dns, std::list<int>& iids) {
    CommDBFrame frame(*this);
    const int rc = KeyLookup(
        *this, frame, false, iids, [&](RWDBConnection& conn, commdb::TempTableDrops& drops) {
            const std::string resources = GetFullName("tbl_Resource");
            std::string sql;
            if (dns.empty()) {
                sql = FormatSql("select iid from %s", resources);
            } else if (dns.size() == 1) {
                sql = FormatSql("select iid from %s where dn = '%s'", resources,
                                Literal(dns.front()));
            } else {
                const RWCString table = "#GRIIDByID";
                drops.Record(table);
                if (BulkInsertToTbl(&conn, table, dns) != 0) {
                    frame.Log("GetResByID:BulkInsertToTbl error!");
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                // A DN without a resource drops out of the join and is no error: of three DNs with
                // one unknown, the other two still give their iids.
                sql = FormatSql(
                    "select A.iid from %s A,%s B                                                   "
                    "       where A.dn=B.dn",
                    resources, table);
            }
            if (AppendIntBySql(&conn, sql, iids) < 0) {
                frame.Log("GetResByID:AppendIntBySql error!");
                return static_cast<int>(DBRC_DB_ERROR);
            }
            return 0;
        });
    return rc < 0 ? rc : static_cast<int>(iids.size());
}

// Accepts exactly one match. None or several give DBRC_NOT_FOUND, and iid is written on success
// only, so the caller's value survives a failure.
int COskCommDBInternal::GetResIIDByID(const std::string& dn, int& iid) {
    std::list<int> found;
    // The explicit list type picks the other overload; with one element it needs no temporary
    // table.
    const int rc = GetResIIDByID(std::list<std::string>{dn}, found);
    if (rc < 0) {
        m_objDebugKit.RunLog("GetResIIDByID Single:GetResIIDByID error!", 3, "");
        return rc;
    }
    if (found.size() != 1) {
        return DBRC_NOT_FOUND;
    }
    iid = found.front();
    return 0;
}

// The three numbers must match as given: -1 is compared like any other number, unlike in
// QueryResource. KeyLookup refuses an empty list before taking a connection, so the body has at
// least one triple to work with.
int COskCommDBInternal::GetResIIDByIdentifier(const std::list<_ResIdentifier>& ids,
                                              std::list<int>& iids) {
    CommDBFrame frame(*this);
    const int rc = KeyLookup(
        *this, frame, ids.empty(), iids, [&](RWDBConnection& conn, commdb::TempTableDrops& drops) {
            const std::string resources = GetFullName("tbl_Resource");
            std::string sql;
            if (ids.size() == 1) {
                const _ResIdentifier& id = ids.front();
                sql = FormatSql(
                    "select distinct iid from %s                                                  "
                    "where maintype = %d and subtype = %d  and "
                    "inumber = %d",
                    resources, id.iMainType, id.iSubType, id.iNumber);
            } else {
                const RWCString table = "#GIIDByIde";
                drops.Record(table);
                const int filled = BulkInsertToTbl(&conn, table, ids);
                if (filled < 0) {
                    frame.Log("GetResIIDByIdentifier:BulkInsertToTbl error!");
                    return filled;
                }
                // The columns are compared within one row of the table, so the triples (1,2,3) and
                // (4,5,6) do not find a resource with (1,5,3).
                sql = FormatSql(
                    "select distinct A.iid from %s A,%s B                                          "
                    "        where A.maintype = B.maintype and "
                    "A.subtype = B.subtype and A.inumber = B.inumber",
                    resources, table);
            }
            const int read = AppendIntBySql(&conn, sql, iids);
            if (read < 0) {
                frame.Log("GetResIIDByIdentifier:AppendIntBySql error!");
                return read;
            }
            return 0;
        });
    return rc;
}

// An empty list gives DBRC_BAD_ARGUMENT. distinct makes a resource that belongs to two of the
// groups come out once.
int COskCommDBInternal::GetResIIDByResGroupID(const std::list<int>& groupIDs,
                                              std::list<int>& iids) {
    CommDBFrame frame(*this);
    const int rc = KeyLookup(
        *this, frame, groupIDs.empty(), iids,
        [&](RWDBConnection& conn, commdb::TempTableDrops& drops) {
            const std::string members = GetFullName("tbl_ResGroupAndRes");
            std::string sql;
            if (groupIDs.size() == 1) {
                sql = FormatSql("select distinct A.iid from %s A where A.gid =%d", members,
                                groupIDs.front());
            } else {
                const RWCString table = "#GIIDByGID";
                drops.Record(table);
                // The column name given here must be the one the join names after C.
                const int filled = BulkInsertIntToTbl(&conn, table, "gid", groupIDs);
                if (filled != 0) {
                    frame.Log("GetResIIDByResGroupID:BulkInsertToTbl error!");
                    return filled;
                }
                sql = FormatSql("select distinct A.iid from %s A, %s C where A.gid = C.%s", members,
                                table, "gid");
            }
            const int read = AppendIntBySql(&conn, sql, iids);
            if (read < 0) {
                frame.Log("GetResIIDByResGroupID:AppendIntBySql error!");
                return read;
            }
            return 0;
        });
    return rc;
}

// A subType of -1 stands for any subtype, while mainType is compared as it is, -1 included. dns is
// appended to and not cleared, so earlier DNs stay in it. Returns 0 even when nothing matches.
int COskCommDBInternal::GetResIDByResType(int mainType, int subType, std::list<std::string>& dns) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, "GetResIDByResType() error! ", [&](RWDBConnection& conn) {
        const std::string resources = GetFullName("tbl_Resource");
        const std::string sql =
            subType == -1 ? FormatSql("select dn from %s where  maintype=%d ", resources, mainType)
                          : FormatSql("select dn from %s where  maintype=%d and subtype=%d ",
                                      resources, mainType, subType);
        const int rows = frame.ReadRows(conn, sql, OnFailure("GetResIDByResType() failure!"),
                                        COMMDB_HERE, [&](RWDBReader& reader) {
                                            std::string dn;
                                            reader >> dn;
                                            dns.push_back(std::move(dn));
                                        });
        return rows < 0 ? static_cast<int>(DBRC_FAILURE) : 0;
    });
}

// label is written when a row is read, so a DN that is not in the table leaves the caller's text
// in place. The result of ReadRows is passed on, not turned into 0 as in GetResIDByResType.
int COskCommDBInternal::GetLabelbyDN(const std::string& dn, std::string& label) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kPlain, "GetLabelbyDN() error! ", [&](RWDBConnection& conn) {
        const std::string sql =
            "select label from " + GetFullName("tbl_ne") + " where dn = '" + Literal(dn) + "'";
        return frame.ReadRows(
            conn, sql, OnFailure("GetLabelbyDN() failure!", true, true), COMMDB_HERE,
            [&](RWDBReader& reader) { reader >> label; }, 1);
    });
}

// An empty dns skips the key step and reads every resource, while DNs that match nothing give 0.
// The count from GetResIIDByID just tells success from failure here; the iids themselves decide
// whether the read goes on.
int COskCommDBInternal::GetResByID(const std::list<std::string>& dns, const std::list<int>& attrIDs,
                                   std::map<int, _SResProperty>& resources, int iReadAllAttr) {
    return ReadRecords(
        *this,
        {"GetResByID:GetResIIDByID error!", "GetResByID:GetResByIID error!", "GetResByID() error!",
         false},
        !dns.empty(), [&](std::list<int>& iids) { return GetResIIDByID(dns, iids); }, attrIDs,
        resources, iReadAllAttr);
}

int COskCommDBInternal::GetResAndAttrByID(const std::list<std::string>& dns,
                                          const std::list<int>& attrIDs,
                                          std::map<int, _SResProperty>& resources) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    // The 1 is iReadAllAttr; GetResByAttrGID makes the same call with 0.
    return GetResByID(dns, attrIDs, resources, 1);
}

// Turns attribute groups into attribute ids and then reads through GetResByID. Without groups the
// first step is skipped and attrIDs goes on empty.
int COskCommDBInternal::GetResByAttrGID(const std::list<std::string>& dns,
                                        const std::list<int>& groupIDs,
                                        std::map<int, _SResProperty>& resources) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    resources.clear();
    const int rc = frame.CatchAll("GetResByAttrGID() error!", ExceptionLog::kError, [&] {
        std::list<int> attrIDs;
        if (!groupIDs.empty()) {
            std::map<int, SResAttrStatic> defs;
            const int found = GetStaticAttrByResAttrGID({}, groupIDs, defs);
            if (found < 0) {
                frame.Log("GetResByAttrGID:GetStaticAttrByResAttrGID error!");
                return found;
            }
            // The map's keys are the attribute ids, so an attribute found through two groups is
            // asked for once.
            for (const auto& entry : defs) {
                attrIDs.push_back(entry.first);
            }
        }
        const int read = GetResByID(dns, attrIDs, resources, 0);
        if (read < 0) {
            frame.Log("GetResByAttrGID:GetResByID error!");
            return read;
        }
        return static_cast<int>(resources.size());
    });
    if (rc < 0) {
        resources.clear();
    }
    return rc;
}

// GetResIIDByIdentifier would refuse an empty list, but ReadRecords does not call it then: no
// identifiers means every resource here, not DBRC_BAD_ARGUMENT.
int COskCommDBInternal::GetResByIdentifier(const std::list<_ResIdentifier>& ids,
                                           const std::list<int>& attrIDs,
                                           std::map<int, _SResProperty>& resources) {
    return ReadRecords(
        *this,
        {"GetResByID:GetResIIDByID error!", "GetResByIdentifier:GetResByIID error!",
         "GetResByIdentifier() error!", false},
        !ids.empty(), [&](std::list<int>& iids) { return GetResIIDByIdentifier(ids, iids); },
        attrIDs, resources, 0);
}

// Sets db_error_for_all, unlike the other callers of ReadRecords: a negative code from the group
// search or the record read reaches the caller as DBRC_DB_ERROR. The code for a caught exception
// is not mapped.
int COskCommDBInternal::GetResByResGroupID(const std::list<int>& groupIDs,
                                           const std::list<int>& attrIDs,
                                           std::map<int, _SResProperty>& resources) {
    return ReadRecords(
        *this,
        {"GetResByResGroupID:GetResIIDByID error!", "GetResByResGroupID:GetResByIID error!",
         "GetResByResGroupID() error!", true},
        !groupIDs.empty(),
        [&](std::list<int>& iids) { return GetResIIDByResGroupID(groupIDs, iids); }, attrIDs,
        resources, 0);
}

int COskCommDBInternal::QueryResource(const _ResQueryCondition& condition,
                                      std::map<int, _SResProperty>& resources) {
    // -1 in a field puts no limit on it. With both at -1 there is no key, so the search is skipped
    // and every resource is read.
    const bool any = condition.iMainType == -1 && condition.iSubType == -1;
    CommDBFrame frame(*this);
    return ReadRecords(
        *this,
        {"QueryResource:ResQueryCondition AppendIntBySql error!",
         "QueryResource:ResQueryCondition GetResByIID error!",
         "QueryResource() ResQueryCondition error!", false},
        !any,
        [&](std::list<int>& iids) {
            // The lease ends before the records are read.
            return frame.Run(
                LeaseForm::kPlain, "QueryResource() ResQueryCondition error!",
                [&](RWDBConnection& conn) {
                    // (1=1) lets each condition start with "and", whichever comes first. Main type
                    // 3 with subtype -1 gives "where (1=1)and (maintype=3)"; after the bracket no
                    // space is needed.
                    std::string sql = FormatSql("select distinct iid from %s where (1=1)",
                                                GetFullName("tbl_Resource"));
                    if (condition.iMainType != -1) {
                        sql += FormatSql("and (maintype=%d)", condition.iMainType);
                    }
                    if (condition.iSubType != -1) {
                        sql += FormatSql("and (subtype=%d)", condition.iSubType);
                    }
                    return AppendIntBySql(&conn, sql, iids);
                },
                ExceptionLog::kError);
        },
        condition.lstAttrID, resources, 0);
}

// Reads the records with one select on its own lease, not through ReadRecords. resources is not
// cleared here, before the read or after a failure, and the result is its full size: 2 records
// already in it and 3 new ones give 5.
int COskCommDBInternal::GetAllChildResByID(std::string& dn,
                                           std::map<int, _SResProperty>& resources) {
    CommDBFrame frame(*this);
    return frame.Run(
        LeaseForm::kPlain, "GetAllChildResByID() error!",
        [&](RWDBConnection& conn) {
            std::string condition;
            // The condition is joined to "where" with nothing in between, so it has to bring its
            // own space or bracket.
            ConvertResDNtoSqlStr(dn, condition, 0, "dn");
            const std::string sql =
                "select * from " + GetFullName("tbl_Resource") + " where" + condition;
            const int rc = AppendResBySql(&conn, sql, resources);
            if (rc < 0) {
                m_objDebugKit.RunLog(1, "AppendResAndAttr:AppendResBySql error! SQL=%s",
                                     sql.c_str());
                return rc;
            }
            return static_cast<int>(resources.size());
        },
        ExceptionLog::kError);
}
