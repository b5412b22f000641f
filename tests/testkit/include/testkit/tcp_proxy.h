// A loopback TCP relay in front of a server, for fault tests: it forwards,
// hangs (accepts and stays silent, and stalls every open relay: a server that
// accepts but never answers), or drops (closes every relay and every new
// connection at once: a server that went away).
#pragma once

#include <atomic>
#include <mutex>
#include <thread>

namespace commdb::test {

class TcpProxy {
  public:
    enum class Mode { kForward, kHang, kDrop };

    // Listens on 127.0.0.1 (a free port) and relays to 127.0.0.1:upstream_port.
    // Throws std::runtime_error when it cannot listen.
    explicit TcpProxy(int upstream_port);
    ~TcpProxy();
    TcpProxy(const TcpProxy&) = delete;
    TcpProxy& operator=(const TcpProxy&) = delete;

    int port() const { return port_; }
    // Takes effect at once, for open relays too. Thread-safe.
    void SetMode(Mode mode);

  private:
    void Run();
    void Wake();

    int upstream_port_;
    int port_ = 0;
    int listener_ = -1;
    int wake_[2] = {-1, -1};
    std::atomic<Mode> mode_{Mode::kForward};
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

}  // namespace commdb::test
