/*
 * Builds the menu bar from the menu queries and checks form rights. BuildTopMenu lays out only the
 * top items of the current Q_menu result. BuildMenus rebuilds the bar at every level: it queries
 * each submenu's children by name, disables items the user has no right to, and leaves out
 * submenus whose name is already above them. CBOldClick switches the mode: while the preparing
 * window shows, it reopens Q_menu for the chosen mode button, rebuilds the menus and reloads the
 * control panel's buttons.
 */
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/MenuShortCut.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QMenu>
#include <QMenuBar>
#include <QPixmap>
#include <QToolBar>

namespace kelu::client {

using kelu::data::DataSet;

namespace {

QIcon iconOf(const kelu::data::Field* image) {
    if (!image || image->isNull()) return {};
    QPixmap pixmap;
    // Image bytes that Qt cannot decode give an empty icon rather than an error.
    return pixmap.loadFromData(image->asBytes()) ? QIcon(pixmap) : QIcon();
}

QString rightTrimmed(const QString& s) {
    // Only trailing whitespace is cut, so leading blanks in a caption are kept; a string of blanks
    // gives an empty string.
    qsizetype end = s.size();
    while (end > 0 && s.at(end - 1).isSpace())
        --end;
    return s.left(end);
}

// The menu bar rebuilt from scratch; the old menus go once the event that
// rebuilt it is over (it may be one of their own).
void clearMenus(QMenuBar* bar) {
    bar->clear();
    for (QMenu* old : bar->findChildren<QMenu*>(Qt::FindDirectChildrenOnly)) {
        // Each old menu is unparented first, so the bar no longer lists it even before its
        // deferred deletion.
        old->setParent(nullptr);
        old->deleteLater();
    }
}

QMenu* addTopItem(QMenuBar* bar, const DataSet& menu) {
    const QString caption = rightTrimmed(menu.fieldByName("caption")->asString());
    auto* item = new QMenu(caption, bar);
    item->setObjectName(rightTrimmed(menu.fieldByName("name")->asString()));
    item->menuAction()->setObjectName(item->objectName());
    item->menuAction()->setToolTip(caption);
    // findField is used for the image column, which may be missing; iconOf gives an empty icon
    // when it is.
    item->setIcon(iconOf(menu.findField("image")));
    item->setToolTipsVisible(true);
    bar->addMenu(item);
    return item;
}

} // namespace

bool HasFormRight(const QString& userCode, const QString& formName) {
    DataSet* q = SysDataModule()->Q_MenuLimit;
    // The shared query is closed, given both values trimmed and reopened on every call; any row in
    // the result grants the right.
    q->close();
    q->setParamValue("usercode", userCode.trimmed());
    q->setParamValue("formname", formName.trimmed());
    q->open();
    return !q->eof();
}

QString GetMenuFormName(int tag) {
    DataSet* q = SysDataModule()->Q_getname;
    q->close();
    q->setParamValue("tag", tag);
    q->open();
    return q->eof() ? QString() : q->fieldByName("formname")->asString().trimmed();
}

void Tmain::BuildTopMenu() {
    clearMenus(mm);
    DataSet* menu = SysDataModule()->Q_menu;
    // An inactive query leaves an empty bar, because, unlike BuildMenus, this method does not open
    // the query.
    if (!menu->active()) return;
    // The loop starts at the current cursor and does not call first(); right after an open, that
    // is the first row.
    for (; !menu->eof(); menu->next())
        addTopItem(mm, *menu);
}

// The menus being built. A submenu whose name is already on the way down to
// it would be built inside itself without end. Names are compared as the
// child lookup compares them, trimmed and in any case.
struct Tmain::MenuBuild {
    QString userCode;
    QStringList path;   // the names from the top item down to the menu in hand
    QStringList cycles; // one line per submenu left out
    bool onPath(const QString& name) const {
        for (const QString& above : path)
            if (above.trimmed().compare(name.trimmed(), Qt::CaseInsensitive) == 0) return true;
        return false;
    }
};

void Tmain::BuildMenus() {
    clearMenus(mm);
    DataSet* menu = SysDataModule()->Q_menu;
    if (!menu->active()) menu->open();
    MenuBuild build;
    build.userCode = SysDataModule()->userCode();
    for (menu->first(); !menu->eof(); menu->next()) {
        QMenu* top = addTopItem(mm, *menu);
        // Each top item starts a fresh path that holds only its own name.
        build.path = QStringList{top->objectName()};
        addSubMenus(top, build);
    }
    styleMenus();
    if (!build.cycles.isEmpty())
        MessageService::instance().showMessage(
            QStringLiteral("菜單定義(Sysmenu)有循環：下列菜單項指回它的上層菜單，沒有建立，"
                           "其他菜單照常建立。請在菜單維護中改正它們的上層菜單名稱(prname)。\n") +
                build.cycles.join('\n'),
            MessageService::Warning);
}

void Tmain::addSubMenus(QMenu* parent, MenuBuild& build) {
    // Each level gets its own query object, so the recursive calls below do not move this level's
    // cursor.
    std::unique_ptr<DataSet> q = CreateMenuQuery();
    q->setParamValue("name", parent->objectName());
    q->open();
    for (q->first(); !q->eof(); q->next()) {
        const QString caption = q->fieldByName("caption")->asString().trimmed();
        const QString name = q->fieldByName("name")->asString().trimmed();
        const int tag = q->fieldByName("tag")->value().toInt();
        // A caption of a single dash makes a separator, and only the row's name is used for it.
        if (caption == "-") {
            parent->addSeparator()->setObjectName(name);
            continue;
        }
        const QIcon icon = iconOf(q->findField("image"));
        if (q->fieldByName("haschild")->asString().trimmed() == "1") {
            // A child whose name is already on the path is recorded as a line of the form "path →
            // name (tag n)" and skipped together with its whole subtree; its siblings are still
            // built.
            if (build.onPath(name)) {
                build.cycles << QStringLiteral("%1 → %2 (tag %3)")
                                    .arg(build.path.join(QStringLiteral(" → ")), name)
                                    .arg(tag);
                continue;
            }
            QMenu* sub = parent->addMenu(icon, caption);
            sub->setObjectName(name);
            sub->setToolTipsVisible(true);
            sub->menuAction()->setObjectName(name);
            sub->menuAction()->setData(tag);
            sub->menuAction()->setToolTip(caption);
            // The name is pushed for the recursive call and popped afterwards, so the path always
            // runs from the top item down to the menu in hand.
            build.path << name;
            addSubMenus(sub, build);
            build.path.removeLast();
            continue;
        }
        QAction* item = parent->addAction(icon, caption);
        item->setObjectName(name);
        item->setData(tag);
        item->setToolTip(caption);
        if (const auto* shortCut = q->findField("shortcut"); shortCut && !shortCut->isNull())
            item->setShortcut(ShortCutToKeySequence(int(shortCut->asInteger())));
        // Items without the right stay visible but disabled. Each item costs one rights query.
        item->setEnabled(HasFormRight(build.userCode, q->fieldByName("formname")->asString()));
        connect(item, &QAction::triggered, this,
                guardedSlot([this, item] { MenuItemClick(item); }));
    }
}

void Tmain::CBOldClick(QAction* button) {
    // Only actions of cb that are not separators are handled.
    if (!button || !cb->actions().contains(button) || button->isSeparator()) return;
    ShowPreparing();
    struct HideWhenDone {
        // HidePreparing runs whenever the method leaves, whether by return or by exception.
        ~HideWhenDone() { HidePreparing(); }
    } hideWhenDone;
    TSysDataModule* module = SysDataModule();
    module->PrepareMenuQuery();
    // The button's objectName is the mode used both for the menu query and for SetMode; its data
    // is the group index passed to loadPanelButtons.
    module->Q_menu->setParamValue("mode", button->objectName());
    module->Q_menu->open();
    SetMode(button->objectName());
    BuildMenus();
    SetGroupIndex(button->data().toInt());
    if (clientHooks().loadPanelButtons) clientHooks().loadPanelButtons(groupIndex_);
    if (pic_) pic_->setWindowTitle(QStringLiteral("系統控制面板-----") + button->text());
}

} // namespace kelu::client
