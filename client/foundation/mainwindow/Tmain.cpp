/*
 * Builds the client's main MDI window: the menu bar, the top mode toolbar cb, the bottom toolbar
 * with its buttons and the window switcher, a five-panel status bar and a one-second clock. The
 * constructor records the window as the process-wide instance and as the form that errors are
 * reported against. InitSystem must run after construction: it connects the database, checks the
 * version, opens the menu and form queries, builds the top menus and starts the clock. Closing
 * asks the user first, then closes every other top-level window and every MDI screen, and accepts
 * only if all of them went.
 */
#include "client/foundation/mainwindow/Tmain.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/captions/FormatConvert.h"
#include "client/foundation/captions/Tf_Arear.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/startup/ErrorLog.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenuBar>
#include <QPointer>
#include <QStatusBar>
#include <QStyle>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

namespace kelu::client {

namespace {

// The QPointer goes null by itself when the window is destroyed, so instance() never returns a
// dangling pointer.
QPointer<Tmain>& mainInstance() {
    static QPointer<Tmain> main;
    return main;
}

const QString kProgramTitle = QStringLiteral("Erp管理系統");

} // namespace

// dropDown is emitted before the base class opens the list, so LbformDropDown has already refilled
// the items that the popup then shows.
void TWindowSwitcher::showPopup() {
    emit dropDown();
    QComboBox::showPopup();
}

Tmain::Tmain(QWidget* parent)
    : QMainWindow(parent), mm(new QMenuBar(this)), cb(new QToolBar(this)),
      ToolBar1(new QToolBar(this)), Lbform(new TWindowSwitcher), mdiArea(new QMdiArea(this)),
      clock(new QTimer(this)) {
    setObjectName("main");
    setWindowTitle(kProgramTitle);
    setFont(MingFont(13));
    mainInstance() = this;
    // FormCreate: this window answers for errors until a screen is created.
    RegisterErrorForm(this);
    InstallClientExceptionHook();

    mm->setObjectName("mm");
    setMenuBar(mm);
    styleMenus();

    cb->setObjectName("cb");
    cb->setMovable(false);
    cb->setFloatable(false);
    cb->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    cb->setFont(MingFont(16));
    cb->setStyleSheet("QToolBar#cb { border-top: 1px solid #a0a0a0; border-bottom: 1px solid "
                      "#a0a0a0; } QToolBar#cb QToolButton { min-width: 100px; color: #800080; }");
    addToolBar(Qt::TopToolBarArea, cb);
    // bind_front binds this, so the QAction that triggered arrives as CBOldClick's argument.
    connect(cb, &QToolBar::actionTriggered, this,
            guardedSlot(std::bind_front(&Tmain::CBOldClick, this)));

    mdiArea->setObjectName("mdiArea");
    mdiArea->setBackground(QColor(0x80, 0x80, 0x80));
    setCentralWidget(mdiArea);

    buildToolBar();
    buildStatusBar();

    clock->setObjectName("clock");
    // The clock is not started here: InitSystem starts it after filling the time once, and
    // closeEvent stops it.
    clock->setInterval(1000);
    connect(clock, &QTimer::timeout, this, guardedSlot(std::bind_front(&Tmain::AppIdle, this)));
    resize(1024, 720);
}

Tmain::~Tmain() {
    // The shared pointer is cleared only while it still names this window, so a Tmain registered
    // later is kept.
    if (mainInstance() == this) mainInstance() = nullptr;
}

Tmain* Tmain::instance() {
    return mainInstance().data();
}

void Tmain::buildToolBar() {
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setMovable(false);
    ToolBar1->setFloatable(false);
    ToolBar1->setIconSize(QSize(20, 20));
    ToolBar1->setStyleSheet("QToolBar#ToolBar1 { background-color: #c0c0c0; spacing: 2px; }"
                            " QToolButton { min-width: 36px; }");
    addToolBar(Qt::BottomToolBarArea, ToolBar1);

    struct Button {
        const char* name;
        QStyle::StandardPixmap icon;
        const char* hint;
    };
    // Buttons the control panel's actions drive stay disabled until it binds them.
    const Button buttons[] = {
        {"tbinter", QStyle::SP_DriveNetIcon, "網際網路"},
        {"tbcalc", QStyle::SP_ComputerIcon, "計算器"},
        {"tbmemo", QStyle::SP_FileIcon, "記事本"},
        {"ToolButton6", QStyle::SP_FileDialogDetailedView, "區域變數設定"},
        {"ToolButton2", QStyle::SP_FileDialogListView, "欄位標題"},
        {nullptr, QStyle::SP_CustomBase, nullptr},
        {"ToolButton1", QStyle::SP_FileDialogContentsView, "查找"},
        {"ToolButton5", QStyle::SP_FileDialogInfoView, "過濾"},
        {"ToolButton7", QStyle::SP_DialogSaveButton, "匯出Excel"},
        {"ToolButton4", QStyle::SP_FileDialogNewFolder, "明細資料"},
        {"ToolButton8", QStyle::SP_FileDialogToParent, "自定義欄位"},
        {"ToolButton3", QStyle::SP_DesktopIcon, "控制面板設計"},
        {"Tbhelp", QStyle::SP_DialogHelpButton, "說明"},
    };
    // An entry with a null name adds a separator. Every button starts disabled, and bindToolButton
    // later gives a button an action and its enabled state.
    for (const Button& b : buttons) {
        if (!b.name) {
            ToolBar1->addSeparator();
            continue;
        }
        auto* button = new QToolButton;
        button->setObjectName(QLatin1String(b.name));
        button->setIcon(style()->standardIcon(b.icon));
        button->setToolTip(QString::fromUtf8(b.hint));
        button->setAutoRaise(true);
        button->setEnabled(false);
        ToolBar1->addWidget(button);
    }
    // The buttons are found by objectName, so these names must match the table above; a name
    // missing from the table leaves the pointer null. ToolButton6 is enabled here, while
    // ToolButton3 is connected but stays disabled.
    auto* regional = ToolBar1->findChild<QToolButton*>("ToolButton6");
    regional->setEnabled(true);
    connect(regional, &QToolButton::clicked, this,
            guardedSlot(std::bind_front(&Tmain::ToolButton6Click, this)));
    auto* designer = ToolBar1->findChild<QToolButton*>("ToolButton3");
    connect(designer, &QToolButton::clicked, this,
            guardedSlot(std::bind_front(&Tmain::ToolButton3Click, this)));

    Lbform->setObjectName("Lbform");
    Lbform->setFixedWidth(145);
    Lbform->setToolTip(QStringLiteral("窗體切換器"));
    // The list keeps its info colour; the chosen item is dark on light so
    // that it reads in every style.
    Lbform->setStyleSheet(
        QStringLiteral("QComboBox { background-color: %1; color: black; }"
                       " QComboBox QAbstractItemView { background-color: %1; color: black;"
                       " selection-background-color: #000080; selection-color: white; }")
            .arg(clInfoBk.name()));
    // The switcher starts with a single placeholder item; LbformDropDown replaces the whole list
    // each time the list opens.
    Lbform->addItem(QStringLiteral("系統控制面板"));
    ToolBar1->addWidget(Lbform);
    connect(Lbform, &TWindowSwitcher::dropDown, this,
            guardedSlot(std::bind_front(&Tmain::LbformDropDown, this)));
    // activated fires only when the user picks an item, not on the setCurrentIndex call in
    // LbformDropDown.
    connect(Lbform, &QComboBox::activated, this,
            guardedSlot(std::bind_front(&Tmain::LbformChange, this)));
}

void Tmain::buildStatusBar() {
    QStatusBar* bar = statusBar();
    bar->setObjectName("StatusBar");
    bar->setSizeGripEnabled(true);
    // Red type on the bar; the panels sunken as the old themed bar drew them.
    bar->setStyleSheet("QStatusBar::item { border: none; }"
                       " QLabel { color: #e00000; border: 1px solid #a0a0a0;"
                       " border-right-color: #ffffff; border-bottom-color: #ffffff;"
                       " padding: 1px 6px; }");
    // A width of 0 marks the stretching panel: panel 4, the record count, gets stretch 1 and takes
    // the rest of the bar, while the others keep at least their width. Panels 2 and 3 start empty,
    // and AppIdle later writes the time into panel 2.
    const int widths[] = {150, 68, 140, 300, 0};
    const QString texts[] = {QStringLiteral("登陸人員:"),
                             QStringLiteral("當前時間:"),
                             {},
                             {},
                             QStringLiteral("當前記錄數:")};
    for (int i = 0; i < 5; ++i) {
        auto* panel = new QLabel(texts[i]);
        panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
        panel->setFont(MingFont(15));
        if (widths[i] > 0) panel->setMinimumWidth(widths[i]);
        bar->addWidget(panel, widths[i] > 0 ? 0 : 1);
        panels_.append(panel);
    }
}

void Tmain::styleMenus() {
    // The menu look: faded blue disabled items, money-green selection with a red
    // border and maroon text, navy separators.
    mm->setStyleSheet(
        QStringLiteral(
            "QMenuBar { background-color: palette(window); }"
            " QMenuBar::item:selected { background-color: %1; color: #800000; border: 1px solid "
            "red; }"
            " QMenu { background-color: #ffffff; border: 1px solid #808080; }"
            " QMenu::icon { background-color: #a6caf0; }"
            " QMenu::item { padding: 4px 28px 4px 28px; }"
            " QMenu::item:selected { background-color: %1; color: #800000; border: 1px solid red; }"
            // Blue, faded so that it does not read as a live item.
            " QMenu::item:disabled { color: rgba(0, 0, 255, 120); }"
            " QMenu::separator { height: 1px; background: #000080; margin: 3px 6px; }")
            .arg(clMoneyGreen.name()));
}

QLabel* Tmain::StatusPanel(int index) const {
    // panels_ holds the panels in bar order, so an index is a panel number; QList::value returns
    // nullptr for an index outside 0-4.
    return panels_.value(index);
}

void Tmain::ShowRecordCount(int count) {
    // Indexes panels_ directly, so buildStatusBar must have run first, as the constructor ensures.
    // Example: a caption X and a count of 12 give "X 12".
    panels_[4]->setText(GetFieldCaption("fmain", "panel4") + " " + QString::number(count));
}

void Tmain::AppIdle() {
    // The regional symbols are read again on every tick, so a change to them shows within a
    // second.
    const DateTimeSymbols symbols = DateTimeSymbols::regional();
    panels_[2]->setText(formatDateTime(QDateTime::currentDateTime(),
                                       symbols.shortDate + " " + symbols.longTime, symbols));
}

bool Tmain::InitSystem() {
    // The mode toolbar is hidden for the start-up; nothing in this method shows it again.
    cb->hide();
    TSysDataModule* module = SysDataModule();
    // A missing module or a failed connection returns before any panel, menu or query is touched.
    if (!module || !module->ConnectDatabase()) return false;
    // The design texts stand where the caption table holds none.
    for (int i : {0, 1})
        if (const QString caption = GetFieldCaption("fmain", QStringLiteral("panel%1").arg(i));
            !caption.isEmpty())
            panels_[i]->setText(caption);
    ShowRecordCount(0);

    // When the system-information result has no row, the version is empty and is checked by
    // IsSameVersion like any other value.
    const QString version = module->Q_SysInf->eof()
                                ? QString()
                                : module->Q_SysInf->fieldByName("version")->asString().trimmed();
    // On a version mismatch the updater next to the executable is started, and the application is
    // told to terminate whether or not the updater started.
    if (!IsSameVersion(version)) {
        const QString updater = GetExeDir() + "/update";
        if (!StartProgram(updater))
            MessageService::instance().showMessage(
                QStringLiteral("資料庫版本已經更新,但無法啟動更新程式 %1,請聯絡系統管理員......")
                    .arg(updater),
                MessageService::Critical, kProgramTitle);
        TerminateApplication();
        return false;
    }

    // The menu query gets the Mode of the current menu-group row, or a null value when there is
    // none, before it opens. q_form is closed and reopened so that findFormType reads fresh rows.
    module->PrepareMenuQuery();
    module->Q_menu->setParamValue("mode", module->q_menugroup->eof()
                                              ? QVariant()
                                              : module->q_menugroup->fieldByName("Mode")->value());
    module->Q_menu->open();
    module->q_form->close();
    module->q_form->open();
    BuildTopMenu();
    // The clock panel is filled at once rather than waiting a second for the first tick.
    AppIdle();
    clock->start();
    ApplyFormCaptions(this, "fMain");
    return true;
}

void Tmain::bindToolButton(const QString& name, QAction* action) {
    // A name with no matching button is ignored.
    if (auto* button = ToolBar1->findChild<QToolButton*>(name)) {
        button->setDefaultAction(action);
        button->setEnabled(action->isEnabled());
    }
}

void Tmain::ToolButton6Click() {
    // The dialog lives on the stack and is destroyed when this method returns.
    Tf_Arear dialog(this);
    MessageService::instance().runDialog(dialog);
}

void Tmain::ToolButton3Click() {
    // Nothing happens when no designer hook is installed.
    if (!clientHooks().openPanelDesigner) return;
    // The active screen is closed first unless that screen is the control panel itself.
    if (QMdiSubWindow* active = mdiArea->activeSubWindow();
        active && active->widget() != pic_.data())
        active->close();
    clientHooks().openPanelDesigner(groupIndex_);
}

bool Tmain::event(QEvent* event) {
    if (event->type() == QEvent::StatusTip) return true;
    return QMainWindow::event(event);
}

namespace {

// The screens' own close questions come before the main window goes: a screen
// that stays open (its Yes saved and keeps it) keeps the program whole with
// it, so no screen is ever left running without the main window.
bool closeEveryScreen(Tmain& main) {
    // Windows are walked in reverse list order. Tooltips, popups, hidden windows and the main
    // window are skipped.
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        // A QPointer is used because close() may delete the window. A null pointer afterwards
        // counts as closed; a window still visible refused, and the whole close stops there.
        const QPointer<QWidget> w = *it;
        if (w == &main || !w->isVisible() || w->windowType() == Qt::ToolTip ||
            w->windowType() == Qt::Popup)
            continue;
        w->close();
        if (w && w->isVisible()) return false;
    }
    // StackingOrder lists the frames back to front, so walking the list in reverse closes the
    // topmost screen first. The control panel's frame is skipped.
    const QList<QMdiSubWindow*> screens = main.mdiArea->subWindowList(QMdiArea::StackingOrder);
    for (auto it = screens.crbegin(); it != screens.crend(); ++it) {
        const QPointer<QMdiSubWindow> sub = *it;
        if (sub->widget() == main.controlPanel()) continue;
        sub->close();
        if (sub && sub->isVisible()) return false;
    }
    return true;
}

} // namespace

void Tmain::closeEvent(QCloseEvent* event) {
    event->ignore(); // until everything agreed: a failure on the way keeps the program
    kelu::guarded([&] {
        if (!MessageService::instance().askOkCancel(QStringLiteral("確定要退出本系統嗎?"),
                                                    kProgramTitle) ||
            !closeEveryScreen(*this))
            return;
        // The preparing window has no parent, so it is freed here rather than with the main
        // window.
        FreePreparing();
        clock->stop();
        event->accept();
    });
}

} // namespace kelu::client
