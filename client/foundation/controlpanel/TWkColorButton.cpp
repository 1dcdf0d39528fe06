/*
 * Draws a round button with a shaded face and handles its mouse clicks. RenderFaces paints an up
 * face and a down face into images whenever size, colour or font change; paintEvent draws the face
 * for pressed_, then the glyph and the caption on top. A mask and hitButton share one ellipse, so
 * only the round face takes the mouse. pressed_ is what is shown, down_ the latched state,
 * mouseHeld_ a press in progress, mouseInside_ the pointer's place and clickArmed_ a press that
 * may still click. With a nonzero groupIndex_ the button latches, and NotifyGroup releases sibling
 * buttons of the same group.
 */
#include "client/foundation/controlpanel/TWkColorButton.h"

#include "platform/gui/Application.h"

#include <QBitmap>
#include <QEnterEvent>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace kelu::client {

namespace {

// The embossed caption of a disabled button.
constexpr QColor kBtnHighlight{255, 255, 255};
// The shadow of the embossed caption of a disabled button: dark enough to be
// read on the pale faces (the white highlight under it gives the emboss).
constexpr QColor kBtnShadow{96, 96, 96};

// trunc(a * (t - c) / b + c) per channel, a * (t - c) formed as an integer.
int blendChannel(int c, int t, int a, int b) {
    // Example: c=100, t=255, a=2, b=5 gives product 310; 310/5 = 62, plus 100 is 162, two fifths
    // of the way from c to t.
    const int product = a * (t - c);
    return static_cast<int>(std::trunc(double(product) / double(b) + double(c)));
}

QColor blend(const QColor& c, const QColor& t, int a, int b) {
    // Each channel is blended on its own; the result is opaque whatever alpha the inputs had.
    return QColor(blendChannel(c.red(), t.red(), a, b), blendChannel(c.green(), t.green(), a, b),
                  blendChannel(c.blue(), t.blue(), a, b));
}

int truncated(double value) {
    return static_cast<int>(std::trunc(value));
}

int halfOf(int value) {
    // Example: halfOf(-5) is -2, so content wider than the button starts two pixels left of its
    // edge.
    return value / 2;
} // C++ division truncates towards zero

} // namespace

TWkColorButton::TWkColorButton(QWidget* parent) : QAbstractButton(parent), color_(255, 255, 255) {
    // The face covers every pixel; nothing behind it needs painting.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    // The size is set before RenderFaces so the first faces match the widget.
    resize(100, 40);
    RenderFaces();
    UpdateRegion();
}

TWkColorButton::~TWkColorButton() = default;

QSize TWkColorButton::sizeHint() const {
    return {100, 40};
}

void TWkColorButton::setCaption(const QStringList& lines) {
    caption_ = lines;
    // Keeps QAbstractButton's text (accessibility, searches by text) in step.
    QAbstractButton::setText(lines.join(QLatin1Char('\n')));
    update();
}

QString TWkColorButton::captionText() const {
    QString text;
    // Each line gets a trailing break: ["A","B"] gives "A\nB\n", and an empty caption gives "".
    for (const QString& line : caption_)
        text += line + QLatin1Char('\n');
    return text;
}

void TWkColorButton::setCaptionText(const QString& text) {
    // "\r\n" is tried first, so a CRLF splits once. "A\nB\n" splits to ["A","B",""], and dropping
    // the empty last part makes this the inverse of captionText.
    static const QRegularExpression lineBreak(QStringLiteral("\r\n|\n|\r"));
    QStringList lines = text.split(lineBreak);
    if (!lines.isEmpty() && lines.last().isEmpty()) lines.removeLast();
    setCaption(lines);
}

void TWkColorButton::setColor(const QColor& value) {
    // Faces are repainted only on a real change of colour.
    if (value == color_) return;
    color_ = value;
    RenderFaces();
    update();
}

void TWkColorButton::setGroupDown(bool value) {
    // A button outside any group never latches down.
    if (groupIndex_ == 0) value = false;
    if (value == pressed_) return;
    pressed_ = down_ = value;
    update();
    // Siblings are told only when the button goes down, so they can release.
    if (value) NotifyGroup();
}

void TWkColorButton::setGlyph(const QPixmap& value) {
    glyph_ = value;
    // transparentGlyph_ is what gets drawn; glyph_ keeps the picture as given and gives the size
    // for layout.
    transparentGlyph_ = value;
    if (!value.isNull() && !value.hasAlphaChannel()) {
        // The colour of the lower-left pixel is the glyph's background.
        const QColor key = value.toImage().pixelColor(0, value.height() - 1);
        // Without an alpha channel, every pixel of that key colour becomes transparent; a glyph
        // with alpha is drawn as it is.
        transparentGlyph_.setMask(value.createMaskFromColor(key, Qt::MaskInColor));
    }
    update();
}

void TWkColorButton::setLayout(TdxfButtonLayout value) {
    if (value == layout_) return;
    layout_ = value;
    update();
}

QColor TWkColorButton::baseColor(const QColor& color) {
    // Moves each channel two fifths toward black: 255 becomes 255 + (2 * -255) / 5 = 153.
    return blend(color.toRgb(), QColor(0, 0, 0), 2, 5);
}

QList<TWkColorButton::FaceEllipse> TWkColorButton::faceEllipses(const QSize& size,
                                                                const QColor& color, bool pressed) {
    QList<FaceEllipse> result;
    const int W = size.width();
    const int H = size.height();
    // Too small for a gradient: the radius would be 0 and divide by zero.
    if (W <= 1 || H <= 1) return result;
    const QColor base = baseColor(color);
    const QColor white(255, 255, 255);

    // Example for 100x40: sqrt(50*50 + 20*20) = 53.85, so r = 53 and n = 63. Step 0 covers the
    // whole face in the base colour; the ellipses then shrink toward (20, 8) and lighten, step 53
    // reaching 53/63 of the way to white, which puts the highlight upper left.
    const int r = truncated(std::sqrt(double((W / 2) * (W / 2) + (H / 2) * (H / 2))));
    const int n = truncated(r * 1.2);
    for (int i = 0; i <= r; ++i) {
        const int x1 = truncated(double(i * (W / 5)) / r);
        const int y1 = truncated(double(i * (H / 5)) / r);
        const int x2 = truncated(W - double(i * (W - W / 5)) / r);
        const int y2 = truncated(H - double(i * (H - H / 5)) / r);
        result.append({QRect(x1, y1, x2 - x1, y2 - y1), blend(base, white, i, n)});
        if (pressed && x1 > 3 * (W / 10) && y1 > 3 * (H / 10)) break;
    }
    if (!pressed) return result;

    // The down face adds a second series inside a one-tenth inset: for 100x40 it shrinks from (10,
    // 4, 80, 32) toward the point (74, 30), so its highlight sits lower right.
    const int ox = W / 10;
    const int oy = H / 10;
    const int iw = W - 2 * ox;
    const int ih = H - 2 * oy;
    const int ri = truncated(std::sqrt(double((iw / 2) * (iw / 2) + (ih / 2) * (ih / 2))));
    const int ni = truncated(ri * 1.2);
    for (int j = 0; j <= ri; ++j) {
        const int x1 = ox + truncated(double(j * (iw - iw / 5)) / ri);
        const int y1 = oy + truncated(double(j * (ih - ih / 5)) / ri);
        const int x2 = ox + iw - truncated(double(j * (iw / 5)) / ri);
        const int y2 = oy + ih - truncated(double(j * (ih / 5)) / ri);
        result.append({QRect(x1, y1, x2 - x1, y2 - y1), blend(base, white, j, ni)});
    }
    return result;
}

QImage TWkColorButton::PaintFace(const QSize& size, const QColor& color, bool pressed) {
    if (size.width() <= 0 || size.height() <= 0) return {};
    QImage face(size, QImage::Format_RGB32);
    // The base fill colours the corners that the outermost ellipse leaves out.
    face.fill(baseColor(color));
    QPainter painter(&face);
    for (const FaceEllipse& e : faceEllipses(size, color, pressed)) {
        // A point ellipse covers no pixel.
        if (e.rect.width() <= 0 || e.rect.height() <= 0) continue;
        painter.setPen(e.color);
        painter.setBrush(e.color);
        // The pen adds one pixel right and below; the ellipse stays inside its corners.
        painter.drawEllipse(e.rect.adjusted(0, 0, -1, -1));
    }
    return face;
}

void TWkColorButton::RenderFaces() {
    // Both faces are kept ready, so pressing and releasing only swap images.
    upFace_ = PaintFace(size(), color_, false);
    downFace_ = PaintFace(size(), color_, true);
}

void TWkColorButton::UpdateRegion() {
    const int W = width();
    const int H = height();
    // Clicks outside the ellipse fall through to what lies beneath.
    setMask(QRegion(-1, -1, W + 2, H + 2, QRegion::Ellipse));
}

QFont TWkColorButton::captionFont() const {
    QFont f = font();
    const int gw = glyph_.isNull() ? 0 : glyph_.width();
    const int gh = glyph_.isNull() ? 0 : glyph_.height();
    const bool beside = layout_ == dxfGlyphLeft || layout_ == dxfGlyphRight;
    // Inside the ellipse: most of its width on the middle lines, most of its height.
    const int roomW = width() * 85 / 100;
    const int roomH = height() * 90 / 100;
    auto fits = [&](const QFont& candidate) {
        const QFontMetrics fm(candidate);
        int textW = 0;
        for (const QString& line : caption_)
            textW = std::max(textW, fm.horizontalAdvance(line));
        const int textH = int(caption_.size()) * fm.height();
        const int gap = (gw > 0 && textW > 0) ? 4 : 0;
        const int w = beside ? gw + gap + textW : std::max(gw, textW);
        const int h = beside ? std::max(gh, textH) : gh + gap + textH;
        return w <= roomW && h <= roomH;
    };
    constexpr int kSmallest = 7;
    // Shrinks by one pixel, or by one point when the font is sized in points (pixelSize then reads
    // -1), and stops at 7; a caption that still does not fit is drawn too large. The glyph is
    // never scaled.
    while (!fits(f)) {
        if (f.pixelSize() > kSmallest)
            f.setPixelSize(f.pixelSize() - 1);
        else if (f.pixelSize() <= 0 && f.pointSizeF() > kSmallest)
            f.setPointSizeF(f.pointSizeF() - 1);
        else
            break;
    }
    return f;
}

TWkColorButton::ContentGeometry TWkColorButton::contentGeometry() const {
    const QFontMetrics fm(captionFont());
    const int W = width();
    const int H = height();
    const int lineH = fm.height();
    const int textH = int(caption_.size()) * lineH;
    int textW = 0;
    for (const QString& line : caption_)
        textW = std::max(textW, fm.horizontalAdvance(line));
    const int gw = glyph_.isNull() ? 0 : glyph_.width();
    const int gh = glyph_.isNull() ? 0 : glyph_.height();
    const int gap = (gw > 0 && textW > 0) ? 4 : 0;

    int gx = 0, gy = 0, tx = 0, ty = 0;
    switch (layout_) {
    case dxfGlyphLeft:
        // Example: W=100, glyph 16 wide, gap 4, text 50 wide: gx = halfOf(30) = 15 and the text
        // starts at 35.
        gx = halfOf(W - gw - gap - textW);
        gy = halfOf(H - gh);
        tx = gx + gw + gap;
        ty = halfOf(H - textH);
        break;
    case dxfGlyphRight:
        tx = halfOf(W - gw - gap - textW);
        gx = tx + textW + gap;
        gy = halfOf(H - gh);
        ty = halfOf(H - textH);
        break;
    case dxfGlyphTop:
        gx = halfOf(W - gw);
        gy = halfOf(H - gh - textH - gap);
        tx = halfOf(W - textW);
        ty = gy + gh + gap;
        break;
    case dxfGlyphBottom:
        gx = halfOf(W - gw);
        ty = halfOf(H - gh - textH - gap);
        tx = halfOf(W - textW);
        gy = ty + textH + gap;
        break;
    }
    // The down state moves glyph and text one pixel right and down, so the content looks pushed
    // in.
    if (pressed_) {
        ++gx;
        ++gy;
        ++tx;
        ++ty;
    }

    ContentGeometry g;
    g.glyph = QPoint(gx, gy);
    g.textBlock = QPoint(tx, ty);
    for (int k = 0; k < caption_.size(); ++k) {
        const int lineW = fm.horizontalAdvance(caption_[k]);
        int dx = 0;
        // Lines line up on the right for a glyph at the right, are centred for top and bottom, and
        // stay left for a glyph at the left.
        if (layout_ == dxfGlyphRight)
            dx = textW - lineW;
        else if (layout_ == dxfGlyphTop || layout_ == dxfGlyphBottom)
            dx = halfOf(textW - lineW);
        g.lines.append(QPoint(tx + dx, ty + k * lineH));
    }
    return g;
}

void TWkColorButton::DrawContent(QPainter& painter) {
    const ContentGeometry g = contentGeometry();
    const QFont shown = captionFont();
    painter.setFont(shown);
    if (!transparentGlyph_.isNull()) painter.drawPixmap(g.glyph, transparentGlyph_);
    const int ascent = QFontMetrics(shown).ascent();
    const QColor textColor = palette().color(QPalette::Active, foregroundRole());
    for (int k = 0; k < caption_.size(); ++k) {
        // The geometry gives each line's top; adding the ascent gives the baseline drawText needs.
        const QPoint at = g.lines[k] + QPoint(0, ascent);
        if (isEnabled()) {
            painter.setPen(textColor);
            painter.drawText(at, caption_[k]);
        } else {
            // A white copy one pixel lower right under a grey one gives the embossed look of a
            // disabled caption.
            painter.setPen(kBtnHighlight);
            painter.drawText(at + QPoint(1, 1), caption_[k]);
            painter.setPen(kBtnShadow);
            painter.drawText(at, caption_[k]);
        }
    }
}

void TWkColorButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QImage& face = pressed_ ? downFace_ : upFace_;
    if (!face.isNull()) painter.drawImage(0, 0, face);
    DrawContent(painter);
}

void TWkColorButton::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    RenderFaces();
    UpdateRegion();
}

void TWkColorButton::changeEvent(QEvent* event) {
    QAbstractButton::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        RenderFaces();
        update();
    } else if (event->type() == QEvent::EnabledChange) {
        // Repainted because a disabled caption is drawn embossed.
        update();
    }
}

void TWkColorButton::setPressed(bool value) {
    if (value == pressed_) return;
    pressed_ = value;
    update();
}

void TWkColorButton::mouseEntered() {
    mouseInside_ = true;
    // Coming back in while the mouse is still held shows the pressed face again.
    setPressed(down_ || mouseHeld_);
}

void TWkColorButton::mouseLeft() {
    mouseInside_ = false;
    // A grouped button keeps its latched face; an ungrouped one pops up while the pointer is
    // outside, even if still held.
    setPressed(groupIndex_ != 0 ? down_ : false);
}

void TWkColorButton::enterEvent(QEnterEvent* event) {
    QAbstractButton::enterEvent(event);
    mouseEntered();
}

void TWkColorButton::leaveEvent(QEvent* event) {
    QAbstractButton::leaveEvent(event);
    mouseLeft();
}

void TWkColorButton::pressFromMouse() {
    // A disabled button, or one already latched down, keeps its face on a press.
    if (isEnabled() && !down_) {
        pressed_ = true;
        mouseHeld_ = true;
        update();
    }
}

void TWkColorButton::mousePressEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() != Qt::LeftButton) {
            // Other mouse buttons are ignored so the event goes on to the parent.
            event->ignore();
            return;
        }
        // Only a single press arms the click; the release checks enabled state again.
        clickArmed_ = true;
        pressFromMouse();
    });
}

void TWkColorButton::mouseDoubleClickEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        // The second press of a double click shows the pressed face but clicks no more.
        pressFromMouse();
    });
}

void TWkColorButton::mouseMoveEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        // While the mouse is held, Qt sends no enter or leave; follow the pointer here.
        const bool inside = hitButton(event->position().toPoint());
        if (inside && !mouseInside_)
            mouseEntered();
        else if (!inside && mouseInside_)
            mouseLeft();
    });
}

void TWkColorButton::mouseReleaseEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() != Qt::LeftButton) {
            event->ignore();
            return;
        }
        // A click needs an armed press and a release over the widget; the flag is cleared either
        // way, so one press fires at most once.
        const bool fire = clickArmed_ && rect().contains(event->position().toPoint());
        clickArmed_ = false;
        if (fire && isEnabled()) {
            const QPointer<TWkColorButton> self(this);
            emit clicked(false);
            if (!self) // the click handler may free the button
                return;
        }

        // Ungrouped, or released outside: the button pops up. Grouped and up: it latches and
        // releases its siblings. Grouped, down and allowAllUp_: it unlatches. Grouped and down
        // without allowAllUp_, it stays down.
        if (groupIndex_ == 0 || !mouseInside_) {
            down_ = mouseHeld_ = false;
            setPressed(false);
        } else if (isEnabled() && !down_) {
            down_ = mouseHeld_ = true;
            setPressed(true);
            NotifyGroup();
        } else if (isEnabled() && down_ && allowAllUp_) {
            down_ = mouseHeld_ = false;
            setPressed(false);
        }
    });
}

bool TWkColorButton::hitButton(const QPoint& pos) const {
    return QRegion(-1, -1, width() + 2, height() + 2, QRegion::Ellipse).contains(pos);
}

void TWkColorButton::NotifyGroup() {
    QWidget* parent = parentWidget();
    if (groupIndex_ == 0 || parent == nullptr) return;
    // Only direct children of the same parent count as the group's members; each decides in
    // ButtonPressed whether it is meant.
    const auto siblings =
        parent->findChildren<TWkColorButton*>(QString(), Qt::FindDirectChildrenOnly);
    for (TWkColorButton* button : siblings)
        button->ButtonPressed(groupIndex_, this);
}

void TWkColorButton::ButtonPressed(int group, TWkColorButton* sender) {
    // Only another button of the same group that is now pressed releases; the sender keeps its
    // state.
    if (group != groupIndex_ || sender == this || !pressed_) return;
    down_ = pressed_ = mouseHeld_ = false;
    update();
}

} // namespace kelu::client
