/*
 * Drives the main window through start-up, menu building, screen opening and closing, the control
 * panel, exception handling and closing, against every database engine the fixture provides. The
 * fixture records program starts and terminate calls through hooks, so no real updater runs and
 * nothing ends the process. Tests that need a logged-in state call startAs, which runs the
 * start-up check, logs the user in and rebuilds the menus in that order. Screens come from
 * factories registered per type in ScreenRegistry; each factory records what it was asked for and
 * puts a plain Tf_basic into the MDI area under the form name.
 */
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/MenuShortCut.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/foundation/mainwindow/Tf_basic.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/ErrorLog.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/foundation/startup/TF_err.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/client/foundation/ClientFixture.h"

#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolBar>
#include <functional>

using namespace kelu::client;
using kelu::ScriptedMessageService;

namespace {

// A module screen as the screens library makes them.
Tf_basic* makeScreen(const QString& name, const QString& caption) {
    // The screen is placed in the MDI area through the same path real screens take, so the main
    // window's switcher and close handling see it.
    auto* screen = new Tf_basic;
    screen->setObjectName(name);
    screen->setWindowTitle(caption);
    ShowMdiScreen(screen);
    return screen;
}

class MainWindow : public kelu::test::ClientTest {
protected:
    // Setup stops early when the base fixture skipped the engine or failed, so the hooks are only
    // installed for a usable database.
    void SetUp() override {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        recordDemo();
        WriteLanguage("lgmudle");
        // Terminate only counts its calls, so a test can assert the program would have ended and
        // still keep running.
        clientHooks().terminate = [this] { ++terminated_; };
        // The stub starter records each program path and reports success or failure from
        // starterWorks_, which a test can set to false before InitSystem.
        previousStarter_ =
            SetProgramStarterForTesting([this](const QString& p, const QStringList&) {
                started_.append(p);
                return starterWorks_;
            });
        main_ = std::make_unique<Tmain>();
    }
    void TearDown() override {
        // The window is destroyed first, while the registry, hooks and starter it may still use
        // are intact; only then are they cleared and restored.
        main_.reset();
        ScreenRegistry::clear();
        clientHooks() = {};
        SetProgramStarterForTesting(previousStarter_);
        ClientTest::TearDown();
    }
    Tmain& main() { return *main_; }
    // After the start-up check: the login as the control panel runs it.
    void startAs(const QString& user) {
        ASSERT_TRUE(main().InitSystem());
        openUser(user);
        main().BuildMenus();
    }
    // A stand-in control panel in the MDI area.
    QMdiSubWindow* addPanel() {
        // A bare widget stands in for the panel; setControlPanel makes the window treat this
        // subwindow as the panel it hides and brings back.
        auto* pic = new QWidget;
        pic->setObjectName("pic");
        pic->setWindowTitle(QStringLiteral("系統控制面板"));
        QMdiSubWindow* panel = main().addScreen(pic);
        main().setControlPanel(pic);
        return panel;
    }
    QMenu* topMenu(const QString& name) { return main().mm->findChild<QMenu*>(name); }
    // Only a plain item is returned: an action that owns a submenu is skipped even if it carries
    // the same object name.
    QAction* item(const QString& name) {
        for (QAction* a : main().mm->findChildren<QAction*>(name))
            if (!a->menu()) return a;
        return nullptr;
    }
    // A factory that counts its screens, named as the browse screens name themselves.
    void registerScreens(const QString& type, const QString& prefix = {}) {
        // Each request is recorded as "formName/caption", and the screen is named prefix plus form
        // name, so a browse type registered with "d" yields a screen such as "dfstockqry".
        ScreenRegistry::registerType(type, [this, prefix](const ScreenRequest& r) {
            opened_.append(r.formName + "/" + r.caption);
            makeScreen(prefix + r.formName, r.caption);
        });
    }

    std::unique_ptr<Tmain> main_;
    int terminated_ = 0;
    bool starterWorks_ = true;
    QStringList started_;
    QStringList opened_;
    ProgramStarter previousStarter_;
};

TEST_P(MainWindow, ADifferentDatabaseVersionStartsTheUpdaterAndEnds) {
    // An empty stored version differs from the database's, so InitSystem starts
    // GetExeDir()/update, calls terminate once and returns false.
    WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "Version", "");
    EXPECT_FALSE(main().InitSystem());
    EXPECT_EQ(started_, QStringList{GetExeDir() + "/update"});
    EXPECT_EQ(terminated_, 1);
    // The database version is written back, so a second window with the same database passes the
    // check without starting the updater again.
    EXPECT_EQ(ReadRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "Version"), "1.0.0");

    Tmain second;
    EXPECT_TRUE(second.InitSystem()) << "the next start with the same database goes on";
    EXPECT_EQ(started_.size(), 1);
}

TEST_P(MainWindow, AMissingUpdaterIsReportedBeforeTheProgramEnds) {
    WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "Version", "0.9");
    // With the starter failing, the user gets exactly one message naming the updater path, and
    // terminate is still called.
    starterWorks_ = false;
    ScriptedMessageService messages;
    EXPECT_FALSE(main().InitSystem());
    ASSERT_EQ(messages.texts().size(), 1);
    EXPECT_TRUE(messages.texts()[0].contains(GetExeDir() + "/update"));
    EXPECT_EQ(terminated_, 1);
}

TEST_P(MainWindow, BeforeTheLoginOnlyTheTopLevelOfTheFirstModeShows) {
    ASSERT_TRUE(main().InitSystem());
    QStringList titles;
    // Before a login the menu bar holds just the first mode's top level and help, with no items
    // under them.
    for (QAction* a : main().mm->actions())
        titles.append(a->text());
    EXPECT_EQ(titles, (QStringList{QStringLiteral("基本資料"), QStringLiteral("說明")}));
    EXPECT_TRUE(topMenu("mnuBase")->actions().isEmpty());
    EXPECT_FALSE(main().cb->isVisibleTo(&main()));
    EXPECT_EQ(main().StatusPanel(4)->text(), QStringLiteral("當前記錄數: 0"));
    EXPECT_EQ(main().windowTitle(), QStringLiteral("進銷存管理系統"));
    EXPECT_FALSE(main().StatusPanel(2)->text().isEmpty()) << "the clock";
}

TEST_P(MainWindow, StatusPanelsAreLabelledInTheCaptionLanguage) {
    const struct {
        const char* language;
        QString user, time, count;
    } cases[] = {
        {"lgsimp", QStringLiteral("登陆人员:"), QStringLiteral("当前时间:"),
         QStringLiteral("当前记录数: 0")},
        {"lgmudle", QStringLiteral("登陸人員:"), QStringLiteral("當前時間:"),
         QStringLiteral("當前記錄數: 0")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The caption language chosen by WriteLanguage decides whether the status labels use
        // simplified or traditional characters, even before anyone logs in.
        WriteLanguage(c.language);
        Tmain window;
        ASSERT_TRUE(window.InitSystem());
        EXPECT_EQ(window.StatusPanel(0)->text(), c.user) << "before the login";
        EXPECT_EQ(window.StatusPanel(1)->text(), c.time);
        EXPECT_EQ(window.StatusPanel(4)->text(), c.count);
    }
}

TEST_P(MainWindow, TheMenuTreeFollowsTheUsersRights) {
    startAs("clerk");
    QMenu* base = topMenu("mnuBase");
    QStringList shape;
    for (QAction* a : base->actions())
        shape.append(a->isSeparator() ? "-" : a->objectName());
    // The clerk's rights leave only these items, and separators stay between the groups of items.
    EXPECT_EQ(shape, (QStringList{"item", "itemimg", "-", "customer", "supplier", "-", "loca"}));
    EXPECT_EQ(item("item")->shortcut(), QKeySequence("Ctrl+Alt+I"));
    EXPECT_TRUE(item("itemimg")->shortcut().isEmpty());
    EXPECT_TRUE(item("item")->isEnabled());

    // 16464 is 0x4000 plus 0x50, the same encoding the MenuShortCut test maps to Ctrl+P.
    ExecSysSql("update Sysmenu set ShortCut=16464 where name='stkproc'"); // Ctrl+P
    auto* stock = new QAction(QStringLiteral("庫存管理"), main().cb);
    stock->setObjectName("stock");
    stock->setData(1);
    main().cb->addAction(stock);
    int panel = -1;
    clientHooks().loadPanelButtons = [&panel](int index) { panel = index; };
    // A toolbar action whose data is 1 switches the mode to its object name, sets the group index
    // to that data and passes the index to the panel-button hook.
    main().CBOldClick(stock);
    EXPECT_EQ(main().Mode(), "stock");
    EXPECT_EQ(main().GroupIndex(), 1);
    EXPECT_EQ(panel, 1);
    ASSERT_NE(topMenu("mnuStock"), nullptr);
    EXPECT_TRUE(item("stockqry")->isEnabled());
    // Items are enabled only where the user has a matching kluserline row.
    EXPECT_FALSE(item("bomsp")->isEnabled()) << "no kluserline row";
    QMenu* periodEnd = topMenu("mnuStock")->findChild<QMenu*>("stkproc");
    ASSERT_NE(periodEnd, nullptr);
    EXPECT_TRUE(periodEnd->menuAction()->isEnabled()) << "items with children stay enabled";
    EXPECT_EQ(periodEnd->menuAction()->shortcut(), QKeySequence("Ctrl+P"))
        << "and keep their shortcut";
    EXPECT_FALSE(item("mondend")->isEnabled());

    QAction outside("elsewhere");
    // An action that is not on the mode toolbar leaves the mode as it was.
    main().CBOldClick(&outside);
    EXPECT_EQ(main().Mode(), "stock") << "a click beside the buttons changes nothing";
}

TEST_P(MainWindow, AMenuTreeThatLeadsBackUpIsBuiltOnceAndSaid) {
    // loopb's child "loopa " is loopa again to the trimmed lookup, and
    // "mnuHelp " under mnuHelp is its own parent.
    ASSERT_TRUE(main().InitSystem());
    // Tag 92's trimmed name leads back to loopa, and tag 94's trimmed name is its own parent
    // mnuHelp, so the tree holds two cycles.
    ExecSysSql("insert into Sysmenu (tag,prname,name,caption,height,formname,HasChild) values "
               "(90,'mnuBase','loopa','甲',20,NULL,'1'), (91,'loopa','loopb','乙',1,NULL,'1'), "
               "(92,'loopb','loopa ','丙',1,NULL,'1'), (93,'loopb','leaf','丁',2,'fitem','0'), "
               "(94,'mnuHelp','mnuHelp ','戊',9,NULL,'1')");
    ScriptedMessageService messages;
    openUser("admin");
    main().BuildMenus();
    // Both cycles are reported together in one message, each as its path ending at the repeated
    // name with the tag of the row that closed it.
    ASSERT_EQ(messages.texts().size(), 1);
    const QString said = messages.texts().first();
    for (const char* part :
         {"mnuBase → loopa → loopb → loopa (tag 92)", "mnuHelp → mnuHelp (tag 94)"})
        EXPECT_TRUE(said.contains(QString::fromUtf8(part))) << said.toStdString();

    QMenu* loopb = topMenu("mnuBase")->findChild<QMenu*>("loopb");
    ASSERT_NE(loopb, nullptr);
    QStringList under;
    for (QAction* a : loopb->actions())
        under << a->objectName();
    // The row that leads back is dropped, while the sibling leaf under loopb is still built.
    EXPECT_EQ(under, QStringList{"leaf"});
    // The rest of the menus are there.
    EXPECT_NE(item("loca"), nullptr);
    EXPECT_NE(item("help"), nullptr);
}

TEST_P(MainWindow, AnOpenScreenIsFoundByItsNameOrDPlusItsName) {
    startAs("admin");
    registerScreens("singinsert");
    registerScreens("singbrowser", "d");
    item("item")->trigger();
    // Triggering the item again while its screen is open brings that screen forward instead of
    // asking the factory again, so only one request is recorded.
    item("item")->trigger();
    EXPECT_EQ(opened_, QStringList{QStringLiteral("fitem/物料資料")});
    // Opening an item also loads its form definition, whose qbtablename control names the table
    // the screen works on.
    EXPECT_EQ(GetControlConId(FormDefQuery(), "qbtablename"), "item");
    QWidget* screen = main().FindOpenScreen("fitem");
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(main().mdiArea->activeSubWindow()->isMaximized());
    EXPECT_FALSE(main().cb->isVisibleTo(&main()));

    main().CBOldClick(nullptr);
    auto* stock = new QAction("stock", main().cb);
    stock->setObjectName("stock");
    main().cb->addAction(stock);
    main().CBOldClick(stock);
    item("stockqry")->trigger();
    item("stockqry")->trigger();
    EXPECT_EQ(opened_.size(), 2);
    // FindOpenScreen also finds a screen named "d" plus the form name, as browse screens are
    // named.
    EXPECT_EQ(main().FindOpenScreen("fstockqry")->objectName(), "dfstockqry");

    // A panel button for a form that is already open brings it forward and asks the factory for
    // nothing.
    main().ConButtonClick("item", QStringLiteral("物料資料"));
    EXPECT_EQ(opened_.size(), 2) << "the panel brings the open screen forward";
    EXPECT_EQ(main().mdiArea->activeSubWindow()->widget(), screen);

    main().LbformDropDown();
    // The drop-down lists every open screen by caption, in the order they were opened.
    EXPECT_EQ(main().Lbform->count(), 2);
    EXPECT_EQ(main().Lbform->itemText(1), QStringLiteral("庫存查詢"));
}

TEST_P(MainWindow, ItemsWithoutAScreenTakeTheirPaths) {
    startAs("admin");
    // The extra row names a form that no screen type is registered for, and the kluserline row
    // gives admin the right to it.
    ExecSysSql("insert into Sysmenu (tag,prname,name,caption,height,formname,HasChild) values "
               "(99,'mnuBase','ghost','幽靈',9,'fghost','0')");
    ExecSysSql("insert into kluserline (usercode,formname) values ('admin','fghost')");
    main().BuildMenus();
    ScriptedMessageService messages;
    main().cb->hide();
    item("ghost")->trigger();
    // Such an item shows "not form type" and puts the mode toolbar back instead of opening
    // anything.
    EXPECT_EQ(messages.texts(), QStringList{"not form type"});
    EXPECT_TRUE(main().cb->isVisibleTo(&main()));

    item("loca")->trigger(); // singedit: no screen registered yet
    // A known type with no registered factory still loads the form definition, yet opens no
    // subwindow and leaves the toolbar hidden.
    EXPECT_EQ(GetControlConId(FormDefQuery(), "qbtablename"), "loca")
        << "the definition is opened for every type";
    EXPECT_FALSE(main().cb->isVisibleTo(&main()));
    EXPECT_TRUE(main().mdiArea->subWindowList().isEmpty());

    // The help item brings the toolbar back without showing a message.
    item("help")->trigger();
    EXPECT_TRUE(main().cb->isVisibleTo(&main())) << "help keeps the mode toolbar";
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_P(MainWindow, TheControlPanelStepsAsideForScreensAndComesBackWhenOneCloses) {
    startAs("admin");
    main().show();
    QMdiSubWindow* panel = addPanel();
    main().maximizeControlPanel();
    registerScreens("singinsert");
    QStringList about;
    ScreenRegistry::registerType("about", [&about](const ScreenRequest& r) { about << r.caption; });

    // About is opened through its own factory and leaves the panel's subwindow in place when no
    // screen is open.
    item("about")->trigger();
    EXPECT_EQ(about, QStringList{QStringLiteral("關於本系統")});
    EXPECT_EQ(main().mdiArea->subWindowList().size(), 1) << "the panel is not closed";

    item("item")->trigger();
    // Opening a real screen hides the panel.
    EXPECT_FALSE(panel->isVisible());
    QMdiSubWindow* screen = main().mdiArea->activeSubWindow();
    ASSERT_NE(screen, panel);
    item("about")->trigger();
    EXPECT_EQ(about.size(), 2);
    // The closed screen's subwindow is deleted later, so the deferred deletes are run before
    // counting the windows.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(main().mdiArea->subWindowList().size(), 1) << "the active screen was closed";
    EXPECT_TRUE(panel->isVisible() && panel->isMaximized()) << "and the panel came back";
    EXPECT_TRUE(main().cb->isVisibleTo(&main()));
}

TEST_P(MainWindow, TheControlPanelComesBackWhenAnItemLeavesNoScreenOpen) {
    startAs("admin");
    main().show();
    QMdiSubWindow* panel = addPanel();
    // Stock initialisation is a modal dialog: closed again when its opener returns.
    ScreenRegistry::registerType("initstock", [](const ScreenRequest&) {});
    // The same ghost form as above: an item whose form has no registered type.
    ExecSysSql("insert into Sysmenu (tag,prname,name,caption,height,formname,HasChild) values "
               "(99,'mnuBase','ghost','幽靈',9,'fghost','0')");
    ExecSysSql("insert into kluserline (usercode,formname) values ('admin','fghost')");
    main().BuildMenus();
    ScriptedMessageService messages;
    const struct {
        const char* what;
        std::function<void()> click;
    } clicks[] = {
        {"stock initialisation's panel button",
         [this] { main().ConButtonClick("initstock", QStringLiteral("庫存初始化")); }},
        {"the help item", [this] { item("help")->trigger(); }},
        {"an item without a screen", [this] { item("ghost")->trigger(); }},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.what);
        // Each round starts from the state left after a screen was shown, with the panel maximized
        // and the toolbar hidden.
        main().maximizeControlPanel();
        main().cb->hide();
        c.click();
        // A button or item that leaves no screen open must show the panel maximized again.
        EXPECT_TRUE(panel->isVisible() && panel->isMaximized());
        EXPECT_TRUE(main().cb->isVisibleTo(&main())) << "the module-group buttons too";
    }
    registerScreens("singinsert");
    item("item")->trigger();
    // Once a real screen is open, a help button leaves that screen in front and the panel hidden.
    main().ConButtonClick("help", QStringLiteral("使用說明"));
    EXPECT_FALSE(panel->isVisible()) << "an open screen keeps the front";
}

TEST_P(MainWindow, EveryWayOfClosingAScreenFreesItAndLeavesTheSwitcher) {
    startAs("admin");
    main().show();
    QMdiSubWindow* panel = addPanel();
    // Both ways of closing must end in the same state: the screen deleted, the switcher emptied of
    // it, and the panel and toolbar back.
    const std::function<void(Tf_basic*)> closers[] = {
        [](Tf_basic* s) { s->close(); },                 // its exit button
        [](Tf_basic* s) { s->parentWidget()->close(); }, // the frame's close box
    };
    for (const auto& closeIt : closers) {
        Tf_basic* screen = makeScreen("fitem", QStringLiteral("物料資料"));
        main().shrinkControlPanel();
        main().cb->hide();
        closeIt(screen);
        // A deletion can post further deferred deletes while it runs, so posted deletes and events
        // are handled in several rounds before checking.
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        // The panel is the only subwindow left.
        EXPECT_EQ(main().mdiArea->subWindowList(), QList<QMdiSubWindow*>{panel});
        main().LbformDropDown();
        EXPECT_EQ(main().Lbform->count(), 1);
        EXPECT_EQ(main().Lbform->itemText(0), QStringLiteral("系統控制面板"));
        EXPECT_TRUE(main().cb->isVisibleTo(&main()));
        EXPECT_TRUE(panel->isVisible() && panel->isMaximized());
    }
}

TEST_P(MainWindow, AControlPanelButtonOpensFPlusItsNameOnlyWithTheRight) {
    startAs("clerk");
    registerScreens("formsp");
    registerScreens("singinsert");
    ScriptedMessageService messages;
    // The clerk has no right to bomsp, so the button shows the no-rights message and asks no
    // factory for a screen.
    main().ConButtonClick("bomsp", QStringLiteral("BOM展開"));
    EXPECT_TRUE(opened_.isEmpty());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("你沒有使用此功能的權限......")});
    // The window title takes the caption's lines as one line.
    main().ConButtonClick("customer", QStringLiteral("客戶\n資料\n"));
    // The button's name gets an "f" in front to make the form name, and its caption lines are
    // joined into one title.
    EXPECT_EQ(opened_, QStringList{QStringLiteral("fcustomer/客戶資料")});
}

TEST_P(MainWindow, APanelButtonOfSeveralLinesGivesAOneLineTitle) {
    startAs("admin");
    registerScreens("singinsert");
    const struct {
        const char* caption;
        const char* title;
    } cases[] = {{"物料\r\n資料\r\n", "物料資料"},
                 {"Item\nList\n", "Item List"},
                 {" 物料 \n\nList", "物料 List"}};
    for (const auto& c : cases) {
        opened_.clear();
        main().ConButtonClick("item", QString::fromUtf8(c.caption));
        EXPECT_EQ(opened_, QStringList{"fitem/" + QString::fromUtf8(c.title)}) << c.caption;
        // Every open fitem screen is deleted before the next case, so that case's button has to
        // ask the factory again.
        for (QWidget* open = main().FindOpenScreen("fitem"); open;
             open = main().FindOpenScreen("fitem"))
            delete open;
    }
}

TEST_P(MainWindow, TheExceptionHookLogsTheScreenCreatedLast) {
    startAs("admin");
    Tf_basic* first = makeScreen("fitem", QStringLiteral("物料資料"));
    Tf_basic* second = makeScreen("fpo", QStringLiteral("採購訂單"));
    ScriptedMessageService messages;
    // The error dialog shows the newest screen's name and caption, and the user's code and name,
    // each in padded columns, plus the message; cancel keeps the program running.
    messages.expectDialog([](QDialog& dialog) {
        auto& d = dynamic_cast<TF_err&>(dialog);
        EXPECT_EQ(d.Edit2->text(), QStringLiteral("fpo     採購訂單"));
        EXPECT_EQ(d.Edit1->text(), QStringLiteral("admin      系統管理員"));
        EXPECT_TRUE(d.mmErr->toPlainText().contains("boom"));
        d.cancel->click();
        return 0;
    });
    // Whichever screen raised it, the hook names the screen created last.
    kelu::Application::handleException(std::make_exception_ptr(std::runtime_error("boom")));
    // This second error finds no scripted answer, yet its row is still written to the log.
    kelu::Application::handleException(std::make_exception_ptr(std::runtime_error("bang")));
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_EQ(terminated_, 0) << "關閉 returns to the program";

    kelu::data::DataSet log;
    log.setConnection(&SysConnect());
    log.setCommandText("select Error_FormName,ErrorMsg,operator from SysError order by id");
    log.open();
    ASSERT_EQ(log.recordCount(), 2);
    log.last();
    // Log rows join the form name and caption with a colon, and the operator's code and name in
    // the same way.
    EXPECT_EQ(log.fieldByName("Error_FormName")->asString(), QStringLiteral("fpo:採購訂單"));
    EXPECT_EQ(log.fieldByName("ErrorMsg")->asString(), "bang");
    EXPECT_EQ(log.fieldByName("operator")->asString(), QStringLiteral("admin:系統管理員"));
    EXPECT_EQ(messages.unexpected().size(), 1) << "the second dialog had no answer";

    // Deleting the newest screen's frame makes the hook fall back to the earlier screen that still
    // exists.
    delete second->parentWidget();
    EXPECT_EQ(CurrentErrorForm(), first) << "a screen that is gone answers for nothing";
    messages.expectDialog([](QDialog& dialog) {
        EXPECT_TRUE(dynamic_cast<TF_err&>(dialog).Edit2->text().startsWith("fitem"));
        // The dialog's ok button ends the program through the terminate hook.
        dynamic_cast<TF_err&>(dialog).ok->click();
        return 0;
    });
    kelu::Application::handleException(std::make_exception_ptr(std::runtime_error("again")));
    EXPECT_EQ(terminated_, 1) << "退出系統 ends the program";
}

TEST_P(MainWindow, RefusalsAreWarningsAndOnlyProgramFaultsGoToTheErrorLog) {
    using kelu::data::CommitLostError;
    using kelu::data::DataError;
    startAs("admin");
    makeScreen("fpo", QStringLiteral("採購訂單"));
    struct Case {
        const char* name;
        std::exception_ptr error;
        QString shown; // how the warning begins; empty: a program fault
    };
    const QString conflict = QStringLiteral("讀出後已被其他使用者修改,這次沒有保存:請刷新後再改。");
    const QString lost = QStringLiteral("保存時與資料庫伺服器的連線中斷了，無法確定是否已經保存。");
    const QString locked = QStringLiteral("資料正被其他使用者使用，這次沒有完成：請稍後再試。");
    // Conflicts, lost commits and lock or deadlock messages become warnings without a log row; the
    // three lock-like messages all map to the same "locked" text.
    const Case cases[] = {
        {"conflict", std::make_exception_ptr(kelu::data::ConflictError(conflict)), conflict},
        {"lost commit",
         std::make_exception_ptr(CommitLostError(CommitLostError::Outcome::NotKnown, lost)), lost},
        {"lock timeout",
         std::make_exception_ptr(DataError("canceling statement due to lock timeout")), locked},
        {"locked file", std::make_exception_ptr(DataError("database is locked")), locked},
        {"deadlock", std::make_exception_ptr(DataError("deadlock detected")), locked},
        {"fault", std::make_exception_ptr(DataError("refused by trigger")), {}},
    };
    auto logged = [] { return SysConnect().scalar("select count(*) from SysError").toInt(); };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedMessageService messages;
        const int before = logged();
        // Only the program fault opens the error dialog, which is answered as rejected so the
        // program stays up.
        if (c.shown.isEmpty()) messages.expectDialogResult(QDialog::Rejected);
        kelu::Application::handleException(c.error);
        EXPECT_EQ(messages.pending(), 0);
        EXPECT_TRUE(messages.unexpected().isEmpty()) << "no system error dialog";
        // Exactly one log row per program fault and none for a refusal.
        EXPECT_EQ(logged(), before + (c.shown.isEmpty() ? 1 : 0));
        if (c.shown.isEmpty()) continue;
        ASSERT_EQ(messages.messages().size(), 1);
        EXPECT_EQ(messages.messages().first().icon, kelu::MessageService::Warning);
        EXPECT_TRUE(messages.texts().first().startsWith(c.shown))
            << messages.texts().first().toStdString();
    }
    EXPECT_EQ(terminated_, 0);
}

TEST_P(MainWindow, AnErrorIsShownWhenItsLogRowCannotBeWritten) {
    startAs("admin");
    makeScreen("fitem", QStringLiteral("物料資料"));
    kelu::data::Connection& db = *module().SysConnect;
    // A read-only database: the failed save and its log row fail alike.
    db.execute(engine() == kelu::test::Engine::SQLite
                   ? "PRAGMA query_only=1"
                   : "SET SESSION CHARACTERISTICS AS TRANSACTION READ ONLY");
    ScriptedMessageService messages;
    messages.expectDialog([](QDialog& dialog) {
        const QString shown = dynamic_cast<TF_err&>(dialog).mmErr->toPlainText();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("資料庫不允許寫入"))) << shown.toStdString();
        return 0;
    });
    try {
        db.execute("update item set remark='x' where item_code='F1001'");
        ADD_FAILURE() << "the database took the write";
    } catch (...) {
        kelu::Application::handleException(std::current_exception());
    }
    // The dialog still appears even though its log row could not be written.
    EXPECT_EQ(messages.pending(), 0) << "the user sees the error without its log row";
    EXPECT_TRUE(messages.unexpected().isEmpty());
    EXPECT_EQ(terminated_, 0);
    db.execute(engine() == kelu::test::Engine::SQLite
                   ? "PRAGMA query_only=0"
                   : "SET SESSION CHARACTERISTICS AS TRANSACTION READ WRITE");

    // A database that is gone altogether.
    db.close();
    messages.expectDialog([](QDialog& dialog) {
        EXPECT_TRUE(dynamic_cast<TF_err&>(dialog).mmErr->toPlainText().contains("gone"));
        return 0;
    });
    kelu::Application::handleException(std::make_exception_ptr(std::runtime_error("gone")));
    EXPECT_EQ(messages.pending(), 0);
}

TEST_P(MainWindow, AnErrorRaisedWhileAnotherIsShownIsLogged) {
    startAs("admin");
    makeScreen("fitem", QStringLiteral("物料資料"));
    ScriptedMessageService messages;
    messages.expectDialog([](QDialog&) {
        // An error raised while the dialog is up is handled inside that dialog's answer; it is
        // logged without opening a second dialog.
        kelu::Application::handleException(std::make_exception_ptr(std::runtime_error("second")));
        return 0;
    });
    kelu::Application::handleException(std::make_exception_ptr(std::runtime_error("first")));
    EXPECT_TRUE(messages.unexpected().isEmpty()) << "one dialog at a time";

    kelu::data::DataSet log;
    log.setConnection(&SysConnect());
    log.setCommandText("select ErrorMsg from SysError order by id");
    log.open();
    QStringList logged;
    for (; !log.eof(); log.next())
        logged.append(log.fieldByName("ErrorMsg")->asString());
    // Both errors are logged, in the order they were raised.
    EXPECT_EQ(logged, (QStringList{"first", "second"}));
}

TEST_P(MainWindow, ClosingAsksFirst) {
    ASSERT_TRUE(main().InitSystem());
    main().show();
    ScriptedMessageService messages;
    // Answering no keeps the window open; answering yes lets it close, and the same question is
    // asked each time.
    messages.expectQuestion(false);
    EXPECT_FALSE(main().close());
    EXPECT_TRUE(main().isVisible());
    messages.expectQuestion(true);
    EXPECT_TRUE(main().close());
    EXPECT_EQ(messages.texts(), (QStringList{QStringLiteral("確定要退出本系統嗎?"),
                                             QStringLiteral("確定要退出本系統嗎?")}));
    EXPECT_EQ(messages.messages()[0].title, QStringLiteral("Erp管理系統"));
}

// Runs every MainWindow test once per database engine.
KELU_INSTANTIATE_ENGINES(MainWindow);

TEST(MenuShortCut, StoredShortcutsBecomeKeySequences) {
    struct Case {
        int stored;
        const char* keys;
    } cases[] = {{49225, "Ctrl+Alt+I"}, {0x4000 | 0x50, "Ctrl+P"}, {0x2000 | 0x71, "Shift+F2"},
                 {0x2E, "Del"},         {0x8000 | 0x31, "Alt+1"},  {0xFF, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(ShortCutToKeySequence(c.stored), QKeySequence(c.keys)) << c.stored;
}

} // namespace
