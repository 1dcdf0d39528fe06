/*
 * Connects the data-navigation actions to whichever data set the focused screen shows, and starts
 * the calculator, notepad and web launchers. FocusedDataSet walks from the focus widget up to its
 * window, trying registered finders and then item views backed by a DataSetModel.
 * TDataSetActionTarget repeats that search on each focus change, listens to the found data set's
 * signals and enables each TDataSetAction by the rule in allowed.
 */
#include "client/foundation/controlpanel/PanelActions.h"

#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"
#include "platform/settings/Registry.h"

#include <QAbstractItemView>
#include <QAbstractProxyModel>
#include <QApplication>
#include <QDesktopServices>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <functional>

namespace kelu::client {

using kelu::data::DataSet;

namespace {

// A function-local static, so the list of finders exists before the first AddDataSetFinder call,
// whatever the order of static initialisation.
QList<DataSetFinder>& finders() {
    static QList<DataSetFinder> list;
    return list;
}

DataSet* dataSetOfView(QWidget* widget) {
    auto* view = qobject_cast<QAbstractItemView*>(widget);
    if (!view) return nullptr;
    QAbstractItemModel* model = view->model();
    // Unwraps any chain of proxy models, so a sorted or filtered view still reaches its data set.
    while (auto* proxy = qobject_cast<QAbstractProxyModel*>(model))
        model = proxy->sourceModel();
    auto* dataModel = qobject_cast<kelu::data::DataSetModel*>(model);
    return dataModel ? dataModel->dataSet() : nullptr;
}

const char* const kDefaultWebAddress = "https://www.example.com/";

// The first of the usual programs the workstation has; the first name when
// it has none (starting it then fails and is reported).
QString firstInstalled(const QStringList& candidates) {
    for (const QString& name : candidates)
        if (!QStandardPaths::findExecutable(name).isEmpty()) return name;
    return candidates.first();
}

QString settingName(Launcher launcher) {
    switch (launcher) {
    case Launcher::Calculator:
        return QStringLiteral("CalcCommand");
    case Launcher::Notepad:
        return QStringLiteral("MemoCommand");
    case Launcher::WebAddress:
        break;
    }
    return QStringLiteral("WebAddress");
}

QString resolved(const QString& program) {
    // Absolute paths are kept; a bare name found on PATH becomes its full path; a name not found
    // is returned unchanged, so starting it fails later.
    if (QFileInfo(program).isAbsolute()) return program;
    const QString found = QStandardPaths::findExecutable(program);
    return found.isEmpty() ? program : found;
}

} // namespace

namespace {
QList<ActionListBuilder>& actionListBuilders() {
    static QList<ActionListBuilder> list;
    return list;
}
} // namespace

void AddActionListBuilder(ActionListBuilder builder) {
    actionListBuilders().append(std::move(builder));
}

void BuildActionList(QObject* actionList, TDataSetActionTarget& target) {
    for (const ActionListBuilder& build : actionListBuilders())
        build(actionList, target);
}

void AddDataSetFinder(DataSetFinder finder) {
    finders().append(std::move(finder));
}

DataSet* FocusedDataSet() {
    QWidget* focused = QApplication::focusWidget();
    // A window whose controls are all disabled still has a screen to ask.
    if (!focused) focused = QApplication::activeWindow();
    if (!focused) return nullptr;
    QWidget* window = focused->window();
    // At each widget from the focus up to its window, the registered finders are asked first, in
    // order, and only then the widget as an item view; the first data set found wins. Stopping at
    // the window keeps an owner window's data out of the search.
    for (QWidget* w = focused; w; w = w->parentWidget()) {
        for (const DataSetFinder& find : finders())
            if (DataSet* ds = find(w)) return ds;
        if (DataSet* ds = dataSetOfView(w)) return ds;
        if (w == window) break;
    }
    return nullptr;
}

TDataSetAction::TDataSetAction(Kind kind, QObject* parent) : QAction(parent), kind_(kind) {
    setEnabled(false);
}

bool TDataSetAction::allowed(Kind kind, DataSet* ds) {
    // A null or inactive data set disables every kind; Custom is never enabled by this rule.
    if (!ds || !ds->active()) return false;
    switch (kind) {
    case First:
    case Prior:
        return !ds->bof();
    case Next:
    case Last:
        return !ds->eof();
    case Refresh:
        return true;
    case Delete:
        // bof and eof both true means there is no record to delete.
        return ds->canModify() && !(ds->bof() && ds->eof());
    case Insert:
        return ds->canModify();
    case Post:
    case Cancel:
        return ds->editing();
    case Edit:
        // Edit is offered only when not already editing, while Post and Cancel need an edit in
        // progress.
        return ds->canModify() && !ds->editing();
    case Custom:
        break;
    }
    return false;
}

void TDataSetAction::UpdateTarget(DataSet* ds) {
    setEnabled(allowed(kind_, ds));
}

void TDataSetAction::ExecuteTarget(DataSet* ds) {
    // Checks the rule again, so a trigger never acts on a data set whose state changed after the
    // enabled state was set.
    if (!allowed(kind_, ds)) return;
    switch (kind_) {
    case First:
        ds->first();
        break;
    case Prior:
        ds->prior();
        break;
    case Next:
        ds->next();
        break;
    case Last:
        ds->last();
        break;
    case Refresh:
        ds->requery();
        break;
    case Delete:
        ds->deleteRecord();
        break;
    case Insert:
        ds->insert();
        break;
    case Post:
        ds->post();
        break;
    case Edit:
        ds->edit();
        break;
    case Cancel:
        ds->cancel();
        break;
    case Custom:
        break;
    }
}

TDataSetActionTarget::TDataSetActionTarget(QObject* parent) : QObject(parent) {
    connect(qApp, &QApplication::focusChanged, this,
            guardedSlot(std::bind_front(&TDataSetActionTarget::Update, this)));
}

void TDataSetActionTarget::addAction(TDataSetAction* action) {
    actions_.append(action);
    connect(action, &QAction::triggered, this, kelu::guardedSlot([this, action] {
                // Update before running re-targets to the focused data set and re-checks
                // enablement; the second Update shows the state the operation leaves.
                Update();
                if (action->isEnabled()) action->ExecuteTarget(target_.data());
                Update();
            }));
    action->UpdateTarget(target_.data());
}

void TDataSetActionTarget::Update() {
    follow(FocusedDataSet());
    for (const QPointer<TDataSetAction>& action : actions_)
        if (action) action->UpdateTarget(target_.data());
}

void TDataSetActionTarget::follow(DataSet* ds) {
    // Same target: the existing signal links stay as they are, so no connection is made twice.
    if (ds == target_.data()) return;
    for (const QMetaObject::Connection& link : links_)
        disconnect(link);
    links_.clear();
    target_ = ds;
    if (!ds) return;
    auto refresh = [this] {
        for (const QPointer<TDataSetAction>& action : actions_)
            if (action) action->UpdateTarget(target_.data());
    };
    // State, current-record and layout changes re-evaluate every action without a new focus
    // search; destruction runs a full Update, so the actions move to another data set or are
    // disabled.
    links_ << connect(ds, &DataSet::stateChanged, this, guardedSlot(refresh))
           << connect(ds, &DataSet::currentChanged, this, guardedSlot(refresh))
           << connect(ds, &DataSet::layoutReset, this, guardedSlot(refresh))
           << connect(ds, &QObject::destroyed, this, guardedSlot([this] { Update(); }));
}

QString LauncherSetting(Launcher launcher) {
    return ReadRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, settingName(launcher)).trimmed();
}

QStringList LauncherCommand(Launcher launcher) {
    const QString setting = LauncherSetting(launcher);
    switch (launcher) {
    case Launcher::Calculator:
    case Launcher::Notepad: {
        // The setting is split like a shell line, so "kcalc --x" gives kcalc and --x; an empty
        // setting falls back to the first installed program in the list.
        QStringList command = QProcess::splitCommand(setting);
        if (command.isEmpty())
            command = {launcher == Launcher::Calculator
                           ? firstInstalled({"gnome-calculator", "kcalc", "galculator", "mate-calc",
                                             "qalculate-gtk", "xcalc"})
                           : firstInstalled({"gedit", "gnome-text-editor", "kate", "mousepad",
                                             "pluma", "xed", "leafpad", "xdg-open"})};
        command[0] = resolved(command[0]);
        return command;
    }
    case Launcher::WebAddress:
        break;
    }
    // Web addresses open through xdg-open, with the default address when the setting is empty.
    return {resolved(QStringLiteral("xdg-open")),
            setting.isEmpty() ? QString::fromLatin1(kDefaultWebAddress) : setting};
}

bool RunLauncher(Launcher launcher) {
    const QStringList command = LauncherCommand(launcher);
    if (StartProgram(command.first(), command.mid(1))) return true;
    // Without xdg-open the desktop's own handler may still know the address.
    if (launcher == Launcher::WebAddress && QDesktopServices::openUrl(QUrl(command.last())))
        return true;
    MessageService::instance().showMessage(
        QStringLiteral("無法啟動 %1,請檢查此電腦是否安裝了該程式......")
            .arg(QFileInfo(command.first()).fileName()),
        MessageService::Warning);
    return false;
}

} // namespace kelu::client
