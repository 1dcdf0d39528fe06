/*
 * Edits a report template interactively. The template lives in layout_ as bands of items; the
 * graphics scene is a throwaway picture of it, cleared and rebuilt by rebuildScene after every
 * change. The selection is kept as a (band, index) pair in selected_, not as scene items, so it
 * survives rebuilds; showProperties copies the selected item into the side panel, and panel edits
 * write back into layout_ and rebuild. updating_ is raised during rebuilds and panel fills so the
 * signals they cause are not taken as edits. saved_ holds the last loaded or saved copy, compared
 * on close.
 */
#include "platform/report/ReportDesigner.h"

#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"
#include "platform/report/ReportFiles.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontComboBox>
#include <QFormLayout>
#include <QGraphicsRectItem>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsSimpleTextItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QSplitter>
#include <QToolBar>
#include <QVBoxLayout>
#include <algorithm>

namespace kelu::report {

namespace {

// Px turns the template's millimetres into scene pixels; every position and size stored in the
// template is in mm.
constexpr double Px = ReportDesigner::PixelsPerMm;
constexpr double BandGap = 18; // pixels between bands, for the band's title
constexpr double Grip = 7;     // pixels of the resize corner

// The kinds the band combo box offers, in print order; group bands are not among them because
// addGroup adds them in pairs with a field.
const std::vector<BandKind> PrintOrder = {BandKind::Title,   BandKind::PageHeader,
                                          BandKind::Master,  BandKind::Detail,
                                          BandKind::Summary, BandKind::PageFooter};
// Where group bands go among those: headers above the detail, footers below.
const std::vector<BandKind> DesignOrder = {
    BandKind::Title,  BandKind::PageHeader,  BandKind::Master,  BandKind::GroupHeader,
    BandKind::Detail, BandKind::GroupFooter, BandKind::Summary, BandKind::PageFooter};

// Index in DesignOrder, used to keep bands sorted on insertion; a kind not listed would get
// DesignOrder.size() and sort last.
std::ptrdiff_t rank(BandKind k) {
    return std::find(DesignOrder.begin(), DesignOrder.end(), k) - DesignOrder.begin();
}

QString bandCaption(BandKind k) {
    switch (k) {
    case BandKind::Title:
        return QStringLiteral("標題");
    case BandKind::PageHeader:
        return QStringLiteral("頁首");
    case BandKind::Master:
        return QStringLiteral("主檔");
    case BandKind::Detail:
        return QStringLiteral("明細");
    case BandKind::Summary:
        return QStringLiteral("總結");
    case BandKind::PageFooter:
        return QStringLiteral("頁尾");
    case BandKind::GroupHeader:
        return QStringLiteral("群組首");
    case BandKind::GroupFooter:
        return QStringLiteral("群組尾");
    }
    return {};
}

// The caption above a band's frame: the kind's name, the group field in brackets for group bands,
// and the height in mm.
QString bandTitle(const ReportBand& band) {
    const QString name = band.group.isEmpty()
                             ? bandCaption(band.kind)
                             : QStringLiteral("%1 [%2]").arg(bandCaption(band.kind), band.group);
    return QStringLiteral("%1 (%2 mm)").arg(name).arg(band.height);
}

// The text drawn inside an item on the design surface, showing its binding after any fixed text; a
// line has no caption.
QString itemCaption(const ReportItem& it) {
    switch (it.kind) {
    case ItemKind::Text:
        return it.text;
    case ItemKind::Field:
        return it.text + QStringLiteral("[%1.%2]").arg(it.pipeline, it.field);
    case ItemKind::System:
        return it.text + QStringLiteral("<%1>").arg(systemValueName(it.system));
    case ItemKind::Picture:
        return it.field.isEmpty() ? QStringLiteral("(圖片)")
                                  : QStringLiteral("(圖片 %1.%2)").arg(it.pipeline, it.field);
    case ItemKind::Sum:
        return it.text + QStringLiteral("合計[%1]").arg(it.field);
    case ItemKind::Count:
        return it.text + QStringLiteral("筆數[%1]").arg(it.field);
    case ItemKind::Line:
        return {};
    }
    return {};
}

} // namespace

// One placed item on the design surface; its parent is its band's frame.
class DesignItem : public QGraphicsRectItem {
public:
    // Keeps its own copy of the item for painting and its (band, index) to report back; the
    // rectangle is at least 2 pixels each way so a flat line can still be grabbed.
    DesignItem(ReportDesigner* owner, int band, int index, const ReportItem& item,
               QGraphicsItem* parent)
        : QGraphicsRectItem(0, 0, std::max(2.0, item.width * Px), std::max(2.0, item.height * Px),
                            parent),
          owner_(owner), band_(band), index_(index), item_(item) {
        // Position is relative to the band frame, in pixels.
        setPos(item.x * Px, item.y * Px);
        setFlags(ItemIsMovable | ItemIsSelectable | ItemSendsGeometryChanges);
        setPen(QPen(QColor(0, 0, 160), 0, Qt::DashLine));
        setBrush(QColor(255, 255, 255, 160));
        setAcceptHoverEvents(true);
    }

    int band() const { return band_; }
    int index() const { return index_; }

    void paint(QPainter* p, const QStyleOptionGraphicsItem* o, QWidget* w) override {
        QGraphicsRectItem::paint(p, o, w);
        if (item_.kind == ItemKind::Picture && !item_.picture.isEmpty()) {
            p->drawImage(rect(), QImage::fromData(item_.picture));
        } else if (item_.kind == ItemKind::Line) {
            // A line is drawn as the rectangle's diagonal, so a flat item gives a horizontal line;
            // the pen is at least one pixel wide.
            p->setPen(QPen(Qt::black, std::max(1.0, item_.lineWidth * Px)));
            p->drawLine(rect().topLeft(), rect().bottomRight());
        } else {
            QFont f(item_.fontFamily.isEmpty() ? p->font().family() : item_.fontFamily);
            // Points to pixels: a point is 25.4/72 mm, so 10 pt is about 3.53 mm before scaling by
            // Px and rounding; never below 1 pixel.
            f.setPixelSize(std::max(1, int(item_.fontSize * 25.4 / 72 * Px + 0.5)));
            f.setBold(item_.bold);
            f.setItalic(item_.italic);
            p->setFont(f);
            p->setPen(Qt::black);
            const Qt::Alignment a = item_.align == Align::Right    ? Qt::AlignRight
                                    : item_.align == Align::Center ? Qt::AlignHCenter
                                                                   : Qt::AlignLeft;
            p->drawText(rect(), int(a | Qt::AlignVCenter) | Qt::TextSingleLine, itemCaption(item_));
        }
        // The blue square marks the resize grip that onGrip tests against.
        if (isSelected()) {
            const QRectF r = rect();
            p->fillRect(QRectF(r.right() - Grip, r.bottom() - Grip, Grip, Grip), Qt::blue);
        }
    }

protected:
    void hoverMoveEvent(QGraphicsSceneHoverEvent* e) override {
        setCursor(onGrip(e->pos()) ? Qt::SizeFDiagCursor : Qt::SizeAllCursor);
    }

    void mousePressEvent(QGraphicsSceneMouseEvent* e) override {
        // Whether this press resizes or moves is decided once, at the press, and kept until
        // release.
        resizing_ = onGrip(e->pos());
        pressSize_ = rect().size();
        pressPos_ = e->pos();
        // The base class is skipped on a resize so it does not start a move; selecting makes the
        // grip visible.
        if (resizing_) {
            setSelected(true);
            e->accept();
            return;
        }
        QGraphicsRectItem::mousePressEvent(e);
    }

    void mouseMoveEvent(QGraphicsSceneMouseEvent* e) override {
        if (resizing_) {
            // The size follows the pointer's offset from the press point, in item coordinates,
            // never below 2 pixels.
            const QPointF d = e->pos() - pressPos_;
            prepareGeometryChange();
            setRect(0, 0, std::max(2.0, pressSize_.width() + d.x()),
                    std::max(2.0, pressSize_.height() + d.y()));
            return;
        }
        QGraphicsRectItem::mouseMoveEvent(e);
        // Items stay inside their band, left and top.
        setPos(std::max(0.0, pos().x()), std::max(0.0, pos().y()));
    }

    void mouseReleaseEvent(QGraphicsSceneMouseEvent* e) override {
        if (!resizing_) QGraphicsRectItem::mouseReleaseEvent(e);
        resizing_ = false;
        // Geometry goes back in mm rounded to one decimal, so a position of 12.34 mm is stored as
        // 12.3.
        const QRectF mm(std::round(pos().x() / Px * 10) / 10, std::round(pos().y() / Px * 10) / 10,
                        std::round(rect().width() / Px * 10) / 10,
                        std::round(rect().height() / Px * 10) / 10);
        ReportDesigner* owner = owner_;
        const int band = band_, index = index_;
        // The owner rebuilds the scene, which deletes this item: nothing of
        // it may be touched afterwards.
        guarded([&] { owner->itemGeometryChanged(band, index, mm); });
    }

private:
    // The grip is the Grip by Grip square in the bottom-right corner, inside the rectangle.
    bool onGrip(const QPointF& p) const {
        const QRectF r = rect();
        return p.x() >= r.right() - Grip && p.y() >= r.bottom() - Grip;
    }

    ReportDesigner* owner_;
    int band_, index_;
    // A copy taken at the last rebuild; edits go to layout_, and the item shows them only after
    // the next rebuild.
    ReportItem item_;
    bool resizing_ = false;
    QSizeF pressSize_;
    QPointF pressPos_;
};

// saved_ starts as the layout passed in, so a designer opened and closed without changes asks
// nothing.
ReportDesigner::ReportDesigner(ReportTemplate layout, std::vector<const ReportPipeline*> pipelines,
                               QWidget* parent)
    : QDialog(parent), layout_(std::move(layout)), saved_(layout_),
      pipelines_(std::move(pipelines)) {
    // The object name is what ScriptedMessageService records as this dialog's text; the named
    // actions, boxes and dialogs below can be looked up by name the same way.
    setObjectName("ppDesigner");
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // buildUi must come first: rebuildScene and showProperties use the scene and panel widgets it
    // creates.
    buildUi();
    rebuildScene();
    showProperties();
    setGeometry(0, 50, 1000, 800);
    setWindowState(windowState() | Qt::WindowMaximized);
}

ReportDesigner::~ReportDesigner() {
    // The scene goes with the widgets, after this object's own part: the
    // selection changes its items' deletion sends must not reach it.
    scene_->disconnect(this);
}

void ReportDesigner::setFileName(const QString& name) {
    fileName_ = name;
}

void ReportDesigner::buildUi() {
    auto* bar = new QToolBar(this);
    auto act = [&](const QString& caption, auto f) {
        QAction* a = bar->addAction(caption);
        connect(a, &QAction::triggered, this, guardedSlot(f));
        return a;
    };
    act(QStringLiteral("開啟"), [this] { openTemplate(); })->setObjectName("acOpen");
    act(QStringLiteral("儲存"), [this] { saveTemplate(); })->setObjectName("acSave");
    act(QStringLiteral("另存新檔"), [this] { saveTemplateAs(); })->setObjectName("acSaveAs");
    bar->addSeparator();
    // Each band kind is stored as its int value in the item data, read back by the add and remove
    // band actions.
    bandKind_ = new QComboBox(bar);
    for (BandKind k : PrintOrder)
        bandKind_->addItem(bandCaption(k), int(k));
    bar->addWidget(bandKind_);
    act(QStringLiteral("加入區段"),
        [this] { addBand(BandKind(bandKind_->currentData().toInt())); });
    act(QStringLiteral("移除區段"),
        [this] { removeBand(BandKind(bandKind_->currentData().toInt())); });
    bar->addSeparator();
    groupField_ = new QComboBox(bar);
    groupField_->setObjectName("cbGroupField");
    groupField_->setEditable(true);
    // Group fields are offered only from the pipeline named by mainPipeline, compared
    // case-insensitively; the box is editable, so other names can be typed.
    for (const auto* p : pipelines_)
        if (p->name().compare(layout_.mainPipeline, Qt::CaseInsensitive) == 0)
            groupField_->addItems(p->fieldNames());
    bar->addWidget(groupField_);
    act(QStringLiteral("加入群組"), [this] {
        addGroup(groupField_->currentText());
    })->setObjectName("acAddGroup");
    act(QStringLiteral("移除群組"), [this] {
        removeGroup(groupField_->currentText());
    })->setObjectName("acRemoveGroup");
    bar->addSeparator();
    act(QStringLiteral("文字"), [this] { armPlacement(ItemKind::Text); });
    act(QStringLiteral("欄位"), [this] { armPlacement(ItemKind::Field); });
    act(QStringLiteral("系統值"), [this] { armPlacement(ItemKind::System); });
    act(QStringLiteral("線條"), [this] { armPlacement(ItemKind::Line); });
    act(QStringLiteral("圖片"), [this] { armPlacement(ItemKind::Picture); });
    act(QStringLiteral("合計"), [this] { armPlacement(ItemKind::Sum); })->setObjectName("acSum");
    act(QStringLiteral("筆數"), [this] {
        armPlacement(ItemKind::Count);
    })->setObjectName("acCount");
    act(QStringLiteral("刪除項目"), [this] { deleteSelected(); });
    bar->addSeparator();
    act(QStringLiteral("關閉"), [this] { accept(); })->setObjectName("acClose");

    scene_ = new QGraphicsScene(this);
    view_ = new QGraphicsView(scene_);
    view_->setObjectName("DesignView");
    view_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    view_->setBackgroundBrush(QColor(0xC0, 0xC0, 0xC0));
    // The viewport filter lets eventFilter catch the click that places an armed item.
    view_->viewport()->installEventFilter(this);
    connect(scene_, &QGraphicsScene::selectionChanged, this, [this] {
        // Selection signals raised while the scene is rebuilt, as items are deleted and the
        // selection restored, are ignored so selected_ keeps its value.
        if (updating_) return;
        const auto items = scene_->selectedItems();
        auto* d = items.isEmpty() ? nullptr : dynamic_cast<DesignItem*>(items.first());
        // Only the first selected item counts; an empty selection, or one that is not a
        // DesignItem, sets selected_ to (-1, -1).
        selected_ = d ? std::pair{d->band(), d->index()} : std::pair{-1, -1};
        guarded([this] { showProperties(); });
    });

    auto* panel = new QWidget;
    auto* form = new QFormLayout(panel);
    itemKind_ = new QLabel(panel);
    text_ = new QLineEdit(panel);
    pipeline_ = new QComboBox(panel);
    for (const auto* p : pipelines_)
        pipeline_->addItem(p->name());
    field_ = new QComboBox(panel);
    field_->setEditable(true);
    system_ = new QComboBox(panel);
    for (SystemValue v :
         {SystemValue::PageNumber, SystemValue::PageCount, SystemValue::PageOfPages,
          SystemValue::Date, SystemValue::Time, SystemValue::DateTime, SystemValue::Caption})
        system_->addItem(systemValueName(v), int(v));
    format_ = new QLineEdit(panel);
    format_->setPlaceholderText(QStringLiteral("例：#,##0.00、0.00%、yyyy/mm/dd hh:nn"));
    format_->setToolTip(
        QStringLiteral("數字格式：0 一定印出的位數，# 有數字才印的位數，. 小數點，, 千分位，"
                       "% 乘以 100 並印出 %；依小數位數四捨五入。\n"
                       "日期格式：yyyy 或 yy 年，m 或 mm 月（緊接在 h、hh 之後或 s、ss 之前為分），"
                       "d 或 dd 日，h 或 hh 時，n 或 nn 分，s 或 ss 秒；引號內的文字照印。"));
    font_ = new QFontComboBox(panel);
    fontSize_ = new QDoubleSpinBox(panel);
    fontSize_->setRange(1, 200);
    bold_ = new QCheckBox(QStringLiteral("粗體"), panel);
    italic_ = new QCheckBox(QStringLiteral("斜體"), panel);
    align_ = new QComboBox(panel);
    align_->addItem(QStringLiteral("靠左"), int(Align::Left));
    align_->addItem(QStringLiteral("置中"), int(Align::Center));
    align_->addItem(QStringLiteral("靠右"), int(Align::Right));
    bandHeight_ = new QDoubleSpinBox(panel);
    bandHeight_->setRange(0, 250);
    bandHeight_->setSuffix(QStringLiteral(" mm"));
    form->addRow(QStringLiteral("項目："), itemKind_);
    form->addRow(QStringLiteral("文字："), text_);
    form->addRow(QStringLiteral("資料管道："), pipeline_);
    form->addRow(QStringLiteral("欄位："), field_);
    form->addRow(QStringLiteral("系統值："), system_);
    form->addRow(QStringLiteral("格式："), format_);
    form->addRow(QStringLiteral("字型："), font_);
    form->addRow(QStringLiteral("大小："), fontSize_);
    form->addRow(bold_, italic_);
    form->addRow(QStringLiteral("對齊："), align_);
    form->addRow(QStringLiteral("區段高度："), bandHeight_);
    picture_ = new QPushButton(QStringLiteral("選擇圖片…"), panel);
    picture_->setObjectName("btnPicture");
    form->addRow(QStringLiteral("圖片："), picture_);
    connect(picture_, &QPushButton::clicked, this, guardedSlot([this] {
                QFileDialog dialog(this, QStringLiteral("選擇圖片"));
                dialog.setObjectName("PictureDialog");
                dialog.setNameFilter(QStringLiteral("圖片 (*.png *.jpg *.jpeg *.bmp)"));
                dialog.setFileMode(QFileDialog::ExistingFile);
                // The file dialog runs through the message service like every other dialog; only
                // an accepted dialog with a chosen file sets the picture.
                if (kelu::MessageService::instance().runDialog(dialog) == QDialog::Accepted &&
                    !dialog.selectedFiles().isEmpty())
                    setItemPicture(dialog.selectedFiles().first());
            }));

    // Wraps an edit of the selected item: skipped while the panel is being filled or nothing is
    // selected, else applied to layout_ and the scene rebuilt, without refilling the panel.
    auto edited = [this](auto f) {
        return guardedSlot([this, f] {
            if (updating_ || !selectedItem()) return;
            f(*selectedItem());
            rebuildScene();
        });
    };
    // Text and format commit on editingFinished rather than per keystroke, so each edit rebuilds
    // the scene once.
    connect(text_, &QLineEdit::editingFinished, this,
            edited([this](ReportItem& it) { it.text = text_->text(); }));
    // A pipeline change refills the field list first, keeping the typed field, then rebinds the
    // selected item to the new pair.
    connect(pipeline_, &QComboBox::currentTextChanged, this, [this] {
        if (updating_) return;
        refreshFieldList();
        if (selectedItem()) bindField(pipeline_->currentText(), field_->currentText());
    });
    connect(field_, &QComboBox::currentTextChanged, this, guardedSlot([this] {
                if (!updating_ && selectedItem())
                    bindField(pipeline_->currentText(), field_->currentText());
            }));
    connect(system_, &QComboBox::currentIndexChanged, this, edited([this](ReportItem& it) {
                it.system = SystemValue(system_->currentData().toInt());
            }));
    connect(format_, &QLineEdit::editingFinished, this,
            edited([this](ReportItem& it) { it.format = format_->text(); }));
    // One handler reads all four font controls, so a change to any one writes the whole font state
    // into the item.
    auto fontChanged = edited([this](ReportItem& it) {
        it.fontFamily = font_->currentFont().family();
        it.fontSize = fontSize_->value();
        it.bold = bold_->isChecked();
        it.italic = italic_->isChecked();
    });
    connect(font_, &QFontComboBox::currentFontChanged, this, fontChanged);
    connect(fontSize_, &QDoubleSpinBox::valueChanged, this, fontChanged);
    connect(bold_, &QCheckBox::toggled, this, fontChanged);
    connect(italic_, &QCheckBox::toggled, this, fontChanged);
    connect(align_, &QComboBox::currentIndexChanged, this,
            edited([this](ReportItem& it) { it.align = Align(align_->currentData().toInt()); }));
    // The height goes to the band of the selected item, if any.
    connect(bandHeight_, &QDoubleSpinBox::valueChanged, this, guardedSlot([this](double h) {
                if (!updating_ && selected_.first >= 0) setBandHeight(selected_.first, h);
            }));

    auto* split = new QSplitter(this);
    split->addWidget(view_);
    split->addWidget(panel);
    split->setStretchFactor(0, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(bar);
    layout->addWidget(split, 1);
}

void ReportDesigner::rebuildScene() {
    updating_ = true;
    // clear deletes every DesignItem, so no pointer to a scene item survives a rebuild; updating_
    // keeps the selection signals this raises from touching selected_.
    scene_->clear();
    const double width = (layout_.pageWidth - layout_.marginLeft - layout_.marginRight) * Px;
    // Running top of the next band title, in pixels; bands stack downwards, each with a BandGap
    // title strip above its frame.
    double y = 0;
    for (int b = 0; b < int(layout_.bands.size()); ++b) {
        const ReportBand& band = layout_.bands[std::size_t(b)];
        auto* title = scene_->addSimpleText(bandTitle(band));
        title->setPos(0, y);
        y += BandGap;
        // At least one pixel high, so a zero-height band still has a frame to click on.
        auto* frame = scene_->addRect(0, 0, width, std::max(1.0, band.height * Px),
                                      QPen(Qt::darkGray), Qt::white);
        frame->setPos(0, y);
        // Data key 0 marks a band frame with its index; eventFilter places items only on scene
        // items carrying this key.
        frame->setData(0, b);
        // Items are clipped to the frame, so one dragged past the band's right or bottom edge is
        // cut off in view.
        frame->setFlag(QGraphicsItem::ItemClipsChildrenToShape);
        for (int i = 0; i < int(band.items.size()); ++i) {
            auto* item = new DesignItem(this, b, i, band.items[std::size_t(i)], frame);
            // Selection is restored from selected_ since the previous items are gone.
            if (selected_ == std::pair{b, i}) item->setSelected(true);
        }
        // Six pixels of space below each band before the next title.
        y += band.height * Px + 6;
    }
    // The paper under the bands, there from the start: a new template
    // shows its page before it has any band.
    const double left = layout_.marginLeft * Px;
    // The scene origin is the printable area's top-left, so the paper starts at minus the margins;
    // its height grows to fit bands taller than the page.
    const QRectF paper(-left, -layout_.marginTop * Px, layout_.pageWidth * Px,
                       std::max(layout_.pageHeight * Px, y + layout_.marginTop * Px));
    auto* sheet = scene_->addRect(paper, QPen(Qt::darkGray), Qt::white);
    sheet->setZValue(-1);
    sheet->setData(1, QStringLiteral("paper"));
    // Ten pixels of grey around the paper in the scrollable area.
    scene_->setSceneRect(paper.adjusted(-10, -10, 10, 10));
    updating_ = false;
}

// Finds the item by its (band, index) on each call; (0, 0) when no item matches.
QPointF ReportDesigner::itemScenePos(int band, int item) const {
    for (QGraphicsItem* g : scene_->items())
        if (auto* d = dynamic_cast<DesignItem*>(g); d && d->band() == band && d->index() == item)
            return d->scenePos();
    return {};
}

// Checks selected_ against layout_ each time, returning nullptr when either index is out of range,
// so a selection left behind by removals cannot reach a wrong element.
ReportItem* ReportDesigner::selectedItem() {
    const auto [b, i] = selected_;
    if (b < 0 || b >= int(layout_.bands.size())) return nullptr;
    auto& items = layout_.bands[std::size_t(b)].items;
    if (i < 0 || i >= int(items.size())) return nullptr;
    return &items[std::size_t(i)];
}

void ReportDesigner::refreshFieldList() {
    // The typed field text is kept across the refill, which would otherwise change or empty the
    // editable box.
    const QString keep = field_->currentText();
    field_->clear();
    for (const auto* p : pipelines_)
        if (p->name() == pipeline_->currentText()) field_->addItems(p->fieldNames());
    field_->setCurrentText(keep);
}

void ReportDesigner::showProperties() {
    // updating_ stays raised while the controls are filled so their change signals do not write
    // back into the item.
    updating_ = true;
    const ReportItem* it = selectedItem();
    for (QWidget* w :
         std::initializer_list<QWidget*>{text_, pipeline_, field_, system_, format_, font_,
                                         fontSize_, bold_, italic_, align_, bandHeight_})
        w->setEnabled(it != nullptr);
    // The picture button is enabled only for a selected picture item.
    picture_->setEnabled(false);
    if (it) {
        itemKind_->setText(itemKindName(it->kind));
        text_->setText(it->text);
        // An item with no pipeline shows the template's main pipeline.
        pipeline_->setCurrentText(it->pipeline.isEmpty() ? layout_.mainPipeline : it->pipeline);
        refreshFieldList();
        field_->setCurrentText(it->field);
        system_->setCurrentIndex(system_->findData(int(it->system)));
        format_->setText(it->format);
        // An empty font family leaves the font box on whatever it showed before.
        if (!it->fontFamily.isEmpty()) font_->setCurrentFont(QFont(it->fontFamily));
        fontSize_->setValue(it->fontSize);
        bold_->setChecked(it->bold);
        italic_->setChecked(it->italic);
        align_->setCurrentIndex(align_->findData(int(it->align)));
        bandHeight_->setValue(layout_.bands[std::size_t(selected_.first)].height);
        picture_->setEnabled(it->kind == ItemKind::Picture);
    } else {
        itemKind_->setText(QStringLiteral("(未選擇)"));
    }
    updating_ = false;
}

// Called by a DesignItem on mouse release, with its geometry already in mm.
void ReportDesigner::itemGeometryChanged(int band, int item, const QRectF& mm) {
    auto& it = layout_.bands[std::size_t(band)].items[std::size_t(item)];
    it.x = mm.x();
    it.y = mm.y();
    it.width = mm.width();
    // A flat line stays flat after a drag as long as its read-back height is at most 0.6 mm, since
    // DesignItem draws it at least 2 pixels high and that height would otherwise be stored.
    it.height = it.kind == ItemKind::Line && it.height == 0 && mm.height() <= 0.6 ? 0 : mm.height();
    // The dragged item becomes the selection, which the queued rebuild restores.
    selected_ = {band, item};
    // Leave the scene alone while the mouse event is still being delivered
    // to the item that sent this; rebuild once it has returned.
    QMetaObject::invokeMethod(
        this,
        [this] {
            rebuildScene();
            showProperties();
        },
        Qt::QueuedConnection);
}

void ReportDesigner::addBand(BandKind kind) {
    // A group's bands come in pairs with their field, by addGroup.
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter || layout_.band(kind))
        return;
    // Only one band of each non-group kind: a kind already present is ignored.
    ReportBand band;
    band.kind = kind;
    // A new Detail band starts 6 mm high, any other 12 mm.
    band.height = kind == BandKind::Detail ? 6 : 12;
    // Inserted before the first band ranked after it: adding a Summary to Title, Detail,
    // PageFooter puts it between Detail and PageFooter.
    auto at = std::find_if(layout_.bands.begin(), layout_.bands.end(),
                           [&](const ReportBand& b) { return rank(b.kind) > rank(kind); });
    layout_.bands.insert(at, band);
    // Band indexes after the insertion point shift, so the selection is dropped.
    selected_ = {-1, -1};
    rebuildScene();
    showProperties();
}

void ReportDesigner::removeBand(BandKind kind) {
    const ReportBand* band = layout_.band(kind);
    if (!band) return;
    // Asks only when the band has items; answering No keeps it.
    if (!band->items.empty() &&
        !kelu::MessageService::instance().askYesNo(
            QStringLiteral("區段「%1」中有 %2 個項目，移除區段會一併刪除這些項目。\n確定要移除嗎？")
                .arg(bandCaption(kind))
                .arg(band->items.size())))
        return;
    // Removes every band of that kind, items included.
    std::erase_if(layout_.bands, [&](const ReportBand& b) { return b.kind == kind; });
    selected_ = {-1, -1};
    rebuildScene();
    showProperties();
}

bool ReportDesigner::addGroup(const QString& field) {
    // The field name is trimmed; an empty one, or one with an existing header or footer, is
    // refused with a warning and false.
    const QString name = field.trimmed();
    auto refuse = [](const QString& message) {
        kelu::MessageService::instance().showMessage(message, kelu::MessageService::Warning);
        return false;
    };
    if (name.isEmpty()) return refuse(QStringLiteral("沒有選擇群組的欄位, 請先選擇或輸入一個欄位"));
    if (layout_.groupBand(BandKind::GroupHeader, name) ||
        layout_.groupBand(BandKind::GroupFooter, name))
        return refuse(QStringLiteral("欄位 %1 已經有群組, 請選擇另一個欄位").arg(name));
    // The new group goes inside the others: its header below theirs, its
    // footer above theirs.
    auto before = [&](auto stop) {
        return std::find_if(layout_.bands.begin(), layout_.bands.end(), stop);
    };
    // Group bands start 8 mm high with no items.
    ReportBand header{BandKind::GroupHeader, 8, {}, name};
    // The header goes after the existing headers, before Detail: with group A present, adding B
    // gives header A, header B, Detail.
    layout_.bands.insert(
        before([](const ReportBand& b) { return rank(b.kind) > rank(BandKind::GroupHeader); }),
        header);
    ReportBand footer{BandKind::GroupFooter, 8, {}, name};
    // The footer goes before the first existing footer or anything later: footer B, footer A,
    // Summary, so B nests inside A.
    layout_.bands.insert(
        before([](const ReportBand& b) { return rank(b.kind) >= rank(BandKind::GroupFooter); }),
        footer);
    selected_ = {-1, -1};
    rebuildScene();
    showProperties();
    return true;
}

// Removes both bands of the named group, matched case-insensitively after trimming, with their
// items and without asking.
void ReportDesigner::removeGroup(const QString& field) {
    std::erase_if(layout_.bands, [&](const ReportBand& b) {
        return !b.group.isEmpty() && b.group.compare(field.trimmed(), Qt::CaseInsensitive) == 0;
    });
    selected_ = {-1, -1};
    rebuildScene();
    showProperties();
}

// With no bands, a Detail band is made first; with no selection, the item goes to the last Detail
// band, or to band 0 when there is none.
void ReportDesigner::addItem(ItemKind kind) {
    if (layout_.bands.empty()) addBand(BandKind::Detail);
    int band = selected_.first;
    if (band < 0) {
        band = 0;
        for (int b = 0; b < int(layout_.bands.size()); ++b)
            if (layout_.bands[std::size_t(b)].kind == BandKind::Detail) band = b;
    }
    placeItem(kind, band, {});
}

// Arms a click-to-place: the next press on a band places the item there. With no bands there is
// nothing to click, so it is placed at once.
void ReportDesigner::armPlacement(ItemKind kind) {
    if (layout_.bands.empty()) {
        addItem(kind);
        return;
    }
    pending_ = kind;
    view_->viewport()->setCursor(Qt::CrossCursor);
}

// mm is relative to the band and rounded to 0.1 mm; the new item becomes the selection.
void ReportDesigner::placeItem(ItemKind kind, int band, QPointF mm) {
    ReportItem it;
    it.kind = kind;
    it.x = std::round(mm.x() * 10) / 10;
    it.y = std::round(mm.y() * 10) / 10;
    if (kind == ItemKind::Text) it.text = QStringLiteral("文字");
    if (kind == ItemKind::Field) it.pipeline = layout_.mainPipeline;
    // Lines start with zero height, drawn flat.
    if (kind == ItemKind::Line) it.height = 0;
    auto& items = layout_.bands[std::size_t(band)].items;
    items.push_back(it);
    selected_ = {band, int(items.size()) - 1};
    rebuildScene();
    showProperties();
}

// Acts only on presses on the viewport while an item kind is armed; other events go to QDialog.
bool ReportDesigner::eventFilter(QObject* watched, QEvent* event) {
    if (watched != view_->viewport() || event->type() != QEvent::MouseButtonPress || !pending_)
        return QDialog::eventFilter(watched, event);
    const auto* press = static_cast<QMouseEvent*>(event);
    const QPointF at = view_->mapToScene(press->position().toPoint());
    // items(at) lists the topmost first, so a press on an existing item still reaches the band
    // frame beneath it; titles, items and the paper carry no band data and are skipped.
    for (QGraphicsItem* g : scene_->items(at)) {
        if (!g->data(0).isValid()) continue;
        const ItemKind kind = *pending_;
        // Disarmed before placing, so a placement that fails does not leave the cursor armed.
        pending_.reset();
        view_->viewport()->unsetCursor();
        // Maps the press into the frame's coordinates, then pixels to mm.
        const QPointF local = g->mapFromScene(at) / Px;
        guarded([&] { placeItem(kind, g->data(0).toInt(), local); });
        return true;
    }
    return true; // outside the bands: still waiting for a band
}

void ReportDesigner::deleteSelected() {
    if (!selectedItem()) return;
    auto& items = layout_.bands[std::size_t(selected_.first)].items;
    // Later items shift down an index, so the selection is cleared.
    items.erase(items.begin() + selected_.second);
    selected_ = {-1, -1};
    rebuildScene();
    showProperties();
}

void ReportDesigner::selectItem(int band, int item) {
    selected_ = {band, item};
    rebuildScene();
    showProperties();
}

void ReportDesigner::bindField(const QString& pipeline, const QString& field) {
    ReportItem* it = selectedItem();
    if (!it) return;
    it->pipeline = pipeline;
    it->field = field;
    // Binding a field turns a plain text item into a field item; its text stays as a prefix in the
    // caption.
    if (it->kind == ItemKind::Text && !field.isEmpty()) it->kind = ItemKind::Field;
    rebuildScene();
    showProperties();
}

// Unlike most setters it does not refill the panel.
void ReportDesigner::setItemText(const QString& text) {
    if (ReportItem* it = selectedItem()) it->text = text;
    rebuildScene();
}

void ReportDesigner::setItemFont(const QString& family, double size, bool bold, bool italic) {
    if (ReportItem* it = selectedItem()) {
        it->fontFamily = family;
        it->fontSize = size;
        it->bold = bold;
        it->italic = italic;
    }
    rebuildScene();
    showProperties();
}

void ReportDesigner::setItemAlign(Align align) {
    if (ReportItem* it = selectedItem()) it->align = align;
    rebuildScene();
    showProperties();
}

// Out-of-range band indexes are ignored and negative heights become 0; the panel is not refilled.
void ReportDesigner::setBandHeight(int band, double height) {
    if (band < 0 || band >= int(layout_.bands.size())) return;
    layout_.bands[std::size_t(band)].height = std::max(0.0, height);
    rebuildScene();
}

// Returns the chosen path, or an empty string when cancelled or nothing was chosen; the dialog
// runs through the message service.
QString ChooseTemplateFile(QWidget* parent, TemplateFileMode mode, const QString& current) {
    const bool save = mode == TemplateFileMode::Save;
    QFileDialog dialog(parent, save ? QStringLiteral("報表另存新檔") : QStringLiteral("開啟報表"));
    dialog.setObjectName(save ? "SaveDialog" : "OpenDialog");
    dialog.setNameFilter(QStringLiteral("報表範本(*.rtm)"));
    if (save) {
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setDefaultSuffix(QStringLiteral("rtm"));
    } else {
        dialog.setFileMode(QFileDialog::ExistingFile);
    }
    // current may be a folder to start in or a file to preselect.
    if (QFileInfo(current).isDir())
        dialog.setDirectory(current);
    else if (!current.isEmpty())
        dialog.selectFile(current);
    if (kelu::MessageService::instance().runDialog(dialog) != QDialog::Accepted ||
        dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().first();
}

namespace {

// Runs a file step; a template error is shown, and the step counts as failed.
template <class F> bool shownOnError(F f) {
    try {
        f();
        return true;
    } catch (const TemplateError& e) {
        kelu::MessageService::instance().showMessage(QString::fromUtf8(e.what()),
                                                     kelu::MessageService::Warning);
        return false;
    }
}

} // namespace

bool ReportDesigner::setItemPicture(const QString& imageFile) {
    ReportItem* it = selectedItem();
    if (!it || it->kind != ItemKind::Picture) return false;
    QByteArray bytes;
    QString error;
    // Reads at most MaxPictureBytes; the reason from ReadWholeFile is shown after a fixed prefix.
    if (!ReadWholeFile(imageFile, MaxPictureBytes, &bytes, &error)) {
        kelu::MessageService::instance().showMessage(QStringLiteral("圖片") + error,
                                                     kelu::MessageService::Warning);
        return false;
    }
    // Only bytes that decode as an image are stored.
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        kelu::MessageService::instance().showMessage(
            QStringLiteral("無法讀取圖片 %1: 不是可讀取的圖片").arg(imageFile),
            kelu::MessageService::Warning);
        return false;
    }
    // The image bytes themselves go into the template, not the file path.
    it->picture = bytes;
    rebuildScene();
    return true;
}

bool ReportDesigner::openTemplate() {
    // Starts beside the template being designed, where its fellows are kept.
    const QString path = ChooseTemplateFile(this, TemplateFileMode::Open,
                                            fileName_.isEmpty() ? templateFolder_ : fileName_);
    return !path.isEmpty() && openFile(path);
}

bool ReportDesigner::openFile(const QString& path) {
    // The assignment happens only if load returns, so a load error leaves layout_, saved_ and
    // fileName_ as they were.
    if (!shownOnError([&] { layout_ = ReportTemplate::load(path); })) return false;
    // A freshly loaded template counts as saved.
    saved_ = layout_;
    fileName_ = path;
    selected_ = {-1, -1};
    rebuildScene();
    showProperties();
    return true;
}

bool ReportDesigner::saveTemplate() {
    // An unnamed template asks for a path first.
    if (fileName_.isEmpty()) return saveTemplateAs();
    return saveFile(fileName_);
}

bool ReportDesigner::saveTemplateAs() {
    const QString path = ChooseTemplateFile(this, TemplateFileMode::Save,
                                            fileName_.isEmpty() ? templateFolder_ : fileName_);
    return !path.isEmpty() && saveFile(path);
}

bool ReportDesigner::saveFile(const QString& path) {
    // saved_ and fileName_ change only after a successful save.
    if (!shownOnError([&] { layout_.save(path); })) return false;
    saved_ = layout_;
    fileName_ = path;
    return true;
}

void ReportDesigner::done(int result) {
    // Every way out (the close command, Esc, the title bar) comes here.
    bool close = false;
    // mayClose may ask and save; if it throws, close stays false and the dialog stays open.
    guarded([&] { close = mayClose(); });
    if (close) QDialog::done(result);
}

bool ReportDesigner::mayClose() {
    if (layout_ == saved_) return true;
    // Yes closes only if saving succeeds, so a cancelled Save As or a failed write keeps the
    // designer open; Cancel keeps it open as well.
    switch (kelu::MessageService::instance().askYesNoCancel(
        QStringLiteral("報表範本已修改，尚未儲存。\n要儲存後再關閉嗎？（按「取消」繼續設計）"))) {
    case kelu::MessageService::Yes:
        return saveTemplate();
    case kelu::MessageService::No:
        return true;
    default:
        return false;
    }
}

} // namespace kelu::report
