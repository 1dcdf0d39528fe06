/*
 * Runs a read-only list screen over q_brow, with Q_d for the lines of the current row.
 * OpenBrowseScreen sets the name, type and user, then calls LoadUserRights, which turns the
 * kluserline row into button states and approval flags. It then calls SetupBrowse, which takes the
 * statements from the form definition, loads column visibility and opens the list. Insert, edit
 * and detail open an entry screen through openers registered by form type and pass these rights on
 * to it. The shared current entry screen can hold the list on its row. Deleting goes through
 * DocumentWriter for two form types; for the others the screen explains where to delete.
 */
#include "client/screens/browse/TF_insert.h"

#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/ConnectionWatch.h"
#include "client/foundation/startup/EngineMessages.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/approval/ApprovalRights.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/documents/DocumentWriter.h"
#include "client/screens/entry/Tf_singbasic.h"
#include "client/screens/fieldpanel/Tf_colvisible.h"
#include "client/screens/toolbar/ConditionPanel.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/SqlText.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QCloseEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QHash>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <memory>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::DataSource;
using kelu::data::Field;

namespace {

// setDef reports a browse that did not open; a lost server is reported as
// such, so that the next action reconnects.
void openOrLeaveToSetDef(DataSet& query) {
    // Any other data error is swallowed, so the query stays closed and showDef later shows its
    // warning. Only a lost connection leaves as an exception.
    try {
        query.open();
    } catch (const DataError& e) {
        if (IsLostConnectionText(e.message())) throw;
    }
}

QHash<QString, TF_insert::EntryOpener>& entryOpeners() {
    // A function-local static: one map for every TF_insert, built on first use, so registration
    // can happen before any screen exists.
    static QHash<QString, TF_insert::EntryOpener> map;
    return map;
}

// A right of the kluserline row: "y" after trimming on the right and lower-casing.
bool granted(const Field* f) {
    // A column missing from the row grants nothing. Worked through: "Y  " becomes "y" and grants,
    // while " y" keeps its leading space and does not.
    if (!f) return false;
    QString v = f->asString();
    while (!v.isEmpty() && v.back().isSpace())
        v.chop(1);
    return v.toLower() == QLatin1String("y");
}

} // namespace

TF_insert::TF_insert(QWidget* parent) : Tf_basic(parent) {
    setObjectName("F_insert");
    setFont(MingFont(13));

    q_brow = new TWkADOQuery(this);
    q_brow->setObjectName("q_brow");
    q_brow->setTableName("Q_brow");
    Ds_Brow = new DataSource(q_brow, this);
    Ds_Brow->setObjectName("Ds_Brow");
    Q_d = new TWkADOQuery(this);
    Q_d->setObjectName("Q_d");
    Q_d->setDataSource(Ds_Brow);
    Q_dbcolvisio = new TWkADOQuery(this);
    Q_dbcolvisio->setObjectName("Q_dbcolvisio");
    Q_dbcolvisio->setCommandText(
        "select * from SysDbColVisible where formname=:formname and usercode=:usercode");
    // Without a data module the three queries get no connection.
    if (TSysDataModule* dm = SysDataModule())
        for (TWkADOQuery* q : {q_brow, Q_d, Q_dbcolvisio})
            q->setConnection(dm->SysConnect);
    // The callback captures this; the destructor clears it.
    q_brow->afterOpen = [this](DataSet&) { q_browAfterOpen(); };
    FollowRecordCount(q_brow, this);
    // A grid-wide reset of a filtered, open list redraws the filter text and the count.
    connect(q_brow, &DataSet::layoutReset, this, guardedSlot([this] {
                if (q_brow->active() && q_brow->filtered()) q_browFilterRecord();
            }));

    buildToolBar();

    conditions_ = std::make_unique<ConditionPanel>(this);
    Panel1 = conditions_->Panel1;
    Label3 = conditions_->Label3;
    Label1 = conditions_->Label1;
    Label4 = conditions_->Label4;

    Db = new TWkdbgrid(this);
    Db->setObjectName("Db");
    Db->setDataSource(Ds_Brow);
    Db->setReadOnly(true);
    Db->SetReadOnlyColor(clMoneyGreen);
    QPalette info = Db->palette();
    info.setColor(QPalette::Base, clInfoBk);
    Db->setPalette(info);
    Db->horizontalHeader()->setStyleSheet("QHeaderView::section { color:#ff0000; }");
    connect(Db, &QAbstractItemView::doubleClicked, this, guardedSlot([this] { DbDblClick(); }));
    // Before the grid leaves a row it asks entryScreenLetsGo, so an entry screen that is still
    // working can keep the list on its row.
    Db->SetRowLeaveCheck([this] { return entryScreenLetsGo(); });

    buildPopup();
    Db->setPopupMenu(Popup);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1);
    layout->addWidget(Db, 1);
}

TF_insert::~TF_insert() {
    // q_brow is a child that lives on until QObject deletes it after this body, so the callback
    // into this screen is removed first.
    q_brow->afterOpen = nullptr;
}

void TF_insert::buildToolBar() {
    ToolRow row(this, QSize(48, 42));
    ToolBar1 = row.frame();
    QHBoxLayout* bar = row.layout();
    Tbfirst = row.add("Tbfirst", QStringLiteral("首筆"), QStringLiteral("第一筆記錄"), "first");
    Tbprior = row.add("Tbprior", QStringLiteral("上筆"), QStringLiteral("上一筆記錄"), "prior");
    Tbnext = row.add("Tbnext", QStringLiteral("下筆"), QStringLiteral("下一筆記錄"), "next");
    tblast = row.add("tblast", QStringLiteral("末筆"), QStringLiteral("最後一筆記錄"), "last");
    Tbrefresh = row.add("Tbrefresh", QStringLiteral("刷新  "), QString(), "refresh");
    row.separator();
    Tbinsert =
        row.add("Tbinsert", QStringLiteral("新增"), QStringLiteral("新增一行記綠(F2)"), "insert");
    Tbedit = row.add("Tbedit", QStringLiteral("編輯"), QStringLiteral("編輯當前行(F3) "), "edit");
    ebdelete = row.add("ebdelete", QStringLiteral("刪除"), QString(), "delete");
    ebpost = row.add("ebpost", QStringLiteral("保存"), QString(), "save");
    // Hidden, but its state still comes from the updateop right and decides the entry screen's
    // save button in OpenEntryForm.
    ebpost->hide();
    tbcancel = row.add("tbcancel", QStringLiteral("明細"),
                       QStringLiteral("顯示當前行的詳細內容(F4)"), "detail");
    row.separator();
    tbprint = row.add("tbprint", QStringLiteral("列印  "), QString(), "print");
    tbexit =
        row.add("tbexit", QStringLiteral("退出  "), QStringLiteral("退出當前窗體(ESC)"), "exit");
    bar->addStretch(1);

    // The navigation buttons stand for the shared navigation actions.
    TakeNavigationCaptions(Tbfirst, Tbprior, Tbnext, tblast);
    // Plain functions, not member-function pointers: GCC's sanitizer build
    // misreads a call through one in a slot.
    auto move = [this](void (*step)(DataSet&)) {
        // Does nothing while the list is closed or while the entry screen refuses to move to
        // another row.
        if (q_brow->active() && entryScreenLetsGo()) step(*q_brow);
    };
    connect(Tbfirst, &QToolButton::clicked, this,
            guardedSlot([move] { move([](DataSet& d) { d.first(); }); }));
    connect(Tbprior, &QToolButton::clicked, this,
            guardedSlot([move] { move([](DataSet& d) { d.prior(); }); }));
    connect(Tbnext, &QToolButton::clicked, this,
            guardedSlot([move] { move([](DataSet& d) { d.next(); }); }));
    connect(tblast, &QToolButton::clicked, this,
            guardedSlot([move] { move([](DataSet& d) { d.last(); }); }));
    connect(Tbrefresh, &QToolButton::clicked, this, guardedSlot([this] { TbrefreshClick(); }));
    connect(Tbinsert, &QToolButton::clicked, this, guardedSlot([this] { TbinsertClick(); }));
    connect(Tbedit, &QToolButton::clicked, this, guardedSlot([this] { TbeditClick(); }));
    connect(ebdelete, &QToolButton::clicked, this, guardedSlot([this] { ebdeleteClick(); }));
    connect(tbcancel, &QToolButton::clicked, this, guardedSlot([this] { tbcancelClick(); }));
    connect(tbprint, &QToolButton::clicked, this, guardedSlot([this] { N3Click(); }));
    connect(tbexit, &QToolButton::clicked, this, guardedSlot([this] { tbexitClick(); }));
}

void TF_insert::buildPopup() {
    Popup = new QMenu(this);
    Popup->setObjectName("Popup");
    auto item = [this](const char* name, const QString& caption, const QKeySequence& key,
                       std::function<void()> handler) {
        auto* a = new QAction(caption, this);
        a->setObjectName(QLatin1String(name));
        if (!key.isEmpty()) {
            a->setShortcut(key);
            // The popup's keys act while the grid has the focus.
            a->setShortcutContext(Qt::WidgetShortcut);
            // Added to the grid so that the key works without opening the menu.
            Db->addAction(a);
        }
        connect(a, &QAction::triggered, this, guardedSlot(std::move(handler)));
        Popup->addAction(a);
        return a;
    };
    N5 = item("N5", QStringLiteral("新增      "), Qt::Key_F2, [this] { TbinsertClick(); });
    N7 = item("N7", QStringLiteral("編輯      "), Qt::Key_F3, [this] { TbeditClick(); });
    N8 = item("N8", QStringLiteral("刪除      "), Qt::Key_F4, [this] { ebdeleteClick(); });
    N9 = item("N9", QStringLiteral("明細      "), Qt::Key_F5, [this] { tbcancelClick(); });
    Popup->addSeparator();
    // Uses the shared find action when it exists, otherwise the grid's own locator; N2 does the
    // same for filtering.
    N1 = item("N1", QStringLiteral("查找記錄"), {}, [this] {
        if (QAction* a = SharedAction("acFind"))
            a->trigger();
        else
            Db->ShowLocator();
    });
    N2 = item("N2", QStringLiteral("過濾數據"), {}, [this] {
        if (QAction* a = SharedAction("acFielter"))
            a->trigger();
        else
            Db->ShowFilter();
    });
    N3 = item("N3", QStringLiteral("列印      "), QKeySequence(Qt::CTRL | Qt::Key_P),
              [this] { N3Click(); });
    N6 = item("N6", QStringLiteral("顯示圖片"), {}, [] {
        if (QAction* a = SharedAction("showimageaction")) a->trigger();
    });
    setcol = item("setcol", QStringLiteral("顯示列屬性設定"), QKeySequence(Qt::CTRL | Qt::Key_S),
                  [this] { setcolClick(); });
    N10 = item("N10", QStringLiteral("顯示明細數據"), {}, [] {
        if (QAction* a = SharedAction("showDetailData")) a->trigger();
    });
    // Items whose action is not there act on nothing.
    N6->setVisible(SharedAction("showimageaction") != nullptr);
    N10->setVisible(SharedAction("showDetailData") != nullptr);
}

void TF_insert::syncPopupRights() {
    // A popup item is allowed only when its button is both enabled and not hidden. This function
    // runs after the rights load and again on the first show, so hides made after LoadUserRights
    // also reach the popup.
    auto allowed = [](const QToolButton* b) { return b->isEnabled() && !b->isHidden(); };
    N5->setEnabled(allowed(Tbinsert));
    N7->setEnabled(allowed(Tbedit));
    N8->setEnabled(allowed(ebdelete));
    N9->setEnabled(allowed(tbcancel));
    N3->setEnabled(allowed(tbprint));
}

// ------------------------------------------------------------ set-up

void TF_insert::SetFormName(const QString& formName) {
    formName_ = formName;
    // loadDef passes objectName() as the formname parameter, so it must match formName_.
    setObjectName(formName);
    q_brow->setFontName(formName);
}

void TF_insert::LoadUserRights() {
    const TSysDataModule* dm = SysDataModule();
    // Without a data module no rights are read and every button keeps its constructor state.
    userCode_ = dm ? dm->userCode().trimmed() : QString();
    if (!dm) return;
    DataSet& q = *dm->q_limit;
    // Closed first so that the new parameter values take effect when it opens again.
    q.close();
    q.setParamValue("usercode", userCode_);
    q.setParamValue("formname", formName_);
    const std::pair<const char*, QToolButton*> buttons[] = {
        {"insertop", Tbinsert}, {"editop", Tbedit},     {"deleteop", ebdelete},
        {"updateop", ebpost},   {"detailop", tbcancel}, {"printop", tbprint}};
    QString failure;
    try {
        OpenOrExecute(q);
        // An open that neither throws nor leaves the query active still counts as a failure,
        // reported as "kluserline".
        if (!q.active()) failure = QStringLiteral("kluserline");
    } catch (const kelu::data::DataError& e) {
        failure = e.message();
    }
    if (!failure.isEmpty()) {
        // Rights that cannot be read grant nothing.
        for (const auto& [column, button] : buttons)
            button->setEnabled(false);
        syncPopupRights();
        SayRightsUnreadable(failure);
        return;
    }
    if (q.isEmpty()) {
        syncPopupRights();
        return; // no row: every button keeps its state and every flag stays off
    }
    // Only the first row counts, even if more match the user and form.
    q.first();
    for (const auto& [column, button] : buttons)
        button->setEnabled(granted(q.findField(QLatin1String(column))));
    const std::pair<const char*, bool*> flags[] = {
        {"opop", &opop_},   {"naop", &naop_},     {"fpop", &fpop_},    {"tsone", &ts_[0]},
        {"tstwo", &ts_[1]}, {"tsthree", &ts_[2]}, {"tsfour", &ts_[3]}, {"tsfive", &ts_[4]}};
    // A null or missing column leaves its flag as it was. For example, tsone = "y" sets ts_[0] to
    // true.
    for (const auto& [column, flag] : flags)
        if (const Field* f = q.findField(QLatin1String(column)); f && !f->isNull())
            *flag = granted(f);
    syncPopupRights();
}

QString TF_insert::GetControlSql(const QString& control) {
    return kelu::client::GetControlSql(FormDefQuery(), control);
}

QString TF_insert::GetControlSqlId(const QString& control) {
    const QString id = kelu::client::GetControlSqlId(FormDefQuery(), control);
    // An empty id triggers a warning, using the caption text if there is one or else the built-in
    // text naming the control, but the empty id is still returned and the caller carries on.
    if (id.isEmpty()) {
        QString text = GetFieldCaption("finsert", QString());
        if (text.isEmpty()) text = QStringLiteral("窗體定義中沒有控件") + control + "......";
        kelu::MessageService::instance().showMessage(text, kelu::MessageService::Warning);
    }
    return id;
}

QString TF_insert::GetControlConId(const QString& control) {
    return kelu::client::GetControlConId(FormDefQuery(), control);
}

void TF_insert::SetupBrowse() {
    ShowPreparing();
    // Also when the set-up fails: the wait window never outlives it.
    struct HideWhenDone {
        ~HideWhenDone() { HidePreparing(); }
    } hideWhenDone;
    repaint();
    const TSysDataModule* dm = SysDataModule();
    const QString user = dm ? dm->userCode() : QString();
    q_brow->setCurUser(user);
    q_brow->setUserName(user);
    q_brow->setImageField(GetControlConId("imagefield"));
    q_brow->setFontName(formName_);
    // Any entry screen of an earlier screen is no longer the current one.
    SetCurrentEntryScreen(nullptr);
    const QString sqlId = GetControlSqlId("q_brow");
    const QString sql = GetControlSql("q_brow");
    // The definition's statement is split in two: the part before the key list becomes the
    // statement, and the part after it becomes the key fields.
    const QString statement = SqlBeforePrim(sql);
    q_brow->setBeWhere(statement);
    q_brow->setKeyFields(SqlAfterPrim(sql).trimmed());
    q_brow->setDeleteTableName(GetControlConId("qbtablename"));
    q_brow->setSqlId(sqlId);
    // What can be read before the rows come is: on SQL Server a statement run
    // while they arrive would first make the connection take all of them.
    const bool detail = !GetControlSql("q_d").trimmed().isEmpty();
    loadDef();
    // Without lines the detail definition is read before the rows too. With lines it waits until
    // SetupDetailQuery has opened Q_d.
    if (!detail) LoadDetailDefinition();
    PreloadCaptions({"finsert", "fmain"});
    // Opens the list with its statement and, when the statement has parameters, the user's row as
    // their source.
    OpenWithUserParams(*q_brow, statement);
    showDef();
    if (detail) {
        SetupDetailQuery();
        LoadDetailDefinition();
    }
}

void TF_insert::OpenWithUserParams(TWkADOQuery& query, const QString& sql) {
    // Closed before the text changes so that the next open runs the new statement.
    query.close();
    query.setCommandText(sql);
    // Parameters such as the user code or department come from the user's row.
    if (!kelu::data::sqltext::parameterNames(sql).isEmpty())
        if (TSysDataModule* dm = SysDataModule()) query.setDataSource(dm->Ds_UserLib);
    openOrLeaveToSetDef(query);
}

void TF_insert::ReopenQuery(TWkADOQuery& query, const QString& sql) {
    ReopenDataSet(query, sql);
}

int TF_insert::FindColumnIndex(const TWkdbgrid* grid, const QString& fieldName) {
    return kelu::client::FindColumnIndex(grid, fieldName);
}

void TF_insert::setDef() {
    // Reloads the visibility rows only for an open list; showDef warns when it is closed.
    if (q_brow->active()) loadDef();
    showDef();
}

void TF_insert::loadDef() {
    DataSet& q = *Q_dbcolvisio;
    q.close();
    q.setParamValue("formname", objectName());
    q.setParamValue("usercode", userCode_.trimmed());
    q.open();
}

void TF_insert::showDef() {
    if (!q_brow->active()) {
        kelu::MessageService::instance().showMessage(
            QStringLiteral(
                "Q_brow is not in active (finsert.setDef procedure),pls back-check......"),
            kelu::MessageService::Warning);
        return;
    }
    // Applies this user's column visibility rows for the form to the grid.
    ShowColumnVisibility(Db, ColumnVisibilityRows(*Q_dbcolvisio));
}

void TF_insert::SetupDetailQuery() {
    Q_d->setDeleteTableName(GetControlConId("qdtablename"));
    const QString sql = GetControlSql("q_d");
    Q_d->setKeyFields(SqlAfterPrim(sql).trimmed());
    // Q_d follows Ds_Brow, as set in the constructor; its statement then becomes q_brow's linked
    // statement on the next line.
    ReopenQuery(*Q_d, SqlBeforePrim(sql));
    q_brow->setLinkSql(Q_d->commandText());
}

void TF_insert::LoadDetailDefinition() {
    // The detail definition sits under "d" + the form name, the same name Tf_singbrowser gives
    // itself.
    OpenFormDefinitionByName("d" + formName_);
}

// ------------------------------------------------------------ entry screens

void TF_insert::RegisterEntryForm(const QString& formType, EntryOpener opener) {
    // A second registration for the same type replaces the first.
    entryOpeners().insert(formType, std::move(opener));
}

void TF_insert::OpenEntryForm(const QString& formType) {
    if (Tf_singbasic* old = CurrentEntryScreen()) {
        // An entry screen still holding changes (its close question failed)
        // asks again; while it stays open it is the one in front.
        if (old->isVisible() && old->HasUnsavedChanges() && !old->close()) {
            old->raise();
            old->activateWindow();
            return;
        }
        // Cleared before the delete so that nothing reaches the deleted screen through the shared
        // pointer.
        SetCurrentEntryScreen(nullptr);
        delete old; // unsaved edits in it are dropped
    }
    auto it = entryOpeners().constFind(formType);
    // The exact type is tried first, then its lower case. For example, "SingInsert" finds an
    // opener registered as "singinsert".
    if (it == entryOpeners().constEnd()) it = entryOpeners().constFind(formType.toLower());
    // For an unknown type nothing opens, and any old screen has already been deleted.
    if (it == entryOpeners().constEnd()) return;
    Tf_singbasic* screen = (*it)(*this);
    // An opener may return null, and then no entry screen is current.
    if (!screen) return;
    SetCurrentEntryScreen(screen);
    screen->SetReturnFocus(Db);
    // Each entry button is shown only where the matching button of this list was enabled by the
    // rights.
    screen->Tbinsert->setVisible(Tbinsert->isEnabled());
    screen->Tbedit->setVisible(Tbedit->isEnabled());
    screen->ebdelete->setVisible(ebdelete->isEnabled());
    screen->ebpost->setVisible(ebpost->isEnabled());
    screen->tbprint->setVisible(tbprint->isEnabled());
    // Each approval button follows its own right, and so does the action
    // behind it, wherever it is started from.
    screen->SetApprovalRights({opop_, naop_, fpop_});
    screen->Tbnext->setVisible(opop_);
    screen->tblast->setVisible(naop_);
    screen->Tbrefresh->setVisible(fpop_);
    // openMode_ is set by the button that was clicked. For the detail button it is empty, so the
    // entry screen only shows the current row.
    if (openMode_ == QLatin1String("insert"))
        screen->TbinsertClick();
    else if (openMode_ == QLatin1String("edit"))
        screen->TbeditClick();
    placeBelowToolBar(*screen);
    screen->show();
    screen->raise();
    screen->activateWindow();
}

bool TF_insert::entryScreenLetsGo() {
    Tf_singbasic* entry = CurrentEntryScreen();
    // Only an entry screen that follows this list's rows.
    if (!entry || entry->q_m->dataSource() != Ds_Brow) return true;
    return entry->MayShowAnotherDocument();
}

void TF_insert::placeBelowToolBar(QWidget& entry) const {
    // The entry window stays on top: opened over the tool bar it would hide
    // the buttons of this screen (退出 among them) until moved aside.
    if (!ToolBar1->isVisible()) return;
    // below is the global y just under the tool bar's bottom edge, plus 2 pixels.
    const int below = ToolBar1->mapToGlobal(QPoint(0, ToolBar1->height())).y() + 2;
    if (entry.y() >= below) return;
    entry.move(entry.x(), below);
    const QScreen* screen = ToolBar1->screen();
    if (!screen) return;
    // What the window's frame adds to its height, at least a title bar's worth.
    const int frame = std::max(entry.frameGeometry().height() - entry.height(), 32);
    // Worked through: with a screen bottom of 1079, below = 120 and frame = 32, room is 927. A
    // 1000-pixel-high entry window shrinks to 927, unless its minimum height is larger.
    const int room = screen->availableGeometry().bottom() - below - frame;
    if (entry.height() > room) entry.resize(entry.width(), std::max(room, entry.minimumHeight()));
}

void TF_insert::TbinsertClick() {
    openMode_ = QStringLiteral("insert");
    OpenEntryForm(formType_);
}

void TF_insert::TbeditClick() {
    openMode_ = QStringLiteral("edit");
    OpenEntryForm(formType_);
}

void TF_insert::tbcancelClick() {
    openMode_.clear();
    OpenEntryForm(formType_);
}

void TF_insert::DbDblClick() {
    // The double click stands for the detail button and obeys its right.
    if (tbcancel->isEnabled()) tbcancelClick();
}

// ------------------------------------------------------------ deleting

void TF_insert::ebdeleteClick() {
    WaitCursor wait;
    auto& messages = kelu::MessageService::instance();
    // Approved documents are refused before the user is asked anything.
    if (RefuseChangeOfApprovedDocument(*q_brow, DocumentChange::Delete)) return;
    if (!messages.askYesNo(QStringLiteral("確定要刪除當前記錄嗎....?"))) return;
    const QString type = formType_.toLower();
    if (type == QLatin1String("singinsert"))
        DeleteSingleRecord();
    else if (type == QLatin1String("moduleinsert"))
        DeleteMasterDetail();
    else
        messages.showMessage(whereToDelete(), kelu::MessageService::Information);
}

QString TF_insert::whereToDelete() {
    // The list does not know every table such a document lives in.
    if (entryOpeners().contains(formType_.toLower()))
        return QStringLiteral("沒有刪除:這種單據請打開明細後在明細畫面中刪除。");
    // No entry screen here: the screens that keep the list's table can.
    QString table = q_brow->deleteTableName().trimmed();
    // Without a delete table name, the base table of the first column is used.
    if (table.isEmpty() && q_brow->active() && q_brow->fieldCount() > 0)
        table = q_brow->field(0)->baseTable();
    QStringList screens;
    if (!table.isEmpty() && q_brow->connection()) {
        // The caption column follows the caption language: caption, simpcap or name.
        const char* caption = "m.caption";
        if (currentCaptionLanguage() == CaptionLanguage::Simplified) caption = "m.simpcap";
        if (currentCaptionLanguage() == CaptionLanguage::English) caption = "m.name";
        DataSet q;
        q.setConnection(q_brow->connection());
        q.setCommandText(QStringLiteral("select m.tag,%1 as caption,f.type from Sysmenu m join "
                                        "form f on f.name=m.formname where f.control='tablename' "
                                        "and lower(trim(f.conid))=:t order by m.tag")
                             .arg(QLatin1String(caption)));
        // The table is lower-cased to match lower(trim(conid)) in the statement.
        q.setParamValue("t", table.toLower());
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            const QString name = q.fieldByName("caption")->asString().trimmed();
            const QString shown = QStringLiteral("「%1」").arg(name);
            // Only menu screens whose form type has a registered opener are listed, without empty
            // or repeated names. Two menu items with the same caption are listed once.
            if (entryOpeners().contains(q.fieldByName("type")->asString().trimmed().toLower()) &&
                !name.isEmpty() && !screens.contains(shown))
                screens << shown;
        }
    }
    if (screens.isEmpty())
        return QStringLiteral("沒有刪除:這個清單只供查看,也沒有其他畫面維護這些資料。"
                              "需要刪除時請洽系統管理員。");
    // Several screens are joined with 或.
    return QStringLiteral("沒有刪除:這個清單只供查看,不能在這裡刪除。請打開%1畫面,"
                          "在那裡找到這筆資料後刪除。")
        .arg(screens.join(QStringLiteral("或")));
}

namespace {

// The current row of the list as a document: its table and key fields, and
// its lines when the screen shows them.
DocumentParts browsedDocument(TWkADOQuery& rows, TWkADOQuery* lines) {
    DocumentParts parts = DocumentPartsOf(rows);
    // The lines are added with their own delete table and key fields.
    if (lines)
        parts.details.push_back({lines, lines->deleteTableName(), lines->keyFields(), {}, {}});
    return parts;
}

} // namespace

void TF_insert::DeleteSingleRecord() {
    DeleteDocumentOf(browsedDocument(*q_brow, nullptr));
}

void TF_insert::DeleteMasterDetail() {
    DeleteDocumentOf(browsedDocument(*q_brow, Q_d));
}

void TF_insert::DeleteDocumentOf(const DocumentParts& parts) {
    auto& messages = kelu::MessageService::instance();
    DocumentOutcome outcome;
    try {
        outcome = DocumentWriter(parts).remove();
    } catch (const std::exception& e) {
        // The failure text also depends on whether the document had lines.
        messages.showMessage(DeleteFailureText(e, !parts.details.empty()),
                             kelu::MessageService::Warning);
        return;
    }
    if (outcome.refused()) {
        messages.showMessage(outcome.message, kelu::MessageService::Warning);
        return;
    }
    // The deleted row leaves the list (read again, at the same place).
    if (outcome.done()) TbrefreshClick();
}

// ------------------------------------------------------------ other handlers

void TF_insert::TbrefreshClick() {
    // The server back after an outage: read from it at once.
    ReconnectIfLost(true);
    // Read again, the list stands on its first row for a moment.
    if (!entryScreenLetsGo()) return;
    // -1 when the list is closed; the position is restored only if the bookmark is still valid
    // after the reopen.
    const kelu::data::Bookmark mark = q_brow->active() ? q_brow->bookmark() : -1;
    q_brow->disableControls();
    {
        // Controls are enabled again even when the reopen throws, which happens on a lost
        // connection.
        struct Enable {
            DataSet* ds;
            ~Enable() { ds->enableControls(); }
        } enable{q_brow};
        q_brow->close();
        // A refresh drops any filter, so the reopened list shows every row.
        if (!q_brow->Filter().isEmpty()) {
            q_brow->setFilter(QString());
            q_brow->setFiltered(false);
        }
        openOrLeaveToSetDef(*q_brow);
    }
    if (q_brow->active() && q_brow->bookmarkValid(mark)) q_brow->gotoBookmark(mark);
    // Reloads and applies the column visibility to the reopened list.
    setDef();
}

void TF_insert::tbexitClick() {
    close();
}

void TF_insert::N3Click() {
    OpenReport(q_brow, Q_d, windowTitle());
}

void TF_insert::setcolClick() {
    ShowColumnSettings(Db, q_brow, formName_);
}

void TF_insert::q_browAfterOpen() {
    conditions_->ShowOpened(*q_brow);
    // The rows read so far: the rest arrive while the screen is idle.
    ShowRecordCountOf(this, q_brow->fetchedCount());
}

void TF_insert::q_browFilterRecord() {
    conditions_->ShowFiltered(*q_brow);
    ShowRecordCountOf(this, q_brow->recordCount());
}

// ------------------------------------------------------------ window

void TF_insert::showEvent(QShowEvent* event) {
    kelu::guarded([&] {
        Tf_basic::showEvent(event);
        if (shown_) return;
        // Set first so that the translation and the popup sync happen only on the first show.
        shown_ = true;
        TranslateCaptions("finsert");
        syncPopupRights();
    });
}

void TF_insert::resizeEvent(QResizeEvent* event) {
    kelu::guarded([&] {
        Tf_basic::resizeEvent(event);
        // After the resize: a question asked inside it (an entry screen's
        // unsaved edits) would return into a layout changed meanwhile.
        if (isVisible())
            QMetaObject::invokeMethod(
                this, [] { kelu::guarded(CloseStayOnTopWindows); }, Qt::QueuedConnection);
    });
}

void TF_insert::FormKeyDown(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F2:
        // Keys act through the buttons' click, and QAbstractButton::click does nothing on a
        // disabled button, so the keys obey the same rights.
        Tbinsert->click();
        break;
    case Qt::Key_F3:
        Tbedit->click();
        break;
    case Qt::Key_F4:
        tbcancel->click();
        break;
    case Qt::Key_Escape:
        tbexit->click();
        break;
    default:
        Tf_basic::FormKeyDown(event);
    }
}

void TF_insert::closeEvent(QCloseEvent* event) {
    kelu::guarded([&] {
        // The entry screen works on this screen's rows: its question comes
        // before anything of this screen is taken down.
        if (!CloseStayOnTopWindowsFirst()) {
            // A stay-on-top window that refuses to close keeps this screen open as well.
            event->ignore();
            return;
        }
        // Clears the record count shown in the status bar before the screen goes.
        ShowRecordCountInStatus(0);
        Tf_basic::closeEvent(event);
    });
}

void TF_insert::FormClose() {
    Tf_basic::FormClose();
    CloseStayOnTopWindows();
    // The current entry screen is closed along with the list.
    if (Tf_singbasic* entry = CurrentEntryScreen()) entry->close();
}

// ------------------------------------------------------------ dispatch

void OpenBrowseScreen(const QString& formName, const QString& formType, const QString& caption) {
    // A screen whose set-up fails is never shown; it goes at once.
    auto owned = std::make_unique<TF_insert>();
    // While the unique_ptr still owns the screen, an exception in the set-up below deletes it.
    TF_insert* screen = owned.get();
    screen->SetFormName(formName);
    screen->SetFormType(formType);
    screen->setWindowTitle(caption);
    const TSysDataModule* dm = SysDataModule();
    screen->SetUserCode(dm ? dm->userCode() : QString());
    screen->LoadUserRights();
    screen->SetupBrowse();
    // Released only after both set-up steps have succeeded.
    owned.release();
    const QString type = formType.toLower();
    // These hides come after LoadUserRights, so they hold whatever the rights say; the popup
    // follows them on the first show.
    if (type == QLatin1String("singedit") || type == QLatin1String("moduleedit"))
        screen->Tbinsert->hide();
    if (type == QLatin1String("manyinsert")) screen->ebdelete->hide();
    ShowScreenMaximized(screen);
}

} // namespace kelu::client
