// Bulk reads of submap rows of V_TSNode into SubmapStruct records, shared by
// the submap readers. Internal to the library.
#pragma once

#include <cstddef>
#include <functional>
#include <string>

#include "osk_commdb_internal.h"

// The select lists differ only in two optional columns: TopoClassID after
// TypeID and ExInfo after BackGroundFile. Every list starts "ParentID, ObjID,
// ProductFDN, ViewID, Label, IconFile, TypeID" and ends "Memo, ParentFDN,
// ParentTopoClassID".
class SubmapRowReader {
  public:
    struct Columns {
        bool topo_class;  // usFixFlag = TopoClassID
        bool ex_info;     // usAppProcID from ExInfo
    };
    enum class Outcome { kDone, kStatementFailed, kReaderInvalid, kFetchFailed };

    SubmapRowReader(COskCommDBInternal& engine, Columns columns)
        : engine_(engine), columns_(columns) {}

    // Runs sql on conn as a bulk read and hands every row's record to row, in
    // the order the rows arrive.
    Outcome Read(RWDBConnection& conn, const std::string& sql,
                 const std::function<void(SubmapStruct&&)>& row);

    // The result of ExecuteSql after kStatementFailed.
    int StatementCode() const { return statement_code_; }
    // The reader's status after kReaderInvalid or kFetchFailed.
    const RWDBStatus& ReaderStatus() const { return reader_status_; }

  private:
    COskCommDBInternal& engine_;
    Columns columns_;
    int statement_code_ = 0;
    RWDBStatus reader_status_;
};
