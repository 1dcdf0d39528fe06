/*
 * Paints the start-up artwork in code: each public function starts from a transparent pixmap,
 * fills a gradient background and layers on the shared scenery helpers (a saw-tooth skyline,
 * stacked cartons, rising bars), then text or glows. Every measurement is a fraction of the
 * pixmap's width or height, so the pictures scale with whatever size the caller asks for. Later
 * painting covers earlier painting, so the call order in each function sets what lies in front.
 */
#include "client/foundation/login/DialogPictures.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

namespace kelu::client {

namespace {

// Widening the size to at least 1×1 keeps an empty or negative size from producing a null pixmap,
// which a QPainter could not open.
QPixmap blank(const QSize& size) {
    QPixmap pixmap(size.expandedTo(QSize(1, 1)));
    pixmap.fill(Qt::transparent);
    return pixmap;
}

// A row of factory halls with saw-tooth roofs and chimneys along the bottom.
void drawSkyline(QPainter& p, const QRectF& area, const QColor& color) {
    // The outline starts on the base line at the left and closes back down to it at the right, so
    // the filled shape sits on the bottom edge of area.
    QPainterPath path;
    const qreal base = area.bottom();
    const qreal h = area.height();
    path.moveTo(area.left(), base);
    qreal x = area.left();
    int i = 0;
    while (x < area.right()) {
        // Hall heights repeat in threes at 35%, 45% and 55% of the area height; with h = 100 that
        // gives 35, 45, 55, 35, …
        const qreal hall = h * (0.35 + 0.1 * (i % 3));
        // Each hall is a ninth of the area's width, so about nine halls span it.
        const qreal w = area.width() / 9.0;
        path.lineTo(x, base - hall);
        // Three teeth per hall: each rises 12% of h above the roof in the middle of its third of
        // the hall, drops straight down, then runs flat to the third's end; with w = 90 the first
        // tooth peaks at x + 15 and ends at x + 30.
        for (int t = 0; t < 3; ++t) {
            path.lineTo(x + w * (t + 1) / 3.0 - w / 6.0, base - hall - h * 0.12);
            path.lineTo(x + w * (t + 1) / 3.0 - w / 6.0, base - hall);
            path.lineTo(x + w * (t + 1) / 3.0, base - hall);
        }
        // Only the second hall of every three gets a chimney, reaching 82% of h above the base and
        // spanning 0.62 to 0.80 of the hall's width.
        if (i % 3 == 1) {
            // A chimney, tapering slightly.
            const qreal cx = x + w * 0.62;
            path.lineTo(cx, base - hall);
            path.lineTo(cx + w * 0.02, base - h * 0.82);
            path.lineTo(cx + w * 0.16, base - h * 0.82);
            path.lineTo(cx + w * 0.18, base - hall);
        }
        x += w;
        ++i;
    }
    path.lineTo(area.right(), base);
    path.closeSubpath();
    p.fillPath(path, color);
}

// Stacked cartons: the stock of the business.
void drawCartons(QPainter& p, const QPointF& at, qreal side, const QColor& face) {
    // Two cartons sit side by side on the lower row with a gap of 5% of side, and a third rests on
    // top, roughly centred over them.
    const QPointF offsets[] = {{0, side}, {side * 1.05, side}, {side * 0.52, 0}};
    for (const QPointF& o : offsets) {
        const QRectF box(at + o, QSizeF(side, side));
        QLinearGradient g(box.topLeft(), box.bottomRight());
        g.setColorAt(0, face.lighter(125));
        g.setColorAt(1, face.darker(115));
        p.setPen(QPen(face.darker(160), 1.2));
        p.setBrush(g);
        p.drawRoundedRect(box, 2, 2);
        p.setPen(QPen(face.darker(140), 1.0));
        // A short vertical seam runs down 35% of the box from the middle of its top edge.
        p.drawLine(QPointF(box.center().x(), box.top()),
                   QPointF(box.center().x(), box.top() + side * 0.35));
    }
}

// A rising bar chart: purchase and sales figures.
void drawBars(QPainter& p, const QRectF& area, const QColor& color) {
    const int bars = 5;
    // The bar pitch is 1.6 bar widths, so five bars use 7.4 of the 8 widths the area holds and
    // leave a small margin on the right.
    const qreal w = area.width() / (bars * 1.6);
    for (int i = 0; i < bars; ++i) {
        // Heights climb by 14% of the area per bar (30, 44, 58, 72, 86%), and opacity by 20 per
        // bar (150 up to 230).
        const qreal h = area.height() * (0.3 + 0.14 * i);
        const QRectF bar(area.left() + i * w * 1.6, area.bottom() - h, w, h);
        QColor c = color;
        c.setAlpha(150 + 20 * i);
        p.fillRect(bar, c);
    }
}

} // namespace

QPixmap SplashPicture(const QSize& size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = pixmap.rect();

    QLinearGradient sky(r.topLeft(), r.bottomRight());
    sky.setColorAt(0, QColor(14, 42, 92));
    sky.setColorAt(0.55, QColor(22, 96, 142));
    sky.setColorAt(1, QColor(30, 140, 150));
    p.fillRect(r, sky);

    QRadialGradient glow(r.width() * 0.78, r.height() * 0.25, r.width() * 0.45);
    glow.setColorAt(0, QColor(255, 255, 255, 70));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);

    p.setPen(QPen(QColor(255, 255, 255, 22), 1));
    for (qreal x = 0; x < r.width(); x += 18)
        p.drawLine(QPointF(x, 0), QPointF(x, r.height()));
    for (qreal y = 0; y < r.height(); y += 18)
        p.drawLine(QPointF(0, y), QPointF(r.width(), y));

    drawSkyline(p, QRectF(0, r.height() * 0.62, r.width(), r.height() * 0.38),
                QColor(8, 28, 60, 210));
    drawBars(p, QRectF(r.width() * 0.66, r.height() * 0.38, r.width() * 0.26, r.height() * 0.26),
             QColor(255, 196, 64));
    drawCartons(p, QPointF(r.width() * 0.08, r.height() * 0.40), r.height() * 0.1,
                QColor(214, 168, 104));

    QFont title = p.font();
    // Title and subtitle sizes follow the height (12% and 5%) but never go below 10 and 8 pixels,
    // so they stay readable in small pictures.
    title.setPixelSize(qMax(10, int(r.height() * 0.12)));
    title.setBold(true);
    p.setFont(title);
    p.setPen(QColor(255, 255, 255, 235));
    p.drawText(QRectF(0, r.height() * 0.16, r.width(), r.height() * 0.2), Qt::AlignCenter,
               QStringLiteral("進銷存管理系統"));
    QFont sub = p.font();
    sub.setPixelSize(qMax(8, int(r.height() * 0.05)));
    sub.setBold(false);
    sub.setLetterSpacing(QFont::AbsoluteSpacing, 2);
    p.setFont(sub);
    p.setPen(QColor(200, 228, 255));
    p.drawText(QRectF(0, r.height() * 0.34, r.width(), r.height() * 0.08), Qt::AlignCenter,
               QStringLiteral("PURCHASE · SALES · INVENTORY"));
    return pixmap;
}

QPixmap LoginPicture(const QSize& size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = pixmap.rect();

    QLinearGradient back(r.topLeft(), r.bottomLeft());
    back.setColorAt(0, QColor(233, 242, 252));
    back.setColorAt(1, QColor(198, 219, 242));
    p.fillRect(r, back);

    // Soft waves along the bottom.
    for (int k = 0; k < 3; ++k) {
        QPainterPath wave;
        // The three waves start at 72%, 80% and 88% of the height, and each lower one is more
        // opaque (alpha 40, 65, 90), so they darken toward the bottom.
        const qreal y0 = r.height() * (0.72 + 0.08 * k);
        wave.moveTo(0, y0);
        wave.cubicTo(r.width() * 0.3, y0 - 26 + 8 * k, r.width() * 0.6, y0 + 22 - 6 * k, r.width(),
                     y0 - 10);
        wave.lineTo(r.width(), r.height());
        wave.lineTo(0, r.height());
        wave.closeSubpath();
        p.fillPath(wave, QColor(70, 120, 190, 40 + 25 * k));
    }
    QRadialGradient glow(r.width() * 0.85, r.height() * 0.1, r.width() * 0.5);
    glow.setColorAt(0, QColor(255, 255, 255, 170));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(r, glow);
    return pixmap;
}

QPixmap AboutPicture(const QSize& size) {
    QPixmap pixmap = blank(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = pixmap.rect();

    QLinearGradient back(r.topLeft(), r.bottomRight());
    back.setColorAt(0, QColor(18, 52, 104));
    back.setColorAt(1, QColor(28, 128, 146));
    p.fillRect(r, back);

    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    // Each line falls by 0.3 of the width across the picture, giving diagonal stripes 14 pixels
    // apart.
    for (qreal y = 0; y < r.height(); y += 14)
        p.drawLine(QPointF(0, y), QPointF(r.width(), y + r.width() * 0.3));

    drawBars(p, QRectF(r.width() * 0.18, r.height() * 0.12, r.width() * 0.64, r.height() * 0.3),
             QColor(255, 196, 64));
    drawCartons(p, QPointF(r.width() * 0.22, r.height() * 0.48), r.width() * 0.2,
                QColor(214, 168, 104));
    drawSkyline(p, QRectF(0, r.height() * 0.74, r.width(), r.height() * 0.26),
                QColor(6, 24, 54, 220));
    return pixmap;
}

QPixmap PadlockPicture(int side) {
    QPixmap pixmap = blank(QSize(side, side));
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = side;
    p.setPen(QPen(QColor(90, 90, 100), s * 0.1, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(Qt::NoBrush);
    // Qt measures arc angles in sixteenths of a degree, so 0 to 180 × 16 draws the upper half of
    // the ellipse as the shackle; the two lines below it are the shackle's legs.
    p.drawArc(QRectF(s * 0.28, s * 0.08, s * 0.44, s * 0.5), 0, 180 * 16);
    p.drawLine(QPointF(s * 0.28, s * 0.33), QPointF(s * 0.28, s * 0.46));
    p.drawLine(QPointF(s * 0.72, s * 0.33), QPointF(s * 0.72, s * 0.46));
    QLinearGradient body(0, s * 0.42, 0, s * 0.95);
    body.setColorAt(0, QColor(255, 214, 90));
    body.setColorAt(1, QColor(214, 150, 30));
    p.setPen(QPen(QColor(150, 100, 20), s * 0.04));
    p.setBrush(body);
    p.drawRoundedRect(QRectF(s * 0.16, s * 0.42, s * 0.68, s * 0.52), s * 0.08, s * 0.08);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(110, 70, 10));
    // A dot and a narrow bar under it form the keyhole.
    p.drawEllipse(QPointF(s * 0.5, s * 0.62), s * 0.06, s * 0.06);
    p.drawRect(QRectF(s * 0.47, s * 0.62, s * 0.06, s * 0.18));
    return pixmap;
}

} // namespace kelu::client
