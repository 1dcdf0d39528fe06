/*
 * Builds the approval screen: a read-only grid over the q_brow query, a tool bar and popup whose
 * status buttons write a status column into the selected rows, and a detail button that opens
 * TF_opdet windows on the current row. OpenForm has to run first. It reads the status column name
 * and the query's where clause from the form definition, opens the query, and then reads the
 * user's rights into rights_. The button visibility, the popup items and SetSelectedStatus all go
 * by those rights. SetSelectedStatus sends the selected rows through one DocumentWriter inside one
 * transaction and commits only if no row was refused. StatusDelegate colours every painted row
 * through ColorsOfStatus, using the column that StatusField names.
 */
#include "client/screens/approval/TF_OpNa.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/actions/DataSetActions.h"
#include "client/screens/approval/ApprovalRights.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/approval/TF_opdet.h"
#include "client/screens/documents/DocumentWriter.h"
#include "client/screens/fieldpanel/Tf_colvisible.h"
#include "client/screens/toolbar/ConditionPanel.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/data/OwnTransaction.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::Field;

namespace {

// True only for an existing, non-null field whose trimmed text is "y" in any case: " Y " grants,
// while "yes", an empty cell or a missing column grant nothing.
bool granted(const Field* f) {
    return f && !f->isNull() && f->asString().trimmed().toLower() == QLatin1String("y");
}

// Paints each row by the status of its document.
class StatusDelegate : public ColumnColorDelegate {
public:
    // Holds a reference to the screen and reads StatusField at each paint, so the column found
    // later by OpenForm is used without replacing the delegate.
    StatusDelegate(QTableView* grid, const TF_OpNa& screen)
        : ColumnColorDelegate(grid), screen_(screen) {}

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        ColumnColorDelegate::initStyleOption(option, index);
        const auto* model = qobject_cast<const kelu::data::DataSetModel*>(index.model());
        const DataSet* ds = model ? model->dataSet() : nullptr;
        // Until OpenForm has found a status column, or while the query is closed, rows keep the
        // colours the base delegate set.
        if (!ds || !ds->active() || screen_.StatusField().isEmpty()) return;
        const Field* status = ds->findField(screen_.StatusField());
        if (!status) return;
        // The grid row is used directly as the data set row. For example, a status cell holding "
        // NA " gives that whole row a sky-blue background and red text.
        const auto colors = TF_OpNa::ColorsOfStatus(ds->valueAt(index.row(), status->index()));
        if (!colors) return;
        option->backgroundBrush = colors->brush;
        option->palette.setColor(QPalette::Text, colors->font);
    }

private:
    const TF_OpNa& screen_;
};

} // namespace

TF_OpNa::TF_OpNa(QWidget* parent) : Tf_basic(parent) {
    setObjectName("F_OpNa");
    setFont(MingFont(13));

    q_brow = new TWkADOQuery(this);
    q_brow->setObjectName("q_brow");
    q_brow->setTableName(QStringLiteral("q_brow"));
    ds_brow = new kelu::data::DataSource(q_brow, this);
    ds_brow->setObjectName("ds_brow");
    // Without the system data module, q_brow has no connection and q_limit stays null, so
    // ApplyUserRights later reports the rights as unreadable and hides the three status buttons.
    if (TSysDataModule* dm = SysDataModule()) {
        q_brow->setConnection(dm->SysConnect);
        q_limit = dm->q_limit;
    } else {
        q_limit = nullptr;
    }
    // These callbacks capture this, so the destructor clears them; q_brow is a child and is still
    // alive after the destructor body has run.
    q_brow->afterOpen = [this](DataSet&) { q_browAfterOpen(); };
    FollowRecordCount(q_brow, this);
    q_brow->afterClose = [this](DataSet&) { q_browAfterClose(); };
    // Redraws the condition panel only when a layout reset happens while a filter is active.
    connect(q_brow, &DataSet::layoutReset, this, kelu::guardedSlot([this] {
                if (q_brow->active() && q_brow->filtered()) q_browFilterRecord();
            }));

    buildToolBar();

    // Panel1 and the labels belong to the condition panel, which conditions_ owns; OpenForm later
    // appends the filter text to Label3.
    conditions_ = std::make_unique<ConditionPanel>(this);
    Panel1 = conditions_->Panel1;
    Label3 = conditions_->Label3;
    Label1 = conditions_->Label1;
    Label4 = conditions_->Label4;
    Label3->setStyleSheet(QString());

    db = new TWkdbgrid(this);
    db->setObjectName("db");
    db->setDataSource(ds_brow);
    db->setReadOnly(true);
    db->SetReadOnlyColor(kelu::clInfoBk);
    db->setEditTriggers(QAbstractItemView::NoEditTriggers);
    db->setSelectionBehavior(QAbstractItemView::SelectRows);
    db->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // The delegate replaces the grid's default one; rows are coloured by status, see
    // StatusDelegate.
    db->setItemDelegate(new StatusDelegate(db, *this));
    QPalette info = db->palette();
    info.setColor(QPalette::Base, kelu::clInfoBk);
    db->setPalette(info);
    db->horizontalHeader()->setStyleSheet("QHeaderView::section { color:#ff0000; }");
    connect(db, &QAbstractItemView::doubleClicked, this,
            kelu::guardedSlot([this] { dbDblClick(); }));

    // Must come after db exists, because popupItem adds the keyed actions to the grid.
    buildPopup();
    db->setPopupMenu(PopOpNa);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel1);
    layout->addWidget(db, 1);
}

TF_OpNa::~TF_OpNa() {
    q_brow->afterOpen = nullptr;
    q_brow->afterClose = nullptr;
}

void TF_OpNa::buildToolBar() {
    ToolRow row(this, QSize(58, 42));
    ToolBar1 = row.frame();
    Tbfirst = row.add("Tbfirst", QStringLiteral("首筆"), QStringLiteral("第一筆記錄"), "first");
    Tbprior = row.add("Tbprior", QStringLiteral("上筆"), QStringLiteral("上一筆記錄"), "prior");
    Tbnext = row.add("Tbnext", QStringLiteral("下筆"), QStringLiteral("下一筆記錄"), "next");
    tblast = row.add("tblast", QStringLiteral("末筆"), QStringLiteral("最後一筆記錄"), "last");
    Tbrefresh = row.add("Tbrefresh", QStringLiteral("刷新"), QString(), "refresh");
    row.separator();
    TbOp = row.add("TbOp", QStringLiteral("批 準"), QStringLiteral("批準當前行內容"), "approve");
    TbNa = row.add("TbNa", QStringLiteral("取 消"), QStringLiteral("取消當前行內容"), "unapprove");
    TbFp = row.add("TbFp", QStringLiteral("審核"), QString(), "audit");
    tbcancel = row.add("tbcancel", QStringLiteral("明  細"), QString(), "detail");
    tbprint = row.add("tbprint", QStringLiteral("列印"), QString(), "print");
    tbexit = row.add("tbexit", QStringLiteral("退 出"), QStringLiteral("退出當前窗體"), "exit");
    row.layout()->addStretch(1);

    // The four navigation buttons move through q_brow.
    ConnectNavigation(Tbfirst, Tbprior, Tbnext, tblast, q_brow);
    // The refresh of this screen is the shared one, on its own grid; a
    // refresh that failed left the list closed, and the next one opens it.
    connect(Tbrefresh, &QToolButton::clicked, this, kelu::guardedSlot([this] {
                // When the list is open, a refresh happens only in Browse state, so a click during
                // an unfinished edit does nothing; a closed list is reopened only if it has a
                // command to run.
                const bool reopen = !q_brow->active() && !q_brow->commandText().trimmed().isEmpty();
                if (reopen ||
                    (q_brow->active() && q_brow->state() == kelu::data::DataSetState::Browse))
                    Trefrishaction::Refresh(*q_brow);
            }));
    connect(TbOp, &QToolButton::clicked, this, kelu::guardedSlot([this] { TbOpClick(); }));
    connect(TbNa, &QToolButton::clicked, this, kelu::guardedSlot([this] { TbNaClick(); }));
    connect(TbFp, &QToolButton::clicked, this, kelu::guardedSlot([this] { TbFpClick(); }));
    connect(tbcancel, &QToolButton::clicked, this, kelu::guardedSlot([this] { tbcancelClick(); }));
    connect(tbprint, &QToolButton::clicked, this, kelu::guardedSlot([this] { tbprintClick(); }));
    connect(tbexit, &QToolButton::clicked, this, kelu::guardedSlot([this] { tbexitClick(); }));
}

// Keyed items are also added to the grid, and with WidgetShortcut their keys fire only while the
// grid has the focus. Items without a key exist only in the menu. Each handler is wrapped by
// guardedSlot.
QAction* TF_OpNa::popupItem(const char* name, const QString& caption, const QKeySequence& key,
                            std::function<void()> handler) {
    auto* a = new QAction(caption, this);
    a->setObjectName(QLatin1String(name));
    if (!key.isEmpty()) {
        a->setShortcut(key);
        // The popup's keys act while the grid has the focus.
        a->setShortcutContext(Qt::WidgetShortcut);
        db->addAction(a);
    }
    connect(a, &QAction::triggered, this, kelu::guardedSlot(std::move(handler)));
    PopOpNa->addAction(a);
    return a;
}

void TF_OpNa::buildPopup() {
    PopOpNa = new QMenu(this);
    PopOpNa->setObjectName("PopOpNa");
    // Ctrl+O approves and Ctrl+N cancels; both go through the same right check as the buttons.
    op = popupItem("op", QStringLiteral("批準"), QKeySequence(Qt::CTRL | Qt::Key_O),
                   [this] { TbOpClick(); });
    na = popupItem("na", QStringLiteral("取消"), QKeySequence(Qt::CTRL | Qt::Key_N),
                   [this] { TbNaClick(); });
    // No key of its own: Ctrl+F opens the filter and sort builder here as on
    // every other screen, and an audit is not to be given by a slip of it.
    detail = popupItem("detail", QStringLiteral("審核"), {}, [this] { TbFpClick(); });
    PopOpNa->addSeparator();
    // Find, filter and image display are the program's shared actions, added by name rather than
    // built here.
    N1 = AddSharedItem(PopOpNa, this, "N1", "acFind", QStringLiteral("查找記錄"));
    N2 = AddSharedItem(PopOpNa, this, "N2", "acFielter", QStringLiteral("過濾數據"));
    N3 = popupItem("N3", QStringLiteral("列        印"), QKeySequence(Qt::CTRL | Qt::Key_P),
                   [this] { tbprintClick(); });
    N4 = AddSharedItem(PopOpNa, this, "N4", "showimageaction", QStringLiteral("圖片顯示"));
    N5 = popupItem("N5", QStringLiteral("顯示列屬性設定"), {}, [this] { N5Click(); });
}

// An item is enabled only while its button is both enabled and not hidden. This has to run after
// ApplyUserRights has changed the buttons, as it does at the end of OpenForm.
void TF_OpNa::syncPopupRights() {
    auto allowed = [](const QToolButton* b) { return b->isEnabled() && !b->isHidden(); };
    op->setEnabled(allowed(TbOp));
    na->setEnabled(allowed(TbNa));
    detail->setEnabled(allowed(TbFp));
    N3->setEnabled(allowed(tbprint));
}

// ------------------------------------------------------------ set-up

void TF_OpNa::OpenForm(const QString& formName, const QString& caption) {
    // Hide's destructor hides the preparing indicator on every exit, including the early return
    // and any exception.
    ShowPreparing();
    struct Hide {
        ~Hide() { HidePreparing(); }
    } hide;
    DataSet& definition = FormDefQuery();
    statusField_ = GetControlConId(definition, QStringLiteral("q_opfield")).trimmed();
    formName_ = formName;
    // With no status column, nothing can be written. The query stays closed and the rights are not
    // read, only the name and caption are set.
    if (statusField_.isEmpty()) {
        MessageService::instance().showMessage(
            QStringLiteral(
                "form.parmaters is error. pls input fopfield parmater at formdefine...."),
            MessageService::Warning);
        setObjectName(formName);
        setWindowTitle(caption);
        return;
    }
    // The object name must be set before ApplyUserRights, which sends it as the formname
    // parameter.
    setObjectName(formName);
    setWindowTitle(caption);
    q_brow->setFontName(formName);
    q_brow->setBeWhere(GetControlSql(definition, QStringLiteral("q_brow")).trimmed());
    SetQueryUser();
    // The label shows the current filter text. When there is none, a caption read under
    // "finsert"/"copysqlVar" is shown and also stored as the filter text.
    if (!q_brow->FielterText().isEmpty()) {
        Label3->setText(Label3->text() + q_brow->FielterText());
    } else {
        const QString all = GetFieldCaption("finsert", "copysqlVar");
        Label3->setText(Label3->text() + all);
        q_brow->setFielterText(all);
    }
    // Read before the rows come: on SQL Server a statement run while they
    // arrive would first make the connection take all of them.
    PreloadCaptions({"finsert", "fmain"});
    // Read before ReopenQuery for the same reason as the captions, and applied only once the grid
    // has its columns.
    const ColumnVisibility columns = ReadColumnVisibility(formName);
    ReopenQuery(*q_brow, q_brow->BeWhere());
    ApplyUserRights();
    ShowColumnVisibility(db, columns);
    // Without a detail definition there is nothing to show in detail.
    bool hasMaster = false;
    DataSet& q = definition;
    // Looks through every row of the definition for a control named "q_m" in any case, stopping at
    // the first match. fetchAll comes first because fetchedCount counts only rows already read. An
    // inactive definition, or one without a control column, hides the detail button.
    if (const Field* control = q.active() ? q.findField("control") : nullptr) {
        q.fetchAll();
        for (int pos = 0; pos < q.fetchedCount() && !hasMaster; ++pos)
            hasMaster = q.valueAt(pos, control->index())
                            .toString()
                            .trimmed()
                            .compare(QLatin1String("q_m"), Qt::CaseInsensitive) == 0;
    }
    tbcancel->setVisible(hasMaster);
    syncPopupRights();
}

// The same user code is set as both the current user and the user name; the sql id comes from the
// definition's q_brow control.
void TF_OpNa::SetQueryUser() {
    const QString user = CurrentUserCode();
    q_brow->setCurUser(user);
    q_brow->setUserName(user);
    q_brow->setSqlId(GetControlSqlId(FormDefQuery(), QStringLiteral("q_brow")));
}

// Handles four cases. With no q_limit, or when opening it fails or throws, rights_ stays empty,
// the status buttons are hidden and the detail button is disabled. An empty result grants
// everything. A row grants each right by its flag column and the detail button by detailop.
void TF_OpNa::ApplyUserRights() {
    rights_ = {};
    QString failure;
    if (!q_limit) {
        failure = QStringLiteral("q_limit");
    } else {
        DataSet& q = *q_limit;
        q.close();
        q.setParamValue("usercode", CurrentUserCode());
        q.setParamValue("formname", objectName());
        try {
            OpenOrExecute(q);
            if (!q.active()) failure = QStringLiteral("kluserline");
        } catch (const std::exception& e) {
            // The data layer's own message is preferred to the raw what() text.
            const auto* data = dynamic_cast<const kelu::data::DataError*>(&e);
            failure = data ? data->message() : QString::fromLocal8Bit(e.what());
        }
        if (failure.isEmpty() && q.isEmpty()) {
            rights_ = ApprovalRights::all(); // no row: every button as in the form
        } else if (failure.isEmpty()) {
            q.first();
            tbcancel->setEnabled(granted(q.findField("detailop")));
            rights_ = {granted(q.findField("opop")), granted(q.findField("naop")),
                       granted(q.findField("fpop"))};
        }
    }
    TbOp->setVisible(rights_.approve);
    TbNa->setVisible(rights_.cancel);
    TbFp->setVisible(rights_.audit);
    // Rights that cannot be read grant nothing.
    if (failure.isEmpty()) return;
    tbcancel->setEnabled(false);
    SayRightsUnreadable(failure);
}

// ------------------------------------------------------------ status

std::optional<TF_OpNa::StatusColors> TF_OpNa::ColorsOfStatus(const QVariant& value) {
    // Only "na" and "fp", after trimming and in any case, have colours. Any other value, or a null
    // value, leaves the row as the base delegate painted it.
    if (!value.isValid() || value.isNull()) return std::nullopt;
    const QString status = value.toString().trimmed().toLower();
    if (status == QLatin1String("na")) return StatusColors{kelu::clSkyBlue, Qt::red};
    if (status == QLatin1String("fp"))
        return StatusColors{kelu::clMoneyGreen, QColor(0x80, 0x00, 0x80)};
    return std::nullopt;
}

bool TF_OpNa::SetSelectedStatus(const QString& value) {
    // The popup items and their keys come here too.
    if (!CheckApprovalRight(rights_, value)) return false;
    // Model rows are 0-based while recNo is 1-based, so grid rows 0 and 2 are written as records 1
    // and 3.
    QList<int> rows;
    if (db->selectionModel())
        for (const QModelIndex& index : db->selectionModel()->selectedRows())
            rows << index.row();
    Field* status =
        statusField_.isEmpty() || !q_brow->active() ? nullptr : q_brow->findField(statusField_);
    // No selection and no usable status column give the same warning.
    if (rows.isEmpty() || !status) {
        MessageService::instance().showMessage(QLatin1String(kNoStatusColumn),
                                               MessageService::Warning);
        return false;
    }
    if (!CheckStatusColumnIsSaved(*q_brow, *status)) return false;
    kelu::data::Connection* connection = q_brow->connection();
    if (!connection) throw kelu::data::DataError(QStringLiteral("這個畫面沒有資料庫連線。"));

    const WaitCursor wait;
    // The current record is remembered so the cursor can return to it after the writes have moved
    // it.
    const int current = q_brow->recNo();
    DocumentParts parts;
    parts.master = q_brow;
    DocumentWriter writer(parts);
    // Nothing is written unless every row is: the rows show what is stored
    // and stay selected for another try.
    auto restore = [&](bool reread) {
        if (!q_brow->active()) return;
        q_brow->cancel();
        q_brow->cancelBatch();
        // What another workstation stored is what the next try goes against.
        if (reread) Trefrishaction::Refresh(*q_brow);
        if (!q_brow->active()) return;
        // Returns to the old record only if it still exists: with current 5 and a reread that left
        // 3 rows, the cursor stays where the refresh put it.
        if (current > 0 && current <= q_brow->recordCount()) q_brow->setRecNo(current);
        QItemSelection selection;
        for (const int row : rows)
            selection.select(db->model()->index(row, 0), db->model()->index(row, 0));
        db->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                    QItemSelectionModel::Rows);
    };
    DocumentOutcome refused;
    try {
        // Every selected document read as stored first, all in one transaction.
        kelu::data::OwnTransaction transaction(*connection);
        // Stops at the first refused row, so later rows are not tried and nothing is committed.
        for (const int row : rows) {
            q_brow->setRecNo(row + 1);
            const DocumentOutcome outcome = writer.setStatus(*status, value);
            if (!outcome.refused()) continue;
            refused = outcome;
            break;
        }
        // The commit happens only when every selected row was accepted.
        if (!refused.refused()) CommitDocumentWrite(transaction, *connection, StatusAction(value));
    } catch (...) {
        restore(false);
        throw;
    }
    if (refused.refused()) {
        // A reread happens only when the stored status differs, or the document no longer exists.
        restore(refused.kind == DocumentOutcome::StatusChanged ||
                refused.kind == DocumentOutcome::MasterGone);
        MessageService::instance().showMessage(refused.message, MessageService::Warning);
        return false;
    }
    // On success the cursor returns to the old record and the list is refreshed to show what was
    // stored.
    if (current > 0) q_brow->setRecNo(current);
    Trefrishaction::Refresh(*q_brow);
    return true;
}

// The three buttons differ only in the status value they write.
void TF_OpNa::TbOpClick() {
    SetSelectedStatus(QLatin1String(kStatusApproved));
}

void TF_OpNa::TbNaClick() {
    SetSelectedStatus(QLatin1String(kStatusNotApproved));
}

void TF_OpNa::TbFpClick() {
    SetSelectedStatus(QLatin1String(kStatusAudited));
}

// ------------------------------------------------------------ detail view

void TF_OpNa::tbcancelClick() {
    // Owned by the main window: closing hides it, the program's end frees it.
    auto* view = new TF_opdet(Tmain::instance());
    // details_ holds QPointers, so views deleted later drop out of DetailViews.
    details_ << view;
    // The view's q_m is bound to this screen's data source, so it shows the current row.
    view->q_m->setDataSource(ds_brow);
    // The view gets the rights read here, so its status buttons obey the same grants.
    view->SetApprovalRights(rights_);
    view->OpenDetailForm(objectName(), windowTitle());
    view->show();
}

void TF_OpNa::dbDblClick() {
    // The double click stands for the detail button and obeys its right.
    if (!tbcancel->isHidden() && tbcancel->isEnabled()) tbcancelClick();
}

QList<TF_opdet*> TF_OpNa::DetailViews() const {
    QList<TF_opdet*> views;
    // Skips views that have already been deleted; the rest stay in the order they were opened.
    for (const QPointer<TF_opdet>& v : details_)
        if (v) views << v.data();
    return views;
}

// ------------------------------------------------------------ the rest

void TF_OpNa::tbprintClick() {
    // Prints q_brow under the window title, with no grid passed.
    OpenReport(nullptr, q_brow, windowTitle());
}

void TF_OpNa::N5Click() {
    ShowColumnSettings(db, q_brow, objectName());
}

void TF_OpNa::tbexitClick() {
    close();
}

void TF_OpNa::q_browAfterOpen() {
    // Shows the open condition, and the row count as far as it has been fetched.
    conditions_->ShowOpened(*q_brow);
    // The rows read so far: the rest arrive while the screen is idle.
    ShowRecordCountOf(this, q_brow->fetchedCount());
}

void TF_OpNa::q_browAfterClose() {
    // The status bar count goes back to zero when the list closes.
    ShowRecordCountInStatus(0);
}

void TF_OpNa::q_browFilterRecord() {
    conditions_->ShowFiltered(*q_brow);
}

void TF_OpNa::showEvent(QShowEvent* event) {
    Tf_basic::showEvent(event);
    // The stay-on-top windows are closed only at the first show; shown_ makes later shows skip it.
    if (shown_) return;
    shown_ = true;
    CloseStayOnTopWindows();
}

// Later resizes also close the stay-on-top windows, but only while this screen is visible.
void TF_OpNa::resizeEvent(QResizeEvent* event) {
    Tf_basic::resizeEvent(event);
    // After the resize, not inside it: a question asked there (an entry
    // screen's unsaved edits) would return into a layout changed meanwhile.
    if (isVisible())
        QMetaObject::invokeMethod(
            this, [] { kelu::guarded(CloseStayOnTopWindows); }, Qt::QueuedConnection);
}

// The screen is created without a parent and opened before it is shown maximized, so the preparing
// indicator appears before the window does.
void OpenApprovalScreen(const QString& formName, const QString& caption) {
    auto* screen = new TF_OpNa;
    screen->OpenForm(formName, caption);
    ShowScreenMaximized(screen);
}

} // namespace kelu::client
