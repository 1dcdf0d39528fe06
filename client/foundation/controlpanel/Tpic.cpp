/*
 * Provides the control panel that fills the main window's MDI area: a scaled background picture,
 * the panel's action list, and the colour buttons for the current user and panel index read from
 * SysConBtn. The constructor builds the actions and binds the main toolbar buttons to them. The
 * first show queues FormShow, which builds the group bar, runs the login, picks the first mode,
 * builds the menus and loads panel 0. The global pic pointer lets the hooks registered by
 * InstallControlPanel reload buttons or open the designer only while a panel exists.
 */
#include "client/foundation/controlpanel/Tpic.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/controlpanel/ControlPanelPictures.h"
#include "client/foundation/controlpanel/PanelActions.h"
#include "client/foundation/controlpanel/TF_PicDes.h"
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/controlpanel/TWkControl.h"
#include "client/foundation/login/TF_flash.h"
#include "client/foundation/login/TF_login.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QRegularExpression>
#include <QScreen>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <stdexcept>

namespace kelu::client {

using kelu::data::DataSet;

// Set by the constructor; as a QPointer it reads null once the panel is destroyed, which each hook
// checks.
QPointer<Tpic> pic;

namespace {

// The button font: 12 points on the old 96-dpi screens.
QFont buttonFont() {
    return MingFont(16);
}

QPixmap pictureOf(const kelu::data::Field* field) {
    QPixmap picture;
    // A missing field, a null value or data that will not load all give a null pixmap, so the
    // button shows no glyph.
    if (field && !field->isNull()) picture.loadFromData(field->asBytes());
    return picture;
}

} // namespace

Tpic::Tpic(Tmain& main, QWidget* parent)
    : QWidget(parent), Image1(new QLabel(this)), AlMain(new QObject(this)), main_(main),
      wkControl_(new TWkControl(&main)), actionTarget_(new TDataSetActionTarget(this)),
      imag_(ControlPanelImages()) {
    setObjectName("pic");
    setWindowTitle(QStringLiteral("系統控制面板"));
    setAcceptDrops(true);
    setFont(MingFont(13));
    pic = this;

    Image1->setObjectName("Image1");
    Image1->setScaledContents(true);
    // The background is rendered once at a fixed size and stretched by the label; resizeEvent
    // keeps the label covering the whole panel.
    Image1->setPixmap(ControlPanelBackground(QSize(1600, 1000)));
    Image1->setGeometry(rect());
    // Lowered so that the buttons added later are drawn above the background.
    Image1->lower();

    AlMain->setObjectName("AlMain");
    buildActions();

    wkControl_->setObjectName("WkControl");
    wkControl_->setMenu(main.mm);
    wkControl_->setControlBar(main.cb);
    // Without a data module the connection stays null and BuildGroupButtons does nothing.
    if (TSysDataModule* module = SysDataModule()) wkControl_->setConnect(module->SysConnect);
    // This must follow buildActions, because the toolbar buttons are bound by looking up actions
    // by name.
    bindMainToolBar();
}

Tpic::~Tpic() = default;

void Tpic::buildActions() {
    struct Row {
        const char* name;
        int kind; // a TDataSetAction::Kind, or -1 for a launcher
        const char* caption;
        const char* hint;
        int image;
    };
    // The dataset actions of the data screens join the list from their own
    // library; these are the navigation actions and the launchers.
    const Row rows[] = {
        {"first", TDataSetAction::First, "第一行", "第一行", 0},
        {"prior", TDataSetAction::Prior, "上一行", "前一行", 1},
        {"next", TDataSetAction::Next, "下一行", "下一行", 2},
        {"last", TDataSetAction::Last, "末一行", "末一行", 3},
        {"refresh", TDataSetAction::Refresh, "刷  新", "刷    新", 4},
        {"delete", TDataSetAction::Delete, "刪除", "Delete", 7},
        {"insert", TDataSetAction::Insert, "新增", "Insert", 5},
        {"post", TDataSetAction::Post, "保存", "Post", 8},
        {"edit", TDataSetAction::Edit, "edit", "Edit", 6},
        {"cancel", TDataSetAction::Cancel, "&Cancel", "Cancel", 9},
        {"actCalc", -1, "actCalc", "計算器", 24},
        {"actMemo", -1, "actMemo", "記事本", 25},
        {"actInternat", -1, "actInternat", "網際網路", 26},
    };
    for (const Row& row : rows) {
        QAction* action;
        // A kind of -1 marks a launcher, which gets a plain action; every other row becomes a
        // dataset action registered with the action target.
        if (row.kind >= 0) {
            auto* dataSetAction = new TDataSetAction(TDataSetAction::Kind(row.kind), AlMain);
            action = dataSetAction;
            action->setProperty("category", QStringLiteral("Dataset"));
            actionTarget_->addAction(dataSetAction);
        } else {
            action = new QAction(AlMain);
        }
        action->setObjectName(QLatin1String(row.name));
        action->setText(QString::fromUtf8(row.caption));
        action->setToolTip(QString::fromUtf8(row.hint));
        action->setIcon(Image(row.image));
        action->setProperty("imageIndex", row.image);
    }
    BuildActionList(AlMain, *actionTarget_);
    connect(Action("actCalc"), &QAction::triggered, this,
            guardedSlot(std::bind_front(&Tpic::actCalcExecute, this)));
    connect(Action("actMemo"), &QAction::triggered, this,
            guardedSlot(std::bind_front(&Tpic::actMemoExecute, this)));
    connect(Action("actInternat"), &QAction::triggered, this,
            guardedSlot(std::bind_front(&Tpic::actInternatExecute, this)));
}

void Tpic::bindMainToolBar() {
    const std::pair<const char*, const char*> links[] = {
        {"tbinter", "actInternat"},      {"tbcalc", "actCalc"},
        {"tbmemo", "actMemo"},           {"ToolButton2", "acField"},
        {"ToolButton1", "acFind"},       {"ToolButton5", "acFielter"},
        {"ToolButton7", "ExportExcel"},  {"ToolButton4", "showDetailData"},
        {"ToolButton8", "custDeffield"},
    };
    for (const auto& [button, action] : links)
        if (QAction* a = Action(QLatin1String(action))) main_.bindToolButton(button, a);
    const std::pair<const char*, int> pictures[] = {
        {"ToolButton6", 23}, {"ToolButton3", 6}, {"Tbhelp", 18}};
    for (const auto& [name, image] : pictures)
        if (auto* button = main_.ToolBar1->findChild<QToolButton*>(QLatin1String(name)))
            button->setIcon(Image(image));
    // The designer is open to every user once there is a panel to design.
    if (auto* designer = main_.ToolBar1->findChild<QToolButton*>("ToolButton3"))
        designer->setEnabled(true);
}

QAction* Tpic::Action(const QString& name) const {
    // The match ignores case and searches all descendants; the first match wins.
    for (QAction* a : AlMain->findChildren<QAction*>())
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

QList<QAction*> Tpic::Actions() const {
    // Unlike Action, this returns only the direct children of the action list.
    return AlMain->findChildren<QAction*>(Qt::FindDirectChildrenOnly);
}

QIcon Tpic::Image(int index) const {
    // An index outside the list gives an empty icon.
    return imag_.value(index);
}

void Tpic::showEvent(QShowEvent* event) {
    kelu::guarded([&] {
        QWidget::showEvent(event);
        // The flag lets repeated show events queue FormShow only once, and shown_ stops any queue
        // after it has run.
        if (firstShowQueued_ || shown_) return;
        firstShowQueued_ = true;
        // Queued, so that the login's end of the program reaches a running loop.
        QTimer::singleShot(0, this, [this] { FormShow(); });
    });
}

bool Tpic::FormShow() {
    if (shown_) return true;
    // The flag is set before any work, so a call made while the login dialog is open returns true
    // at once.
    shown_ = true;
    TSysDataModule* module = SysDataModule();

    main_.cb->show();
    try {
        wkControl_->BuildGroupButtons();
    } catch (...) {
        // The login and the rest of the start do not depend on the bar.
        kelu::Application::handleException(std::current_exception());
    }

    try {
        TF_login login;
        if (F_flash) F_flash->hide();
        MessageService::instance().runDialog(login);
        // Only the exact text "true" counts as a login; anything else ends the program, and the
        // caller gets false.
        if (login.LoginResult() != QLatin1String("true")) {
            TerminateApplication();
            return false;
        }
        // A splash installed through the client hooks takes the place of the default one.
        if (clientHooks().showSplash)
            clientHooks().showSplash();
        else
            ShowSplash();
        main_.StatusPanel(0)->setText(GetFieldCaption("fmain", "panel0") + "  " +
                                      module->userName().trimmed());
    } catch (...) {
        // Nobody is logged in: there is nothing the client could go on with.
        kelu::Application::handleException(std::current_exception());
        TerminateApplication();
        return false;
    }

    DataSet* groups = module->q_menugroup;
    if (!groups->active()) groups->open();
    // An empty group query leaves the mode unset, but the menus and panel 0 are still built.
    if (!groups->eof()) main_.SetMode(groups->fieldByName("Mode")->asString().trimmed());
    main_.BuildMenus();
    main_.cb->setStyleSheet(main_.cb->styleSheet() +
                            QStringLiteral(" QToolBar#cb { background-color: #ffffff; }"));
    LoadPanelButtons(0);
    // Deleting through the QPointer does nothing when the flash form is already gone.
    delete F_flash.data();
    return true;
}

QList<TWkColorButton*> Tpic::Buttons() const {
    return findChildren<TWkColorButton*>(Qt::FindDirectChildrenOnly);
}

TWkColorButton* Tpic::FindButton(const QString& name) const {
    for (TWkColorButton* button : Buttons())
        if (button->objectName().compare(name, Qt::CaseInsensitive) == 0) return button;
    return nullptr;
}

TWkColorButton* Tpic::newButton(const QString& name) {
    static const QRegularExpression identifier(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    // A name must begin with a letter or an underscore and contain only letters, digits and
    // underscores; "1st" or "my btn" throws.
    if (!identifier.match(name).hasMatch())
        throw std::invalid_argument(
            QStringLiteral("「%1」不能作為按鈕名稱：名稱只能由英文字母、數字和底線組成。")
                .arg(name)
                .toStdString());
    // FindButton ignores case, so "Btn1" is rejected while "btn1" exists.
    if (FindButton(name))
        throw std::invalid_argument(
            QStringLiteral("面板上已經有名為 %1 的按鈕。").arg(name).toStdString());
    auto* button = new TWkColorButton(this);
    button->setObjectName(name);
    button->setFont(buttonFont());
    // The panel sees the button's events before the button itself does.
    button->installEventFilter(this);
    // The click handler checks the guard because LoadPanelButtons deletes buttons that may still
    // have a queued click.
    QPointer<TWkColorButton> guard(button);
    connect(button, &QAbstractButton::clicked, this, guardedSlot([this, guard] {
                if (guard) main_.ConButtonClick(guard.data());
            }));
    return button;
}

QRect Tpic::FitButtonGeometry(qint64 left, qint64 top, qint64 width, qint64 height) const {
    const QScreen* shown = screen();
    const QSize room = shown ? shown->virtualSize() : QSize(1920, 1080);
    // 64-bit inputs let huge stored values clamp without overflowing. With a 1920x1080 screen, a
    // width of 3000 becomes 1920, and left 500 then clamps to 1920 - 1920 = 0; a negative width
    // becomes 1.
    const qint64 w = std::clamp<qint64>(width, 1, std::max(1, room.width()));
    const qint64 h = std::clamp<qint64>(height, 1, std::max(1, room.height()));
    const qint64 x = std::clamp<qint64>(left, 0, room.width() - w);
    const qint64 y = std::clamp<qint64>(top, 0, room.height() - h);
    return QRect(int(x), int(y), int(w), int(h));
}

void Tpic::LoadPanelButtons(int index) {
    const QList<TWkColorButton*> old = Buttons();
    // The old buttons go before the new ones are made, so reused names pass newButton's duplicate
    // check.
    for (auto it = old.crbegin(); it != old.crend(); ++it)
        delete *it;
    // The last dragged button may have been one of those just deleted.
    LastDragged = nullptr;

    TSysDataModule* module = SysDataModule();
    module->PrepareConBtnQuery();
    DataSet* q = module->Q_SysConBtn;
    // The query is closed first so that reopening runs it again with the new user and panel index.
    q->close();
    q->setParamValue("usercode", module->userCode().trimmed());
    q->setParamValue("CurIndex", index);
    q->open();
    QStringList damaged;
    for (q->first(); !q->eof(); q->next()) {
        // An invalid or repeated name throws here, ending the loop: the rows after it are not
        // loaded, and no damage warning is shown.
        TWkColorButton* button = newButton(q->fieldByName("menuname")->asString().trimmed());
        button->setCaptionText(q->fieldByName("menucaption")->asString());
        button->setToolTip(button->captionText().trimmed());
        const qint64 left = q->fieldByName("btnleft")->asInteger();
        // The top edge is read from column btnright.
        const qint64 top = q->fieldByName("btnright")->asInteger();
        const qint64 width = q->fieldByName("btnwide")->asInteger();
        const qint64 height = q->fieldByName("btnheight")->asInteger();
        // The geometry is fitted before the damage check, so a damaged row is still shown, inside
        // the screen.
        button->setGeometry(FitButtonGeometry(left, top, width, height));
        // Beyond any screen: a damaged row rather than a design made on a
        // larger screen, which is fitted without a word.
        constexpr qint64 anyScreen = 16384;
        const auto beyond = [](qint64 v) { return v < -anyScreen || v > anyScreen; };
        // With left 20000 the row is listed as damaged, while left 3000 on a 1920-wide screen is
        // moved without a word.
        if (width < 0 || height < 0 || beyond(left) || beyond(top) || beyond(width) ||
            beyond(height))
            damaged << QStringLiteral("%1 (%2, %3, %4 x %5)")
                           .arg(button->objectName())
                           .arg(left)
                           .arg(top)
                           .arg(width)
                           .arg(height);
        button->setGlyph(pictureOf(q->fieldByName("btnpic")));
        // Only "true" after trimming, in any case, enables the button; a null or any other value
        // disables it.
        button->setEnabled(q->fieldByName("btnenabled")->asString().trimmed().toLower() ==
                           QLatin1String("true"));
        button->show();
    }
    // All damaged rows are reported in one warning after the loop.
    if (!damaged.isEmpty())
        kelu::MessageService::instance().showMessage(
            QStringLiteral("控制面板上這些按鈕存放的位置或大小(SysConBtn 的 Btnleft, Btnright, "
                           "Btnwide, Btnheight)超出螢幕，已放在螢幕之內顯示；請在控制面板設計中"
                           "重新擺放並保存：\n") +
                damaged.join('\n'),
            kelu::MessageService::Warning);
}

void Tpic::closeEvent(QCloseEvent* event) {
    kelu::guarded([&] {
        // The panel lives for the whole run.
        event->ignore();
    });
}

void Tpic::resizeEvent(QResizeEvent* event) {
    kelu::guarded([&] {
        QWidget::resizeEvent(event);
        // Keeps the background covering the panel at every size.
        Image1->setGeometry(rect());
    });
}

void Tpic::actCalcExecute() {
    RunLauncher(Launcher::Calculator);
}

void Tpic::actMemoExecute() {
    RunLauncher(Launcher::Notepad);
}

void Tpic::actInternatExecute() {
    RunLauncher(Launcher::WebAddress);
}

void InstallControlPanel() {
    ClientHooks& hooks = clientHooks();
    hooks.createControlPanel = [](Tmain& main) {
        // The panel is created without a parent; adding it to the MDI area places it in a
        // frameless subwindow, which is shown maximized and made active.
        auto* panel = new Tpic(main);
        main.setControlPanel(panel);
        QMdiSubWindow* sub = main.mdiArea->addSubWindow(panel, Qt::FramelessWindowHint);
        sub->setWindowIcon(main.windowIcon());
        sub->showMaximized();
        main.mdiArea->setActiveSubWindow(sub);
    };
    hooks.loadPanelButtons = [](int index) {
        // Once the panel is gone, reloading does nothing.
        if (pic) pic->LoadPanelButtons(index);
    };
    hooks.openPanelDesigner = [](int index) {
        if (!pic) return;
        // Owned by the main window, so that closing it ends the program.
        auto* designer = new TF_PicDes(*pic, pic->window());
        // The panel is opened before the designer is shown, so it appears already loaded.
        designer->OpenPanel(index);
        designer->show();
    };
}

} // namespace kelu::client
