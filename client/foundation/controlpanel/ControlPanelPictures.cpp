/*
 * Paints the control panel's artwork with QPainter at run time, so nothing is cached and each call
 * repaints. The background stacks a sky gradient, a sun glow, a faint grid, smoke and two rows of
 * factory silhouettes, then the title text. Icons are drawn on a transparent 32-pixel canvas by
 * drawImage, whose cases reuse the IconPainter helpers for shapes such as sheets, ticks and
 * crosses. Group tiles are a coloured rounded square with one letter.
 */
#include "client/foundation/controlpanel/ControlPanelPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <functional>

namespace kelu::client {

namespace {

constexpr int kIconSide = 32; // drawn large, shown small: smooth at any size

// Factory halls with saw-tooth roofs, chimneys and a water tower.
void drawFactories(QPainter& p, const QRectF& area, const QColor& color) {
    QPainterPath path;
    const qreal base = area.bottom();
    const qreal h = area.height();
    // Each hall is one eleventh of the area wide; halls are added while their left edge is still
    // left of area.right().
    const qreal w = area.width() / 11.0;
    path.moveTo(area.left(), base);
    qreal x = area.left();
    for (int i = 0; x < area.right(); ++i, x += w) {
        // Hall heights repeat every four halls as 0.30, 0.42, 0.38 and 0.34 of the area height,
        // since (i*7)%4 gives 0, 3, 2 and 1 for i = 0 to 3.
        const qreal hall = h * (0.3 + 0.12 * ((i * 7) % 4) / 3.0);
        path.lineTo(x, base - hall);
        // Three saw teeth per hall: each rises diagonally to a peak 0.1 of the height above the
        // roof in the middle of its third, drops straight down, then runs flat to the third's end;
        // for w = 30 the first peak is 5 across.
        for (int t = 0; t < 3; ++t) {
            path.lineTo(x + w * (t + 1) / 3.0 - w / 6.0, base - hall - h * 0.1);
            path.lineTo(x + w * (t + 1) / 3.0 - w / 6.0, base - hall);
            path.lineTo(x + w * (t + 1) / 3.0, base - hall);
        }
        // Halls 1, 5, 9 and so on get a chimney from 0.55w to 0.73w that reaches 0.92 of the
        // height; drawSmoke picks the same halls.
        if (i % 4 == 1) {
            const qreal cx = x + w * 0.55;
            path.lineTo(cx, base - hall);
            path.lineTo(cx + w * 0.03, base - h * 0.92);
            path.lineTo(cx + w * 0.15, base - h * 0.92);
            path.lineTo(cx + w * 0.18, base - hall);
        }
    }
    path.lineTo(area.right(), base);
    path.closeSubpath();
    p.fillPath(path, color);
}

// Smoke drifting from the chimneys.
void drawSmoke(QPainter& p, const QRectF& area) {
    const qreal w = area.width() / 11.0;
    // i steps by 4 from 1 to match the chimney halls of drawFactories; cx at 0.64w lies near the
    // middle of a chimney top, which spans 0.58w to 0.73w.
    for (int i = 1; i * w < area.width(); i += 4) {
        const qreal cx = area.left() + i * w + w * 0.64;
        // 0.94 of the height starts each plume just above the chimney tops at 0.92.
        const qreal top = area.bottom() - area.height() * 0.94;
        const qreal h = area.height();
        p.setPen(Qt::NoPen);
        // Seven puffs grow, drift right and rise while fading: the radius goes from 0.022h to
        // 0.088h and alpha from 46 down to 10.
        for (int k = 0; k < 7; ++k) {
            const qreal r = h * (0.022 + 0.011 * k);
            p.setBrush(QColor(225, 235, 245, 46 - 6 * k));
            p.drawEllipse(QPointF(cx + h * 0.055 * k, top - h * 0.03 - h * 0.028 * k), r * 1.5, r);
        }
    }
}

QPixmap canvas(int side = kIconSide) {
    QPixmap pm(side, side);
    pm.fill(Qt::transparent);
    return pm;
}

struct IconPainter {
    QPainter& p;
    // Round caps and joins soften line ends at icon size; the brush is cleared, so later shapes
    // are outlines until a brush is set again.
    void pen(const QColor& c, qreal w) {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    }
    // With the default rect (top 4, bottom 27) the ruled lines fall at y = 9, 13, 17 and 21, inset
    // 3 from each side.
    void sheet(const QRectF& r = QRectF(7, 4, 17, 23)) {
        pen(QColor(70, 70, 80), 1.5);
        p.setBrush(QColor(252, 252, 246));
        p.drawRect(r);
        pen(QColor(170, 170, 180), 1);
        for (qreal y = r.top() + 5; y < r.bottom() - 3; y += 4)
            p.drawLine(QPointF(r.left() + 3, y), QPointF(r.right() - 3, y));
    }
    // A solid triangle 12 wide and 18 tall whose tip sits at y = 16, the icon's vertical middle;
    // right chooses which way the tip points from x.
    void triangle(bool right, qreal x, const QColor& c) {
        QPainterPath path;
        if (right) {
            path.moveTo(x, 7);
            path.lineTo(x + 12, 16);
            path.lineTo(x, 25);
        } else {
            path.moveTo(x + 12, 7);
            path.lineTo(x, 16);
            path.lineTo(x + 12, 25);
        }
        path.closeSubpath();
        p.fillPath(path, c);
    }
    // A tick scaled by s from its top-left point: for s = 18 at (7, 9) the points are (7, 18),
    // (13.84, 24.84) and (25, 9), drawn with a 5.04 pen.
    void check(const QColor& c, const QPointF& at, qreal s) {
        pen(c, s * 0.28);
        p.drawPolyline(QList<QPointF>{at + QPointF(0, s * 0.5), at + QPointF(s * 0.38, s * 0.88),
                                      at + QPointF(s, 0)});
    }
    void cross(const QColor& c, const QRectF& r, qreal w) {
        pen(c, w);
        p.drawLine(r.topLeft(), r.bottomRight());
        p.drawLine(r.topRight(), r.bottomLeft());
    }
    void table(const QRectF& r) {
        pen(QColor(60, 80, 110), 1.5);
        p.setBrush(QColor(250, 252, 255));
        p.drawRect(r);
        // The header band is inset by 0.75, half the 1.5 border pen, so it fills the frame without
        // covering its line.
        p.fillRect(QRectF(r.left() + 0.75, r.top() + 0.75, r.width() - 1.5, 5),
                   QColor(80, 130, 200));
        pen(QColor(150, 165, 190), 1);
        // Row lines start 10 below the top, under the 5-high header, then repeat every 5; the
        // column line splits the body at one third.
        for (qreal y = r.top() + 10; y < r.bottom(); y += 5)
            p.drawLine(QPointF(r.left(), y), QPointF(r.right(), y));
        p.drawLine(QPointF(r.left() + r.width() / 3, r.top() + 5),
                   QPointF(r.left() + r.width() / 3, r.bottom()));
    }
    void stamp(const QColor& ink) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(150, 100, 60));
        p.drawRoundedRect(QRectF(12, 3, 8, 12), 3, 3);
        p.setBrush(QColor(120, 80, 50));
        p.drawRect(QRectF(8, 14, 16, 5));
        pen(ink, 2.5);
        p.drawEllipse(QRectF(6, 20, 20, 9));
    }
};

// Draws the picture of one image-list index; false for an index that has none.
bool drawImage(int index, QPainter& painter) {
    IconPainter d{painter};
    QPainter& p = painter;
    const QColor blue(30, 90, 170), green(40, 140, 60), red(190, 40, 40), dark(60, 60, 60);
    const QColor gold(215, 160, 30);
    // Cases 11, 14, 17, 19 and 27 to 29 have no picture and fall to default.
    switch (index) {
    case 0: // first
        p.fillRect(QRectF(6, 7, 3, 18), blue);
        d.triangle(false, 10, blue);
        return true;
    case 1: // prior
        d.triangle(false, 10, blue);
        return true;
    case 2: // next
        d.triangle(true, 10, blue);
        return true;
    case 3: // last
        d.triangle(true, 10, blue);
        p.fillRect(QRectF(23, 7, 3, 18), blue);
        return true;
    case 4: { // refresh
        d.pen(green, 3);
        // Qt arc angles are in sixteenths of a degree: this starts at 60° and sweeps 280°
        // counter-clockwise, leaving a gap at the upper right where the arrow head is filled.
        p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(19, 3);
        head.lineTo(26, 9);
        head.lineTo(17, 12);
        head.closeSubpath();
        p.fillPath(head, green);
        return true;
    }
    case 5: // insert
        d.sheet();
        d.pen(green, 3.5);
        p.drawLine(QPointF(23, 16), QPointF(23, 28));
        p.drawLine(QPointF(17, 22), QPointF(29, 22));
        return true;
    case 6: // edit
        d.sheet();
        d.pen(gold, 4);
        p.drawLine(QPointF(12, 24), QPointF(25, 11));
        d.pen(dark, 1.5);
        p.drawLine(QPointF(10, 26), QPointF(12, 24));
        return true;
    case 7: // delete
        d.cross(red, QRectF(9, 9, 14, 14), 4);
        return true;
    case 8: // post
        d.check(green, QPointF(7, 9), 18);
        return true;
    case 9: // cancel
        d.pen(red, 3);
        // A negative span sweeps clockwise: 250° from the top, ending at the left, where the red
        // triangle forms the arrow head.
        p.drawArc(QRectF(7, 8, 18, 18), 90 * 16, -250 * 16);
        d.triangle(false, 5, red);
        return true;
    case 10: // print
        d.pen(dark, 1.5);
        p.setBrush(QColor(252, 252, 246));
        p.drawRect(QRectF(10, 4, 12, 10));
        p.setBrush(QColor(150, 160, 175));
        p.drawRoundedRect(QRectF(4, 12, 24, 11), 2, 2);
        p.setBrush(QColor(252, 252, 246));
        p.drawRect(QRectF(9, 19, 14, 9));
        p.fillRect(QRectF(23, 15, 3, 2), green);
        return true;
    case 12: { // filter
        QPainterPath funnel;
        funnel.moveTo(4, 6);
        funnel.lineTo(28, 6);
        funnel.lineTo(18, 17);
        funnel.lineTo(18, 27);
        funnel.lineTo(14, 24);
        funnel.lineTo(14, 17);
        funnel.closeSubpath();
        p.setPen(QPen(QColor(20, 70, 140), 1.5));
        p.setBrush(QColor(90, 150, 220));
        p.drawPath(funnel);
        return true;
    }
    case 13: // find
        d.pen(dark, 3);
        p.setBrush(QColor(200, 230, 255));
        p.drawEllipse(QRectF(5, 5, 15, 15));
        d.pen(QColor(120, 80, 40), 4.5);
        p.drawLine(QPointF(18, 18), QPointF(27, 27));
        return true;
    case 15: // cancel an approval
        d.stamp(red);
        d.cross(red, QRectF(20, 2, 9, 9), 2.5);
        return true;
    case 16: // approve
        d.stamp(green);
        d.check(green, QPointF(20, 2), 9);
        return true;
    case 18: { // help
        p.setPen(Qt::NoPen);
        QRadialGradient g(12, 11, 16);
        g.setColorAt(0, QColor(110, 170, 240));
        g.setColorAt(1, blue);
        p.setBrush(g);
        p.drawEllipse(QRectF(3, 3, 26, 26));
        QFont f = p.font();
        f.setPixelSize(20);
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(3, 3, 26, 26), Qt::AlignCenter, QStringLiteral("?"));
        return true;
    }
    case 20: // field definitions
        d.table(QRectF(4, 6, 24, 20));
        return true;
    case 21: { // audit
        QPainterPath shield;
        shield.moveTo(16, 3);
        shield.lineTo(27, 7);
        shield.cubicTo(27, 18, 22, 25, 16, 29);
        shield.cubicTo(10, 25, 5, 18, 5, 7);
        shield.closeSubpath();
        p.setPen(QPen(QColor(20, 70, 140), 1.5));
        p.setBrush(QColor(90, 150, 220));
        p.drawPath(shield);
        d.check(Qt::white, QPointF(10, 10), 12);
        return true;
    }
    case 22: { // picture
        d.pen(dark, 1.5);
        p.setBrush(QColor(200, 228, 255));
        p.drawRect(QRectF(4, 6, 24, 20));
        QPainterPath hills;
        hills.moveTo(5, 25);
        hills.lineTo(13, 14);
        hills.lineTo(18, 20);
        hills.lineTo(21, 17);
        hills.lineTo(27, 25);
        hills.closeSubpath();
        p.fillPath(hills, green);
        p.setPen(Qt::NoPen);
        p.setBrush(gold);
        p.drawEllipse(QPointF(22, 11), 2.5, 2.5);
        return true;
    }
    case 23: // regional settings
        d.pen(blue, 2);
        p.setBrush(QColor(235, 243, 255));
        p.drawEllipse(QRectF(4, 4, 24, 24));
        d.pen(dark, 2.5);
        p.drawLine(QPointF(16, 16), QPointF(16, 8));
        p.drawLine(QPointF(16, 16), QPointF(22, 19));
        return true;
    case 24: { // calculator
        p.setPen(QPen(QColor(40, 40, 50), 1.5));
        p.setBrush(QColor(90, 95, 110));
        p.drawRoundedRect(QRectF(6, 3, 20, 26), 3, 3);
        p.fillRect(QRectF(9, 6, 14, 6), QColor(190, 230, 190));
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 3; ++c)
                p.fillRect(QRectF(9 + c * 5, 15 + r * 4.5, 3.5, 3),
                           c == 2 && r == 2 ? QColor(240, 150, 40) : QColor(235, 235, 235));
        return true;
    }
    case 25: // notepad
        d.sheet(QRectF(7, 6, 18, 22));
        d.pen(QColor(150, 150, 160), 2);
        for (qreal x = 10; x < 24; x += 4)
            p.drawLine(QPointF(x, 3), QPointF(x, 8));
        return true;
    case 26: { // internet
        QRadialGradient g(12, 11, 18);
        g.setColorAt(0, QColor(140, 200, 255));
        g.setColorAt(1, QColor(30, 110, 190));
        p.setPen(QPen(QColor(20, 70, 140), 1.2));
        p.setBrush(g);
        p.drawEllipse(QRectF(4, 4, 24, 24));
        d.pen(QColor(255, 255, 255, 200), 1.2);
        p.drawEllipse(QRectF(11, 4, 10, 24));
        p.drawLine(QPointF(4, 16), QPointF(28, 16));
        p.drawLine(QPointF(6, 10), QPointF(26, 10));
        p.drawLine(QPointF(6, 22), QPointF(26, 22));
        return true;
    }
    case 30: // linked documents
        d.sheet(QRectF(4, 3, 14, 19));
        d.sheet(QRectF(14, 10, 14, 19));
        return true;
    case 31: // spreadsheet export
        p.setPen(QPen(QColor(20, 100, 50), 1.5));
        p.setBrush(QColor(33, 115, 70));
        p.drawRoundedRect(QRectF(4, 4, 24, 24), 3, 3);
        d.cross(Qt::white, QRectF(10, 10, 12, 12), 3);
        return true;
    case 32: // computed fields
        d.table(QRectF(3, 5, 22, 19));
        d.pen(green, 3.5);
        p.drawLine(QPointF(24, 18), QPointF(24, 30));
        p.drawLine(QPointF(18, 24), QPointF(30, 24));
        return true;
    default:
        return false;
    }
}

} // namespace

QPixmap ControlPanelBackground(const QSize& size) {
    // expandedTo keeps each side at least 1, so an empty or zero size still gives a pixmap that
    // can be painted.
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = pixmap.rect();

    QLinearGradient sky(r.topLeft(), r.bottomLeft());
    sky.setColorAt(0, QColor(16, 46, 96));
    sky.setColorAt(0.6, QColor(26, 94, 146));
    sky.setColorAt(1, QColor(44, 138, 160));
    p.fillRect(r, sky);

    // A warm glow centred 82% across and 18% down, fading to transparent at a radius of half the
    // width.
    QRadialGradient glow(r.width() * 0.82, r.height() * 0.18, r.width() * 0.5);
    glow.setColorAt(0, QColor(255, 236, 200, 70));
    glow.setColorAt(1, QColor(255, 236, 200, 0));
    p.fillRect(r, glow);

    // A faint drawing-office grid.
    p.setPen(QPen(QColor(255, 255, 255, 14), 1));
    for (qreal x = 0; x < r.width(); x += 24)
        p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
    for (qreal y = 0; y < r.height(); y += 24)
        p.drawLine(QPointF(0, y), QPointF(r.width(), y));

    // The ground is the lower 30% of the pixmap; for a height of 600 it starts at 420.
    const QRectF ground(0, r.height() * 0.7, r.width(), r.height() * 0.3);
    // Smoke goes first so the factory silhouettes paint over the base of each plume.
    drawSmoke(p, ground);
    // A back row, lighter (alpha 150), starting 10% down the ground and 75% of its height, gives
    // depth behind the front row drawn next at alpha 225; for a height of 600 it starts at 438 and
    // is 135 tall.
    drawFactories(
        p, QRectF(0, ground.top() + ground.height() * 0.1, r.width(), ground.height() * 0.75),
        QColor(10, 34, 70, 150));
    drawFactories(p, ground, QColor(6, 22, 50, 225));

    QFont title = p.font();
    // The title scales with the height but never drops below 12 pixels: 600 high gives 36, while
    // 150 high would give 9 and is raised to 12.
    title.setPixelSize(qMax(12, int(r.height() * 0.06)));
    title.setBold(true);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255, 60));
    // The caption box spans 45% to 97% of the width, 30% down, and the text is right-aligned in
    // it.
    const QRectF caption(r.width() * 0.45, r.height() * 0.3, r.width() * 0.52, r.height() * 0.09);
    p.drawText(caption, Qt::AlignRight | Qt::AlignVCenter, QStringLiteral("進銷存管理系統"));
    QFont sub = title;
    // Subtitle size is 2.2% of the height with a floor of 8: 600 high gives 13 pixels.
    sub.setPixelSize(qMax(8, int(r.height() * 0.022)));
    sub.setBold(false);
    p.setFont(sub);
    p.setPen(QColor(200, 228, 255, 70));
    // The subtitle box sits right under the caption box and is half as tall, with the text hung
    // from its top.
    p.drawText(caption.translated(0, caption.height()).adjusted(0, 0, 0, -caption.height() / 2),
               Qt::AlignRight | Qt::AlignTop, QStringLiteral("PURCHASE · SALES · INVENTORY"));
    return pixmap;
}

QIcon ControlPanelImage(int index) {
    QPixmap pm = canvas();
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const bool drawn = drawImage(index, p);
    p.end();
    // An index without a picture gives a null icon rather than a blank transparent one, so callers
    // can test isNull.
    return drawn ? QIcon(pm) : QIcon();
}

QList<QIcon> ControlPanelImages() {
    QList<QIcon> images;
    for (int index = 0; index <= 32; ++index)
        images.append(ControlPanelImage(index));
    return images;
}

QPixmap PlainGroupPicture(const QString& caption, int index, int side) {
    // Six tile colours repeat by index: index 7 gets the second, and index -2 the third through
    // qAbs.
    static const QColor tiles[] = {QColor(46, 117, 182), QColor(84, 130, 53),  QColor(191, 143, 0),
                                   QColor(197, 90, 17),  QColor(112, 48, 160), QColor(0, 128, 128)};
    const QColor tile = tiles[qAbs(index) % int(std::size(tiles))];
    QPixmap pm = canvas(side);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient g(0, 0, 0, side);
    g.setColorAt(0, tile.lighter(135));
    g.setColorAt(1, tile);
    p.setPen(QPen(tile.darker(140), 1));
    p.setBrush(g);
    // The 0.5 offset puts the 1-pixel border on pixel centres; the corner radius is 22% of the
    // side, 5.28 for side 24.
    p.drawRoundedRect(QRectF(0.5, 0.5, side - 1, side - 1), side * 0.22, side * 0.22);
    // Leading spaces are trimmed first; a blank caption leaves a plain tile with no letter, drawn
    // at 62% of the side (14 pixels for 24).
    const QString letter = caption.trimmed().left(1);
    if (!letter.isEmpty()) {
        QFont f = p.font();
        f.setPixelSize(int(side * 0.62));
        f.setBold(true);
        p.setFont(f);
        p.setPen(Qt::white);
        p.drawText(QRectF(0, 0, side, side), Qt::AlignCenter, letter);
    }
    return pm;
}

} // namespace kelu::client
