#pragma once

// A TCP relay on the loopback that holds every chunk for a fixed delay in each
// direction, so a server on this machine answers as one a network away would.
// Bandwidth is not limited: chunks queue up, each leaving its delay after it
// arrived.
#include <arpa/inet.h>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace kelu::bench {

class DelayProxy {
public:
    // Relays to 127.0.0.1:targetPort; listens on a free loopback port.
    DelayProxy(int targetPort, std::chrono::microseconds delay)
        : target_(targetPort), delay_(delay) {
        listener_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a.sin_port = 0;
        ::bind(listener_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        ::listen(listener_, 16);
        socklen_t len = sizeof a;
        ::getsockname(listener_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        std::thread([this] { acceptLoop(); }).detach();
    }
    // The relay lives as long as the program: its threads end with it.
    DelayProxy(const DelayProxy&) = delete;
    DelayProxy& operator=(const DelayProxy&) = delete;

    int port() const { return port_; }

private:
    struct Chunk {
        std::chrono::steady_clock::time_point due;
        std::string bytes; // empty: the sender closed
    };
    struct Lane {
        std::mutex m;
        std::condition_variable cv;
        std::deque<Chunk> chunks;
    };

    static void noDelay(int fd) {
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    void acceptLoop() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            const int server = ::socket(AF_INET, SOCK_STREAM, 0);
            sockaddr_in a{};
            a.sin_family = AF_INET;
            a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            a.sin_port = htons(std::uint16_t(target_));
            if (::connect(server, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
                ::close(client);
                ::close(server);
                continue;
            }
            noDelay(client);
            noDelay(server);
            relay(client, server);
            relay(server, client);
        }
    }

    // One direction: a reader stamps chunks, a writer sends each when due.
    void relay(int from, int to) {
        auto lane = std::make_shared<Lane>();
        const auto delay = delay_;
        std::thread([lane, from, delay] {
            std::vector<char> buf(64 * 1024);
            for (;;) {
                const ssize_t n = ::recv(from, buf.data(), buf.size(), 0);
                Chunk c{std::chrono::steady_clock::now() + delay,
                        n > 0 ? std::string(buf.data(), std::size_t(n)) : std::string()};
                {
                    std::lock_guard<std::mutex> lock(lane->m);
                    lane->chunks.push_back(std::move(c));
                }
                lane->cv.notify_one();
                if (n <= 0) return;
            }
        }).detach();
        std::thread([lane, to] {
            for (;;) {
                Chunk c;
                {
                    std::unique_lock<std::mutex> lock(lane->m);
                    lane->cv.wait(lock, [&] { return !lane->chunks.empty(); });
                    c = std::move(lane->chunks.front());
                    lane->chunks.pop_front();
                }
                std::this_thread::sleep_until(c.due);
                if (c.bytes.empty()) {
                    ::shutdown(to, SHUT_WR);
                    return;
                }
                std::size_t sent = 0;
                while (sent < c.bytes.size()) {
                    const ssize_t n =
                        ::send(to, c.bytes.data() + sent, c.bytes.size() - sent, MSG_NOSIGNAL);
                    if (n <= 0) return;
                    sent += std::size_t(n);
                }
            }
        }).detach();
    }

    int target_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int port_ = 0;
};

} // namespace kelu::bench
