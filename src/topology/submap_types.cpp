// Submap types: the label, kind and create-by-Client features of tbl_sntype,
// one record per type id.
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "topology/node_ex_info.h"

using commdb::FormatSql;
using commdb::LeaseForm;

// Folds the feature rows into one record per type id and returns the number of types, not rows:
// label, kind and create-by-Client rows for one id count as 1. A negative code means failure.
int COskCommDBInternal::LoadAllSubmapType(std::map<int, SubmapTypeStruct>& types) {
    CommDBFrame frame(*this);
    // Both texts name the by-id member, which is how callers know them.
    return frame.Run(
        LeaseForm::kFlagged, "GetSubmapTypeByTypeID() error! ", [&](RWDBConnection& conn) {
            types.clear();
            const std::string sql = FormatSql(
                "select type_id, featurename, featurevalue from %s where featurename "
                "in ('label', 'kind', 'create-by-Client')",
                GetFullName("tbl_sntype"));
            const int rows = frame.ReadRows(
                conn, sql, commdb::OnFailure("GetSubmapTypeByTypeID() failure!", false),
                COMMDB_HERE, [&](RWDBReader& reader) {
                    int type_id = 0;
                    RWCString name;
                    RWCString value;
                    reader >> type_id >> name >> value;
                    const std::string& feature = name.std();
                    // Has to come before types[type_id], which inserts a record on first use;
                    // otherwise a row with another feature name would create a type.
                    if (feature != "label" && feature != "kind" && feature != "create-by-Client") {
                        return;
                    }
                    SubmapTypeStruct& type = types[type_id];
                    type.iTypeID = type_id;
                    if (feature == "label") {
                        type.strLabel = value.std();
                    } else if (feature == "kind") {
                        type.iKind = commdb::topo::ToInt(value.std());
                    } else {
                        type.iCreateByClient = commdb::topo::ToInt(value.std());
                    }
                });
            // Rows read before the failure may already have filled some records, so they are
            // dropped.
            if (rows < 0) {
                types.clear();
                return rows;
            }
            return static_cast<int>(types.size());
        });
}

// Loads all types and picks one. Returns 1 when found, 0 when the id has no record, or the
// negative load code; type is assigned only on 1.
int COskCommDBInternal::GetSubmapTypeByTypeID(int typeID, SubmapTypeStruct& type) {
    if (!CommDBFrame(*this).Ready()) {
        return DBRC_FAILURE;
    }
    std::map<int, SubmapTypeStruct> types;
    const int rc = LoadAllSubmapType(types);
    const auto found = types.find(typeID);
    if (found == types.end()) {
        // A successful load returns a count, which may be positive without this id among the
        // types, so it is turned into 0.
        return rc < 0 ? rc : 0;
    }
    type = found->second;
    return 1;
}

int COskCommDBInternal::GetNodeStatusByNodeID(const std::string& /*nodeID*/, int& status) {
    status = 0;
    return 1;
}
