#pragma once

#include "platform/report/ReportPipeline.h"
#include "platform/report/ReportTemplate.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <vector>

class QPainter;
class QPrinter;

namespace kelu::report {

// One item placed on a page: millimetres from the paper's top left corner.
struct PlacedItem {
    const ReportItem* item = nullptr;
    QRectF rect;
    QString text; // resolved at layout; page values are filled in when drawn
    QImage image;
};

struct ReportPage {
    std::vector<PlacedItem> items;
};

// Lays a template out over its pipelines, page by page, and draws pages on
// any painter. Layout can go a few pages at a time, so a preview shows the
// first page while the rest is still being laid out. The engine keeps a
// copy of the template and takes the pipelines' datasets as they are when
// it is made: a later change of the pipelines (the next print) does not
// reach a report still being laid out, and a dataset freed meanwhile only
// leaves its values empty.
class ReportEngine {
public:
    ReportEngine(ReportTemplate layout, std::vector<const ReportPipeline*> pipelines,
                 QString caption = {});
    // Placed items point into the engine's own copy of the layout.
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    const ReportTemplate& layout() const { return layout_; }
    const ReportPipeline* pipeline(const QString& name) const; // without regard to case

    // Lays out at most maxPages more pages; true when the report is complete.
    bool layoutMore(int maxPages);
    void layoutAll();
    bool finished() const { return phase_ == Phase::Done; }
    // Rows of the detail band laid out so far, and how many there are.
    int rowsDone() const { return row_; }
    int rowTotal() const { return rowCount_; }

    int pageCount() const { return int(pages_.size()); }
    const ReportPage& page(int index) const { return pages_[std::size_t(index)]; }
    // The texts of a page as drawn, one per line: for searching.
    QString pageText(int index) const;

    // Draws one page; the painter's device gives the resolution. With
    // fullPage the origin is the paper's corner.
    void drawPage(QPainter& painter, int index) const;
    // Sets the printer to the template's paper, margins and document name.
    void setupPrinter(QPrinter& printer) const;
    // Lays out the rest and prints every page (from..to, 1-based, 0 = all).
    void print(QPrinter& printer, int fromPage = 0, int toPage = 0);

private:
    enum class Phase { Start, Title, Master, Detail, Summary, Done };

    void openPage();
    void placeBand(const ReportBand& band, int mainRow);
    QString valueText(const ReportItem& item, int mainRow, QImage* image) const;
    QString systemText(const ReportItem& item, int page) const;

    ReportTemplate layout_;
    std::vector<ReportPipeline> pipelines_;
    QString caption_;
    QDateTime started_;
    std::vector<ReportPage> pages_;
    Phase phase_ = Phase::Start;
    const ReportPipeline* main_ = nullptr;
    int row_ = 0;
    int rowCount_ = 0;
    double y_ = 0;
    double footerTop_ = 0;
    bool pageHasBody_ = false;
    int pageLimit_ = 0;
    mutable QHash<const ReportItem*, QImage> pictures_;
    mutable QHash<const ReportItem*, std::pair<const ReportPipeline*, int>> fieldRefs_;
};

// Renders the whole report into a PDF file; throws std::runtime_error when
// the file cannot be written.
void renderToPdf(ReportEngine& engine, const QString& path);

} // namespace kelu::report
