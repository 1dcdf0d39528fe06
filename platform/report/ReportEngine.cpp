#include "platform/report/ReportEngine.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <QTextBoundaryFinder>
#include <stdexcept>

namespace kelu::report {

namespace {

// A band that holds items below its own height still takes its height only;
// items are clipped to the page, not to the band.
constexpr double MmPerPoint = 25.4 / 72.0;
// Texts are wrapped by the widths their glyphs take at the printer's
// resolution, where the sizes round as they do when printed.
constexpr double MeasureDotsPerMm = 1200 / 25.4;

Qt::Alignment alignment(Align a) {
    switch (a) {
    case Align::Center:
        return Qt::AlignHCenter | Qt::AlignVCenter;
    case Align::Right:
        return Qt::AlignRight | Qt::AlignVCenter;
    default:
        return Qt::AlignLeft | Qt::AlignVCenter;
    }
}

QString formatted(const QVariant& v, kelu::data::FieldType type, const QString& format,
                  const DateTimeSymbols& symbols) {
    if (v.isNull() || !v.isValid()) return {};
    if (!format.isEmpty()) {
        switch (v.typeId()) {
        case QMetaType::QDate:
            return formatDateTime(v.toDate().startOfDay(), format, symbols);
        case QMetaType::QDateTime:
            return formatDateTime(v.toDateTime(), format, symbols);
        case QMetaType::QTime:
            return formatDateTime(QDateTime(QDate(2000, 1, 1), v.toTime()), format, symbols);
        default:
            // A numeric past a double's digits arrives as its text.
            if (v.typeId() != QMetaType::QString || type == kelu::data::FieldType::Float ||
                type == kelu::data::FieldType::Integer)
                if (QString text = formatNumber(v, format); !text.isNull()) return text;
        }
    }
    return kelu::data::Field::formatValue(type, v);
}

// What lies beyond an item's box is never seen, and a text of a million
// characters would cost as much to lay out as a book. Keep the part that
// shows: on one line from the side the alignment shows, on more the start
// (no character is narrower than an eighth of the font's size).
QString visiblePart(QString text, const ReportItem& item, int lines) {
    const double em = std::max(0.1, item.fontSize * MmPerPoint);
    const qsizetype keep = (qsizetype(std::max(0.0, item.width) / (em / 8)) + 2) * lines;
    if (text.size() <= keep) return text;
    switch (lines > 1 ? Align::Left : item.align) {
    case Align::Right:
        return text.right(keep);
    case Align::Center:
        return text.mid((text.size() - keep) / 2, keep);
    default:
        return text.left(keep);
    }
}

QStringView withoutTrailingSpace(QStringView s) {
    while (!s.isEmpty() && s.back().isSpace())
        s.chop(1);
    return s;
}

// Breaks where the line breaking rules allow (after spaces, between
// ideographs); inside a word only where the word alone is wider than the
// line. Stops at maxLines.
QStringList wrapped(const QString& text, const QFontMetricsF& fm, double width, int maxLines) {
    QStringList lines;
    const auto fits = [&](QStringView s) {
        return fm.horizontalAdvance(withoutTrailingSpace(s).toString()) <= width;
    };
    for (const QString& para : text.split(u'\n')) {
        if (lines.size() >= maxLines) break;
        if (para.isEmpty()) lines << QString();
        QTextBoundaryFinder breaks(QTextBoundaryFinder::Line, para);
        QTextBoundaryFinder chars(QTextBoundaryFinder::Grapheme, para);
        qsizetype start = 0;
        while (start < para.size() && lines.size() < maxLines) {
            qsizetype end = -1;
            breaks.setPosition(start);
            for (qsizetype b = breaks.toNextBoundary(); b > 0; b = breaks.toNextBoundary()) {
                if (!fits(QStringView(para).mid(start, b - start))) break;
                end = b;
            }
            if (end < 0) { // a word wider than the line: as many characters as fit, one at least
                chars.setPosition(start);
                end = chars.toNextBoundary();
                for (qsizetype c = chars.toNextBoundary(); c > 0; c = chars.toNextBoundary()) {
                    if (!fits(QStringView(para).mid(start, c - start))) break;
                    end = c;
                }
            }
            lines << withoutTrailingSpace(QStringView(para).mid(start, end - start)).toString();
            start = end;
        }
    }
    return lines;
}

} // namespace

ReportEngine::ReportEngine(ReportTemplate layout, std::vector<const ReportPipeline*> pipelines,
                           QString caption)
    : layout_(std::move(layout)), caption_(std::move(caption)),
      started_(QDateTime::currentDateTime()), symbols_(DateTimeSymbols::regional()) {
    for (const auto* p : pipelines) {
        if (!p) continue;
        ReportPipeline own(p->name());
        own.setDataSet(p->dataSet());
        pipelines_.push_back(std::move(own));
    }
}

const ReportPipeline* ReportEngine::pipeline(const QString& name) const {
    for (const auto& p : pipelines_)
        if (p.name().compare(name, Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

void ReportEngine::prepare() {
    main_ = pipeline(layout_.mainPipeline);
    const auto column = [&](const QString& field) {
        return main_ && !field.isEmpty() ? main_->fieldIndex(field) : -1;
    };
    // Headers from the top give the nesting outermost first; groups with a
    // footer only come inside, the footer nearest the detail innermost.
    for (const auto& b : layout_.bands)
        if (b.kind == BandKind::GroupHeader)
            groups_.push_back(
                {b.group, &b, layout_.groupBand(BandKind::GroupFooter, b.group), column(b.group)});
    const std::size_t withHeader = groups_.size();
    for (const auto& b : layout_.bands)
        if (b.kind == BandKind::GroupFooter && !layout_.groupBand(BandKind::GroupHeader, b.group))
            groups_.insert(groups_.begin() + std::ptrdiff_t(withHeader),
                           {b.group, nullptr, &b, column(b.group)});
    for (const auto& b : layout_.bands) {
        int scope = 0;
        for (std::size_t g = 0; g < groups_.size(); ++g)
            if (groups_[g].footer == &b) scope = int(g) + 1;
        for (const auto& item : b.items) {
            if (item.kind != ItemKind::Sum && item.kind != ItemKind::Count) continue;
            const QString key = item.field.toLower();
            qsizetype tally = tallied_.indexOf(key);
            if (tally < 0) {
                tally = tallied_.size();
                tallied_ << key;
                talliedColumns_.push_back(column(item.field));
            }
            totals_.insert(&item, {int(tally), scope});
        }
    }
    walksRows_ = layout_.band(BandKind::Detail) || !groups_.empty() || !tallied_.isEmpty();
    PageStart first;
    first.totals.assign(groups_.size() + 1, std::vector<Tally>(std::size_t(tallied_.size())));
    starts_.push_back(std::move(first));
}

bool ReportEngine::layoutMore(int maxPages) {
    if (finished_) return true;
    if (starts_.empty()) prepare();
    for (int i = 0; i < std::max(1, maxPages); ++i) {
        const PageStart next = walk(starts_.back(), nullptr);
        if (next.phase == Phase::Done) {
            finished_ = true;
            return true;
        }
        starts_.push_back(next);
    }
    return false;
}

void ReportEngine::layoutAll() {
    while (!layoutMore(1000)) {
    }
}

int ReportEngine::rowsDone() const {
    return finished_ ? rowsKnown_ : starts_.empty() ? 0 : starts_.back().row;
}

int ReportEngine::rowTotal() const {
    if (finished_) return rowsKnown_;
    return main_ && walksRows_ ? std::max(rowsKnown_, main_->rowsRead()) : 0;
}

bool ReportEngine::rowThere(int row) const {
    if (row < rowsKnown_) return true;
    // Once counted, the report keeps the rows it counted.
    if (finished_ || !main_ || !main_->hasRow(row)) return false;
    rowsKnown_ = row + 1;
    return true;
}

int ReportEngine::groupBreak(int row) const {
    if (row == 0) return 0;
    for (std::size_t g = 0; g < groups_.size(); ++g) {
        const int c = groups_[g].column;
        if (c >= 0 && main_->value(row, c) != main_->value(row - 1, c)) return int(g);
    }
    return int(groups_.size());
}

void ReportEngine::addRow(Totals& totals, int row) const {
    for (std::size_t t = 0; t < talliedColumns_.size(); ++t) {
        const int c = talliedColumns_[t];
        if (tallied_[qsizetype(t)].isEmpty()) {
            for (auto& scope : totals)
                ++scope[t].count;
            continue;
        }
        const QVariant v = c >= 0 && main_ ? main_->value(row, c) : QVariant();
        if (v.isNull()) continue;
        for (auto& scope : totals) {
            scope[t].sum.add(v);
            ++scope[t].count;
        }
    }
}

ReportEngine::PageStart ReportEngine::walk(PageStart at, ReportPage* out) const {
    double y = layout_.marginTop;
    const double bottom = layout_.pageHeight - layout_.marginBottom;
    const auto* footer = layout_.band(BandKind::PageFooter);
    const double footerTop = bottom - (footer ? footer->height : 0);
    // The page header prints where it was designed among the bands: a band
    // designed above it (the title, as a rule) prints above it on its page.
    const ReportBand* headerDue = layout_.band(BandKind::PageHeader);
    auto putHeader = [&] {
        if (!headerDue) return;
        if (out) place(*headerDue, y, -1, at.totals, *out);
        y += headerDue->height;
        headerDue = nullptr;
    };
    bool hasBody = false;
    // A band that does not fit goes to the next page, unless it is the first
    // on its page (it would never fit anywhere: it prints cut off).
    auto placed = [&](const ReportBand* band, int row) {
        if (!band) return true;
        if (headerDue && band > headerDue) putHeader(); // the bands are in designed order
        const double room = footerTop - (headerDue ? headerDue->height : 0);
        if (y + band->height > room + 1e-6 && hasBody) return false;
        if (out) place(*band, y, row, at.totals, *out);
        y += band->height;
        hasBody = true;
        return true;
    };
    const int levels = int(groups_.size());
    // Around each row: the footers of the groups the row closes (innermost
    // first), the headers of those it opens, then its detail; after the
    // last row the footers of every group.
    auto rows = [&] {
        for (;; ++at.row, at.step = 0) {
            const bool there = rowThere(at.row);
            const int level = there ? groupBreak(at.row) : 0;
            const int closing = at.row > 0 ? levels - level : 0;
            const int opening = there ? levels - level : 0;
            for (; at.step < closing + opening + (there ? 1 : 0); ++at.step) {
                if (at.step < closing) {
                    const std::size_t g = std::size_t(levels - 1 - at.step);
                    if (!placed(groups_[g].footer, at.row - 1)) return false;
                    for (auto& tally : at.totals[g + 1])
                        tally = {};
                } else if (at.step < closing + opening) {
                    if (!placed(groups_[std::size_t(level + at.step - closing)].header, at.row))
                        return false;
                } else {
                    if (!placed(layout_.band(BandKind::Detail), at.row)) return false;
                    addRow(at.totals, at.row);
                }
            }
            if (!there) return true;
        }
    };
    auto body = [&] {
        if (at.phase == Phase::Title) {
            if (!placed(layout_.band(BandKind::Title), -1)) return;
            at.phase = Phase::Master;
        }
        if (at.phase == Phase::Master) {
            if (!placed(layout_.band(BandKind::Master), -1)) return;
            at.phase = Phase::Detail;
        }
        if (at.phase == Phase::Detail) {
            if (walksRows_ && !rows()) return;
            at.phase = Phase::Summary;
            at.step = 0;
        }
        if (at.phase == Phase::Summary) {
            if (!placed(layout_.band(BandKind::Summary), -1)) return;
            at.phase = Phase::Done;
        }
    };
    body();
    putHeader(); // every band of the page was designed above it
    // Last, so that its totals count the rows of its page.
    if (footer && out) place(*footer, footerTop, -1, at.totals, *out);
    return at;
}

void ReportEngine::place(const ReportBand& band, double top, int mainRow, const Totals& totals,
                         ReportPage& out) const {
    // A group's bands read the row they stand by: its first, or its last.
    const bool ofRow = band.kind == BandKind::Detail || band.kind == BandKind::GroupHeader ||
                       band.kind == BandKind::GroupFooter;
    for (const auto& item : band.items) {
        PlacedItem placed;
        placed.item = &item;
        placed.rect = QRectF(layout_.marginLeft + item.x, top + item.y, item.width, item.height);
        switch (item.kind) {
        case ItemKind::Picture:
            valueText(item, ofRow ? mainRow : -1, &placed.image);
            break;
        case ItemKind::Field:
        case ItemKind::Text:
            placed.text = valueText(item, ofRow ? mainRow : -1, &placed.image);
            wrap(placed);
            break;
        case ItemKind::Sum:
        case ItemKind::Count:
            placed.text = totalText(item, totals);
            wrap(placed);
            break;
        case ItemKind::System:
        case ItemKind::Line:
            break;
        }
        out.items.push_back(std::move(placed));
    }
}

void ReportEngine::wrap(PlacedItem& placed) const {
    if (placed.text.isEmpty()) return;
    const ReportItem& item = *placed.item;
    auto it = metrics_.find(&item);
    if (it == metrics_.end()) {
        QFont font(item.fontFamily.isEmpty() ? QGuiApplication::font().family() : item.fontFamily);
        font.setPixelSize(std::max(1, int(item.fontSize * MmPerPoint * MeasureDotsPerMm + 0.5)));
        font.setBold(item.bold);
        font.setItalic(item.italic);
        it = metrics_.insert(&item, std::make_shared<const QFontMetricsF>(font));
    }
    const QFontMetricsF& fm = **it;
    const double lineMm = fm.lineSpacing() / MeasureDotsPerMm;
    const int fitting = int(std::min(1000.0, (item.height + 1e-6) / lineMm));
    if (fitting <= 1) {
        placed.text = visiblePart(placed.text, item, 1);
        return;
    }
    // A little narrower than the box: a line printed at another resolution
    // may come out a shade wider than measured.
    const QStringList lines = wrapped(visiblePart(placed.text, item, fitting), fm,
                                      item.width * MeasureDotsPerMm * 0.99, fitting);
    // The lines as one block, in the middle of the box as a single line is.
    double y = placed.rect.top() + (item.height - lineMm * double(lines.size())) / 2;
    for (const QString& line : lines) {
        placed.lines.push_back({QRectF(placed.rect.left(), y, item.width, lineMm), line});
        y += lineMm;
    }
    placed.text = lines.join(u'\n');
}

const ReportPage& ReportEngine::page(int index) const {
    for (auto& [i, p] : recent_)
        if (i == index) return p;
    // A preview shows a few pages at a time; older ones are laid out again.
    constexpr std::size_t Kept = 6;
    if (recent_.size() >= Kept) recent_.erase(recent_.begin());
    ReportPage laidOut;
    walk(starts_.at(std::size_t(index)), &laidOut);
    recent_.emplace_back(index, std::move(laidOut));
    return recent_.back().second;
}

QString ReportEngine::valueText(const ReportItem& item, int mainRow, QImage* image) const {
    if (item.kind == ItemKind::Text) return item.text;
    if (item.kind == ItemKind::Picture && item.field.isEmpty()) {
        auto it = pictures_.find(&item);
        if (it == pictures_.end()) it = pictures_.insert(&item, QImage::fromData(item.picture));
        *image = *it;
        return {};
    }
    auto ref = fieldRefs_.find(&item);
    if (ref == fieldRefs_.end()) {
        const auto* p = pipeline(item.pipeline.isEmpty() ? layout_.mainPipeline : item.pipeline);
        ref = fieldRefs_.insert(&item, {p, p ? p->fieldIndex(item.field) : -1});
    }
    const auto [p, field] = *ref;
    // The dataset may have been closed, freed or opened on another statement
    // since the layout began.
    const kelu::data::DataSet* ds = p ? p->dataSet() : nullptr;
    if (!ds || field < 0 || field >= ds->fieldCount() || !p->active()) return item.text;
    // The detail band reads its own row of the main pipeline; everything
    // else reads the record the screen stands on.
    const int row = (mainRow >= 0 && p == main_) ? mainRow : p->currentRow();
    const QVariant v = p->value(row, field);
    if (item.kind == ItemKind::Picture) {
        *image = QImage::fromData(v.toByteArray());
        return {};
    }
    return item.text + formatted(v, ds->field(field)->dataType(), item.format, symbols_);
}

QString ReportEngine::totalText(const ReportItem& item, const Totals& totals) const {
    const auto at = totals_.find(&item);
    if (at == totals_.end()) return item.text;
    const Tally& tally = totals[std::size_t(at->scope)][std::size_t(at->tally)];
    if (item.kind == ItemKind::Count) return item.text + QString::number(tally.count);
    return item.text +
           formatted(tally.sum.value(), kelu::data::FieldType::Float, item.format, symbols_);
}

QString ReportEngine::systemText(const ReportItem& item, int page) const {
    const QString total = finished() ? QString::number(pageCount()) : QStringLiteral("…");
    switch (item.system) {
    case SystemValue::PageNumber:
        return item.text + QString::number(page + 1);
    case SystemValue::PageCount:
        return item.text + total;
    case SystemValue::PageOfPages:
        return item.text + QStringLiteral("%1 / %2").arg(page + 1).arg(total);
    case SystemValue::Date:
        return item.text + started_.date().toString(QStringLiteral("yyyy/MM/dd"));
    case SystemValue::Time:
        return item.text + started_.time().toString(QStringLiteral("HH:mm:ss"));
    case SystemValue::DateTime:
        return item.text + started_.toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
    case SystemValue::Caption:
        return item.text + caption_;
    }
    return {};
}

QString ReportEngine::pageText(int index) const {
    QStringList lines;
    for (const auto& placed : page(index).items) {
        if (placed.item->kind == ItemKind::System)
            lines << systemText(*placed.item, index);
        else if (!placed.text.isEmpty())
            lines << placed.text;
    }
    return lines.join(u'\n');
}

void ReportEngine::drawPage(QPainter& painter, int index) const {
    drawPage(painter, index, painter.device()->logicalDpiY() / 25.4);
}

void ReportEngine::drawPage(QPainter& painter, int index, double dotsPerMm) const {
    const double dpmX = dotsPerMm;
    const double dpmY = dotsPerMm;
    auto toDevice = [&](const QRectF& r) {
        return QRectF(r.x() * dpmX, r.y() * dpmY, r.width() * dpmX, r.height() * dpmY);
    };
    painter.save();
    QFont lastFont;
    bool haveFont = false;
    for (const auto& placed : page(index).items) {
        const ReportItem& it = *placed.item;
        const QRectF r = toDevice(placed.rect);
        switch (it.kind) {
        case ItemKind::Line: {
            QPen pen(Qt::black);
            pen.setWidthF(std::max(1.0, it.lineWidth * dpmX));
            painter.setPen(pen);
            painter.drawLine(r.topLeft(), r.bottomRight());
            break;
        }
        case ItemKind::Picture:
            if (!placed.image.isNull()) painter.drawImage(r, placed.image);
            break;
        default: {
            QFont font(it.fontFamily.isEmpty() ? painter.font().family() : it.fontFamily);
            // Points to device pixels by the device's own resolution.
            font.setPixelSize(std::max(1, int(it.fontSize * MmPerPoint * dpmY + 0.5)));
            font.setBold(it.bold);
            font.setItalic(it.italic);
            if (!haveFont || font != lastFont) {
                painter.setFont(font);
                lastFont = font;
                haveFont = true;
            }
            painter.setPen(Qt::black);
            const QString text = it.kind == ItemKind::System ? systemText(it, index) : placed.text;
            if (placed.lines.empty())
                painter.drawText(r, int(alignment(it.align)) | Qt::TextSingleLine, text);
            // Each line was measured to fit its box: none is cut.
            for (const auto& line : placed.lines)
                painter.drawText(toDevice(line.rect),
                                 int(alignment(it.align)) | Qt::TextSingleLine | Qt::TextDontClip,
                                 line.text);
        }
        }
    }
    painter.restore();
}

void ReportEngine::setupPrinter(QPrinter& printer) const {
    const QPageSize size(QSizeF(layout_.pageWidth, layout_.pageHeight), QPageSize::Millimeter,
                         QString(), QPageSize::ExactMatch);
    const QMarginsF margins(layout_.marginLeft, layout_.marginTop, layout_.marginRight,
                            layout_.marginBottom);
    printer.setPageLayout(QPageLayout(
        size,
        layout_.pageWidth > layout_.pageHeight ? QPageLayout::Landscape : QPageLayout::Portrait,
        margins, QPageLayout::Millimeter));
    // The layout places everything from the paper's corner itself.
    printer.setFullPage(true);
    printer.setDocName(layout_.documentName);
}

void ReportEngine::print(QPrinter& printer, int fromPage, int toPage) {
    // The count first: "page n of m" needs m on the first page.
    layoutAll();
    setupPrinter(printer);
    const int first = std::max(1, fromPage);
    const int last = toPage <= 0 ? pageCount() : std::min(toPage, pageCount());
    QPainter painter;
    if (!painter.begin(&printer))
        throw std::runtime_error(
            QStringLiteral("無法開始列印: %1").arg(printer.outputFileName()).toStdString());
    for (int i = first; i <= last; ++i) {
        if (i > first) printer.newPage();
        drawPage(painter, i - 1);
    }
    painter.end();
}

void renderToPdf(ReportEngine& engine, const QString& path) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    engine.print(printer);
}

} // namespace kelu::report
