// A 10,000-row detail report laid out and rendered to PDF, against drawing
// the same text rows with QPainter straight to a PDF printer (same page,
// same row height, same font, same values). Reports both times and their
// ratio as counters.
#include "bench/BenchSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/report/ReportEngine.h"

#include <QApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

using namespace kelu::data;
using namespace kelu::report;
using kelu::bench::Clock;
using kelu::bench::msSince;

namespace {

constexpr int kRows = 10000;
constexpr double kRowMm = 5;
const char* const kFields[] = {"id", "item_code", "item_name", "qty", "price"};
constexpr double kX[] = {0, 20, 55, 120, 160};
constexpr double kWidth[] = {18, 33, 63, 38, 38};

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
    ReportBand footer{BandKind::PageFooter, 8, {page}};
    t.bands = {detail, footer};
    return t;
}

// The same rows with QPainter alone: one drawText per cell.
void drawDirect(DataSet& ds, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    printer.setPageLayout(QPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait,
                                      QMarginsF(6.35, 6.35, 6.35, 6.35), QPageLayout::Millimeter));
    printer.setFullPage(true);
    QPainter p(&printer);
    const double dpm = printer.logicalDpiY() / 25.4;
    QFont font = p.font();
    font.setPixelSize(int(9 * 25.4 / 72 * dpm + 0.5));
    p.setFont(font);
    const double bottom = 279.4 - 6.35 - 8;
    double y = 6.35;
    const int n = ds.recordCount();
    for (int row = 0; row < n; ++row) {
        if (y + kRowMm > bottom) {
            printer.newPage();
            y = 6.35;
        }
        for (int c = 0; c < 5; ++c) {
            const QRectF r((6.35 + kX[c]) * dpm, y * dpm, kWidth[c] * dpm, kRowMm * dpm);
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       Field::formatValue(ds.field(c)->dataType(), ds.valueAt(row, c)));
        }
        y += kRowMm;
    }
}

void BM_DetailReportToPdf(benchmark::State& state) {
    QTemporaryDir dir;
    const QString cs = kelu::bench::createBigSqlite(dir, kRows);
    Connection c;
    c.open(cs);
    DataSet ds;
    ds.setConnection(&c);
    ds.setCommandText("select id, item_code, item_name, qty, price from bigitem order by id");
    ds.open();
    ds.fetchAll();
    ReportPipeline detail("PdpDetail");
    detail.setDataSet(&ds);
    double reportMs = 0, directMs = 0;
    int pages = 0;
    for (auto _ : state) {
        auto t = Clock::now();
        ReportEngine engine(rowTemplate(), {&detail});
        renderToPdf(engine, dir.filePath("report.pdf"));
        reportMs += msSince(t);
        pages = engine.pageCount();
        t = Clock::now();
        drawDirect(ds, dir.filePath("direct.pdf"));
        directMs += msSince(t);
    }
    const double n = double(state.iterations());
    state.counters["report_ms"] = reportMs / n;
    state.counters["direct_ms"] = directMs / n;
    state.counters["ratio"] = reportMs / directMs;
    state.counters["pages"] = pages;
}
BENCHMARK(BM_DetailReportToPdf)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
