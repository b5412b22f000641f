// The resource read chain: iids in chunks of 5000, each chunk's iids and
// FDNs in temporary tables on the one connection the call holds, resource
// rows, then the attribute step, merged into the caller's map.
#include <iterator>
#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"

using commdb::Column;
using commdb::ExceptionLog;
using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::OnFailure;

namespace {

constexpr std::size_t kChunk = 5000;

}  // namespace

// An empty iids means every resource, not none. The return value is the size of resources, so an
// iid listed twice counts once and an iid without a row does not count. If the engine is not ready
// the caller's map stays as it was; past that check it is emptied, and a failure in a later chunk
// also discards what earlier chunks merged.
int COskCommDBInternal::GetResByIID(const std::list<int>& iids, const std::list<int>& attrIDs,
                                    std::map<int, _SResProperty>& resources, int iReadAllAttr) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    resources.clear();
    const int rc = frame.Run(
        LeaseForm::kPlain, "GetResByIID() error!",
        [&](RWDBConnection& conn) {
            std::list<int> chunk;
            auto next = iids.begin();
            // The body runs at least once, so an empty iids still makes one call with an empty
            // chunk, which reads the whole table. A list of exactly 5000 ends after one pass
            // because next has reached the end; a second pass with an empty chunk would read every
            // resource into the result.
            do {
                chunk.clear();
                while (next != iids.end() && chunk.size() < kChunk) {
                    chunk.push_back(*next++);
                }
                const int step = AppendResAndAttr(&conn, chunk, attrIDs, resources, iReadAllAttr);
                if (step < 0) {
                    frame.Log("GetResByIID:AppendResAndAttr error!");
                    return step;
                }
            } while (next != iids.end());
            return 0;
        },
        ExceptionLog::kError);
    if (rc < 0) {
        resources.clear();
        return rc;
    }
    return static_cast<int>(resources.size());
}

// Reads one chunk, or every resource when iids is empty, on the caller's connection. Gives 0 or
// the negative code of the step that failed; records go into resources only after the last step
// has succeeded.
int COskCommDBInternal::AppendResAndAttr(RWDBConnection* conn, const std::list<int>& iids,
                                         const std::list<int>& attrIDs,
                                         std::map<int, _SResProperty>& resources,
                                         int iReadAllAttr) {
    CommDBFrame frame(*this);
    const RWCString iid_table = "#ApdResAtt";
    const RWCString fdn_table = "#FDNTbl";
    const int rc =
        frame.RunOnCaller(conn, "AppendResAndAttr() Exception error!", [&](RWDBConnection&) {
            // Declared ahead of the fills, and each table is recorded before its fill, so a fill
            // that fails half way is covered too. The next chunk creates tables of the same names
            // on the same connection, so none may stay behind.
            commdb::TempTableDrops drops(*this, *conn);
            // Logs text and passes a failed step's code on.
            const auto failed = [&](const char* text, int code) {
                frame.Log(text);
                return code;
            };
            if (!iids.empty()) {
                drops.Record(iid_table);
                drops.Record(fdn_table);
                int step = BulkInsertIntToTbl(conn, iid_table, "iid", iids);
                if (step < 0) {
                    return failed("AppendResAndAttr:BulkInsertIntToTbl error!", step);
                }
                std::list<std::string> dns;
                // Runs while iid_table is in use on the same connection; GetResIDByIID has a table
                // name of its own, so the two do not collide.
                step = GetResIDByIID(conn, iids, dns);
                if (step != 0) {
                    return failed("AppendResAndAttr:GetResIDByIID() error!", step);
                }
                // A DN the converter rejects has no FDN: it must not join the
                // location rows as an empty one.
                std::list<std::string> fdns;
                for (const std::string& dn : dns) {
                    std::string fdn;
                    if (AdpNodeID2FDN(dn, fdn) == 0 && !fdn.empty()) {
                        fdns.push_back(std::move(fdn));
                    }
                }
                step = BulkInsertToTbl(conn, "dn", fdn_table, fdns);
                if (step < 0) {
                    return failed("AppendResAndAttr:BulkInsertToTbl error!", step);
                }
            }

            std::map<int, SResAttrStatic> defs;
            // With no ids and iReadAllAttr 0 the definitions must stay unread: the query takes two
            // empty lists as a request for all of them. Ids that are given restrict the result
            // even when iReadAllAttr is set.
            if (!attrIDs.empty() || iReadAllAttr != 0) {
                const int step = GetStaticAttrByResAttrGID(conn, attrIDs, {}, defs);
                if (step < 0) {
                    return failed("AppendResAndAttr:GetStaticAttrByResAttrGID Static error!", step);
                }
            }

            const std::string resource_table = GetFullName("tbl_Resource");
            // The join gives a resource row once for each time its iid was listed; distinct
            // reduces these to one.
            const std::string sql =
                iids.empty() ? FormatSql("select * from %s", resource_table)
                             : FormatSql("select distinct A.* from %s A,%s B where A.iid = B.%s ",
                                         resource_table, iid_table, "iid");
            // A separate map, so that the attribute step works on this chunk's records and not on
            // those merged from earlier chunks, whose attributes are already in place.
            std::map<int, _SResProperty> chunk;
            int step = AppendResBySql(conn, sql, chunk);
            if (step < 0) {
                return failed("AppendResAndAttr:AppendResBySql error!", step);
            }
            // With no definitions AppendResAttr would apply no attribute filter and load every
            // stored row.
            if (!defs.empty() && !chunk.empty()) {
                step = AppendResAttr(conn, defs, iids.empty() ? RWCString() : iid_table, "iid",
                                     fdn_table, "dn", chunk);
                if (step < 0) {
                    return failed("AppendResAndAttr:AppendResAttr Static error!", step);
                }
            }
            // An iid listed in two chunks keeps the record that was merged first.
            for (auto& entry : chunk) {
                resources.try_emplace(entry.first, std::move(entry.second));
            }
            return 0;
        });
    return rc < 0 ? rc : 0;
}

// Adds a record for each new iid; one already in resources keeps its values. AppendResAndAttr
// selects whole rows, so the column list has to match the table's column order, and the indexes
// below are positions in it.
int COskCommDBInternal::AppendResBySql(RWDBConnection* conn, const RWCString& sql,
                                       std::map<int, _SResProperty>& resources) {
    CommDBFrame frame(*this);
    return frame.RunOnCaller(conn, "AppendResBySql() error!", [&](RWDBConnection&) {
        // dn, iid, devid (not read), label, maintype, subtype, inumber.
        return frame.BulkRead(
            *conn, sql.std(),
            {Column::kText, Column::kInt, Column::kInt, Column::kText, Column::kInt, Column::kInt,
             Column::kInt},
            [&](int) { frame.Log("AppendResBySql:ExecuteSql."); },
            OnFailure("AppendResBySql:!rwBulkReader.status().isValid().", false), COMMDB_HERE,
            [&](const commdb::BulkRows& rows, std::size_t i) {
                const int iid = rows.Int(1, i);
                const auto [it, added] = resources.try_emplace(iid);
                if (!added) {
                    return;
                }
                _SResProperty& record = it->second;
                record.strDN = rows.Text(0, i);
                record.iIID = iid;
                record.strLabel = rows.Text(3, i);
                record.iMainType = rows.Int(4, i);
                record.iSubType = rows.Int(5, i);
                record.iNumber = rows.Int(6, i);
            });
    });
}

// Leases a connection for callers that hold none. Code already on a connection uses the overload
// below, or it would need a second one from the pool.
int COskCommDBInternal::GetResIDByIID(const std::list<int>& iids, std::list<std::string>& dns) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, "GetResIDByIID() error! ",
                     [&](RWDBConnection& conn) { return GetResIDByIID(&conn, iids, dns); });
}

// Appends the DNs of iids to dns. An iid without a row is skipped without an error, so dns can
// grow by fewer entries than iids has. An empty list gives DBRC_FAILURE; AppendResAndAttr calls
// this only with a filled one.
int COskCommDBInternal::GetResIDByIID(RWDBConnection* conn, const std::list<int>& iids,
                                      std::list<std::string>& dns) {
    CommDBFrame frame(*this);
    return frame.RunOnCaller(
        conn, "GetResIDByIID() error! ",
        [&](RWDBConnection&) {
            commdb::TempTableDrops drops(*this, *conn);
            std::string in;
            // A single iid goes into the statement as text, as in where iid in ( 301 ), and needs
            // no temporary table; two or more are filled into one and selected from there.
            if (iids.size() == 1) {
                in = INT2STR(iids.front());
            } else if (iids.size() > 1) {
                const RWCString table = "#IIDGDPrEx";
                drops.Record(table);
                const int filled = BulkInsertIntToTbl(conn, table, "iid", iids);
                if (filled < 0) {
                    m_objDebugKit.RunLog(3, "GetResIDByIID:BulkInsertIntToTbl(%s) failure(%d).",
                                         table.data(), filled);
                    dns.clear();
                    return static_cast<int>(DBRC_FAILURE);
                }
                in = "select iid from " + table.std();
            }
            const std::string sql =
                "select dn from  " + GetFullName("tbl_Resource") + " where iid in ( " + in + ") ";
            // A read that fails after some rows leaves the caller's list as it was.
            std::list<std::string> read;
            const int rows = frame.ReadRows(*conn, sql, OnFailure("GetResIDByIID() failure!"),
                                            COMMDB_HERE, [&](RWDBReader& reader) {
                                                std::string dn;
                                                reader >> dn;
                                                read.push_back(std::move(dn));
                                            });
            if (rows < 0) {
                return static_cast<int>(DBRC_FAILURE);
            }
            dns.splice(dns.end(), read);
            return 0;
        },
        ExceptionLog::kRunLog);
}
