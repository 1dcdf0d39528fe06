/*
 * Paints a plain one-line item-view cell itself instead of through the style's item painting, and
 * reuses the text's layout from cell to cell. paint first checks for any cell the style must draw
 * and returns false before drawing anything, so the caller can fall back to the style. Otherwise
 * it gets the text's layout from the laid_ cache through laidOut, which builds one with layOut
 * when the text is new or its font changed. A text too wide for the cell is elided once per width
 * and elide mode, and that shorter layout is kept inside the full text's entry. It then draws the
 * style's panel, the text at its aligned position and the focus frame, in that order.
 */
#include "client/foundation/grid/CellPainter.h"

#include <QApplication>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QTextLine>
#include <QWidget>

namespace kelu::client {

namespace {

// Entries the text cache holds before laidOut empties it all at once, rather than dropping one
// entry at a time.
constexpr qsizetype kMaxTexts = 1024;

// Where a line of that advance starts in a width, as a laid-out line of
// that width places it: in 64ths of a pixel, halves rounded toward zero.
qreal alignedX(const QStyleOptionViewItem& o, int width, qreal advance) {
    const Qt::Alignment align = QStyle::visualAlignment(o.direction, o.displayAlignment);
    // Example: width 94 and advance 37.3 give room 6016 − 2387 = 3629 sixty-fourths. Right
    // alignment returns 56.703125; centring halves 3629 to 1814 by integer division and returns
    // 28.34375.
    const qint64 room = qint64(width) * 64 - qRound64(advance * 64);
    if (align & Qt::AlignRight) return room / 64.0;
    if (align & Qt::AlignHCenter) return (room / 2) / 64.0;
    // Left, and any alignment without a right or horizontal-centre flag, starts at 0.
    return 0;
}

} // namespace

std::unique_ptr<CellPainter::Laid> CellPainter::layOut(const QString& text, const QFont& font) {
    auto laid = std::make_unique<Laid>();
    laid->font = font;
    QTextLayout& layout = laid->layout;
    layout.setText(text);
    layout.setFont(font);
    QTextOption option;
    // Manual wrap with an effectively unbounded line width keeps the whole text on one line, so
    // the sizes below are those of that single line; if no line is created, they stay 0.
    option.setWrapMode(QTextOption::ManualWrap);
    option.setTextDirection(Qt::LeftToRight);
    layout.setTextOption(option);
    // Kept laid out: drawing it again shapes nothing.
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (line.isValid()) {
        line.setLineWidth(1e6);
        line.setPosition(QPointF(0, 0));
        // naturalTextWidth decides whether the text fits the cell; horizontalAdvance, which can
        // include trailing spaces, feeds alignedX.
        laid->width = line.naturalTextWidth();
        laid->advance = line.horizontalAdvance();
        laid->height = line.height();
    }
    layout.endLayout();
    return laid;
}

// The cache is keyed by text only: a hit laid out in another font falls through, and the new
// layout replaces that entry. The returned reference lives only until a later call clears or
// replaces the entry.
CellPainter::Laid& CellPainter::laidOut(const QString& text, const QFont& font) {
    auto it = laid_.find(text);
    if (it != laid_.end() && (*it)->font == font) return **it;
    // Clearing before inserting keeps the count at or below kMaxTexts; each dropped text is laid
    // out again on its next paint.
    if (laid_.size() >= kMaxTexts) laid_.clear();
    std::shared_ptr<Laid> laid = layOut(text, font);
    laid_.insert(text, laid);
    return *laid;
}

bool CellPainter::paint(QPainter* painter, const QStyleOptionViewItem& o) {
    const QWidget* widget = o.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    // Each of these cases needs drawing this painter does not do, so it returns false before
    // painting anything and the caller paints the whole cell through the style.
    if (o.features &
            (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration) ||
        o.state & QStyle::State_Editing || o.direction != Qt::LeftToRight ||
        style->inherits("QStyleSheetStyle") || o.text.contains(QChar::LineSeparator) ||
        o.text.contains(QLatin1Char('\n')))
        return false;

    // Inset by the focus-frame margin plus one pixel on each side; e.g. a margin of 2 turns a
    // 100-pixel cell into a 94-pixel text width.
    const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
    const QRect textRect = o.rect.adjusted(margin, 0, -margin, 0);
    const Laid* shown = nullptr;
    if (!o.text.isEmpty()) {
        Laid& laid = laidOut(o.text, o.font);
        shown = &laid;
        // The full text is laid out and cached before this test, so even a cell that then goes
        // back to the style leaves its text in laid_.
        if (laid.width > textRect.width()) {
            // Wrapped, or left to run over, it is not one line cut short.
            if (o.features & QStyleOptionViewItem::WrapText || o.textElideMode == Qt::ElideNone)
                return false;
            // The cut layout is redone only when the width or the elide mode differs from the last
            // request, so resizing a column elides each text once per new width.
            if (!laid.elided || laid.elidedTo != textRect.width() ||
                laid.elideMode != o.textElideMode) {
                const QString cut =
                    QFontMetrics(o.font).elidedText(o.text, o.textElideMode, textRect.width());
                laid.elided = layOut(cut, o.font);
                laid.elidedTo = textRect.width();
                laid.elideMode = o.textElideMode;
            }
            shown = laid.elided.get();
        }
    }

    // The panel goes first so the text lies over the background, including a backgroundBrush set
    // by the delegate's initStyleOption.
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &o, painter, widget);
    if (shown) {
        // Disabled takes precedence; an enabled cell in an inactive window uses the Inactive
        // group.
        QPalette::ColorGroup group =
            o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(o.state & QStyle::State_Active))
            group = QPalette::Inactive;
        const QPalette::ColorRole role =
            o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text;
        // Rounded to whole pixels only for the vertical placement; x comes from alignedX in
        // fractions of a pixel.
        const QSize size = QSizeF(shown->width, shown->height).toSize();
        const QPointF at(
            textRect.x() + alignedX(o, textRect.width(), shown->advance),
            QStyle::alignedRect(o.direction, o.displayAlignment, size, textRect).top());
        // The clip is set only when the line is taller than the cell; save and restore undo both
        // the pen and the clip before the next cell.
        const bool clip = size.height() > o.rect.height();
        painter->save();
        if (clip) painter->setClipRect(o.rect, Qt::IntersectClip);
        painter->setPen(o.palette.color(group, role));
        shown->layout.draw(painter, at);
        painter->restore();
    }
    if (o.state & QStyle::State_HasFocus) {
        QStyleOptionFocusRect focus;
        // Copies just the QStyleOption part of the item option (state, rect, palette, direction)
        // into the focus option.
        focus.QStyleOption::operator=(o);
        focus.rect = style->subElementRect(QStyle::SE_ItemViewItemFocusRect, &o, widget);
        focus.state |= QStyle::State_KeyboardFocusChange | QStyle::State_Item;
        const QPalette::ColorGroup group =
            o.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        focus.backgroundColor = o.palette.color(
            group, o.state & QStyle::State_Selected ? QPalette::Highlight : QPalette::Window);
        style->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, painter, widget);
    }
    return true;
}

} // namespace kelu::client
