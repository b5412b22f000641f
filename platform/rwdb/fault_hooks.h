// The kit's side of rwdb/fault.h: where each injected failure is taken.
#pragma once

namespace rwdb::fault::detail {

bool OpenFails();
bool BulkInsertFails();
// True once, for the armed nth call.
bool TakeStatementFault();
bool TakeFetchFault();
// Whether a fetch fault is armed (TakeFetchFault may give true).
bool FetchFaultArmed();
bool TakeThrowFault();
// What the armed throw throws: std::bad_alloc or std::runtime_error.
bool ThrowFaultIsOutOfMemory();

}  // namespace rwdb::fault::detail
