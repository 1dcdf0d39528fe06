/*
 * Runs the control panel through its fixture as TEST_P tests, instantiated at the end by
 * KELU_INSTANTIATE_ENGINES. They cover the first showing with a scripted login, per-user and
 * per-language loading of panel buttons from SysConBtn, clamping stored geometry to the screen,
 * the rights check made when a button is clicked, the module group buttons with their pictures,
 * the shared dataset actions and when they are enabled, and the launchers that start outside
 * programs through the recording starter. ScriptedMessageService answers dialogs and records
 * messages, so each test states the dialogs it expects and checks that nothing else appeared.
 */
#include "client/foundation/controlpanel/PanelActions.h"
#include "client/foundation/controlpanel/TWkControl.h"
#include "platform/data/DataSet.h"
#include "platform/gui/ScriptedMessageService.h"
#include "platform/settings/Registry.h"
#include "tests/client/foundation/controlpanel/ControlPanelFixture.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolBar>

using namespace kelu::client;
using kelu::ScriptedMessageService;
using kelu::data::DataSet;

namespace {

class ControlPanel : public kelu::test::ControlPanelTest {};

// Lists the toolbar actions as name=data:text, the data being the panel index the group button
// opens.
QStringList groupButtons(const QToolBar* bar) {
    QStringList shown;
    for (const QAction* a : bar->actions())
        shown.append(a->objectName() + "=" + a->data().toString() + ":" + a->text());
    return shown;
}

// A bitmap whose lower-left pixel (the see-through colour) is white.
void writeBitmap(const QString& path, const QColor& color) {
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(color);
    image.setPixelColor(0, 7, Qt::white);
    // ASSERT in a void helper only leaves the helper; the calling test carries on.
    ASSERT_TRUE(image.save(path, "BMP"));
}

// The middle pixel is read at 8 by 8, away from the see-through lower-left corner.
QColor centreOf(const QIcon& icon) {
    const QImage image = icon.pixmap(8, 8).toImage();
    return image.pixelColor(image.width() / 2, image.height() / 2);
}

} // namespace

// The scripted dialog enters user code and password and presses OK; FormShow then shows the
// toolbar, the status text and the user's menus and loads panel 0 with one button per stored admin
// row at index 0. The second FormShow must succeed without a second login, which an empty
// unexpected() list confirms.
TEST_P(ControlPanel, TheFirstShowingLogsInAndLaysOutTheStartPanel) {
    ScriptedMessageService messages;
    messages.expectDialog([](QDialog& login) {
        login.findChild<QComboBox*>("cbcode")->setEditText("admin");
        login.findChild<QLineEdit*>("mask")->setText("admin");
        login.findChild<QPushButton*>("Button1")->click();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(panel().FormShow());

    EXPECT_TRUE(main().cb->isVisibleTo(&main()));
    EXPECT_EQ(groupButtons(main().cb), (QStringList{"base=4:基本資料", "purch=3:採購管理",
                                                    "sales=2:銷售管理", "stock=1:庫存管理"}));
    EXPECT_EQ(main().StatusPanel(0)->text(), QStringLiteral("登陸人員:  系統管理員"));
    EXPECT_EQ(main().Mode(), "base");
    EXPECT_FALSE(main().mm->findChild<QMenu*>("mnuBase")->actions().isEmpty())
        << "the menus with the user's rights";
    EXPECT_EQ(panel().Buttons().size(), storedRows("admin", 0).size());
    EXPECT_TRUE(panel().FindButton("PO")) << "names are found without regard to case";
    EXPECT_TRUE(panel().FormShow()) << "runs once";
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_TRUE(messages.unexpected().isEmpty());
    EXPECT_EQ(terminated_, 0);
}

// With lgsimp the login texts and the status prefix change, while the user's name stays as stored.
TEST_P(ControlPanel, TheLoginAndTheUserPanelSpeakTheChosenLanguage) {
    WriteLanguage("lgsimp");
    ScriptedMessageService messages;
    messages.expectDialog([](QDialog& login) {
        EXPECT_EQ(login.windowTitle(), QStringLiteral("系统登陆"));
        EXPECT_EQ(login.findChild<QLabel*>("Label1")->text(), QStringLiteral("用户编号:"));
        EXPECT_EQ(login.findChild<QPushButton*>("Button1")->text(), QStringLiteral("确定"));
        EXPECT_EQ(login.findChild<TWkColorButton*>("BtMoMask")->caption(),
                  QStringList{QStringLiteral("修改密码")});
        login.findChild<QComboBox*>("cbcode")->setEditText("admin");
        login.findChild<QLineEdit*>("mask")->setText("admin");
        login.findChild<QPushButton*>("Button1")->click();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(panel().FormShow());
    EXPECT_EQ(main().StatusPanel(0)->text(), QStringLiteral("登陆人员:  系統管理員"))
        << "the user's name as stored";
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// Cancelling the login makes FormShow fail, calls the terminate hook once and loads no buttons.
TEST_P(ControlPanel, ALoginNotPassedEndsTheProgram) {
    ScriptedMessageService messages;
    messages.expectDialog([](QDialog& login) {
        login.findChild<QPushButton*>("Button2")->click();
        return int(QDialog::Rejected);
    });
    EXPECT_FALSE(panel().FormShow());
    EXPECT_EQ(terminated_, 1);
    EXPECT_TRUE(panel().Buttons().isEmpty());
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// Each case loads one user and panel index under a language. lgmudle in any letter case, and an
// empty language, use MenuCaption split into lines; lgsimp uses simpmcaption and lgenglish uses
// MenuName. Btnenabled is read regardless of case, and an index with no rows leaves the panel
// empty.
TEST_P(ControlPanel, EachUserSeesHisOwnButtonsOfThePanelIndexInTheCaptionLanguage) {
    db().execute("delete from SysConBtn");
    addButton("clerk", 0, "po", "採購\n訂單\n", "采购订单", {10, 20, 120, 50}, "True");
    addButton("clerk", 0, "poop", "審核", "审核", {200, 20, 100, 40}, "False");
    addButton("clerk", 2, "so", "銷售", "销售", {30, 40, 140, 60}, "TRUE");
    addButton("admin", 0, "so", "銷售", "销售", {50, 60, 140, 60}, "True");

    struct Case {
        const char* user;
        int index;
        const char* language;
        QStringList expected;
    };
    const Case cases[] = {
        {"clerk", 0, "lgmudle", {"po 10,20 120x50 on 採購|訂單", "poop 200,20 100x40 off 審核"}},
        {"clerk", 0, "", {"po 10,20 120x50 on 採購|訂單", "poop 200,20 100x40 off 審核"}},
        {"clerk", 2, "lgmudle", {"so 30,40 140x60 on 銷售"}},
        {"clerk", 4, "lgmudle", {}},
        {"admin", 0, "LGMUDLE", {"so 50,60 140x60 on 銷售"}},
        {"clerk", 0, "lgsimp", {"po 10,20 120x50 on 采购订单", "poop 200,20 100x40 off 审核"}},
        {"clerk", 0, "lgenglish", {"po 10,20 120x50 on po", "poop 200,20 100x40 off poop"}},
    };
    for (const Case& c : cases) {
        WriteLanguage(c.language);
        openUser(c.user);
        panel().LoadPanelButtons(c.index);
        EXPECT_EQ(layout(), c.expected) << c.user << " " << c.index << " " << c.language;
        EXPECT_FALSE(panel().LastDragged);
    }
    WriteLanguage("lgmudle");
    openUser("clerk");
    panel().LoadPanelButtons(0);
    // The tooltip is the caption with its trailing line break dropped.
    EXPECT_EQ(panel().FindButton("po")->toolTip(), QStringLiteral("採購\n訂單"));
}

// Stores extreme geometry: a width past any screen, int-max sizes, an int-max origin, and an
// int-min x with negative and zero sizes. After login all four rows appear in one message with
// their stored numbers, and each button ends up non-empty inside the virtual screen. The too-wide
// button moves to x 0 with the screen's width; the one placed too far goes to the bottom-right
// corner at its own size.
TEST_P(ControlPanel, StoredSizesAndPlacesBeyondTheScreenAreBroughtWithinIt) {
    db().execute("delete from SysConBtn where usercode='clerk'");
    const int most = std::numeric_limits<int>::max();
    const int least = std::numeric_limits<int>::min();
    addButton("clerk", 0, "po", "wide", "wide", {10, 20, 100000, 60}, "True");
    addButton("clerk", 0, "poop", "huge", "huge", {0, 0, 0, 0}, "True");
    db().execute("update SysConBtn set Btnwide=:m, Btnheight=:m where MenuName='poop'",
                 {{"m", most}});
    addButton("clerk", 0, "so", "far", "far", {0, 0, 140, 60}, "True");
    db().execute("update SysConBtn set Btnleft=:m, Btnright=:m where MenuName='so'", {{"m", most}});
    addButton("clerk", 0, "item", "before", "before", {0, 0, 140, 60}, "True");
    db().execute("update SysConBtn set Btnleft=:l, Btnright=-5, Btnwide=-3, Btnheight=0 "
                 "where MenuName='item'",
                 {{"l", least}});
    // Panel 0 is laid out at every start of the user's.
    ScriptedMessageService messages;
    messages.expectDialog([](QDialog& login) {
        login.findChild<QComboBox*>("cbcode")->setEditText("clerk");
        login.findChild<QLineEdit*>("mask")->setText("1234");
        login.findChild<QPushButton*>("Button1")->click();
        return int(QDialog::Accepted);
    });
    ASSERT_TRUE(panel().FormShow());
    panel().resize(640, 480);
    panel().show();
    QApplication::processEvents();
    EXPECT_TRUE(messages.unexpected().isEmpty());
    // The login dialog is among the texts too; the damaged rows are one message.
    const QStringList said = messages.texts().filter(QStringLiteral("控制面板上這些按鈕"));
    ASSERT_EQ(said.size(), 1) << messages.texts().join('\n').toStdString();
    for (const char* row :
         {"po (10, 20, 100000 x 60)", "poop (0, 0, 2147483647 x 2147483647)",
          "so (2147483647, 2147483647, 140 x 60)", "item (-2147483648, -5, -3 x 0)"})
        EXPECT_TRUE(said.first().contains(QLatin1String(row))) << said.first().toStdString();
    const QRect screen(QPoint(0, 0), panel().screen()->virtualSize());
    ASSERT_EQ(panel().Buttons().size(), 4);
    for (const TWkColorButton* b : panel().Buttons()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_TRUE(screen.contains(b->geometry())) << describe(b).toStdString();
        EXPECT_FALSE(b->geometry().isEmpty());
    }
    EXPECT_EQ(panel().FindButton("po")->geometry(), QRect(0, 20, screen.width(), 60));
    EXPECT_EQ(panel().FindButton("so")->geometry(),
              QRect(screen.width() - 140, screen.height() - 60, 140, 60));
}

TEST_P(ControlPanel, AButtonWhoseRightIsGoneOpensNothingThoughItsFlagSaysYes) {
    QStringList opened;
    // The form's stored type is looked up so the opener registered here is the one used for fso.
    const QString type = db().scalar("select type from form where name='fso'").toString().trimmed();
    ScreenRegistry::registerType(
        type, [&](const ScreenRequest& r) { opened.append(r.formName + "/" + r.caption); });
    db().execute("delete from SysConBtn where usercode='clerk'");
    addButton("clerk", 0, "so", "銷售訂單", "销售订单", {40, 40, 140, 60}, "True");
    openUser("clerk");
    panel().LoadPanelButtons(0);
    TWkColorButton* so = panel().FindButton("so");
    ASSERT_TRUE(so);
    ASSERT_TRUE(so->isEnabled());

    ScriptedMessageService messages;
    so->click();
    EXPECT_EQ(opened, QStringList{QStringLiteral("fso/銷售訂單")}) << "with the right it opens";

    // Deleting the kluserline row takes the right away while the button stays enabled.
    db().execute("delete from kluserline where usercode='clerk' and formname='fso'");
    so->click();
    EXPECT_EQ(opened.size(), 1) << "the right is looked at when the button is clicked";
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("你沒有使用此功能的權限......")});
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// Pictures come from pic beside the executable, named by number; with no 2.bmp or 4.bmp only two
// images load, 1.bmp then 3.bmp. The icons follow list position: stock takes the first image and
// sales the second, and purch, past the end of the list, gets a plain picture.
TEST_P(ControlPanel, ModuleGroupButtonsCarryTheirPanelIndexAndPictures) {
    const QString folder = GetExeDir() + "/pic";
    ASSERT_TRUE(QDir().mkpath(folder));
    writeBitmap(folder + "/1.bmp", Qt::red);
    writeBitmap(folder + "/3.bmp", Qt::blue);

    TWkControl& bar = *panel().WkControl();
    bar.BuildGroupButtons();
    EXPECT_EQ(groupButtons(main().cb), (QStringList{"base=4:基本資料", "purch=3:採購管理",
                                                    "sales=2:銷售管理", "stock=1:庫存管理"}));
    ASSERT_EQ(bar.Images().size(), 2) << "missing pictures are skipped";
    EXPECT_EQ(bar.Images()[1].toImage().pixelColor(4, 4), QColor(Qt::blue)) << "index 1 is 3.bmp";
    EXPECT_EQ(bar.Images()[0].toImage().pixelColor(0, 7).alpha(), 0)
        << "the lower-left colour is see-through";
    auto* stock = main().cb->findChild<QAction*>("stock");
    auto* sales = main().cb->findChild<QAction*>("sales");
    auto* purch = main().cb->findChild<QAction*>("purch");
    EXPECT_EQ(centreOf(stock->icon()), QColor(Qt::red));
    EXPECT_EQ(centreOf(sales->icon()), QColor(Qt::blue));
    EXPECT_FALSE(purch->icon().isNull()) << "a plain picture where the list has none";

    // A click shows the panel of the button's index.
    openUser("admin");
    db().execute("delete from SysConBtn where usercode='admin' and CurIndex=2");
    addButton("admin", 2, "soall", "出貨計劃", "出货计划", {10, 10, 140, 60}, "True");
    // Clicking sales sets the mode and group index, loads admin's panel 2 and puts the group
    // caption in the panel's title.
    bar.GroupButtonClick(sales);
    EXPECT_EQ(main().Mode(), "sales");
    EXPECT_EQ(main().GroupIndex(), 2);
    EXPECT_EQ(layout(), QStringList{QStringLiteral("soall 10,10 140x60 on 出貨計劃")});
    EXPECT_EQ(panel().windowTitle(), QStringLiteral("系統控制面板-----銷售管理"));

    // Rebuilding under another language changes the group captions: simplified captions for lgsimp
    // and names for lgenglish.
    for (const auto& [language, first] :
         {std::pair{"lgsimp", "基本资料"}, std::pair{"lgenglish", "base"}}) {
        WriteLanguage(language);
        main().cb->clear();
        bar.BuildGroupButtons();
        ASSERT_FALSE(main().cb->actions().isEmpty());
        EXPECT_EQ(main().cb->actions().first()->text(), QString::fromUtf8(first)) << language;
    }
}

// Each shared action is a child of the panel under its name, and Action matches names regardless
// of case. With no focused dataset the navigation actions are disabled.
TEST_P(ControlPanel, TheSharedActionsAreFoundByNameAndNavigateADataSet) {
    for (const char* name : {"first", "prior", "next", "last", "refresh", "delete", "insert",
                             "post", "edit", "cancel", "actCalc", "actMemo", "actInternat"}) {
        QAction* action = panel().Action(name);
        ASSERT_TRUE(action) << name;
        EXPECT_EQ(panel().findChild<QAction*>(name), action) << "the screens look it up so";
    }
    EXPECT_EQ(panel().Action("ACTCALC"), panel().Action("actCalc"));
    EXPECT_FALSE(panel().Image(24).isNull());
    EXPECT_FALSE(panel().Action("first")->isEnabled()) << "no focused dataset";

    DataSet groups;
    groups.setConnection(&db());
    groups.setCommandText("select * from SysMenuGroup order by ord");
    groups.open();
    using K = TDataSetAction::Kind;
    // Gives the kinds allowed on the groups dataset as numbers, so a mismatch prints which kinds
    // differ.
    auto allowed = [&](std::initializer_list<K> kinds) {
        QStringList on;
        for (K k : kinds)
            if (TDataSetAction::allowed(k, &groups)) on.append(QString::number(int(k)));
        return on.join(',');
    };
    const std::initializer_list<K> all = {K::First,  K::Prior,  K::Next, K::Last, K::Refresh,
                                          K::Delete, K::Insert, K::Post, K::Edit, K::Cancel};
    auto kinds = [](std::initializer_list<K> kinds) {
        QStringList s;
        for (K k : kinds)
            s.append(QString::number(int(k)));
        return s.join(',');
    };
    // On the first record First and Prior are off; Post and Cancel are on only while editing.
    EXPECT_EQ(allowed(all), kinds({K::Next, K::Last, K::Refresh, K::Delete, K::Insert, K::Edit}));
    // An action with no parent still moves the dataset it is given, from record 1 to 2.
    TDataSetAction next(K::Next, nullptr);
    next.ExecuteTarget(&groups);
    EXPECT_EQ(groups.recNo(), 2);
    groups.last();
    // On the last record Next and Last are off and First and Prior come on.
    EXPECT_EQ(allowed(all), kinds({K::First, K::Prior, K::Refresh, K::Delete, K::Insert, K::Edit}));
    groups.edit();
    EXPECT_EQ(allowed({K::Post, K::Edit, K::Cancel}), kinds({K::Post, K::Cancel}));
    groups.cancel();
    // A null dataset allows nothing.
    EXPECT_FALSE(TDataSetAction::allowed(K::First, nullptr));
}

// PATH holds only a folder with an executable xcalc, so an empty CalcCommand finds it by name. A
// set command splits into program and arguments, with double quotes keeping a path with a space
// whole, and an empty WebAddress opens a default address through xdg-open.
TEST_P(ControlPanel, TheLaunchersStartTheirSettingsOrTheWorkstationsPrograms) {
    QTemporaryDir bin;
    QFile fake(bin.filePath("xcalc"));
    ASSERT_TRUE(fake.open(QIODevice::WriteOnly));
    fake.write("#!/bin/sh\n");
    fake.close();
    fake.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8());

    struct Case {
        const char* action;
        const char* setting;
        const char* value;
        QStringList expected; // the program's file name, then the arguments
    };
    const Case cases[] = {
        {"actCalc", "CalcCommand", "", {"xcalc"}},
        {"actCalc", "CalcCommand", "mycalc --mode basic", {"mycalc", "--mode", "basic"}},
        {"actMemo", "MemoCommand", "notes \"/tmp/a b.txt\"", {"notes", "/tmp/a b.txt"}},
        {"actInternat", "WebAddress", "", {"xdg-open", "https://www.example.com/"}},
        {"actInternat", "WebAddress", "http://intranet/erp", {"xdg-open", "http://intranet/erp"}},
    };
    for (const Case& c : cases) {
        WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, c.setting, c.value);
        started_.clear();
        panel().Action(c.action)->trigger();
        ASSERT_EQ(started_.size(), 1) << c.action;
        QStringList shown = started_.first();
        // The program is compared by file name alone, so a full path to it still matches.
        shown[0] = QFileInfo(shown[0]).fileName();
        EXPECT_EQ(shown, c.expected) << c.action << " " << c.value;
    }
    qputenv("PATH", path);

    // From here the starter reports failure; actMemo still runs the notes command stored in the
    // loop, and the message names that program.
    starterWorks_ = false;
    ScriptedMessageService messages;
    panel().Action("actMemo")->trigger();
    EXPECT_EQ(messages.texts(),
              QStringList{QStringLiteral("無法啟動 notes,請檢查此電腦是否安裝了該程式......")});
}

// Creates the parameterised instances of every TEST_P above.
KELU_INSTANTIATE_ENGINES(ControlPanel);
