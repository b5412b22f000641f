// Link attributes and link types of the access-management database.
#include <list>
#include <map>
#include <string>

#include "osk_commdb_internal.h"
#include "tmapi/query_frame.h"
#include "topology/node_ex_info.h"
#include "zem/zem_utility.h"

using commdb::LeaseForm;

namespace {

// Keeps each IN list short: 65 ids take three queries, of 30, 30 and 5.
constexpr std::size_t kIdsPerQuery = 30;

using AttrMap = std::map<std::string, std::list<LinkAttrStruct>>;

}  // namespace

// Returns the number of links in attrs, not of attribute rows, or a negative code. With a list of
// ids, that count includes entries the caller already had in the map.
int COskCommDBInternal::GetPhyLinkAttr(const std::list<std::string>& linkIDs, AttrMap& attrs) {
    CommDBFrame frame(*this);
    return frame.Run(LeaseForm::kFlagged, "GetPhyLinkAttr() error! ", [&](RWDBConnection& conn) {
        const std::string table = GetFullName("tbl_LinkAttr");
        // Every row of a link is kept, wherever the database returns it; entries
        // the caller (or an earlier batch) put in the map stay as they are.
        const auto read = [&](const std::string& sql, bool whole_table) {
            // Rows are gathered here first, so a read that fails halfway adds nothing to attrs.
            AttrMap found;
            const int rc =
                frame.ReadRows(conn, sql, commdb::OnFailure("GetPhyLinkAttr() failure!"),
                               COMMDB_HERE, [&](RWDBReader& reader) {
                                   std::string link_id;
                                   LinkAttrStruct attr;
                                   reader >> link_id >> attr.iAttrID >> attr.strAttrValue;
                                   found[link_id].push_back(std::move(attr));
                               });
            if (rc < 0) {
                return rc;
            }
            // Cleared only once the read has succeeded, so a failed whole-table read leaves the
            // caller's map as it was.
            if (whole_table) {
                attrs.clear();
            }
            for (auto& entry : found) {
                // Does nothing when the link is already a key. An id listed twice, say at
                // positions 1 and 31, falls into two batches, and its attributes are still kept
                // once.
                attrs.insert(std::move(entry));
            }
            return 0;
        };
        // No ids means every link, and the result then replaces what the map held.
        if (linkIDs.empty()) {
            const int rc = read("select LinkID,AttrID,AttrValue from " + table, true);
            return rc < 0 ? rc : static_cast<int>(attrs.size());
        }
        auto id = linkIDs.begin();
        while (id != linkIDs.end()) {
            std::string sql = "select LinkID,AttrID,AttrValue from  " + table + " where LinkID in(";
            // The iterator carries on from batch to batch while n starts again. The outer
            // condition ensures at least one id, so the IN list is never empty.
            for (std::size_t n = 0; n < kIdsPerQuery && id != linkIDs.end(); ++n, ++id) {
                sql +=
                    (n == 0 ? "'" : ",'") + ZEMUtility::FiltSql(*id, ZEMUtility::ESC_NORMAL) + "'";
            }
            sql += ")";
            if (read(sql, false) < 0) {
                // One failed batch discards the whole map, including earlier batches and the
                // caller's own entries.
                attrs.clear();
                return static_cast<int>(DBRC_FAILURE);
            }
        }
        return static_cast<int>(attrs.size());
    });
}

// The table holds one row per feature, and each known name sets one field of type. Fields without
// a row keep the caller's values, so an unknown typeID returns 0 and leaves type untouched.
int COskCommDBInternal::GetLinkTypeByLinkTypeID(unsigned short typeID, LinkTypeStuct& type) {
    CommDBFrame frame(*this);
    return frame.Run(
        LeaseForm::kPlain, "GetLinkTypeByLinkTypeID() error! ", [&](RWDBConnection& conn) {
            const std::string sql = "select type_id,featurename,featurevalue from  " +
                                    GetFullName("tbl_linktype") +
                                    " where type_id = " + std::to_string(typeID);
            RWDBReader reader = conn.executeSql(sql).table().reader();
            // Asked both before and after the loop, because the loop ends the same way on a read
            // error as after the last row.
            const auto failed = [&] {
                if (reader.status().errorCode() == 0) {
                    return false;
                }
                m_objDebugKit.RunLog(1, "GetLinkTypeByLinkTypeID() failure! SQL=%s", sql.c_str());
                return true;
            };
            if (failed()) {
                return static_cast<int>(DBRC_FAILURE);
            }
            while (reader()) {
                unsigned short id = 0;
                std::string name;
                std::string value;
                reader >> id >> name >> value;
                type.usTypeID = id;
                // Names are matched exactly, case included, and others are skipped. If a name
                // occurs twice, the row read last wins.
                if (name == "label") {
                    type.strLabel = value;
                } else if (name == "create-by-Client") {
                    type.iCreateByClient = commdb::topo::ToInt(value);
                } else if (name == "symbol") {
                    type.strSymbol = value;
                } else if (name == "procid") {
                    type.iProcID = commdb::topo::ToInt(value);
                } else if (name == "ismulti") {
                    type.iIsMulti = commdb::topo::ToInt(value);
                } else if (name == "class") {
                    type.iClass = commdb::topo::ToInt(value);
                }
            }
            // On a failure here, type may already hold the fields of the rows read so far.
            return failed() ? static_cast<int>(DBRC_FAILURE) : 0;
        });
}
