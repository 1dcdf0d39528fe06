#pragma once

#include <QString>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace kelu::data {

// A server cursor's blocks fetched ahead while the connection is otherwise
// idle: a thread of its own keeps a few FETCHes in pipeline mode on their
// way and reads their answers, so rows cross the wire and are parsed while
// the program stores the ones before. Between start() and stop() the
// connection is the thread's alone.
class PgReadAhead {
public:
    static constexpr int kFirstBlock = 250;

    // One FETCH's answer: its rows, or why there are none.
    struct Answer {
        int asked = 0;
        PGresult* block = nullptr; // owned by the taker
        QString why, state;        // set when it failed
    };

    explicit PgReadAhead(PGconn* conn) : conn_(conn) {}
    ~PgReadAhead();
    PgReadAhead(const PgReadAhead&) = delete;
    PgReadAhead& operator=(const PgReadAhead&) = delete;

    // Hands the connection over to fetch `rows` at a time (growing) from
    // cursor `name`, in binary form when `binary`. False when the connection
    // cannot enter pipeline mode; it is then still the caller's.
    bool start(const std::string& name, int rows, bool binary);
    bool active() const { return active_; }
    // The oldest answer not taken, waited for. After one that is the last
    // (fewer rows than asked) or failed, no more come: call stop().
    Answer next();
    // Sends no more, reads every answer on its way and leaves pipeline mode:
    // the connection is the caller's again. The answers not taken, oldest
    // first.
    std::deque<Answer> stop();

    // Rows the next block after `block` (of `asked` rows) asks for: about
    // two megabytes of the engine's result, growing from the first block's
    // size so the first slices read while idle wait for small blocks only.
    static int nextRows(const PGresult* block, int asked);
    // The answer to the oldest statement sent on conn, read whole.
    static Answer read(PGconn* conn, int asked);
    // The statement that fetches `rows` more rows of cursor `name`.
    static std::string fetchSql(const std::string& name, int rows) {
        return "fetch " + std::to_string(rows) + " from " + name;
    }

private:
    void run();
    void stream();
    bool send(int rows);

    PGconn* conn_;
    std::thread thread_;
    std::mutex m_;
    std::condition_variable cv_;
    // Guarded by m_.
    bool job_ = false;
    bool stop_ = false;
    bool quit_ = false;
    std::deque<Answer> answers_;
    std::deque<int> asked_; // the FETCHes sent before the thread took over
    int rows_ = 0;          // what the next FETCH asks for
    // The job, set before it is handed over.
    std::string name_;
    bool binary_ = false;
    bool active_ = false; // the caller's own view
};

} // namespace kelu::data
