/*
 * Runs a select as a bulk read and turns its rows into SubmapStruct records, handed one at a time
 * to a callback. Values are bound and read by position, so the Columns flags given to the
 * constructor must describe the select list of the sql passed to Read. The flags choose the list
 * of column types first and the offsets of the later columns after that. Read reports an Outcome,
 * and the matching code or status stays in the object until a later failure replaces it.
 */
#include "submap_rows.h"

#include <optional>

#include "tmapi/query_frame.h"
#include "topology/node_ex_info.h"

using commdb::BulkRows;
using commdb::Column;

// The callback may already have received rows when kFetchFailed comes back, so a caller that wants
// all or nothing must drop them. A select without rows gives kDone and no callback.
SubmapRowReader::Outcome SubmapRowReader::Read(RWDBConnection& conn, const std::string& sql,
                                               const std::function<void(SubmapStruct&&)>& row) {
    RWDBBulkReader reader;
    statement_code_ = engine_.ExecuteSql(&conn, sql, reader);
    if (statement_code_ != 0) {
        // Copied into the member because reader is local and ends with this call.
        reader_status_ = reader.status();
        return Outcome::kStatementFailed;
    }
    constexpr Column kInt = Column::kInt;
    constexpr Column kText = Column::kText;
    std::optional<BulkRows> rows;
    if (columns_.topo_class && columns_.ex_info) {
        rows.emplace(
            reader, std::initializer_list<Column>{kInt, kInt, kText, kInt, kText, kText, kInt, kInt,
                                                  kInt, kInt, kText, kText, kText, kText, kInt});
    } else if (columns_.ex_info) {
        rows.emplace(
            reader, std::initializer_list<Column>{kInt, kInt, kText, kInt, kText, kText, kInt, kInt,
                                                  kInt, kText, kText, kText, kText, kInt});
    } else {
        rows.emplace(
            reader, std::initializer_list<Column>{kInt, kInt, kText, kInt, kText, kText, kInt, kInt,
                                                  kInt, kText, kText, kText, kInt});
    }
    if (!reader.isValid()) {
        reader_status_ = reader.status();
        return Outcome::kReaderInvalid;
    }
    // Columns after TypeID move by one for each optional column before them.
    const std::size_t pos_x = columns_.topo_class ? 8 : 7;
    // With both flags set, PosX is 8, PosY 9, the background 10, ExInfo 11, Memo 12, ParentFDN 13
    // and ParentTopoClassID 14. With neither, PosX is 7, the background 9 and Memo 10.
    const std::size_t background = pos_x + 2;
    const std::size_t memo = background + (columns_.ex_info ? 2 : 1);
    for (std::size_t count = rows->Fetch(); count > 0; count = rows->Fetch()) {
        for (std::size_t i = 0; i < count; ++i) {
            // A fresh record for each row keeps values of the previous row from carrying over, and
            // lets the callback take it by move.
            SubmapStruct record;
            record.strParentSubmapID = engine_.AdpObjID2SubmapID(rows->Int(0, i));
            record.strSubmapID = engine_.AdpObjID2SubmapID(rows->Int(1, i));
            record.strSubmapFDN = rows->Text(2, i);
            record.iViewID = rows->Int(3, i);
            record.strLabel = rows->Text(4, i);
            record.strSymbolType = rows->Text(5, i);
            record.usSubmapType = static_cast<unsigned short>(rows->Int(6, i));
            if (columns_.topo_class) {
                record.usFixFlag = static_cast<unsigned short>(rows->Int(7, i));
            }
            record.nPosX = rows->Int(pos_x, i);
            record.nPosY = rows->Int(pos_x + 1, i);
            record.strBackground = rows->Text(background, i);
            if (columns_.ex_info) {
                record.usAppProcID = static_cast<unsigned short>(
                    SNodeExInfo(rows->Text(background + 1, i), false).iProcID);
            }
            record.strComment = rows->Text(memo, i);
            record.mapExtInfo["PDN"] = rows->Text(memo + 1, i);
            // Needs strParentSubmapID, so the parent id must be set earlier in the loop body.
            record.mapExtInfo["PContainerID"] =
                engine_.GetContainerID(rows->Int(memo + 2, i), record.strParentSubmapID);
            row(std::move(record));
        }
    }
    // A count of 0 ends the loop but does not say why, so a broken fetch is told from the end of
    // the rows here.
    if (rows->Failed()) {
        reader_status_ = reader.status();
        return Outcome::kFetchFailed;
    }
    return Outcome::kDone;
}
