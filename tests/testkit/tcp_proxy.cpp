/*
 * Relays bytes between clients and a local server on one background thread, which alone holds the
 * open relays. Other threads steer it through the atomics mode_ and stop_, and write a byte to the
 * wake_ pipe to cut its poll short. A round of Run reads the mode, polls, and then deals with a
 * wake-up, or else with relay data and after that a new connection. While hanging, open relays are
 * left out of the poll, so their bytes wait in the kernel until forwarding resumes.
 */
#include "testkit/tcp_proxy.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace commdb::test {
namespace {

sockaddr_in Loopback(int port) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

int ConnectUpstream(int port) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_in address = Loopback(port);
    if (fd >= 0 && connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    // This is also -1 when socket failed, so callers check for a negative value in both cases.
    return fd;
}

// Copies what one side has to the other; false when either side is done.
bool Pump(int from, int to) {
    char buffer[16384];
    const ssize_t got = read(from, buffer, sizeof buffer);
    // Zero means the peer has finished sending, and a negative value is an error. Either one ends
    // the whole relay, both directions included.
    if (got <= 0) {
        return false;
    }
    for (ssize_t sent = 0; sent < got;) {
        // write may take less than it is offered: with 10000 bytes read and 6000 taken, the next
        // pass offers the remaining 4000.
        const ssize_t n = write(to, buffer + sent, static_cast<size_t>(got - sent));
        if (n <= 0) {
            return false;
        }
        sent += n;
    }
    return true;
}

struct Relay {
    int client;
    int server;  // -1 while hung before reaching the server
};

}  // namespace

TcpProxy::TcpProxy(int upstream_port) : upstream_port_(upstream_port) {
    listener_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Port 0 lets the kernel pick a free port, and getsockname then puts the chosen one into
    // address.
    sockaddr_in address = Loopback(0);
    socklen_t length = sizeof address;
    // The pipe is non-blocking at both ends: the drain loop in Run has to stop once it is empty,
    // and Wake must not wait when it is full.
    if (listener_ < 0 ||
        bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 64) != 0 ||
        getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        pipe2(wake_, O_CLOEXEC | O_NONBLOCK) != 0) {
        throw std::runtime_error("TcpProxy: cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
    // Started last, because Run uses the listener and the pipe straight away.
    thread_ = std::thread([this] { Run(); });
}

TcpProxy::~TcpProxy() {
    // The flag is set before the wake-up so that the loop finds it. The descriptors are closed
    // after the join, since Run uses them until it returns.
    stop_.store(true);
    Wake();
    thread_.join();
    close(listener_);
    close(wake_[0]);
    close(wake_[1]);
}

void TcpProxy::SetMode(Mode mode) {
    // Stored before the byte is written, so that the round it sets off sees the new mode.
    mode_.store(mode);
    Wake();
}

void TcpProxy::Wake() {
    const char byte = 1;
    // A failed write to a full pipe can be ignored, as the bytes already in it wake the poll just
    // the same.
    [[maybe_unused]] const ssize_t ignored = write(wake_[1], &byte, 1);
}

void TcpProxy::Run() {
    std::vector<Relay> relays;
    auto close_all = [&] {
        for (const Relay& relay : relays) {
            close(relay.client);
            if (relay.server >= 0) {
                close(relay.server);
            }
        }
        relays.clear();
    };
    while (!stop_.load()) {
        // Read once per round, so that the poll list and the code that indexes it agree even if
        // SetMode is called in between.
        const Mode mode = mode_.load();
        if (mode == Mode::kDrop) {
            close_all();
        }
        // Slots 0 and 1 are fixed, and relay i has its client at 2 + 2i and its server at 3 + 2i:
        // relay 1 uses 4 and 5.
        std::vector<pollfd> fds = {{listener_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
        if (mode == Mode::kForward) {
            for (const Relay& relay : relays) {
                fds.push_back({relay.client, POLLIN, 0});
                // A server of -1 still takes a slot, which poll ignores, so the numbering holds.
                fds.push_back({relay.server, POLLIN, 0});
            }
        }
        if (poll(fds.data(), fds.size(), 1000) <= 0) {
            continue;
        }
        // Comes before the relays because the other results were gathered under the earlier mode.
        // Skipping them loses nothing: poll reports data that is still unread again in the next
        // round.
        if (fds[1].revents != 0) {
            char drain[64];
            while (read(wake_[0], drain, sizeof drain) > 0) {
            }
            if (mode_.load() == Mode::kForward) {
                // Accepted while hung: they never reached the server.
                std::vector<Relay> kept;
                for (const Relay& relay : relays) {
                    if (relay.server < 0) {
                        close(relay.client);
                    } else {
                        kept.push_back(relay);
                    }
                }
                relays.swap(kept);
            }
            continue;  // the mode may have changed: look again
        }
        if (mode == Mode::kForward) {
            std::vector<Relay> kept;
            for (size_t i = 0; i < relays.size(); ++i) {
                const Relay relay = relays[i];
                bool alive = true;
                if (relay.server < 0) {
                    alive = false;  // accepted while hung; it never reached the server
                } else {
                    if (fds[2 + 2 * i].revents != 0) {
                        alive = Pump(relay.client, relay.server);
                    }
                    if (alive && fds[3 + 2 * i].revents != 0) {
                        alive = Pump(relay.server, relay.client);
                    }
                }
                if (alive) {
                    kept.push_back(relay);
                } else {
                    close(relay.client);
                    if (relay.server >= 0) {
                        close(relay.server);
                    }
                }
            }
            relays.swap(kept);
        }
        // Comes after the relay loop, because a relay added sooner would have no slot in this
        // round's fds.
        if (fds[0].revents != 0) {
            const int client = accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0) {
                continue;
            }
            if (mode == Mode::kDrop) {
                close(client);
            } else if (mode == Mode::kHang) {
                relays.push_back({client, -1});
            } else {
                const int server = ConnectUpstream(upstream_port_);
                if (server < 0) {
                    close(client);
                } else {
                    relays.push_back({client, server});
                }
            }
        }
    }
    close_all();
}

}  // namespace commdb::test
