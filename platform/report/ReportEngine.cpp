#include "platform/report/ReportEngine.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QFont>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>
#include <stdexcept>

namespace kelu::report {

namespace {

// A band that holds items below its own height still takes its height only;
// items are clipped to the page, not to the band.
constexpr double MmPerPoint = 25.4 / 72.0;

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

// A text prints on one line inside its item: what lies beyond the item's
// width on that line is never seen, and a text of a million characters
// would cost as much to lay out as a book. Keep the part that shows, from
// the side the alignment shows (no character is narrower than an eighth of
// the font's size).
QString visiblePart(QString text, const ReportItem& item) {
    const double em = std::max(0.1, item.fontSize * MmPerPoint);
    const qsizetype keep = qsizetype(std::max(0.0, item.width) / (em / 8)) + 2;
    if (text.size() <= keep) return text;
    switch (item.align) {
    case Align::Right:
        return text.right(keep);
    case Align::Center:
        return text.mid((text.size() - keep) / 2, keep);
    default:
        return text.left(keep);
    }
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

bool ReportEngine::layoutMore(int maxPages) {
    if (finished_) return true;
    if (starts_.empty()) {
        main_ = pipeline(layout_.mainPipeline);
        starts_.push_back({});
    }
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
    return main_ && layout_.band(BandKind::Detail) ? std::max(rowsKnown_, main_->rowsRead()) : 0;
}

bool ReportEngine::rowThere(int row) const {
    if (row < rowsKnown_) return true;
    // Once counted, the report keeps the rows it counted.
    if (finished_ || !main_ || !main_->hasRow(row)) return false;
    rowsKnown_ = row + 1;
    return true;
}

ReportEngine::PageStart ReportEngine::walk(PageStart at, ReportPage* out) const {
    double y = layout_.marginTop;
    const double bottom = layout_.pageHeight - layout_.marginBottom;
    const auto* footer = layout_.band(BandKind::PageFooter);
    const double footerTop = bottom - (footer ? footer->height : 0);
    if (footer && out) place(*footer, footerTop, -1, *out);
    // The page header prints where it was designed among the bands: a band
    // designed above it (the title, as a rule) prints above it on its page.
    const ReportBand* headerDue = layout_.band(BandKind::PageHeader);
    auto putHeader = [&] {
        if (!headerDue) return;
        if (out) place(*headerDue, y, -1, *out);
        y += headerDue->height;
        headerDue = nullptr;
    };
    bool hasBody = false;
    // A band that does not fit goes to the next page, unless it is the first
    // on its page (it would never fit anywhere: it prints cut off).
    auto placed = [&](BandKind kind, int row) {
        const auto* band = layout_.band(kind);
        if (!band) return true;
        if (headerDue && band > headerDue) putHeader(); // the bands are in designed order
        const double room = footerTop - (headerDue ? headerDue->height : 0);
        if (y + band->height > room + 1e-6 && hasBody) return false;
        if (out) place(*band, y, row, *out);
        y += band->height;
        hasBody = true;
        return true;
    };
    auto body = [&] {
        if (at.phase == Phase::Title) {
            if (!placed(BandKind::Title, -1)) return;
            at.phase = Phase::Master;
        }
        if (at.phase == Phase::Master) {
            if (!placed(BandKind::Master, -1)) return;
            at.phase = Phase::Detail;
        }
        if (at.phase == Phase::Detail) {
            if (layout_.band(BandKind::Detail))
                for (; rowThere(at.row); ++at.row)
                    if (!placed(BandKind::Detail, at.row)) return;
            at.phase = Phase::Summary;
        }
        if (at.phase == Phase::Summary) {
            if (!placed(BandKind::Summary, -1)) return;
            at.phase = Phase::Done;
        }
    };
    body();
    putHeader(); // every band of the page was designed above it
    return at;
}

void ReportEngine::place(const ReportBand& band, double top, int mainRow, ReportPage& out) const {
    for (const auto& item : band.items) {
        PlacedItem placed;
        placed.item = &item;
        placed.rect = QRectF(layout_.marginLeft + item.x, top + item.y, item.width, item.height);
        if (item.kind == ItemKind::Field || item.kind == ItemKind::Text ||
            item.kind == ItemKind::Picture)
            placed.text = visiblePart(
                valueText(item, band.kind == BandKind::Detail ? mainRow : -1, &placed.image), item);
        out.items.push_back(std::move(placed));
    }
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
            painter.drawText(r, int(alignment(it.align)) | Qt::TextSingleLine, text);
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
