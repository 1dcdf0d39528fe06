/*
 * Tests exact decimal summation and grouped reports. ExactSum is checked on its own first. A
 * fixture then fills a seven-row sale table across three regions, and the tests print group
 * headers, footers, sums and counts through ReportEngine to a PDF whose extracted lines are
 * compared. Other tests check running totals across page breaks laid out in either order, sums
 * past a double's precision, and long text wrapping inside its box, read back as word positions
 * from pdftotext. The last test builds a group report in ReportDesigner, saves it and reopens it.
 */
#include "platform/data/DataSet.h"
#include "platform/gui/ScriptedMessageService.h"
#include "platform/report/ExactSum.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportEngine.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDatabase.h"

#include <QAction>
#include <QComboBox>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <memory>

using namespace kelu::data;
using namespace kelu::report;
using namespace kelu::test;

namespace {

// Each case adds its values to a fresh sum. The text keeps the most decimals any value had: 1.5 +
// 2.25 gives 3.75, and -7.5 + 7.5 gives 0.0.
TEST(ExactSum, AddsDecimalsWithoutRounding) {
    const struct {
        const char* what;
        std::vector<QVariant> values;
        QString sum;
    } cases[] = {
        {"nothing", {}, "0"},
        {"doubles by their shortest text", {0.1, 0.2}, "0.3"},
        {"the most decimals any value had", {QString("1.5"), QString("2.25")}, "3.75"},
        {"past a double's digits",
         {QString("12345678901234567.89"), QString("0.11")},
         "12345678901234568.00"},
        {"signs crossing zero", {QString("0.35"), QString("-1.00"), 2}, "1.35"},
        {"below zero", {QString("-0.35"), QString("-0.70")}, "-1.05"},
        {"to zero", {QString("-7.5"), 7.5}, "0.0"},
        {"integers and exponents",
         {qlonglong(9007199254740993), QString("1e3"), 1e-7},
         "9007199254741993.0000001"},
        {"nulls add nothing", {QVariant(), 4}, "4"},
        {"carries across limbs",
         {QString("999999999.999999999"), QString("0.000000001")},
         "1000000000.000000000"},
    };
    for (const auto& c : cases) {
        ExactSum sum;
        for (const QVariant& v : c.values)
            EXPECT_TRUE(sum.add(v)) << c.what;
        EXPECT_EQ(sum.text(), c.sum) << c.what;
    }
    ExactSum sum;
    // add returns false for malformed text and leaves the sum as it was.
    EXPECT_FALSE(sum.add(QString("12abc")));
    EXPECT_FALSE(sum.add(QString("")));
    EXPECT_EQ(sum.text(), "0") << "what is not a number adds nothing";
}

ReportItem item(ItemKind kind, double x, double width, const QString& field,
                const QString& text = {}) {
    ReportItem it;
    it.kind = kind;
    it.x = x;
    it.width = width;
    it.field = field;
    it.text = text;
    // Sums and the amount field print with two decimals; counts and other fields keep no format.
    if (kind == ItemKind::Sum || (kind == ItemKind::Field && field == "amount")) it.format = "0.00";
    return it;
}

// Regions, customers inside them, amounts: a customer's rows in two regions
// are two groups, and a null amount is a row but not an amount.
ReportTemplate salesTemplate() {
    ReportTemplate t;
    // Headers nest region then cust, and footers close them in reverse, each tied to its group
    // field by the band's last member. A Count with a field counts that field's non-null values;
    // one with no field counts rows.
    t.bands = {
        ReportBand{BandKind::GroupHeader,
                   6,
                   {item(ItemKind::Field, 0, 60, "region", "Region ")},
                   "region"},
        ReportBand{
            BandKind::GroupHeader, 6, {item(ItemKind::Field, 10, 60, "cust", "Customer ")}, "cust"},
        ReportBand{
            BandKind::Detail,
            6,
            {item(ItemKind::Field, 20, 20, "cust"), item(ItemKind::Field, 50, 30, "amount")}},
        ReportBand{BandKind::GroupFooter,
                   6,
                   {item(ItemKind::Field, 20, 30, "cust", "Total "),
                    item(ItemKind::Sum, 60, 40, "amount", "= "),
                    item(ItemKind::Count, 110, 20, "amount", "n=")},
                   "cust"},
        ReportBand{BandKind::GroupFooter,
                   6,
                   {item(ItemKind::Field, 0, 50, "region", "Region total "),
                    item(ItemKind::Sum, 60, 40, "amount", "= "),
                    item(ItemKind::Count, 110, 20, "", "rows=")},
                   "region"},
        ReportBand{BandKind::Summary,
                   6,
                   {item(ItemKind::Text, 0, 50, "", "Grand total"),
                    item(ItemKind::Sum, 60, 40, "amount", "= "),
                    item(ItemKind::Count, 110, 20, "", "rows="),
                    item(ItemKind::Count, 140, 30, "amount", "amounts=")}},
    };
    return t;
}

// The lines of a PDF's text with their spaces run together.
QStringList pdfLines(const QString& pdf) {
    QString error;
    const QString text = pdfText(pdf, &error);
    EXPECT_FALSE(text.isEmpty()) << error.toStdString();
    QStringList lines;
    for (const QString& line : text.split(u'\n')) {
        // simplified collapses runs of whitespace, so items printed side by side compare as
        // single-spaced words; blank lines are dropped.
        const QString simple = line.simplified();
        if (!simple.isEmpty()) lines << simple;
    }
    return lines;
}

// Where pdftotext finds each word of a PDF's first page, in millimetres.
std::vector<std::pair<QString, QRectF>> pdfWords(const QString& pdf) {
    QProcess p;
    // Extracts page 1 only, with a bounding box per word, and waits up to a minute.
    p.start("pdftotext", {"-bbox", "-f", "1", "-l", "1", pdf, "-"});
    EXPECT_TRUE(p.waitForFinished(60000) && p.exitCode() == 0);
    const QString html = QString::fromUtf8(p.readAllStandardOutput());
    static const QRegularExpression word(
        R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
    std::vector<std::pair<QString, QRectF>> words;
    // pdftotext reports points; 72 pt becomes 25.4 mm, matching the template's units.
    constexpr double MmPerPt = 25.4 / 72;
    for (const auto& m : word.globalMatch(html))
        words.emplace_back(m.captured(5), QRectF(QPointF(m.captured(1).toDouble() * MmPerPt,
                                                         m.captured(2).toDouble() * MmPerPt),
                                                 QPointF(m.captured(3).toDouble() * MmPerPt,
                                                         m.captured(4).toDouble() * MmPerPt)));
    return words;
}

class ReportGroupTest : public EngineTest {
protected:
    // Seven rows with ids 1 to 7 in print order. C1 appears in North and in South, so it forms two
    // cust groups; West's only row has a null amount.
    void SetUp() override {
        application();
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table sale (id int, region varchar(10), cust varchar(10), "
                     "amount numeric(20,2))");
        const struct {
            const char *region, *cust, *amount;
        } rows[] = {
            {"North", "C1", "10.10"},  {"North", "C1", "0.20"},  {"North", "C2", "5.05"},
            {"South", "C1", "100.00"}, {"South", "C3", "-0.35"}, {"South", "C3", "0.70"},
            {"West", "C4", nullptr},
        };
        int id = 0;
        for (const auto& r : rows)
            db().execute("insert into sale values (:i, :r, :c, :a)",
                         {{"i", ++id},
                          {"r", r.region},
                          {"c", r.cust},
                          Param("a", r.amount ? QVariant(QString(r.amount)) : QVariant())});
    }

    std::unique_ptr<DataSet> open(const QString& sql) { return openDataSet(db(), sql); }

    // Opens the query as PdpDetail, renders it to a temporary PDF and returns its non-blank lines;
    // the dataset, pipeline and directory live only for this call.
    QStringList printed(const ReportTemplate& t, const QString& sql) {
        auto rows = open(sql);
        ReportPipeline p("PdpDetail");
        p.setDataSet(rows.get());
        ReportEngine engine(t, {&p});
        QTemporaryDir dir;
        renderToPdf(engine, dir.filePath("r.pdf"));
        return pdfLines(dir.filePath("r.pdf"));
    }
};

TEST_P(ReportGroupTest, EachValueGetsItsHeaderFooterAndTotals) {
    const QStringList expected = {
        "Region North",
        "Customer C1",
        "C1 10.10",
        "C1 0.20",
        "Total C1 = 10.30 n=2",
        "Customer C2",
        "C2 5.05",
        "Total C2 = 5.05 n=1",
        "Region total North = 15.35 rows=3",
        "Region South",
        "Customer C1",
        "C1 100.00",
        "Total C1 = 100.00 n=1",
        "Customer C3",
        "C3 -0.35",
        "C3 0.70",
        "Total C3 = 0.35 n=2",
        "Region total South = 100.35 rows=3",
        "Region West",
        "Customer C4",
        "C4",
        "Total C4 = 0.00 n=0",
        "Region total West = 0.00 rows=1",
        "Grand total = 115.70 rows=7 amounts=6",
    };
    // Worked sums: North 10.10 + 0.20 + 5.05 = 15.35; C3 -0.35 + 0.70 = 0.35; the grand total
    // 15.35 + 100.35 + 0 = 115.70 over 7 rows, 6 of them with an amount.
    EXPECT_EQ(printed(salesTemplate(), "select * from sale order by id"), expected);

    // A footer without a header still closes its group; no rows, no groups.
    ReportTemplate footersOnly = salesTemplate();
    // Headers and detail are removed, leaving only footers and summary, which must still close
    // each group at its boundary.
    std::erase_if(footersOnly.bands, [](const ReportBand& b) {
        return b.kind == BandKind::GroupHeader || b.kind == BandKind::Detail;
    });
    EXPECT_EQ(printed(footersOnly, "select * from sale order by id"),
              (QStringList{"Total C1 = 10.30 n=2", "Total C2 = 5.05 n=1",
                           "Region total North = 15.35 rows=3", "Total C1 = 100.00 n=1",
                           "Total C3 = 0.35 n=2", "Region total South = 100.35 rows=3",
                           "Total C4 = 0.00 n=0", "Region total West = 0.00 rows=1",
                           "Grand total = 115.70 rows=7 amounts=6"}));
    // With no rows, no group prints; only the summary does, with a 0.00 sum and zero counts.
    EXPECT_EQ(printed(salesTemplate(), "select * from sale where id < 0"),
              (QStringList{"Grand total = 0.00 rows=0 amounts=0"}));
}

// A group runs over page breaks: its total counts the rows of every page,
// whichever page is laid out first.
TEST_P(ReportGroupTest, TotalsRunAcrossPagesLaidOutInAnyOrder) {
    db().execute("delete from sale");
    // Customer is G(i / 17) by integer division: G00 holds rows 1 to 16, later groups 17 rows
    // each, and G17 rows 289 to 300. Amount is i / 100, so each sum is a run of cents.
    constexpr int Rows = 300, PerGroup = 17;
    db().beginTrans();
    for (int i = 1; i <= Rows; ++i)
        db().execute("insert into sale values (:i, 'R', :c, :a)",
                     {{"i", i},
                      {"c", QStringLiteral("G%1").arg(i / PerGroup, 2, 10, QChar('0'))},
                      Param("a", QString::number(i / 100.0, 'f', 2))});
    db().commitTrans();
    auto rows = open("select * from sale order by id");
    ReportPipeline p("PdpDetail");
    p.setDataSet(rows.get());
    ReportTemplate t = salesTemplate();
    // A short page forces many page breaks inside the groups.
    t.pageHeight = 120;
    // The page footer counts the rows up to the end of its page.
    t.bands.push_back(
        ReportBand{BandKind::PageFooter, 6, {item(ItemKind::Count, 0, 40, "", "upto ")}});
    ReportEngine forward(t, {&p});
    forward.layoutAll();
    ASSERT_GT(forward.pageCount(), 5);
    QStringList texts;
    // Detail amounts (at most 3.00) are the only lines that are a bare number with two decimals;
    // footer sums carry "= " and so do not match.
    static const QRegularExpression amount("^\\d+\\.\\d\\d$");
    int rowsSoFar = 0;
    for (int i = 0; i < forward.pageCount(); ++i) {
        texts << forward.pageText(i);
        rowsSoFar += int(texts.last().split(u'\n').filter(amount).size());
        // Each page footer ends its page with the count of detail rows up to and including that
        // page.
        EXPECT_TRUE(texts.last().endsWith(QStringLiteral("upto %1").arg(rowsSoFar))) << i;
    }
    EXPECT_EQ(rowsSoFar, Rows);
    ReportEngine backward(t, {&p});
    backward.layoutAll();
    // A second engine read from the last page back must rebuild every page, including running
    // totals and the page footer count, the same as the forward read.
    for (int i = backward.pageCount() - 1; i >= 0; --i)
        EXPECT_EQ(backward.pageText(i), texts[i]) << i;

    const QString all = texts.join(u'\n');
    for (int g = 0; g <= Rows / PerGroup; ++g) {
        const int first = std::max(1, g * PerGroup),
                  last = std::min(Rows, g * PerGroup + PerGroup - 1);
        // Arithmetic series of cents: for G01, rows 17 to 33 give (17 + 33) × 17 / 2 = 425,
        // printed 4.25 with n=17.
        const int cents = (first + last) * (last - first + 1) / 2;
        EXPECT_TRUE(all.contains(QStringLiteral("Total G%1\n= %2.%3\nn=%4")
                                     .arg(g, 2, 10, QChar('0'))
                                     .arg(cents / 100)
                                     .arg(cents % 100, 2, 10, QChar('0'))
                                     .arg(last - first + 1)))
            << g;
    }
    // 300 × 301 / 2 = 45150 cents, printed 451.50.
    EXPECT_TRUE(all.contains("Grand total\n= 451.50\nrows=300")) << "1 + ... + 300 cents";
}

// Numbers past a double's digits are added as the database holds them: a
// numeric the engine keeps exactly, or a number's text.
TEST_P(ReportGroupTest, SumsPastADoublesDigitsAreExact) {
    // The same values stored as numeric and as text: 1234567890123456.78 + 0.05 - 0.01 =
    // 1234567890123456.82, more digits than a double holds.
    for (const char* type : {"numeric(20,2)", "varchar(30)"}) {
        SCOPED_TRACE(type);
        db().execute("drop table if exists big");
        db().execute(QStringLiteral("create table big (id int, amount %1)").arg(type));
        db().execute("insert into big values (1, '1234567890123456.78')");
        db().execute("insert into big values (2, '0.05')");
        db().execute("insert into big values (3, '-0.01')");
        auto rows = open("select * from big order by id");
        // When the numeric does not arrive as a string, the only check is that the engine is
        // SQLite, and the case is skipped.
        if (rows->exactValueAt(0, 1).typeId() != QMetaType::QString) {
            EXPECT_EQ(engine(), Engine::SQLite) << "only SQLite keeps a numeric as a double";
            continue;
        }
        ReportTemplate t;
        t.bands = {ReportBand{BandKind::Summary, 8, {item(ItemKind::Sum, 0, 150, "amount")}}};
        // With no format, the sum prints at its own scale of two decimals.
        t.bands[0].items[0].format.clear();
        EXPECT_EQ(printed(t, "select * from big order by id"), QStringList{"1234567890123456.82"});
    }
}

// A text in a box of several lines wraps at its spaces, or between any two
// characters where it has none, and every line stays inside the box.
TEST_P(ReportGroupTest, ALongNameWrapsInsideItsBox) {
    const struct {
        const char* what;
        QString name;
        QString joint; // what stood where the lines break
        double size;
    } cases[] = {
        {"words", "Kelu Trading and Shipping Co of Taipei", " ", 10},
        {"ideographs",
         QStringLiteral(
             "基隆國際貿易股份有限公司台北市信義區松仁路一百號十八樓之三辦公室辦辦辦辦辦辦"),
         "", 8},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Both names are 38 characters long, so the two cases wrap text of the same length.
        ASSERT_EQ(c.name.size(), 38);
        db().execute("delete from sale");
        db().execute("create table if not exists firm (name varchar(60))");
        db().execute("delete from firm");
        db().execute("insert into firm values (:n)", {{"n", c.name}});
        auto rows = open("select name from firm");
        ReportPipeline p("PdpDetail");
        p.setDataSet(rows.get());
        ReportItem name = item(ItemKind::Field, 10, 20, "name");
        name.height = 30;
        name.fontSize = c.size;
        ReportTemplate t;
        t.bands = {ReportBand{BandKind::Detail, 40, {name}}};
        ReportEngine engine(t, {&p});
        QTemporaryDir dir;
        renderToPdf(engine, dir.filePath("w.pdf"));
        // Lines are joined with what stood at each break: a space between words, nothing between
        // ideographs, where spaces the extractor may add are removed.
        QString text = pdfLines(dir.filePath("w.pdf")).join(c.joint);
        if (c.joint.isEmpty()) text.remove(u' ');
        EXPECT_EQ(text, c.name) << "all of it printed";
        // Printed inside the box: a glyph's outline may stand a little past
        // its advance.
        const QRectF box = QRectF(t.marginLeft + name.x, t.marginTop, name.width, name.height)
                               .adjusted(-0.3, -0.3, 0.3, 0.3);
        for (const auto& [word, at] : pdfWords(dir.filePath("w.pdf")))
            EXPECT_TRUE(box.contains(at)) << word.toStdString();

        const PlacedItem& placed = engine.page(0).items.at(0);
        // More than one line means the engine wrapped the text. Each line must lie inside the
        // item's rectangle, start at its left edge, hold some text, and join back to the whole
        // name.
        ASSERT_GT(placed.lines.size(), 1u);
        QStringList shown;
        for (const auto& line : placed.lines) {
            EXPECT_GE(line.rect.top(), placed.rect.top() - 1e-9);
            EXPECT_LE(line.rect.bottom(), placed.rect.bottom() + 1e-9);
            EXPECT_EQ(line.rect.left(), placed.rect.left());
            EXPECT_FALSE(line.text.isEmpty());
            shown << line.text;
        }
        EXPECT_EQ(shown.join(c.joint), c.name) << shown.join(u'|').toStdString();
    }
    // A box too short for a second line keeps one, cut as before.
    ReportItem one = item(ItemKind::Text, 0, 20, "", "Kelu International Trading Company Ltd");
    ReportTemplate t;
    t.bands = {ReportBand{BandKind::Summary, 10, {one}}};
    ReportEngine engine(t, {});
    engine.layoutAll();
    EXPECT_TRUE(engine.page(0).items.at(0).lines.empty());
}

// A group report made in the designer: saved, opened again, printed.
TEST_P(ReportGroupTest, TheDesignerMakesAGroupReport) {
    // Records the messages the designer shows, so the test can read them; unexpected() must stay
    // empty at the end.
    kelu::ScriptedMessageService messages;
    auto rows = open("select * from sale order by id");
    ReportPipeline p("PdpDetail");
    p.setDataSet(rows.get());
    ReportDesigner designer(ReportTemplate{}, {&p});
    designer.addBand(BandKind::Detail);
    designer.addBand(BandKind::Summary);
    EXPECT_TRUE(designer.addGroup("region"));
    // The tool bar's way: the field from the main pipeline's list.
    auto* field = designer.findChild<QComboBox*>("cbGroupField");
    ASSERT_TRUE(field);
    EXPECT_GE(field->findText("cust"), 0);
    field->setCurrentText("cust");
    // Adds a group on the combo's field, cust, nested inside region.
    designer.findChild<QAction*>("acAddGroup")->trigger();
    // A field already grouped is refused even in different case, with a message naming it; a blank
    // field is refused too.
    EXPECT_FALSE(designer.addGroup("REGION"));
    EXPECT_TRUE(messages.texts().last().contains("REGION"));
    EXPECT_FALSE(designer.addGroup(" "));
    // A group footer with no field adds nothing, as the band list below shows.
    designer.addBand(BandKind::GroupFooter); // not without its field
    std::vector<std::pair<BandKind, QString>> bands;
    for (const auto& b : designer.layout().bands)
        bands.emplace_back(b.kind, b.group);
    EXPECT_EQ(bands, (std::vector<std::pair<BandKind, QString>>{{BandKind::GroupHeader, "region"},
                                                                {BandKind::GroupHeader, "cust"},
                                                                {BandKind::Detail, ""},
                                                                {BandKind::GroupFooter, "cust"},
                                                                {BandKind::GroupFooter, "region"},
                                                                {BandKind::Summary, ""}}));
    // Dropping cust removes its header and footer, leaving region header, detail, region footer
    // and summary at indices 0 to 3.
    designer.removeGroup("cust");
    ASSERT_EQ(designer.layout().bands.size(), 4u);

    // A sum placed with the tool bar where the user clicks in the region's
    // footer, a count in the summary.
    designer.show();
    // Clicks 8 units inside the scene item whose data(0) holds the given band index.
    const auto click = [&](int band) {
        for (QGraphicsItem* g : designer.view()->scene()->items())
            if (g->data(0).isValid() && g->data(0).toInt() == band)
                QTest::mouseClick(designer.view()->viewport(), Qt::LeftButton, {},
                                  designer.view()->mapFromScene(g->scenePos() + QPointF(8, 8)));
    };
    designer.armPlacement(ItemKind::Sum);
    // Band 2 is the region footer and band 3 the summary after the removal; bindField binds the
    // just-placed sum to amount.
    click(2);
    designer.bindField("PdpDetail", "amount");
    designer.armPlacement(ItemKind::Count);
    click(3);
    ASSERT_EQ(designer.layout().bands[2].items.size(), 1u);
    EXPECT_EQ(designer.layout().bands[2].items[0].kind, ItemKind::Sum);
    EXPECT_EQ(designer.layout().bands[3].items.at(0).kind, ItemKind::Count);

    QTemporaryDir dir;
    ASSERT_TRUE(designer.saveFile(dir.filePath("g.rtm")));
    ReportDesigner reopened(ReportTemplate{}, {&p});
    ASSERT_TRUE(reopened.openFile(dir.filePath("g.rtm")));
    // The saved file must reopen to an equal layout before it is printed.
    EXPECT_EQ(reopened.layout(), designer.layout());
    ReportEngine engine(reopened.layout(), {&p});
    renderToPdf(engine, dir.filePath("g.pdf"));
    // Placed items carry no format, so the region sums print at their own scale and West's empty
    // sum prints as 0. The summary count has no field and counts all seven rows.
    EXPECT_EQ(pdfLines(dir.filePath("g.pdf")), (QStringList{"15.35", "100.35", "0", "7"}));
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// Instantiates the parameterised group tests; engine() tells each run which database it uses.
KELU_INSTANTIATE_ENGINES(ReportGroupTest);

} // namespace
