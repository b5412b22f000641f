#pragma once

#include "rwdb/rwdb.h"

namespace commdb {

// Name of the device-id temporary table ("#tbl_Tmp_DevID" once an engine exists).
const RWCString& DeviceIdTempTable();
// Puts the temporary-table prefix in front of that name, once for the process.
void PrefixDeviceIdTempTable();

}  // namespace commdb
