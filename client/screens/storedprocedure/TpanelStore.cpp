/*
 * Lays out a stored procedure's parameters as controls on a surface widget inside a scroll area: a
 * label for each parameter, an edit or check box for its value, and a pick button for date
 * parameters or for those with a pick SQL. Captions, read-only marks and edit masks come from the
 * procedure's SysFont rows, and pick SQLs come from "name=sql" lines. SetActive reads the
 * parameter list again, rebinds existing controls by their names and builds the default grid when
 * the panel is empty. The builders share the last label, input and input height, so each input and
 * button is placed beside what came before it.
 */
#include "client/screens/storedprocedure/TpanelStore.h"

#include "client/foundation/captions/FormatConvert.h"
#include "client/foundation/dataset/LookupInto.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/designer/ControlDragger.h"
#include "client/screens/entry/TypedLookup.h"
#include "client/screens/storedprocedure/PanelSupport.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "client/screens/storedprocedure/TWkParmEdit.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>

namespace kelu::client {

using panel::bare;
using panel::isDate;

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::FieldType;
using kelu::data::Param;

namespace {

// Pixel sizes of the default grid: a 230-pixel cell holds an 85-pixel label, a 1-pixel gap and a
// 140-pixel input, and rows are 25 pixels apart.
constexpr int kLabelWidth = 85;
constexpr int kInputWidth = 140;
constexpr int kButtonWidth = 17;
constexpr int kCellWidth = 230;
constexpr int kRowHeight = 25;

// Reads a stored column as text and parses it as an integer; a missing or null column or
// unparsable text gives the fallback, e.g. " 12 " gives 12 and "abc" gives the fallback.
int rowInt(DataSet* row, const char* column, int fallback) {
    const auto* f = row ? row->findField(QLatin1String(column)) : nullptr;
    if (!f || f->isNull()) return fallback;
    bool ok = false;
    const int v = f->asString().trimmed().toInt(&ok);
    return ok ? v : fallback;
}

bool rowHas(DataSet* row, const char* column) {
    const auto* f = row ? row->findField(QLatin1String(column)) : nullptr;
    return f && !f->isNull();
}

// Font size and character set of a stored row, where it has them.
void applyRowFont(QWidget* w, DataSet* row) {
    // A size of 0 or less says nothing about the font.
    if (const int size = rowHas(row, "fontsize") ? rowInt(row, "fontsize", 0) : 0; size > 0) {
        QFont f = w->font();
        f.setPointSize(size);
        w->setFont(f);
    }
}

// A missing colour column keeps the control's current colour through the fallback.
void applyRowColours(ControlLook* look, DataSet* row) {
    if (!row) return;
    look->setColor(rowInt(row, "color", look->color()));
    look->setFontColor(rowInt(row, "fontcolor", look->fontColor()));
}

} // namespace

TpanelStore::TpanelStore(QWidget* owner) : QScrollArea(owner) {
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
    surface_ = new QWidget;
    surface_->setObjectName("panelSurface");
    surface_->setAutoFillBackground(true);
    setWidget(surface_);
    setPanelColor(kColorBtnFace);
    buildMenus();
}

TpanelStore::~TpanelStore() = default;

void TpanelStore::setPanelColor(TColor c) {
    color_ = c;
    QPalette p = surface_->palette();
    const QColor q = kelu::fromWinColor(quint32(c));
    // A converted colour that is not valid falls back to the button-face colour.
    p.setColor(QPalette::Window, q.isValid() ? q : clBtnFace);
    surface_->setPalette(p);
}

void TpanelStore::contextMenuEvent(QContextMenuEvent* event) {
    // The design menu replaces the normal context menu only while design mode is on.
    if (showDsign_) {
        designMenu_->popup(event->globalPos());
        event->accept();
        return;
    }
    QScrollArea::contextMenuEvent(event);
}

void TpanelStore::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    fitSurface();
}

// Returns the surface's direct child widgets, plus the direct children of any window named
// floatWindow among them; other top-level windows are left out, so controls inside a float window
// still count as the panel's.
QList<QWidget*> TpanelStore::controls() const {
    QList<QWidget*> out;
    for (QObject* o : surface_->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        if (!w) continue;
        if (!w->isWindow())
            out << w;
        else if (w->objectName() == QLatin1String("floatWindow"))
            out << w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    }
    return out;
}

// Returns the first control whose name matches without regard to case, or nullptr.
QWidget* TpanelStore::findControl(const QString& name) const {
    for (QWidget* w : controls())
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

void TpanelStore::clearControls() {
    const QList<QWidget*> all = controls();
    // Controls are deleted from last to first, and the float windows left empty are dropped
    // afterwards.
    for (auto it = all.crbegin(); it != all.crend(); ++it)
        delete *it;
    dragger_->dropEmptyWindows();
    // The placement state is reset so the next build starts at the top.
    selected_ = nullptr;
    lastLabel_ = nullptr;
    lastInput_ = nullptr;
    lowestBottom_ = 0;
}

// Grows the surface to hold every control plus a 6-pixel margin, but never below the viewport,
// e.g. controls with a bottom edge of 104 in an 80-pixel viewport give a height of 110.
void TpanelStore::fitSurface() {
    QRect bounds;
    for (QWidget* w : controls())
        bounds |= w->geometry();
    surface_->resize(qMax(viewport()->width(), bounds.right() + 6),
                     qMax(viewport()->height(), bounds.bottom() + 6));
}

bool TpanelStore::ready() {
    // The panel needs both a procedure and a connection; without them a warning is shown and the
    // caller does nothing.
    if (proc_ && connect_) return true;
    MessageService::instance().showMessage(
        QStringLiteral("Have Not Procdure or connect,You Must Set pramater ProcName......"),
        MessageService::Warning);
    return false;
}

void TpanelStore::SetActive(bool value) {
    // SetActive(false) does nothing.
    if (!ready() || !value) return;
    proc_->refreshParameters();
    // Captions are read again after the list so a rebuild below uses the current text.
    LoadParamCaptions();
    // Controls kept from before point at the new list.
    for (QWidget* w : controls()) {
        // Edits and check boxes are named with a two-letter prefix, so "meDept" looks up "@Dept";
        // labels keep the full name in fieldName. A parameter that is no longer in the list leaves
        // the control with nullptr.
        if (auto* e = qobject_cast<TWkParmEdit*>(w))
            e->Rebind(proc_->findParam('@' + w->objectName().mid(2)));
        else if (auto* c = qobject_cast<TWkSpParcheckbox*>(w))
            c->SetParameter(proc_->findParam('@' + w->objectName().mid(2)));
        else if (auto* l = qobject_cast<TWkLabel*>(w))
            l->SetParameter(proc_->findParam(l->fieldName()));
    }
    // Only an empty panel gets the default layout; stored or kept controls stay.
    if (controls().isEmpty()) BuildDefaultLayout();
}

void TpanelStore::LoadParamCaptions() {
    // The list is cleared first, so a missing procedure or connection, or a query that does not
    // open, leaves no captions.
    captions_.clear();
    if (!proc_ || !connect_) return;
    DataSet q;
    q.setConnection(connect_);
    q.setCommandText("select * from SysFont where formname=:fontname and  tablename=:tablename");
    q.setParamValue("fontname", proc_->FontName());
    q.setParamValue("tablename", proc_->objectName());
    OpenOrRun(q);
    if (!q.active()) return;
    // A column the table lacks reads as an empty string.
    auto text = [&q](const char* column) {
        const auto* f = q.findField(QLatin1String(column));
        return f ? f->asString().trimmed() : QString();
    };
    for (q.first(); !q.eof(); q.next())
        captions_.append(
            {text("fieldname"), text("fieldcaption"), text("readonly"), text("EditMask")});
}

// Returns the first caption row whose fieldname matches without regard to case, or nullptr.
const TpanelStore::Caption* TpanelStore::captionOf(const QString& parameterName) const {
    for (const Caption& c : captions_)
        if (c.fieldName.compare(parameterName, Qt::CaseInsensitive) == 0) return &c;
    return nullptr;
}

// The caption row's edit mask, turned into a date format, wins over the given default; with no row
// or no format, the default is used.
QString TpanelStore::dateFormat(const QString& parameterName, const QString& otherwise) const {
    const Caption* c = captionOf(parameterName);
    const QString masked = c ? dateFormatOfEditMask(c->editMask) : QString();
    return masked.isEmpty() ? otherwise : masked;
}

// Each line is split at its first "=" only, so the SQL may contain more, e.g. "@dept = select code
// from dept where x=1" gives "select code from dept where x=1" for "@dept"; lines without "=" are
// skipped, and a null list or no match gives an empty string.
QString TpanelStore::pickSql(const QString& parameterName) const {
    if (!pickSqls_) return {};
    for (const QString& line : *pickSqls_) {
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        if (line.left(eq).trimmed().compare(parameterName, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1).trimmed();
    }
    return {};
}

void TpanelStore::bindControl(QWidget* control) {
    control->installEventFilter(this);
    // The control is shown explicitly, because a child added to a parent that is already visible
    // stays hidden otherwise.
    control->show();
}

// ------------------------------------------------------------ builders

TWkLabel* TpanelStore::AddParamLabel(Param& p, int cell, int top, int left, DataSet* row) {
    auto* l = new TWkLabel(surface_);
    l->setObjectName("lb" + bare(p.name));
    l->SetParameter(&p);
    l->SetFieldName(p.name);
    const Caption* c = captionOf(p.name);
    // The label shows the SysFont caption when there is one, else the raw name with its "@".
    l->setText(c && !c->caption.isEmpty() ? c->caption : p.name);
    const int h = l->sizeHint().height();
    if (row) {
        l->setGeometry(left, top, rowInt(row, "ctwidth", kLabelWidth), rowInt(row, "ctheight", h));
        applyRowColours(l, row);
        applyRowFont(l, row);
    } else {
        // The default grid position comes from the cell number, e.g. with 3 columns, cell 4 sits
        // in column 1, row 1, at x 232, y 30.
        l->setGeometry((cell % col_) * kCellWidth + 2, (cell / col_) * kRowHeight + 5, kLabelWidth,
                       h);
    }
    lastLabel_ = l;
    bindControl(l);
    return l;
}

TWkParmEdit* TpanelStore::AddParamEdit(Param& p, int, int top, int left, DataSet* row) {
    auto* e = new TWkParmEdit(surface_);
    // The "me" prefix plus the bare name is how SetActive finds the parameter again.
    e->setObjectName("me" + bare(p.name));
    e->SetParm(&p);
    if (const Caption* c = captionOf(p.name)) {
        if (!c->editMask.isEmpty()) e->setInputMask(toQtInputMask(c->editMask));
        // A readonly of exactly "Y" locks the edit and gives it the read-only colour.
        if (c->readOnly == QLatin1String("Y")) {
            e->setReadOnly(true);
            e->setColor(e->readOnlycolor());
        }
    }
    const int h = e->sizeHint().height();
    if (row) {
        e->setGeometry(left, top, rowInt(row, "ctwidth", kInputWidth), rowInt(row, "ctheight", h));
        const auto* pw = row->findField("password");
        const QString pwc = pw ? pw->asString().trimmed() : QString();
        // The first character of the stored password column becomes the mask character.
        if (!pwc.isEmpty() && pwc[0].unicode() != 0) e->setPasswordChar(pwc[0]);
        applyRowColours(e, row);
        applyRowFont(e, row);
    } else {
        const QWidget* l = lastLabel_;
        // By default the edit goes one pixel right of the last label, on the same row.
        e->setGeometry(l ? l->x() + l->width() + 1 : left, l ? l->y() : top, kInputWidth, h);
    }
    const QDateTime now = QDateTime::currentDateTime();
    // Date and time types get the current time in place of SetParm's date-only text, in the
    // SysFont edit mask's format when it gives one; Time always uses HH:mm:ss.
    if (p.type == FieldType::DateTime)
        e->setText(now.toString(dateFormat(p.name, "yyyy-MM-dd HH:mm:ss")));
    if (p.type == FieldType::Time) e->setText(now.time().toString("HH:mm:ss"));
    if (p.type == FieldType::Date) e->setText(now.toString(dateFormat(p.name, "yyyy-MM-dd")));
    lastInput_ = e;
    // The height is kept for a pick button that may follow.
    lastInputHeight_ = e->height();
    bindControl(e);
    return e;
}

TWkSpParcheckbox* TpanelStore::AddParamCheckBox(Param& p, int, int top, int left, DataSet* row) {
    auto* c = new TWkSpParcheckbox(surface_);
    c->setObjectName("cb" + bare(p.name));
    c->SetParameter(&p);
    // The check box takes focus by click only, not by Tab.
    c->setFocusPolicy(Qt::ClickFocus);
    const int h = c->sizeHint().height();
    if (row) {
        c->setGeometry(left, top, kInputWidth, h);
        applyRowColours(c, row);
        applyRowFont(c, row);
    } else {
        const QWidget* l = lastLabel_;
        c->setGeometry(l ? l->x() + l->width() + 1 : left, l ? l->y() : top, kInputWidth, h);
    }
    lastInput_ = c;
    lastInputHeight_ = c->height();
    bindControl(c);
    return c;
}

TWkbitBtn* TpanelStore::AddPickButton(Param& p, int, int top, int left, DataSet* row) {
    auto* b = new TWkbitBtn(surface_);
    b->setObjectName("btn" + bare(p.name));
    b->SetFieldName(p.name);
    b->setFocusPolicy(Qt::NoFocus);
    // A stored button reads "...", one of the default layout "....".
    b->setText(isDate(p) ? QStringLiteral("23")
               : row     ? QStringLiteral("...")
                         : QStringLiteral("...."));
    if (row) {
        b->setGeometry(left, top, rowInt(row, "ctwidth", kButtonWidth),
                       rowInt(row, "ctheight", lastInputHeight_ > 0 ? lastInputHeight_ : 22));
        applyRowFont(b, row);
    } else {
        const QWidget* l = lastLabel_;
        QWidget* input = lastInput_;
        const int height = lastInputHeight_ > 0 ? lastInputHeight_ : 22;
        if (auto* e = qobject_cast<TWkParmEdit*>(input)) {
            // Next to an edit, the edit gives up the button's 17 pixels, so the pair spans about
            // the edit's old width.
            e->resize(e->width() - kButtonWidth, e->height());
            b->setGeometry(e->x() + e->width() + 1, e->y(), kButtonWidth, height);
        } else {
            // Next to a check box, the button goes two pixels past the full input width.
            b->setGeometry((l ? l->x() : left) + kInputWidth + 2, l ? l->y() : top, kButtonWidth,
                           height);
        }
    }
    QObject::connect(b, &QPushButton::clicked, this,
                     kelu::guardedSlot([this, b] { PickParamValue(b->fieldName()); }));
    bindControl(b);
    return b;
}

void TpanelStore::BuildDefaultLayout() {
    if (!proc_) return;
    clearControls();
    kelu::data::Params& params = proc_->parameters();
    // Index 0 is the return value and gets no controls; parameter i fills cell i-1.
    for (int i = 1; i < params.size(); ++i) {
        Param& p = params[i];
        const int cell = i - 1;
        AddParamLabel(p, cell, 0, 0, nullptr);
        if (p.type == FieldType::Boolean)
            AddParamCheckBox(p, cell, 0, 0, nullptr);
        else
            AddParamEdit(p, cell, 0, 0, nullptr);
        const Caption* c = captionOf(p.name);
        // A read-only parameter gets no pick button.
        if (c && c->readOnly == QLatin1String("Y")) continue;
        if (isDate(p) || !pickSql(p.name).isEmpty()) AddPickButton(p, cell, 0, 0, nullptr);
        if (lastLabel_) lowestBottom_ = qMax(lowestBottom_, lastLabel_->y() + lastLabel_->height());
    }
    // The panel's height is the lowest label bottom plus a 15-pixel margin, e.g. labels ending at
    // 47 give 62.
    resize(width(), lowestBottom_ + 15);
    setMinimumHeight(lowestBottom_ + 15);
    fitSurface();
}

} // namespace kelu::client
