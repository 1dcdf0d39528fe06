// The grid on a million rows: scrolling (model data() against reading the
// same page with the bare SQLite C interface; painting a page, which has no
// bare counterpart, as a time alone), a title-click sort against sorting the
// same values held in plain arrays, and a locate against the same WHERE.
// Each benchmark times both sides, checks that they found the same rows and
// reports their ratio as a counter.
#include "bench/BenchSupport.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"

#include <QApplication>
#include <QFile>
#include <QHeaderView>
#include <QTemporaryDir>
#include <algorithm>
#include <benchmark/benchmark.h>
#include <chrono>
#include <memory>
#include <sqlite3.h>
#include <string>
#include <type_traits>
#include <vector>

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

// Steps a statement to its end reading every value in the type it is stored in.
std::size_t bareRead(sqlite3_stmt* st) {
    std::size_t rows = 0;
    const int n = sqlite3_column_count(st);
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c)
            kelu::bench::readSqliteValue(st, c);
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
            if (g.query.valueAt(top, 0).toLongLong() != top + 1 ||
                g.query.valueAt(top + kPageRows - 1, 0).toLongLong() != top + kPageRows)
                state.SkipWithError("the grid shows other rows than the bare page");
            ++pages;
        }
    }
    sqlite3_finalize(page);
    state.counters["model_page_ms"] = modelMs / pages;
    state.counters["paint_page_ms"] = paintMs / pages;
    state.counters["bare_page_ms"] = bareMs / pages;
    state.counters["model_ratio"] = modelMs / bareMs;
}
BENCHMARK(BM_ScrollPage)->Unit(benchmark::kMillisecond)->Iterations(5);

// One title click per iteration (ascending and descending in turn) against
// sorting the same column's values, read once into a plain array, with
// std::stable_sort on row numbers: the same in-memory work without the
// dataset. The orders are compared at every 1000th position.
template <typename T> struct PlainColumn {
    std::vector<T> values;
    std::vector<char> nulls;
    // Nulls first, as the dataset sorts them.
    int compare(std::uint32_t a, std::uint32_t b) const {
        if (nulls[a] || nulls[b]) return nulls[a] == nulls[b] ? 0 : (nulls[a] ? -1 : 1);
        return values[a] < values[b] ? -1 : (values[b] < values[a] ? 1 : 0);
    }
};

template <typename T> PlainColumn<T> readColumn(sqlite3* db, const char* column) {
    PlainColumn<T> col;
    sqlite3_stmt* st = prepare(db, (std::string("select ") + column + " from bigitem").c_str());
    while (sqlite3_step(st) == SQLITE_ROW) {
        col.nulls.push_back(sqlite3_column_type(st, 0) == SQLITE_NULL);
        if constexpr (std::is_same_v<T, double>)
            col.values.push_back(sqlite3_column_double(st, 0));
        else
            col.values.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)),
                                    std::size_t(sqlite3_column_bytes(st, 0)));
    }
    sqlite3_finalize(st);
    return col;
}

template <typename T> void sortBench(benchmark::State& state, const char* field) {
    BigGrid& g = bigGrid();
    g.query.setSort({});
    const int column = g.grid.FindColumn(field);
    const int fieldIndex = g.query.fieldByName(field)->index();
    const PlainColumn<T> plain = readColumn<T>(g.bare, field);
    if (plain.values.size() != std::size_t(kBigRows)) state.SkipWithError("row counts differ");
    std::vector<std::uint32_t> order;
    double sortMs = 0, bareMs = 0;
    bool ascending = true;
    for (auto _ : state) {
        auto t = Clock::now();
        g.grid.TitleClickSort(column);
        sortMs += msSince(t);
        t = Clock::now();
        order.resize(plain.values.size());
        for (std::uint32_t r = 0; r < order.size(); ++r)
            order[r] = r;
        std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
            const int c = plain.compare(a, b);
            return ascending ? c < 0 : c > 0;
        });
        bareMs += msSince(t);
        for (std::size_t p = 0; p < order.size(); p += 1000) {
            const QVariant v = g.query.valueAt(int(p), fieldIndex);
            bool same;
            if constexpr (std::is_same_v<T, double>)
                same = v.toDouble() == plain.values[order[p]];
            else
                same = v.toString().toStdString() == plain.values[order[p]];
            if (!same) {
                state.SkipWithError("the two sides sorted differently");
                break;
            }
        }
        ascending = !ascending;
    }
    const double n = double(state.iterations());
    state.counters["sort_ms"] = sortMs / n;
    state.counters["bare_ms"] = bareMs / n;
    state.counters["ratio"] = sortMs / bareMs;
    g.query.setSort({});
}

void BM_TitleClickSortText(benchmark::State& state) {
    sortBench<std::string>(state, "item_name");
}
BENCHMARK(BM_TitleClickSortText)->Unit(benchmark::kMillisecond)->Iterations(4);

void BM_TitleClickSortNumber(benchmark::State& state) {
    sortBench<double>(state, "qty");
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
    auto found = [&](int id, std::size_t bareRows) {
        if (bareRows != 1 || g.query.fieldByName("id")->asInteger() != id)
            state.SkipWithError("the two sides found different rows");
    };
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
        const std::size_t nocaseRows = bareRead(nocase);
        bareMs += msSince(t);
        found(id, nocaseRows);

        g.query.first();
        t = Clock::now();
        g.query.locate("item_name", QString::fromLatin1(name), LocateCaseInsensitive);
        nameMs += msSince(t);
        t = Clock::now();
        sqlite3_reset(byName);
        sqlite3_bind_text(byName, 1, name.constData(), -1, SQLITE_TRANSIENT);
        const std::size_t nameRows = bareRead(byName);
        bareNameMs += msSince(t);
        found(id, nameRows);

        g.query.first();
        t = Clock::now();
        g.query.locate("item_code", QString::fromLatin1(code));
        exactMs += msSince(t);
        t = Clock::now();
        sqlite3_reset(indexed);
        sqlite3_bind_text(indexed, 1, code.constData(), -1, SQLITE_TRANSIENT);
        const std::size_t indexedRows = bareRead(indexed);
        indexedMs += msSince(t);
        found(id, indexedRows);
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

// Appending lines to a document of 10,000 lines and to one of 100, under a
// filter and a sort: each new line takes the highest number of all lines
// plus one, so an append must not read all lines again. The ratio of the
// time per line of the two shows whether the large one stays as quick.
double appendLinesMs(int held, int appended) {
    QTemporaryDir dir;
    const QString file = dir.filePath("lines.db");
    {
        QFile f(file);
        f.open(QIODevice::WriteOnly);
    }
    Connection c;
    c.open("Provider=SQLite;Data Source=" + file);
    c.execute("create table line (id integer not null primary key, lineno integer, qty integer)");
    c.execute(QStringLiteral("with recursive n(i) as (select 1 union all select i+1 from n "
                             "where i < %1) insert into line select i, i, i % 40 from n")
                  .arg(held));
    TWkADOQuery q;
    q.setConnection(&c);
    q.setCommandText("select id, lineno, qty from line order by id");
    q.setMaxField("lineno");
    q.open();
    q.setFilter("qty > 20");
    q.setFiltered(true);
    q.setSort("lineno desc");
    const auto t = Clock::now();
    for (int i = 1; i <= appended; ++i) {
        q.append();
        q.fieldByName("id")->setValue(held + i);
        q.fieldByName("qty")->setValue(30);
        q.post();
    }
    const double ms = msSince(t);
    if (q.fieldByName("lineno")->asInteger() != held + appended) return -1;
    return ms;
}

void BM_AppendLinesToALargeDocument(benchmark::State& state) {
    constexpr int kAppended = 500;
    double largeMs = 0, smallMs = 0;
    for (auto _ : state) {
        largeMs = appendLinesMs(10000, kAppended);
        smallMs = appendLinesMs(100, kAppended);
        if (largeMs < 0 || smallMs < 0) state.SkipWithError("a new line took another number");
    }
    state.counters["us_per_line_10k"] = largeMs * 1000 / kAppended;
    state.counters["us_per_line_100"] = smallMs * 1000 / kAppended;
    state.counters["ratio"] = smallMs > 0 ? largeMs / smallMs : 0;
}
BENCHMARK(BM_AppendLinesToALargeDocument)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
