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

struct COskDBConnMgr::Slot {
    RWDBConnection conn;
    Clock::time_point opened;
    Clock::time_point last_used;
};

COskDBConnMgr::COskDBConnMgr(RWDBDatabase database, std::size_t maxConnections,
                             std::chrono::milliseconds leaseWait)
    : database_(std::move(database)),
      max_connections_(std::max<std::size_t>(1, maxConnections)),
      lease_wait_(leaseWait) {}

COskDBConnMgr::~COskDBConnMgr() = default;

std::size_t COskDBConnMgr::OpenConnections() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return slots_.size();
}

RWDBConnection* COskDBConnMgr::Lease() {
    std::unique_lock<std::mutex> lock(mutex_);
    const bool available = freed_.wait_for(lock, lease_wait_, [this] {
        return !free_.empty() || slots_.size() + opening_ < max_connections_;
    });
    if (!available) {
        return nullptr;
    }
    if (!free_.empty()) {
        Slot* slot = free_.back();
        free_.pop_back();
        lock.unlock();
        if (MakeUsable(*slot)) {
            return &slot->conn;
        }
        Release(&slot->conn);
        return nullptr;
    }

    // Open outside the lock: a slow server must not stall other leases.
    ++opening_;
    lock.unlock();
    auto slot = std::make_unique<Slot>();
    slot->conn = database_.connection();
    slot->opened = slot->last_used = Clock::now();
    const bool opened = slot->conn.isValid();
    lock.lock();
    --opening_;
    if (!opened) {
        freed_.notify_one();
        return nullptr;
    }
    slots_.push_back(std::move(slot));
    return &slots_.back()->conn;
}

bool COskDBConnMgr::MakeUsable(Slot& slot) {
    const auto now = Clock::now();
    const int max_age = Env().max_age_seconds.load();
    const int idle = Env().idle_seconds.load();
    bool alive = slot.conn.IsAlive() && slot.conn.RestoreSession();
    if (alive && max_age > 0 && now - slot.opened > std::chrono::seconds(max_age)) {
        alive = false;
    }
    if (alive && idle > 0 && now - slot.last_used > std::chrono::seconds(idle)) {
        alive = slot.conn.executeSql("select 1").status().isValid();
    }
    if (!alive) {
        if (!slot.conn.Reconnect()) {
            return false;
        }
        slot.opened = now;
    }
    slot.last_used = now;
    return true;
}

void COskDBConnMgr::Release(RWDBConnection* conn) {
    if (conn == nullptr) {
        return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& slot : slots_) {
        if (&slot->conn == conn) {
            slot->last_used = Clock::now();
            free_.push_back(slot.get());
            freed_.notify_one();
            return;
        }
    }
}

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
    m_poDBConnMgr.store(nullptr, std::memory_order_release);
}

bool COskDBEngine::Init(int n) {
    if (GetDBConnMgr() != nullptr) {
        return true;
    }
    RWDBDatabase* database = InitDatabase();
    if (database == nullptr || !database->isValid()) {
        return false;
    }
    const int size = SettingOr("/norv/commdb/pool/size", n > 0 ? n : 1);
    const int wait_ms = SettingOr("/norv/commdb/pool/leasewaitms", kDefaultLeaseWaitMs);
    pool_ = std::make_unique<COskDBConnMgr>(*database, static_cast<std::size_t>(size),
                                            std::chrono::milliseconds(wait_ms));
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
    EngineLog().RunLog(3, "%s: database status %d: %s (%s:%d)", module_.c_str(), status.errorCode(),
                       status.message().c_str(), file, line);
}
