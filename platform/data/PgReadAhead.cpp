#include "platform/data/PgReadAhead.h"

#include "platform/data/PgWire.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <libpq-fe.h>
#include <sys/socket.h>
#include <utility>

namespace kelu::data {

namespace {
// FETCHes on their way and answers not yet taken, together: the server goes
// on writing blocks while this program waits for a turn on a busy machine.
constexpr std::size_t kAhead = 6;
// Answers read and not yet taken: what is read ahead into memory stays a few
// blocks, however slowly the rows are taken; the blocks past them wait in
// the socket, in the engine's more compact form.
constexpr std::size_t kParsed = 3;
constexpr std::size_t kBlockBytes = std::size_t(2) << 20;
// Room in the socket for the blocks past those read.
constexpr int kReceiveBuffer = 4 << 20;

// Gives a TCP connection's socket room for the blocks on their way. Only
// where the system grants that much: a buffer set by hand is no longer
// sized by the kernel, which a smaller one would only make worse.
void widenReceiveBuffer(PGconn* conn) {
    static const long granted = [] {
        long max = 0;
        std::ifstream("/proc/sys/net/core/rmem_max") >> max;
        return max;
    }();
    if (granted < kReceiveBuffer) return;
    const int fd = PQsocket(conn);
    sockaddr_storage address{};
    socklen_t length = sizeof address;
    if (fd < 0 || getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0 ||
        (address.ss_family != AF_INET && address.ss_family != AF_INET6))
        return;
    int size = 0;
    length = sizeof size;
    if (getsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, &length) != 0 || size >= kReceiveBuffer)
        return;
    size = kReceiveBuffer;
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
}
} // namespace

PgReadAhead::~PgReadAhead() {
    for (Answer& a : stop())
        if (a.block) PQclear(a.block);
    {
        std::lock_guard lock(m_);
        quit_ = true;
    }
    cv_.notify_all();
    if (thread_.joinable()) thread_.join();
}

int PgReadAhead::nextRows(const PGresult* block, int asked) {
    const int rows = PQntuples(block);
    if (rows == 0) return kFirstBlock;
    const std::size_t perRow = std::max<std::size_t>(1, PQresultMemorySize(block) / rows);
    const int fit = int(std::clamp<std::size_t>(kBlockBytes / perRow, 100, 200000));
    return int(std::min<std::int64_t>(fit, std::int64_t(std::max(asked, kFirstBlock)) * 4));
}

PgReadAhead::Answer PgReadAhead::read(PGconn* conn, int asked) {
    Answer a;
    a.asked = asked;
    while (PGresult* r = PQgetResult(conn)) {
        const bool rows = PQresultStatus(r) == PGRES_TUPLES_OK;
        if (rows && !a.block && a.why.isEmpty()) {
            a.block = r;
            continue;
        }
        if (!rows && a.why.isEmpty()) {
            a.why = pgMessage(conn, r);
            if (const char* s = PQresultErrorField(r, PG_DIAG_SQLSTATE))
                a.state = QString::fromLatin1(s);
        }
        PQclear(r);
    }
    if (!a.block && a.why.isEmpty()) a.why = pgMessage(conn, nullptr);
    if (a.block && !a.why.isEmpty()) {
        PQclear(a.block);
        a.block = nullptr;
    }
    if (!a.block && a.why.isEmpty()) a.why = QStringLiteral("資料庫沒有回覆讀取的要求。");
    return a;
}

bool PgReadAhead::start(const std::string& name, int rows, bool binary) {
    if (!PQenterPipelineMode(conn_)) return false;
    widenReceiveBuffer(conn_);
    name_ = name;
    binary_ = binary;
    // The first FETCHes leave at once, as if read here: what is on its way
    // does not hang on when the thread first runs.
    std::deque<int> asked;
    while (asked.size() < kAhead && send(rows))
        asked.push_back(rows);
    if (asked.empty()) {
        PQexitPipelineMode(conn_);
        return false;
    }
    if (PQsendFlushRequest(conn_)) PQflush(conn_);
    if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    {
        std::lock_guard lock(m_);
        asked_ = std::move(asked);
        rows_ = rows;
        stop_ = false;
        job_ = true;
    }
    cv_.notify_all();
    active_ = true;
    return true;
}

bool PgReadAhead::send(int rows) {
    const std::string sql = fetchSql(name_, rows);
    // In binary form where every column's type reads so: the server then
    // writes no text for numbers and times, nor is it parsed.
    return PQsendQueryParams(conn_, sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr,
                             binary_ ? 1 : 0) == 1;
}

PgReadAhead::Answer PgReadAhead::next() {
    std::unique_lock lock(m_);
    cv_.wait(lock, [&] { return !answers_.empty() || !job_; });
    if (answers_.empty()) {
        Answer a;
        a.why = QStringLiteral("資料庫沒有回覆讀取的要求。");
        return a;
    }
    Answer a = std::move(answers_.front());
    answers_.pop_front();
    // Blocks grow as they are taken, not as they arrive: what is fetched
    // ahead stays a few blocks past what was taken.
    if (a.block) rows_ = nextRows(a.block, a.asked);
    lock.unlock();
    cv_.notify_all();
    return a;
}

std::deque<PgReadAhead::Answer> PgReadAhead::stop() {
    if (!active_) return {};
    active_ = false;
    std::unique_lock lock(m_);
    stop_ = true;
    cv_.notify_all();
    cv_.wait(lock, [&] { return !job_; });
    stop_ = false;
    return std::exchange(answers_, {});
}

void PgReadAhead::run() {
    std::unique_lock lock(m_);
    for (;;) {
        cv_.wait(lock, [&] { return job_ || quit_; });
        if (quit_) return;
        lock.unlock();
        stream();
        lock.lock();
        job_ = false;
        cv_.notify_all();
    }
}

void PgReadAhead::stream() {
    std::deque<int> asked; // FETCHes on their way, oldest first
    bool told = false;     // the last answer, or a failed one, is handed on
    QString unsent;        // why a FETCH could not be sent
    {
        std::lock_guard lock(m_);
        asked = std::exchange(asked_, {});
    }
    for (;;) {
        std::size_t room = 0;
        int rows = 0;
        bool readNext = false;
        {
            std::unique_lock lock(m_);
            // Once the rows are not wanted any more, every answer on its way
            // is read at once.
            const auto ending = [&] { return stop_ || told || !unsent.isEmpty(); };
            cv_.wait(lock, [&] {
                return ending() || (!asked.empty() && answers_.size() < kParsed) ||
                       asked.size() + answers_.size() < kAhead;
            });
            if (!ending() && asked.size() + answers_.size() < kAhead)
                room = kAhead - asked.size() - answers_.size();
            readNext = ending() || answers_.size() < kParsed;
            rows = rows_;
        }
        bool sent = false;
        for (; room > 0; --room) {
            if (!send(rows)) {
                unsent = pgMessage(conn_, nullptr);
                break;
            }
            asked.push_back(rows);
            sent = true;
        }
        // The server sends each block as soon as it is made, not at a sync.
        if (sent && PQsendFlushRequest(conn_)) PQflush(conn_);
        if (asked.empty()) break;
        if (!readNext) continue;
        Answer a = read(conn_, asked.front());
        asked.pop_front();
        // Answers past the cursor's end hold no rows; after a failure the
        // server skipped them.
        if (told) {
            if (a.block) PQclear(a.block);
            continue;
        }
        told = !a.block || PQntuples(a.block) < a.asked;
        {
            std::lock_guard lock(m_);
            answers_.push_back(std::move(a));
        }
        cv_.notify_all();
    }
    if (!told && !unsent.isEmpty()) {
        Answer a;
        a.why = unsent;
        std::lock_guard lock(m_);
        answers_.push_back(std::move(a));
    }
    if (PQpipelineSync(conn_) == 1) readToSync(conn_, 1);
    PQexitPipelineMode(conn_);
}

} // namespace kelu::data
