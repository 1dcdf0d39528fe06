// Browse screens over a million rows: the time from opening a browse screen
// (the browse of the entry types and the browse-only screen) to its first
// rows painted and the record count shown, against a bare read of the first
// 100 rows of the same statement (the SQLite C interface; libpq in
// single-row mode). Runs on SQLite and, when --pg or KELU_TEST_PG names a
// server, on PostgreSQL in a schema of its own.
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
                  "(9002, 'select * from bigitem')");
        c.execute("insert into form (name, type, control, conid, sqlid) values "
                  "('fbigi', 'singinsert', 'q_brow', NULL, 9001), "
                  "('fbigi', 'singinsert', 'qbtablename', 'bigitem', NULL), "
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

enum class Screen { Browse, BrowseOnly };

using kelu::client::TF_insert;
using kelu::client::Tf_singbrowser;
using kelu::client::TWkADOQuery;

void firstRows(benchmark::State& state, StationFn station, Screen kind) {
    Workstation& w = station();
    kelu::ScriptedMessageService messages;
    double screenMs = 0, bareMs = 0;
    int rows = 0;
    for (auto _ : state) {
        if (w.bare->firstRows(kStatement, kFirstRows, &bareMs) != kFirstRows)
            state.SkipWithError("short bare read");

        std::unique_ptr<QWidget> screen;
        TWkADOQuery* query = nullptr;
        kelu::client::TWkdbgrid* grid = nullptr;
        const auto t = Clock::now();
        if (kind == Screen::Browse) {
            kelu::client::OpenFormDefinition("fbigi", "singinsert");
            auto* s = new TF_insert;
            screen.reset(s);
            s->SetFormName("fbigi");
            s->SetFormType("singinsert");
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
        grid->viewport()->repaint();
        screenMs += msSince(t);
        rows = query->fetchedCount();
        if (rows < 20) state.SkipWithError("no rows shown");
    }
    const double n = double(state.iterations());
    state.counters["screen_first_ms"] = screenMs / n;
    state.counters["bare_first100_ms"] = bareMs / n;
    state.counters["ratio"] = screenMs / bareMs;
    // All rows when the engine's reader is not lazy.
    state.counters["rows_at_first_paint"] = rows;
}

void registerAll(const char* engine, StationFn station) {
    const struct {
        const char* name;
        Screen kind;
    } screens[] = {{"BrowseScreen", Screen::Browse}, {"BrowseOnlyScreen", Screen::BrowseOnly}};
    for (const auto& s : screens)
        benchmark::RegisterBenchmark(
            (std::string(s.name) + "FirstRows/" + engine).c_str(),
            [station, kind = s.kind](benchmark::State& st) { firstRows(st, station, kind); })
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
