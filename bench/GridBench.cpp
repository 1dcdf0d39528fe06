// The grid on a million rows: scrolling (model data() and painting a page),
// a title-click sort and a locate, each against the same page, ORDER BY or
// WHERE run by the bare SQLite C interface. Each benchmark times both sides
// and reports their ratio as a counter.
#include "bench/BenchSupport.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>

using namespace kelu::data;
using kelu::bench::Clock;
using kelu::bench::msSince;
using kelu::client::TWkADOQuery;
using kelu::client::TWkdbgrid;

namespace {

constexpr int kBigRows = 1000000;
constexpr int kPageRows = 40;

// One database, one open grid over all its rows, shared by the benchmarks.
struct BigGrid {
    QTemporaryDir dir;
    QString path;
    Connection connection;
    TWkADOQuery query;
    DataSource source;
    TWkdbgrid grid;
    sqlite3* bare = nullptr;
    double openMs = 0;

    BigGrid() {
        connection.open(kelu::bench::createBigSqlite(dir, kBigRows, &path));
        query.setConnection(&connection);
        query.setCommandText("select * from bigitem");
        source.setDataSet(&query);
        grid.setDataSource(&source);
        grid.resize(900, 700);
        grid.show();
        const auto t = Clock::now();
        query.open();
        query.fetchAll();
        QApplication::processEvents();
        openMs = msSince(t);
        sqlite3_open_v2(path.toUtf8().constData(), &bare, SQLITE_OPEN_READONLY, nullptr);
    }
    ~BigGrid() { sqlite3_close(bare); }
};

BigGrid& bigGrid() {
    static BigGrid* g = new BigGrid; // lives to the end of the program
    return *g;
}

// Steps a statement to its end reading every column as a grid would show it.
std::size_t bareRead(sqlite3_stmt* st) {
    std::size_t rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c)
            benchmark::DoNotOptimize(sqlite3_column_text(st, c));
        ++rows;
    }
    return rows;
}

sqlite3_stmt* prepare(sqlite3* db, const char* sql) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
    return st;
}

const int kPositions[] = {0, 250000, 500000, 750000, kBigRows - kPageRows};

void BM_ScrollPage(benchmark::State& state) {
    BigGrid& g = bigGrid();
    g.query.setSort({});
    DataSetModel& model = *g.grid.dataModel();
    const int columns = model.columnCount();
    sqlite3_stmt* page = prepare(g.bare, "select * from bigitem where id > ? order by id limit 40");
    double modelMs = 0, paintMs = 0, bareMs = 0;
    int pages = 0;
    for (auto _ : state) {
        for (int top : kPositions) {
            auto t = Clock::now();
            for (int r = top; r < top + kPageRows; ++r)
                for (int c = 0; c < columns; ++c)
                    benchmark::DoNotOptimize(model.data(model.index(r, c)));
            modelMs += msSince(t);

            t = Clock::now();
            g.grid.scrollTo(model.index(top, 0), QAbstractItemView::PositionAtTop);
            g.grid.viewport()->repaint();
            paintMs += msSince(t);

            t = Clock::now();
            sqlite3_reset(page);
            sqlite3_bind_int(page, 1, top);
            if (bareRead(page) != kPageRows) state.SkipWithError("short page");
            bareMs += msSince(t);
            ++pages;
        }
    }
    sqlite3_finalize(page);
    state.counters["model_page_ms"] = modelMs / pages;
    state.counters["paint_page_ms"] = paintMs / pages;
    state.counters["bare_page_ms"] = bareMs / pages;
    state.counters["model_ratio"] = modelMs / bareMs;
    state.counters["paint_ratio"] = paintMs / bareMs;
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// One title click per iteration (ascending and descending in turn) against
// the bare ORDER BY read to its end.
void sortBench(benchmark::State& state, const char* field, const char* orderBy) {
    BigGrid& g = bigGrid();
    g.query.setSort({});
    const int column = g.grid.FindColumn(field);
    sqlite3_stmt* bareAsc = prepare(
        g.bare, (std::string("select * from bigitem order by ") + orderBy + " asc").c_str());
    sqlite3_stmt* bareDesc = prepare(
        g.bare, (std::string("select * from bigitem order by ") + orderBy + " desc").c_str());
    double sortMs = 0, bareMs = 0;
    bool ascending = true;
    for (auto _ : state) {
        auto t = Clock::now();
        g.grid.TitleClickSort(column);
        sortMs += msSince(t);
        t = Clock::now();
        sqlite3_stmt* st = ascending ? bareAsc : bareDesc;
        sqlite3_reset(st);
        if (bareRead(st) != std::size_t(kBigRows)) state.SkipWithError("row counts differ");
        bareMs += msSince(t);
        ascending = !ascending;
    }
    sqlite3_finalize(bareAsc);
    sqlite3_finalize(bareDesc);
    const double n = double(state.iterations());
    state.counters["sort_ms"] = sortMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = sortMs / bareMs;
    g.query.setSort({});
}

void BM_TitleClickSortText(benchmark::State& state) {
    sortBench(state, "item_name", "item_name");
}
BENCHMARK(BM_TitleClickSortText)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_TitleClickSortNumber(benchmark::State& state) {
    sortBench(state, "qty", "qty");
}
BENCHMARK(BM_TitleClickSortNumber)->Unit(benchmark::kMillisecond)->Iterations(4);

// The locator's search (without regard to case) of a record near the end,
// against the same WHERE with NOCASE, which no index serves. The second
// counter set is the same search against an exact WHERE the index of
// item_code answers: a client-side scan cannot match an index lookup.
void BM_Locate(benchmark::State& state) {
    BigGrid& g = bigGrid();
    g.query.setSort({});
    sqlite3_stmt* nocase =
        prepare(g.bare, "select * from bigitem where item_code = ? collate nocase limit 1");
    sqlite3_stmt* byName =
        prepare(g.bare, "select * from bigitem where item_name = ? collate nocase limit 1");
    sqlite3_stmt* indexed = prepare(g.bare, "select * from bigitem where item_code = ? limit 1");
    double locateMs = 0, bareMs = 0, nameMs = 0, bareNameMs = 0, exactMs = 0, indexedMs = 0;
    int i = 0;
    for (auto _ : state) {
        const int id = kBigRows - 10 - i++;
        const QByteArray code = QByteArray("B") + QByteArray::number(id).rightJustified(8, '0');
        const QByteArray name = QByteArray("BULK ITEM ") + QByteArray::number(id);
        g.query.first();

        auto t = Clock::now();
        if (!g.query.locate("item_code", QString::fromLatin1(code.toLower()),
                            LocateCaseInsensitive))
            state.SkipWithError("not found");
        locateMs += msSince(t);
        t = Clock::now();
        sqlite3_reset(nocase);
        sqlite3_bind_text(nocase, 1, code.toLower().constData(), -1, SQLITE_TRANSIENT);
        bareRead(nocase);
        bareMs += msSince(t);

        g.query.first();
        t = Clock::now();
        g.query.locate("item_name", QString::fromLatin1(name), LocateCaseInsensitive);
        nameMs += msSince(t);
        t = Clock::now();
        sqlite3_reset(byName);
        sqlite3_bind_text(byName, 1, name.constData(), -1, SQLITE_TRANSIENT);
        bareRead(byName);
        bareNameMs += msSince(t);

        g.query.first();
        t = Clock::now();
        g.query.locate("item_code", QString::fromLatin1(code));
        exactMs += msSince(t);
        t = Clock::now();
        sqlite3_reset(indexed);
        sqlite3_bind_text(indexed, 1, code.constData(), -1, SQLITE_TRANSIENT);
        bareRead(indexed);
        indexedMs += msSince(t);
    }
    sqlite3_finalize(nocase);
    sqlite3_finalize(byName);
    sqlite3_finalize(indexed);
    const double n = double(state.iterations());
    state.counters["locate_ms"] = locateMs / n;
    state.counters["bare_nocase_ms"] = bareMs / n;
    state.counters["ratio"] = locateMs / bareMs;
    state.counters["name_locate_ms"] = nameMs / n;
    state.counters["bare_name_ms"] = bareNameMs / n;
    state.counters["name_ratio"] = nameMs / bareNameMs;
    state.counters["exact_locate_ms"] = exactMs / n;
    state.counters["bare_indexed_ms"] = indexedMs / n;
    state.counters["indexed_ratio"] = exactMs / indexedMs;
}
BENCHMARK(BM_Locate)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_OpenAndLabel(benchmark::State& state) {
    BigGrid& g = bigGrid();
    for (auto _ : state)
        benchmark::DoNotOptimize(g.openMs);
    state.counters["open_fetch_all_ms"] = g.openMs;
}
BENCHMARK(BM_OpenAndLabel)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
