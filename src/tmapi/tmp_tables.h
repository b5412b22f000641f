#pragma once

#include <vector>

#include "rwdb/rwdb.h"

class COskCommDBInternal;

namespace commdb {

// Drops every temporary table recorded on it when it goes out of scope, in the
// order recorded, on the connection it was made for: the id-list protocol's
// drop on every path, exceptions included. A failed drop is not reported.
class TempTableDrops {
  public:
    TempTableDrops(COskCommDBInternal& engine, const RWDBConnection& conn)
        : engine_(engine), conn_(conn) {}
    ~TempTableDrops();
    TempTableDrops(const TempTableDrops&) = delete;
    TempTableDrops& operator=(const TempTableDrops&) = delete;

    // Record before the fill, so that a table a failed fill leaves is dropped too.
    void Record(const RWCString& table) { tables_.push_back(table); }

  private:
    COskCommDBInternal& engine_;
    const RWDBConnection& conn_;
    std::vector<RWCString> tables_;
};

// Name of the device-id temporary table ("#tbl_Tmp_DevID" once an engine exists).
const RWCString& DeviceIdTempTable();
// Puts the temporary-table prefix in front of that name, once for the process.
void PrefixDeviceIdTempTable();

}  // namespace commdb
