/*
 * Keeps process-wide fault settings in atomics: tests arm them through the public functions, and
 * the kit asks the detail functions whether to fail. Switches stay on until cleared, while
 * countdowns fire once and disarm themselves.
 */
#include "rwdb/fault.h"

#include <atomic>

#include "fault_hooks.h"

namespace rwdb::fault {
namespace {

std::atomic<bool> g_fail_open{false};
std::atomic<bool> g_fail_bulk_insert{false};
// Calls left until the armed one; 0 when disarmed.
std::atomic<int> g_statement_countdown{0};
std::atomic<int> g_fetch_countdown{0};
std::atomic<int> g_throw_countdown{0};
std::atomic<bool> g_throw_bad_alloc{false};

// With 3 armed, successive calls give false, false, true, then false for good, as 0 is never
// decremented. The compare-exchange lets just one thread make the step from 1 to 0; a failed
// exchange reloads left and tries again.
bool TakeNth(std::atomic<int>& countdown) {
    int left = countdown.load(std::memory_order_relaxed);
    while (left > 0) {
        if (countdown.compare_exchange_weak(left, left - 1, std::memory_order_relaxed)) {
            return left == 1;
        }
    }
    return false;
}

}  // namespace

void FailOpen(bool on) {
    g_fail_open.store(on);
}
void FailStatement(int nth) {
    g_statement_countdown.store(nth > 0 ? nth : 0);
}
void FailFetch(int nth) {
    g_fetch_countdown.store(nth > 0 ? nth : 0);
}
void ThrowOnStatement(int nth, bool outOfMemory) {
    g_throw_bad_alloc.store(outOfMemory);
    g_throw_countdown.store(nth > 0 ? nth : 0);
}
void FailBulkInsert(bool on) {
    g_fail_bulk_insert.store(on);
}

// The default argument of ThrowOnStatement also puts the exception kind back to
// std::runtime_error.
void Reset() {
    FailOpen(false);
    FailStatement(0);
    FailFetch(0);
    ThrowOnStatement(0);
    FailBulkInsert(false);
}

namespace detail {
bool OpenFails() {
    return g_fail_open.load(std::memory_order_relaxed);
}
bool BulkInsertFails() {
    return g_fail_bulk_insert.load(std::memory_order_relaxed);
}
bool TakeStatementFault() {
    return TakeNth(g_statement_countdown);
}
bool TakeFetchFault() {
    return TakeNth(g_fetch_countdown);
}
bool FetchFaultArmed() {
    // Reads without decrementing, so asking doesn't use up a fetch.
    return g_fetch_countdown.load(std::memory_order_relaxed) > 0;
}
bool TakeThrowFault() {
    return TakeNth(g_throw_countdown);
}
bool ThrowFaultIsOutOfMemory() {
    return g_throw_bad_alloc.load(std::memory_order_relaxed);
}
}  // namespace detail

}  // namespace rwdb::fault
