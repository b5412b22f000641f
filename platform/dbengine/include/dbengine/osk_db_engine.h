// Database engine and connection pool: the base class of the engine singleton,
// the pool it publishes once initialisation succeeds, and the lease guard.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "rwdb/rwdb.h"

// Process-wide pool settings. A free connection idle longer than idleSeconds
// gets a server round trip before it is handed out (a silent network drop
// shows no sign on the socket); one older than maxAgeSeconds is reopened.
// Returns false for non-positive values and keeps the previous ones.
bool OskInitDBEngineEnv(int idleSeconds, int maxAgeSeconds);
// Back to the built-in defaults (idle check and recycling switched off).
void OskClearDBEngineEnv();

// A bounded pool over one database. Thread-safe; a thread may hold several
// leases at once.
//
// Leases are served first come, first served: a connection given back goes to
// the longest waiter, so a thread that gives back and leases again at once
// queues behind the others. While the database is in doubt (an open or
// reconnect failed, or a lease found its connection dead) and another lease
// is already trying to reach it, a lease fails at once instead of queuing
// behind that attempt. Failures are logged once per change of state (with the
// database's own reason, never a secret), not once per lease.
//
// Waits: a lease waits at most leaseWait for a connection; from then on
// everything it does (opening or reopening the connection, restoring the
// session, every statement, fetch and bulk insert until it is given back)
// draws from one deadline, queryTimeout after the grant. A deadline of the
// calling thread (rwdb::ScopedDeadline) bounds both.
class COskDBConnMgr {
  public:
    // maxConnections >= 1; a lease waits at most leaseWait for a free slot;
    // its work ends queryTimeout after the grant (0: no limit, and opening
    // waits at most 10 s).
    COskDBConnMgr(RWDBDatabase database, std::size_t maxConnections,
                  std::chrono::milliseconds leaseWait,
                  std::chrono::milliseconds queryTimeout = std::chrono::milliseconds(0));
    ~COskDBConnMgr();
    COskDBConnMgr(const COskDBConnMgr&) = delete;
    COskDBConnMgr& operator=(const COskDBConnMgr&) = delete;

    // A live connection, or NULL when none became free within the wait, the
    // database could not be reached, or another lease is still trying to
    // reach it after it failed. Give it back with Release.
    RWDBConnection* Lease();
    void Release(RWDBConnection* conn);

    std::size_t MaxConnections() const { return max_connections_; }
    // Connections currently open (leased or free).
    std::size_t OpenConnections() const;
    // Tests only: the free connection the next lease would take, as the last
    // lease left it (no liveness check, no session restore, which would drop
    // its "#" tables), or NULL when none is free. Give it back with Release.
    RWDBConnection* LeaseAsLeftForTest();

  private:
    struct Slot;
    struct Waiter;
    enum class Grant { kNone, kSlot, kOpen, kRefused };

    // Under mutex_: what a lease arriving now may take without waiting.
    Grant TakeLocked(Slot*& slot);
    // Under mutex_: hands a free slot (or the right to open one) to the
    // longest waiter; false when nobody waits.
    bool GrantLocked(Slot* slot);
    // Under mutex_: the database proved unreachable; queued leases fail now.
    void RefuseWaitersLocked();
    // Under mutex_: gives slot back (to the longest waiter, else the free list).
    void ReleaseLocked(Slot& slot);
    // Open a connection or make a free one ready, by the lease's deadline.
    RWDBConnection* Open(rwdb::Deadline deadline);
    RWDBConnection* Ready(Slot& slot, rwdb::Deadline deadline);
    // Ends a probe (an open or a reconnect): records whether the database
    // answered and logs a change.
    void EndProbe(bool reached, const RWDBStatus& status);

    RWDBDatabase database_;
    const std::size_t max_connections_;
    const std::chrono::milliseconds lease_wait_;
    const std::chrono::milliseconds query_timeout_;

    mutable std::mutex mutex_;  // guards everything below
    std::vector<std::unique_ptr<Slot>> slots_;
    std::vector<Slot*> free_;      // capacity max_connections_: Release never allocates
    std::deque<Waiter*> waiters_;  // oldest first
    std::size_t opening_ = 0;      // slots being opened outside the lock
    std::size_t probing_ = 0;      // opens and reconnects under way
    std::string reach_failure_;    // the reason last logged; "" when reachable
    bool wait_failing_ = false;    // a lease timed out since the last good one
    // The last open or reconnect failed, or a lease found its connection
    // dead since the last one that succeeded: one lease at a time probes.
    bool doubt_ = false;
};

// Lease for one scope: fills conn with a pooled connection (NULL when none can
// be had) and gives it back on destruction. Both forms lease the same way; the
// flag is accepted for the callers that pass it.
class GuardConn {
  public:
    GuardConn(RWDBConnection*& conn, COskDBConnMgr* mgr, bool flag = false);
    ~GuardConn();
    GuardConn(const GuardConn&) = delete;
    GuardConn& operator=(const GuardConn&) = delete;

  private:
    RWDBConnection*& conn_;
    COskDBConnMgr* mgr_;
};

// Base class of the engine singleton. m_poDBConnMgr stays NULL until Init
// succeeds; it is published with release ordering so that readers that test it
// without a lock see a fully built pool.
class COskDBEngine {
  public:
    COskDBEngine(const std::string& module, const std::string& subsystem);
    virtual ~COskDBEngine();
    COskDBEngine(const COskDBEngine&) = delete;
    COskDBEngine& operator=(const COskDBEngine&) = delete;

    // One initialisation attempt: asks InitDatabase for the database and
    // builds the pool over it. n is the pool size unless the setting
    // "/norv/commdb/pool/size" gives one; "/norv/commdb/pool/leasewaitms"
    // (default 5000) bounds a lease's wait and "/norv/commdb/pool/querytimeoutms"
    // (default 30000) every statement. True once the pool exists.
    bool Init(int n);
    COskDBConnMgr* GetDBConnMgr() const { return m_poDBConnMgr.load(std::memory_order_acquire); }

    // A statement without rows: 0 on success, else non-zero (status logged).
    int ExecuteSql(const RWDBConnection* conn, const RWCString& sql);
    // A SELECT: 0 on success with reader bound to its rows, else non-zero.
    int ExecuteSql(const RWDBConnection* conn, const RWCString& sql, RWDBBulkReader& reader);
    // Drops the table when it exists; silent either way.
    void DropTbl(const RWDBConnection& conn, const RWCString& table);
    // Logs a failed statement's status with the caller's source position.
    void PrintRunLog(const RWDBStatus& status, const char* file, int line);

  protected:
    // The database for the pool, or NULL; owned by the derived class, which
    // must keep it alive while the pool exists.
    virtual RWDBDatabase* InitDatabase() { return nullptr; }

    std::atomic<COskDBConnMgr*> m_poDBConnMgr{nullptr};

  private:
    // Runs sql into result; 0 on success, else non-zero with the status logged.
    int RunStatement(const RWDBConnection* conn, const RWCString& sql, RWDBResult& result);

    std::string module_;
    std::unique_ptr<COskDBConnMgr> pool_;  // owner of what m_poDBConnMgr publishes
};
