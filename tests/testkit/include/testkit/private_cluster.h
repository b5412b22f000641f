// A PostgreSQL cluster of one test's own (started with scripts/pg), so that
// the test may stop the whole server with SIGSTOP, the way a hung host looks,
// without touching the cluster other tests share.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "testkit/backend.h"

namespace commdb::test {

class PrivateCluster {
  public:
    // scripts_pg: the path of scripts/pg. Throws std::runtime_error when the
    // cluster cannot be started.
    explicit PrivateCluster(const std::string& scripts_pg);
    ~PrivateCluster();  // resumes the server if stopped, then removes it
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    // lib "postgresql", the socket directory and port, user and database
    // "postgres" (no password on the socket).
    const ServerInfo& info() const { return info_; }
    // SIGSTOP to the server and every process it started; Continue undoes it.
    void Stop();
    void Continue();

  private:
    std::vector<pid_t> Processes() const;

    std::string scripts_pg_;
    std::string dir_;
    ServerInfo info_;
    std::vector<pid_t> stopped_;
};

}  // namespace commdb::test
