// A detail report of 10,000 and 200,000 rows laid out and rendered to PDF,
// against drawing the same text rows with QPainter straight to a PDF printer
// (same page, same row height, same font, same values, read with SQLite's C
// interface and turned into text with Qt alone): both times, their
// ratio, and the peak heap each took above what the rows already held,
// beside the raw bytes of the rows. And the preview's first page, against
// drawing one page of the same rows directly.
#include "bench/BenchSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/ReportEngine.h"
#include "platform/report/ReportPageView.h"
#include "platform/report/ReportPreview.h"

#include <QApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPixmap>
#include <QPrinter>
#include <QScreen>
#include <QTemporaryDir>
#include <array>
#include <atomic>
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <sqlite3.h>
#include <string>
#include <thread>
#include <vector>

using namespace kelu::data;
using namespace kelu::report;
using kelu::bench::Clock;
using kelu::bench::msSince;
using kelu::bench::PeakHeap;

namespace {

constexpr int kRows = 10000;
// Row height in millimetres, used both as the detail band's height and as the direct drawing's
// step, so both sides fit the same number of rows on a page.
constexpr double kRowMm = 5;
const char* const kFields[] = {"id", "item_code", "item_name", "qty", "price"};
// Left edge in millimetres of each column, in the order of kFields. drawDirect and drawPageDirect
// add the 6.35 mm page margin to it.
constexpr double kX[] = {0, 20, 55, 120, 160};
constexpr double kWidth[] = {18, 33, 63, 38, 38};

// Builds a detail band holding one 9-point field item per column of the "PdpDetail" pipeline at kX
// and kWidth, and a page footer holding a page-of-pages value.
ReportTemplate rowTemplate() {
    ReportTemplate t;
    ReportBand detail{BandKind::Detail, kRowMm, {}};
    for (int i = 0; i < 5; ++i) {
        ReportItem it;
        it.kind = ItemKind::Field;
        it.pipeline = "PdpDetail";
        it.field = kFields[i];
        it.x = kX[i];
        it.width = kWidth[i];
        it.height = kRowMm;
        it.fontSize = 9;
        detail.items.push_back(it);
    }
    ReportItem page;
    page.kind = ItemKind::System;
    page.system = SystemValue::PageOfPages;
    page.x = 150;
    page.width = 50;
    // The footer is 8 mm high, which is why the direct drawing stops 8 mm above the bottom margin.
    ReportBand footer{BandKind::PageFooter, 8, {page}};
    t.bands = {detail, footer};
    return t;
}

// The rows as a program without the data layer holds them: each value in the
// type SQLite gives it, read before any timer starts.
struct PlainCell {
    // Null stays the kind of any cell whose column SQLite reports as NULL, since that case assigns
    // nothing.
    enum Kind : char { Null, Int, Double, Text } kind = Null;
    std::int64_t i = 0;
    double d = 0;
    std::string t;
};
using PlainRows = std::vector<std::array<PlainCell, 5>>;

// Uses the same columns and the same order by id as the dataset, so row r here is row r of
// BigRows::ds.
PlainRows readPlain(const QString& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "select id, item_code, item_name, qty, price from bigitem order by id",
                       -1, &st, nullptr);
    PlainRows rows;
    while (sqlite3_step(st) == SQLITE_ROW) {
        std::array<PlainCell, 5>& row = rows.emplace_back();
        for (int c = 0; c < 5; ++c) {
            PlainCell& cell = row[std::size_t(c)];
            // Any storage type other than integer, float or NULL (a blob too) falls to default and
            // is held as text.
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER:
                cell.kind = PlainCell::Int;
                cell.i = sqlite3_column_int64(st, c);
                break;
            case SQLITE_FLOAT:
                cell.kind = PlainCell::Double;
                cell.d = sqlite3_column_double(st, c);
                break;
            case SQLITE_NULL:
                break;
            default:
                cell.kind = PlainCell::Text;
                // column_text is called before column_bytes, the order SQLite needs for the byte
                // count to be that of the UTF-8 text.
                cell.t.assign(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                              std::size_t(sqlite3_column_bytes(st, c)));
            }
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    return rows;
}

// A cell's text made with Qt alone, as the report shows it.
QString plainText(const PlainCell& cell) {
    switch (cell.kind) {
    case PlainCell::Int:
        return QString::number(cell.i);
    case PlainCell::Double:
        // Fifteen significant digits in 'g' form, so 12.5 prints as "12.5" with no trailing zeros.
        return QString::number(cell.d, 'g', 15);
    case PlainCell::Text:
        return QString::fromUtf8(cell.t.data(), qsizetype(cell.t.size()));
    default:
        return {};
    }
}

// The same rows with QPainter alone: one drawText per cell.
void drawDirect(const PlainRows& rows, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
    // With a full page, painter coordinates start at the paper's corner, so every position adds
    // the 6.35 mm margin itself.
    printer.setFullPage(true);
    QPainter p(&printer);
    // Printer dots per millimetre; at 1200 dpi this is 1200 / 25.4 ≈ 47.24.
    const double dpm = printer.logicalDpiY() / 25.4;
    QFont font = p.font();
    // Nine points is 9/72 inch, or 3.175 mm, turned into pixels and rounded; at 1200 dpi that is
    // 150 pixels.
    font.setPixelSize(int(9 * 25.4 / 72 * dpm + 0.5));
    p.setFont(font);
    // Letter's 279.4 mm height, less the 6.35 mm bottom margin and the 8 mm footer, gives 265.05
    // mm.
    const double bottom = 279.4 - 6.35 - 8;
    double y = 6.35;
    for (const auto& row : rows) {
        // A row that would cross the bottom starts a new page. From y = 6.35, row k fits while
        // 6.35 + 5k + 5 ≤ 265.05, so each page holds rows 0 to 50, which is 51 rows.
        if (y + kRowMm > bottom) {
            printer.newPage();
            y = 6.35;
        }
        for (int c = 0; c < 5; ++c) {
            const QRectF r((6.35 + kX[c]) * dpm, y * dpm, kWidth[c] * dpm, kRowMm * dpm);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       plainText(row[std::size_t(c)]));
        }
        y += kRowMm;
    }
}

// The rows of bigitem read into a dataset.
struct BigRows {
    // Builds the database, reads the plain copy, then opens the dataset and fetches every row, so
    // no benchmark times the loading.
    explicit BigRows(int rows) {
        QString path;
        c.open(kelu::bench::createBigSqlite(dir, rows, &path));
        plain = readPlain(path);
        ds.setConnection(&c);
        ds.setCommandText("select id, item_code, item_name, qty, price from bigitem order by id");
        ds.open();
        ds.fetchAll();
        detail.setDataSet(&ds);
    }
    // 8 for a number, the length of a text.
    double rawBytes() const {
        // Counts the dataset's values, not the plain copy. A null string counts as 0 bytes, and a
        // non-string field counts as 8 even when it is null.
        double bytes = 0;
        for (int r = 0; r < ds.fetchedCount(); ++r)
            for (int f = 0; f < 5; ++f)
                bytes += ds.field(f)->dataType() == FieldType::String
                             ? double(ds.valueAt(r, f).toString().toUtf8().size())
                             : 8.0;
        return bytes;
    }
    QTemporaryDir dir;
    Connection c;
    DataSet ds;
    // The name has to match the pipeline set on each field item in rowTemplate.
    ReportPipeline detail{"PdpDetail"};
    PlainRows plain; // the bare side's copy of the same rows
};

void BM_DetailReportToPdf(benchmark::State& state) {
    // The database and both copies of the rows are built once for each argument, before the loop
    // and its timers.
    BigRows rows(int(state.range(0)));
    double reportMs = 0, directMs = 0, reportPeak = 0, directPeak = 0;
    int pages = 0, iteration = 0;
    for (auto _ : state) {
        kelu::bench::bothSides(
            iteration++,
            [&] {
                const auto t = Clock::now();
                // The heap is measured only around the report's work, so the rows already held by
                // BigRows are not counted.
                PeakHeap heap;
                {
                    // The inner block destroys the engine before heap.stopMb is read, so its
                    // teardown falls inside both the heap figure and the time.
                    ReportEngine engine(rowTemplate(), {&rows.detail});
                    renderToPdf(engine, rows.dir.filePath("report.pdf"));
                    pages = engine.pageCount();
                }
                // Peaks are kept as the largest seen over the iterations, while times are summed
                // and then divided by the iteration count.
                reportPeak = std::max(reportPeak, heap.stopMb());
                reportMs += msSince(t);
            },
            [&] {
                const auto t = Clock::now();
                PeakHeap directHeap;
                drawDirect(rows.plain, rows.dir.filePath("direct.pdf"));
                directPeak = std::max(directPeak, directHeap.stopMb());
                directMs += msSince(t);
            });
    }
    const double n = double(state.iterations());
    state.counters["report_ms"] = reportMs / n;
    state.counters["direct_ms"] = directMs / n;
    state.counters["ratio"] = reportMs / directMs;
    state.counters["pages"] = pages;
    // Divides by 1024², so 1,048,576 bytes give 1.0.
    state.counters["row_mb"] = rows.rawBytes() / (1024.0 * 1024.0);
    state.counters["report_peak_mb"] = reportPeak;
    state.counters["direct_peak_mb"] = directPeak;
}
BENCHMARK(BM_DetailReportToPdf)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// The same rows in groups of 40 with a header, and a footer holding the
// group's sum and count; the whole report's sums in the summary. Grouping and
// adding up must keep the report's time in proportion to its rows.
void BM_GroupedReportToPdf(benchmark::State& state) {
    BigRows rows(int(state.range(0)));
    DataSet grouped;
    grouped.setConnection(&rows.c);
    // id / 40 is integer division, so ids 40 to 79 all fall in group 1.
    grouped.setCommandText("select id / 40 as grp, id, item_code, item_name, qty, price "
                           "from bigitem order by id");
    grouped.open();
    grouped.fetchAll();
    ReportPipeline pipeline("PdpDetail");
    pipeline.setDataSet(&grouped);
    ReportTemplate t = rowTemplate();
    // Only height and font size are set here, so width and every other member keep the defaults of
    // ReportItem.
    const auto item = [](ItemKind kind, const char* field, double x) {
        ReportItem it;
        it.kind = kind;
        it.field = field;
        it.x = x;
        it.height = kRowMm;
        it.fontSize = 9;
        return it;
    };
    // The template starts as Detail, PageFooter. After this insert it is GroupHeader, Detail,
    // PageFooter, the next insert at begin()+2 makes it GroupHeader, Detail, GroupFooter,
    // PageFooter, and Summary goes last.
    t.bands.insert(
        t.bands.begin(),
        ReportBand{BandKind::GroupHeader, kRowMm, {item(ItemKind::Field, "grp", 0)}, "grp"});
    t.bands.insert(t.bands.begin() + 2,
                   ReportBand{BandKind::GroupFooter,
                              kRowMm,
                              {item(ItemKind::Count, "", 20), item(ItemKind::Sum, "qty", 120),
                               item(ItemKind::Sum, "price", 160)},
                              "grp"});
    t.bands.push_back(ReportBand{BandKind::Summary,
                                 kRowMm,
                                 {item(ItemKind::Count, "", 20), item(ItemKind::Sum, "qty", 120),
                                  item(ItemKind::Sum, "price", 160)}});
    double ms = 0, plainMs = 0;
    int pages = 0, iteration = 0;
    for (auto _ : state) {
        kelu::bench::bothSides(
            iteration++,
            [&] {
                const auto start = Clock::now();
                ReportEngine engine(t, {&pipeline});
                renderToPdf(engine, rows.dir.filePath("grouped.pdf"));
                pages = engine.pageCount();
                ms += msSince(start);
            },
            [&] {
                const auto start = Clock::now();
                // The other side renders the plain detail report of the same rows, so the ratio
                // isolates the cost of the grouping bands and their totals.
                ReportEngine engine(rowTemplate(), {&rows.detail});
                renderToPdf(engine, rows.dir.filePath("report.pdf"));
                plainMs += msSince(start);
            });
    }
    const double n = double(state.iterations());
    state.counters["grouped_ms"] = ms / n;
    state.counters["detail_only_ms"] = plainMs / n;
    state.counters["ratio"] = ms / plainMs;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_GroupedReportToPdf)
    ->Arg(10000)
    ->Arg(50000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

// One page of the rows from first, drawn directly on an image of the page's
// size at the screen's resolution.
void drawPageDirect(const PlainRows& rows, std::size_t first, QImage& image) {
    // Draws with the same geometry as drawDirect, but on an image and at the image's resolution.
    // It stops at the first row that would pass the bottom, so it draws at most 51 rows.
    QPainter p(&image);
    p.fillRect(image.rect(), Qt::white);
    const double dpm = image.logicalDpiY() / 25.4;
    QFont font = p.font();
    font.setPixelSize(int(9 * 25.4 / 72 * dpm + 0.5));
    p.setFont(font);
    const double bottom = 279.4 - 6.35 - 8;
    for (std::size_t row = first; row < rows.size(); ++row) {
        // For example, offset 50 gives y = 256.35, which still fits, while offset 51 gives 261.35,
        // and 266.35 exceeds 265.05, so the loop breaks.
        const double y = 6.35 + double(row - first) * kRowMm;
        if (y + kRowMm > bottom) break;
        for (int c = 0; c < 5; ++c) {
            const QRectF r((6.35 + kX[c]) * dpm, y * dpm, kWidth[c] * dpm, kRowMm * dpm);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       plainText(rows[row][std::size_t(c)]));
        }
    }
}

// From opening the preview to its first page painted in the window.
void BM_PreviewFirstPage(benchmark::State& state) {
    BigRows rows(int(state.range(0)));
    double previewMs = 0, directMs = 0;
    // Screen dots per millimetre. At 96 dpi the Letter page below is 816 × 1056 pixels.
    const double dpm = qApp->primaryScreen()->logicalDotsPerInchY() / 25.4;
    // The image is allocated once, outside the loop, so the direct side times only the drawing.
    QImage page(int(215.9 * dpm), int(279.4 * dpm), QImage::Format_ARGB32_Premultiplied);
    int iteration = 0;
    for (auto _ : state) {
        kelu::bench::bothSides(
            iteration++,
            [&] {
                const auto t = Clock::now();
                // The engine is built inside the timed span and handed to the preview, so laying
                // out the report counts toward first_page_ms.
                ReportPreview preview(std::make_unique<ReportEngine>(
                    rowTemplate(), std::vector<const ReportPipeline*>{&rows.detail}));
                preview.resize(1000, 800);
                preview.show();
                // grab() renders the viewport into a pixmap, which forces the first page to be
                // painted before the timer stops.
                const QPixmap shown = preview.view()->viewport()->grab();
                benchmark::DoNotOptimize(shown.width());
                previewMs += msSince(t);
                preview.hide();
            },
            [&] {
                const auto t = Clock::now();
                drawPageDirect(rows.plain, 0, page);
                directMs += msSince(t);
            });
    }
    const double n = double(state.iterations());
    state.counters["first_page_ms"] = previewMs / n;
    state.counters["direct_page_ms"] = directMs / n;
}
BENCHMARK(BM_PreviewFirstPage)
    ->Arg(10000)
    ->Arg(200000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    // Chooses the offscreen platform unless one is already set, so the widgets and printer work
    // without a display. The QApplication must exist before any benchmark runs.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
