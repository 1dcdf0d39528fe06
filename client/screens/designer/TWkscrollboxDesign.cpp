// Design mode of the entry box: its menus, moving, adding and deleting
// controls.
#include "client/foundation/startup/TF_sysMask.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/designer/ControlDragger.h"
#include "client/screens/designer/DesignColors.h"
#include "client/screens/designer/DesignNames.h"
#include "client/screens/designer/DesignSurface.h"
#include "client/screens/designer/Tf_Align.h"
#include "client/screens/designer/Tf_ShowResult.h"
#include "client/screens/designer/Tf_fielddefine.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

namespace kelu::client {

namespace {

// Dynamic property marking controls added by INSERT. Right-press selection skips these controls,
// and the end of a drag recolours them.
constexpr char kInserted[] = "keluInserted";

bool isInserted(const QWidget* w) {
    return w->property(kInserted).toBool();
}

} // namespace

void TWkscrollbox::buildMenus() {
    dragger_ = new ControlDragger(surface_, viewport(), controlMenu_, this);
    dragger_->selected = [this](QWidget* w) { selected_ = w; };
    // Controls added by INSERT are not selected by a right press; they become selected_ when one
    // of their drags ends.
    dragger_->selectable = [](QWidget* w) { return !isInserted(w); };
    dragger_->dragEnded = [this](QWidget* w) { insertedDragEnded(w); };

    // Each action is named after its text and runs its slot through guardedSlot.
    auto add = [](QMenu* menu, const char* text, auto slot) {
        menu->addAction(QLatin1String(text), kelu::guardedSlot(slot))
            ->setObjectName(QLatin1String(text));
    };
    add(designMenu_, "DESIGN", [this] { DesignClick(); });
    add(designMenu_, "RESET", [this] { ResetClick(); });
    add(designMenu_, "INPUTSYSVALUE", [this] { InputSysValueClick(); });
    add(designMenu_, "INSERT", [this] { InsertClick(); });
    add(designMenu_, "SAVE", [this] { SaveClick(); });
    add(designMenu_, "SHOWRESULT", [this] { ShowResultClick(); });
    add(controlMenu_, "Align", [this] { AlignClick(); });
    add(controlMenu_, "Design", [this] { RedockClick(); });
    add(controlMenu_, "Delete", [this] { DeleteClick(); });
}

void TWkscrollbox::DesignClick() {
    // Design mode needs a connection and the admin password; savedColor_ keeps the box colour from
    // before design.
    if (!connection_ || !CheckAdminPassword(*connection_)) return;
    savedColor_ = color_;
    designing_ = true;
    BeginDesign(controls(), *dragger_);
    setBoxColor(kColorSilver);
}

void TWkscrollbox::LeaveDesignMode() {
    EndDesign([this] { return controls(); }, *dragger_);
}

void TWkscrollbox::insertedDragEnded(QWidget* control) {
    fitSurface(); // the surface grows to hold a control dropped near its edge
    // Only controls added by INSERT go on. The first drag turns a cream label teal and a cream
    // edit to the window colour, and returns a button's red font to the window text colour.
    if (!isInserted(control)) return;
    selected_ = control;
    if (auto* l = qobject_cast<TWkLabel*>(control); l && l->color() == kColorCream)
        l->setColor(kColorTeal);
    else if (auto* e = qobject_cast<TWkdbedit*>(control); e && e->color() == kColorCream)
        e->setColor(kColorWindow);
    else if (auto* b = qobject_cast<TWkbitBtn*>(control); b && b->fontColor() == kColorRed)
        b->setFontColor(kColorWindowText);
}

void TWkscrollbox::ResetClick() {
    if (!designing_) return;
    // RESET reloads the stored layout when one was loaded, and otherwise rebuilds the default
    // layout.
    if (layoutLoaded_) {
        LoadLayout(FromTable);
    } else {
        clearControls();
        BuildDefaultLayout();
    }
}

void TWkscrollbox::InputSysValueClick() {
    if (!designing_) return;
    // Unlike RESET, this always rebuilds the default layout, even when a stored layout was loaded.
    clearControls();
    BuildDefaultLayout();
}

void TWkscrollbox::InsertClick() {
    if (!designing_) return;
    Tf_fielddefine dialog(this);
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QString n = dialog.etFieldName->text();
    const bool withButton = dialog.RbIlb->isChecked();
    const bool onlyButton = dialog.RbOnb->isChecked();
    QStringList names;
    // For example, field name "Qty" with label, edit and button gives deQty, lbQty and btnQty;
    // with the button only, it gives btnQty alone.
    if (!onlyButton) names << "de" + n << "lb" + n;
    if (withButton || onlyButton) names << "btn" + n;
    // All names are checked before anything is created, so a clash adds nothing.
    if (!CheckNewControlNames(n, names,
                              [this](const QString& name) { return findControl(name) != nullptr; }))
        return;

    auto prepare = [this](QWidget* w) {
        w->setProperty(kInserted, true);
        dragger_->attach(w);
        w->show();
    };
    int top = 0;
    if (!onlyButton) {
        auto* edit = new TWkdbedit(surface_);
        edit->setObjectName("de" + n);
        edit->setDataField(n);
        edit->setFlat(true);
        edit->setColor(kColorCream);
        // The edit's height hint serves both as its height and as the row's top. With a hint of
        // 21, the edit goes to (64, 21) at 110x21 and the label to (0, 21) at 63x21.
        top = edit->sizeHint().height();
        edit->setGeometry(64, top, 110, top);
        auto* label = new TWkLabel(surface_);
        label->setObjectName("lb" + n);
        label->SetFieldName(n);
        label->setText(label->objectName());
        label->setColor(kColorCream);
        label->setGeometry(0, top, 63, top);
        prepare(label);
        prepare(edit);
    } else {
        // With no edit there is no height hint, so 22, the button's own height, serves as the
        // row's top.
        top = 22;
    }
    if (withButton || onlyButton) {
        auto* b = new TWkbitBtn(surface_);
        b->setObjectName("btn" + n);
        b->SetDataSource(dataSource_);
        b->SetFieldName(n);
        b->setText(QStringLiteral("..."));
        b->setFontColor(kColorRed);
        // The button sits right after the edit (64 + 110 = 174), or at the left edge when it is
        // alone.
        b->setGeometry(onlyButton ? 0 : 174, top, 17, 22);
        connect(b, &QPushButton::clicked, this,
                kelu::guardedSlot([this, b] { buttonClicked(b->fieldName()); }));
        prepare(b);
    }
    fitSurface();
}

void TWkscrollbox::SaveClick() {
    SaveLayout();
}

void TWkscrollbox::ShowResultClick() {
    if (!designing_) return;
    SaveToTable();
    // The layout is saved first, so the rows shown include the current arrangement.
    ShowLayoutRows(this, formName_, objectName(), connection_);
}

void TWkscrollbox::AlignClick() {
    Tf_Align::AlignControl(selected_);
}

void TWkscrollbox::RedockClick() {
    // redock does nothing for a control that is not floating.
    if (selected_) dragger_->redock(selected_);
}

void TWkscrollbox::DeleteClick() {
    if (!designing_ || !selected_) return;
    QStringList companions;
    // Companion names come from the field name: an edit takes its label and button, a label takes
    // its edit and button, and any other control takes none.
    if (auto* e = qobject_cast<TWkdbedit*>(selected_.data()))
        companions << "lb" + e->dataField() << "btn" + e->dataField();
    else if (auto* l = qobject_cast<TWkLabel*>(selected_.data()))
        companions << "de" + l->fieldName() << "btn" + l->fieldName();
    DeleteWithCompanions(
        selected_, companions, [this](const QString& n) { return findControl(n); }, *dragger_);
    selected_ = nullptr;
}

} // namespace kelu::client
