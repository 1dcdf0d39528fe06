#pragma once

#include "platform/report/ExactSum.h"
#include "platform/report/ReportPipeline.h"
#include "platform/report/ReportTemplate.h"
#include "platform/settings/DisplayFormat.h"

#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QRectF>
#include <QString>
#include <memory>
#include <vector>

class QFontMetricsF;

class QPainter;
class QPrinter;

namespace kelu::report {

struct TextLine {
    QRectF rect; // millimetres from the paper's top left corner
    QString text;
};

// One item placed on a page: millimetres from the paper's top left corner.
struct PlacedItem {
    const ReportItem* item = nullptr;
    QRectF rect;
    QString text; // resolved at layout; page values are filled in when drawn
    QImage image;
    // A text in a box tall enough for more than one line, wrapped: each line
    // that fits in the box, top to bottom (text holds them one a line).
    std::vector<TextLine> lines;
};

struct ReportPage {
    std::vector<PlacedItem> items;
};

// Lays a template out over its pipelines and draws pages on any painter.
// Bands keep their heights, so where pages break follows from the heights
// alone: counting the pages keeps only where each one starts (its first row
// and the band it starts with), and a page's items are laid out again when
// it is shown, searched or printed. Memory stays within a few pages at any
// row count. Counting can go a few pages at a time, reading the rows as it
// needs them, so a preview shows the first page at once. The engine keeps a
// copy of the template and takes the pipelines' datasets as they are when
// it is made: a later change of the pipelines (the next print) does not
// reach a report still being shown, and a dataset freed meanwhile only
// leaves its values empty. Where a page starts also holds the totals so
// far and how far the group bands around its first row have printed, so a
// page laid out again needs nothing from the pages before it.
class ReportEngine {
public:
    ReportEngine(ReportTemplate layout, std::vector<const ReportPipeline*> pipelines,
                 QString caption = {});
    // Placed items point into the engine's own copy of the layout.
    ReportEngine(const ReportEngine&) = delete;
    ReportEngine& operator=(const ReportEngine&) = delete;

    const ReportTemplate& layout() const { return layout_; }
    const ReportPipeline* pipeline(const QString& name) const; // without regard to case

    // Counts at most maxPages more pages; true when every page is counted.
    bool layoutMore(int maxPages);
    void layoutAll();
    bool finished() const { return finished_; }
    // Rows of the detail band counted so far, and the rows read so far (all
    // of them once the count is finished).
    int rowsDone() const;
    int rowTotal() const;

    int pageCount() const { return int(starts_.size()); }
    // A counted page, laid out (the last few are kept).
    const ReportPage& page(int index) const;
    // The texts of a page as drawn, one per line: for searching.
    QString pageText(int index) const;

    // Draws one page; the painter's device gives the resolution, or
    // dotsPerMm does. The origin is the paper's corner.
    void drawPage(QPainter& painter, int index) const;
    void drawPage(QPainter& painter, int index, double dotsPerMm) const;
    // Sets the printer to the template's paper, margins and document name.
    void setupPrinter(QPrinter& printer) const;
    // Counts the pages and prints them one at a time (from..to, 1-based,
    // 0 = all).
    void print(QPrinter& printer, int fromPage = 0, int toPage = 0);

private:
    enum class Phase { Title, Master, Detail, Summary, Done };
    // What the totals add up of one field (an empty field: the rows).
    struct Tally {
        ExactSum sum;
        qint64 count = 0;
    };
    // The tallies of each field totalled, for the whole report and then for
    // the group of each level that is open.
    using Totals = std::vector<std::vector<Tally>>;
    // Where a page's layout begins: the row, how many of the bands due
    // around that row (closing group footers, opening group headers, the
    // detail) have printed, and the totals so far.
    struct PageStart {
        Phase phase = Phase::Title;
        int row = 0;
        int step = 0;
        Totals totals;
    };
    struct Group {
        QString field;
        const ReportBand* header = nullptr;
        const ReportBand* footer = nullptr;
        int column = -1;
    };
    struct Total {
        int tally = 0; // index into a scope's tallies
        int scope = 0; // 0: the whole report; 1 + level: that group
    };

    void prepare();
    bool rowThere(int row) const;
    // The outermost group level whose value changes at the row (the group
    // count when none does); every level starts at the first row.
    int groupBreak(int row) const;
    void addRow(Totals& totals, int row) const;
    // Lays one page out from its start, placing items into out when given;
    // returns where the next page starts (phase Done after the last).
    PageStart walk(PageStart at, ReportPage* out) const;
    void place(const ReportBand& band, double top, int mainRow, const Totals& totals,
               ReportPage& out) const;
    QString valueText(const ReportItem& item, int mainRow, QImage* image) const;
    QString totalText(const ReportItem& item, const Totals& totals) const;
    void wrap(PlacedItem& placed) const;
    QString systemText(const ReportItem& item, int page) const;

    ReportTemplate layout_;
    std::vector<ReportPipeline> pipelines_;
    QString caption_;
    QDateTime started_;
    DateTimeSymbols symbols_; // the separators formats write, as the screens do
    const ReportPipeline* main_ = nullptr;
    std::vector<PageStart> starts_;
    std::vector<Group> groups_;       // outermost first
    QStringList tallied_;             // the fields totalled, lower case
    std::vector<int> talliedColumns_; // their columns in the main pipeline
    QHash<const ReportItem*, Total> totals_;
    bool walksRows_ = false;
    bool finished_ = false;
    mutable int rowsKnown_ = 0; // rows of the main pipeline known to be there
    mutable std::vector<std::pair<int, ReportPage>> recent_;
    mutable QHash<const ReportItem*, QImage> pictures_;
    mutable QHash<const ReportItem*, std::pair<const ReportPipeline*, int>> fieldRefs_;
    mutable QHash<const ReportItem*, std::shared_ptr<const QFontMetricsF>> metrics_;
};

// Renders the whole report into a PDF file; throws std::runtime_error when
// the file cannot be written.
void renderToPdf(ReportEngine& engine, const QString& path);

} // namespace kelu::report
