/*
 * Reads the caption rows of a form from Sysfont in the current caption language and puts them on
 * the form's title and on its own controls, matched by object name without regard to case.
 * ApplyFormCaptions goes through formCaptions, which keeps the rows per form name until the shared
 * connection's name or the caption language changes, then applyRows looks up each row's control
 * with findOwned and applyCaption picks where the text goes by captionClassName. The same
 * caption-column choice serves CreateMenuQuery, and ApplySysfontToDataSet uses Sysfont rows to
 * label, lock and hide dataset fields.
 */
#include "client/foundation/captions/Captions.h"

#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/gui/MessageService.h"

#include <QAbstractButton>
#include <QAction>
#include <QGroupBox>
#include <QHash>
#include <QLabel>
#include <QMdiArea>
#include <QStackedWidget>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <vector>

namespace kelu::client {

using kelu::data::DataSet;

namespace {

// Picks the select-list expression for the current language. Each expression is aliased to one
// column name, so readers never depend on the language: Simplified reads "SimpCap as
// FieldCaption", and English shows the field name itself as the caption.
QString captionColumn(const char* traditional, const char* simplified, const char* english) {
    switch (currentCaptionLanguage()) {
    case CaptionLanguage::Simplified:
        return QLatin1String(simplified);
    case CaptionLanguage::English:
        return QLatin1String(english);
    case CaptionLanguage::Traditional:
        break;
    }
    // Traditional breaks out of the switch and lands here.
    return QLatin1String(traditional);
}

// A QTabWidget keeps its pages in an internal QStackedWidget, so a page's parent is that stack and
// the stack's parent is the tab widget. indexOf confirms the widget really is a tab, not just a
// child of some other stack; otherwise the result is null.
QTabWidget* tabWidgetOfPage(const QWidget* page) {
    auto* stack = qobject_cast<QStackedWidget*>(page->parentWidget());
    if (!stack) return nullptr;
    auto* tabs = qobject_cast<QTabWidget*>(stack->parentWidget());
    return tabs && tabs->indexOf(const_cast<QWidget*>(page)) >= 0 ? tabs : nullptr;
}

// The controls a form owns: its descendants, but not those of other windows
// living inside it (MDI children, stay-on-top screens, dialogs).
void collectOwned(QObject* parent, QList<QObject*>& out) {
    // Depth-first, with a parent listed before its children. A skipped window or MDI area drops
    // its whole subtree, so their controls never take this form's captions.
    for (QObject* child : parent->children()) {
        if (auto* w = qobject_cast<QWidget*>(child)) {
            if (w->isWindow() || qobject_cast<QMdiArea*>(w)) continue;
        }
        out.append(child);
        collectOwned(child, out);
    }
}

// Rebuilds the owned list on every call, so applyRows costs rows times controls. With duplicate
// names, the first in depth-first order wins.
QObject* findOwned(QWidget* form, const QString& name) {
    QList<QObject*> owned;
    collectOwned(form, owned);
    for (QObject* o : owned)
        if (o->objectName().compare(name, Qt::CaseInsensitive) == 0) return o;
    return nullptr;
}

void applyCaption(QObject* control, const QString& caption) {
    const QString kind = captionClassName(control);
    // An empty kind means the caption rule leaves the control alone.
    if (kind.isEmpty()) return;
    const bool withHint =
        kind == "TToolButton" || kind == "TButton" || kind == "TCheckBox" || kind == "TRadioButton";
    // An action gets its text here and never reaches the widget branches. It gets a tooltip only
    // when it counts as a tool button.
    if (auto* action = qobject_cast<QAction*>(control)) {
        action->setText(caption);
        if (withHint) action->setToolTip(caption);
        return;
    }
    auto* widget = qobject_cast<QWidget*>(control);
    if (!widget) return;
    // A tab page's caption goes to its tab's text. A page outside a tab widget takes nothing.
    if (kind == "TTabSheet") {
        if (QTabWidget* tabs = tabWidgetOfPage(widget))
            tabs->setTabText(tabs->indexOf(widget), caption);
        return;
    }
    // A tool button's default action also gets the text and tooltip, and the button's own property
    // is still set below.
    if (auto* tool = qobject_cast<QToolButton*>(widget); tool && tool->defaultAction()) {
        tool->defaultAction()->setText(caption);
        tool->defaultAction()->setToolTip(caption);
    }
    const QMetaObject* meta = widget->metaObject();
    // Tried in order: a custom "Caption" property, which takes a list of lines ("A\nB" becomes
    // {"A","B"}), then "text" (labels, buttons), then a group box title, and finally a dynamic
    // property.
    if (meta->indexOfProperty("Caption") >= 0)
        widget->setProperty("Caption", caption.split(u'\n')); // drawn in lines of its own
    else if (meta->indexOfProperty("text") >= 0)
        widget->setProperty("text", caption);
    else if (auto* group = qobject_cast<QGroupBox*>(widget))
        group->setTitle(caption);
    else
        widget->setProperty("caption", caption); // a plain panel has nowhere to show it
    // Only the four button kinds get the caption as a tooltip.
    if (withHint) widget->setToolTip(caption);
}

struct CaptionRow {
    QString name; // lower-cased: controls and keys are matched without regard to case
    QString caption;
};
using CaptionRows = std::vector<CaptionRow>;

// Runs the query on every call without the cache, and query errors propagate. Names are trimmed
// and lower-cased, captions only trimmed.
CaptionRows readCaptions(kelu::data::Connection& connection, const QString& formName) {
    DataSet q;
    q.setConnection(&connection);
    q.setCommandText(
        "Select FieldName," +
        captionColumn("FieldCaption", "SimpCap as FieldCaption", "FieldName as FieldCaption") +
        " From Sysfont  where formname=:formname");
    q.setParamValue("formname", formName);
    q.open();
    // The whole result is pulled before walking it, so the count passed to reserve covers every
    // row.
    q.fetchAll();
    CaptionRows rows;
    rows.reserve(std::size_t(q.fetchedCount()));
    const kelu::data::Field* name = q.fieldByName("fieldname");
    const kelu::data::Field* caption = q.fieldByName("fieldcaption");
    for (q.first(); !q.eof(); q.next())
        rows.push_back({name->asString().trimmed().toLower(), caption->asString().trimmed()});
    return rows;
}

// The captions of the program's own forms, read once per open of the shared
// connection and caption language. On SQL Server a statement run while a
// large result is still arriving would first make the connection take all
// of it, so the screens read theirs before their rows come, and status texts
// shown as rows arrive read none.
struct CaptionCache {
    // The name of the shared connection the kept rows came from. A different name means the
    // connection was reopened, and every kept form is dropped.
    QString connection;
    CaptionLanguage language = CaptionLanguage::Traditional;
    QHash<QString, CaptionRows> forms;
};

// A function-local static: one cache for the process, created on first use.
CaptionCache& captionCache() {
    static CaptionCache cache;
    return cache;
}

// Switching language, for example from English to Simplified, clears all kept forms, and the next
// request rereads from Sysfont. Keys are the form names as given, compared with case, so "F_X" and
// "f_x" are kept apart. The result is returned by value.
CaptionRows formCaptions(const QString& formName) {
    kelu::data::Connection& connection = SysConnect();
    CaptionCache& cache = captionCache();
    if (cache.connection != connection.connectionName() ||
        cache.language != currentCaptionLanguage()) {
        cache.forms.clear();
        cache.connection = connection.connectionName();
        cache.language = currentCaptionLanguage();
    }
    auto it = cache.forms.constFind(formName);
    if (it == cache.forms.constEnd())
        it = cache.forms.insert(formName, readCaptions(connection, formName));
    return *it;
}

// A row naming the form sets the window title, and findOwned is still tried for it, so a child
// with that name takes the caption too.
void applyRows(QWidget* form, const QString& formName, const CaptionRows& rows) {
    const QString formKey = formName.trimmed().toLower();
    for (const CaptionRow& row : rows) {
        if (row.name == formKey) form->setWindowTitle(row.caption);
        if (QObject* control = findOwned(form, row.name)) applyCaption(control, row.caption);
    }
}

} // namespace

// A declared "captionClass" wins over everything below, actions included.
QString captionClassName(const QObject* control) {
    if (!control) return {};
    const QVariant declared = control->property("captionClass");
    if (declared.isValid()) return declared.toString();
    if (auto* action = qobject_cast<const QAction*>(control)) {
        // An action stands for a tool button when a toolbar shows it.
        for (QObject* o : action->associatedObjects())
            if (qobject_cast<QToolBar*>(o) || qobject_cast<QToolButton*>(o))
                return QStringLiteral("TToolButton");
        // An action that no toolbar or tool button shows takes no caption.
        return {};
    }
    // An exact class-name match: subclasses fall through to empty.
    const QString cls = QLatin1String(control->metaObject()->className());
    if (cls == "QToolButton") return QStringLiteral("TToolButton");
    if (cls == "QPushButton") return QStringLiteral("TButton");
    if (cls == "QCheckBox") return QStringLiteral("TCheckBox");
    if (cls == "QRadioButton") return QStringLiteral("TRadioButton");
    if (cls == "QLabel") return QStringLiteral("TLabel");
    if (cls == "QFrame") return QStringLiteral("TPanel");
    // A plain QWidget counts only when it is a tab page.
    if (cls == "QWidget") {
        auto* w = qobject_cast<const QWidget*>(control);
        if (w && tabWidgetOfPage(w)) return QStringLiteral("TTabSheet");
    }
    return {};
}

// Uses SysConnect without checking HasSysConnection first. The rows are matched on both the form
// name and the dataset's table.
void ApplySysfontToDataSet(DataSet& query, const QString& formName) {
    DataSet font;
    font.setConnection(&SysConnect());
    font.setCommandText("select * from Sysfont where formname=:formname and tablename=:tablename");
    font.setParamValue("formname", formName);
    font.setParamValue("tablename", GetSqlTableName(query));
    OpenOrExecute(font);
    // When OpenOrExecute leaves the query inactive, the fields keep their settings.
    if (!font.active()) return;
    for (font.first(); !font.eof(); font.next()) {
        const QString name = font.fieldByName("fieldname")->asString().trimmed();
        kelu::data::Field* f = query.findField(name);
        if (!f) {
            MessageService::instance().showMessage(QStringLiteral("字段名稱:") + name +
                                                       QStringLiteral("錯誤......"),
                                                   MessageService::Warning);
            continue;
        }
        f->setDisplayLabel(font.fieldByName("fieldcaption")->asString().trimmed());
        const QString readOnly = font.fieldByName("readonly")->asString().trimmed();
        const QString hidden = font.fieldByName("visible")->asString().trimmed();
        // Only "Y" or "y" locks a field. Any other value, empty included, clears read-only
        // explicitly.
        f->setReadOnly(readOnly == "Y" || readOnly == "y");
        // The visible column hides on "Y"/"y": "y" gives setVisible(false), while "N" or empty
        // shows the field.
        f->setVisible(!(hidden == "Y" || hidden == "y"));
    }
}

// The cached path: without a shared connection the form keeps its own texts.
void ApplyFormCaptions(QWidget* form, const QString& formName) {
    if (!HasSysConnection() || !form) return;
    applyRows(form, formName, formCaptions(formName));
}

// An explicit connection skips the cache and queries on every call.
void ApplyFormCaptions(QWidget* form, const QString& formName, kelu::data::Connection& connection) {
    if (!form) return;
    applyRows(form, formName, readCaptions(connection, formName));
}

QString GetFieldCaption(const QString& formName, const QString& fieldName) {
    if (!HasSysConnection()) return {};
    const QString key = fieldName.trimmed().toLower();
    // The first row with that name wins.
    for (const CaptionRow& row : formCaptions(formName))
        if (row.name == key) return row.caption;
    return {};
}

// Fills the cache and discards the rows, so later reads of these forms issue no query.
void PreloadCaptions(std::initializer_list<const char*> formNames) {
    if (!HasSysConnection()) return;
    for (const char* name : formNames)
        formCaptions(QLatin1String(name));
}

// Keeps the connection and language stamp; only the kept rows go, and each form is read again on
// its next use.
void ForgetCaptions() {
    captionCache().forms.clear();
}

// The language is fixed when the query is built. The caller sets the "name" parameter and opens
// it.
std::unique_ptr<DataSet> CreateMenuQuery() {
    auto q = std::make_unique<DataSet>();
    q->setConnection(&SysConnect());
    q->setCommandText("select tag,prname,name," +
                      captionColumn("caption", "simpcap caption", "name caption") +
                      ",height,formname,haschild,image,shortcut from Sysmenu where "
                      "prname=:name order by height");
    return q;
}

} // namespace kelu::client
