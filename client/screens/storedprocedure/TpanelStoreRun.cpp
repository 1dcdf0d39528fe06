// The parameter panel's values, its run and its lookups.
#include "client/foundation/dataset/LookupInto.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/entry/TypedLookup.h"
#include "client/screens/storedprocedure/PanelSupport.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "client/screens/storedprocedure/TWkParmEdit.h"
#include "client/screens/storedprocedure/TpanelStore.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QKeyEvent>
#include <QRegularExpression>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::FieldType;
using kelu::data::Param;
using panel::bare;
using panel::isDate;
using panel::WaitCursor;

// ------------------------------------------------------------ values

void TpanelStore::LoadParamValues() {
    // Copies each parameter's value into its control by name. Index 0 is skipped, as in
    // ExecuteProc.
    if (!proc_) return;
    kelu::data::Params& params = proc_->parameters();
    for (int i = 1; i < params.size(); ++i) {
        const Param& p = params[i];
        const int type = p.value.typeId();
        // A date parameter holding a QDate or QDateTime is written in its edit mask's format; an
        // empty format falls back to plain toString.
        const QString masked =
            isDate(p) && (type == QMetaType::QDate || type == QMetaType::QDateTime)
                ? dateFormat(p.name, {})
                : QString();
        const QString text = p.value.isNull()    ? QString()
                             : !masked.isEmpty() ? p.value.toDateTime().toString(masked)
                                                 : p.value.toString();
        // An empty or blank value leaves the edit's text as it is instead of clearing it.
        if (auto* e = qobject_cast<TWkParmEdit*>(findControl("me" + bare(p.name)));
            e && !text.trimmed().isEmpty())
            e->setText(text);
        // A check box is set from toBool only when the value's text is not empty.
        if (auto* c = qobject_cast<TWkSpParcheckbox*>(findControl("cb" + bare(p.name)));
            c && !text.isEmpty())
            c->setChecked(p.value.toBool());
    }
}

namespace {

// The typed text as a value of the parameter's type, a date first as its
// edit mask writes it; false when it is none.
bool convert(const QString& text, const Param& p, const QString& maskFormat, QVariant* out) {
    const QString t = text.trimmed();
    bool ok = true;
    // Exact parameters stay as text checked by the pattern: "12.50", "-.5" and "1e3" pass, "1,000"
    // fails. An empty text gives a null value and is accepted.
    if (p.exact) {
        // Every digit typed reaches the procedure, which a double would round.
        static const QRegularExpression number(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)");
        *out = t.isEmpty() ? QVariant() : QVariant(t);
        return t.isEmpty() || number.match(t).hasMatch();
    }
    switch (p.type) {
    case FieldType::Integer:
        *out = t.isEmpty() ? QVariant() : QVariant(t.toLongLong(&ok));
        return ok;
    case FieldType::Float:
        *out = t.isEmpty() ? QVariant() : QVariant(t.toDouble(&ok));
        return ok;
    case FieldType::Date:
    case FieldType::DateTime: {
        // An empty text is accepted as null. Otherwise the formats are tried in order, mask first,
        // with an empty mask skipped. A Date parameter keeps only the date part of the first
        // match.
        if (t.isEmpty()) return *out = QVariant(), true;
        for (const QString& f :
             {maskFormat, QStringLiteral("yyyy-MM-dd HH:mm:ss"), QStringLiteral("yyyy-MM-dd"),
              QStringLiteral("yyyy/MM/dd HH:mm:ss"), QStringLiteral("yyyy/MM/dd"),
              QStringLiteral("yyyy-MM-ddTHH:mm:ss")}) {
            if (f.isEmpty()) continue;
            const QDateTime d = QDateTime::fromString(t, f);
            if (d.isValid()) {
                *out = p.type == FieldType::Date ? QVariant(d.date()) : QVariant(d);
                return true;
            }
        }
        return false;
    }
    case FieldType::Time: {
        if (t.isEmpty()) return *out = QVariant(), true;
        // "HH:mm:ss" is tried first, then "HH:mm", so "08:30" parses only with the second.
        const QTime tm = QTime::fromString(t, "HH:mm:ss").isValid()
                             ? QTime::fromString(t, "HH:mm:ss")
                             : QTime::fromString(t, "HH:mm");
        *out = tm;
        return tm.isValid();
    }
    case FieldType::Boolean: {
        // An empty text counts as false; any word outside the two lists fails.
        const QString l = t.toLower();
        if (l == "true" || l == "1" || l == "y") return *out = true, true;
        if (l == "false" || l == "0" || l == "n" || l.isEmpty()) return *out = false, true;
        return false;
    }
    default:
        *out = text;
        return true;
    }
}

// Gives the expected type's name for ExecuteProc's message; types without a case are named as
// text.
QString typeName(FieldType type) {
    switch (type) {
    case FieldType::Integer:
        return QStringLiteral("整數");
    case FieldType::Float:
        return QStringLiteral("數值");
    case FieldType::Date:
        return QStringLiteral("日期");
    case FieldType::DateTime:
        return QStringLiteral("日期時間");
    case FieldType::Time:
        return QStringLiteral("時間");
    case FieldType::Boolean:
        return QStringLiteral("是/否");
    default:
        return QStringLiteral("文字");
    }
}

} // namespace

// Converts every edit first and stops at the first bad one, focusing it, so either all parameters
// are updated or none are. Booleans come from check boxes, and parameters with no control keep
// their current value.
bool TpanelStore::ExecuteProc() {
    if (!ready()) return false;
    WaitCursor wait;
    kelu::data::Params& params = proc_->parameters();
    // All values are checked before any reaches its parameter.
    QList<QPair<int, QVariant>> values;
    for (int i = 1; i < params.size(); ++i) {
        const Param& p = params[i];
        if (p.type == FieldType::Boolean) {
            if (auto* c = qobject_cast<TWkSpParcheckbox*>(findControl("cb" + bare(p.name))))
                values.append({i, c->isChecked()});
            continue;
        }
        auto* e = qobject_cast<TWkParmEdit*>(findControl("me" + bare(p.name)));
        if (!e) continue;
        QVariant v;
        if (!convert(e->text(), p, isDate(p) ? dateFormat(p.name, {}) : QString(), &v)) {
            MessageService::instance().showMessage(
                QStringLiteral("參數 %1 的值「%2」不是有效的%3，請改正後再執行。")
                    .arg(p.name, e->text(), typeName(p.type)),
                MessageService::Warning);
            e->setFocus();
            return false;
        }
        values.append({i, v});
    }
    for (const auto& [i, v] : values)
        params[i].value = v;
    proc_->execProc();
    return true;
}

// ------------------------------------------------------------ lookups

QString TpanelStore::ParseLookupSql(const QString& text) {
    // Fills targets_ and sources_ as parallel lists: targets_[i] names the parameter to fill and
    // sources_[i] the result column to read. PickParamValue and typedLookup both rely on this call
    // before using them.
    const LookupInto lookup = parseLookupInto(text);
    targets_ = lookup.targets;
    sources_ = lookup.sources;
    return lookup.statement;
}

// A date parameter gets a date picker, and the chosen date is written in the edit mask's format,
// else "yyyy-MM-dd". Any other parameter opens its pick SQL in a browser; without pick SQL nothing
// happens.
void TpanelStore::PickParamValue(const QString& parameterName) {
    if (!proc_) return;
    Param* p = proc_->findParam(parameterName);
    if (!p) return;
    WaitCursor wait;
    auto& messages = MessageService::instance();
    if (isDate(*p)) {
        TF_date picker(this);
        if (messages.runDialog(picker) != QDialog::Accepted) return;
        if (auto* e = qobject_cast<TWkParmEdit*>(findControl("me" + bare(p->name))))
            e->setText(picker.SelectedDate.toString(dateFormat(p->name, "yyyy-MM-dd")));
        return;
    }
    const QString sql = pickSql(p->name);
    if (sql.isEmpty()) return;
    TF_sql browser(this);
    browser.SetConnection(connect_);
    browser.SetSqlText(ParseLookupSql(sql));
    if (messages.runDialog(browser) != QDialog::Accepted) return;
    DataSet& result = *browser.q_tmp;
    if (!result.active() || result.isEmpty()) return;
    // The selected row index is 0-based and record numbers here start at 1, so row 0 becomes
    // record 1. With no selection, the data set's current record is used.
    if (const QList<int> rows = browser.selectedRows(); !rows.isEmpty())
        result.setRecNo(rows.first() + 1);
    for (int i = 0; i < targets_.size(); ++i) {
        const QString t = bare(targets_[i]);
        const auto* source = result.fieldByName(sources_[i]);
        // The picked parameter's type decides for every target, so if it is boolean, all targets
        // are written to check boxes.
        if (p->type == FieldType::Boolean) {
            if (auto* c = qobject_cast<TWkSpParcheckbox*>(findControl("cb" + t)))
                c->setChecked(source->asBoolean());
        } else if (auto* e = qobject_cast<TWkParmEdit*>(findControl("me" + t))) {
            e->setText(source->asString().trimmed());
        }
    }
}

// Runs the pick SQL against the typed text through FindTypedValue. When nothing is found the edits
// stay as they are, and targets with no edit or no column are skipped.
void TpanelStore::typedLookup(TWkParmEdit* edit) {
    const Param* p = edit->Parm();
    if (!p || !connect_) return;
    const QString sql = pickSql(p->name);
    if (sql.isEmpty()) return;
    const QString statement = ParseLookupSql(sql);
    const std::unique_ptr<DataSet> found = FindTypedValue(*connect_, statement, edit->text());
    if (!found) return;
    for (int i = 0; i < targets_.size(); ++i) {
        auto* e = qobject_cast<TWkParmEdit*>(findControl("me" + bare(targets_[i])));
        const auto* source = found->findField(sources_[i]);
        if (e && source) e->setText(source->asString());
    }
}

// Moves focus to the next enabled, tab-focusable control in controls() order and wraps at the end.
// A control not in the list has index -1, so focus goes to the first one.
void TpanelStore::focusNext(QWidget* from) {
    QList<QWidget*> order;
    for (QWidget* w : controls())
        if ((w->focusPolicy() & Qt::TabFocus) && w->isEnabled()) order << w;
    if (order.isEmpty()) return;
    order[(order.indexOf(from) + 1) % order.size()]->setFocus(Qt::TabFocusReason);
}

// Only key presses on parameter edits are handled: F9 clicks the edit's "btn" pick button, and
// Enter runs the typed lookup, then moves focus on. Either way the event is still passed to
// QScrollArea::eventFilter.
bool TpanelStore::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress) return QScrollArea::eventFilter(watched, event);
    auto* edit = qobject_cast<TWkParmEdit*>(watched);
    if (!edit) return QScrollArea::eventFilter(watched, event);
    const int key = static_cast<QKeyEvent*>(event)->key();
    kelu::guarded([&] {
        if (key == Qt::Key_F9) {
            if (edit->Parm())
                if (auto* b =
                        qobject_cast<TWkbitBtn*>(findControl("btn" + bare(edit->Parm()->name))))
                    b->click();
        } else if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            {
                // The inner block ends the wait cursor before focus moves to the next control.
                WaitCursor wait;
                typedLookup(edit);
            }
            focusNext(edit);
        }
    });
    return QScrollArea::eventFilter(watched, event);
}

} // namespace kelu::client
