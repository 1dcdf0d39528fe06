/*
 * Builds a toolbar of dataset actions, one per row of a static table: first, prior, next, last,
 * insert, delete, edit, post, cancel and refresh. setDataSet binds the toolbar to a dataset and
 * re-runs updateButtons whenever that dataset changes state, current row or layout. A press goes
 * through click, which checks that the step is allowed, asks before a delete, runs the action on
 * the dataset and refreshes every button.
 */
#include "manage/DataNavigator.h"

#include "client/screens/toolbar/ScreenIcons.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

namespace kelu::manage {

using kelu::client::TDataSetAction;
using kelu::data::DataSet;

DataNavigator::DataNavigator(QWidget* parent) : QToolBar(parent) {
    setObjectName("DBNavigator");
    static const struct {
        TDataSetAction::Kind kind;
        const char* name;
        const char* icon;
        const char* hint;
    } looks[] = {
        {TDataSetAction::First, "nbFirst", "first", "第一行"},
        {TDataSetAction::Prior, "nbPrior", "prior", "上一行"},
        {TDataSetAction::Next, "nbNext", "next", "下一行"},
        {TDataSetAction::Last, "nbLast", "last", "末一行"},
        {TDataSetAction::Insert, "nbInsert", "insert", "新增"},
        {TDataSetAction::Delete, "nbDelete", "delete", "刪除"},
        {TDataSetAction::Edit, "nbEdit", "edit", "編輯"},
        {TDataSetAction::Post, "nbPost", "save", "保存"},
        {TDataSetAction::Cancel, "nbCancel", "cancel", "放棄"},
        {TDataSetAction::Refresh, "nbRefresh", "refresh", "刷新"},
    };
    // Each action is stored in buttons_ at the index of its kind, and button() and click() look it
    // up there; the triggered slot is wrapped in guardedSlot.
    for (const auto& look : looks) {
        auto* action = new TDataSetAction(look.kind, this);
        action->setObjectName(QLatin1String(look.name));
        action->setIcon(kelu::client::ScreenIcon(QLatin1String(look.icon)));
        action->setText(QString::fromUtf8(look.hint));
        addAction(action);
        buttons_[look.kind] = action;
        connect(action, &QAction::triggered, this,
                guardedSlot([this, kind = look.kind] { click(kind); }));
    }
    updateButtons();
}

// Cuts the links to the previous dataset first, so its signals stop updating these buttons. A null
// dataset leaves the toolbar unbound, and each action is then updated against null.
void DataNavigator::setDataSet(DataSet* dataSet) {
    for (const auto& link : links_)
        disconnect(link);
    links_.clear();
    dataSet_ = dataSet;
    if (dataSet) {
        auto update = [this] { updateButtons(); };
        links_ << connect(dataSet, &DataSet::stateChanged, this, update)
               << connect(dataSet, &DataSet::currentChanged, this, update)
               << connect(dataSet, &DataSet::layoutReset, this, update);
    }
    updateButtons();
}

// Hides every button and then shows the listed ones; a kind listed twice is just shown again.
void DataNavigator::setVisibleButtons(std::initializer_list<Button> buttons) {
    for (QAction* action : buttons_)
        action->setVisible(false);
    for (Button b : buttons)
        buttons_[b]->setVisible(true);
}

// The question is asked only after the allowed check, so a delete that is not possible never asks.
// Choosing Cancel leaves the dataset untouched.
void DataNavigator::click(Button which) {
    DataSet* ds = dataSet_;
    if (!TDataSetAction::allowed(which, ds)) return;
    if (which == TDataSetAction::Delete &&
        !MessageService::instance().askOkCancel(QStringLiteral("刪除當前記錄嗎?")))
        return;
    buttons_[which]->ExecuteTarget(ds);
    updateButtons();
}

// Each action decides its own enabled state from the dataset, which may be null when none is bound
// or the bound one was destroyed.
void DataNavigator::updateButtons() {
    for (TDataSetAction* action : buttons_)
        action->UpdateTarget(dataSet_);
}

} // namespace kelu::manage
