// Submap record lists: submaps by id or FDN (through a temporary table for
// more than one), and the submaps that are not subnets.
#include <list>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "tmapi/tmp_tables.h"
#include "topology/node_rows.h"
#include "zem/zem_utility.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::topo::ReadFailure;
using commdb::topo::SelectList;

namespace {

// These are the numbers callers pass as queryType. GetSubmapsByID turns down other values, so
// changing one changes what existing calls mean.
constexpr int kBySubmapID = 0;
constexpr int kByFDN = 1;

// Reads sql's rows into out in arrival order; columns describes its select
// list. Failures are logged with the member's texts; a failed statement gives
// its own negative code, anything else DBRC_DB_ERROR, and out is empty.
int ReadSubmapList(CommDBFrame& frame, COskCommDBInternal& engine, RWDBConnection& conn,
                   const std::string& sql, const SelectList& columns, const std::string& member,
                   std::list<SubmapStruct>& out) {
    const std::string reader_text = member + ": BulkReader error!";
    const ReadFailure failure{
        [&](const std::string& text, int rc) {
            frame.Kit().RunLog(3, " COskCommDBInternal::%s Failed! ExecuteSql:%s failure(%d)!",
                               member.c_str(), text.c_str(), rc);
        },
        reader_text.c_str(), true};
    const int read = TopoRows::Read(engine, conn, sql, columns, failure,
                                    [&](const commdb::BulkRows& rows, std::size_t row) {
                                        out.push_back(TopoRows::Submap(engine, rows, row, columns));
                                    });
    if (read < 0) {
        out.clear();
        return read;
    }
    // Counts the records in out, so a statement that matches no row gives 0, which is a success;
    // only negative values mean failure.
    return static_cast<int>(out.size());
}

}  // namespace

// Finds submaps by ObjID or ProductFDN and returns their number or a negative code. The size of
// ids picks the condition: an empty list adds none, so all nodes with TopoClassID 1 to 999 come
// back; one id is written into the statement; two or more go through a temporary table that the
// statement selects from.
int COskCommDBInternal::GetSubmapsByID(int queryType, std::list<std::string> ids,
                                       std::list<SubmapStruct>& out) {
    // Checked before out.clear(), so a wrong queryType, like a frame that is not ready, leaves the
    // caller's list as it was.
    if (queryType != kBySubmapID && queryType != kByFDN) {
        m_objDebugKit.RunLog(1, "COskCommDBInternal::GetSubmapsByID iQueryType is invalid(%d).",
                             queryType);
        return DBRC_FAILURE;
    }
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    out.clear();
    const int rc =
        frame.Run(LeaseForm::kPlain, "GetSubmapsByID() error! ", [&](RWDBConnection& conn) {
            commdb::TempTableDrops drops(*this, conn);
            std::list<int> obj_ids;
            // ObjID is compared as a number, so submap ids are converted first. For FDNs obj_ids
            // stays empty, which is why the uses below test queryType before touching it.
            if (queryType == kBySubmapID) {
                for (const std::string& id : ids) {
                    obj_ids.push_back(AdpSubmapID2ObjID(id));
                }
            }
            std::string inner;
            if (ids.size() > 1) {
                const RWCString table =
                    queryType == kBySubmapID ? "#ADPSubmapIDInt" : "#ADPSubmapIDChar";
                // Recorded before the insert, so the early return after a failed insert also
                // leaves with the name already noted.
                drops.Record(table);
                // The two helpers take their arguments in opposite orders: table then column for
                // numbers, column then table for texts.
                const int filled = queryType == kBySubmapID
                                       ? BulkInsertIntToTbl(&conn, table, "ObjID", obj_ids)
                                       : BulkInsertToTbl(&conn, "ObjID", table, ids);
                if (filled < 0) {
                    m_objDebugKit.RunLog(3, "GetSubmapsBySubmapID:BulkInsertIntToTbl failure(%d).",
                                         filled);
                    return static_cast<int>(DBRC_DB_ERROR);
                }
                inner = " select ObjID from " + table.std();
            } else if (ids.size() == 1) {
                // ids holds exactly one entry here, so front() is valid. A number goes in bare,
                // while an FDN is filtered before the quotes are put round it.
                inner = queryType == kBySubmapID
                            ? std::to_string(obj_ids.front())
                            : "'" + ZEMUtility::FiltSql(ids.front(), ZEMUtility::ESC_NORMAL) + "'";
            }
            std::string sql =
                "select ParentID, ObjID, ProductFDN, ViewID, Label, IconFile,TypeID, PosX, PosY, "
                "BackGroundFile, ExInfo, Memo, ParentFDN, ParentTopoClassID  from " +
                GetFullName("V_TSNode") +
                FormatSql("  where TopoClassID > %d and TopoClassID < %d ", 0, 1000);
            // An "in ( )" with nothing inside is not valid SQL, so an empty list must skip the
            // clause altogether.
            if (!ids.empty()) {
                sql += (queryType == kBySubmapID ? " and ObjID in ( " : " and ProductFDN in ( ") +
                       inner + " ) ";
            }
            return ReadSubmapList(frame, *this, conn, sql, SelectList(sql), "GetSubmapsBySubmapID",
                                  out);
        });
    // Also covers a run that fails outside ReadSubmapList, so that a negative code comes with an
    // empty list.
    if (rc < 0) {
        out.clear();
    }
    return rc;
}

int COskCommDBInternal::GetSubmapsBySubmapID(std::list<std::string> ids,
                                             std::list<SubmapStruct>& out) {
    return GetSubmapsByID(kBySubmapID, std::move(ids), out);
}

// The condition is appended as it stands after the last comparison, so it must be empty or bring
// its own connective, as in " and a.ViewID = 1", where a is the alias of V_TSNode. The connection
// argument is not used: the read runs on the connection the frame hands to the lambda.
int COskCommDBInternal::GetTopoSubmap(const std::string& condition, std::list<SubmapStruct>& out,
                                      RWDBConnection* /*connection*/) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, "GetTopoSubmap() error! ", [&](RWDBConnection& conn) {
        out.clear();
        // NULL dns are left out: one of them would make "not in" true for no row.
        std::string sql =
            "select a.ParentID, a.ObjID, a.ProductFDN, a.ViewID, a.Label, a.IconFile, a.TypeID, "
            "a.PosX, a.PosY, a.BackGroundFile, a.Memo, a.ParentFDN, a.ParentTopoClassID  from " +
            GetFullName("V_TSNode") + " a  where a.ProductFDN not in (select dn from  " +
            GetFullName("tbl_sn") + " where dn is not null)" +
            FormatSql(" and a.TopoClassID > %d and a.TopoClassID < %d ", 0, 1000) + condition;
        // The same columns without the table's alias.
        static const SelectList columns(
            "select ParentID, ObjID, ProductFDN, ViewID, Label, IconFile, TypeID, PosX, PosY, "
            "BackGroundFile, Memo, ParentFDN, ParentTopoClassID from ");
        // columns is built once and reused by later calls, so it has to keep the names and order
        // of the select list in sql; a column added to one must be added to the other.
        return ReadSubmapList(frame, *this, conn, sql, columns, "GetTopoSubmap", out);
    });
}
