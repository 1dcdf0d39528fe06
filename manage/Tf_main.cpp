/*
 * Builds the tool's main window around an MDI area that hosts every editor. A tools menu opens a
 * new editor on each click, and a system menu holds about and exit. Shared first, prior, next,
 * last, filter and find actions are registered with one action target. Constructing the window
 * makes it the current one for MainWindow() and the host for ShowEditor. Both are held as
 * QPointers, so they read as null once the window is destroyed.
 */
#include "manage/Tf_main.h"

#include "client/foundation/controlpanel/PanelActions.h"
#include "client/foundation/login/Tf_about.h"
#include "client/screens/toolbar/ScreenIcons.h"
#include "manage/ManageSupport.h"
#include "manage/TF_language.h"
#include "manage/form/TF_sqledit.h"
#include "manage/form/Tf_form.h"
#include "manage/menu/TF_menuedit.h"
#include "manage/menu/Tf_menuGroup.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QLabel>
#include <QMdiArea>
#include <QMenuBar>
#include <QPointer>

namespace kelu::manage {

using kelu::client::ScreenIcon;
using kelu::client::TDataSetAction;

namespace {

QPointer<Tf_main>& current() {
    static QPointer<Tf_main> main;
    return main;
}

TDataSetAction* navigation(TDataSetAction::Kind kind, const char* name, const QString& caption,
                           const char* hint, const char* icon, QObject* parent) {
    auto* action = new TDataSetAction(kind, parent);
    action->setObjectName(QLatin1String(name));
    action->setText(caption);
    action->setToolTip(QLatin1String(hint));
    action->setIcon(ScreenIcon(QLatin1String(icon)));
    return action;
}

} // namespace

Tf_main::Tf_main(QWidget* parent) : QMainWindow(parent), area_(new QMdiArea(this)) {
    setObjectName("f_main");
    setWindowTitle(QStringLiteral("Kelu管理台工具"));
    area_->setObjectName("ClientArea");
    setCentralWidget(area_);
    current() = this;
    SetEditorHost(this);

    Tools = menuBar()->addMenu(QStringLiteral("工具選項"));
    Tools->setObjectName("Tools");
    // Each item calls its slot on this window through guardedSlot and is returned so the caller
    // can keep it in the matching member.
    auto item = [this](QMenu* menu, const char* name, const QString& caption,
                       void (Tf_main::*slot)()) {
        QAction* action = menu->addAction(caption);
        action->setObjectName(QLatin1String(name));
        connect(action, &QAction::triggered, this, guardedSlot([this, slot] { (this->*slot)(); }));
        return action;
    };
    Menu = item(Tools, "Menu", QStringLiteral("菜單定義"), &Tf_main::MenuClick);
    Sql = item(Tools, "Sql", QStringLiteral("Sql語句定義"), &Tf_main::SqlClick);
    MenuGroup = item(Tools, "MenuGroup", QStringLiteral("菜單組定義"), &Tf_main::MenuGroupClick);
    Form = item(Tools, "Form", QStringLiteral("窗體定義"), &Tf_main::FormClick);
    language = item(Tools, "language", QStringLiteral("系統字庫"), &Tf_main::languageClick);
    SysTem = menuBar()->addMenu(QStringLiteral("關於系統"));
    SysTem->setObjectName("SysTem");
    About = item(SysTem, "About", QStringLiteral("關於系統"), &Tf_main::AboutClick);
    SysTem->addSeparator()->setObjectName("N1");
    Exit = item(SysTem, "Exit", QStringLiteral("退出系統"), &Tf_main::ExitClick);

    // These four navigation actions are also the ones AddNavigationActions puts on the editors'
    // tool rows.
    target_ = new kelu::client::TDataSetActionTarget(this);
    DataSetFirst = navigation(TDataSetAction::First, "DataSetFirst", QStringLiteral("第一行"),
                              "First", "first", this);
    DataSetPrior = navigation(TDataSetAction::Prior, "DataSetPrior", QStringLiteral("上一行"),
                              "Prior", "prior", this);
    DataSetNext = navigation(TDataSetAction::Next, "DataSetNext", QStringLiteral("下一行"), "Next",
                             "next", this);
    DataSetLast = navigation(TDataSetAction::Last, "DataSetLast", QStringLiteral("末一行"), "Last",
                             "last", this);
    for (TDataSetAction* action : {DataSetFirst, DataSetPrior, DataSetNext, DataSetLast})
        target_->addAction(action);
    Fielteraction = makeFilterAction(this);
    Findaction = makeFindAction(this);
    target_->addAction(Fielteraction);
    target_->addAction(Findaction);
}

// ShowEditor marks every frame delete-on-close, so closing all sub-windows here deletes them.
Tf_main::~Tf_main() {
    // The editors go first: they hold lists on the connection.
    area_->closeAllSubWindows();
}

// Each click builds a new editor; ShowEditor frees it when it is closed.
void Tf_main::MenuClick() {
    ShowEditor(new TF_menuedit);
}

void Tf_main::SqlClick() {
    ShowEditor(new TF_sqledit);
}

void Tf_main::MenuGroupClick() {
    ShowEditor(new Tf_menuGroup);
}

void Tf_main::FormClick() {
    ShowEditor(new Tf_form);
}

void Tf_main::languageClick() {
    ShowEditor(new TF_language);
}

void Tf_main::AboutClick() {
    // The box lives on the stack and is shown modally through the message service.
    kelu::client::Tf_about box(this);
    // The tool's box has no contact address.
    box.Label6()->hide();
    MessageService::instance().runDialog(box);
}

void Tf_main::ExitClick() {
    if (MessageService::instance().askOkCancel(QStringLiteral("一定要退出系統嗎？"),
                                               QStringLiteral("系統提示!")))
        close();
}

Tf_main* MainWindow() {
    return current();
}

} // namespace kelu::manage
