/*
 * Harvests the shown texts of an owner form's controls into a caption table. Setting active runs
 * harvest once per instance. harvest resolves the configured table through the connection and
 * opens that table's rows for the form. It then walks the owner's non-window descendants and, for
 * each named control with text, updates or appends its row and writes it back at once.
 */
#include "client/foundation/captions/TWkChiComp.h"

#include "client/foundation/captions/Captions.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <QAbstractButton>
#include <QAction>
#include <QLabel>
#include <QStackedWidget>
#include <QTabWidget>
#include <QWidget>

namespace kelu::client {

using kelu::data::DataSet;

namespace {

// Skips only windows, not MDI areas, unlike the walk used when applying captions.
void collect(QObject* parent, QList<QObject*>& out) {
    for (QObject* child : parent->children()) {
        if (auto* w = qobject_cast<QWidget*>(child); w && w->isWindow()) continue;
        out.append(child);
        collect(child, out);
    }
}

// Colour buttons, known by declared class or class-name suffix, give their "text" property first.
// Tab pages give their tab text. Other caption classes give "text", except TPanel, which yields
// nothing.
QString harvestedText(QObject* o) {
    const QString cls = captionClassName(o);
    const QString declared = o->property("captionClass").toString();
    const bool colorButton =
        declared == "TWkColorButton" ||
        QLatin1String(o->metaObject()->className()).endsWith(QLatin1String("TWkColorButton"));
    if (colorButton) return o->property("text").toString();
    if (cls == "TTabSheet") {
        auto* page = qobject_cast<QWidget*>(o);
        auto* tabs = qobject_cast<QTabWidget*>(page->parentWidget()->parentWidget());
        return tabs ? tabs->tabText(tabs->indexOf(page)) : QString();
    }
    if (cls == "TLabel" || cls == "TToolButton" || cls == "TButton" || cls == "TCheckBox" ||
        cls == "TRadioButton")
        return o->property("text").toString();
    return {};
}

} // namespace

TWkChiComp::TWkChiComp(QObject* owner) : QObject(owner) {
    setObjectName("WkChiComp");
    // Taken once, so a later rename of the owner is not followed.
    if (owner) formname_ = owner->objectName();
}

void TWkChiComp::setActive(bool active) {
    active_ = active;
    // harvested_ is set only at the end of harvest, so an early return or an exception lets a
    // later activation try again.
    if (active_ && !harvested_) harvest();
}

void TWkChiComp::harvest() {
    if (!connect_ || !parent()) return;
    // The table name is a setting: it must name a table of the database.
    const QString table = connect_->canonicalTable(fontname_);
    if (table.isEmpty())
        throw kelu::data::DataError(
            QStringLiteral("資料庫中沒有標題資料表「%1」：請檢查畫面定義。").arg(fontname_));
    DataSet rows;
    rows.setConnection(connect_);
    // The table name cannot be a parameter, so it is quoted by the connection's dialect.
    rows.setCommandText("select * from " + connect_->dialect().quoteIdentifier(table) +
                        " where formname=:formname");
    rows.setParamValue("formname", formname_);
    rows.setUpdateTable(table);
    rows.open();

    QList<QObject*> owned;
    collect(parent(), owned);
    for (QObject* o : owned) {
        const QString text = harvestedText(o);
        if (text.isEmpty() || o->objectName().isEmpty()) continue;
        // Matched on fieldname, trimmed and ignoring case. A new row also gets the object name as
        // its tablename.
        if (rows.locate("fieldname", o->objectName(),
                        kelu::data::LocateCaseInsensitive | kelu::data::LocateTrimmed)) {
            rows.edit();
        } else {
            rows.append();
            rows.fieldByName("formname")->setValue(formname_);
            rows.fieldByName("fieldname")->setValue(o->objectName());
            rows.fieldByName("tablename")->setValue(o->objectName());
        }
        rows.fieldByName("fieldcaption")->setValue(text);
        rows.post();
        // Each row is written to the database as soon as it is posted.
        rows.updateBatch();
    }
    harvested_ = true;
}

} // namespace kelu::client
