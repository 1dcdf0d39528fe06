#pragma once

#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"

#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstring>
#include <malloc.h>
#include <sqlite3.h>
#include <thread>
#include <vector>

namespace kelu::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Bytes the process has taken from the allocator (heap and mapped blocks).
inline std::size_t heapBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// The highest heap use while it runs, above the use when it started.
class PeakHeap {
public:
    PeakHeap() : base_(heapBytes()), peak_(base_) {
        thread_ = std::thread([this] {
            while (!stop_) {
                peak_ = std::max(peak_.load(), heapBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
        });
    }
    double stopMb() {
        stop_ = true;
        thread_.join();
        peak_ = std::max(peak_.load(), heapBytes());
        return double(peak_ - base_) / (1024.0 * 1024.0);
    }

private:
    std::size_t base_;
    std::atomic<std::size_t> peak_;
    std::atomic<bool> stop_ = false;
    std::thread thread_;
};

// A SQLite file in dir holding table bigitem with rows rows; returns its
// connection string. The data layer opens existing files only, so the file
// is made first.
inline QString createBigSqlite(const QTemporaryDir& dir, int rows, QString* path = nullptr) {
    const QString file = dir.filePath("big.db");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
    }
    const QString cs = "Provider=SQLite;Data Source=" + file;
    kelu::data::Connection c;
    c.open(cs);
    kelu::db::createBigTable(c, rows);
    if (path) *path = file;
    return cs;
}

// The libpq connection info of one of the project's PostgreSQL connection
// strings, for the bare side of a benchmark.
inline QByteArray pgConnectInfo(const QString& connectionString) {
    const kelu::data::ConnectionString cs = kelu::data::ConnectionString::parse(connectionString);
    QString host = cs.dataSource, port = "5432";
    if (host.contains(',')) {
        port = host.section(',', 1).trimmed();
        host = host.section(',', 0, 0).trimmed();
    }
    return QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
        .arg(host, port, cs.initialCatalog.isEmpty() ? "postgres" : cs.initialCatalog, cs.userId,
             cs.password)
        .toUtf8();
}

// Takes a "--pg=connection string" argument out of argv (the rest go to
// *rest for the benchmark library); without one, the server KELU_TEST_PG
// names, if any.
inline QString takePgConnection(int argc, char** argv, std::vector<char*>* rest) {
    QString pg;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pg=", 5) == 0)
            pg = QString::fromUtf8(argv[i] + 5);
        else
            rest->push_back(argv[i]);
    }
    return pg.isEmpty() ? qEnvironmentVariable("KELU_TEST_PG") : pg;
}

// Runs the two sides of one iteration, the program's first when first is
// even and the bare one first when it is odd: neither side always meets the
// caches and the allocator as the other left them.
template <typename Program, typename Bare>
void bothSides(int first, Program&& program, Bare&& bare) {
    if (first % 2 == 0) {
        program();
        bare();
    } else {
        bare();
        program();
    }
}

// Reads one value of the current row in the type SQLite stores it in.
inline void readSqliteValue(sqlite3_stmt* st, int c) {
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
        break;
    case SQLITE_FLOAT:
        benchmark::DoNotOptimize(sqlite3_column_double(st, c));
        break;
    default:
        benchmark::DoNotOptimize(sqlite3_column_text(st, c));
    }
}

} // namespace kelu::bench
