/*
 * Implements the entry box: a scroll area with one surface widget that holds labels, data controls
 * and lookup buttons bound to a data source. Controls come from stored layout rows (a cache file
 * or SysCustForm rows) through LoadLayout and buildFromRow. When there are none,
 * BuildDefaultLayout lays out the visible fields in cols_ columns. Both paths end in finishBuild,
 * which sets the box height from contentHeight_, may widen an own window and sizes the surface to
 * its controls. Read-only state comes from the data set's ReadOnlyList, whose lines have the form
 * "field=Y".
 */
#include "client/screens/entry/TWkscrollbox.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/controls/TWkdbcheckBox.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/controls/TWkdbimage.h"
#include "client/screens/controls/TWkdbmemo.h"
#include "client/screens/designer/ControlDragger.h"
#include "client/screens/entry/LayoutCache.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/TypedValue.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QContextMenuEvent>
#include <QDateTime>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QMenu>
#include <QScreen>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::Field;
using kelu::data::FieldType;

const QString TWkscrollbox::kLookupHint = QStringLiteral("按F9或者單擊按鈕查詢數據......");
const QString TWkscrollbox::kPictureHint = QStringLiteral("單擊右鍵進入操作菜單......");

namespace {

// An entry window of its own grows to the width of its controls, as far as
// the screen allows, so that none (a date's button at the right edge) is cut
// off; a box inside the main window leaves the main window alone.
void growWindowToWidth(QScrollArea* box, int contentWidth) {
    QWidget* window = box->window();
    // window == box means the box is itself a top-level window. A box placed in a main window
    // never resizes that window.
    if (window == box || qobject_cast<QMainWindow*>(window)) return;
    // Activating the layout first makes the viewport width current before the missing width is
    // measured.
    if (window->layout()) window->layout()->activate();
    // Example: content 500 wide in a viewport of 420 gives missing 80, so a window 600 wide grows
    // to 680, unless the screen's available width is less.
    const int missing = contentWidth - box->viewport()->width();
    if (missing <= 0) return;
    int width = window->width() + missing;
    if (const QScreen* screen = window->screen())
        width = qMin(width, screen->availableGeometry().width());
    if (width > window->width()) window->resize(width, window->height());
}

// A data control of the box bound to one field: the parts every kind shares.
template <typename C>
C* newFieldControl(QWidget* surface, const QString& prefix, const QString& name,
                   kelu::data::DataSource* source) {
    // The control is a child of the surface, and its name is prefix plus field; for example, "de"
    // and "Price" give "dePrice". Rows from a stored layout pass an empty prefix and rename the
    // control afterwards.
    auto* c = new C(surface);
    c->setObjectName(prefix + name);
    c->setDataSource(source);
    c->setDataField(name);
    c->setFlat(true);
    return c;
}

// Default layout measures: a label of 85, a data control of 140 one pixel
// to its right, columns 229 apart.
constexpr int kLabelWidth = 85;
constexpr int kControlWidth = 140;
constexpr int kColumnPitch = 229;
constexpr int kButtonWidth = 17;
constexpr int kButtonHeight = 22;
// What a memo measured before the layout set its height.
constexpr int kMemoDefaultHeight = 89;

bool isDateField(const Field* f) {
    return f && (f->dataType() == FieldType::Date || f->dataType() == FieldType::DateTime);
}

int intValue(DataSet& rows, const char* column, int fallback) {
    const Field* f = rows.findField(QLatin1String(column));
    // A missing column, a null value or text that is not an integer gives the fallback; for
    // example, " 12 " gives 12 and "12px" gives the fallback.
    if (!f || f->isNull()) return fallback;
    bool ok = false;
    const int v = f->asString().trimmed().toInt(&ok);
    return ok ? v : fallback;
}

QString textValue(DataSet& rows, const char* column) {
    const Field* f = rows.findField(QLatin1String(column));
    // A missing column gives an empty string.
    return f ? f->asString().trimmed() : QString();
}

} // namespace

TWkscrollbox::TWkscrollbox(QWidget* owner) : QScrollArea(owner) {
    // The form name is taken once, here, from the owner's window. It is later the FormName used in
    // the SysCustForm query.
    if (owner) formName_ = owner->window()->objectName();
    // The surface keeps the size fitSurface gives it, instead of following the viewport.
    setWidgetResizable(false);
    surface_ = new QWidget;
    surface_->setObjectName("dbgmSurface");
    surface_->setAutoFillBackground(true);
    setWidget(surface_);
    // applyBoxColor paints surface_, so it must come after surface_ exists.
    applyBoxColor();

    designMenu_ = new QMenu(this);
    designMenu_->setObjectName("designMenu");
    controlMenu_ = new QMenu(this);
    controlMenu_->setObjectName("controlMenu");
    pictureMenu_ = new QMenu(this);
    pictureMenu_->setObjectName("pictureMenu");
    pictureMenu_->addAction(QStringLiteral("Import"), this, &TWkscrollbox::PictureImport)
        ->setObjectName("pictureImport");
    pictureMenu_->addAction(QStringLiteral("Export"), this, &TWkscrollbox::PictureExport)
        ->setObjectName("pictureExport");
    pictureMenu_->addAction(QStringLiteral("Delete"), this, &TWkscrollbox::PictureDelete)
        ->setObjectName("pictureDelete");
    pictureMenu_->addAction(QStringLiteral("Reset"), this, &TWkscrollbox::PictureReset)
        ->setObjectName("pictureReset");
    buildMenus();
}

TWkscrollbox::~TWkscrollbox() = default;

void TWkscrollbox::setActive(bool on) {
    active_ = on;
    // The default layout is built only when the box has no controls yet, so a loaded layout is
    // kept.
    if (on && controls().isEmpty()) BuildDefaultLayout();
}

void TWkscrollbox::SetLookupSqls(const QStringList* list) {
    // The list is copied; a null pointer removes it.
    if (list)
        lookupList_ = *list;
    else
        lookupList_.reset();
}

void TWkscrollbox::SetDesigning(bool on) {
    designing_ = on;
    // Leaving design mode restores savedColor_.
    if (!on) setBoxColor(savedColor_);
}

void TWkscrollbox::setBoxColor(TColor c) {
    color_ = c;
    applyBoxColor();
}

void TWkscrollbox::applyBoxColor() {
    // An invalid colour falls back to clBtnFace.
    const QColor c = kelu::fromWinColor(quint32(color_));
    QPalette p = surface_->palette();
    p.setColor(QPalette::Window, c.isValid() ? c : clBtnFace);
    surface_->setPalette(p);
}

TWkdbimage* TWkscrollbox::selectedPicture() const {
    return selectedPicture_;
}

DataSet* TWkscrollbox::dataSet() const {
    return dataSource_ ? dataSource_->dataSet() : nullptr;
}

QList<QWidget*> TWkscrollbox::controls() const {
    QList<QWidget*> labels, others;
    // Labels and other controls are collected apart and returned labels first, each group in the
    // surface's child order.
    auto add = [&](QWidget* w) { (qobject_cast<TWkLabel*>(w) ? labels : others) << w; };
    for (QObject* o : surface_->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        // Top-level children are skipped unless they are the float window used while designing. In
        // that case the float window's own direct children count as controls.
        if (!w->isWindow()) {
            add(w);
        } else if (w->objectName() == QLatin1String("floatWindow")) {
            // A control floating in its window while it is being designed.
            for (QWidget* c : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
                add(c);
        }
    }
    return labels + others;
}

QWidget* TWkscrollbox::findControl(const QString& name) const {
    // The first control whose name matches, ignoring case, is returned.
    for (QWidget* w : controls())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

void TWkscrollbox::UpdateRecord() {
    for (QWidget* w : controls()) {
        auto* e = qobject_cast<TWkdbedit*>(w);
        if (!e) continue;
        // Edits are written one by one. When one fails, those before it are already written, and
        // the exception goes on to the caller.
        try {
            e->UpdateRecord();
        } catch (const kelu::data::ValueError&) {
            // The box with the text to correct, selected so that typing replaces it.
            e->setFocus(Qt::OtherFocusReason);
            e->selectAll();
            throw;
        }
    }
}

QStringList TWkscrollbox::readOnlySource() const {
    if (auto* q = qobject_cast<TWkADOQuery*>(dataSet())) return q->ReadOnlyList();
    return {};
}

bool TWkscrollbox::isReadOnlyField(const QStringList& readOnly, const QString& fieldName) const {
    for (const QString& line : readOnly) {
        // A line without "=" is skipped. The first line whose name matches, ignoring case,
        // decides. Only an exact "Y" counts, so "Price=Y" gives true, "price=Y" for field Price
        // gives true, and "Price=y" gives false.
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        if (line.left(eq).compare(fieldName, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1) == QLatin1String("Y");
    }
    return false;
}

void TWkscrollbox::clearControls() {
    const QList<QWidget*> all = controls();
    // Controls are deleted in reverse order of controls(), so the other controls go before the
    // labels.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        delete *it;
    dragger_->dropEmptyWindows();
    // These pointers could name deleted controls, so they are reset together with the height
    // count.
    selected_ = nullptr;
    selectedPicture_ = nullptr;
    contentHeight_ = 0;
}

void TWkscrollbox::fitSurface() {
    QRect bounds;
    for (QWidget* w : controls())
        bounds |= w->geometry();
    const QSize view = viewport()->size();
    // The surface is at least as large as the viewport, or else reaches 6 pixels past the
    // rightmost and lowest control. For example, a control ending at x 469 gives a width of 475
    // when the viewport is narrower.
    surface_->resize(qMax(view.width(), bounds.right() + 6),
                     qMax(view.height(), bounds.bottom() + 6));
}

void TWkscrollbox::resizeEvent(QResizeEvent* event) {
    kelu::guarded([&] {
        QScrollArea::resizeEvent(event);
        fitSurface();
    });
}

void TWkscrollbox::finishBuild() {
    // Only the height changes here: the tallest content plus 10.
    resize(width(), contentHeight_ + 10);
    QRect bounds;
    for (QWidget* w : controls())
        bounds |= w->geometry();
    // An empty box never widens its window.
    if (!bounds.isEmpty()) growWindowToWidth(this, bounds.right() + 6);
    fitSurface();
}

void TWkscrollbox::contextMenuEvent(QContextMenuEvent* event) {
    kelu::guarded([&] {
        // The design menu replaces the default menu only while showDesign_ is set and the menu has
        // actions.
        if (showDesign_ && !designMenu_->actions().isEmpty()) {
            designMenu_->popup(event->globalPos());
            event->accept();
            return;
        }
        QScrollArea::contextMenuEvent(event);
    });
}

// ------------------------------------------------------------ building

void TWkscrollbox::bindSelect(QWidget* control) {
    // A right press on a label, button, edit, memo or check box makes it selected_. Other classes
    // get no connection here; pictures use bindPicture.
    auto select = [this](QWidget* w) { selected_ = w; };
    if (auto* c = qobject_cast<TWkLabel*>(control))
        connect(c, &TWkLabel::rightButtonPressed, this, guardedSlot(select));
    else if (auto* c = qobject_cast<TWkbitBtn*>(control))
        connect(c, &TWkbitBtn::rightButtonPressed, this, guardedSlot(select));
    else if (auto* c = qobject_cast<TWkdbedit*>(control))
        connect(c, &TWkdbedit::rightButtonPressed, this, guardedSlot(select));
    else if (auto* c = qobject_cast<TWkdbmemo*>(control))
        connect(c, &TWkdbmemo::rightButtonPressed, this, guardedSlot(select));
    else if (auto* c = qobject_cast<TWkdbcheckBox*>(control))
        connect(c, &TWkdbcheckBox::rightButtonPressed, this, guardedSlot(select));
}

void TWkscrollbox::bindKeys(QWidget* control) {
    control->installEventFilter(this);
}

void TWkscrollbox::bindPicture(TWkdbimage* picture) {
    // A picture takes no focus. Its context menu opens pictureMenu_ outside design mode only,
    // after making it the selected picture.
    picture->setFocusPolicy(Qt::NoFocus);
    picture->setToolTip(kPictureHint);
    picture->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(picture, &TWkdbimage::rightButtonPressed, this,
            guardedSlot([this, picture](QWidget*) { selectedPicture_ = picture; }));
    connect(picture, &QWidget::customContextMenuRequested, this,
            guardedSlot([this, picture](const QPoint& p) {
                if (designing_) return;
                selectedPicture_ = picture;
                pictureMenu_->popup(picture->mapToGlobal(p));
            }));
}

bool TWkscrollbox::LoadLayoutFromFile(const QString& path) {
    // LoadLayout(FromFile) reads the path from fileName_, so the path is stored first.
    fileName_ = path;
    return LoadLayout(FromFile);
}

bool TWkscrollbox::LoadLayout(int source) {
    const QStringList readOnly = readOnlySource();
    DataSet* ds = dataSet();
    if (!ds) return false;
    try {
        // A data set that cannot be opened gives a warning and false, and the current controls
        // stay.
        if (!ds->active()) ds->open();
    } catch (const DataError&) {
        kelu::MessageService::instance().showMessage(
            QStringLiteral("DataSet Is Not Open State,Pls Open Dataset Before Load......"),
            kelu::MessageService::Warning);
        return false;
    }
    // From here the old controls are gone. If no rows are found, or reading the rows throws, the
    // box is left empty.
    layoutLoaded_ = true;
    clearControls();

    DataSet rows;
    if (source == FromFile) {
        rows.loadFromFile(fileName_);
    } else {
        // Without a connection the call throws after the controls were already cleared.
        if (!connection_) throw DataError(QStringLiteral("輸入框沒有資料庫連線。"));
        rows.setConnection(connection_);
        // Rows belong to this form and to this box's object name, and they come top to bottom,
        // then left to right.
        rows.setCommandText("Select * From SysCustForm where Formname=:FormName and "
                            "parentname=:parentname order by cttop,ctleft ");
        rows.setParamValue("FormName", formName_);
        rows.setParamValue("parentname", objectName());
        rows.open();
    }
    if (rows.isEmpty()) return false;
    int lastBottom = 0;
    for (rows.first(); !rows.eof(); rows.next()) {
        buildFromRow(rows, readOnly, &lastBottom);
        // contentHeight_ keeps the lowest bottom seen; for example, rows ending at 30, 60 and 45
        // give 60.
        contentHeight_ = qMax(contentHeight_, lastBottom);
    }
    setBoxColor(savedColor_);
    finishBuild();
    return true;
}

void TWkscrollbox::buildFromRow(DataSet& rows, const QStringList& readOnly, int* lastBottom) {
    DataSet* ds = dataSet();
    const QString kind = textValue(rows, "classname").toLower();
    const QString fieldName = textValue(rows, "fieldname");
    const QString name = ControlNameFromStored(textValue(rows, "controlname"), fieldName);
    const QRect bounds(intValue(rows, "ctleft", 0), intValue(rows, "cttop", 0),
                       intValue(rows, "ctwidth", 0), intValue(rows, "ctheight", 0));
    const Field* field = ds->findField(fieldName);
    // A field is locked only if the data set has it and the read-only list marks it "Y".
    const bool locked = field && isReadOnlyField(readOnly, fieldName);
    // The color and fontcolor columns override the control's current colours and fall back to
    // them. Buttons skip the background colour.
    auto colours = [&](ControlLook* look, bool withColor) {
        if (withColor) look->setColor(intValue(rows, "color", look->color()));
        look->setFontColor(intValue(rows, "fontcolor", look->fontColor()));
    };

    QWidget* built = nullptr;
    if (kind == QLatin1String("twklabel")) {
        auto* c = new TWkLabel(surface_);
        c->SetFieldName(fieldName);
        colours(c, true);
        c->setText(field ? field->displayLabel() : name);
        built = c;
    } else if (kind == QLatin1String("twkdbedit")) {
        auto* c = newFieldControl<TWkdbedit>(surface_, QString(), fieldName, dataSource_);
        c->setReadOnly(locked);
        colours(c, true);
        // A locked edit takes its read-only colour, replacing the row's colour.
        if (locked) c->setColor(c->readOnlycolor());
        bindKeys(c);
        const QString password = textValue(rows, "password");
        // The first character of the password column becomes the mask; an empty value or a null
        // character leaves the edit unmasked.
        if (!password.isEmpty() && password[0].unicode() != 0) c->setPasswordChar(password[0]);
        built = c;
    } else if (kind == QLatin1String("twkbitbtn")) {
        auto* c = new TWkbitBtn(surface_);
        c->SetDataSource(dataSource_);
        // The button takes the field name as the data set spells it, or an empty name when the
        // field is missing.
        c->SetFieldName(field ? field->fieldName() : QString());
        colours(c, false);
        c->setText(isDateField(field) ? QStringLiteral("23") : QStringLiteral("..."));
        c->setFocusPolicy(Qt::NoFocus);
        c->setToolTip(kLookupHint);
        connect(c, &QPushButton::clicked, this,
                guardedSlot([this, c] { buttonClicked(c->fieldName()); }));
        built = c;
    } else if (kind == QLatin1String("twkdbcheckbox")) {
        auto* c = newFieldControl<TWkdbcheckBox>(surface_, QString(), fieldName, dataSource_);
        c->setReadOnly(locked);
        colours(c, true);
        if (locked) c->setColor(c->ReadOnlyColor());
        built = c;
    } else if (kind == QLatin1String("twkdbimage")) {
        auto* c = newFieldControl<TWkdbimage>(surface_, QString(), fieldName, dataSource_);
        colours(c, true);
        bindPicture(c);
        built = c;
    } else if (kind == QLatin1String("twkdbmemo")) {
        auto* c = newFieldControl<TWkdbmemo>(surface_, QString(), fieldName, dataSource_);
        c->setReadOnly(locked);
        colours(c, true);
        built = c;
    }
    // A row of an unknown class builds nothing and leaves lastBottom as it was.
    if (!built) return;
    built->setObjectName(name);
    built->setGeometry(bounds);
    bindSelect(built);
    built->show();
    // Buttons never move lastBottom. For others it is top plus height; for example, top 40 and
    // height 22 give 62.
    if (!qobject_cast<TWkbitBtn*>(built)) *lastBottom = bounds.bottom() + 1;
}

void TWkscrollbox::BuildDefaultLayout() {
    DataSet* ds = dataSet();
    // Without an open data set nothing changes, and any existing controls stay.
    if (!ds || !ds->active()) return;
    clearControls();
    const QStringList readOnly = readOnlySource();
    const QFontMetrics metrics(surface_->font());
    // Rows are h + 10 apart, with h the height of the surface font.
    const int h = metrics.height();
    // A date or date-time box is as wide as its longest value in this font
    // (frame and margins included); the columns move apart to make room.
    auto dateBoxWidth = [&metrics](const Field* f) {
        const QString longest = Field::formatValue(
            f->dataType(), f->dataType() == FieldType::Date
                               ? QVariant(QDate(2000, 12, 28))
                               : QVariant(QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59))));
        // The width is the formatted sample plus 14, but never less than kControlWidth - 18, which
        // is 122.
        return qMax(kControlWidth - 18, metrics.horizontalAdvance(longest) + 14);
    };
    int pitch = kColumnPitch;
    for (int f = 0; f < ds->fieldCount(); ++f)
        if (ds->field(f)->visible() && isDateField(ds->field(f)))
            pitch = qMax(pitch, kLabelWidth + 2 + dateBoxWidth(ds->field(f)) + kButtonWidth + 4);
    int i = 0;
    for (int f = 0; f < ds->fieldCount(); ++f) {
        Field* field = ds->field(f);
        if (!field->visible()) continue;
        const QString name = field->fieldName();
        const bool locked = isReadOnlyField(readOnly, name);
        // Visible fields fill rows left to right; with cols_ 2, the fifth visible field (i 4)
        // lands in row 2, column 0.
        const int row = i / cols_, col = i % cols_;
        ++i;

        auto* label = new TWkLabel(surface_);
        label->setObjectName("Lb" + name);
        // Example: with h 16, pitch 229, row 2 and column 1, the label goes to (234, 57).
        label->setGeometry(col * pitch + 5, row * (h + 10) + 5, kLabelWidth, h);
        label->setText(field->displayLabel());
        label->SetFieldName(name);
        bindSelect(label);
        label->show();

        const int left = label->x() + kLabelWidth + 1;
        const int top = label->y();
        QWidget* control = nullptr;
        int countedHeight = 0;
        switch (field->dataType()) {
        case FieldType::Memo: {
            auto* c = newFieldControl<TWkdbmemo>(surface_, "dm", name, dataSource_);
            c->setReadOnly(locked);
            if (locked) c->setColor(c->readonlycolor());
            // A memo is drawn one row high but counted as kMemoDefaultHeight.
            c->setGeometry(left, top, kControlWidth, h + 6);
            countedHeight = kMemoDefaultHeight;
            bindKeys(c);
            control = c;
            break;
        }
        case FieldType::Blob: {
            auto* c = newFieldControl<TWkdbimage>(surface_, "di", name, dataSource_);
            c->setGeometry(left, top, kControlWidth, h + 6);
            countedHeight = h + 6;
            bindPicture(c);
            control = c;
            break;
        }
        case FieldType::Boolean: {
            auto* c = newFieldControl<TWkdbcheckBox>(surface_, "cb", name, dataSource_);
            c->setReadOnly(locked);
            if (locked) c->setColor(c->ReadOnlyColor());
            c->setGeometry(left, top, kControlWidth, c->sizeHint().height());
            countedHeight = c->height();
            bindKeys(c);
            control = c;
            break;
        }
        default: {
            auto* c = newFieldControl<TWkdbedit>(surface_, "de", name, dataSource_);
            c->setReadOnly(locked);
            if (locked) c->setColor(c->readOnlycolor());
            c->setGeometry(left, top, kControlWidth, c->sizeHint().height());
            countedHeight = c->height();
            bindKeys(c);
            control = c;
            break;
        }
        }
        bindSelect(control);
        control->show();

        // A field with lookup text or a date gets a narrowed box and a button. The button's x is
        // label x + 87 + box width, which leaves one pixel between the box and the button.
        if (!lookupText(name).isEmpty() || isDateField(field)) {
            control->resize(isDateField(field) ? dateBoxWidth(field) : kControlWidth - 18,
                            control->height());
            auto* b = new TWkbitBtn(surface_);
            b->setObjectName("btn" + name);
            b->SetDataSource(dataSource_);
            b->SetFieldName(name);
            b->setGeometry(label->x() + 87 + control->width(), top, kButtonWidth, kButtonHeight);
            b->setText(isDateField(field) ? QStringLiteral("23") : QStringLiteral("..."));
            b->setFocusPolicy(Qt::NoFocus);
            b->setToolTip(kLookupHint);
            connect(b, &QPushButton::clicked, this,
                    guardedSlot([this, b] { buttonClicked(b->fieldName()); }));
            bindSelect(b);
            b->show();
        }
        field->setReadOnly(false);

        // Only controls in the first column add to the height, so each row counts once.
        if (col == 0) contentHeight_ += countedHeight;
        if (qobject_cast<TWkdbcheckBox*>(control)) contentHeight_ += control->height();
    }
    finishBuild();
    // Read-only marks act through the controls, so lookups and default values
    // can still fill such fields.
    for (int f = 0; f < ds->fieldCount(); ++f)
        ds->field(f)->setReadOnly(false);
}

} // namespace kelu::client
