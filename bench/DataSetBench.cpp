// The data layer against the bare engine, on SQLite and (when a server is
// given) PostgreSQL: opening a large table, saving inserts, updates and
// deletes, and the memory a row costs. Each benchmark times both sides in the
// same iteration, doing the same work, and reports the ratio as a counter.
//
//   data_bench [--pg="Provider=PostgreSQL;...;Data Source=host,port"]
//
// Without --pg the server named by KELU_TEST_PG is used, if any.
#include "bench/BenchSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataSet.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <charconv>
#include <chrono>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <malloc.h>
#include <sqlite3.h>
#include <string>

using namespace kelu::data;
using kelu::bench::Clock;
using kelu::bench::msSince;

namespace {

constexpr int kBigRows = 1000000;
constexpr int kSaveRows = 10000;

QString pgConnection; // empty: no server for this run

// ------------------------------------------------------------ bare engines

// What the benchmarks ask of an engine without the data layer.
class Bare {
public:
    virtual ~Bare() = default;
    // Reads every value of every row; returns the raw bytes of the values
    // (8 for a number or date, the length of a text).
    virtual std::size_t scan(const char* sql, std::size_t* rows) = 0;
    virtual void exec(const char* sql) = 0;
    // Runs sql once per row with the values each call of fill gives, all in
    // one transaction, on a statement prepared once.
    using Fill = std::function<void(int i, std::vector<std::string>& values)>;
    virtual void batch(const char* sql, int rows, const Fill& fill) = 0;
};

class BareSqlite : public Bare {
public:
    explicit BareSqlite(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~BareSqlite() override { sqlite3_close(db_); }
    std::size_t scan(const char* sql, std::size_t* rows) override {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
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
                    // A date stored as text is a date: 8 bytes in any engine.
                    bytes += sqlite3_column_decltype(st, c) &&
                                     std::string(sqlite3_column_decltype(st, c)) == "datetime"
                                 ? 8
                                 : std::size_t(sqlite3_column_bytes(st, c));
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
    void exec(const char* sql) override { sqlite3_exec(db_, sql, nullptr, nullptr, nullptr); }
    void batch(const char* sql, int rows, const Fill& fill) override {
        exec("begin");
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        std::vector<std::string> values;
        for (int i = 1; i <= rows; ++i) {
            values.clear();
            fill(i, values);
            for (std::size_t k = 0; k < values.size(); ++k)
                bind(st, int(k) + 1, values[k]);
            sqlite3_step(st);
            sqlite3_reset(st);
        }
        sqlite3_finalize(st);
        exec("commit");
    }

private:
    // Numbers bound as numbers, as a program that knows its values would.
    static void bind(sqlite3_stmt* st, int idx, const std::string& v) {
        const char* end = v.data() + v.size();
        std::int64_t i = 0;
        if (auto r = std::from_chars(v.data(), end, i); r.ec == std::errc() && r.ptr == end) {
            sqlite3_bind_int64(st, idx, i);
            return;
        }
        double d = 0;
        if (auto r = std::from_chars(v.data(), end, d); r.ec == std::errc() && r.ptr == end) {
            sqlite3_bind_double(st, idx, d);
            return;
        }
        sqlite3_bind_text(st, idx, v.data(), int(v.size()), SQLITE_STATIC);
    }
    sqlite3* db_ = nullptr;
};

class BarePg : public Bare {
public:
    explicit BarePg(const QString& connectionString) {
        const ConnectionString cs = ConnectionString::parse(connectionString);
        QString host = cs.dataSource, port = "5432";
        if (host.contains(',')) {
            port = host.section(',', 1).trimmed();
            host = host.section(',', 0, 0).trimmed();
        }
        const QByteArray info =
            QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                .arg(host, port, cs.initialCatalog.isEmpty() ? "postgres" : cs.initialCatalog,
                     cs.userId, cs.password)
                .toUtf8();
        conn_ = PQconnectdb(info.constData());
        exec("set client_min_messages to warning");
    }
    ~BarePg() override { PQfinish(conn_); }
    bool ok() const { return PQstatus(conn_) == CONNECTION_OK; }
    std::size_t scan(const char* sql, std::size_t* rows) override {
        PGresult* res = PQexec(conn_, sql);
        const int n = PQnfields(res);
        std::vector<bool> text(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            const Oid t = PQftype(res, c);
            text[std::size_t(c)] = t == 25 || t == 1043 || t == 1042;
        }
        std::size_t bytes = 0;
        *rows = std::size_t(PQntuples(res));
        for (int r = 0; r < PQntuples(res); ++r) {
            for (int c = 0; c < n; ++c) {
                if (PQgetisnull(res, r, c)) continue;
                benchmark::DoNotOptimize(PQgetvalue(res, r, c));
                bytes += text[std::size_t(c)] ? std::size_t(PQgetlength(res, r, c)) : 8;
            }
        }
        PQclear(res);
        return bytes;
    }
    void exec(const char* sql) override { PQclear(PQexec(conn_, sql)); }
    void batch(const char* sql, int rows, const Fill& fill) override {
        exec("begin");
        PQclear(PQprepare(conn_, "bare", sql, 0, nullptr));
        std::vector<std::string> values;
        std::vector<const char*> pointers;
        for (int i = 1; i <= rows; ++i) {
            values.clear();
            fill(i, values);
            pointers.clear();
            for (const std::string& v : values)
                pointers.push_back(v.c_str());
            PQclear(PQexecPrepared(conn_, "bare", int(pointers.size()), pointers.data(), nullptr,
                                   nullptr, 0));
        }
        exec("deallocate bare");
        exec("commit");
    }

private:
    PGconn* conn_ = nullptr;
};

std::string number(double v) {
    char buf[32];
    return std::string(buf, std::to_chars(buf, buf + sizeof buf, v).ptr);
}

// ------------------------------------------------------------ the two engines

struct Engine {
    QString connectionString;
    std::unique_ptr<Bare> bare;
    const char* timestamp; // the engine's date-time type
    QTemporaryDir dir;     // SQLite's file
};

Engine& sqliteEngine() {
    static Engine e = [] {
        Engine x;
        QString path;
        x.connectionString = kelu::bench::createBigSqlite(x.dir, kBigRows, &path);
        x.bare = std::make_unique<BareSqlite>(path);
        x.timestamp = "datetime";
        return x;
    }();
    return e;
}

Engine& pgEngine() {
    static Engine e = [] {
        Engine x;
        x.connectionString = pgConnection;
        Connection c;
        c.open(pgConnection);
        kelu::db::createBigTable(c, kBigRows);
        c.execute("analyze bigitem");
        x.bare = std::make_unique<BarePg>(pgConnection);
        x.timestamp = "timestamp";
        return x;
    }();
    return e;
}

using EngineFn = Engine& (*)();

// ------------------------------------------------------------ opening

void openMillionRows(benchmark::State& state, EngineFn engine) {
    Engine& e = engine();
    Connection c;
    c.open(e.connectionString);
    const char* sql = "select * from bigitem";
    double bareMs = 0, openMs = 0, firstMs = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        e.bare->scan(sql, &rows);
        bareMs += msSince(t);

        DataSet ds;
        ds.setConnection(&c);
        ds.setCommandText(sql);
        t = Clock::now();
        ds.open();
        for (int i = 0; i < 100 && !ds.eof(); ++i, ds.next())
            benchmark::DoNotOptimize(ds.field(1)->value());
        firstMs += msSince(t);
        ds.close();
        t = Clock::now();
        ds.open();
        ds.fetchAll();
        openMs += msSince(t);
        if (std::size_t(ds.recordCount()) != rows) state.SkipWithError("row counts differ");
        state.SetIterationTime(openMs / 1000.0 / double(state.iterations() + 1));
    }
    const double n = double(state.iterations());
    state.counters["bare_ms"] = bareMs / n;
    state.counters["dataset_ms"] = openMs / n;
    state.counters["ratio"] = openMs / bareMs;
    state.counters["first100_ms"] = firstMs / n;
}

// ------------------------------------------------------------ saving

enum class Save { Insert, Update, Delete };

void saveRows(benchmark::State& state, EngineFn engine, Save kind) {
    Engine& e = engine();
    Connection c;
    c.open(e.connectionString);
    const std::string create =
        std::string("create table target (id integer primary key, item_code varchar(20), "
                    "item_name varchar(40), qty double precision, created ") +
        e.timestamp + ")";
    const bool sqlite = c.provider() == Provider::SQLite;
    const std::string n = std::to_string(kSaveRows);
    auto reset = [&] {
        e.bare->exec("drop table if exists target");
        e.bare->exec(create.c_str());
        if (kind == Save::Insert) return;
        e.bare->exec(
            (sqlite ? "insert into target with recursive n(i) as (select 1 union all select i + "
                      "1 from n where i < " +
                          n +
                          ") select i, 'B' || i, 'Bulk item ' || i, i * 0.5, "
                          "'2024-01-01 08:00:00' from n"
                    : "insert into target select i, 'B' || i, 'Bulk item ' || i, i * 0.5, "
                      "'2024-01-01 08:00:00' from generate_series(1, " +
                          n + ") as g(i)")
                .c_str());
        e.bare->exec("analyze target");
    };
    auto runBare = [&] {
        reset();
        const auto t = Clock::now();
        switch (kind) {
        case Save::Insert:
            e.bare->batch("insert into target (id, item_code, item_name, qty, created) values "
                          "($1, $2, $3, $4, $5)",
                          kSaveRows, [](int i, std::vector<std::string>& v) {
                              v.push_back(std::to_string(i));
                              v.push_back("B" + std::to_string(i));
                              v.push_back("Bulk item " + std::to_string(i));
                              v.push_back(number(i * 0.5));
                              v.push_back("2024-01-01 08:00:00");
                          });
            break;
        case Save::Update:
            e.bare->batch("update target set item_name = $1, qty = $2 where id = $3 and "
                          "item_name = $4 and qty = $5",
                          kSaveRows, [](int i, std::vector<std::string>& v) {
                              v.push_back("Changed " + std::to_string(i));
                              v.push_back(number(i * 0.25));
                              v.push_back(std::to_string(i));
                              v.push_back("Bulk item " + std::to_string(i));
                              v.push_back(number(i * 0.5));
                          });
            break;
        case Save::Delete:
            e.bare->batch(
                "delete from target where id = $1", kSaveRows,
                [](int i, std::vector<std::string>& v) { v.push_back(std::to_string(i)); });
            break;
        }
        return msSince(t);
    };
    double editMs = 0;
    auto runDataSet = [&] {
        reset();
        DataSet ds;
        ds.setConnection(&c);
        ds.setCommandText("select * from target order by id");
        ds.open();
        ds.fetchAll();
        // The edits count: the bare side builds its values inside its timer too.
        const auto t = Clock::now();
        switch (kind) {
        case Save::Insert: {
            const QDateTime when(QDate(2024, 1, 1), QTime(8, 0));
            for (int i = 1; i <= kSaveRows; ++i) {
                ds.append();
                ds.field(0)->setValue(i);
                ds.field(1)->setValue(QString("B%1").arg(i));
                ds.field(2)->setValue(QString("Bulk item %1").arg(i));
                ds.field(3)->setValue(i * 0.5);
                ds.field(4)->setValue(when);
                ds.post();
            }
            break;
        }
        case Save::Update:
            for (ds.first(); !ds.eof(); ds.next()) {
                const int i = ds.field(0)->value().toInt();
                ds.edit();
                ds.field(2)->setValue(QString("Changed %1").arg(i));
                ds.field(3)->setValue(i * 0.25);
                ds.post();
            }
            break;
        case Save::Delete:
            for (ds.last(); !ds.isEmpty(); ds.last())
                ds.deleteRecord();
            break;
        }
        editMs += msSince(t);
        ds.updateBatch();
        return msSince(t);
    };
    double bareMs = 0, batchMs = 0;
    bool bareFirst = true;
    for (auto _ : state) {
        // Alternating which side runs first keeps the order out of the figures.
        double ms;
        if (bareFirst) {
            bareMs += runBare();
            batchMs += ms = runDataSet();
        } else {
            batchMs += ms = runDataSet();
            bareMs += runBare();
        }
        bareFirst = !bareFirst;
        state.SetIterationTime(ms / 1000.0);
    }
    e.bare->exec("drop table if exists target");
    state.counters["bare_ms"] = bareMs / double(state.iterations());
    state.counters["dataset_ms"] = batchMs / double(state.iterations());
    state.counters["edits_ms"] = editMs / double(state.iterations()); // of dataset_ms
    state.counters["ratio"] = batchMs / bareMs;
}

// ------------------------------------------------------------ memory

// Bytes the process has taken from the allocator (heap and mapped blocks).
std::size_t allocatedBytes() {
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

void memoryPerRow(benchmark::State& state, EngineFn engine) {
    Engine& e = engine();
    Connection c;
    c.open(e.connectionString);
    const std::string sql = "select * from bigitem where id <= " + std::to_string(state.range(0));
    std::size_t rows = 0;
    const std::size_t raw = e.bare->scan(sql.c_str(), &rows);
    std::size_t held = 0;
    for (auto _ : state) {
        DataSet ds;
        ds.setConnection(&c);
        ds.setCommandText(QString::fromStdString(sql));
        // A first read warms the engine's caches, which are not the rows' cost.
        ds.open();
        ds.fetchAll();
        ds.close();
        malloc_trim(0);
        const std::size_t before = allocatedBytes();
        ds.open();
        ds.fetchAll();
        held = allocatedBytes() - before;
        if (std::size_t(ds.recordCount()) != rows) state.SkipWithError("row counts differ");
    }
    state.counters["raw_bytes_per_row"] = double(raw) / double(rows);
    state.counters["bytes_per_row"] = double(held) / double(rows);
    state.counters["memory_ratio"] = double(held) / double(raw);
}

void registerAll(const char* name, EngineFn engine) {
    const std::string p = name;
    benchmark::RegisterBenchmark(("OpenMillionRows/" + p).c_str(), openMillionRows, engine)
        ->Unit(benchmark::kMillisecond)
        ->Iterations(3)
        ->UseManualTime();
    const std::pair<const char*, Save> saves[] = {
        {"Inserts", Save::Insert}, {"Updates", Save::Update}, {"Deletes", Save::Delete}};
    for (const auto& [what, kind] : saves)
        benchmark::RegisterBenchmark(("Save" + std::string(what) + "/" + p).c_str(), saveRows,
                                     engine, kind)
            ->Unit(benchmark::kMillisecond)
            ->Iterations(6)
            ->UseManualTime();
    benchmark::RegisterBenchmark(("MemoryPerRow/" + p).c_str(), memoryPerRow, engine)
        ->Arg(1000)
        ->Arg(100000)
        ->Arg(1000000)
        ->Iterations(1)
        ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    std::vector<char*> args;
    for (int i = 0; i < argc; ++i) {
        if (std::strncmp(argv[i], "--pg=", 5) == 0)
            pgConnection = QString::fromUtf8(argv[i] + 5);
        else
            args.push_back(argv[i]);
    }
    if (pgConnection.isEmpty()) pgConnection = qEnvironmentVariable("KELU_TEST_PG");
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    registerAll("sqlite", &sqliteEngine);
    if (!pgConnection.isEmpty()) registerAll("postgresql", &pgEngine);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
