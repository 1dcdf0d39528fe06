/*
 * Supplies toolbar icons by name. Nine names take a control-panel picture by index, and every
 * other name is painted at run time onto a transparent square. Each icon is made on first request
 * and cached, so later calls for that name return the same icon. A name that neither the table nor
 * the painter knows yields an empty transparent picture.
 */
#include "client/screens/toolbar/ScreenIcons.h"

#include "client/foundation/controlpanel/ControlPanelPictures.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelu::client {

namespace {

constexpr int kSide = 32; // drawn large, shown small: smooth at any size

QPixmap draw(const QString& name) {
    QPixmap pm(kSide, kSide);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor blue(30, 90, 170), green(40, 140, 60), red(190, 40, 40), dark(60, 60, 60);
    const QColor paper(250, 250, 245);
    // Sets a rounded outline pen and clears the brush, so the next shape is outlined, not filled,
    // unless a brush is set again.
    auto pen = [&](const QColor& c, qreal w) {
        p.setPen(QPen(c, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.setBrush(Qt::NoBrush);
    };
    auto sheet = [&] {
        pen(dark, 1.5);
        p.setBrush(paper);
        p.drawRect(QRectF(7, 4, 17, 23));
    };
    // Coordinates are in the 32-pixel square. For example, save is a 22-pixel blue rounded square
    // from 5 to 27, with two paper rectangles laid into its top and bottom.
    if (name == "save") {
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
    } else if (name == "exit") {
        pen(dark, 2);
        p.drawRect(QRectF(6, 5, 13, 22));
        pen(red, 3);
        p.drawLine(QPointF(14, 16), QPointF(27, 16));
        p.drawLine(QPointF(22, 11), QPointF(27, 16));
        p.drawLine(QPointF(22, 21), QPointF(27, 16));
    } else if (name == "approve" || name == "audit") {
        pen(name == "approve" ? green : blue, 4);
        p.drawLine(QPointF(7, 17), QPointF(13, 23));
        p.drawLine(QPointF(13, 23), QPointF(25, 9));
    } else if (name == "unapprove") {
        pen(red, 3);
        // Qt counts arc angles in sixteenths of a degree, counter-clockwise from three o'clock.
        // This arc starts at the top and sweeps 200 degrees round the left, and the filled
        // triangle drawn next sits at its start as the arrowhead.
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
        // The header is inset by 0.75, half the 1.5 pen, and is 1.5 narrower than the frame, so
        // the blue fills the inside without covering the border.
        p.fillRect(QRectF(5.75, 7.75, 20.5, 5), blue);
        pen(dark, 1);
        p.drawLine(QPointF(5, 19), QPointF(27, 19));
        p.drawLine(QPointF(14, 13), QPointF(14, 25));
    }
    return pm;
}

} // namespace

QIcon ScreenIcon(const QString& name) {
    // Buttons that stand for an action of the control panel show its picture.
    static const QHash<QString, int> shared = {{"first", 0}, {"prior", 1},   {"next", 2},
                                               {"last", 3},  {"refresh", 4}, {"insert", 5},
                                               {"edit", 6},  {"delete", 7},  {"print", 10}};
    // Keyed by name and kept for the program's life, so each picture is drawn or fetched once per
    // name.
    static QHash<QString, QIcon> cache;
    auto it = cache.find(name);
    if (it == cache.end()) {
        const auto index = shared.constFind(name);
        it = cache.insert(name, index != shared.constEnd() ? ControlPanelImage(*index)
                                                           : QIcon(draw(name)));
    }
    return *it;
}

} // namespace kelu::client
