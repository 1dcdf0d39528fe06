#pragma once

#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"

#include <QFile>
#include <QTemporaryDir>
#include <chrono>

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

} // namespace kelu::bench
