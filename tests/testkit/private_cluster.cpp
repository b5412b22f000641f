/*
 * Runs a separate PostgreSQL server in a temp directory through a script, takes the connection
 * details from the script's output, and freezes or wakes the server's processes with signals. Stop
 * notes the processes it froze in stopped_ and Continue works from that list. The destructor calls
 * Continue before the stop command, because a frozen process cannot act on a request to shut down.
 */
#include "testkit/private_cluster.h"

#include <dirent.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace commdb::test {
namespace {

// The value of NAME=value in the line scripts/pg prints.
std::string Exported(const std::string& line, const std::string& name) {
    const size_t at = line.find(name + "=");
    if (at == std::string::npos) {
        return "";
    }
    const size_t begin = at + name.size() + 1;
    // The value ends at the next blank: in "COMMDB_TEST_PG_HOST=/tmp/x COMMDB_TEST_PG_PORT=5433"
    // the host begins at 20, the blank is at 26, and 6 characters are taken.
    return line.substr(begin, line.find(' ', begin) - begin);
}

}  // namespace

PrivateCluster::PrivateCluster(const std::string& scripts_pg) : scripts_pg_(scripts_pg) {
    char pattern[] = "/tmp/commdb-stopped-pg.XXXXXX";
    if (mkdtemp(pattern) == nullptr) {
        throw std::runtime_error("PrivateCluster: mkdtemp failed");
    }
    dir_ = pattern;
    // Error output is merged in so that the exception below can show why the start failed.
    const std::string command = scripts_pg_ + " start " + dir_ + " 2>&1";
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        while (fgets(buffer, sizeof buffer, pipe) != nullptr) {
            output += buffer;
        }
        pclose(pipe);
    }
    const std::string host = Exported(output, "COMMDB_TEST_PG_HOST");
    const std::string port = Exported(output, "COMMDB_TEST_PG_PORT");
    if (host.empty() || port.empty()) {
        // The destructor does not run when the constructor throws, so the stop command has to be
        // given here.
        [[maybe_unused]] const int rc = std::system((scripts_pg_ + " stop " + dir_).c_str());
        throw std::runtime_error("PrivateCluster: scripts/pg start failed: " + output);
    }
    info_ = {"postgresql", host + ":" + port, "postgres", "", "postgres"};
}

PrivateCluster::~PrivateCluster() {
    Continue();
    [[maybe_unused]] const int rc =
        std::system((scripts_pg_ + " stop " + dir_ + " >/dev/null 2>&1").c_str());
}

std::vector<pid_t> PrivateCluster::Processes() const {
    std::vector<pid_t> pids;
    // The file's first line is the main server process id. Without a readable one the list stays
    // empty and Stop freezes nothing.
    std::ifstream pid_file(dir_ + "/data/postmaster.pid");
    long postmaster = 0;
    if (!(pid_file >> postmaster) || postmaster <= 0) {
        return pids;
    }
    pids.push_back(static_cast<pid_t>(postmaster));
    DIR* proc = opendir("/proc");
    while (const dirent* entry = proc ? readdir(proc) : nullptr) {
        // atol gives 0 for entries such as self or meminfo, which leaves the process directories.
        const long pid = std::atol(entry->d_name);
        if (pid <= 0) {
            continue;
        }
        // /proc/<pid>/stat: pid (comm) state ppid ...; comm may hold blanks.
        std::ifstream stat_file(std::string("/proc/") + entry->d_name + "/stat");
        std::string stat((std::istreambuf_iterator<char>(stat_file)), {});
        // Searching from the end copes with a ')' inside comm: "812 (a) b) S 800" leaves " S 800",
        // so the parent is 800. A process that has just gone gives no text and is skipped.
        const size_t close = stat.rfind(')');
        std::istringstream rest(close == std::string::npos ? "" : stat.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent && parent == postmaster) {
            pids.push_back(static_cast<pid_t>(pid));
        }
    }
    if (proc != nullptr) {
        closedir(proc);
    }
    return pids;
}

void PrivateCluster::Stop() {
    // The server first, so that it starts nothing more meanwhile.
    for (const pid_t pid : Processes()) {
        // A process that exited since the scan cannot be signalled and is not noted.
        if (kill(pid, SIGSTOP) == 0) {
            stopped_.push_back(pid);
        }
    }
}

void PrivateCluster::Continue() {
    // The reverse of the order in Stop, so the server itself wakes last. Clearing the list makes a
    // second call do nothing.
    for (auto it = stopped_.rbegin(); it != stopped_.rend(); ++it) {
        kill(*it, SIGCONT);
    }
    stopped_.clear();
}

}  // namespace commdb::test
