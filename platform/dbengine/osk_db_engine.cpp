/*
 * Lends out a bounded set of database connections through Lease and Release, which GuardConn ties
 * to a scope. Under mutex_ a lease is given a free slot, the right to open a new one, a refusal,
 * or a place in a first-come queue. The slow work then runs outside the lock, in Ready for an
 * existing slot and in Open for a new one, and EndProbe feeds the outcome back into the shared
 * state. While one lease tests a database in doubt, others are refused instead of queued.
 * COskDBEngine builds the pool in Init and turns statement results into integer codes.
 */
#include "dbengine/osk_db_engine.h"

#include <algorithm>
#include <utility>

#include "log/debug_kit.h"
#include "settings/norv_setting.h"

namespace {

using Clock = std::chrono::steady_clock;

struct EngineEnv {
    std::atomic<int> idle_seconds{0};     // 0: no round-trip check
    std::atomic<int> max_age_seconds{0};  // 0: never recycled
};

EngineEnv& Env() {
    static EngineEnv env;
    return env;
}

constexpr int kDefaultLeaseWaitMs = 5000;
constexpr int kDefaultQueryTimeoutMs = 30000;

// A value that is missing, zero or negative falls back, so a stored timeout of 0 means the default
// and does not switch the timeout off.
int SettingOr(const char* key, int fallback) {
    int value = 0;
    if (NORVSetting::Setting::instance()->getParamValue(key, value) == 0 && value > 0) {
        return value;
    }
    return fallback;
}

exam::CDebugKit& EngineLog() {
    static exam::CDebugKit kit("CommDB", "DBEngine", "");
    return kit;
}

}  // namespace

// Both limits must be positive or neither is stored: (60, 0) returns false and leaves the earlier
// values in force.
bool OskInitDBEngineEnv(int idleSeconds, int maxAgeSeconds) {
    if (idleSeconds <= 0 || maxAgeSeconds <= 0) {
        return false;
    }
    Env().idle_seconds.store(idleSeconds);
    Env().max_age_seconds.store(maxAgeSeconds);
    return true;
}

void OskClearDBEngineEnv() {
    Env().idle_seconds.store(0);
    Env().max_age_seconds.store(0);
}

// Held by unique_ptr in slots_, so its address stays put; free_, Waiter::slot and the pointers
// callers hold depend on that.
struct COskDBConnMgr::Slot {
    RWDBConnection conn;
    Clock::time_point opened;
    Clock::time_point last_used;
};

// Lives on the stack of the waiting Lease. Whoever serves it fills it in under mutex_ and takes it
// off waiters_; a lease that times out must take itself off before returning.
struct COskDBConnMgr::Waiter {
    std::condition_variable granted;
    Grant grant = Grant::kNone;
    Slot* slot = nullptr;
};

COskDBConnMgr::COskDBConnMgr(RWDBDatabase database, std::size_t maxConnections,
                             std::chrono::milliseconds leaseWait,
                             std::chrono::milliseconds queryTimeout)
    : database_(std::move(database)),
      max_connections_(std::max<std::size_t>(1, maxConnections)),
      lease_wait_(leaseWait),
      query_timeout_(queryTimeout) {
    // Full capacity up front, because Open and ReleaseLocked append at points where a throw would
    // lose a connection.
    slots_.reserve(max_connections_);
    free_.reserve(max_connections_);
}

COskDBConnMgr::~COskDBConnMgr() = default;

std::size_t COskDBConnMgr::OpenConnections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
}

// Needs mutex_ held. kNone means the limit is used up: with a limit of 3, two leased slots and one
// being opened give 2 + 1 = 3, so the caller has to queue.
COskDBConnMgr::Grant COskDBConnMgr::TakeLocked(Slot*& slot) {
    if (doubt_ && probing_ > 0) {
        return Grant::kRefused;
    }
    if (!free_.empty()) {
        slot = free_.back();
        free_.pop_back();
        return Grant::kSlot;
    }
    if (slots_.size() + opening_ < max_connections_) {
        // Counted before the lock is dropped, so that simultaneous leases cannot exceed the limit.
        // Open gives both counts back.
        ++opening_;
        ++probing_;
        return Grant::kOpen;
    }
    return Grant::kNone;
}

// Needs mutex_ held. Hands the oldest waiter a slot or, for nullptr, the right to open one. False
// means nobody waits and the caller keeps what it offered.
bool COskDBConnMgr::GrantLocked(Slot* slot) {
    if (waiters_.empty()) {
        return false;
    }
    Waiter* next = waiters_.front();
    waiters_.pop_front();
    if (slot != nullptr) {
        next->grant = Grant::kSlot;
        next->slot = slot;
    } else {
        ++opening_;
        ++probing_;
        next->grant = Grant::kOpen;
    }
    next->granted.notify_one();
    return true;
}

void COskDBConnMgr::RefuseWaitersLocked() {
    for (Waiter* waiter : waiters_) {
        waiter->grant = Grant::kRefused;
        waiter->granted.notify_one();
    }
    waiters_.clear();
}

RWDBConnection* COskDBConnMgr::Lease() {
    // A caller's own bound (a start attempt's) holds over the pool's.
    const rwdb::Deadline outer = rwdb::ScopedDeadline::Current();
    const rwdb::Deadline wait_end = std::min(outer, Clock::now() + lease_wait_);
    std::unique_lock<std::mutex> lock(mutex_);
    Slot* slot = nullptr;
    // Nobody may overtake a waiter, so a lease arriving while others wait queues.
    Grant grant = waiters_.empty() ? TakeLocked(slot) : Grant::kNone;
    // TakeLocked is not asked when others wait, so its refusal rule is repeated here.
    if (grant == Grant::kNone && doubt_ && probing_ > 0) {
        grant = Grant::kRefused;
    }
    if (grant == Grant::kNone) {
        Waiter me;
        waiters_.push_back(&me);
        // The predicate also decides at the time limit, so a grant that arrives just as the wait
        // expires is accepted and its slot is not lost.
        const bool granted =
            me.granted.wait_until(lock, wait_end, [&] { return me.grant != Grant::kNone; });
        if (!granted) {
            waiters_.erase(std::find(waiters_.begin(), waiters_.end(), &me));
            const bool first = !wait_failing_;
            wait_failing_ = true;
            lock.unlock();
            if (first) {
                EngineLog().RunLog(1, "COskDBConnMgr: no connection free within %lld ms (%zu open)",
                                   static_cast<long long>(lease_wait_.count()), max_connections_);
            }
            return nullptr;
        }
        grant = me.grant;
        slot = me.slot;
    }
    // A refusal does not prove that leases work again, so it leaves wait_failing_ set.
    const bool recovered = wait_failing_ && grant != Grant::kRefused;
    if (recovered) {
        wait_failing_ = false;
    }
    lock.unlock();
    if (recovered) {
        EngineLog().RunLog(3, "COskDBConnMgr: leases are served again");
    }
    // Everything the lease does from here on, opening included, draws from
    // one deadline.
    rwdb::Deadline deadline = outer;
    if (query_timeout_.count() > 0) {
        deadline = std::min(deadline, Clock::now() + query_timeout_);
    }
    switch (grant) {
        case Grant::kSlot:
            return Ready(*slot, deadline);
        case Grant::kOpen:
            return Open(deadline);
        default:
            return nullptr;
    }
}

RWDBConnection* COskDBConnMgr::Open(rwdb::Deadline deadline) {
    // Outside the lock: a slow server must not stall other leases.
    std::unique_ptr<Slot> slot;
    try {
        slot = std::make_unique<Slot>();
        rwdb::ScopedDeadline opening(deadline);
        slot->conn = database_.connection();
    } catch (...) {
        // Out of memory: the right to open passes on, nothing is lost.
        std::lock_guard<std::mutex> lock(mutex_);
        --opening_;
        --probing_;
        GrantLocked(nullptr);
        throw;
    }
    slot->opened = slot->last_used = Clock::now();
    const bool opened = slot->conn.isValid();
    if (opened) {
        slot->conn.SetQueryTimeout(query_timeout_);
        slot->conn.SetDeadline(deadline);
    }
    // EndProbe locks mutex_ itself, so it has to run before the lock below is taken.
    EndProbe(opened, slot->conn.status());
    std::lock_guard<std::mutex> lock(mutex_);
    --opening_;
    if (!opened) {
        return nullptr;  // EndProbe has refused the waiters
    }
    slots_.push_back(std::move(slot));  // reserved: cannot throw
    return &slots_.back()->conn;
}

// Makes a granted slot usable or gives it back: whenever this returns nullptr or throws, the slot
// has already been released.
RWDBConnection* COskDBConnMgr::Ready(Slot& slot, rwdb::Deadline deadline) {
    bool probing = false;
    try {
        slot.conn.SetDeadline(deadline);
        const auto now = Clock::now();
        const int max_age = Env().max_age_seconds.load();
        const int idle = Env().idle_seconds.load();
        // The last lease's leftovers are cleared here, not on release. A session that cannot be
        // restored is treated like a dead connection.
        bool alive = slot.conn.IsAlive() && slot.conn.RestoreSession();
        if (alive && max_age > 0 && now - slot.opened > std::chrono::seconds(max_age)) {
            alive = false;
        }
        // Costs a round trip, so it is kept for connections that passed the other checks: with a
        // limit of 60, one released 61 seconds ago is tested, one released 59 seconds ago is not.
        if (alive && idle > 0 && now - slot.last_used > std::chrono::seconds(idle)) {
            alive = slot.conn.executeSql("select 1").status().isValid();
        }
        if (!alive) {
            {
                // A dead connection puts the database in doubt: while this
                // lease reopens it, the others fail at once.
                std::lock_guard<std::mutex> lock(mutex_);
                // Another lease is already finding out whether the database answers.
                // ReleaseLocked, not Release, because mutex_ is held here and cannot be locked
                // twice.
                if (doubt_ && probing_ > 0) {
                    ReleaseLocked(slot);
                    return nullptr;
                }
                doubt_ = true;
                ++probing_;
                probing = true;
                RefuseWaitersLocked();
            }
            const bool reopened = slot.conn.Reconnect();
            // EndProbe gives back the probing_ count, so the catch block must not do it a second
            // time.
            probing = false;
            EndProbe(reopened, slot.conn.status());
            if (!reopened) {
                Release(&slot.conn);
                return nullptr;
            }
            slot.opened = now;
        }
        slot.last_used = now;
        return &slot.conn;
    } catch (...) {
        // Out of memory: the slot goes back; the caller's catch-all reports.
        if (probing) {
            std::lock_guard<std::mutex> lock(mutex_);
            --probing_;
        }
        Release(&slot.conn);
        throw;
    }
}

// Needs mutex_ free. reach_failure_ holds the last reported reason, empty meaning reachable, so
// repeats stay silent: refused, refused, timed out, success logs three lines. A failure without a
// message gets a fixed text, or it would compare equal to success.
void COskDBConnMgr::EndProbe(bool reached, const RWDBStatus& status) {
    std::string reason;
    if (!reached) {
        reason = status.message().empty() ? "unknown failure" : status.message();
    }
    std::unique_lock<std::mutex> lock(mutex_);
    --probing_;
    doubt_ = !reached;
    if (!reached) {
        RefuseWaitersLocked();
    }
    if (reason == reach_failure_) {
        return;
    }
    const bool was_failing = !reach_failure_.empty();
    reach_failure_ = reason;
    lock.unlock();
    if (reached) {
        EngineLog().RunLog(3, "COskDBConnMgr: database reachable again");
    } else {
        EngineLog().RunLog(1, "COskDBConnMgr: database unreachable%s: %s",
                           was_failing ? " (new reason)" : "", reason.c_str());
    }
}

// Bypasses Ready, so the session still holds what the last lease left on it.
RWDBConnection* COskDBConnMgr::LeaseAsLeftForTest() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (free_.empty()) {
        return nullptr;
    }
    Slot* slot = free_.back();
    free_.pop_back();
    return &slot->conn;
}

void COskDBConnMgr::Release(RWDBConnection* conn) {
    if (conn == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& slot : slots_) {
        if (&slot->conn == conn) {
            ReleaseLocked(*slot);
            return;
        }
    }
}

// Needs mutex_ held. A waiter gets the slot directly, without a stop in free_, so a newcomer
// cannot take it first.
void COskDBConnMgr::ReleaseLocked(Slot& slot) {
    slot.last_used = Clock::now();
    if (!GrantLocked(&slot)) {
        free_.push_back(&slot);
    }
}

// conn_ refers to the caller's pointer, which must outlive the guard: it is overwritten here, even
// without a manager, and cleared by the destructor.
GuardConn::GuardConn(RWDBConnection*& conn, COskDBConnMgr* mgr, bool /*flag*/)
    : conn_(conn), mgr_(mgr) {
    conn_ = mgr_ != nullptr ? mgr_->Lease() : nullptr;
}

GuardConn::~GuardConn() {
    if (mgr_ != nullptr && conn_ != nullptr) {
        mgr_->Release(conn_);
    }
    conn_ = nullptr;
}

COskDBEngine::COskDBEngine(const std::string& module, const std::string& subsystem)
    : module_(module + "/" + subsystem) {}

COskDBEngine::~COskDBEngine() {
    // Withdrawn first, since pool_ is destroyed after this body.
    m_poDBConnMgr.store(nullptr, std::memory_order_release);
}

bool COskDBEngine::Init(int n) {
    if (GetDBConnMgr() != nullptr) {
        return true;
    }
    const int size = SettingOr("/norv/commdb/pool/size", n > 0 ? n : 1);
    const int wait_ms = SettingOr("/norv/commdb/pool/leasewaitms", kDefaultLeaseWaitMs);
    const int timeout_ms = SettingOr("/norv/commdb/pool/querytimeoutms", kDefaultQueryTimeoutMs);
    // Opening the database is part of the call that asked for it: the open
    // and what that call does next share the bound of one lease.
    const rwdb::Deadline deadline =
        Clock::now() + std::chrono::milliseconds(wait_ms) + std::chrono::milliseconds(timeout_ms);
    rwdb::ScopedDeadline::Tighten(deadline);
    rwdb::ScopedDeadline opening(deadline);
    RWDBDatabase* database = InitDatabase();
    if (database == nullptr || !database->isValid()) {
        return false;
    }
    pool_ = std::make_unique<COskDBConnMgr>(*database, static_cast<std::size_t>(size),
                                            std::chrono::milliseconds(wait_ms),
                                            std::chrono::milliseconds(timeout_ms));
    // Published last and with release order, so a thread that acquires the pointer sees a finished
    // pool.
    m_poDBConnMgr.store(pool_.get(), std::memory_order_release);
    return true;
}

int COskDBEngine::RunStatement(const RWDBConnection* conn, const RWCString& sql,
                               RWDBResult& result) {
    if (conn == nullptr) {
        return -1;
    }
    result = conn->executeSql(sql);
    const RWDBStatus status = result.status();
    if (!status.isValid()) {
        PrintRunLog(status, __FILE__, __LINE__);
        // A failure that carries code 0 must not look like success.
        return status.errorCode() != 0 ? status.errorCode() : -1;
    }
    return 0;
}

int COskDBEngine::ExecuteSql(const RWDBConnection* conn, const RWCString& sql) {
    RWDBResult result;
    return RunStatement(conn, sql, result);
}

int COskDBEngine::ExecuteSql(const RWDBConnection* conn, const RWCString& sql,
                             RWDBBulkReader& reader) {
    RWDBResult result;
    const int rc = RunStatement(conn, sql, result);
    if (rc == 0) {
        reader = result.table().bulkReader(*conn);
    }
    return rc;
}

void COskDBEngine::DropTbl(const RWDBConnection& conn, const RWCString& table) {
    conn.executeSql(RWCString("drop table if exists " + table.std()));
}

void COskDBEngine::PrintRunLog(const RWDBStatus& status, const char* file, int line) {
    // The backend's own text (wrong password, no such database, refused) is
    // the cause an operator looks for: an error, whatever the caller's level.
    EngineLog().RunLog(1, "%s: database status %d: %s (%s:%d)", module_.c_str(), status.errorCode(),
                       status.message().c_str(), file, line);
}
