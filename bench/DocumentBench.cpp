// Documents with detail rows: saving an order of 10,000 lines through the
// master/detail screen (the lines' entry included) against bare prepared
// inserts in one transaction that read back the rows stored, opening an order
// of 100,000 lines in it against a bare scan of the same detail statement
// reading each value in its stored type, and deleting a line of an order of
// 4,000 lines shown in the screen's grid and saving the order against bare
// prepared statements that delete and renumber it line by line, each line
// found by all it held when read, and commit. Each benchmark times both
// sides, checks that they did the same work and reports the ratio.
#include "bench/BenchSupport.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/ScriptedMessageService.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <array>
#include <benchmark/benchmark.h>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <vector>

using namespace kelu::data;
using kelu::bench::Clock;
using kelu::bench::msSince;
using kelu::client::Tf_moduleinsert;

namespace {

constexpr int kSaveLines = 10000;
constexpr int kOpenLines = 100000;
constexpr int kDeleteLines = 4000;
const char* kBigOrder = "29000001";
const char* kLongOrder = "29000002";
// The detail statement of the purchase order screen, as its definition has it.
const char* kDetailSql =
    "select d.po_no,d.line,d.item_code,i.item_name,i.unit,d.qty,d.price,d.reqdate,d.remark "
    "from podetail d left join item i on i.item_code=d.item_code where d.po_no=? order by d.line";

// The demo database in a SQLite file, the data module on it, admin logged in.
struct Workstation {
    QTemporaryDir dir;
    QString path;
    std::unique_ptr<kelu::client::TSysDataModule> module;
    kelu::ScriptedMessageService messages;
    sqlite3* bare = nullptr;

    Workstation() {
        qputenv("KELU_CONFIG_DIR", dir.filePath("config").toUtf8());
        QDir(dir.path()).mkpath("config");
        QDir(dir.path()).mkpath("SysForm");
        kelu::client::SetExeDirForTesting(dir.path());
        path = dir.filePath("demo.db");
        {
            QFile f(path);
            f.open(QIODevice::WriteOnly);
        }
        module = std::make_unique<kelu::client::TSysDataModule>();
        module->SysConnect->open("Provider=SQLite;Data Source=" + path);
        kelu::db::createDemoDatabase(*module->SysConnect);
        module->OpenSystemTables();
        module->Q_UserLib->close();
        module->Q_UserLib->setParamValue("usercode", "admin");
        module->Q_UserLib->open();
        Connection& c = *module->SysConnect;
        const std::pair<const char*, int> orders[] = {{kBigOrder, kOpenLines},
                                                      {kLongOrder, kDeleteLines}};
        for (const auto& [po, lines] : orders) {
            c.execute(QStringLiteral("insert into pomaster (po_no,supp_code,loca_code,status) "
                                     "values ('%1','V001','C01','NA')")
                          .arg(QLatin1String(po)));
            c.execute("with recursive n(i) as (select 1 union all select i+1 from n where i<" +
                      QString::number(lines) +
                      ") insert into podetail (po_no,line,item_code,qty,price) select '" +
                      QLatin1String(po) + "',i,'R00'||(10+i%10),i%50+1,1.5 from n");
        }
        sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READWRITE, nullptr);
    }
    ~Workstation() { sqlite3_close(bare); }
};

Workstation& workstation() {
    static Workstation w;
    return w;
}

// Steps a statement to its end, reading every value of each row it gives
// back: the bare side reads back what was stored, as the data layer does.
// False when the statement failed: a refused row costs less than a stored one.
bool stepReadingBack(sqlite3_stmt* st) {
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            kelu::bench::readSqliteValue(st, c);
    sqlite3_reset(st);
    return rc == SQLITE_DONE;
}

// The bare side's two inserts, prepared once outside the timer as the data
// layer keeps its statements prepared on the workstation's connection. Each
// gives back the row as stored, as the screen's save reads it back.
struct BareInserts {
    explicit BareInserts(sqlite3* db) : db(db) {
        sqlite3_prepare_v2(db,
                           "insert into podetail (po_no,line,item_code,qty,price) values "
                           "(?,?,?,?,?) returning po_no,line,item_code,qty,price,reqdate,remark",
                           -1, &line, nullptr);
        sqlite3_prepare_v2(
            db, "insert into pomaster (po_no,supp_code,status) values (?,'V001','NA') returning *",
            -1, &head, nullptr);
    }
    ~BareInserts() {
        sqlite3_finalize(line);
        sqlite3_finalize(head);
    }
    double run(const QByteArray& po) {
        const auto t = Clock::now();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        char code[8] = "R00";
        for (int i = 1; i <= kSaveLines; ++i) {
            const int n = 10 + i % 10;
            code[3] = char('0' + n / 10);
            code[4] = char('0' + n % 10);
            sqlite3_bind_text(line, 1, po.constData(), int(po.size()), SQLITE_STATIC);
            sqlite3_bind_int64(line, 2, i);
            sqlite3_bind_text(line, 3, code, 5, SQLITE_STATIC);
            sqlite3_bind_int64(line, 4, i % 50 + 1);
            sqlite3_bind_double(line, 5, 1.5);
            failed |= !stepReadingBack(line);
        }
        sqlite3_bind_text(head, 1, po.constData(), int(po.size()), SQLITE_STATIC);
        failed |= !stepReadingBack(head);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        return msSince(t);
    }
    bool failed = false;
    sqlite3* db;
    sqlite3_stmt* line = nullptr;
    sqlite3_stmt* head = nullptr;
};

// What an order holds, to compare the two sides' work.
std::string orderContents(sqlite3* db, const QByteArray& po) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db,
                       "select count(*), sum(line), sum(qty), sum(price), min(item_code), "
                       "max(item_code), (select supp_code from pomaster where po_no = ?1) from "
                       "podetail where po_no = ?1",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, po.constData(), int(po.size()), SQLITE_TRANSIENT);
    std::string out;
    if (sqlite3_step(st) == SQLITE_ROW)
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            if (const unsigned char* t = sqlite3_column_text(st, c))
                out += std::string(reinterpret_cast<const char*>(t)) + '|';
    sqlite3_finalize(st);
    return out;
}

// Takes a saved order out again, so that every iteration (and repetition)
// adds its orders to the same database: each side's new order then comes
// after every stored one, as a new document number does, and neither side
// adds its lines amid the other's.
void removeOrder(sqlite3* db, const QByteArray& po) {
    sqlite3_stmt* st = nullptr;
    for (const char* sql :
         {"delete from podetail where po_no=?", "delete from pomaster where po_no=?"}) {
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        sqlite3_bind_text(st, 1, po.constData(), int(po.size()), SQLITE_STATIC);
        sqlite3_step(st);
        sqlite3_finalize(st);
    }
}

// The lines are typed in inside the timer (edits_ms), as the bare side
// builds its values inside its own.
void BM_SaveDocumentLines(benchmark::State& state) {
    Workstation& w = workstation();
    double bareMs = 0, screenMs = 0, editMs = 0;
    int n = 0;
    BareInserts bareInserts(w.bare);
    for (auto _ : state) {
        const QByteArray barePo = QByteArray("B") + QByteArray::number(++n);
        Tf_moduleinsert screen;
        double ms = 0;
        kelu::bench::bothSides(
            n,
            [&] {
                screen.OpenModuleForm("fpo", "bench");
                const auto t = Clock::now();
                screen.TbinsertClick();
                screen.q_m->fieldByName("supp_code")->setValue("V001");
                screen.dbgdEnter();
                Field* item = screen.Q_d->fieldByName("item_code");
                Field* qty = screen.Q_d->fieldByName("qty");
                Field* price = screen.Q_d->fieldByName("price");
                for (int i = 1; i <= kSaveLines; ++i) {
                    screen.Q_d->append();
                    item->setValue(QLatin1String("R00") + QString::number(10 + i % 10));
                    qty->setValue(i % 50 + 1);
                    price->setValue(1.5);
                    screen.Q_d->post();
                }
                editMs += msSince(t);
                screen.ebpostClick();
                ms = msSince(t);
                screenMs += ms;
            },
            [&] { bareMs += bareInserts.run(barePo); });
        if (screen.Q_d->pendingCount() != 0) state.SkipWithError("lines left unsaved");
        const QByteArray po = screen.q_m->fieldByName("po_no")->asString().toUtf8();
        const std::string a = orderContents(w.bare, barePo), b = orderContents(w.bare, po);
        if (bareInserts.failed) state.SkipWithError("the bare inserts failed");
        if (a != b || a.rfind(std::to_string(kSaveLines) + "|", 0) != 0)
            state.SkipWithError(("the two sides saved different orders: " + a + " / " + b).c_str());
        removeOrder(w.bare, barePo);
        removeOrder(w.bare, po);
        state.SetIterationTime(ms / 1000.0);
    }
    const double it = double(state.iterations());
    state.counters["bare_ms"] = bareMs / it;
    state.counters["screen_ms"] = screenMs / it;
    state.counters["edits_ms"] = editMs / it; // of screen_ms
    state.counters["ratio"] = screenMs / bareMs;
}
BENCHMARK(BM_SaveDocumentLines)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();

void BM_OpenDocumentLines(benchmark::State& state) {
    Workstation& w = workstation();
    double bareMs = 0, screenMs = 0;
    int iteration = 0;
    for (auto _ : state) {
        int rows = 0;
        double ms = 0;
        // The browse row the screen follows.
        DataSet browse;
        browse.setConnection(w.module->SysConnect);
        browse.setCommandText(QStringLiteral("select po_no from pomaster where po_no='%1'")
                                  .arg(QLatin1String(kBigOrder)));
        browse.open();
        DataSource source(&browse);
        std::unique_ptr<Tf_moduleinsert> screen;
        kelu::bench::bothSides(
            iteration++,
            [&] {
                const auto t = Clock::now();
                screen = std::make_unique<Tf_moduleinsert>();
                screen->q_m->setDataSource(&source);
                screen->OpenModuleForm("fpo", "bench");
                screen->Q_d->fetchAll();
                ms = msSince(t);
                screenMs += ms;
            },
            [&] {
                const auto t = Clock::now();
                sqlite3_stmt* st = nullptr;
                sqlite3_prepare_v2(w.bare, kDetailSql, -1, &st, nullptr);
                sqlite3_bind_text(st, 1, kBigOrder, -1, SQLITE_STATIC);
                const int columns = sqlite3_column_count(st);
                while (sqlite3_step(st) == SQLITE_ROW) {
                    for (int c = 0; c < columns; ++c)
                        kelu::bench::readSqliteValue(st, c);
                    ++rows;
                }
                sqlite3_finalize(st);
                bareMs += msSince(t);
            });
        if (screen->Q_d->recordCount() != rows) state.SkipWithError("row counts differ");
        screen.reset();
        state.SetIterationTime(ms / 1000.0);
    }
    const double it = double(state.iterations());
    state.counters["bare_ms"] = bareMs / it;
    state.counters["screen_ms"] = screenMs / it;
    state.counters["ratio"] = screenMs / bareMs;
}
BENCHMARK(BM_OpenDocumentLines)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();

// Puts the long order back as it was: kDeleteLines lines numbered from 1.
void resetLongOrder(sqlite3* db) {
    const QByteArray sql =
        QByteArray("delete from podetail where po_no='") + kLongOrder +
        "'; with recursive n(i) as (select 1 union all select i+1 from n where i<" +
        QByteArray::number(kDeleteLines) +
        ") insert into podetail (po_no,line,item_code,qty,price) select '" + kLongOrder +
        "',i,'R00'||(10+i%10),i%50+1,1.5 from n";
    sqlite3_exec(db, sql.constData(), nullptr, nullptr, nullptr);
}

// Both sides take the first line out, close the gap in the numbering and
// commit: the screen by its grid's delete and its Save button, the bare side
// by prepared statements that find each line by all it held when read (as
// the screen's save does, so another user's change is no lost update) and
// read back what was stored, after reading the stored master once.
struct BareLineDelete {
    explicit BareLineDelete(sqlite3* db) : db(db) {
        sqlite3_prepare_v2(db, "select * from pomaster where po_no=?", -1, &head, nullptr);
        sqlite3_prepare_v2(db,
                           "delete from podetail where po_no=?1 and line=?2 and item_code=?3 "
                           "and qty=?4 and price=?5 and reqdate is ?6 and remark is ?7",
                           -1, &drop, nullptr);
        sqlite3_prepare_v2(db,
                           "update podetail set line=?1 where po_no=?2 and line=?3 and "
                           "item_code=?4 and qty=?5 and price=?6 and reqdate is ?7 and remark is "
                           "?8 returning po_no,line,item_code,qty,price,reqdate,remark",
                           -1, &renumber, nullptr);
    }
    ~BareLineDelete() {
        forget();
        for (sqlite3_stmt* st : {head, drop, renumber})
            sqlite3_finalize(st);
    }
    void forget() {
        for (auto& row : lines)
            for (sqlite3_value* v : row)
                sqlite3_value_free(v);
        lines.clear();
    }
    // The lines as the screen holds them once the order is open.
    void read(const char* po) {
        forget();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db,
                           "select po_no,line,item_code,qty,price,reqdate,remark from podetail "
                           "where po_no=? order by line",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, po, -1, SQLITE_STATIC);
        while (sqlite3_step(st) == SQLITE_ROW) {
            std::array<sqlite3_value*, 7> row{};
            for (int c = 0; c < 7; ++c)
                row[std::size_t(c)] = sqlite3_value_dup(sqlite3_column_value(st, c));
            lines.push_back(row);
        }
        sqlite3_finalize(st);
    }
    double run(const char* po) {
        const auto t = Clock::now();
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        sqlite3_bind_text(head, 1, po, -1, SQLITE_STATIC);
        stepReadingBack(head);
        for (int c = 0; c < 7; ++c)
            sqlite3_bind_value(drop, c + 1, lines[0][std::size_t(c)]);
        sqlite3_step(drop);
        sqlite3_reset(drop);
        for (std::size_t i = 1; i < lines.size(); ++i) {
            sqlite3_bind_int64(renumber, 1, std::int64_t(i));
            for (int c = 0; c < 7; ++c)
                sqlite3_bind_value(renumber, c + 2, lines[i][std::size_t(c)]);
            stepReadingBack(renumber);
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        return msSince(t);
    }
    sqlite3* db;
    sqlite3_stmt* head = nullptr;
    sqlite3_stmt* drop = nullptr;
    sqlite3_stmt* renumber = nullptr;
    std::vector<std::array<sqlite3_value*, 7>> lines;
};

void BM_DeleteDocumentLine(benchmark::State& state) {
    Workstation& w = workstation();
    DataSet browse;
    browse.setConnection(w.module->SysConnect);
    browse.setCommandText(QStringLiteral("select po_no from pomaster where po_no='%1'")
                              .arg(QLatin1String(kLongOrder)));
    browse.open();
    DataSource source(&browse);
    const QByteArray po(kLongOrder);
    BareLineDelete bareDelete(w.bare);
    double bareMs = 0, screenMs = 0;
    int iteration = 0;
    for (auto _ : state) {
        std::string bare, mine;
        double ms = 0;
        kelu::bench::bothSides(
            iteration++,
            [&] {
                resetLongOrder(w.bare);
                Tf_moduleinsert screen;
                screen.q_m->setDataSource(&source);
                screen.OpenModuleForm("fpo", "bench");
                // All the lines read before the timer, as the bare side reads
                // them before its own: the screen reads the rest lazily.
                screen.Q_d->fetchAll();
                screen.TbeditClick();
                screen.show();
                screen.Q_d->first();
                screen.Dbgd->setCurrentIndex(screen.Dbgd->model()->index(0, 1));
                QApplication::processEvents();
                const auto t = Clock::now();
                screen.Q_d->deleteRecord();
                QApplication::processEvents();
                screen.ebpostClick();
                ms = msSince(t);
                screenMs += ms;
                mine = orderContents(w.bare, po);
            },
            [&] {
                resetLongOrder(w.bare);
                bareDelete.read(kLongOrder);
                bareMs += bareDelete.run(kLongOrder);
                bare = orderContents(w.bare, po);
            });
        if (bare != mine || bare.rfind(std::to_string(kDeleteLines - 1) + "|", 0) != 0)
            state.SkipWithError(
                ("the two sides left different orders: " + bare + " / " + mine).c_str());
        state.SetIterationTime(ms / 1000.0);
    }
    resetLongOrder(w.bare);
    const double it = double(state.iterations());
    state.counters["bare_ms"] = bareMs / it;
    state.counters["screen_ms"] = screenMs / it;
    state.counters["ratio"] = screenMs / bareMs;
}
BENCHMARK(BM_DeleteDocumentLine)->Unit(benchmark::kMillisecond)->Iterations(6)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    // The programs' own application object: its heap settings are the
    // programs' too, and apply to both sides alike.
    kelu::Application app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
