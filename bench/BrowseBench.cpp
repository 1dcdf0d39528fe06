// Browse screens over a million rows: the time from opening a browse screen
// (the browse of the entry types, without and with a detail list, and the
// browse-only screen) to its first rows painted and the record count shown,
// against a bare read of the first 100 rows of the same statement (the
// SQLite C interface; libpq in single-row mode). The paint comes straight
// after showing, or after one pass of the event loop, where the rows read
// while idle compete with it. The screen with a detail list also reads all
// its rows, its heap peak sampled against the rows' raw bytes. Runs on
// SQLite and, when --pg or KELU_TEST_PG names a server, on PostgreSQL in a
// schema of its own.
//   browse_bench [--pg="Provider=PostgreSQL;...;Data Source=host,port"]
#include "bench/BenchSupport.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/approval/Tf_singbrowser.h"
#include "client/screens/browse/TF_insert.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/gui/ScriptedMessageService.h"

#include <QApplication>
#include <QDir>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstring>
#include <libpq-fe.h>
#include <memory>
#include <optional>
#include <sqlite3.h>

using namespace kelu::data;
using kelu::bench::Clock;
using kelu::bench::msSince;

namespace {

constexpr int kBigRows = 1000000;
constexpr int kFirstRows = 100;
const char* kStatement = "select * from bigitem";
QString pgConnection; // empty: no server for this run

// The first rows of a statement read by the bare engine; *ms is the time
// until they are in hand (ending the statement early is not counted, as the
// screen's is not).
class Bare {
public:
    virtual ~Bare() = default;
    virtual int firstRows(const char* sql, int rows, double* ms) = 0;
};

class BareSqlite : public Bare {
public:
    explicit BareSqlite(const QString& path) {
        sqlite3_open_v2(path.toUtf8().constData(), &db_, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BareSqlite() override { sqlite3_close(db_); }
    int firstRows(const char* sql, int rows, double* ms) override {
        const auto t = Clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db_, sql, -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        int read = 0;
        while (read < rows && sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c)
                benchmark::DoNotOptimize(sqlite3_column_text(st, c));
            ++read;
        }
        *ms += msSince(t);
        sqlite3_finalize(st);
        return read;
    }

private:
    sqlite3* db_ = nullptr;
};

class BarePg : public Bare {
public:
    BarePg(const QString& connectionString, const QString& schema) {
        conn_ = PQconnectdb(kelu::bench::pgConnectInfo(connectionString).constData());
        PQclear(PQexec(conn_, ("set search_path to " + schema).toUtf8().constData()));
    }
    ~BarePg() override { PQfinish(conn_); }
    int firstRows(const char* sql, int rows, double* ms) override {
        const auto t = Clock::now();
        PQsendQuery(conn_, sql);
        PQsetSingleRowMode(conn_);
        int read = 0;
        while (PGresult* r = PQgetResult(conn_)) {
            if (PQresultStatus(r) == PGRES_SINGLE_TUPLE && read < rows) {
                for (int c = 0; c < PQnfields(r); ++c)
                    benchmark::DoNotOptimize(PQgetvalue(r, 0, c));
                if (++read == rows) {
                    *ms += msSince(t);
                    PQrequestCancel(conn_);
                }
            }
            PQclear(r);
        }
        return read;
    }

private:
    PGconn* conn_ = nullptr;
};

// The demo database with the big table, a browse screen of each kind over
// it, the data module on it and admin logged in.
struct Workstation {
    QTemporaryDir dir;
    std::unique_ptr<kelu::client::TSysDataModule> module;
    std::unique_ptr<Bare> bare;
    QString schema;

    explicit Workstation(bool postgres) {
        qputenv("KELU_CONFIG_DIR", dir.filePath("config").toUtf8());
        QDir(dir.path()).mkpath("config");
        QDir(dir.path()).mkpath("SysForm");
        kelu::client::SetExeDirForTesting(dir.path());
        module = std::make_unique<kelu::client::TSysDataModule>();
        Connection& c = *module->SysConnect;
        if (postgres) {
            schema = QStringLiteral("bench_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
            c.open(pgConnection);
            c.execute("create schema " + schema);
            c.execute("set search_path to " + schema + ", public");
        } else {
            const QString path = dir.filePath("demo.db");
            QFile f(path);
            f.open(QIODevice::WriteOnly);
            f.close();
            c.open("Provider=SQLite;Data Source=" + path);
            bare = std::make_unique<BareSqlite>(path);
        }
        kelu::db::createDemoDatabase(c);
        kelu::db::createBigTable(c, kBigRows);
        if (postgres) {
            c.execute("analyze bigitem");
            bare = std::make_unique<BarePg>(pgConnection, schema);
        }
        c.execute("insert into sql (id, sql) values (9001, 'select * from bigitem prim id'), "
                  "(9002, 'select * from bigitem'), "
                  "(9003, 'select * from bigitem where id = :id prim id')");
        c.execute("insert into form (name, type, control, conid, sqlid) values "
                  "('fbigi', 'singinsert', 'q_brow', NULL, 9001), "
                  "('fbigi', 'singinsert', 'qbtablename', 'bigitem', NULL), "
                  "('fbigd', 'moduleinsert', 'q_brow', NULL, 9001), "
                  "('fbigd', 'moduleinsert', 'qbtablename', 'bigitem', NULL), "
                  "('fbigd', 'moduleinsert', 'q_d', NULL, 9003), "
                  "('fbigd', 'moduleinsert', 'qdtablename', 'bigitem', NULL), "
                  "('fbigb', 'singbrowser', 'q_m', NULL, 9002)");
        module->OpenSystemTables();
        module->Q_UserLib->close();
        module->Q_UserLib->setParamValue("usercode", "admin");
        module->Q_UserLib->open();
    }
    ~Workstation() {
        if (schema.isEmpty()) return;
        module->SysConnect->execute("set search_path to public");
        module->SysConnect->execute("drop schema " + schema + " cascade");
    }
};

Workstation* sqliteStation = nullptr;
Workstation* pgStation = nullptr;

Workstation& sqlite() {
    if (!sqliteStation) sqliteStation = new Workstation(false);
    return *sqliteStation;
}

Workstation& postgres() {
    if (!pgStation) pgStation = new Workstation(true);
    return *pgStation;
}

using StationFn = Workstation& (*)();

enum class Screen { Browse, BrowseWithDetail, BrowseOnly };
enum class Paint { AtOnce, AfterEventLoopPass };

double threadCpuMs() {
    timespec t;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// The raw bytes of a store's values: 8 for a number or date, a text's length.
double rawMb(const RecordStore& store) {
    std::size_t bytes = 0;
    for (int c = 0; c < store.columnCount(); ++c) {
        const bool text = store.columnKind(c) == RecordStore::Kind::Text;
        for (std::size_t r = 0; r < store.rowCount(); ++r)
            if (!store.isNull(r, c)) bytes += text ? store.textAt(r, c).size() : 8;
    }
    return double(bytes) / (1024.0 * 1024.0);
}

using kelu::client::TF_insert;
using kelu::client::Tf_singbrowser;
using kelu::client::TWkADOQuery;

void firstRows(benchmark::State& state, StationFn station, Screen kind, Paint paint) {
    Workstation& w = station();
    kelu::ScriptedMessageService messages;
    double cpuMs = 0, screenMs = 0, bareMs = 0, allMs = 0, peakMb = 0, rowsMb = 0;
    int rows = 0;
    for (auto _ : state) {
        if (w.bare->firstRows(kStatement, kFirstRows, &bareMs) != kFirstRows)
            state.SkipWithError("short bare read");

        std::unique_ptr<QWidget> screen;
        TWkADOQuery* query = nullptr;
        kelu::client::TWkdbgrid* grid = nullptr;
        std::optional<kelu::bench::PeakHeap> heap;
        if (kind == Screen::BrowseWithDetail) heap.emplace();
        const auto t = Clock::now();
        const double cpu0 = threadCpuMs();
        if (kind != Screen::BrowseOnly) {
            const char* form = kind == Screen::Browse ? "fbigi" : "fbigd";
            const char* type = kind == Screen::Browse ? "singinsert" : "moduleinsert";
            kelu::client::OpenFormDefinition(form, type);
            auto* s = new TF_insert;
            screen.reset(s);
            s->SetFormName(form);
            s->SetFormType(type);
            s->SetUserCode("admin");
            s->LoadUserRights();
            s->SetupBrowse();
            query = s->q_brow;
            grid = s->Db;
        } else {
            kelu::client::OpenFormDefinition("fbigb", "singbrowser");
            auto* s = new Tf_singbrowser;
            screen.reset(s);
            s->OpenForm("fbigb", "big");
            query = s->Q_m;
            grid = s->Dbgm;
        }
        screen->resize(1200, 800);
        screen->show();
        if (paint == Paint::AfterEventLoopPass) QCoreApplication::processEvents();
        grid->viewport()->repaint();
        screenMs += msSince(t);
        cpuMs += threadCpuMs() - cpu0;
        rows = query->fetchedCount();
        if (rows < 20) state.SkipWithError("no rows shown");
        if (heap) {
            // The rest arrives while the screen is idle.
            while (query->canFetchMore())
                QCoreApplication::processEvents();
            allMs += msSince(t);
            // The last screen's: the first also fills the program's own caches.
            peakMb = heap->stopMb();
            rowsMb = rawMb(query->store());
            if (query->recordCount() != kBigRows) state.SkipWithError("rows lost");
        }
    }
    const double n = double(state.iterations());
    state.counters["screen_first_ms"] = screenMs / n;
    // Of screen_first_ms, the processor time of the screen's own thread:
    // the rest is waiting, for the server or, on a loaded machine, for a turn.
    state.counters["screen_cpu_ms"] = cpuMs / n;
    state.counters["bare_first100_ms"] = bareMs / n;
    state.counters["ratio"] = screenMs / bareMs;
    // All rows when the engine's reader is not lazy.
    state.counters["rows_at_first_paint"] = rows;
    if (allMs > 0) {
        state.counters["all_rows_ms"] = allMs / n;
        state.counters["peak_mb"] = peakMb;
        state.counters["rows_mb"] = rowsMb;
        state.counters["memory_ratio"] = peakMb / rowsMb;
    }
}

void registerAll(const char* engine, StationFn station) {
    const struct {
        const char* name;
        Screen kind;
    } screens[] = {{"BrowseScreen", Screen::Browse},
                   {"BrowseDetailScreen", Screen::BrowseWithDetail},
                   {"BrowseOnlyScreen", Screen::BrowseOnly}};
    const struct {
        const char* name;
        Paint paint;
    } paints[] = {{"FirstRows", Paint::AtOnce},
                  {"FirstRowsAfterEventLoop", Paint::AfterEventLoopPass}};
    for (const auto& p : paints)
        for (const auto& s : screens)
            benchmark::RegisterBenchmark(
                (std::string(s.name) + p.name + "/" + engine).c_str(),
                [station, kind = s.kind, paint = p.paint](benchmark::State& st) {
                    firstRows(st, station, kind, paint);
                })
                ->Iterations(5)
                ->Unit(benchmark::kMillisecond);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    std::vector<char*> args;
    pgConnection = kelu::bench::takePgConnection(argc, argv, &args);
    int count = int(args.size());
    benchmark::Initialize(&count, args.data());
    registerAll("sqlite", &sqlite);
    if (!pgConnection.isEmpty()) registerAll("postgresql", &postgres);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete pgStation; // drops its schema
    delete sqliteStation;
    return 0;
}
