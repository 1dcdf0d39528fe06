#pragma once

#include <QAbstractScrollArea>

namespace kelu::report {

class ReportEngine;

// The pages of a report one under the other, as they will print, at a zoom
// factor (1 = real size on the screen). Only the pages in sight are laid out
// and drawn, so a report of any length scrolls at once; the scroll range
// grows as the engine counts pages. It opens on the first page's top left.
class ReportPageView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit ReportPageView(const ReportEngine& engine, QWidget* parent = nullptr);

    // Call when the engine has counted more pages.
    void pagesChanged();
    void setZoom(double factor);
    double zoom() const { return zoom_; }
    int currentPage() const { return current_; } // 1-based
    void setCurrentPage(int page);
    // Where a page lies in the viewport, in pixels.
    QRect pageRect(int page) const;

signals:
    void currentPageChanged(int page);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    double dotsPerMm() const;
    QSize pageSize() const; // pixels
    int pageStride() const;
    void updateRanges();

    const ReportEngine& engine_;
    double zoom_ = 1.0;
    int current_ = 1;
    bool settingPage_ = false;
};

} // namespace kelu::report
