// The parameter panel's stored layouts and its design mode.
#include "client/foundation/startup/TF_sysMask.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/designer/ControlDragger.h"
#include "client/screens/designer/DesignColors.h"
#include "client/screens/designer/DesignNames.h"
#include "client/screens/designer/DesignSurface.h"
#include "client/screens/designer/Tf_Align.h"
#include "client/screens/designer/Tf_ShowResult.h"
#include "client/screens/designer/Tf_fielddefine.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/storedprocedure/TF_sppar.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "client/screens/storedprocedure/TWkParmEdit.h"
#include "client/screens/storedprocedure/TpanelStore.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::FieldType;
using kelu::data::Param;

namespace {

// Returns the class name without its namespace prefix, so "kelu::client::TWkLabel" gives
// "TWkLabel". SaveToTable stores this in classname, and LoadLayout compares it, lower-cased, with
// "twklabel" and the other names.
QString className(const QWidget* w) {
    const QString full = QLatin1String(w->metaObject()->className());
    const int colon = full.lastIndexOf(':');
    return colon < 0 ? full : full.mid(colon + 1);
}

// Reads a column of the current row as trimmed text. A column the row set lacks gives an empty
// string instead of failing, so rows with fewer columns still load.
QString text(DataSet& rows, const char* column) {
    const auto* f = rows.findField(QLatin1String(column));
    return f ? f->asString().trimmed() : QString();
}

// An empty or non-numeric cell becomes 0 through toInt, which puts the control at the panel's
// edge.
int number(DataSet& rows, const char* column) {
    return text(rows, column).toInt();
}

} // namespace

// Needs surface_ to exist already, because the dragger that moves controls is built on it. The
// dragger writes each selection into selected_, which the control-menu actions act on, and it
// refits the surface after every drag.
void TpanelStore::buildMenus() {
    designMenu_ = new QMenu(this);
    designMenu_->setObjectName("designMenu");
    controlMenu_ = new QMenu(this);
    controlMenu_->setObjectName("controlMenu");
    dragger_ = new ControlDragger(surface_, viewport(), controlMenu_, this);
    dragger_->selected = [this](QWidget* w) { selected_ = w; };
    dragger_->dragEnded = [this](QWidget*) { fitSurface(); };

    // Each action's object name is its label text, and every handler is passed through
    // kelu::guardedSlot.
    auto add = [](QMenu* menu, const char* label, auto slot) {
        menu->addAction(QLatin1String(label), kelu::guardedSlot(slot))
            ->setObjectName(QLatin1String(label));
    };
    add(designMenu_, "DESIGN", [this] { DesignClick(); });
    add(designMenu_, "RESET", [this] { ResetClick(); });
    add(designMenu_, "INPUTSYSVALUE", [this] { InputSysValueClick(); });
    add(designMenu_, "INSERT", [this] { InsertClick(); });
    add(designMenu_, "SAVE", [this] { SaveClick(); });
    add(designMenu_, "SHOWRESULT", [this] { ShowResultClick(); });
    add(designMenu_, "PARAMETERS DEFINE", [this] { ParametersDefineClick(); });
    add(controlMenu_, "Align", [this] { AlignClick(); });
    add(controlMenu_, "Design", [this] { RedockClick(); });
    add(controlMenu_, "Delete", [this] { DeleteClick(); });
}

// ------------------------------------------------------------ layouts

bool TpanelStore::LoadLayoutFromFile(const QString& path) {
    // The path is kept in filename_, so a later SaveLayoutToFile writes back to the same file.
    filename_ = path;
    return LoadLayout(FromFile);
}

// Refreshes the parameters and captions, clears the existing controls, then lets each row's
// classname choose the Add method that rebuilds the control at its saved cttop and ctleft. It
// returns false when the panel is not ready, the file name is empty, there are no rows, or a
// DataError is thrown.
bool TpanelStore::LoadLayout(int source) {
    if (!ready()) return false;
    try {
        proc_->refreshParameters();
        LoadParamCaptions();
        // This is set before the rows are read, so ResetClick reloads from the table even when
        // this load finds no rows or fails.
        layoutLoaded_ = true;
        // Controls are cleared before the source is checked, so an empty file name or an empty row
        // set leaves the panel empty.
        clearControls();
        DataSet rows;
        if (source == FromFile) {
            if (filename_.isEmpty()) return false;
            rows.loadFromFile(filename_);
        } else {
            rows.setConnection(connect_);
            rows.setCommandText("Select * From SysCustForm where Formname=:FormName and "
                                "parentname=:parentname order by line");
            rows.setParamValue("FormName", proc_->FontName());
            rows.setParamValue("parentname", objectName());
            rows.open();
        }
        if (rows.isEmpty()) return false;
        int height = 0;
        for (rows.first(); !rows.eof(); rows.next()) {
            const QString kind = text(rows, "classname").toLower();
            // Rows whose fieldname matches no parameter of the procedure are skipped, so a stored
            // layout survives a parameter that has gone.
            Param* p = proc_->findParam(text(rows, "fieldname"));
            if (!p) continue;
            const int top = number(rows, "cttop"), left = number(rows, "ctleft");
            if (kind == QLatin1String("twklabel"))
                AddParamLabel(*p, 0, top, left, &rows);
            else if (kind == QLatin1String("twkparmedit"))
                AddParamEdit(*p, 0, top, left, &rows);
            else if (kind == QLatin1String("twkspparcheckbox"))
                AddParamCheckBox(*p, 0, top, left, &rows);
            else if (kind == QLatin1String("twkbitbtn"))
                AddPickButton(*p, 0, top, left, &rows);
            // height becomes this row's top plus the height of the first control in controls().
            // For example, top 40 and a first control 21 pixels high give 61, and height keeps the
            // largest value seen.
            const QList<QWidget*> all = controls();
            if (!all.isEmpty()) height = qMax(height, top + all.first()->height());
        }
        // Adds a 15-pixel margin below the lowest control, and the minimum height stops the layout
        // from shrinking the panel over it.
        resize(width(), height + 15);
        setMinimumHeight(height + 15);
        fitSurface();
        return true;
    } catch (const DataError&) {
        return false;
    }
}

// Runs only in design mode: ends it, then lets ReplaceLayoutRows fill the SysCustForm rows for the
// procedure's FontName and this panel's object name through the callback. line counts from 1 in
// controls() order, which LoadLayout replays through "order by line".
void TpanelStore::SaveToTable() {
    if (!designing_) return;
    LeaveDesignMode();
    designing_ = false;
    if (!ready()) return;
    try {
        ReplaceLayoutRows(*connect_, proc_->FontName(), objectName(), [this](DataSet& rows) {
            int line = 0;
            for (QWidget* w : controls()) {
                rows.append();
                auto set = [&rows](const char* column, const QVariant& v) {
                    rows.fieldByName(QLatin1String(column))->setValue(v);
                };
                set("formname", proc_->FontName());
                set("parentname", objectName());
                set("controlname", w->objectName());
                set("classname", className(w));
                set("ctleft", w->x());
                set("cttop", w->y());
                set("ctwidth", w->width());
                set("ctheight", w->height());
                // A font sized in pixels has no point size to store.
                if (w->font().pointSize() > 0) set("fontsize", w->font().pointSize());
                set("line", ++line);
                // On load, fieldname ties a row back to its parameter. Edits and check boxes store
                // '@' plus their parameterName(), while labels and buttons store their own
                // fieldName().
                QString field;
                if (auto* l = qobject_cast<TWkLabel*>(w)) {
                    set("color", QString::number(l->color()));
                    set("fontcolor", QString::number(l->fontColor()));
                    field = l->fieldName();
                } else if (auto* e = qobject_cast<TWkParmEdit*>(w)) {
                    set("color", QString::number(e->color()));
                    set("fontcolor", QString::number(e->fontColor()));
                    set("password",
                        e->passwordChar().isNull() ? QString() : QString(e->passwordChar()));
                    field = '@' + e->parameterName();
                } else if (auto* x = qobject_cast<TWkSpParcheckbox*>(w)) {
                    set("color", QString::number(x->color()));
                    set("fontcolor", QString::number(x->fontColor()));
                    field = '@' + x->parameterName();
                } else if (auto* b = qobject_cast<TWkbitBtn*>(w)) {
                    set("fontcolor", QString::number(b->fontColor()));
                    field = b->fieldName();
                }
                set("fieldname", field);
                rows.post();
            }
        });
    } catch (...) {
        setPanelColor(savedColor_);
        throw;
    }
    setPanelColor(savedColor_);
}

// Nothing is written without a file name, a procedure and a connection. The cache file is written
// from the connection for the procedure's FontName, not from the controls on screen.
void TpanelStore::SaveLayoutToFile() {
    if (filename_.isEmpty() || !proc_ || !connect_) return;
    WriteLayoutCacheFile(*connect_, proc_->FontName(), filename_);
}

// The table is written first; SaveToTable also ends design mode before the cache file is
// refreshed.
void TpanelStore::SaveLayout() {
    SaveToTable();
    SaveLayoutToFile();
}

// ------------------------------------------------------------ design mode

void TpanelStore::makeDesignable(QWidget* control) {
    // Starts design on a single control, for controls inserted while design mode is already on.
    BeginDesign({control}, *dragger_);
}

// Design mode needs a connection and the administrator password. The current color goes into
// savedColor_ so SaveToTable can restore it after the silver design color.
void TpanelStore::DesignClick() {
    if (!connect_ || !CheckAdminPassword(*connect_)) return;
    savedColor_ = color_;
    designing_ = true;
    BeginDesign(controls(), *dragger_);
    setPanelColor(kColorSilver);
}

void TpanelStore::LeaveDesignMode() {
    // EndDesign gets a function, not a list, so the controls are read only when EndDesign calls
    // it.
    EndDesign([this] { return controls(); }, *dragger_);
}

// If a layout was ever loaded, it reloads from SysCustForm; otherwise it rebuilds the default
// layout through SetActive(true). designing_ stays true either way.
void TpanelStore::ResetClick() {
    if (!designing_) return;
    if (layoutLoaded_) {
        LoadLayout(FromTable);
    } else {
        clearControls();
        SetActive(true);
    }
}

// Throws away the current controls and builds the default layout again, even when a stored layout
// was loaded.
void TpanelStore::InputSysValueClick() {
    if (!designing_) return;
    clearControls();
    SetActive(true);
}

// A name typed without '@' is tried again with it, so "qty" finds "@qty". The new row goes below
// the panel's current height and holds a label and input, an input plus a pick button, or a button
// only.
void TpanelStore::InsertClick() {
    if (!designing_ || !proc_) return;
    Tf_fielddefine dialog(this);
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QString typed = dialog.etFieldName->text().trimmed();
    Param* p = proc_->findParam(typed);
    if (!p && !typed.startsWith('@')) p = proc_->findParam('@' + typed);
    if (!p) return;
    const bool withButton = dialog.RbIlb->isChecked();
    const bool onlyButton = dialog.RbOnb->isChecked();
    // Each control's name is a prefix plus the parameter name without its first character. For
    // "@qty" that gives "lbqty", then "meqty" (or "cbqty" for a boolean), then "btnqty".
    // CheckNewControlNames refuses any name already on the panel.
    const QString n = p->name.mid(1);
    const bool boolean = p->type == FieldType::Boolean;
    QStringList names;
    if (!onlyButton) names << "lb" + n << (boolean ? "cb" : "me") + n;
    if (withButton || onlyButton) names << "btn" + n;
    if (!CheckNewControlNames(p->name, names,
                              [this](const QString& name) { return findControl(name) != nullptr; }))
        return;

    // height() is the panel's height, so the new row starts 2 pixels below its current bottom.
    const int top = height() + 2;
    // Reset so that the height growth below happens only if lastLabel_ is set again during this
    // insert.
    lastLabel_ = nullptr;
    QWidget* input = nullptr;
    if (!onlyButton) {
        TWkLabel* l = AddParamLabel(*p, 0, top, 0, nullptr);
        l->move(0, top);
        makeDesignable(l);
        if (boolean) {
            input = AddParamCheckBox(*p, 0, top, 0, nullptr);
        } else {
            input = AddParamEdit(*p, 0, top, 0, nullptr);
            // The edit is made 17 pixels narrower, the width given to the pick button placed after
            // it.
            input->resize(input->width() - 17, input->height());
        }
        input->move(l->x() + l->width() + 1, top);
        makeDesignable(input);
    }
    if (withButton || onlyButton) {
        lastInput_ = nullptr; // placed below, next to the input
        TWkbitBtn* b = AddPickButton(*p, 0, top, 0, nullptr);
        // With no input (button only), the button sits at the left edge and is 22 pixels high.
        b->move(input ? input->x() + input->width() : 0, top);
        b->resize(17, input ? input->height() : 22);
        makeDesignable(b);
    }
    if (lastLabel_) {
        resize(width(), height() + lastLabel_->height());
        setMinimumHeight(height());
    }
    fitSurface();
}

void TpanelStore::SaveClick() {
    SaveLayout();
}

// Saves first so the rows shown are the ones just written; this also ends design mode.
void TpanelStore::ShowResultClick() {
    if (!designing_ || !proc_) return;
    SaveToTable();
    ShowLayoutRows(this, proc_->FontName(), objectName(), connect_);
}

void TpanelStore::ParametersDefineClick() {
    if (!proc_ || !connect_) return;
    // The captions are screen definitions: editing them asks for the
    // administrator password like the other designers.
    if (!CheckAdminPassword(*connect_)) return;
    TF_sppar dialog(this);
    dialog.SetProc(proc_);
    MessageService::instance().runDialog(dialog);
}

void TpanelStore::AlignClick() {
    // Acts on selected_ as the dragger last reported it.
    Tf_Align::AlignControl(selected_, Tf_Align::FontUse::WholeFont);
}

void TpanelStore::RedockClick() {
    if (selected_) dragger_->redock(selected_);
}

// Deleting an edit or a label also removes its partner and its pick button, named by swapping the
// two-letter prefix, so "meqty" also takes "lbqty" and "btnqty". Check boxes and buttons are
// deleted alone.
void TpanelStore::DeleteClick() {
    if (!designing_ || !selected_) return;
    QStringList companions;
    const QString name = selected_->objectName();
    if (qobject_cast<TWkParmEdit*>(selected_.data()))
        companions << "lb" + name.mid(2) << "btn" + name.mid(2);
    else if (qobject_cast<TWkLabel*>(selected_.data()))
        companions << "me" + name.mid(2) << "btn" + name.mid(2);
    DeleteWithCompanions(
        selected_, companions, [this](const QString& n) { return findControl(n); }, *dragger_);
    // Cleared so that later menu actions do not target the deleted control.
    selected_ = nullptr;
}

} // namespace kelu::client
