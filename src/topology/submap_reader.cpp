// The submap reader by query mode and the loader of every submap and
// container, both into a map keyed by submap id.
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "topology/node_ex_info.h"
#include "topology/node_rows.h"
#include "zem/zem_utility.h"

using commdb::FormatSql;
using commdb::LeaseForm;
using commdb::topo::Col;
using commdb::topo::ReadFailure;
using commdb::topo::SelectList;

namespace {

// Shared by both loaders. ReadSubmapMap looks up ObjID and TopoClassID by name, so these two must
// stay in the list, and the trailing space separates it from the "from" that follows.
constexpr char kSubmapColumns[] =
    "select ParentID, ObjID, ProductFDN, ViewID, Label, IconFile, TypeID, TopoClassID, PosX, "
    "PosY, BackGroundFile, ExInfo, Memo, ParentFDN, ParentTopoClassID ";

// The first two texts are bare pointers and suit string literals; exception is an owned string
// because GetBaseSubmap formats the mode into it.
struct MapTexts {
    const char* member;   // "<member> Failed!SQL:<sql>"
    const char* invalid;  // the bulk reader failed
    std::string exception;
};

// Reads sql's rows into out, the first row of each submap id kept, with the
// class in usFixFlag. A failure leaves out empty; before initialisation out
// is untouched.
int ReadSubmapMap(COskCommDBInternal& engine, const std::string& sql, const MapTexts& texts,
                  std::map<std::string, SubmapStruct>& out, bool caller_sql = false) {
    CommDBFrame frame(engine);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    out.clear();
    const int rc =
        frame.Run(LeaseForm::kFlagged, texts.exception.c_str(), [&](RWDBConnection& conn) {
            const commdb::CallerSql caller(conn, caller_sql);
            // Positions are taken from the text that is run, so rows are read by column name and
            // not by fixed numbers.
            const SelectList columns(sql);
            // The kit has logged the failed run's status.
            const ReadFailure failure{[&](const std::string& text, int) {
                                          frame.Kit().RunLog(1, "%s Failed!SQL:%s", texts.member,
                                                             text.c_str());
                                      },
                                      texts.invalid, false};
            const int read = TopoRows::Read(
                engine, conn, sql, columns, failure,
                [&](const commdb::BulkRows& rows, std::size_t row) {
                    // Filled where it stands in the map, and only for the first
                    // row of its id.
                    const auto [at, fresh] = out.try_emplace(
                        engine.AdpObjID2SubmapID(rows.Int(columns[Col::ObjID], row)));
                    // A repeated id is skipped without touching the stored record: two rows with
                    // the same ObjID leave one entry, filled from whichever arrived first.
                    if (fresh) {
                        SubmapStruct& record = at->second;
                        TopoRows::FillSubmap(engine, rows, row, columns, record);
                        // Set after FillSubmap, from the raw class. GetBulkSubmapInfo later relies
                        // on this value to tell submaps from containers.
                        record.usFixFlag =
                            static_cast<unsigned short>(rows.Int(columns[Col::TopoClassID], row));
                    }
                });
            // The result is the number of distinct ids, which may be smaller than the number of
            // rows read. A failed read becomes DBRC_FAILURE whatever its own code was.
            return read < 0 ? static_cast<int>(DBRC_FAILURE) : static_cast<int>(out.size());
        });
    if (rc < 0) {
        out.clear();
    }
    return rc;
}

}  // namespace

// Builds one statement from a fixed part, limited to TopoClassID 1 to 999, and a condition chosen
// by mode. How key is understood depends on mode: a submap id, a view number, an FDN, a keyword or
// a piece of SQL.
int COskCommDBInternal::GetBaseSubmap(COskCommDBEngine::_ETopoQueryMode mode,
                                      const std::string& key,
                                      std::map<std::string, SubmapStruct>& out) {
    const bool caller_sql = mode == COskCommDBEngine::TOPO_QUERY_BY_CONDITION ||
                            mode == COskCommDBEngine::TOPO_QUERY_BY_SQL;
    // In the two SQL modes the key is itself SQL, and filtering could change the quotes it needs;
    // in the other modes it is a plain value and is filtered before use.
    const std::string value = caller_sql ? key : ZEMUtility::FiltSql(key, ZEMUtility::ESC_NORMAL);
    std::string sql = kSubmapColumns + ("from " + GetFullName("V_TSNode")) +
                      FormatSql(" where TopoClassID > %d and TopoClassID < %d ", 0, 1000);
    // Ends with the closing bracket of the "in ( " or "not in ( " that the two keyword branches
    // open, so the parts have to be changed together.
    const std::string hidden_types = "select type_id from " + GetFullName("tbl_sntype") +
                                     " where featurename='hide-enable' AND featurevalue='true' ) ";
    // Differs from caller_sql in condition mode: the two keywords there expand to SQL written
    // here, so the flag turns true only for a condition that is passed through.
    bool callers_text = mode == COskCommDBEngine::TOPO_QUERY_BY_SQL;
    switch (mode) {
        case COskCommDBEngine::TOPO_QUERY_BY_PARENT_ID:
            sql += " and ParentID = " + std::to_string(AdpSubmapID2ObjID(value));
            break;
        // Both modes convert the key with AdpSubmapID2ObjID, so a submap id is expected in either
        // case.
        case COskCommDBEngine::TOPO_QUERY_BY_SUBMAP_ID:
        case COskCommDBEngine::TOPO_QUERY_BY_OBJ_ID:
            sql += " and ObjID = " + std::to_string(AdpSubmapID2ObjID(value));
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID:
            sql += " and ViewID = " + std::to_string(commdb::topo::ToInt(value));
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_FDN:
            sql += " and ProductFDN = '" + value + "'";
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_PARENT_FDN:
            sql += " and ParentFDN = ('" + value + "')";
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_CONDITION:
            if (value == "TM_SQL_SN_ONLY_HIDETYPE") {
                sql += " and TypeID in ( " + hidden_types;
            } else if (value == "TM_SQL_SN_EXCLUDE_HIDETYPE") {
                sql += " and TypeID not in ( " + hidden_types;
            } else {
                // The connective is added here, so the condition comes without one: "ViewID = 1"
                // becomes " and ViewID = 1".
                sql += " and " + value;
                callers_text = true;
            }
            break;
        case COskCommDBEngine::TOPO_QUERY_BY_SQL:
            // Unlike condition mode, nothing is put in front. The key has to continue the where
            // clause itself, for example with " and ViewID = 1" or an "order by".
            sql += value;
            break;
        // A mode without a case adds no condition, so the query returns every node in the class
        // range.
        default:
            break;
    }
    return ReadSubmapMap(
        *this, sql,
        {"GetBaseSubmap", "GetBaseSubMap: rwBulkReader.is not valid.",
         FormatSql("GetBaseSubMap:iIDType(%d) exception.", static_cast<int>(mode))},
        out, callers_text);
}

// Selects by Category and not by class range, which lets containers through along with submaps;
// usFixFlag in each record tells them apart afterwards.
int COskCommDBInternal::GetBaseSubmapAndContainer(std::map<std::string, SubmapStruct>& out) {
    return ReadSubmapMap(
        *this, kSubmapColumns + ("from " + GetFullName("V_TSNode")) + " where Category = 1 ",
        {"GetBaseSubmapAndContainer", "GetBaseSubmapAndContainer: rwBulkReader.is not valid.",
         "GetBaseSubmapAndContainer exception."},
        out);
}
