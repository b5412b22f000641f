// Engine lifecycle: creation, initialisation and its retries, configuration,
// the database for the pool, tear-down; and the frame's own utility members.
#include "osk_commdb_internal.h"

#include <ace/Guard_T.h>

#include <mutex>

#include "log/norv_output.h"
#include "query_frame.h"
#include "resid/product_resource_id_convert.h"
#include "settings/norv_setting.h"
#include "start_log.h"
#include "sysconfig/sys_configure.h"
#include "tmp_tables.h"
#include "win/win_compat.h"
#include "zem/zem_utility.h"

using Guard = ACE_Guard<ACE_Recursive_Thread_Mutex>;

// Stays null until Create stores a fully built engine. The release store pairs with the acquire
// loads, so a thread that sees the pointer also sees the members the constructor set.
std::atomic<COskCommDBInternal*> COskCommDBInternal::_instance{nullptr};
// Held for the length of a start attempt and during Destroy. Create acquires it and Instance
// releases it for the first attempt, so the lock spans two functions.
ACE_Recursive_Thread_Mutex COskCommDBInternal::m_dbMutex;
CPublishedText COskCommDBInternal::m_strModule("CommDB");
std::atomic<NORVsac::ProductResourceIDConvert*> COskCommDBInternal::m_objResIDConvert{nullptr};

namespace {

const char kTmKey[] = "/norv/tm/databaseparam/tm_dbase/dbname";
const char kZemKey[] = "/norv/zem/databaseparam/zem_dbase/dbname";

// A missing key and a blank value both give an empty string, so a caller cannot tell them apart.
std::string Value(const std::map<std::string, std::string>& info, const char* key) {
    const auto it = info.find(key);
    return it == info.end() ? std::string() : it->second;
}

// Works on the map in place and leaves the keys. Strings already copied out through Value are
// separate and must be wiped by whoever holds them.
void WipeValues(std::map<std::string, std::string>& info) {
    for (auto& entry : info) {
        ZEMUtility::ResetString(entry.second);
    }
}

// A non-null engine is not enough: after a failed attempt it stays published without a connection
// manager, and that is the state in which Instance tries again.
bool Initialised(const COskCommDBInternal* engine) {
    return engine != nullptr && engine->GetDBConnMgr() != nullptr;
}

// The innermost collector on this thread, or null when lines go straight out. Being thread-local,
// it keeps lines from other threads out of an attempt's key.
thread_local commdb::StartLines* t_start_lines = nullptr;

// The writer keeps the bare pointer and may run later, so the text must outlive the collector.
// String literals do.
void Trace(const char* text) {
    commdb::WriteStartLine(text, [text] { NorvOutputString(text, 1, 1); });
}

}  // namespace

namespace commdb {

// Remembers the collector it replaces, so scopes nest. They must end on the same thread in reverse
// order, or the destructor would restore the wrong one.
StartLines::StartLines() : outer_(t_start_lines) {
    t_start_lines = this;
}

StartLines::~StartLines() {
    t_start_lines = outer_;
}

// The newline after each text keeps boundaries visible: "a" and "b" give "a\nb\n", while "ab"
// gives "ab\n". Levels and writers take no part in the comparison.
std::string StartLines::Key() const {
    std::string key;
    for (const StartLine& line : lines_) {
        key += line.text;
        key += '\n';
    }
    return key;
}

void StartLines::WriteAll() const {
    for (const StartLine& line : lines_) {
        line.write();
    }
}

// The text serves for comparing attempts and the function does the output, so the two may differ.
// With no collector the text goes unused and the line is written at once.
void WriteStartLine(std::string text, std::function<void()> write) {
    if (t_start_lines != nullptr) {
        t_start_lines->Add({std::move(text), std::move(write)});
    } else {
        write();
    }
}

// The text is copied, but the kit is held by reference and must still exist when the collected
// lines are written.
void WriteStartLine(exam::CDebugKit& kit, const std::string& text, char level) {
    WriteStartLine(text, [&kit, text, level] { kit.RunLog(text, level, ""); });
}

}  // namespace commdb

// The two database names are defaults until InitDatabase reads the configured ones. The static
// module name is replaced as well, so GetModuleName then reports this engine's module.
COskCommDBInternal::COskCommDBInternal(const std::string& module)
    : COskDBEngine(module, "CommonDB"),
      m_objDebugKit(module, "CommonDB", ""),
      m_strZEMDBName("zemdb"),
      m_strTMDBName("topodb") {
    m_strModule = module;
    commdb::PrefixDeviceIdTempTable();
}

// Releases the database in the body, before the other members and the base class are destroyed.
COskCommDBInternal::~COskCommDBInternal() {
    m_poDbase.reset();
}

// A ready engine is returned without locking. Otherwise the result may be an engine without a
// pool, or null if creation threw and none was published, so callers must check for both.
COskCommDBInternal* COskCommDBInternal::Instance(const std::string& module, int /*n*/) {
    COskCommDBInternal* engine = _instance.load(std::memory_order_acquire);
    if (Initialised(engine)) {
        return engine;
    }
    try {
        if (engine == nullptr) {
            bool made = false;
            engine = Create(module, made);
            if (made) {
                // Releases the mutex that Create acquired, even if the attempt throws. Without it
                // later retries would find the mutex taken and Destroy would block.
                struct Unlock {
                    ~Unlock() { m_dbMutex.release(); }
                } unlock;
                engine->StartAttempt("COskCommDBInternal::Instance() pInstanceTmp->InitEnv ok.",
                                     "COskCommDBInternal::Instance() pInstanceTmp->InitEnv error.");
                NorvOutputString("COskCommDBInternal::Instance: After new.", 1, 1);
                return engine;
            }
        }
        // One attempt at a time, and none queued behind it: a caller
        // arriving while another thread tries gets the engine without pool.
        Guard guard(m_dbMutex, false);
        // The pool is checked again under the lock, because another thread may have finished its
        // attempt since the first check.
        if (guard.locked() && engine->GetDBConnMgr() == nullptr) {
            engine->StartAttempt("COskCommDBInternal::Instance() repeat _instance->InitEnv ok.",
                                 "COskCommDBInternal::Instance() repeat _instance->InitEnv error.");
        }
        return engine;
    } catch (...) {
        // Out of memory: no engine, or one still without pool.
        return _instance.load(std::memory_order_acquire);
    }
}

// When made comes back true the caller owns m_dbMutex and must release it. When another caller got
// there first, made is left untouched and the mutex is not taken.
COskCommDBInternal* COskCommDBInternal::Create(const std::string& module, bool& made) {
    // Held while the engine is made and published, never for an attempt: a
    // caller that queues here waits for a constructor, then finds the engine.
    static std::mutex creating;
    std::lock_guard<std::mutex> lock(creating);
    COskCommDBInternal* engine = _instance.load(std::memory_order_acquire);
    if (engine != nullptr) {
        return engine;
    }
    NorvOutputString("COskCommDBInternal::Instance() before new.", 1, 1);
    _tzset();
    auto destroy = [](COskCommDBInternal* unpublished) { delete unpublished; };
    std::unique_ptr<COskCommDBInternal, decltype(destroy)> created(new COskCommDBInternal(module),
                                                                   destroy);
    // Taken before the engine is published, so that its first attempt is
    // this caller's; only Destroy holds it while no engine exists.
    m_dbMutex.acquire();
    engine = created.release();
    _instance.store(engine, std::memory_order_release);
    made = true;
    return engine;
}

// The caller must hold m_dbMutex, since the last key is compared and replaced here. Lines are
// written only if they differ from the previous attempt's. With one unchanged cause, the first
// failure is written, the second too because its closing trace says "repeat", and the third is
// silent.
void COskCommDBInternal::StartAttempt(const char* ok_trace, const char* error_trace) {
    commdb::StartLines lines;
    const bool started = InitEnv(10);
    Trace(started ? ok_trace : error_trace);
    std::string key = lines.Key();
    if (key == m_strLastStartLines) {
        return;
    }
    m_strLastStartLines = std::move(key);
    if (!started) {
        // A call that read the pool before a start succeeded must not report
        // it missing after the recovery lines.
        m_bNotInitialisedTraced.store(false, std::memory_order_relaxed);
    }
    lines.WriteAll();
}

// The exchange lets one of several concurrent callers write the line. It stays quiet afterwards
// until StartAttempt clears the flag on a newly reported failure.
void COskCommDBInternal::TraceNotInitialised() {
    if (!m_bNotInitialisedTraced.exchange(true, std::memory_order_relaxed)) {
        NorvOutputString("ERROR:InitCommonDB failed! m_poDBConnMgr is NULL!", 1, 1);
    }
}

// Instance as every forwarder calls it; the module name (an atomic load and a
// copy) is read only when the engine must still be made or started.
COskCommDBInternal* commdb::FacadeEngine() {
    COskCommDBInternal* engine = COskCommDBInternal::_instance.load(std::memory_order_acquire);
    if (Initialised(engine)) {
        return engine;
    }
    return COskCommDBInternal::Instance(COskCommDBInternal::GetModuleName(), 3);
}

std::string COskCommDBInternal::GetModuleName() {
    return m_strModule;
}

// False also covers an engine that exists but has no pool, a case the bare pointer from Instance
// does not reveal.
bool COskCommDBInternal::InitCommDB(const std::string& module, int n) {
    return Initialised(Instance(module, n));
}

void COskCommDBInternal::Destroy() {
    NorvOutputString("COskCommDBInternal::Destroy() before.", 1, 1);
    // This guard blocks, unlike the one in Instance, so tear-down waits for a running attempt to
    // end.
    Guard guard(m_dbMutex);
    COskCommDBInternal* engine = _instance.load(std::memory_order_acquire);
    if (engine != nullptr) {
        delete engine;
        _instance.store(nullptr, std::memory_order_release);
        NorvOutputString("COskCommDBInternal::Destroy() after.", 1, 1);
    }
}

// The engine keeps ownership. The pointer is null before the first open, may refer to a database
// that failed to open, and dangles once InitDatabase replaces the object or the engine is
// destroyed.
RWDBDatabase* COskCommDBInternal::GetDatabase() {
    return m_poDbase.get();
}

void COskCommDBInternal::ClearDBEngineEnv() {
    OskClearDBEngineEnv();
}

bool COskCommDBInternal::InitEnv(int n) {
    using commdb::WriteStartLine;
    // The result picks the text of the line and nothing else: a failure here does not stop the
    // start.
    WriteStartLine(
        m_objDebugKit,
        OskInitDBEngineEnv(1800, 3600) ? "OskInitDBEngineEnv success!" : "OskInitDBEngineEnv fail!",
        3);
    // Stored before Init runs. Without a converter the attempt ends here, and Init is not called.
    m_objResIDConvert.store(NORVsac::ProductResourceIDConvert::instance(),
                            std::memory_order_release);
    if (m_objResIDConvert.load(std::memory_order_acquire) == nullptr) {
        Trace("Error when product ResourceID for convert instance");
        return false;
    }
    const bool ok = Init(n);
    if (!ok) {
        WriteStartLine(m_objDebugKit, commdb::FormatSql("InitEnv:Init(%d) fail.", n), 2);
    }
    // Runs after a failed Init too; the return value still reports Init alone.
    initQORSAdpKeyID();
    return ok;
}

// Returns a pointer the engine owns, or null if the names, the server information or the open
// fails.
RWDBDatabase* COskCommDBInternal::InitDatabase() {
    using commdb::FormatSql;
    using commdb::WriteStartLine;
    // Read into copies and published whole: other threads build SQL from the names.
    std::string tm_name = m_strTMDBName;
    std::string zem_name = m_strZEMDBName;
    // The copies start from the current names and are published even on failure. If the first key
    // cannot be read, the second is not tried and zem_name keeps its earlier value.
    const bool named = GetDBName(tm_name, zem_name);
    m_strTMDBName = tm_name;
    m_strZEMDBName = zem_name;
    if (!named) {
        WriteStartLine(m_objDebugKit, "COskCommDBInternal::InitDatabase>>Get Table name fail!", 3);
        return nullptr;
    }
    WriteStartLine(
        m_objDebugKit,
        FormatSql(
            "COskCommDBInternal::InitDatabase>>GetDBName m_strZEMDBName(%s), m_strTMDBName(%s).",
            zem_name, tm_name),
        3);

    std::map<std::string, std::string> info;
    std::string user;
    std::string password;
    RWCString db_user;
    RWCString db_password;
    // Secrets are wiped on every way out, not only after a good open; the
    // copies made for the database layer too.
    struct Wipe {
        // These are references, so the guard has to be declared after the five objects: it is then
        // destroyed first, while they are still alive.
        std::map<std::string, std::string>& info;
        std::string& user;
        std::string& password;
        RWCString& db_user;
        RWCString& db_password;
        ~Wipe() {
            WipeValues(info);
            ZEMUtility::ResetString(user, password);
            ZEMUtility::ResetString(db_user.std(), db_password.std());
        }
    } wipe{info, user, password, db_user, db_password};

    NORVcommon::SysConfigure config;
    const int rc = config.getDBServerInfoByDBName(zem_name, info);
    if (rc != 0) {
        WriteStartLine(
            m_objDebugKit,
            FormatSql("COskCommDBInternal::InitDatabase>>getDBServerInfoByDBName failed! "
                      "dbName=(%s), iRet=(%d).",
                      zem_name, rc),
            1);
        return nullptr;
    }
    const std::string service = Value(info, "serviceName");
    const std::string db_info = Value(info, "dbInfo");
    // User and password go into the outer strings that the guard covers; new locals here would
    // escape the wipe.
    user = Value(info, "user");
    password = Value(info, "password");
    const std::string type = Value(info, "type");
    const std::string lib = Value(info, "lib");
    // The password is left out. A collected line's text is kept in m_strLastStartLines after the
    // attempt, where the guard does not reach.
    WriteStartLine(m_objDebugKit,
                   "COskCommDBInternal::InitDatabase>>comming in... params:" + service + "," +
                       db_info + "," + user + "," + type + "," + lib + ".",
                   3);

    // An earlier failed attempt's object goes first: nothing else holds it.
    m_poDbase.reset();
    db_user = user;
    db_password = password;
    m_poDbase = std::make_unique<RWDBDatabase>(
        RWDBManager::database(lib, service, db_user, db_password, db_info, RWDBDatabaseCallback()));
    if (!m_poDbase->isValid()) {
        const RWDBStatus status = m_poDbase->status();
        // The status is captured by value because the line may be written after this function
        // returns. Code and message are in the text, so a changed error counts as a new outcome
        // and gets written.
        WriteStartLine("status " + std::to_string(status.errorCode()) + " " + status.message(),
                       [this, status] { PrintRunLog(status, __FILE__, __LINE__); });
        WriteStartLine(m_objDebugKit, "COskCommDBInternal::InitDatabase>>m_poDbase is invalid!", 3);
        return nullptr;
    }
    WriteStartLine(m_objDebugKit, "COskCommDBInternal::InitDatabase>>m_poDbase is Valid.", 3);
    return m_poDbase.get();
}

// Zero from the settings means success. On false, tmDBName may already hold a new value, so
// callers should not treat the outputs as unchanged.
bool COskCommDBInternal::GetDBName(std::string& tmDBName, std::string& zemDBName) {
    NORVSetting::Setting* settings = NORVSetting::Setting::instance();
    if (settings->getParamValue(kTmKey, tmDBName) != 0) {
        return false;
    }
    return settings->getParamValue(kZemKey, zemDBName) == 0;
}

// Reads the configuration afresh and leaves the engine's own names alone. The password is handed
// over in clear, and wiping that copy is up to the caller. On failure the service, user, password
// and lib outputs are not touched.
bool COskCommDBInternal::GetZEMDBCfgInfo(std::string& serviceName, std::string& user,
                                         std::string& password, std::string& zemDBName,
                                         std::string& lib) {
    std::string tm_name;
    if (!GetDBName(tm_name, zemDBName)) {
        return false;
    }
    std::map<std::string, std::string> info;
    NORVcommon::SysConfigure config;
    if (config.getDBServerInfoByDBName(zemDBName, info) != 0) {
        NorvOutputString("COskCommDBInternal::GetZEMDBCfgInfo: fail to get zem db info", 1, 1);
        WipeValues(info);
        return false;
    }
    serviceName = Value(info, "serviceName");
    lib = Value(info, "lib");
    user = Value(info, "user");
    password = Value(info, "password");
    // Must follow the copies above, which would otherwise pick up wiped values.
    WipeValues(info);
    return true;
}

// The match is exact and case-sensitive. With the default names "TSNode" becomes "topodb..TSNode",
// and a name outside the four, such as "Device", becomes "zemdb..Device". The empty part between
// the dots leaves the owner to the server.
std::string COskCommDBInternal::GetFullName(const std::string& table) {
    const bool topology =
        table == "TSLink" || table == "TSNode" || table == "TSView" || table == "V_TSNode";
    return (topology ? m_strTMDBName : m_strZEMDBName).str() + ".." + table;
}

// Escapes text for use inside a quoted SQL literal; the outer quotes are the caller's. With like
// set, "a_b'c" becomes "a[_]b''c", otherwise "a_b''c". Apply it once, since a second pass would
// escape the added quotes and brackets again.
std::string COskCommDBInternal::FiltSql(const std::string& text, bool like) {
    std::string out;
    out.reserve(text.size() + 8);
    for (const char c : text) {
        if (like && (c == '%' || c == '[' || c == '_')) {
            out += '[';
            out += c;
            out += ']';
        } else if (c == '\'') {
            out += "''";
        } else {
            out += c;
        }
    }
    return out;
}

// Returns the number of rows added, which may be 0, or a DBRC code on failure. If out holds 2
// values and the query yields 3, the result is 3 and out has 5. A failed read or an exception
// empties out, earlier values included; a failed execute leaves it as it was.
int COskCommDBInternal::AppendIntBySql(RWDBConnection* conn, const RWCString& sql,
                                       std::list<int>& out) {
    CommDBFrame frame(*this);
    if (!frame.Ready()) {
        return DBRC_FAILURE;
    }
    if (conn == nullptr || sql.isNull()) {
        return DBRC_BAD_ARGUMENT;
    }
    try {
        RWDBResult result = conn->executeSql(sql);
        if (!result.status().isValid()) {
            frame.PrintStatus(result.status(), COMMDB_HERE);
            return DBRC_DB_ERROR;
        }
        RWDBBulkReader reader = result.table().bulkReader(*conn);
        // Bound before the first fetch; the single integer column is index 0 in the loop below.
        commdb::BulkRows rows(reader, {commdb::Column::kInt});
        if (!reader.isValid()) {
            frame.Log("AppendIntBySql: BulkReader error!");
            frame.PrintStatus(reader.status(), COMMDB_HERE);
            out.clear();
            return DBRC_DB_ERROR;
        }
        int appended = 0;
        while (const std::size_t n = rows.Fetch()) {
            for (std::size_t i = 0; i < n; ++i) {
                out.push_back(rows.Int(0, i));
                ++appended;
            }
        }
        // Fetch returns 0 both at the end of the data and on an error, so this check is what
        // separates them.
        if (rows.Failed()) {
            // A fetch that fails mid-stream is a failure, never a short success.
            frame.Log("AppendIntBySql: BulkReader error!");
            frame.PrintStatus(reader.status(), COMMDB_HERE);
            out.clear();
            return DBRC_DB_ERROR;
        }
        return appended;
    } catch (...) {
        // Also catches a failed list allocation, so that callers get a return code instead of an
        // exception.
        m_objDebugKit.Error("AppendIntBySql() error!", "");
        out.clear();
        return DBRC_FAILURE;
    }
}
