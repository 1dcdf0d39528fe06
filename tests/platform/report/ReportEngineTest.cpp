/*
 * Tests the report engine and its preview once for each database engine the fixture runs on. The
 * fixture fills a 150-row table and one-row company and user tables, then binds four named
 * pipelines to datasets opened on them. Each test builds a ReportEngine from a template of bands
 * plus those pipelines and checks the result. It lays the report out whole, a page at a time, or
 * through a ReportPreview, then checks page texts, extracted PDF text, placed rectangles or
 * preview widgets. Several tests build two engines from one template to show that the order of
 * layout calls does not change the pages.
 */
#include "platform/report/ReportEngine.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/report/ReportPageView.h"
#include "platform/report/ReportPreview.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDatabase.h"

#include <QListView>
#include <QProgressBar>
#include <QScrollBar>
#include <QTemporaryDir>
#include <algorithm>
#include <memory>

using namespace kelu::data;
using namespace kelu::report;
using namespace kelu::test;

namespace {

// Sets only the kind, left edge, width and text; every other member keeps ReportItem's defaults,
// so callers set format, pipeline or system value on the result.
ReportItem textItem(ItemKind kind, double x, double width, const QString& text = {}) {
    ReportItem it;
    it.kind = kind;
    it.x = x;
    it.width = width;
    it.text = text;
    return it;
}

// The pipeline is matched by name; the list template leaves it empty on the qty item, and the PDF
// test still expects the quantities printed.
ReportItem fieldItem(const QString& pipeline, const QString& field, double x, double width) {
    ReportItem it = textItem(ItemKind::Field, x, width);
    it.pipeline = pipeline;
    it.field = field;
    return it;
}

// A list over PdpDetail with the company in the title, the master's current
// record in the master band and the user and page numbers in the footer.
ReportTemplate listTemplate() {
    ReportTemplate t;
    ReportBand title{BandKind::Title, 12, {fieldItem("PdpFactory", "fac_name", 0, 120)}};
    ReportBand header{BandKind::PageHeader, 8, {textItem(ItemKind::Text, 0, 40, "Code")}};
    ReportBand master{BandKind::Master, 8, {fieldItem("PdpMaster", "code", 0, 60)}};
    // The item's text is printed before the field value: the PDF test expects "Master R0007" from
    // this prefix and the master's current record.
    master.items[0].text = "Master ";
    ReportBand detail{
        BandKind::Detail, 6, {fieldItem("PdpDetail", "code", 0, 40), fieldItem("", "qty", 50, 30)}};
    // Row 150's qty is 150 × 0.5 = 75, which this format prints as 75.00 in the PDF test.
    detail.items[1].format = "0.00";
    ReportBand summary{BandKind::Summary, 8, {textItem(ItemKind::Text, 0, 40, "End of list")}};
    // A system item prints its text, then the page-of-pages value: "Page 3 / 5" once the total is
    // known, "Page 1 / …" while layout is still counting.
    ReportItem pages = textItem(ItemKind::System, 150, 50, "Page ");
    pages.system = SystemValue::PageOfPages;
    ReportBand footer{BandKind::PageFooter, 8, {fieldItem("PdpUser", "username", 0, 60), pages}};
    // Bands are in design order; BandsPrintInTheOrderTheyWereDesigned swaps the first two to show
    // that this order decides where the page header prints on page 1.
    t.bands = {title, header, master, detail, summary, footer};
    return t;
}

class ReportEngineTest : public EngineTest {
protected:
    // The application is made before the base SetUp so that widgets can be built. When the base
    // skips an unavailable engine or fails, no tables are created.
    void SetUp() override {
        application();
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table rline (code varchar(20), qty float)");
        db().execute("create table fac (fac_name varchar(40))");
        db().execute("insert into fac values ('Kelu Works Ltd')");
        db().execute("create table usr (username varchar(20))");
        db().execute("insert into usr values ('clerk7')");
        // The 150 inserts share one transaction. Codes are zero-padded to four digits (R0001 to
        // R0150), so ordering by code matches numeric order; qty is i × 0.5.
        db().beginTrans();
        for (int i = 1; i <= Rows; ++i)
            db().execute("insert into rline values (:c, :q)",
                         {{"c", QStringLiteral("R%1").arg(i, 4, 10, QChar('0'))}, {"q", i * 0.5}});
        db().commitTrans();
        detail_ = open("select * from rline order by code");
        // The master holds just R0003 and R0007, so last() leaves it on record 2, as the first
        // test checks.
        master_ = open("select * from rline where code = 'R0003' or code = 'R0007' order by code");
        factory_ = open("select * from fac");
        user_ = open("select * from usr");
        // Items find their data by these pipeline names; the template refers to PdpMaster,
        // PdpDetail, PdpFactory and PdpUser.
        pMaster_.setDataSet(master_.get());
        pDetail_.setDataSet(detail_.get());
        pFactory_.setDataSet(factory_.get());
        pUser_.setDataSet(user_.get());
    }

    std::unique_ptr<DataSet> open(const QString& sql) { return openDataSet(db(), sql); }

    // Pointers to the fixture's own pipeline members, valid for as long as the fixture lives.
    std::vector<const ReportPipeline*> pipelines() const {
        return {&pMaster_, &pDetail_, &pFactory_, &pUser_};
    }

    static constexpr int Rows = 150;
    std::unique_ptr<DataSet> detail_, master_, factory_, user_;
    ReportPipeline pMaster_{"PdpMaster"}, pDetail_{"PdpDetail"}, pFactory_{"PdpFactory"},
        pUser_{"PdpUser"};
};

TEST_P(ReportEngineTest, PdfHoldsEveryRowTheCompanyAndPageNumbers) {
    // The cursors are moved before layout so the test can check afterwards that reading rows for
    // the report left them where they were.
    detail_->setRecNo(10);
    master_->last();
    ReportEngine engine(listTemplate(), pipelines());
    QTemporaryDir dir;
    const QString pdf = dir.filePath("list.pdf");
    renderToPdf(engine, pdf);
    QString error;
    const QString text = pdfText(pdf, &error);
    ASSERT_FALSE(text.isEmpty()) << error.toStdString();

    // Read after rendering, when every page has been laid out and the total is final.
    const int pages = engine.pageCount();
    EXPECT_GT(pages, 2);
    for (int i = 1; i <= Rows; ++i)
        EXPECT_TRUE(text.contains(QStringLiteral("R%1").arg(i, 4, 10, QChar('0')))) << i;
    // 75.00 is row 150's qty under the detail's 0.00 format.
    EXPECT_TRUE(text.contains("75.00")) << "the format gives two decimals";
    EXPECT_TRUE(text.contains("Kelu Works Ltd"));
    EXPECT_TRUE(text.contains("Master R0007")) << "the master's current record";
    // The user prints once per page footer and "Code" once per page header, so both counts equal
    // the page count, while the title's text prints once.
    EXPECT_EQ(text.count("clerk7"), pages);
    EXPECT_EQ(text.count("Code"), pages) << "page header on every page";
    for (int p = 1; p <= pages; ++p)
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 / %2").arg(p).arg(pages))) << p;
    EXPECT_TRUE(text.contains("End of list"));
    EXPECT_EQ(text.count("Kelu Works Ltd"), 1) << "the title prints once";

    // Reading by position left the screens' cursors where they were.
    EXPECT_EQ(detail_->recNo(), 10);
    // recNo counts from 1: last() on the two-row master gives 2.
    EXPECT_EQ(master_->recNo(), 2);
}

// Number formats group, scale and round the value as stored (half away
// from zero, on its decimal digits); date formats read m after an hour as
// minutes, as the other date formats of the programs do.
TEST_P(ReportEngineTest, FormatsPrintWhatTheySay) {
    // One table with a column per value type; each case inserts its own row and reads back only
    // that column.
    db().execute("create table fmt (id integer, n numeric(15,3), f float, i integer, d date, "
                 "ts timestamp, big numeric(24,3))");
    const struct {
        const char* column;
        const char* value;
        const char* format;
        const char* text;
    } cases[] = {
        {"n", "1234567.5", "#,##0.00", "1,234,567.50"},
        {"n", "1234567.5", "#,##0", "1,234,568"},
        {"n", "1.005", "0.00", "1.01"},
        {"n", "-1.005", "0.00", "-1.01"},
        {"n", "2.675", "0.00", "2.68"},
        {"n", "-0.004", "0.00", "0.00"},
        {"n", "0", "#,##0.00", "0.00"},
        {"n", "12.5", "0.00", "12.50"},
        {"f", "0.123456", "0.00%", "12.35%"},
        {"f", "-0.123456", "0.00%", "-12.35%"},
        {"f", "12.3456", "0.00%", "1234.56%"},
        {"f", "-0.00001", "0.00%", "0.00%"},
        {"f", "1234.5", "#,##0.##", "1,234.5"},
        {"f", "-2.5", "0", "-3"},
        {"f", "0.25", "#.#", ".3"},
        {"i", "5", "0.00", "5.00"},
        {"i", "-1234", "#,##0", "-1,234"},
        {"i", "42", "000000", "000042"},
        {"d", "'2024-03-05'", "yyyy/mm/dd", "2024/03/05"},
        {"d", "'2024-03-05'", "yy/m/d", "24/3/5"},
        {"ts", "'2024-03-05 14:07:09'", "yyyy/mm/dd hh:mm:ss", "2024/03/05 14:07:09"},
        {"ts", "'2024-03-05 14:07:09'", "yyyy/mm/dd", "2024/03/05"},
        {"ts", "'2024-03-05 14:07:09'", "hh:nn", "14:07"},
        {"ts", "'2024-03-05 14:07:09'", "dd/mm/yyyy h:nn", "05/03/2024 14:07"},
        // Digits past a double's arrive as the number's text (PostgreSQL).
        {"big", "123456789012345678.005", "#,##0.00", "123,456,789,012,345,678.01"},
    };
    // Numbers each inserted row so a case reads back only its own value; a skipped case takes no
    // id.
    int id = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(c.value, c.format).toStdString());
        // Only PostgreSQL is expected to hand the 24-digit numeric over as text, so the
        // exact-digits case runs only there.
        if (QByteArray(c.column) == "big" && engine() != Engine::PostgreSQL) continue;
        ++id;
        db().execute(QStringLiteral("insert into fmt (id, %1) values (%2, %3)")
                         .arg(c.column)
                         .arg(id)
                         .arg(c.value));
        auto rows = open(QStringLiteral("select %1 from fmt where id = %2").arg(c.column).arg(id));
        ReportPipeline detail("PdpDetail");
        detail.setDataSet(rows.get());
        ReportItem it = fieldItem("PdpDetail", c.column, 0, 150);
        it.format = c.format;
        ReportTemplate t;
        t.bands = {ReportBand{BandKind::Detail, 6, {it}}};
        // A single detail band and no page bands, so pageText(0) holds nothing but the formatted
        // value.
        ReportEngine engine(t, {&detail});
        engine.layoutAll();
        EXPECT_EQ(engine.pageText(0).toStdString(), c.text);
    }
}

TEST_P(ReportEngineTest, LaysOutAPageAtATimeAndPagesDoNotOverflow) {
    ReportEngine stepwise(listTemplate(), pipelines());
    // layoutMore returns false while rows remain. One step lays out at least one page but not all
    // 150 rows, and the footer shows an ellipsis in place of the unknown total.
    EXPECT_FALSE(stepwise.layoutMore(1));
    EXPECT_GE(stepwise.pageCount(), 1);
    EXPECT_LT(stepwise.rowsDone(), Rows);
    EXPECT_TRUE(stepwise.pageText(0).contains("Page 1 / …")) << "total not known yet";
    // Steps until layoutMore reports the end. Every page then has to match a one-call layout,
    // including its page-of-pages footer, which was written before the total was known.
    while (!stepwise.layoutMore(1)) {
    }
    ReportEngine whole(listTemplate(), pipelines());
    whole.layoutAll();
    ASSERT_EQ(stepwise.pageCount(), whole.pageCount());
    const ReportTemplate t = listTemplate();
    for (int p = 0; p < whole.pageCount(); ++p) {
        EXPECT_EQ(stepwise.pageText(p), whole.pageText(p));
        // Nothing placed may end below the bottom margin; 1e-6 absorbs floating error in the
        // summed band heights.
        for (const auto& placed : whole.page(p).items)
            EXPECT_LE(placed.rect.bottom(), t.pageHeight - t.marginBottom + 1e-6);
    }
}

TEST_P(ReportEngineTest, PreviewShowsTheFirstPageBeforeTheRest) {
    // Building the preview is expected to lay out only part of the report: the page list shows
    // fewer rows than the final count and the progress bar is visible.
    ReportPreview preview(std::make_unique<ReportEngine>(listTemplate(), pipelines()));
    EXPECT_FALSE(preview.engine().finished());
    const int shownFirst = preview.pageList()->model()->rowCount();
    EXPECT_FALSE(preview.progress()->isHidden());
    preview.finishLayout();
    const int pages = preview.engine().pageCount();
    EXPECT_LT(shownFirst, pages) << "the first page showed before the rest was laid out";
    EXPECT_EQ(preview.pageList()->model()->rowCount(), pages);
    EXPECT_TRUE(preview.progress()->isHidden());
    // findNext starts from the current page. R0150 is on the last page, and the following search
    // for lower-case r0001 must wrap back to page 1; currentPage counts from 1.
    EXPECT_TRUE(preview.findNext("R0150"));
    EXPECT_EQ(preview.currentPage(), pages);
    EXPECT_TRUE(preview.findNext("r0001")) << "search ignores case and wraps";
    EXPECT_EQ(preview.currentPage(), 1);
}

// The page header prints where it was designed among the bands: below a
// title designed above it on the first page, at the top of every other page.
TEST_P(ReportEngineTest, BandsPrintInTheOrderTheyWereDesigned) {
    // Returns the top of the first placed item whose text equals the given text; when none does,
    // it records a failure and returns -1.
    const auto top = [](const ReportPage& page, const QString& text) {
        for (const auto& placed : page.items)
            if (placed.text == text) return placed.rect.top();
        ADD_FAILURE() << "no " << text.toStdString();
        return -1.0;
    };
    const struct {
        const char* name;
        std::vector<BandKind> order;
        bool titleFirst;
    } cases[] = {
        {"title above header", {BandKind::Title, BandKind::PageHeader}, true},
        {"header above title", {BandKind::PageHeader, BandKind::Title}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportTemplate t = listTemplate();
        // Swaps each wanted kind into position i in turn, so the first bands take the case's order
        // and the remaining bands keep theirs.
        for (std::size_t i = 0; i < c.order.size(); ++i)
            std::iter_swap(std::find_if(t.bands.begin(), t.bands.end(),
                                        [&](const ReportBand& b) { return b.kind == c.order[i]; }),
                           t.bands.begin() + std::ptrdiff_t(i));
        ReportEngine engine(t, pipelines());
        engine.layoutAll();
        ASSERT_GT(engine.pageCount(), 1);
        const double title = top(engine.page(0), "Kelu Works Ltd");
        const double header = top(engine.page(0), "Code");
        // Whichever band was designed first starts page 1 at the top margin. Page 2 starts with
        // the header, since the title prints once.
        EXPECT_EQ(title < header, c.titleFirst);
        EXPECT_DOUBLE_EQ(c.titleFirst ? title : header, t.marginTop);
        EXPECT_DOUBLE_EQ(top(engine.page(1), "Code"), t.marginTop);
        for (int p = 0; p < engine.pageCount(); ++p)
            for (const auto& placed : engine.page(p).items)
                EXPECT_LE(placed.rect.bottom(), t.pageHeight - t.marginBottom + 1e-6) << p;
    }
}

// Pages are kept as where they start; each is laid out again from there, in
// whatever order they are asked for.
TEST_P(ReportEngineTest, PagesLaidOutInAnyOrderMatchThoseInPrintOrder) {
    // A full layout read in order gives the reference text of every page.
    ReportEngine inOrder(listTemplate(), pipelines());
    inOrder.layoutAll();
    QStringList texts;
    for (int p = 0; p < inOrder.pageCount(); ++p)
        texts << inOrder.pageText(p);
    ReportEngine backwards(listTemplate(), pipelines());
    // Also laid out whole, then read out of order (last, second, second last, first, third); each
    // page must rebuild to the same text from where it starts.
    backwards.layoutAll();
    ASSERT_EQ(backwards.pageCount(), inOrder.pageCount());
    ASSERT_GT(inOrder.pageCount(), 3);
    for (int p : {inOrder.pageCount() - 1, 1, inOrder.pageCount() - 2, 0, 2})
        EXPECT_EQ(backwards.pageText(p), texts[p]) << p;
    // The last page ends the detail rows with R0150 and then carries the summary.
    EXPECT_TRUE(texts.last().contains("R0150") && texts.last().contains("End of list"));
}

// The first page needs the first rows only; the rest are read as the count
// goes on.
TEST_P(ReportEngineTest, TheFirstPageShowsBeforeEveryRowIsRead) {
    db().beginTrans();
    // Adds rows 151 to 5000 coded S00151 to S05000. Ordered by code they follow every R-code, so
    // the last page must hold S05000.
    for (int i = Rows + 1; i <= 5000; ++i)
        db().execute("insert into rline values (:c, :q)",
                     {{"c", QStringLiteral("S%1").arg(i, 5, 10, QChar('0'))}, {"q", i}});
    db().commitTrans();
    auto many = open("select * from rline order by code");
    // canFetchMore is true while the dataset has not yet read every row.
    ASSERT_TRUE(many->canFetchMore()) << "the data layer reads a first part at once";
    ReportPipeline detail("PdpDetail");
    detail.setDataSet(many.get());
    ReportPreview preview(std::make_unique<ReportEngine>(
        listTemplate(), std::vector<const ReportPipeline*>{&pMaster_, &detail, &pFactory_}));
    // Making the preview and its first page must leave most of the 5000 rows unread.
    EXPECT_TRUE(many->canFetchMore());
    EXPECT_LT(many->fetchedCount(), 5000);
    EXPECT_TRUE(preview.engine().pageText(0).contains("R0001"));
    preview.finishLayout();
    // finishLayout reads the rest: nothing is left to fetch, every row is counted and the page
    // list covers every page.
    EXPECT_FALSE(many->canFetchMore());
    const ReportEngine& engine = preview.engine();
    EXPECT_EQ(engine.rowsDone(), 5000);
    EXPECT_TRUE(engine.pageText(engine.pageCount() - 1).contains("S05000"));
    EXPECT_EQ(preview.pageList()->model()->rowCount(), engine.pageCount());
}

// A text prints on one line: the part that shows is kept, from the side its
// alignment shows, however long the value.
TEST_P(ReportEngineTest, ALongTextKeepsThePartThatShows) {
    // Two halves of 200,000 characters with a marker at each end, so the row is far longer than
    // the item can show.
    const QString head = "HEAD" + QString(200000, u'm'), tail = QString(200000, u'n') + "TAIL";
    db().execute("create table longrow (t text)");
    db().execute("insert into longrow values (:t)", {{"t", head + tail}});
    auto rows = open("select t from longrow");
    ReportPipeline detail("PdpDetail");
    detail.setDataSet(rows.get());
    const struct {
        Align align;
        const char* shows;
        const char* hides;
    } cases[] = {{Align::Left, "HEAD", "TAIL"}, {Align::Right, "TAIL", "HEAD"}};
    for (const auto& c : cases) {
        ReportItem it = fieldItem("PdpDetail", "t", 0, 100);
        it.align = c.align;
        ReportTemplate t;
        t.bands = {ReportBand{BandKind::Detail, 6, {it}}};
        ReportEngine engine(t, {&detail});
        engine.layoutAll();
        const QString text = engine.pageText(0);
        // Left alignment keeps HEAD and drops TAIL, right alignment the reverse. The page text
        // stays under 1000 characters, so the value is cut rather than printed whole.
        EXPECT_LT(text.size(), 1000);
        EXPECT_TRUE(text.contains(c.shows)) << c.shows;
        EXPECT_FALSE(text.contains(c.hides)) << c.hides;
    }
}

TEST_P(ReportEngineTest, PreviewOpensOnTheTopLeftOfTheFirstPage) {
    ReportPreview preview(std::make_unique<ReportEngine>(listTemplate(), pipelines()));
    preview.resize(700, 500); // narrower than the page at 100%
    preview.show();
    QCoreApplication::processEvents();
    ReportPageView* view = preview.view();
    const QRect page = view->pageRect(1);
    // At 100% the page is wider than the viewport, yet its top-left corner shows with both scroll
    // bars at 0.
    EXPECT_TRUE(view->viewport()->rect().contains(page.topLeft())) << "the paper's corner shows";
    EXPECT_GT(page.width(), view->viewport()->width());
    EXPECT_EQ(view->horizontalScrollBar()->value(), 0);
    EXPECT_EQ(view->verticalScrollBar()->value(), 0);
    EXPECT_EQ(preview.currentPage(), 1);
    // The last page can be reached while the rest are still being counted.
    preview.finishLayout();
    const int last = preview.engine().pageCount();
    // Choosing the last row of the page list makes that page current and scrolls it into the
    // viewport.
    preview.pageList()->setCurrentIndex(preview.pageList()->model()->index(last - 1, 0));
    EXPECT_EQ(preview.currentPage(), last);
    EXPECT_TRUE(view->viewport()->rect().intersects(view->pageRect(last)));
}

TEST_P(ReportEngineTest, AReportKeepsTheDataItWasMadeOn) {
    ReportEngine engine(listTemplate(), pipelines());
    // One step is taken first, so the engine has started on the fixture's detail data before the
    // pipeline is rebound.
    EXPECT_FALSE(engine.layoutMore(1));
    pDetail_.setDataSet(master_.get()); // the next print hands other data
    engine.layoutAll();
    // The engine keeps the dataset it started with: the last page still ends at R0150, not at the
    // master's two rows.
    EXPECT_TRUE(engine.pageText(engine.pageCount() - 1).contains("R0150"));
}

TEST_P(ReportEngineTest, FreedDatasetLeavesItsPipelineEmpty) {
    // Reaches the same detail dataset through a DataSource, to show that both ways of binding
    // react to its destruction.
    DataSource source(detail_.get());
    ReportPipeline viaSource("PdpDetail");
    viaSource.setDataSource(&source);
    EXPECT_EQ(viaSource.rowCount(), Rows);
    // Destroying the datasets must leave both kinds of pipeline with a null dataset and no rows;
    // pMaster_ loses its master too.
    detail_.reset();
    master_.reset();
    EXPECT_EQ(pDetail_.dataSet(), nullptr);
    EXPECT_EQ(viaSource.dataSet(), nullptr);
    EXPECT_EQ(viaSource.rowCount(), 0);

    ReportEngine engine(listTemplate(), {&pMaster_, &viaSource, &pFactory_, &pUser_});
    // Over the emptied pipelines the report is one page with the title and no detail rows.
    engine.layoutAll();
    EXPECT_EQ(engine.pageCount(), 1);
    const QString text = engine.pageText(0);
    EXPECT_TRUE(text.contains("Kelu Works Ltd"));
    EXPECT_FALSE(text.contains("R0001"));
}

// Instantiates the parameterised fixture's tests; engine() tells each run which database it uses.
KELU_INSTANTIATE_ENGINES(ReportEngineTest);

} // namespace
