#pragma once

#include <QAction>
#include <QList>
#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <functional>

class QWidget;

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// The dataset behind the focused data-aware control of the active window,
// or nullptr. Without a focused control the active window itself is asked. A grid or list over a
// DataSetModel answers by itself; other data-aware controls answer through the finders added below.
kelu::data::DataSet* FocusedDataSet();
// Teaches FocusedDataSet another kind of data-aware control: the finder
// returns the dataset of a widget it knows, else nullptr.
using DataSetFinder = std::function<kelu::data::DataSet*(QWidget*)>;
void AddDataSetFinder(DataSetFinder finder);

// One of the ten navigation and editing actions of the shared action list.
// It acts on FocusedDataSet() and is enabled only while that dataset allows
// the step (first and prior away from the first record, post and cancel
// while editing, ...).
class TDataSetAction : public QAction {
    Q_OBJECT
public:
    // Custom: an action of its own class, which decides both itself.
    enum Kind { First, Prior, Next, Last, Refresh, Delete, Insert, Post, Edit, Cancel, Custom };
    Q_ENUM(Kind)

    TDataSetAction(Kind kind, QObject* parent);
    Kind kind() const { return kind_; }
    // Whether the step is possible on this dataset (false for none).
    static bool allowed(Kind kind, kelu::data::DataSet* dataSet);
    virtual void ExecuteTarget(kelu::data::DataSet* dataSet);
    virtual void UpdateTarget(kelu::data::DataSet* dataSet);

protected:
    explicit TDataSetAction(QObject* parent) : TDataSetAction(Custom, parent) {}

private:
    Kind kind_;
};

// Keeps the dataset actions' enabled state in step with the focused control
// and its dataset, and runs them on it.
class TDataSetActionTarget : public QObject {
    Q_OBJECT
public:
    explicit TDataSetActionTarget(QObject* parent = nullptr);
    void addAction(TDataSetAction* action);
    // Looks at the focus again (also called on every focus change).
    void Update();

private:
    void follow(kelu::data::DataSet* dataSet);

    QList<QPointer<TDataSetAction>> actions_;
    QPointer<kelu::data::DataSet> target_;
    QList<QMetaObject::Connection> links_;
};

// Libraries with actions of their own add them to the shared action list
// (and to the target, for dataset actions) when the control panel builds it,
// before its buttons are linked by action name.
using ActionListBuilder = std::function<void(QObject* actionList, TDataSetActionTarget& target)>;
void AddActionListBuilder(ActionListBuilder builder);
void BuildActionList(QObject* actionList, TDataSetActionTarget& target);

// The three programs the control panel starts. Their commands are settings
// (HKEY_CURRENT_CONFIG, key Erp): "CalcCommand", "MemoCommand" and
// "WebAddress"; an empty value means the workstation's calculator, its text
// editor and the built-in start page.
enum class Launcher { Calculator, Notepad, WebAddress };
QString LauncherSetting(Launcher launcher);
// The program and its arguments that the launcher starts now.
QStringList LauncherCommand(Launcher launcher);
// Starts it; a program that cannot be started is reported.
bool RunLauncher(Launcher launcher);

} // namespace kelu::client
