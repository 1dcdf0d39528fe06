#pragma once

// A TCP relay on the loopback in front of a PostgreSQL server that can break
// the link at the COMMIT of a client's write transaction, as a network failing at the worst moment
// would: after passing it on (the server commits, its answer never reaches
// the client) or before (the server never sees it). A cut is made once;
// connections opened afterwards are relayed whole, unless the server is to
// look unreachable from then on.
#include "tests/support/LoopbackSockets.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kelu::test {

class CommitCutRelay {
public:
    enum class Cut { None, AfterCommit, BeforeCommit };

    // Relays to 127.0.0.1:targetPort; listens on a free loopback port.
    explicit CommitCutRelay(int targetPort) : state_(std::make_shared<State>()) {
        state_->target = targetPort;
        state_->listener = listenOnLoopback(&port_);
        std::thread([state = state_] { acceptLoop(state); }).detach();
    }
    ~CommitCutRelay() {
        ::shutdown(state_->listener, SHUT_RDWR);
        std::lock_guard<std::mutex> lock(state_->m);
        for (const auto& weak : state_->pairs)
            if (auto pair = weak.lock()) pair->cut();
    }
    CommitCutRelay(const CommitCutRelay&) = delete;
    CommitCutRelay& operator=(const CommitCutRelay&) = delete;

    int port() const { return port_; }
    // The next COMMIT any client sends breaks its link as told; with
    // thenUnreachable, no connection is relayed after the cut.
    void cutAtNextCommit(Cut how, bool thenUnreachable = false) {
        state_->unreachableAfterCut = thenUnreachable;
        state_->made = false;
        state_->cut = how;
    }
    bool cutMade() const { return state_->made; }
    // Whether the commit cut was sent in a pipeline, after statements not
    // yet answered.
    bool cutCommitWasPipelined() const { return state_->pipelined; }
    // The server is reached again, as when it is back after an outage.
    void reachAgain() { state_->unreachableAfterCut = false; }
    // The next n links that ask what became of a transaction break before
    // the question reaches the server, as a server restarting then would.
    void breakLookups(int n) { state_->breakLookups = n; }
    // The next link that asks gets its answer, and then the server goes
    // away: the link breaks and no connection is relayed until reachAgain().
    void goAwayAfterLookup() { state_->awayAfterLookup = true; }

private:
    struct Pair {
        int client;
        int server;
        std::atomic<bool> swallowAnswers{false};
        std::atomic<bool> endAfterAnswer{false};
        bool writing = false; // a transaction begun for writing is open
        Pair(int c, int s) : client(c), server(s) {}
        ~Pair() {
            ::close(client);
            ::close(server);
        }
        void cut() {
            ::shutdown(client, SHUT_RDWR);
            ::shutdown(server, SHUT_RDWR);
        }
    };
    struct State {
        std::mutex m;
        std::vector<std::weak_ptr<Pair>> pairs;
        std::atomic<Cut> cut{Cut::None};
        std::atomic<bool> made{false};
        std::atomic<bool> pipelined{false};
        std::atomic<bool> unreachableAfterCut{false};
        std::atomic<int> breakLookups{0};
        std::atomic<bool> awayAfterLookup{false};
        int listener = -1;
        int target = 0;
        ~State() { ::close(listener); }
    };

    // The query message libpq sends for PQexec(conn, "commit")...
    static const std::string& commitMessage() {
        static const std::string bytes("Q\0\0\0\x0b"
                                       "commit\0",
                                       12);
        return bytes;
    }
    // ...and the parse message of a commit sent in a pipeline.
    static const std::string& pipelinedCommit() {
        static const std::string bytes("P\0\0\0\x0e\0"
                                       "commit\0",
                                       13);
        return bytes;
    }
    // The server's "ready" after the commit's answer, in either way of sending it.
    static const std::string& readyMessage() {
        static const std::string bytes("Z\0\0\0\x05", 5);
        return bytes;
    }

    static void acceptLoop(std::shared_ptr<State> state) {
        for (;;) {
            const int client = ::accept(state->listener, nullptr, nullptr);
            if (client < 0) return;
            const int server =
                state->made && state->unreachableAfterCut ? -1 : connectToLoopback(state->target);
            if (server < 0) {
                ::close(client);
                continue;
            }
            sendAtOnce(client);
            sendAtOnce(server);
            auto pair = std::make_shared<Pair>(client, server);
            {
                std::lock_guard<std::mutex> lock(state->m);
                state->pairs.push_back(pair);
            }
            std::thread([state, pair] { toServer(*state, pair); }).detach();
            std::thread([state, pair] { toClient(*state, pair); }).detach();
        }
    }

    static void toServer(State& state, std::shared_ptr<Pair> pair) {
        std::vector<char> buf(64 * 1024);
        for (;;) {
            const ssize_t n = ::recv(pair->client, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            const std::string chunk(buf.data(), std::size_t(n));
            // The client's write transactions begin by asking for their id;
            // its read-only cursor transactions end with a commit too.
            if (chunk.find("txid_current()") != std::string::npos) pair->writing = true;
            const bool pipelined = chunk.find(pipelinedCommit()) != std::string::npos;
            const bool commit = pipelined || chunk.find(commitMessage()) != std::string::npos;
            Cut how = state.cut;
            if (commit && pair->writing && how != Cut::None &&
                state.cut.compare_exchange_strong(how, Cut::None)) {
                state.pipelined = pipelined;
                if (how == Cut::BeforeCommit) {
                    state.made = true;
                    break;
                }
                pair->swallowAnswers = true;
            }
            if (commit) pair->writing = false;
            if (chunk.find("txid_status") != std::string::npos) {
                int left = state.breakLookups;
                if (left > 0 && state.breakLookups.compare_exchange_strong(left, left - 1)) break;
                if (state.awayAfterLookup.exchange(false)) pair->endAfterAnswer = true;
            }
            if (!sendAll(pair->server, chunk)) break;
        }
        pair->cut();
    }

    static void toClient(State& state, std::shared_ptr<Pair> pair) {
        std::vector<char> buf(64 * 1024);
        std::string swallowed;
        for (;;) {
            const ssize_t n = ::recv(pair->server, buf.data(), buf.size(), 0);
            if (n <= 0) break;
            // Everything the server says from the commit on is lost; once
            // it is ready again it has answered the commit, and the link breaks.
            if (pair->swallowAnswers) {
                swallowed.append(buf.data(), std::size_t(n));
                if (swallowed.find(readyMessage()) == std::string::npos) continue;
                state.made = true;
                break;
            }
            if (!sendAll(pair->client, std::string(buf.data(), std::size_t(n)))) break;
            if (pair->endAfterAnswer) {
                state.unreachableAfterCut = true;
                state.made = true;
                break;
            }
        }
        pair->cut();
    }

    std::shared_ptr<State> state_;
    int port_ = 0;
};

} // namespace kelu::test
