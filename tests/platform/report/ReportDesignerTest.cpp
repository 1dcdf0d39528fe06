/*
 * Tests ReportDesigner, the editor of a ReportTemplate's bands and items. The tests cover band
 * order and item placement, picture files it refuses, the paper and mouse handling in its
 * QGraphicsView, and saving and opening files. They also cover the questions asked before closing
 * or removing a band. Each test owns a ScriptedMessageService, so every question must be scripted
 * beforehand and every message can be read afterwards; the PdpDetail pipeline is the only data
 * source offered.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/gui/ScriptedMessageService.h"
#include "platform/report/ReportFiles.h"
#include "tests/platform/report/ReportTestSupport.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QDir>
#include <QFileDialog>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsView>
#include <QImage>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace kelu::report;

namespace {

class ReportDesignerTest : public testing::Test {
protected:
    ReportDesignerTest() { kelu::test::application(); }

    kelu::ScriptedMessageService messages;
    // Named PdpDetail, the name that bindField and the saved file's pipeline entries refer to.
    ReportPipeline detail{"PdpDetail"};
};

TEST_F(ReportDesignerTest, BandsKeepPrintOrderAndItemsGoWhereTheUserWorks) {
    // Bands are added out of print order and Title twice; the layout keeps Title, Detail,
    // PageFooter with one Title.
    ReportDesigner designer(ReportTemplate{}, {&detail});
    designer.addBand(BandKind::PageFooter);
    designer.addBand(BandKind::Title);
    designer.addBand(BandKind::Detail);
    designer.addBand(BandKind::Title); // once only
    std::vector<BandKind> kinds;
    for (const auto& b : designer.layout().bands)
        kinds.push_back(b.kind);
    EXPECT_EQ(kinds, (std::vector{BandKind::Title, BandKind::Detail, BandKind::PageFooter}));

    designer.addItem(ItemKind::Text); // nothing selected: the detail band
    // The new item is selected as (band 1, item 0), the detail band's first item.
    EXPECT_EQ(designer.selected(), (std::pair{1, 0}));
    // Binding a field turns the selected text item into a Field item.
    designer.bindField("PdpDetail", "qty");
    const ReportItem& bound = designer.layout().bands[1].items[0];
    EXPECT_EQ(bound.kind, ItemKind::Field);
    EXPECT_EQ(bound.field, "qty");
    designer.setItemFont("Noto Sans CJK TC", 12, true, false);
    designer.setItemAlign(Align::Right);
    EXPECT_TRUE(designer.layout().bands[1].items[0].bold);
    EXPECT_EQ(designer.layout().bands[1].items[0].align, Align::Right);
    designer.addItem(ItemKind::Picture);
    QTemporaryDir dir;
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    ASSERT_TRUE(image.save(dir.filePath("p.png")));
    EXPECT_TRUE(designer.setItemPicture(dir.filePath("p.png")));
    EXPECT_FALSE(designer.layout().bands[1].items[1].picture.isEmpty());
    // A missing file is refused, and the message names it.
    EXPECT_FALSE(designer.setItemPicture(dir.filePath("none.png")));
    EXPECT_TRUE(messages.texts().last().contains("none.png"));
    // Deletes the picture, which was selected when added; the line then goes into band 1 because
    // its item is selected.
    designer.deleteSelected();
    designer.selectItem(1, 0);
    designer.addItem(ItemKind::Line); // into the selected item's band
    EXPECT_EQ(designer.layout().bands[1].items.size(), 2u);
    designer.deleteSelected();
    EXPECT_EQ(designer.layout().bands[1].items.size(), 1u);
    // The title band holds no items, so it goes without a question, leaving 2 bands.
    designer.removeBand(BandKind::Title);
    EXPECT_EQ(designer.layout().bands.size(), 2u);
}

// Devices, pipes and folders are refused at once instead of read without
// end or waited on; so is a file past the stated size.
TEST_F(ReportDesignerTest, APictureIsReadOnlyFromAnImageFileOfBoundedSize) {
    QTemporaryDir dir;
    // A named pipe dressed as a .png; reading it would wait for a writer.
    ASSERT_EQ(::mkfifo(QFile::encodeName(dir.filePath("pipe.png")).constData(), 0600), 0);
    QFile big(dir.filePath("big.png"));
    // One byte past MaxPictureBytes, made by resize.
    ASSERT_TRUE(big.open(QIODevice::WriteOnly) && big.resize(MaxPictureBytes + 1));
    big.close();
    QFile text(dir.filePath("text.png"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly) && text.write("not a picture") > 0);
    text.close();
    const struct {
        QString file;
        const char* says;
    } cases[] = {
        {"/dev/zero", "不是一般的檔案"},
        {dir.filePath("pipe.png"), "不是一般的檔案"},
        {dir.path(), "不是一般的檔案"},
        {dir.filePath("big.png"), "16 MB"},
        {dir.filePath("text.png"), "不是可讀取的圖片"},
    };
    // A template with one picture item, selected, so each setItemPicture call targets it.
    ReportItem picture;
    picture.kind = ItemKind::Picture;
    ReportTemplate t;
    t.bands = {ReportBand{BandKind::Detail, 20, {picture}}};
    ReportDesigner designer(t, {&detail});
    designer.selectItem(0, 0);
    for (const auto& c : cases) {
        EXPECT_FALSE(designer.setItemPicture(c.file)) << c.file.toStdString();
        ASSERT_FALSE(messages.texts().isEmpty());
        const QString said = messages.texts().last();
        EXPECT_TRUE(said.contains(c.file) && said.contains(QString::fromUtf8(c.says)))
            << said.toStdString();
        // A refused file leaves the item's picture empty.
        EXPECT_TRUE(designer.layout().bands[0].items[0].picture.isEmpty());
    }
}

TEST_F(ReportDesignerTest, ATemplateOpensOnItsPaperFromTheTopLeft) {
    ReportTemplate empty;
    ReportTemplate withBands;
    withBands.bands = {ReportBand{BandKind::Title, 30, {}}, ReportBand{BandKind::Detail, 8, {}}};
    // An empty template and one with bands must both open on the paper.
    for (const ReportTemplate& t : {empty, withBands}) {
        ReportDesigner designer(t, {&detail});
        designer.show();
        QCoreApplication::processEvents();
        QGraphicsView* view = designer.view();
        QGraphicsRectItem* paper = nullptr;
        // The paper is found by the "paper" tag the designer stores in the item's data key 1.
        for (QGraphicsItem* g : view->scene()->items())
            if (g->data(1) == "paper") paper = qgraphicsitem_cast<QGraphicsRectItem*>(g);
        ASSERT_TRUE(paper) << t.bands.size() << " bands";
        const QRectF r = paper->rect();
        EXPECT_NEAR(r.width(), t.pageWidth * ReportDesigner::PixelsPerMm, 0.01);
        // The width must match the page exactly; the height need only be at least the page.
        EXPECT_GE(r.height(), t.pageHeight * ReportDesigner::PixelsPerMm - 0.01);
        // One pixel inside the paper's corner must map into the viewport, so the view opens
        // scrolled to the top left.
        EXPECT_TRUE(
            view->viewport()->rect().contains(view->mapFromScene(r.topLeft() + QPointF(1, 1))))
            << "the paper's corner shows";
    }
}

TEST_F(ReportDesignerTest, MouseMovesAndResizesItems) {
    ReportTemplate t;
    ReportItem it;
    it.x = 10;
    it.y = 2;
    it.width = 40;
    it.height = 8;
    t.bands = {ReportBand{BandKind::Detail, 20, {it}}};
    ReportDesigner designer(t, {&detail});
    designer.show();
    QGraphicsView* view = designer.view();
    const double px = ReportDesigner::PixelsPerMm;
    // Inside the item: moves it by 5 mm right and 2 mm down.
    QPoint from = view->mapFromScene(designer.itemScenePos(0, 0) + QPointF(20, 10));
    kelu::test::dragInView(view, from, from + QPoint(int(5 * px), int(2 * px)));
    const ReportItem& moved = designer.layout().bands[0].items[0];
    EXPECT_NEAR(moved.x, 15, 0.3);
    EXPECT_NEAR(moved.y, 4, 0.3);
    EXPECT_NEAR(moved.width, 40, 0.01);
    // The lower right corner: resizes it by 10 mm by 4 mm.
    designer.selectItem(0, 0);
    // Two pixels inside the lower right corner, where a drag resizes instead of moving; the
    // position must stay where the move left it.
    from = view->mapFromScene(designer.itemScenePos(0, 0) + QPointF(40 * px - 2, 8 * px - 2));
    kelu::test::dragInView(view, from, from + QPoint(int(10 * px), int(4 * px)));
    const ReportItem& resized = designer.layout().bands[0].items[0];
    EXPECT_NEAR(resized.x, 15, 0.3);
    EXPECT_NEAR(resized.width, 50, 0.3);
    EXPECT_NEAR(resized.height, 12, 0.3);
}

// Moving one item rewrites that item's line only: the file's comments and
// what the designer does not show (a line's pen, explicit defaults) stay.
TEST_F(ReportDesignerTest, SavingAfterAMoveKeepsEverythingElseOfTheFile) {
    const QString original = QStringLiteral(
        "kelu-report-template 1\n"
        "# The item list: one line per item.\n"
        "page width=215.9 height=279.4 left=6.35 top=6.35 right=6.35 bottom=6.35 "
        "main=PdpDetail name=Report\n"
        "band kind=detail height=20\n"
        "item kind=field x=10 y=2 width=40 height=8 pipeline=PdpDetail field=item_code size=9\n"
        "item kind=line x=0 y=12 width=203.2 height=0 pen=0.2\n"
        "# summary\n");
    QTemporaryDir dir;
    const QString path = dir.filePath("item-list.rtm");
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(original.toUtf8());
    }
    ReportDesigner designer(ReportTemplate{}, {&detail});
    ASSERT_TRUE(designer.openFile(path));
    designer.show();
    QGraphicsView* view = designer.view();
    const double px = ReportDesigner::PixelsPerMm;
    const QPoint from = view->mapFromScene(designer.itemScenePos(0, 0) + QPointF(20, 10));
    kelu::test::dragInView(view, from, from + QPoint(int(5 * px), 0));
    const ReportItem& moved = designer.layout().bands[0].items[0];
    ASSERT_NEAR(moved.x, 15, 0.3);
    ASSERT_TRUE(designer.saveTemplate());

    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    QStringList expected = original.split(u'\n');
    // Index 4 is the field item's line: header, comment, page, band, then item. The line is
    // rebuilt with the new x as QString::arg formats it, and every other line, the pen and the
    // comments included, must match byte for byte.
    expected[4] = QStringLiteral("item kind=field x=%1 y=2 width=40 height=8 pipeline=PdpDetail "
                                 "field=item_code size=9")
                      .arg(moved.x);
    EXPECT_EQ(QString::fromUtf8(f.readAll()), expected.join(u'\n'));
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST_F(ReportDesignerTest, ToolBarItemsArePlacedWhereTheUserClicks) {
    ReportTemplate t;
    t.bands = {ReportBand{BandKind::Title, 20, {}}, ReportBand{BandKind::Detail, 10, {}}};
    ReportDesigner designer(t, {&detail});
    designer.show();
    QGraphicsView* view = designer.view();
    const double px = ReportDesigner::PixelsPerMm;
    // The new text item sits at the detail band's corner, giving a scene reference point for the
    // click.
    designer.addItem(ItemKind::Text); // a reference point: the detail band's corner
    const QPointF corner = designer.itemScenePos(1, 0);
    designer.armPlacement(ItemKind::Field);
    EXPECT_TRUE(designer.placementArmed());
    // One click while armed places a Field item at 30 mm by 3 mm in the detail band, disarms
    // placement, and selects the new item.
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {},
                      view->mapFromScene(corner + QPointF(30 * px, 3 * px)));
    EXPECT_FALSE(designer.placementArmed());
    ASSERT_EQ(designer.layout().bands[1].items.size(), 2u);
    const ReportItem& placed = designer.layout().bands[1].items[1];
    EXPECT_EQ(placed.kind, ItemKind::Field);
    EXPECT_NEAR(placed.x, 30, 0.5);
    EXPECT_NEAR(placed.y, 3, 0.5);
    EXPECT_EQ(designer.selected(), (std::pair{1, 1}));
}

TEST_F(ReportDesignerTest, FileCommandsSaveOpenAndReportErrors) {
    QTemporaryDir dir;
    ReportDesigner designer(ReportTemplate{}, {&detail});
    designer.addBand(BandKind::Detail);
    designer.addItem(ItemKind::Text);
    const QString path = dir.filePath("a.rtm");
    // Save with no file name yet asks for one.
    messages.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "SaveDialog");
        dynamic_cast<QFileDialog&>(d).selectFile(path);
        return int(QDialog::Accepted);
    });
    EXPECT_TRUE(designer.saveTemplate());
    EXPECT_EQ(designer.fileName(), path);
    EXPECT_EQ(ReportTemplate::load(path), designer.layout());

    // Open starts beside the template being designed.
    ASSERT_TRUE(QDir(dir.path()).mkdir("other"));
    // After this save, the designed template lives in other, so OpenDialog must start there;
    // rejecting it makes openTemplate return false.
    ASSERT_TRUE(designer.saveFile(dir.filePath("other/c.rtm")));
    messages.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "OpenDialog");
        EXPECT_EQ(dynamic_cast<QFileDialog&>(d).directory().absolutePath(), dir.filePath("other"));
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(designer.openTemplate());
    ASSERT_TRUE(designer.saveFile(path));

    // Saving into a folder that does not exist fails, and the message names the file.
    EXPECT_FALSE(designer.saveFile(dir.filePath("missing/folder/b.rtm")));
    EXPECT_TRUE(messages.texts().last().contains("b.rtm"));
    EXPECT_FALSE(designer.openFile(dir.filePath("none.rtm")));
    EXPECT_EQ(designer.fileName(), path) << "a failed open keeps the layout and its file";
    EXPECT_EQ(designer.layout().bands.size(), 1u);
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// Closing over unsaved changes asks first, however the designer is closed:
// save and close, close without saving, or stay open with the changes.
TEST_F(ReportDesignerTest, ClosingOverUnsavedChangesAsksFirst) {
    QTemporaryDir dir;
    const QString path = dir.filePath("a.rtm");
    // Each case closes the designer another way and answers differently, giving whether it closes
    // and whether the file then holds the change.
    const struct {
        const char* name;
        void (*close)(ReportDesigner&);
        kelu::MessageService::Choice answer;
        bool closes;
        bool saved;
    } cases[] = {
        {"close command, save", [](ReportDesigner& d) { d.accept(); }, kelu::MessageService::Yes,
         true, true},
        {"Esc, do not save", [](ReportDesigner& d) { d.reject(); }, kelu::MessageService::No, true,
         false},
        {"title bar, cancel", [](ReportDesigner& d) { d.close(); }, kelu::MessageService::Cancel,
         false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ReportTemplate start;
        start.bands = {ReportBand{BandKind::Detail, 6, {}}};
        start.save(path);
        ReportDesigner designer(start, {&detail});
        designer.setFileName(path);
        designer.show();
        // Adding a title band makes the layout differ from the saved file, which has one band.
        designer.addBand(BandKind::Title);
        messages.expectChoice(c.answer);
        c.close(designer);
        // No answer left pending means the close asked exactly the question scripted.
        ASSERT_EQ(messages.pending(), 0) << "the designer asked";
        EXPECT_TRUE(messages.texts().last().contains(QStringLiteral("儲存")));
        EXPECT_EQ(designer.isVisible(), !c.closes);
        EXPECT_EQ(ReportTemplate::load(path).bands.size(), c.saved ? 2u : 1u);
        EXPECT_EQ(designer.layout().bands.size(), 2u) << "the changes stay in the layout";
    }
    // Nothing changed since the last save: it closes without a question.
    ReportDesigner designer(ReportTemplate{}, {&detail});
    designer.show();
    designer.addBand(BandKind::Detail);
    ASSERT_TRUE(designer.saveFile(path));
    designer.reject();
    EXPECT_FALSE(designer.isVisible());
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// Removing a band that holds items asks first; an empty band goes at once.
TEST_F(ReportDesignerTest, RemovingABandThatHoldsItemsAsksFirst) {
    ReportDesigner designer(ReportTemplate{}, {&detail});
    designer.addBand(BandKind::Title);
    designer.addBand(BandKind::Detail);
    designer.addItem(ItemKind::Text);
    designer.addItem(ItemKind::Line);
    // The detail band holds two items, so removing it asks, and the question names the count;
    // answering no keeps the band and its items.
    messages.expectQuestion(false);
    designer.removeBand(BandKind::Detail);
    ASSERT_EQ(messages.pending(), 0) << "the designer asked";
    EXPECT_TRUE(messages.texts().last().contains("2"));
    ASSERT_EQ(designer.layout().bands.size(), 2u) << "a cancelled removal keeps the band";
    EXPECT_EQ(designer.layout().bands[1].items.size(), 2u);
    messages.expectQuestion(true);
    designer.removeBand(BandKind::Detail);
    EXPECT_EQ(designer.layout().bands.size(), 1u);
    const int asked = int(messages.messages().size());
    // The title band is empty, so it goes without a question and the message count stays the same.
    designer.removeBand(BandKind::Title);
    EXPECT_TRUE(designer.layout().bands.empty());
    EXPECT_EQ(int(messages.messages().size()), asked) << "an empty band goes without a question";
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

} // namespace
