// Opening a large table through DataSet against a bare scan with the SQLite C
// interface, and UpdateBatch against bare prepared inserts. Each benchmark
// times both sides in the same iteration and reports the ratio as a counter.
#include "bench/BenchSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <sqlite3.h>

using namespace kelu::data;
using kelu::bench::Clock;
using kelu::bench::msSince;

namespace {

constexpr int kBigRows = 1000000;
constexpr int kInsertRows = 10000;

struct BigDatabase {
    QTemporaryDir dir;
    QString path;
    QString connectionString;
    BigDatabase() { connectionString = kelu::bench::createBigSqlite(dir, kBigRows, &path); }
};

BigDatabase& bigDatabase() {
    static BigDatabase db;
    return db;
}

// Reads every column of every row; returns the raw bytes of the values.
std::size_t bareScan(sqlite3* db, const char* sql, std::size_t* rows) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    const int n = sqlite3_column_count(st);
    std::size_t bytes = 0;
    *rows = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                benchmark::DoNotOptimize(sqlite3_column_int64(st, c));
                bytes += 8;
                break;
            case SQLITE_FLOAT:
                benchmark::DoNotOptimize(sqlite3_column_double(st, c));
                bytes += 8;
                break;
            case SQLITE_TEXT:
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
                bytes += std::size_t(sqlite3_column_bytes(st, c));
                break;
            default:
                break;
            }
        }
        ++*rows;
    }
    sqlite3_finalize(st);
    return bytes;
}

void BM_OpenMillionRows(benchmark::State& state) {
    BigDatabase& big = bigDatabase();
    sqlite3* bare = nullptr;
    sqlite3_open_v2(big.path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    Connection c;
    c.open(big.connectionString);
    const char* sql = "select * from bigitem";
    double bareMs = 0, openMs = 0, firstMs = 0;
    std::size_t rawBytes = 0, rows = 0, storeBytes = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        rawBytes = bareScan(bare, sql, &rows);
        bareMs += msSince(t);

        DataSet ds;
        ds.setConnection(&c);
        ds.setCommandText(sql);
        t = Clock::now();
        ds.open();
        for (int i = 0; i < 100 && !ds.eof(); ++i, ds.next())
            benchmark::DoNotOptimize(ds.field(1)->value());
        firstMs += msSince(t);
        t = Clock::now();
        ds.close();
        ds.open();
        ds.fetchAll();
        openMs += msSince(t);
        if (std::size_t(ds.recordCount()) != rows) state.SkipWithError("row counts differ");
        storeBytes = ds.store().memoryBytes() + std::size_t(ds.recordCount()) * 5; // order + flags
        state.SetIterationTime(openMs / 1000.0 / double(state.iterations() + 1));
    }
    sqlite3_close(bare);
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareMs / n;
    state.counters["dataset_ms"] = openMs / n;
    state.counters["ratio"] = openMs / bareMs;
    state.counters["first100_ms"] = firstMs / n;
    state.counters["raw_bytes_per_row"] = double(rawBytes) / double(rows);
    state.counters["bytes_per_row"] = double(storeBytes) / double(rows);
    state.counters["memory_ratio"] = double(storeBytes) / double(rawBytes);
}
BENCHMARK(BM_OpenMillionRows)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();

void BM_UpdateBatchInserts(benchmark::State& state) {
    QTemporaryDir dir;
    const QString path = dir.filePath("ins.db");
    {
        QFile f(path);
        f.open(QIODevice::WriteOnly);
    }
    Connection c;
    c.open("Provider=SQLite;Data Source=" + path);
    const char* create = "create table target (id integer primary key, item_code varchar(20), "
                         "item_name varchar(40), qty double precision, created datetime)";
    sqlite3* bare = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr);
    double bareMs = 0, batchMs = 0;
    auto runBare = [&] {
        sqlite3_exec(bare, "drop table if exists target", nullptr, nullptr, nullptr);
        sqlite3_exec(bare, create, nullptr, nullptr, nullptr);
        const auto t = Clock::now();
        sqlite3_exec(bare, "begin", nullptr, nullptr, nullptr);
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(bare,
                           "insert into target (id, item_code, item_name, qty, created) "
                           "values (?, ?, ?, ?, ?)",
                           -1, &st, nullptr);
        for (int i = 1; i <= kInsertRows; ++i) {
            const QByteArray code = QByteArray("B") + QByteArray::number(i);
            const QByteArray name = QByteArray("Bulk item ") + QByteArray::number(i);
            sqlite3_bind_int64(st, 1, i);
            sqlite3_bind_text(st, 2, code.constData(), int(code.size()), SQLITE_TRANSIENT);
            sqlite3_bind_text(st, 3, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            sqlite3_bind_double(st, 4, i * 0.5);
            sqlite3_bind_text(st, 5, "2024-01-01 08:00:00", -1, SQLITE_STATIC);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        sqlite3_exec(bare, "commit", nullptr, nullptr, nullptr);
        return msSince(t);
    };
    auto runBatch = [&] {
        sqlite3_exec(bare, "drop table if exists target", nullptr, nullptr, nullptr);
        sqlite3_exec(bare, create, nullptr, nullptr, nullptr);
        DataSet ds;
        ds.setConnection(&c);
        ds.setCommandText("select * from target");
        ds.open();
        const QDateTime when(QDate(2024, 1, 1), QTime(8, 0));
        for (int i = 1; i <= kInsertRows; ++i) {
            ds.append();
            ds.field(0)->setValue(i);
            ds.field(1)->setValue(QString("B%1").arg(i));
            ds.field(2)->setValue(QString("Bulk item %1").arg(i));
            ds.field(3)->setValue(i * 0.5);
            ds.field(4)->setValue(when);
            ds.post();
        }
        const auto t = Clock::now();
        ds.updateBatch();
        return msSince(t);
    };
    bool bareFirst = true;
    for (auto _ : state) {
        // Alternating which side runs first keeps the order out of the figures.
        double ms;
        if (bareFirst) {
            bareMs += runBare();
            batchMs += ms = runBatch();
        } else {
            batchMs += ms = runBatch();
            bareMs += runBare();
        }
        bareFirst = !bareFirst;
        state.SetIterationTime(ms / 1000.0);
    }
    sqlite3_close(bare);
    state.counters["bare_ms"] = bareMs / double(state.iterations());
    state.counters["batch_ms"] = batchMs / double(state.iterations());
    state.counters["ratio"] = batchMs / bareMs;
}
BENCHMARK(BM_UpdateBatchInserts)->Unit(benchmark::kMillisecond)->Iterations(10)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
