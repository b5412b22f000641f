// The quickstart: builds a small sample management database, points the
// library at it through a configuration file, and prints what the facade
// answers about a few of its devices, the map of its main view, one resource's
// attributes and one device's time zone.
//
//   quickstart [directory]
//       the sample as SQLite files in the directory
//   quickstart --postgresql HOST[:PORT] DATABASE ADMIN [--reader ROLE]
//              [--reader-service HOST[:PORT]] [directory]
//       the sample loaded into a PostgreSQL database (made, with C collation,
//       when missing) as the role ADMIN: the schemas zemdb and topodb, and a
//       login role ROLE (default commdb_reader) that may only read them and
//       make session tables (a role of that name that exists already gets
//       the grants and a new password). Its password goes into an owner-only
//       file in the directory, which the configuration names; the library
//       then reads as that role, through --reader-service when it must
//       connect elsewhere than ADMIN did (e.g. over TCP while ADMIN used the
//       socket).
//
// The directory is made when missing (it must not hold a sample already), or
// a fresh one under $TMPDIR or /tmp. It is kept, with the configuration and
// the library's log, for a look afterwards. ADMIN's own password, when the
// server asks for one, comes from PGPASSWORD or ~/.pgpass, as for psql.
#include <fcntl.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifdef COMMDB_QUICKSTART_WITH_POSTGRESQL
#include <libpq-fe.h>
#endif

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <list>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "norv_time.h"
#include "osk_commdb_engine.h"
#include "res_struct.h"
#include "rwdb/rwdb.h"
#include "rwdb/script.h"
#include "sample_sql.h"
#include "zone_info.h"

namespace fs = std::filesystem;

namespace {

const char* const kDatabases[] = {"zemdb", "topodb"};

struct Options {
    bool postgresql = false;
    std::string service;  // PostgreSQL: where ADMIN connects
    std::string database;
    std::string admin;
    std::string reader = "commdb_reader";
    std::string reader_service;  // where the library connects; service when empty
    std::string directory;       // empty: a fresh temporary one
};

bool ParseOptions(int argc, char** argv, Options& options) {
    std::vector<std::string> rest;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool has_value = i + 1 < argc;
        if (arg == "--postgresql" && i + 3 < argc) {
            options.postgresql = true;
            options.service = argv[++i];
            options.database = argv[++i];
            options.admin = argv[++i];
        } else if (arg == "--reader" && has_value) {
            options.reader = argv[++i];
        } else if (arg == "--reader-service" && has_value) {
            options.reader_service = argv[++i];
        } else if (!arg.empty() && arg[0] == '-') {
            return false;
        } else {
            rest.push_back(arg);
        }
    }
    const bool named =
        !options.service.empty() && !options.database.empty() && !options.admin.empty();
    if (rest.size() > 1 || (options.postgresql && !named)) {
        return false;
    }
    if (options.reader_service.empty()) {
        options.reader_service = options.service;
    }
    options.directory = rest.empty() ? "" : rest.front();
    return true;
}

// The directory to build the sample in; empty (with a message) when unusable.
std::string PrepareDirectory(const std::string& given) {
    std::error_code error;
    if (given.empty()) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/commdb-quickstart.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("quickstart: cannot make a temporary directory");
            return "";
        }
        return pattern;
    }
    const fs::path dir = fs::absolute(given, error);
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir)) {
        std::cerr << "quickstart: " << given << " is not a usable directory\n";
        return "";
    }
    for (const char* name : {"zemdb.db", "topodb.db", "commdb.json"}) {
        if (fs::exists(dir / name)) {
            std::cerr << "quickstart: " << dir.string() << " already holds " << name
                      << "; give an empty directory\n";
            return "";
        }
    }
    return dir.string();
}

// The library reads this file at its first call: the sample as its zemdb
// server, and a log file so that the table below stays readable.
bool WriteConfiguration(const std::string& dir, const nlohmann::json& server,
                        const std::string& path) {
    const nlohmann::json config = {
        {"norv",
         {{"tm", {{"databaseparam", {{"tm_dbase", {{"dbname", "topodb"}}}}}}},
          {"zem", {{"databaseparam", {{"zem_dbase", {{"dbname", "zemdb"}}}}}}},
          {"common", {{"dbserver", {{"zemdb", server}}}}},
          {"commdb", {{"log", {{"file", dir + "/commdb.log"}}}}}}}};
    std::ofstream out(path);
    out << config.dump(2) << '\n';
    return static_cast<bool>(out);
}

// Empty database files for the kit to attach; it opens only files that exist.
bool CreateDatabaseFiles(const std::string& dir) {
    for (const char* name : kDatabases) {
        const std::string path = dir + "/" + name + ".db";
        sqlite3* db = nullptr;
        const int rc =
            sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
        if (rc != SQLITE_OK) {
            std::cerr << "quickstart: cannot create " << path << ": " << sqlite3_errstr(rc) << '\n';
        }
        sqlite3_close_v2(db);
        if (rc != SQLITE_OK) {
            return false;
        }
    }
    return true;
}

// Runs the schema and seed through the kit, which translates "zemdb..table"
// into the attached database files or the schemas.
bool LoadSample(const RWDBDatabase& database) {
    if (!database.isValid()) {
        std::cerr << "quickstart: cannot open the sample: " << database.status().message() << '\n';
        return false;
    }
    const RWDBConnection connection = database.connection();
    if (!connection.isValid()) {
        std::cerr << "quickstart: no connection: " << connection.status().message() << '\n';
        return false;
    }
    for (const char* script : {kZemdbSql, kTopodbSql, kSeedSql, kTopologySql, kAttributesSql}) {
        for (const std::string& statement : rwdb::SplitScript(script)) {
            const RWDBResult result = connection.executeSql(statement);
            if (!result.status().isValid()) {
                std::cerr << "quickstart: " << result.status().message() << " in:\n"
                          << statement << '\n';
                return false;
            }
        }
    }
    return true;
}

#ifdef COMMDB_QUICKSTART_WITH_POSTGRESQL

// host and port of "host[:port]"; a socket directory may carry a port too.
std::pair<std::string, std::string> SplitService(const std::string& service) {
    const std::size_t colon = service.rfind(':');
    if (colon == std::string::npos || colon + 1 == service.size() ||
        service.find_first_not_of("0123456789", colon + 1) != std::string::npos) {
        return {service, ""};
    }
    return {service.substr(0, colon), service.substr(colon + 1)};
}

// One libpq session as ADMIN, for what the kit does not do: databases, roles
// and grants.
class AdminSession {
  public:
    AdminSession(const Options& options, const std::string& database) {
        const auto [host, port] = SplitService(options.service);
        std::vector<const char*> keys = {"host", "user", "dbname"};
        std::vector<const char*> values = {host.c_str(), options.admin.c_str(), database.c_str()};
        if (!port.empty()) {
            keys.push_back("port");
            values.push_back(port.c_str());
        }
        keys.push_back(nullptr);
        values.push_back(nullptr);
        conn_ = PQconnectdbParams(keys.data(), values.data(), 0);
        if (PQstatus(conn_) != CONNECTION_OK) {
            error_ = PQerrorMessage(conn_);
        } else {
            PQsetNoticeReceiver(
                conn_, [](void*, const PGresult*) {}, nullptr);
        }
    }
    ~AdminSession() { PQfinish(conn_); }
    AdminSession(const AdminSession&) = delete;
    AdminSession& operator=(const AdminSession&) = delete;

    bool ok() const { return error_.empty(); }
    const std::string& error() const { return error_; }
    PGconn* conn() const { return conn_; }

    // Runs sql with its $1.. parameters; false (and error()) when it fails.
    // value: the first column of the first row, "" when there is none.
    bool Exec(const std::string& sql, const std::vector<std::string>& params = {},
              std::string* value = nullptr) {
        std::vector<const char*> texts;
        for (const std::string& param : params) {
            texts.push_back(param.c_str());
        }
        PGresult* result = PQexecParams(conn_, sql.c_str(), static_cast<int>(texts.size()), nullptr,
                                        texts.data(), nullptr, nullptr, 0);
        const ExecStatusType status = PQresultStatus(result);
        const bool done = status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
        if (!done) {
            error_ = PQresultErrorMessage(result);
        } else if (value != nullptr) {
            *value = PQntuples(result) > 0 ? PQgetvalue(result, 0, 0) : "";
        }
        PQclear(result);
        return done;
    }
    std::string Name(const std::string& name) const {
        char* quoted = PQescapeIdentifier(conn_, name.c_str(), name.size());
        const std::string text = quoted != nullptr ? quoted : "";
        PQfreemem(quoted);
        return text;
    }

  private:
    PGconn* conn_ = nullptr;
    std::string error_;
};

bool Fail(const std::string& what, const std::string& why) {
    std::cerr << "quickstart: " << what << ": " << why << '\n';
    return false;
}

// A fresh random password, as text.
std::string NewPassword() {
    unsigned char bytes[18];
    std::ifstream random("/dev/urandom", std::ios::binary);
    random.read(reinterpret_cast<char*>(bytes), sizeof bytes);
    static const char kDigits[] =
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_";
    std::string password;
    for (const unsigned char byte : bytes) {
        password += kDigits[byte % 64];
    }
    return random ? password : "";
}

// The password alone, in a file only its owner may read or write.
bool WritePasswordFile(const std::string& path, const std::string& password) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        return false;
    }
    const bool written = ::fchmod(fd, 0600) == 0 && ::write(fd, password.data(), password.size()) ==
                                                        static_cast<ssize_t>(password.size());
    return ::close(fd) == 0 && written;
}

// The database (made when missing), the two schemas with the sample in them,
// the reader role and its grants, and its password file.
bool LoadPostgres(const Options& options, const std::string& password_file) {
    {
        AdminSession server(options, "postgres");
        if (!server.ok()) {
            return Fail("cannot connect as " + options.admin, server.error());
        }
        std::string exists;
        if (!server.Exec("select 1 from pg_database where datname = $1", {options.database},
                         &exists)) {
            return Fail("cannot look for the database", server.error());
        }
        // C collation: names and DNs compare and sort by bytes.
        if (exists.empty() &&
            !server.Exec("create database " + server.Name(options.database) +
                         " template template0 encoding 'UTF8' lc_collate 'C' lc_ctype 'C'")) {
            return Fail("cannot create database " + options.database, server.error());
        }
    }
    AdminSession admin(options, options.database);
    if (!admin.ok()) {
        return Fail("cannot connect to " + options.database, admin.error());
    }
    for (const char* schema : kDatabases) {
        std::string exists;
        if (!admin.Exec("select 1 from pg_namespace where nspname = $1", {schema}, &exists)) {
            return Fail("cannot look for the schemas", admin.error());
        }
        if (!exists.empty()) {
            return Fail(options.database + " already has a schema " + schema,
                        "drop it (drop schema " + std::string(schema) +
                            " cascade) or name another database");
        }
        if (!admin.Exec("create schema " + std::string(schema))) {
            return Fail("cannot create schema " + std::string(schema), admin.error());
        }
    }
    if (!LoadSample(RWDBManager::database("postgresql", options.service, options.admin, "",
                                          options.database))) {
        return false;
    }

    const std::string password = NewPassword();
    char* verifier = password.empty() ? nullptr
                                      : PQencryptPasswordConn(admin.conn(), password.c_str(),
                                                              options.reader.c_str(), nullptr);
    if (verifier == nullptr) {
        return Fail("cannot make a password for " + options.reader, PQerrorMessage(admin.conn()));
    }
    char* literal = PQescapeLiteral(admin.conn(), verifier, std::strlen(verifier));
    PQfreemem(verifier);
    const std::string secret = literal != nullptr ? literal : "''";
    PQfreemem(literal);
    std::string super;
    if (!admin.Exec("select rolsuper::text from pg_roles where rolname = $1", {options.reader},
                    &super)) {
        return Fail("cannot look for role " + options.reader, admin.error());
    }
    if (super == "true") {
        return Fail(options.reader + " is a superuser", "name a role that may only read");
    }
    // Only the server's verifier of the password travels, never the password.
    const std::string role = admin.Name(options.reader);
    const std::string db = admin.Name(options.database);
    const std::vector<std::string> statements = {
        (super.empty() ? "create role " : "alter role ") + role + " login password " + secret,
        // The library's statements are selects; long id lists go through
        // session temporary tables, hence TEMPORARY.
        "grant connect, temporary on database " + db + " to " + role,
        "grant usage on schema zemdb, topodb to " + role,
        "grant select on all tables in schema zemdb, topodb to " + role,
        "alter default privileges in schema zemdb, topodb grant select on tables to " + role,
    };
    for (const std::string& statement : statements) {
        if (!admin.Exec(statement)) {
            return Fail("cannot set up role " + options.reader, admin.error());
        }
    }
    if (!WritePasswordFile(password_file, password)) {
        return Fail("cannot write " + password_file, std::strerror(errno));
    }
    return true;
}

// What a write as the reader gets: the server's refusal, first line.
std::string WriteRefusal(const Options& options, const std::string& password_file) {
    std::ifstream in(password_file);
    std::string password;
    std::getline(in, password);
    const RWDBDatabase database = RWDBManager::database("postgresql", options.reader_service,
                                                        options.reader, password, options.database);
    const RWDBConnection connection = database.connection();
    std::fill(password.begin(), password.end(), '\0');
    if (!connection.isValid()) {
        return "no connection: " + connection.status().message();
    }
    const RWDBResult result =
        connection.executeSql("insert into zemdb..tbl_Resource (dn) values ('NE=99')");
    if (result.status().isValid()) {
        return "";
    }
    const std::string message = result.status().message();
    return message.substr(0, message.find('\n'));
}

#endif  // COMMDB_QUICKSTART_WITH_POSTGRESQL

// One cell: the answer, "-" for no row, or the negative result code.
std::string Cell(int result, const std::string& value, bool& failed) {
    if (result < 0) {
        failed = true;
        return "error " + std::to_string(result);
    }
    return result > 0 ? value : "-";
}

// Asks the facade for each device and prints one row per device. False when a
// member failed.
bool PrintDevices(COskCommDBEngine& db, const std::vector<unsigned int>& devices) {
    std::vector<std::vector<std::string>> rows = {{"devid", "GetDevName", "GetDevIPByDevID",
                                                   "GetDevMACByDevID", "GetDevTypeName",
                                                   "GetDevVersionName"}};
    bool failed = false;
    for (const unsigned int devid : devices) {
        std::string name, ip, mac, type, version;
        const int r_name = db.GetDevName(devid, name);
        const int r_ip = db.GetDevIPByDevID(devid, ip);
        const int r_mac = db.GetDevMACByDevID(devid, mac);
        const int r_type = db.GetDevTypeName(devid, type);
        const int r_version = db.GetDevVersionName(devid, version);
        rows.push_back({std::to_string(devid), Cell(r_name, name, failed), Cell(r_ip, ip, failed),
                        Cell(r_mac, mac, failed), Cell(r_type, type, failed),
                        Cell(r_version, version, failed)});
    }
    std::vector<size_t> widths(rows[0].size(), 0);
    for (const auto& row : rows) {
        for (size_t c = 0; c < row.size(); ++c) {
            widths[c] = std::max(widths[c], row[c].size());
        }
    }
    for (size_t r = 0; r < rows.size(); ++r) {
        std::string line;
        for (size_t c = 0; c < rows[r].size(); ++c) {
            line += rows[r][c] + std::string(widths[c] - rows[r][c].size() + 2, ' ');
        }
        std::cout << line.substr(0, line.find_last_not_of(' ') + 1) << '\n';
        if (r == 0) {
            std::string rule;
            for (const size_t width : widths) {
                rule += std::string(width, '-') + "  ";
            }
            std::cout << rule.substr(0, rule.size() - 2) << '\n';
        }
    }
    return !failed;
}

// The submap tree of the main view, each submap or container followed by the
// device nodes it holds, indented by depth. False when a reader failed.
bool PrintTopology(COskCommDBEngine& db) {
    ViewStruct view;
    if (db.GetMainView(view) != 1) {
        std::cout << "GetMainView found no main view\n";
        return false;
    }
    // The marker asks for every submap and container below the root, holders
    // first; all is every record by id, for labels and holders.
    std::map<std::string, SubmapStruct> below;
    std::map<std::string, SubmapStruct> all;
    const int rc_tree =
        db.GetBulkSubmapAndContainerInfo({"BySubmapIDRecursive", view.strSubnetID}, below, all);
    std::list<NodeStruct> nodes;
    const int rc_nodes = db.GetBaseNode(COskCommDBEngine::TOPO_QUERY_BY_VIEW_ID,
                                        std::to_string(view.iViewID), nodes);
    if (rc_tree < 0 || rc_nodes < 0 || below.count(view.strSubnetID) == 0) {
        std::cout << "GetBulkSubmapAndContainerInfo: " << rc_tree << ", GetBaseNode: " << rc_nodes
                  << '\n';
        return false;
    }
    std::map<std::string, std::vector<const NodeStruct*>> held;
    for (const NodeStruct& node : nodes) {
        if (node.usLevel != 255) {  // containers are in the tree already
            held[node.strParentSubmapID].push_back(&node);
        }
    }
    const auto depth_of = [&all](std::string id) {
        int depth = 0;
        for (auto it = all.find(id); it != all.end() && it->second.strParentSubmapID != id;
             it = all.find(id)) {
            id = it->second.strParentSubmapID;
            ++depth;
        }
        return depth;
    };
    std::cout << "View " << view.iViewID << " \"" << view.strLabel
              << "\": its submaps and containers, each with the device nodes it holds:\n\n";
    std::list<std::string> order = below[view.strSubnetID].Path;
    order.push_front(view.strSubnetID);
    for (const std::string& id : order) {
        const SubmapStruct& submap = all[id];
        const std::string indent(static_cast<std::size_t>(depth_of(id)) * 4, ' ');
        std::cout << indent << id << "  " << submap.strLabel
                  << (submap.usFixFlag >= 1000 ? "  (container)" : "") << '\n';
        for (const NodeStruct* node : held[id]) {
            std::cout << indent << "    - " << node->strNodeID << "  " << node->strLabel
                      << "  device " << node->ulDevID
                      << (node->strDevIPAddr.empty() ? "" : "  " + node->strDevIPAddr) << '\n';
        }
    }
    return true;
}

// One resource with every attribute its definitions name. False when a member failed.
bool PrintResource(COskCommDBEngine& db, int iid) {
    std::map<int, SResAttrStatic> definitions;
    std::map<int, _SResProperty> resources;
    if (db.GetStaticAttrByResAttrGID({}, {}, definitions) < 0 ||
        db.GetResByIID({iid}, {}, resources, 1) != 1) {
        std::cout << "Resource " << iid << ": not read\n";
        return false;
    }
    const _SResProperty& resource = resources.begin()->second;
    std::cout << "Resource " << iid << " (GetResByIID, every attribute): " << resource.strDN << ", "
              << definitions.size() << " attribute definitions\n";
    // Stored attributes come in no particular order: by id, for a stable output.
    std::vector<SResAttrValue> attrs(resource.lstAttr.begin(), resource.lstAttr.end());
    std::stable_sort(attrs.begin(), attrs.end(),
                     [](const auto& a, const auto& b) { return a.iAttrID < b.iAttrID; });
    for (const SResAttrValue& attr : attrs) {
        const auto definition = definitions.find(attr.iAttrID);
        const std::string name =
            definition == definitions.end() ? "?" : definition->second.strColumn2;
        std::cout << "    " << attr.iAttrID << "  " << name << ": " << attr.strValue << '\n';
    }
    return true;
}

std::string DateTimeText(const _NORVSDateTime& t) {
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.iYear, t.iMonth, t.iDay,
                  t.iHour, t.iMinute, t.iSecond);
    return text;
}

// "last Sunday of March 02:00" and the like; the other rule types by their fields.
std::string RuleText(const _NORVDaylightTimeRule& rule) {
    static const char* const kMonths[] = {"January",   "February", "March",    "April",
                                          "May",       "June",     "July",     "August",
                                          "September", "October",  "November", "December"};
    static const char* const kDays[] = {"Monday", "Tuesday",  "Wednesday", "Thursday",
                                        "Friday", "Saturday", "Sunday"};
    static const char* const kWeeks[] = {"first", "second", "third", "fourth"};
    char clock[8];
    std::snprintf(clock, sizeof clock, "%02d:%02d", rule.iHour % 100, rule.iMinute % 100);
    const bool named = rule.iMonth >= 1 && rule.iMonth <= 12 && rule.iDayOfWeek >= 1 &&
                       rule.iDayOfWeek <= 7 &&
                       (rule.iWeek == -1 || (rule.iWeek >= 1 && rule.iWeek <= 4));
    if (rule.iRuleType != 1 || !named) {
        return "month " + std::to_string(rule.iMonth) + " day " + std::to_string(rule.iDay) + " " +
               clock;
    }
    return std::string(rule.iWeek == -1 ? "last" : kWeeks[rule.iWeek - 1]) + " " +
           kDays[rule.iDayOfWeek - 1] + " of " + kMonths[rule.iMonth - 1] + " " + clock;
}

// One device's zone and its wall clock now. False when a member failed.
bool PrintZone(COskCommDBEngine& db, unsigned int devid) {
    CZoneInfo zone;
    _NORVSDateTime utc;
    _NORVSDateTime local;
    if (db.GetZoneInfo(devid, zone) != 1 || !CNorvTime::GetTickCount().GetGmtAsNORVSDateTime(utc) ||
        !db.UTCTimeToLocalTimeByDevID(devid, utc, local)) {
        std::cout << "Device " << devid << ": no zone or no conversion\n";
        return false;
    }
    const int offset = zone.m_nGMTOffset < 0 ? -zone.m_nGMTOffset : zone.m_nGMTOffset;
    char gmt[16];
    std::snprintf(gmt, sizeof gmt, "UTC%c%02d:%02d", zone.m_nGMTOffset < 0 ? '-' : '+', offset / 60,
                  offset % 60);
    std::cout << "Device " << devid << "'s zone (GetZoneInfo): " << zone.m_strZoneName << ", "
              << gmt;
    if (zone.m_nDSTOffset != 0) {
        std::cout << ",\n    summer time +" << zone.m_nDSTOffset << " min from the "
                  << RuleText(zone.m_stStartRule) << " to the " << RuleText(zone.m_stEndRule);
    }
    std::cout << "\nNow (UTCTimeToLocalTimeByDevID): " << DateTimeText(utc) << " UTC is "
              << DateTimeText(local) << " on device " << devid << '\n';
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    Options options;
    if (!ParseOptions(argc, argv, options)) {
        std::cerr << "usage: quickstart [DIRECTORY]\n"
                     "       quickstart --postgresql HOST[:PORT] DATABASE ADMIN [--reader ROLE]\n"
                     "                  [--reader-service HOST[:PORT]] [DIRECTORY]\n";
        return 2;
    }
#ifndef COMMDB_QUICKSTART_WITH_POSTGRESQL
    if (options.postgresql) {
        std::cerr << "quickstart: this build has no PostgreSQL backend\n";
        return 2;
    }
#endif
    const std::string dir = PrepareDirectory(options.directory);
    if (dir.empty()) {
        return 2;
    }
    // The settings are read at the library's first call, so this comes first.
    const std::string config = dir + "/commdb.json";
    const std::string password_file = dir + "/db-password";
    nlohmann::json server = {
        {"lib", "sqlite"}, {"serviceName", dir}, {"dbInfo", "zemdb"}, {"user", ""}, {"type", ""}};
    if (options.postgresql) {
        server = {{"lib", "postgresql"},           {"serviceName", options.reader_service},
                  {"dbInfo", options.database},    {"user", options.reader},
                  {"passwordFile", password_file}, {"type", ""}};
    }
    if (!WriteConfiguration(dir, server, config) ||
        setenv("COMMDB_CONFIG", config.c_str(), 1) != 0) {
        std::cerr << "quickstart: cannot write " << config << '\n';
        return 2;
    }
#ifdef COMMDB_QUICKSTART_WITH_POSTGRESQL
    if (options.postgresql) {
        if (!LoadPostgres(options, password_file)) {
            return 2;
        }
        std::cout << "Sample management database: PostgreSQL database " << options.database
                  << " at " << options.service << " (schemas zemdb, topodb)\n"
                  << "Read as:                    role " << options.reader << " from "
                  << options.reader_service << ", password in " << password_file << '\n';
    }
#endif
    if (!options.postgresql) {
        if (!CreateDatabaseFiles(dir) ||
            !LoadSample(RWDBManager::database("sqlite", dir, "", "", "zemdb"))) {
            return 2;
        }
        std::cout << "Sample management database: " << dir << " (zemdb.db, topodb.db)\n";
    }
    std::cout << "Configuration:              " << config << "\n\n"
              << "What COskCommDBEngine::Instance(\"Quickstart\") answers (- : no row):\n\n";

    COskCommDBEngine* db = COskCommDBEngine::Instance("Quickstart");
    bool ok = PrintDevices(*db, {1, 2, 3, 4, 5, 4294967295u});
    std::cout << '\n';
    ok = PrintTopology(*db) && ok;
    std::cout << '\n';
    ok = PrintResource(*db, 1001) && ok;
    std::cout << '\n';
    ok = PrintZone(*db, 1) && ok;
    COskCommDBEngine::Destroy();

    std::cout << '\n';
    if (!ok) {
        std::cout << "Some lookups failed; the library's log is " << dir << "/commdb.log\n";
        return 1;
    }
    std::cout << "Device 3's version text is \"7x\", not a number, so it names no catalogue "
                 "row;\ndevice 4 does not exist; device 5 has no attributes; 4294967295 is "
                 "stored as -1.\n";
#ifdef COMMDB_QUICKSTART_WITH_POSTGRESQL
    if (options.postgresql) {
        const std::string refusal = WriteRefusal(options, password_file);
        if (refusal.empty()) {
            std::cout << "The role " << options.reader << " could write: it is not read-only!\n";
            return 1;
        }
        std::cout << "A write as " << options.reader << " is refused (" << refusal << ").\n";
    }
#endif
    std::cout << "The library's log is " << dir << "/commdb.log\n";
    return 0;
}
