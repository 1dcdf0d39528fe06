#pragma once

#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

namespace kelu::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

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
