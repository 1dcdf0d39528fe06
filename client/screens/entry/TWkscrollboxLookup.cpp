// The entry box's lookups, keys and picture menu.
#include "client/foundation/dataset/LookupInto.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/controls/TWkdbcheckBox.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/controls/TWkdbimage.h"
#include "client/screens/controls/TWkdbmemo.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/entry/TypedLookup.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QFileDialog>
#include <QKeyEvent>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::Field;
using kelu::data::FieldType;

namespace {

// A missing data set counts as not editing, so callers can pass the picture's data set unchecked.
bool isEditing(const DataSet* ds) {
    return ds && ds->editing();
}

} // namespace

// Scans the SetLookupSqls lines in order and returns the text after the first '=' of the first
// line whose trimmed name matches without regard to case; lines without '=' are skipped. Example:
// for "CustNo" the line " custno =select x from y where z=1" yields "select x from y where z=1",
// with later '=' signs kept and the text untrimmed.
QString TWkscrollbox::lookupText(const QString& fieldName) const {
    if (!lookupList_ || fieldName.isEmpty()) return {};
    for (const QString& line : *lookupList_) {
        const int eq = line.indexOf('=');
        if (eq < 0) continue;
        if (line.left(eq).trimmed().compare(fieldName, Qt::CaseInsensitive) == 0)
            return line.mid(eq + 1);
    }
    return {};
}

// Runs before each lookup writes into fields; an inactive data set, or one already editing, is
// left as it is.
void TWkscrollbox::beginEditing() {
    DataSet* ds = dataSet();
    if (ds && ds->active() && !isEditing(ds)) ds->edit();
}

// Only key presses on controls placed directly on the surface are handled here; every other event
// goes straight to the base filter.
bool TWkscrollbox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QScrollArea::eventFilter(watched, event);
    auto* control = qobject_cast<QWidget*>(watched);
    if (!control || control->parentWidget() != surface_)
        return QScrollArea::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    // F9 takes the data field of an edit, memo or check box and clicks that field's "btn" button,
    // so the key does what the "..." button does; a control of another kind leaves the name empty
    // and nothing is clicked.
    if (key == Qt::Key_F9) {
        WaitCursor wait;
        QString fieldName;
        if (auto* e = qobject_cast<TWkdbedit*>(control)) fieldName = e->dataField();
        if (auto* m = qobject_cast<TWkdbmemo*>(control)) fieldName = m->dataField();
        if (auto* c = qobject_cast<TWkdbcheckBox*>(control)) fieldName = c->dataField();
        if (auto* b = qobject_cast<TWkbitBtn*>(findControl("btn" + fieldName));
            b && !fieldName.isEmpty())
            b->click();
    } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        WaitCursor wait;
        auto* edit = qobject_cast<TWkdbedit*>(control);
        auto* memo = qobject_cast<TWkdbmemo*>(control);
        const QString fieldName = edit ? edit->dataField() : memo ? memo->dataField() : QString();
        // With a lookup text, the typed value is looked up and focus moves on only to an edit;
        // without one, Enter acts as Tab.
        if ((edit || memo) && !lookupText(fieldName).isEmpty()) {
            TypedValueLookup(fieldName, edit ? edit->text() : memo->toPlainText());
            focusNext(control, true);
            // A looked-up value is a code: no line break goes into a memo.
            if (memo) return true;
        } else {
            focusNext(control, false);
        }
    }
    return QScrollArea::eventFilter(watched, event); // the key goes on unchanged
}

// The order is the surface's child order, kept to visible, enabled, tab-focusable widgets. A
// sender not in the list gives indexOf -1, so focus goes to the first; from the last it wraps
// round, e.g. with 4 widgets at index 3, (3+1)%4 = 0. With editsOnly, focus stays put when the
// next widget is not an edit.
void TWkscrollbox::focusNext(QWidget* from, bool editsOnly) {
    QList<QWidget*> order;
    for (QObject* o : surface_->children())
        if (auto* w = qobject_cast<QWidget*>(o))
            if ((w->focusPolicy() & Qt::TabFocus) && w->isVisible() && w->isEnabled()) order << w;
    if (order.isEmpty()) return;
    const int at = order.indexOf(from);
    QWidget* next = order[(at + 1) % order.size()];
    if (editsOnly && !qobject_cast<TWkdbedit*>(next)) return;
    next->setFocus(Qt::TabFocusReason);
}

// Reached from the button named "btn" plus the field; the "de" edit is tried before the "dm" memo.
void TWkscrollbox::buttonClicked(const QString& fieldName) {
    // The field's edit, or its memo when the field is long text.
    if (auto* edit = qobject_cast<TWkdbedit*>(findControl("de" + fieldName)); edit && edit->field())
        FieldLookup(edit->field());
    else if (auto* memo = qobject_cast<TWkdbmemo*>(findControl("dm" + fieldName));
             memo && memo->field())
        FieldLookup(memo->field());
}

// Date and DateTime fields always get the date picker, whatever lookup text they have: a Date
// field takes the picked day, a DateTime field midnight at its start. Any other field needs a
// lookup text for the browser.
void TWkscrollbox::FieldLookup(Field* field) {
    if (!field) return;
    const QString text = lookupText(field->fieldName());
    beginEditing();
    auto& messages = kelu::MessageService::instance();
    if (field->dataType() == FieldType::Date || field->dataType() == FieldType::DateTime) {
        TF_date picker(this);
        if (messages.runDialog(picker) != QDialog::Accepted) return;
        const QDate day = picker.SelectedDate.date();
        if (field->dataType() == FieldType::Date)
            field->setValue(day);
        else
            field->setValue(day.startOfDay());
        return;
    }
    if (text.isEmpty()) return;
    TF_sql browser(this);
    browser.SetConnection(connection_);
    const LookupInto lookup = parseLookupInto(text);
    targets_ = lookup.targets;
    sources_ = lookup.sources;
    // A ':' in the statement marks parameters, which the browser fills from this box's data
    // source; otherwise the browser's query takes the screen query's font name and table name.
    if (lookup.statement.contains(':')) {
        browser.SetMasterSource(dataSource_);
    } else if (auto* q = qobject_cast<TWkADOQuery*>(dataSet())) {
        // The browser's columns carry this screen's captions.
        browser.q_tmp->setFontName(q->FontName());
        browser.q_tmp->setTableName(q->objectName());
    }
    browser.SetSqlText(lookup.statement);
    if (messages.runDialog(browser) != QDialog::Accepted) return;
    DataSet& result = *browser.q_tmp;
    if (!result.active()) return;
    // Grid rows count from 0 and record numbers from 1, so a first selected row of 0 makes record
    // 1 current; with no selection the browser's current record is used.
    if (const QList<int> rows = browser.selectedRows(); !rows.isEmpty())
        result.setRecNo(rows.first() + 1);
    beginEditing();
    DataSet* ds = dataSet();
    // targets_ and sources_ pair by index: each target field takes the value of the source column
    // at the same position.
    for (int i = 0; i < targets_.size(); ++i)
        ds->fieldByName(targets_[i])->setValue(result.fieldByName(sources_[i])->value());
}

void TWkscrollbox::TypedValueLookup(TWkdbedit* edit) {
    if (edit) TypedValueLookup(edit->dataField(), edit->text());
}

// Unlike FieldLookup, fields missing on either side are skipped and null source values do not
// overwrite the record. Nothing happens without a data set, a connection or a found row, and the
// edit starts only once a row is found.
void TWkscrollbox::TypedValueLookup(const QString& fieldName, const QString& typed) {
    DataSet* ds = dataSet();
    if (!ds || !connection_) return;
    const LookupInto lookup = parseLookupInto(lookupText(fieldName));
    targets_ = lookup.targets;
    sources_ = lookup.sources;
    const std::unique_ptr<DataSet> found = FindTypedValue(*connection_, lookup.statement, typed);
    if (!found) return;
    DataSet& q = *found;
    beginEditing();
    for (int i = 0; i < targets_.size(); ++i) {
        Field* target = ds->findField(targets_[i]);
        const Field* source = q.findField(sources_[i]);
        if (target && source && !source->isNull()) target->setValue(source->value());
    }
}

// ------------------------------------------------------------ picture menu

void TWkscrollbox::PictureImport() {
    // Import works only while the picture's record is being edited; otherwise it returns without a
    // message.
    TWkdbimage* picture = selectedPicture_;
    if (!picture || !isEditing(picture->dataSource() ? picture->dataSource()->dataSet() : nullptr))
        return;
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("BMP File (*.bmp)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (kelu::MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QString file = dialog.selectedFiles().value(0);
    if (!file.isEmpty()) picture->LoadFromFile(file);
}

void TWkscrollbox::PictureExport() {
    TWkdbimage* picture = selectedPicture_;
    if (!picture) return;
    QFileDialog dialog(this, QString(), QString(), QStringLiteral("BMP File (*.bmp)"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (kelu::MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QString file = dialog.selectedFiles().value(0);
    // The chosen name always gets ".BMP" appended, so "logo" is written as "logo.BMP"; a failed
    // write is reported, not thrown.
    if (!file.isEmpty() && !picture->SaveToFile(file + ".BMP"))
        kelu::MessageService::instance().showMessage(
            QStringLiteral("無法寫入 %1：請檢查資料夾的權限和磁碟空間。").arg(file + ".BMP"),
            kelu::MessageService::Warning);
}

// Warns when the record is not being edited; the field is cleared only when it holds a picture and
// the user agrees, and the control repaints in every editing case.
void TWkscrollbox::PictureDelete() {
    TWkdbimage* picture = selectedPicture_;
    if (!picture) return;
    auto& messages = kelu::MessageService::instance();
    DataSet* ds = picture->dataSource() ? picture->dataSource()->dataSet() : nullptr;
    if (!isEditing(ds)) {
        messages.showMessage(QStringLiteral("DataSet is Not Dsinsert or Dsedit,Pls Click Edit Or "
                                            "Insert Button Before Delete...... "),
                             kelu::MessageService::Warning);
        return;
    }
    Field* f = picture->field();
    if (f && !f->isNull() && messages.askYesNo(QStringLiteral("Do You Want Delete The Picture?")))
        f->clear();
    picture->update();
}

void TWkscrollbox::PictureReset() {
    // Toggles between stretched and natural size; only the display changes, and the field is left
    // untouched.
    if (TWkdbimage* picture = selectedPicture_) picture->setStretch(!picture->stretch());
}

} // namespace kelu::client
