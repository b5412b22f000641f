// Device property records: the resource row, the attributes and the topology
// nodes of many devices, in a fixed handful of statements whatever the number
// of ids (two or more ids travel in temporary tables).
#include <list>
#include <map>
#include <string>

#include "dev_property_rows.h"
#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"
#include "zem/zem_utility.h"

using commdb::Column;
using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::SqlInt;
using namespace commdb::device;

namespace {

// The seven attributes of the plain record, as the statements list them.
const char kAttrList[] = "attrid in (%d,%d,%d,%d,%d,%d,%d)";

// The seven ids fill the placeholders of kAttrList in order, giving attrid in
// (31,1,5,10,20,162,83). GetDevProperty and GetResAttr both build their statement from it, so a
// new attribute means changing the placeholders, this argument list and IsPlainAttr together.
std::string AttrCondition() {
    return FormatSql(kAttrList, kAttrVersion, kAttrIP, kAttrPort, kAttrMask, kAttrMAC, kAttr162,
                     kAttrDetailVersion);
}

// GetResAttr asks this before it touches its map, because its lookup there creates a record: a row
// with an id outside the seven would otherwise add a device with no value filled in.
bool IsPlainAttr(int attrid) {
    switch (attrid) {
        case kAttrVersion:
        case kAttrIP:
        case kAttrPort:
        case kAttrMask:
        case kAttrMAC:
        case kAttr162:
        case kAttrDetailVersion:
            return true;
        default:
            return false;
    }
}

}  // namespace

// Reads the resource rows into a map by iid, then joins the attribute rows to it in memory. A
// device with two resources therefore gives two records, and a device with attributes but no
// resource gives none. The result is the number of records, in ascending iid order, or a negative
// code with out empty.
int COskCommDBInternal::GetDevProperty(const std::list<unsigned int>& ids,
                                       std::list<stDevProperty>& out) {
    static const char kError[] = "GetDevProperty() error! ";
    CommDBFrame frame(*this);
    return RunCleared(
        *this, frame, LeaseForm::kFlagged, kError, out,
        [&](RWDBConnection& conn, commdb::TempTableDrops& drops) {
            // Stays empty for an empty id list, and both statements then run without a device
            // condition and cover every device.
            std::string cond;
            if (ids.size() > 1) {
                const RWCString table = "#DIDGDPro";
                // The name is recorded before the fill, so that a table left by an insert that
                // fails halfway is dropped too.
                drops.Record(table);
                const int rc = BulkInsertIntToTbl(&conn, table, "DevID", SignedIds(ids));
                if (rc < 0) {
                    m_objDebugKit.RunLog(3, "GetDevProperty:BulkInsertIntToTbl(%s) failure(%d).",
                                         table.data(), rc);
                    return static_cast<int>(DBRC_FAILURE);
                }
                // The condition starts with its operator, so the same text fits after "and devid"
                // in both statements, whether it is a subquery or, for id 10, "= 10".
                cond = " in ( select DevID from " + table.std() + " )";
            } else if (ids.size() == 1) {
                cond = " = " + INT2STR(SqlInt(ids.front()));
            }
            std::string sql =
                FormatSql("select devid, iid, subtype, label from %s where maintype = %d",
                          GetFullName("tbl_Resource"), kDevice);
            if (!ids.empty()) {
                sql += " and devid " + cond;
            }
            // First row of an iid wins.
            std::map<int, stDevProperty> records;
            // One record serves all rows: each row overwrites the same three fields, the others
            // keep their defaults, and emplace copies the result into the map.
            stDevProperty work;
            const int rc = frame.BulkRead(
                conn, sql, {Column::kInt, Column::kInt, Column::kInt, Column::kText},
                [&](int code) {
                    m_objDebugKit.RunLog(3, "GetDevProperty:ExecuteSql(%s) fail(%d).", sql.c_str(),
                                         code);
                },
                commdb::OnFailure("GetDevProperty: BulkReader error!", false), COMMDB_HERE,
                [&](const commdb::BulkRows& rows, std::size_t i) {
                    work.iDevID = rows.Int(0, i);
                    // The cast keeps the low 16 bits only: a subtype of 70000 would be stored as
                    // 4464.
                    work.iDevTypeID = static_cast<unsigned short>(rows.Int(2, i));
                    work.strDevName = rows.Text(3, i);
                    records.emplace(rows.Int(1, i), work);
                });
            if (rc < 0) {
                return static_cast<int>(DBRC_FAILURE);
            }
            if (records.empty()) {
                return 0;
            }
            // No main-type condition: rows of other resources find no iid below.
            std::string attr_sql = FormatSql("select iid, attrid, value from %s where %s",
                                             GetFullName("tbl_ResAttr"), AttrCondition());
            if (!ids.empty()) {
                // This reads the id table a second time, so the table has to live until the body
                // returns.
                attr_sql += " and devid " + cond;
            }
            const int read =
                frame.ReadRows(conn, attr_sql, commdb::OnFailure("GetDevProperty failed!", false),
                               COMMDB_HERE, [&](RWDBReader& reader) {
                                   int iid = 0;
                                   int attrid = 0;
                                   std::string value;
                                   reader >> iid >> attrid >> value;
                                   // The match is by iid, not by device, which keeps the
                                   // attributes of a device's two resources apart. Using find
                                   // rather than operator[] stops an attribute row from creating a
                                   // record.
                                   const auto it = records.find(iid);
                                   if (it != records.end()) {
                                       StoreAttr(it->second, attrid, value);
                                   }
                               });
            if (read < 0) {
                return static_cast<int>(DBRC_FAILURE);
            }
            // out is filled only after both reads have succeeded, so a failed attribute read hands
            // on no half-filled record.
            for (auto& entry : records) {
                out.push_back(std::move(entry.second));
            }
            return static_cast<int>(out.size());
        });
}

// Merges up to three sources, chosen by sDevField, into one record per device id: resource rows,
// attributes and topology nodes. Unlike GetDevProperty, the resources of one device share a
// record. The map can also hold devices nobody asked for: a node of device 20 directly inside
// device 10's node brings in 20 when only 10 is requested.
int COskCommDBInternal::GetBaseDev(const SLoadDevFieldDef& sDevField,
                                   const std::list<unsigned int>& ids,
                                   std::map<unsigned int, stDevProperty>& out) {
    static const char kError[] = "GetBaseDev() exception! ";
    CommDBFrame frame(*this);
    return RunCleared(
        *this, frame, LeaseForm::kPlain, kError, out,
        [&](RWDBConnection& conn, commdb::TempTableDrops& drops) {
            const std::size_t n = ids.size();
            RWCString dev_cond;
            std::string fdn_cond;  // empty: no FDN to look nodes up by
            if (n > 1) {
                std::list<std::string> fdns;
                for (const unsigned int id : ids) {
                    std::string fdn;
                    // An id that cannot be converted stays in the device table and is missing from
                    // the FDN table only, so its resource and attributes still load and just its
                    // node lookup is lost.
                    if (DeviceFDN(*this, frame, "GetBaseDev", id, fdn)) {
                        fdns.push_back(std::move(fdn));
                    }
                }
                const RWCString dev_table = "#GBaseDev";
                const RWCString fdn_table = "#ADPDevID";
                drops.Record(dev_table);
                drops.Record(fdn_table);
                int rc = BulkInsertIntToTbl(&conn, dev_table, "DevID", SignedIds(ids));
                if (rc < 0) {
                    m_objDebugKit.RunLog(3, "GetBaseDev:BulkInsertIntToTbl failure(%d).", rc);
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                // If no id could be converted the list is empty, yet fdn_cond is still set below;
                // the subquery then matches no node instead of all of them.
                rc = BulkInsertToTbl(&conn, "ProductFDN", fdn_table, fdns);
                if (rc < 0) {
                    m_objDebugKit.RunLog(3, "GetBaseDev:BulkInsertToTbl failure(%d).", rc);
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                // Written without parentheses, like the single id below; both statements that use
                // it add their own.
                dev_cond = " select DevID from " + dev_table.std();
                fdn_cond = " select ProductFDN from " + fdn_table.std();
            } else if (n == 1) {
                dev_cond = INT2STR(SqlInt(ids.front()));
                std::string fdn;
                if (DeviceFDN(*this, frame, "GetBaseDev", ids.front(), fdn)) {
                    // The single FDN stands in the statement as a quoted literal, hence the pass
                    // through FiltSql. After a failed conversion fdn_cond stays empty and the node
                    // step is skipped.
                    fdn_cond = "'" + ZEMUtility::FiltSql(fdn, ZEMUtility::ESC_NORMAL) + "'";
                }
            }
            if (sDevField.Resource) {
                std::string sql =
                    FormatSql("select devid, subtype, label from %s where maintype = %d ",
                              GetFullName("tbl_Resource"), kDevice);
                if (n > 0) {
                    sql += " and devid in ( " + dev_cond.std() + " ) ";
                }
                stDevProperty work;
                const int rc = frame.BulkRead(
                    conn, sql, {Column::kInt, Column::kInt, Column::kText},
                    [&](int code) {
                        m_objDebugKit.RunLog(
                            3, "GetBaseDev():sDevField.Resource ExecuteSql failure(%d)!", code);
                    },
                    commdb::OnFailure("GetBaseDev: BulkReader error!", false), COMMDB_HERE,
                    [&](const commdb::BulkRows& rows, std::size_t i) {
                        work.iDevID = rows.Int(0, i);
                        work.iDevTypeID = static_cast<unsigned short>(rows.Int(1, i));
                        work.strDevName = rows.Text(2, i);
                        // The key is the unsigned form of the id: a devid column of -1 is filed
                        // under 4294967295 while iDevID keeps -1. With several resources for one
                        // device, the first row read gives type and name.
                        out.emplace(static_cast<unsigned int>(work.iDevID), work);
                    });
                if (rc < 0) {
                    return rc;
                }
                // This early end applies only when Resource is selected. Without it, a device
                // known by attributes or nodes alone can still be returned.
                if (out.empty()) {
                    return 0;
                }
            }
            if (sDevField.ResAttr) {
                // The connection is handed on because dev_cond may name a temporary table that
                // exists only there.
                const int rc = GetResAttr(static_cast<int>(n), dev_cond, out, &conn);
                if (rc != 0) {
                    m_objDebugKit.RunLog(3, "GetBaseDev():GetResAttr() failure(%d)!", rc);
                    return rc;
                }
            }
            if (sDevField.Node && (n == 0 || !fdn_cond.empty())) {
                std::list<NodeStruct> nodes;
                int rc = 0;
                if (n == 0) {
                    rc = GetBaseNode(COskCommDBEngine::TOPO_QUERY_ALL, "", nodes, &conn);
                } else {
                    // The devices' own nodes and the nodes directly inside them.
                    const std::string key = " and (ProductFDN in ( " + fdn_cond +
                                            " ) or ParentID in (select ObjID from " +
                                            GetFullName("TSNode") + " where ProductFDN in (" +
                                            fdn_cond + " )))";
                    rc = GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_CONDITION, key, nodes, &conn);
                }
                if (rc < 0) {
                    m_objDebugKit.RunLog(3, "GetBaseDev():GetBaseNode sDevField.Node failure(%d)!",
                                         rc);
                    return rc;
                }
                for (NodeStruct& node : nodes) {
                    // operator[] creates the record when neither earlier step did, so a device
                    // found only through its node comes back with its id and nodes but no type or
                    // name.
                    stDevProperty& record = out[node.ulDevID];
                    record.iDevID = static_cast<int>(node.ulDevID);
                    record.lstNode.push_back(std::move(node));
                }
            }
            return static_cast<int>(out.size());
        });
}

// Adds attributes to the records already in out without clearing it. count only decides whether
// devCond applies; devCond must be a value or a select without parentheses. The maintype condition
// matters here, since a row for an unknown device creates a record instead of being passed over.
int COskCommDBInternal::GetResAttr(int count, RWCString& devCond,
                                   std::map<unsigned int, stDevProperty>& out,
                                   RWDBConnection* conn) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    if (conn == nullptr) {
        return DBRC_BAD_ARGUMENT;
    }
    std::string sql = FormatSql("select devid, attrid, value from %s where %s and maintype = %d",
                                GetFullName("tbl_ResAttr"), AttrCondition(), kDevice);
    if (count > 0) {
        sql += " and devid in ( " + devCond.std() + " ) ";
    }
    return frame.BulkRead(
        *conn, sql, {Column::kInt, Column::kInt, Column::kText},
        [&](int code) { m_objDebugKit.RunLog(3, "GetResAttr():failure(%d)!", code); },
        commdb::OnFailure("GetBaseDev: ResAttr BulkReader error!", false), COMMDB_HERE,
        [&](const commdb::BulkRows& rows, std::size_t i) {
            const int attrid = rows.Int(1, i);
            if (!IsPlainAttr(attrid)) {
                return;
            }
            const int devid = rows.Int(0, i);
            // Rows of all resources of a device land in this one record; if two of them carry the
            // same attribute, the later row's value stays.
            stDevProperty& record = out[static_cast<unsigned int>(devid)];
            StoreAttr(record, attrid, rows.Text(2, i));
            record.iDevID = devid;
        });
}

int COskCommDBInternal::GetBulkDevInfo(const std::list<unsigned int>& ids,
                                       std::map<unsigned int, stDevProperty>& out) {
    // Checked before out is cleared, so an engine that is not ready leaves the caller's map as it
    // was.
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    out.clear();
    SLoadDevFieldDef all;
    all.Resource = 1;
    all.ResAttr = 1;
    all.Node = 1;
    // Any negative code, such as the -2 of a failed statement, is logged here and becomes
    // DBRC_FAILURE for the caller.
    const int rc = GetBaseDev(all, ids, out);
    if (rc < 0) {
        out.clear();
        m_objDebugKit.RunLog(3, "GetBulkDevInfo():GetBaseDev failure(%d)!", rc);
        return DBRC_FAILURE;
    }
    return static_cast<int>(out.size());
}
