// Fault injection for tests: makes the kit fail as if the backend had failed,
// so that callers' failure paths can be tested without a broken server.
// Process-wide (atomics); every injected failure reports an error status whose
// message contains "injected fault".
#pragma once

namespace rwdb::fault {

// While on, opening a database or a connection fails.
void FailOpen(bool on);
// The nth executeSql from now fails (1 = the next one); 0 or less disarms.
void FailStatement(int nth);
// The nth row fetched from now fails in mid-stream (1 = the next row); 0 or
// less disarms.
void FailFetch(int nth);
// The nth executeSql from now throws std::runtime_error instead of running
// (1 = the next one): the kit itself never throws, so this is how callers'
// catch-all paths are reached. With outOfMemory it throws std::bad_alloc, as
// a failed allocation inside the kit would. 0 or less disarms.
void ThrowOnStatement(int nth, bool outOfMemory = false);
// While on, every bulk insert fails before it sends anything.
void FailBulkInsert(bool on);
// Disarms everything.
void Reset();

}  // namespace rwdb::fault
