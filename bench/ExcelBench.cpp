// Exporting 100,000 rows of 10 columns to a workbook, against writing the
// same values with libxlsxwriter alone (values taken out of the dataset
// beforehand, same workbook options and cell formats). Reports both times
// and their ratio.
#include "bench/BenchSupport.h"
#include "client/screens/export/ExcelExport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <string>
#include <vector>
#include <xlsxwriter.h>

using namespace kelu::data;
using kelu::bench::Clock;
using kelu::bench::msSince;

namespace {

// bareWrite reads every column's vector up to this count, so the table must give back exactly this
// many rows.
constexpr int kRows = 100000;

// Built once and shared by all iterations: the open dataset the export reads, plus its values
// sorted by column type for the bare writer, so converting them stays outside both timers.
struct Source {
    QTemporaryDir dir;
    Connection connection;
    DataSet rows;
    // The same values, ready for the bare writer.
    std::vector<std::vector<double>> numbers;      // per column, or empty
    std::vector<std::vector<std::string>> strings; // per column, or empty
    std::vector<std::vector<lxw_datetime>> dates;  // per column, or empty
    std::vector<std::string> headers;

    Source() {
        connection.open(kelu::bench::createBigSqlite(dir, kRows));
        rows.setConnection(&connection);
        rows.setCommandText("select id, item_code, item_name, qty, price, created, id + 1 as n2, "
                            "item_name as name2, price * 2 as p2, created as c2 from bigitem "
                            "order by id");
        rows.open();
        // Every row is fetched here, so neither timed side pays for reading from the database.
        rows.fetchAll();
        const int n = rows.fieldCount();
        numbers.resize(n);
        strings.resize(n);
        dates.resize(n);
        for (int c = 0; c < n; ++c) {
            const Field* f = rows.field(c);
            headers.push_back(f->fieldName().toStdString() + '1');
            for (int r = 0; r < rows.fetchedCount(); ++r) {
                const QVariant v = rows.valueAt(r, c);
                // Each column fills exactly one of the three vectors, chosen by its field type.
                // The other two stay empty, and bareWrite tests for that to pick its write call.
                switch (f->dataType()) {
                case FieldType::Integer:
                case FieldType::Float:
                    numbers[c].push_back(v.toDouble());
                    break;
                case FieldType::DateTime: {
                    const QDateTime dt = v.toDateTime();
                    // Only whole seconds are kept, because second() drops the milliseconds.
                    dates[c].push_back({dt.date().year(), dt.date().month(), dt.date().day(),
                                        dt.time().hour(), dt.time().minute(),
                                        double(dt.time().second())});
                    break;
                }
                default:
                    strings[c].push_back(v.toString().toStdString());
                }
            }
        }
    }
};

Source& source() {
    static Source s;
    return s;
}

// In constant-memory mode libxlsxwriter streams each row to disk as it goes, so cells must be
// written row by row and never revisited. Row 0 holds the bold headers, and data starts at row 1.
void bareWrite(const Source& s, const char* path) {
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(path, &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "SheetName");
    lxw_format* bold = workbook_add_format(wb);
    format_set_bold(bold);
    lxw_format* dateTime = workbook_add_format(wb);
    format_set_num_format(dateTime, "yyyy/mm/dd hh:mm:ss");
    const int n = int(s.headers.size());
    for (int c = 0; c < n; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), s.headers[c].c_str(), bold);
    for (int r = 0; r < kRows; ++r)
        for (int c = 0; c < n; ++c) {
            // For example, an Integer or Float column has a non-empty numbers vector and is
            // written as a number without a format. Dates get the date-time format, and anything
            // else is written as a string.
            if (!s.numbers[c].empty())
                worksheet_write_number(ws, lxw_row_t(r + 1), lxw_col_t(c), s.numbers[c][r],
                                       nullptr);
            else if (!s.dates[c].empty())
                worksheet_write_datetime(ws, lxw_row_t(r + 1), lxw_col_t(c),
                                         const_cast<lxw_datetime*>(&s.dates[c][r]), dateTime);
            else
                worksheet_write_string(ws, lxw_row_t(r + 1), lxw_col_t(c), s.strings[c][r].c_str(),
                                       nullptr);
        }
    workbook_close(wb);
}

void BM_ExportAgainstBareWriter(benchmark::State& state) {
    Source& s = source();
    const QString ours = s.dir.filePath("ours.xlsx");
    const QByteArray bare = QFile::encodeName(s.dir.filePath("bare.xlsx"));
    double oursMs = 0, bareMs = 0;
    int iteration = 0;
    for (auto _ : state) {
        double o = 0, b = 0;
        kelu::bench::bothSides(
            iteration++,
            [&] {
                const auto t = Clock::now();
                // Building the export's row and column views counts as export time, the same as
                // the writing.
                const kelu::client::ExportRows rows(s.rows);
                kelu::client::WriteWorkbook(rows, kelu::client::ExportColumns(s.rows, {}), ours,
                                            "SheetName");
                o = msSince(t);
            },
            [&] {
                const auto t = Clock::now();
                bareWrite(s, bare.constData());
                b = msSince(t);
            });
        oursMs += o;
        bareMs += b;
        // The manual iteration time is the sum of both sides, and the counters below report each
        // side on its own.
        state.SetIterationTime((o + b) / 1000.0);
    }
    state.counters["export_ms"] = oursMs / double(state.iterations());
    state.counters["bare_ms"] = bareMs / double(state.iterations());
    // Both totals cover the same iterations, so this is also the ratio of the means: 800 ms
    // against 400 ms over 4 iterations gives 2.0.
    state.counters["ratio"] = oursMs / bareMs;
}
BENCHMARK(BM_ExportAgainstBareWriter)
    ->Iterations(4)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
