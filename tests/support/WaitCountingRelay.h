#pragma once

// A TCP relay on the loopback in front of a PostgreSQL server that counts
// the times a client stops to wait for the server: each simple query and
// each sync of the extended protocol (a pipeline's end, a lone prepare)
// waits for its answer. Only the client's side is read.
#include "tests/support/LoopbackSockets.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kelu::test {

class WaitCountingRelay {
public:
    explicit WaitCountingRelay(int targetPort) : state_(std::make_shared<State>()) {
        state_->listener = listenOnLoopback(&port_);
        std::thread([state = state_, targetPort] {
            for (;;) {
                const int client = ::accept(state->listener, nullptr, nullptr);
                if (client < 0) return;
                const int server = connectToLoopback(targetPort);
                if (server < 0) {
                    ::close(client);
                    continue;
                }
                sendAtOnce(client);
                sendAtOnce(server);
                auto link = std::make_shared<Link>(client, server);
                std::thread([state, link] { pass(*state, *link, true); }).detach();
                std::thread([state, link] { pass(*state, *link, false); }).detach();
            }
        }).detach();
    }
    ~WaitCountingRelay() { ::shutdown(state_->listener, SHUT_RDWR); }
    WaitCountingRelay(const WaitCountingRelay&) = delete;
    WaitCountingRelay& operator=(const WaitCountingRelay&) = delete;

    int port() const { return port_; }
    // Waits counted since the last call. Answers are read before the next
    // message goes, so every wait counted has been sent by the time the
    // client returns.
    int takeWaits() { return state_->waits.exchange(0); }

private:
    // Both ends of one relayed connection, closed once neither direction uses them.
    struct Link {
        int client;
        int server;
        Link(int c, int s) : client(c), server(s) {}
        ~Link() {
            ::close(client);
            ::close(server);
        }
    };
    struct State {
        std::atomic<int> waits{0};
        int listener = -1;
        ~State() { ::close(listener); }
    };

    static std::uint32_t be32(const std::string& b, std::size_t at) {
        return std::uint32_t(std::uint8_t(b[at])) << 24 |
               std::uint32_t(std::uint8_t(b[at + 1])) << 16 |
               std::uint32_t(std::uint8_t(b[at + 2])) << 8 | std::uint32_t(std::uint8_t(b[at + 3]));
    }

    static void pass(State& state, const Link& link, bool fromClient) {
        const int from = fromClient ? link.client : link.server;
        const int to = fromClient ? link.server : link.client;
        std::vector<char> buf(64 * 1024);
        std::string pending;  // the client's bytes not yet parsed into messages
        bool started = false; // past the startup packet, messages carry a type
        for (;;) {
            const ssize_t n = ::recv(from, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            if (fromClient) {
                pending.append(buf.data(), std::size_t(n));
                std::size_t at = 0;
                for (;;) {
                    const std::size_t head = started ? 1 : 0;
                    if (pending.size() - at < head + 4) break;
                    const std::size_t length = be32(pending, at + head);
                    if (pending.size() - at < head + length) break;
                    if (!started) {
                        // An SSL or GSS request comes before the startup packet.
                        const std::uint32_t code = be32(pending, at + 4);
                        started = code != 80877103 && code != 80877104;
                    } else if (pending[at] == 'Q' || pending[at] == 'S') {
                        ++state.waits;
                    }
                    at += head + length;
                }
                pending.erase(0, at);
            }
            if (!sendAll(to, std::string(buf.data(), std::size_t(n)))) break;
        }
        ::shutdown(link.client, SHUT_RDWR);
        ::shutdown(link.server, SHUT_RDWR);
    }

    std::shared_ptr<State> state_;
    int port_ = 0;
};

} // namespace kelu::test
