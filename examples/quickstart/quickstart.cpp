// The quickstart: builds a small sample management database on SQLite, points
// the library at it through a configuration file, and prints what the facade
// answers about a few of its devices, the map of its main view and one
// device's time zone.
//
//   quickstart [directory]
//
// The sample goes into the directory (made when missing; it must not hold a
// sample already) or into a fresh one under $TMPDIR or /tmp. It is kept, with
// the configuration and the library's log, for a look afterwards.
#include <sqlite3.h>
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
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
#include "rwdb/rwdb.h"
#include "rwdb/script.h"
#include "sample_sql.h"
#include "zone_info.h"

namespace fs = std::filesystem;

namespace {

const char* const kDatabases[] = {"zemdb", "topodb"};

// The directory to build the sample in; empty (with a message) when unusable.
std::string PrepareDirectory(int argc, char** argv) {
    std::error_code error;
    if (argc < 2) {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/commdb-quickstart.XXXXXX";
        if (mkdtemp(pattern.data()) == nullptr) {
            std::perror("quickstart: cannot make a temporary directory");
            return "";
        }
        return pattern;
    }
    const fs::path dir = fs::absolute(argv[1], error);
    fs::create_directories(dir, error);
    if (error || !fs::is_directory(dir)) {
        std::cerr << "quickstart: " << argv[1] << " is not a usable directory\n";
        return "";
    }
    for (const char* name : kDatabases) {
        if (fs::exists(dir / (std::string(name) + ".db"))) {
            std::cerr << "quickstart: " << dir.string() << " already holds " << name
                      << ".db; give an empty directory\n";
            return "";
        }
    }
    return dir.string();
}

// The library reads this file at its first call: the sample as its zemdb
// server, and a log file so that the table below stays readable.
bool WriteConfiguration(const std::string& dir, const std::string& path) {
    const nlohmann::json config = {
        {"norv",
         {{"tm", {{"databaseparam", {{"tm_dbase", {{"dbname", "topodb"}}}}}}},
          {"zem", {{"databaseparam", {{"zem_dbase", {{"dbname", "zemdb"}}}}}}},
          {"common",
           {{"dbserver",
             {{"zemdb",
               {{"lib", "sqlite"},
                {"serviceName", dir},
                {"dbInfo", "zemdb"},
                {"user", ""},
                {"type", ""}}}}}}},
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
// into the attached database files.
bool LoadSample(const std::string& dir) {
    const RWDBDatabase database = RWDBManager::database("sqlite", dir, "", "", "zemdb");
    if (!database.isValid()) {
        std::cerr << "quickstart: cannot open the sample: " << database.status().message() << '\n';
        return false;
    }
    const RWDBConnection connection = database.connection();
    if (!connection.isValid()) {
        std::cerr << "quickstart: no connection: " << connection.status().message() << '\n';
        return false;
    }
    for (const char* script : {kZemdbSql, kTopodbSql, kSeedSql, kTopologySql}) {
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
    const std::string dir = PrepareDirectory(argc, argv);
    if (dir.empty()) {
        return 2;
    }
    // The settings are read at the library's first call, so this comes first.
    const std::string config = dir + "/commdb.json";
    if (!WriteConfiguration(dir, config) || setenv("COMMDB_CONFIG", config.c_str(), 1) != 0) {
        std::cerr << "quickstart: cannot write " << config << '\n';
        return 2;
    }
    if (!CreateDatabaseFiles(dir) || !LoadSample(dir)) {
        return 2;
    }
    std::cout << "Sample management database: " << dir << " (zemdb.db, topodb.db)\n"
              << "Configuration:              " << config << "\n\n"
              << "What COskCommDBEngine::Instance(\"Quickstart\") answers (- : no row):\n\n";

    COskCommDBEngine* db = COskCommDBEngine::Instance("Quickstart");
    bool ok = PrintDevices(*db, {1, 2, 3, 4, 5, 4294967295u});
    std::cout << '\n';
    ok = PrintTopology(*db) && ok;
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
                 "stored as -1.\nThe library's log is "
              << dir << "/commdb.log\n";
    return 0;
}
