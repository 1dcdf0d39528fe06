/*
 * Shows a report's pages one under another in a scroll area, with the engine drawing each page at
 * a resolution taken from the screen's logical DPI and the zoom. pageSize and pageStride give the
 * geometry. updateRanges turns that geometry into scroll bar ranges, pageRect into a viewport
 * position, and paintEvent draws only the pages whose slots meet the dirty area. The current page
 * follows the scroll position, except while setCurrentPage moves the bar itself.
 */
#include "platform/report/ReportPageView.h"

#include "platform/gui/Application.h"
#include "platform/report/ReportEngine.h"

#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>
#include <climits>

namespace kelu::report {

namespace {
constexpr int Gap = 12; // pixels around and between pages
} // namespace

ReportPageView::ReportPageView(const ReportEngine& engine, QWidget* parent)
    : QAbstractScrollArea(parent), engine_(engine) {
    viewport()->setBackgroundRole(QPalette::Dark);
    viewport()->setAutoFillBackground(true);
    updateRanges();
}

double ReportPageView::dotsPerMm() const {
    // There are 25.4 mm to an inch, so 96 dpi at zoom 1 gives about 3.78 pixels per millimetre.
    return logicalDpiY() / 25.4 * zoom_;
}

QSize ReportPageView::pageSize() const {
    const auto& t = engine_.layout();
    // Rounded and kept at one pixel or more, so the stride is never zero for the divisions in
    // paintEvent and scrollContentsBy.
    return {std::max(1, int(t.pageWidth * dotsPerMm() + 0.5)),
            std::max(1, int(t.pageHeight * dotsPerMm() + 0.5))};
}

int ReportPageView::pageStride() const {
    return pageSize().height() + Gap;
}

void ReportPageView::updateRanges() {
    const QSize page = pageSize();
    // Room for one page is kept before any are counted. The arithmetic is 64-bit so that a long
    // report cannot overflow before the clamp.
    const qint64 height = qint64(std::max(1, engine_.pageCount())) * pageStride() + Gap;
    verticalScrollBar()->setRange(
        0, int(std::clamp<qint64>(height - viewport()->height(), 0, INT_MAX)));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(std::max(1, page.height() / 20));
    horizontalScrollBar()->setRange(0, std::max(0, page.width() + 2 * Gap - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    horizontalScrollBar()->setSingleStep(std::max(1, page.width() / 20));
}

void ReportPageView::pagesChanged() {
    updateRanges();
    viewport()->update();
}

void ReportPageView::setZoom(double factor) {
    if (factor <= 0) return;
    // Remembered before the stride changes with the zoom, so the same page is scrolled back into
    // view afterwards.
    const int page = current_;
    zoom_ = factor;
    updateRanges();
    setCurrentPage(page);
    viewport()->update();
}

QRect ReportPageView::pageRect(int page) const {
    const QSize size = pageSize();
    // A page narrower than the window stands in its middle.
    const int x = size.width() + 2 * Gap <= viewport()->width()
                      ? (viewport()->width() - size.width()) / 2
                      : Gap - horizontalScrollBar()->value();
    const qint64 y = qint64(page - 1) * pageStride() + Gap - verticalScrollBar()->value();
    // Clamped to half the int range, so adding the page height to the top still fits in an int.
    return {x, int(std::clamp<qint64>(y, INT_MIN / 2, INT_MAX / 2)), size.width(), size.height()};
}

void ReportPageView::setCurrentPage(int page) {
    page = std::clamp(page, 1, std::max(1, engine_.pageCount()));
    // setValue calls scrollContentsBy at once. The flag stops it from choosing the current page by
    // the one-third rule, which could differ from the page asked for.
    settingPage_ = true;
    verticalScrollBar()->setValue(int(std::min<qint64>(qint64(page - 1) * pageStride(), INT_MAX)));
    settingPage_ = false;
    if (page != current_) {
        current_ = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::scrollContentsBy(int, int) {
    viewport()->update();
    if (settingPage_) return;
    // The page that fills the upper part of the window is the current one.
    const qint64 y = qint64(verticalScrollBar()->value()) + viewport()->height() / 3;
    const int page =
        int(std::clamp<qint64>(y / pageStride() + 1, 1, std::max(1, engine_.pageCount())));
    if (page != current_) {
        current_ = page;
        emit currentPageChanged(page);
    }
}

void ReportPageView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateRanges();
}

void ReportPageView::paintEvent(QPaintEvent* event) {
    guarded([&] {
        QPainter painter(viewport());
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setRenderHint(QPainter::TextAntialiasing);
        const QRect area = event->rect();
        const int stride = pageStride();
        const qint64 top = verticalScrollBar()->value();
        // The top and bottom of the dirty area are mapped to stride slots, so only pages that can
        // be visible are laid out by the engine.
        const int first = int((top + area.top()) / stride) + 1;
        const int last = int((top + area.bottom()) / stride) + 1;
        for (int page = first; page <= std::min(last, engine_.pageCount()); ++page) {
            const QRect r = pageRect(page);
            if (!r.intersects(area)) continue;
            painter.fillRect(r.translated(3, 3), QColor(0, 0, 0, 80));
            painter.fillRect(r, Qt::white);
            painter.save();
            painter.setClipRect(r);
            painter.translate(r.topLeft());
            engine_.drawPage(painter, page - 1, dotsPerMm());
            painter.restore();
        }
    });
}

} // namespace kelu::report
