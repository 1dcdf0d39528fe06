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

QString formatted(const QVariant& v, kelu::data::FieldType type, const QString& format) {
    if (v.isNull() || !v.isValid()) return {};
    if (!format.isEmpty()) {
        const int id = v.typeId();
        if (id == QMetaType::QDate) return v.toDate().toString(format);
        if (id == QMetaType::QDateTime) return v.toDateTime().toString(format);
        if (id == QMetaType::Double || id == QMetaType::Int || id == QMetaType::LongLong ||
            id == QMetaType::Float) {
            const int dot = format.indexOf(u'.');
            const int decimals = dot < 0 ? 0 : int(format.size()) - dot - 1;
            return QString::number(v.toDouble(), 'f', decimals);
        }
    }
    return kelu::data::Field::formatValue(type, v);
}

} // namespace

ReportEngine::ReportEngine(ReportTemplate layout, std::vector<const ReportPipeline*> pipelines,
                           QString caption)
    : layout_(std::move(layout)), caption_(std::move(caption)),
      started_(QDateTime::currentDateTime()) {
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
    if (phase_ == Phase::Done) return true;
    pageLimit_ = int(pages_.size()) + std::max(1, maxPages);
    if (phase_ == Phase::Start) {
        main_ = pipeline(layout_.mainPipeline);
        rowCount_ = main_ && layout_.band(BandKind::Detail) ? main_->rowCount() : 0;
        openPage();
        phase_ = Phase::Title;
    }
    // A page is complete once the next one has been opened; stop there.
    auto full = [&] { return int(pages_.size()) > pageLimit_; };
    if (phase_ == Phase::Title) {
        if (const auto* b = layout_.band(BandKind::Title)) placeBand(*b, -1);
        phase_ = Phase::Master;
    }
    if (phase_ == Phase::Master) {
        if (const auto* b = layout_.band(BandKind::Master)) placeBand(*b, -1);
        phase_ = Phase::Detail;
    }
    if (phase_ == Phase::Detail) {
        if (const auto* b = layout_.band(BandKind::Detail)) {
            while (row_ < rowCount_ && !full())
                placeBand(*b, row_++);
            if (row_ < rowCount_) return false;
        }
        phase_ = Phase::Summary;
    }
    if (full()) return false;
    if (phase_ == Phase::Summary) {
        if (const auto* b = layout_.band(BandKind::Summary)) placeBand(*b, -1);
        phase_ = Phase::Done;
    }
    return true;
}

void ReportEngine::layoutAll() {
    while (!layoutMore(1000)) {
    }
}

void ReportEngine::openPage() {
    pages_.emplace_back();
    y_ = layout_.marginTop;
    const double bottom = layout_.pageHeight - layout_.marginBottom;
    const auto* footer = layout_.band(BandKind::PageFooter);
    footerTop_ = bottom - (footer ? footer->height : 0);
    pageHasBody_ = false;
    if (const auto* header = layout_.band(BandKind::PageHeader)) placeBand(*header, -1);
    if (footer) {
        const double keep = y_;
        y_ = footerTop_;
        placeBand(*footer, -1);
        y_ = keep;
    }
}

void ReportEngine::placeBand(const ReportBand& band, int mainRow) {
    const bool pageBand = band.kind == BandKind::PageHeader || band.kind == BandKind::PageFooter;
    if (!pageBand) {
        // A band that does not fit goes to a new page, unless it is the first
        // on its page (it would never fit anywhere: print it cut off).
        if (y_ + band.height > footerTop_ + 1e-6 && pageHasBody_) openPage();
        pageHasBody_ = true;
    }
    auto& page = pages_.back();
    for (const auto& item : band.items) {
        PlacedItem placed;
        placed.item = &item;
        placed.rect = QRectF(layout_.marginLeft + item.x, y_ + item.y, item.width, item.height);
        if (item.kind == ItemKind::Field || item.kind == ItemKind::Text ||
            item.kind == ItemKind::Picture)
            placed.text =
                valueText(item, band.kind == BandKind::Detail ? mainRow : -1, &placed.image);
        page.items.push_back(std::move(placed));
    }
    if (band.kind != BandKind::PageFooter) y_ += band.height;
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
    return item.text + formatted(v, ds->field(field)->dataType(), item.format);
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
    const QPaintDevice* device = painter.device();
    const double dpmX = device->logicalDpiX() / 25.4;
    const double dpmY = device->logicalDpiY() / 25.4;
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
