/*
 * Paints small tool-bar pictures by name and hands them out as icons. Each name selects one branch
 * of draw(), which paints vector shapes onto a transparent 32 by 32 pixmap with antialiasing.
 * ScreenIcon keeps one QIcon per name in a function-static hash, so each name is painted only once
 * for the life of the program. An unknown name matches no branch and yields a blank transparent
 * icon, which is cached like any other.
 */
#include "client/screens/ScreenIcons.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelu::client {

namespace {

// Every coordinate in draw() is written for this 32-unit square, so changing kSide alone would
// shift the shapes off centre.
constexpr int kSide = 32; // drawn large, shown small: smooth at any size

// Fills an arrowhead 12 wide spanning y 7 to 25, with its point at mid-height y 16. Pointing
// right, its base is at x and its point at x + 12; pointing left, the base is at x + 12. For
// example, x = 10 pointing left puts the point at (10, 16) and the base at x 22.
void triangle(QPainter& p, bool right, qreal x, const QColor& c) {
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

// pen() sets a round-capped pen and clears the brush, so a filled shape has to set its brush after
// calling pen(). sheet() draws the shared page behind the insert, edit and detail pictures: x 7 to
// 24, y 4 to 27.
QPixmap draw(const QString& name) {
    QPixmap pm(kSide, kSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 90, 170), green(40, 140, 60), red(190, 40, 40), dark(60, 60, 60);
    const QColor paper(250, 250, 245), gold(215, 160, 30);
    auto pen = [&](const QColor& c, qreal w) {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    auto sheet = [&] {
        pen(dark, 1.5);
        p.setBrush(paper);
        p.drawRect(QRectF(7, 4, 17, 23));
    };
    if (name == "first") {
        // The bar sits at x 6 to 9, just left of the triangle's point at x 10. "last" mirrors this
        // with a bar at x 23 to 26, right of the point at x 22.
        p.fillRect(QRectF(6, 7, 3, 18), blue);
        triangle(p, false, 10, blue);
    } else if (name == "prior") {
        triangle(p, false, 10, blue);
    } else if (name == "next") {
        triangle(p, true, 10, blue);
    } else if (name == "last") {
        triangle(p, true, 10, blue);
        p.fillRect(QRectF(23, 7, 3, 18), blue);
    } else if (name == "refresh") {
        pen(green, 3);
        // Arc angles are in sixteenths of a degree: the arc starts at 60° and sweeps 280°, leaving
        // an 80° gap at the upper right where the arrowhead is placed.
        p.drawArc(QRectF(7, 7, 18, 18), 60 * 16, 280 * 16);
        QPainterPath head;
        head.moveTo(19, 3);
        head.lineTo(26, 9);
        head.lineTo(17, 12);
        head.closeSubpath();
        p.fillPath(head, green);
    } else if (name == "insert") {
        sheet();
        pen(green, 3.5);
        p.drawLine(QPointF(22, 16), QPointF(22, 28));
        p.drawLine(QPointF(16, 22), QPointF(28, 22));
    } else if (name == "edit") {
        sheet();
        pen(gold, 4);
        p.drawLine(QPointF(12, 24), QPointF(25, 11));
        pen(dark, 1.5);
        p.drawLine(QPointF(10, 26), QPointF(12, 24));
    } else if (name == "delete") {
        pen(red, 4);
        p.drawLine(QPointF(9, 9), QPointF(23, 23));
        p.drawLine(QPointF(23, 9), QPointF(9, 23));
    } else if (name == "save") {
        p.setBrush(blue);
        p.setPen(Qt::NoPen);
        p.drawRoundedRect(QRectF(5, 5, 22, 22), 2, 2);
        p.fillRect(QRectF(10, 5, 12, 8), paper);
        p.fillRect(QRectF(9, 17, 14, 10), paper);
    } else if (name == "cancel") {
        pen(red, 3);
        p.drawEllipse(QRectF(7, 7, 18, 18));
        p.drawLine(QPointF(11, 21), QPointF(21, 11));
    } else if (name == "detail") {
        sheet();
        pen(blue, 2);
        for (int y : {10, 15, 20})
            p.drawLine(QPointF(11, y), QPointF(20, y));
    } else if (name == "property") {
        pen(dark, 1.5);
        p.setBrush(QColor(200, 200, 200));
        p.drawEllipse(QRectF(8, 8, 16, 16));
        p.setBrush(paper);
        p.drawEllipse(QRectF(13, 13, 6, 6));
    } else if (name == "print") {
        pen(dark, 1.5);
        p.setBrush(paper);
        p.drawRect(QRectF(10, 4, 12, 9));
        p.setBrush(QColor(170, 170, 170));
        p.drawRoundedRect(QRectF(5, 12, 22, 10), 2, 2);
        p.setBrush(paper);
        p.drawRect(QRectF(10, 18, 12, 9));
    } else if (name == "exit") {
        pen(dark, 2);
        p.drawRect(QRectF(6, 5, 13, 22));
        pen(red, 3);
        p.drawLine(QPointF(14, 16), QPointF(27, 16));
        p.drawLine(QPointF(22, 11), QPointF(27, 16));
        p.drawLine(QPointF(22, 21), QPointF(27, 16));
    } else if (name == "approve" || name == "audit") {
        // Approve and audit share the same tick and differ only in colour.
        pen(name == "approve" ? green : blue, 4);
        p.drawLine(QPointF(7, 17), QPointF(13, 23));
        p.drawLine(QPointF(13, 23), QPointF(25, 9));
    } else if (name == "unapprove") {
        pen(red, 3);
        // The arc starts at 90° and sweeps 200°, bending around the left side; the arrowhead sits
        // at its open top end.
        p.drawArc(QRectF(7, 9, 18, 16), 90 * 16, 200 * 16);
        QPainterPath head;
        head.moveTo(13, 4);
        head.lineTo(20, 9);
        head.lineTo(13, 14);
        head.closeSubpath();
        p.fillPath(head, red);
    } else if (name == "field" || name == "table") {
        pen(dark, 1.5);
        p.setBrush(paper);
        p.drawRect(QRectF(5, 7, 22, 18));
        // The header band is inset by 0.75 so that its fill stays inside the 1.5-wide outline.
        p.fillRect(QRectF(5.75, 7.75, 20.5, 5), blue);
        pen(dark, 1);
        p.drawLine(QPointF(5, 19), QPointF(27, 19));
        p.drawLine(QPointF(14, 13), QPointF(14, 25));
    }
    return pm;
}

} // namespace

// A name is drawn the first time it is asked for. Later calls return the cached icon, so the same
// name always yields the same picture.
QIcon ScreenIcon(const QString& name) {
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end()) it = cache.insert(name, QIcon(draw(name)));
    return *it;
}

} // namespace kelu::client
