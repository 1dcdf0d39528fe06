#pragma once

// A TCP relay on the loopback that holds every chunk for a fixed delay in each
// direction, so a server on this machine answers as one a network away would.
// Bandwidth is not limited: chunks queue up, each leaving its delay after it
// arrived.
#include "tests/support/LoopbackSockets.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <pthread.h>
#include <sched.h>
#include <string>
#include <sys/prctl.h>
#include <thread>
#include <vector>

namespace kelu::bench {

class DelayProxy {
public:
    // Relays to 127.0.0.1:targetPort; listens on a free loopback port.
    DelayProxy(int targetPort, std::chrono::microseconds delay)
        : target_(targetPort), delay_(delay) {
        listener_ = kelu::test::listenOnLoopback(&port_);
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

    void acceptLoop() {
        for (;;) {
            const int client = ::accept(listener_, nullptr, nullptr);
            if (client < 0) return;
            const int server = kelu::test::connectToLoopback(target_);
            if (server < 0) {
                ::close(client);
                continue;
            }
            kelu::test::sendAtOnce(client);
            kelu::test::sendAtOnce(server);
            relay(client, server);
            relay(server, client);
        }
    }

    // One direction: a reader stamps chunks, a writer sends each when due.
    void relay(int from, int to) {
        auto lane = std::make_shared<Lane>();
        const auto delay = delay_;
        std::thread([lane, from, delay] {
            aheadOfPrograms();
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
            // A sleep ends up to the timer slack (50 us by default) late: every
            // hop would take that much longer than the delay, and a program
            // waiting twice would pay it twice as often.
            ::prctl(PR_SET_TIMERSLACK, 1UL);
            aheadOfPrograms();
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
                if (!kelu::test::sendAll(to, c.bytes)) return;
            }
        }).detach();
    }

    // A network carries what was sent however busy the sender is: a relay
    // thread waiting for a processor the program holds (a core it shares with
    // the benchmark) would hold the bytes back until the program waits. Where
    // the system allows it, the relay's threads come before ordinary ones.
    static void aheadOfPrograms() {
        sched_param p{};
        p.sched_priority = 1;
        ::pthread_setschedparam(::pthread_self(), SCHED_FIFO, &p);
    }

    int target_;
    std::chrono::microseconds delay_;
    int listener_ = -1;
    int port_ = 0;
};

} // namespace kelu::bench
