/*
 * Exercises TWkColorButton, a QAbstractButton-derived button that paints its face as a stack of
 * coloured ellipses and lays out a glyph and caption lines. Face tests call the static
 * faceEllipses and baseColor helpers and read pixels of the up and down face images; layout tests
 * compare contentGeometry with offsets worked out from the font metrics; interaction tests show
 * buttons on a parent widget and drive them with QTest mouse events, checking press, click and the
 * group-down state shared among buttons of one group index. The fixture only makes sure the test
 * application exists, since each button is a widget.
 */
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "tests/support/TestApplication.h"

#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

using kelu::client::TWkColorButton;

namespace {

// Equal channels give a grey, which keeps the base and highlight shades short to write.
QColor rgb(int v) {
    return QColor(v, v, v);
}

class ColorButtonTest : public testing::Test {
protected:
    void SetUp() override { kelu::test::application(); }
};

} // namespace

TEST_F(ColorButtonTest, NewButtonIsAWhiteHundredByForty) {
    TWkColorButton button;
    EXPECT_EQ(button.size(), QSize(100, 40));
    EXPECT_EQ(button.color(), QColor(255, 255, 255));
    // baseColor scales each channel by three fifths: 255 becomes 153, and 200, 100, 50 become 120,
    // 60, 30 below.
    EXPECT_EQ(TWkColorButton::baseColor(button.color()), rgb(153));
    // The corner lies outside every ellipse: the plain base fill.
    EXPECT_EQ(button.upFace().pixelColor(0, 0), rgb(153));
    EXPECT_EQ(button.upFace().pixelColor(99, 39), rgb(153));
}

// faceEllipses lists a face from the outermost ellipse to the highlight. At 100 by 40 the up face
// has 54, beginning with the whole button in the base colour and ending in an empty rect at 20,8
// close to white. The pressed face adds 44 more, starting inset by a tenth of each side (10, 4, 80
// x 32) and ending at 74,30.
TEST_F(ColorButtonTest, FacesShrinkTowardsTheHighlight) {
    const auto up = TWkColorButton::faceEllipses({100, 40}, Qt::white, false);
    ASSERT_EQ(up.size(), 54);
    EXPECT_EQ(up.first().rect, QRect(0, 0, 100, 40));
    EXPECT_EQ(up.first().color, rgb(153));
    EXPECT_EQ(up.last().rect, QRect(20, 8, 0, 0));
    EXPECT_EQ(up.last().color, rgb(238));

    const auto down = TWkColorButton::faceEllipses({100, 40}, Qt::white, true);
    ASSERT_EQ(down.size(), 54 + 44);
    EXPECT_EQ(down[54].rect, QRect(10, 4, 80, 32));
    EXPECT_EQ(down[54].color, rgb(153));
    EXPECT_EQ(down.last().rect, QRect(74, 30, 0, 0));
    EXPECT_EQ(down.last().color, rgb(239));

    // The pressed face stops its outer set once it passes three tenths.
    const auto wide = TWkColorButton::faceEllipses({400, 300}, Qt::white, true);
    const auto wideUp = TWkColorButton::faceEllipses({400, 300}, Qt::white, false);
    EXPECT_LT(wide.size(), 2 * wideUp.size());
}

// Sizes with a side of zero or one pixel give no ellipses, so the face is the plain base colour,
// and a zero side leaves no face image at all. Grabbing each button forces a paint at that size.
TEST_F(ColorButtonTest, TinyButtonsShowThePlainBaseColour) {
    const QColor base = TWkColorButton::baseColor(QColor(200, 100, 50));
    EXPECT_EQ(base, QColor(120, 60, 30));
    for (QSize size : {QSize(0, 0), QSize(1, 1), QSize(1, 40), QSize(100, 1), QSize(0, 30)}) {
        TWkColorButton button;
        button.setColor(QColor(200, 100, 50));
        button.resize(size);
        EXPECT_TRUE(TWkColorButton::faceEllipses(size, button.color(), true).isEmpty());
        const QImage shot = button.grab().toImage(); // paints; must not crash
        if (size.width() > 0 && size.height() > 0) {
            EXPECT_EQ(button.upFace().pixelColor(0, 0), base)
                << size.width() << "x" << size.height();
            EXPECT_EQ(button.downFace().pixelColor(size.width() - 1, size.height() - 1), base);
        } else {
            EXPECT_TRUE(button.upFace().isNull());
        }
    }
}

// The trailing newline adds no empty line. The lines form a block as wide as the widest line,
// centred in the button; the layout only moves shorter lines inside the block: flush left, flush
// right, or centred for top and bottom glyphs.
TEST_F(ColorButtonTest, CaptionLinesCentreAsABlock) {
    TWkColorButton button;
    button.resize(200, 80);
    button.setCaptionText("Purchase\nPO\n");
    ASSERT_EQ(button.caption(), QStringList({"Purchase", "PO"}));
    EXPECT_EQ(button.captionText(), "Purchase\nPO\n");

    const QFontMetrics fm(button.font());
    const int wide = fm.horizontalAdvance("Purchase");
    const int narrow = fm.horizontalAdvance("PO");
    const int lineH = fm.height();
    struct Case {
        TWkColorButton::TdxfButtonLayout layout;
        int narrowDx; // offset of the shorter line within the block
    } cases[] = {
        {TWkColorButton::dxfGlyphLeft, 0},
        {TWkColorButton::dxfGlyphRight, wide - narrow},
        {TWkColorButton::dxfGlyphTop, (wide - narrow) / 2},
        {TWkColorButton::dxfGlyphBottom, (wide - narrow) / 2},
    };
    for (const auto& c : cases) {
        button.setLayout(c.layout);
        const auto g = button.contentGeometry();
        // With no glyph the block starts at half the spare width and height, truncated by integer
        // division.
        const QPoint block((200 - wide) / 2, (80 - 2 * lineH) / 2);
        EXPECT_EQ(g.textBlock, block) << c.layout;
        ASSERT_EQ(g.lines.size(), 2);
        EXPECT_EQ(g.lines[0], block) << c.layout;
        EXPECT_EQ(g.lines[1], block + QPoint(c.narrowDx, lineH)) << c.layout;
    }
}

// Glyph and text are centred together along the layout's axis with a 4-pixel gap, and each is
// centred alone across it. For dxfGlyphLeft at 120 by 90 with a 16 by 10 glyph, the pair starts at
// (120 - 20 - tw) / 2 and the text follows 16 + 4 = 20 pixels later; top and bottom stack glyph
// height, gap and text height the same way.
TEST_F(ColorButtonTest, GlyphLayoutsPlaceGlyphAndTextWithAGap) {
    TWkColorButton button;
    button.resize(120, 90);
    QPixmap glyph(16, 10);
    glyph.fill(Qt::red);
    button.setGlyph(glyph);
    button.setCaption({"Stock"});
    const QFontMetrics fm(button.font());
    const int tw = fm.horizontalAdvance("Stock");
    const int th = fm.height();
    struct Case {
        TWkColorButton::TdxfButtonLayout layout;
        QPoint glyph, text;
    } cases[] = {
        {TWkColorButton::dxfGlyphLeft,
         {(120 - 16 - 4 - tw) / 2, (90 - 10) / 2},
         {(120 - 16 - 4 - tw) / 2 + 20, (90 - th) / 2}},
        {TWkColorButton::dxfGlyphRight,
         {(120 - 16 - 4 - tw) / 2 + tw + 4, (90 - 10) / 2},
         {(120 - 16 - 4 - tw) / 2, (90 - th) / 2}},
        {TWkColorButton::dxfGlyphTop,
         {(120 - 16) / 2, (90 - 10 - th - 4) / 2},
         {(120 - tw) / 2, (90 - 10 - th - 4) / 2 + 14}},
        {TWkColorButton::dxfGlyphBottom,
         {(120 - 16) / 2, (90 - 10 - th - 4) / 2 + th + 4},
         {(120 - tw) / 2, (90 - 10 - th - 4) / 2}},
    };
    for (const auto& c : cases) {
        button.setLayout(c.layout);
        EXPECT_EQ(button.contentGeometry().glyph, c.glyph) << c.layout;
        EXPECT_EQ(button.contentGeometry().textBlock, c.text) << c.layout;
    }

    // A caption wider than the button: halves truncate towards zero.
    button.setGlyph({});
    button.setLayout(TWkColorButton::dxfGlyphLeft);
    button.resize(3, 40);
    button.setCaption({"Wide caption"});
    // The width is measured with captionFont, which may differ from the button's font.
    EXPECT_EQ(button.contentGeometry().textBlock.x(),
              (3 - QFontMetrics(button.captionFont()).horizontalAdvance("Wide caption")) / 2);

    // A long caption is drawn smaller so that it stays inside the ellipse;
    // one that fits keeps the button's font.
    button.resize(120, 50);
    button.setCaption({QStringLiteral("採購訂單審核作業明細查詢")});
    EXPECT_LE(QFontMetrics(button.captionFont())
                  .horizontalAdvance(QStringLiteral("採購訂單審核作業明細查詢")),
              120);
    // The shrunk caption must still start inside the button.
    EXPECT_GE(button.contentGeometry().textBlock.x(), 0);
    button.setCaption({QStringLiteral("採購")});
    EXPECT_EQ(button.captionFont(), button.font());
}

// Pressing shifts the content one pixel right and down and releasing over the button emits clicked
// once. Once disabled, the button ignores both press and release, so the count stays at one.
TEST_F(ColorButtonTest, PressShowsTheDownFaceAndShiftsTheContent) {
    QWidget panel;
    auto* button = new TWkColorButton(&panel);
    button->setCaption({"Go"});
    panel.resize(200, 100);
    panel.show();
    const auto upGeometry = button->contentGeometry();
    QSignalSpy clicks(button, &QAbstractButton::clicked);

    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(button->contentGeometry().textBlock, upGeometry.textBlock + QPoint(1, 1));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(clicks.count(), 1);

    button->setGroupDown(true); // no group: stays up
    EXPECT_FALSE(button->groupDown());
    EXPECT_FALSE(button->isPressed());

    button->setEnabled(false);
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(50, 20));
    EXPECT_FALSE(button->isPressed());
    EXPECT_EQ(clicks.count(), 1);
}

// The same clicks run with allowAllUp off and on. Clicking a grouped button puts it down and
// raises the other down button of its group but not one of another group; clicking the down button
// again raises it only when allowAllUp is set.
TEST_F(ColorButtonTest, ButtonsOfOneGroupReleaseEachOther) {
    for (bool allowAllUp : {false, true}) {
        QWidget panel;
        auto* a = new TWkColorButton(&panel);
        auto* b = new TWkColorButton(&panel);
        auto* other = new TWkColorButton(&panel);
        b->move(0, 50);
        for (auto* button : {a, b})
            button->setGroupIndex(1), button->setAllowAllUp(allowAllUp);
        other->setGroupIndex(2);
        other->setGroupDown(true);
        panel.resize(200, 200);
        panel.show();

        // The move before the release puts the pointer over the button, which the release-outside
        // test shows is needed for the group-down state to be taken.
        auto clickInside = [](TWkColorButton* button) {
            QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
            QTest::mouseMove(button, QPoint(51, 20)); // the pointer is over it
            QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(51, 20));
        };
        clickInside(a);
        EXPECT_TRUE(a->groupDown());
        clickInside(b);
        EXPECT_TRUE(b->groupDown());
        EXPECT_FALSE(a->groupDown()) << "released by its group";
        EXPECT_TRUE(other->groupDown()) << "another group";

        clickInside(b);
        EXPECT_EQ(b->groupDown(), !allowAllUp);
    }
}

// Moving away before the release leaves the button neither group-down nor pressed.
TEST_F(ColorButtonTest, GroupReleaseOutsideLeavesTheButtonUp) {
    QWidget panel;
    auto* button = new TWkColorButton(&panel);
    button->setGroupIndex(3);
    panel.resize(300, 200);
    panel.show();
    QTest::mousePress(button, Qt::LeftButton, {}, QPoint(50, 20));
    QTest::mouseMove(button, QPoint(150, 150));
    QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(150, 150));
    EXPECT_FALSE(button->groupDown());
    EXPECT_FALSE(button->isPressed());
}

// The lower-left pixel's colour counts as the glyph's background, so the green border must not be
// painted as green while the red square is drawn as it is.
TEST_F(ColorButtonTest, GlyphBackgroundIsTransparent) {
    TWkColorButton button;
    button.resize(60, 60);
    button.setColor(QColor(0, 0, 255));
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 255, 0)); // background: the lower-left pixel's colour
    for (int x = 3; x < 7; ++x)
        for (int y = 3; y < 7; ++y)
            picture.setPixelColor(x, y, Qt::red);
    button.setGlyph(QPixmap::fromImage(picture));
    const QImage shot = button.grab().toImage();
    // Offsets are from the glyph's top-left, so 5,5 lies in the red square and 1,1 in the border.
    const QPoint g = button.contentGeometry().glyph;
    EXPECT_EQ(shot.pixelColor(g + QPoint(5, 5)), QColor(Qt::red));
    EXPECT_NE(shot.pixelColor(g + QPoint(1, 1)), QColor(0, 255, 0));
}
