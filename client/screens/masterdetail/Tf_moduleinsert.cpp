/*
 * Extends the single-record entry screen into a master/detail document screen. q_m's scroll hook
 * (and its open hook on an empty master) reopens Q_d with parameters taken from the master's
 * same-named fields, and each new Q_d row copies those fields in. The detail grid Dbgd runs a
 * lookup statement from the form definition when Enter is pressed in a cell, and explodes a line
 * into parts on double click, both through the DetailLookup helpers. Save, cancel and delete treat
 * master and detail as one document: documentParts lists Q_d as the detail, and cancelBatch
 * discards its pending rows.
 */
#include "client/screens/masterdetail/Tf_moduleinsert.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/entry/DefaultScripts.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/fieldpanel/TcolPop.h"
#include "client/screens/fieldpanel/Tf_colvisible.h"
#include "client/screens/masterdetail/DetailLookup.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QMenu>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::DataSource;
using kelu::data::Field;
using kelu::data::Param;

namespace {

// The detail grid: Enter in a cell editor runs the lookup once the editor
// has handed its text to the record.
class DetailGrid : public TWkdbgrid {
public:
    // The filter is installed on the whole application, so it also sees key presses sent to the
    // cell editor, which lives inside the viewport rather than on the grid.
    explicit DetailGrid(QWidget* parent) : TWkdbgrid(parent) { qApp->installEventFilter(this); }
    // Called with the field of the cell whose text Enter handed over.
    std::function<void(const QString&)> submitted;
    bool editing() const { return state() == EditingState; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress && editing()) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            auto* w = qobject_cast<QWidget*>(watched);
            // Only Return or Enter sent to a widget inside the viewport while a cell editor is
            // open marks the next commit as an Enter commit.
            if ((key == Qt::Key_Return || key == Qt::Key_Enter) && w && viewport()->isAncestorOf(w))
                enterPending_ = true;
        }
        // The event is always passed on; the filter only takes note of it.
        return TWkdbgrid::eventFilter(watched, event);
    }
    void commitData(QWidget* editor) override {
        // The base commit writes the editor's text into the record first, so the lookup sees the
        // typed value.
        TWkdbgrid::commitData(editor);
        if (!enterPending_) return;
        // The flag is cleared before the callback, so a later commit is not taken for another
        // Enter.
        enterPending_ = false;
        const Field* f = selectedField();
        if (submitted && f) submitted(f->fieldName());
    }
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override {
        // An editor closed without a commit drops the pending flag, so a later commit starts no
        // lookup.
        enterPending_ = false;
        TWkdbgrid::closeEditor(editor, hint);
    }

private:
    bool enterPending_ = false;
};

TWkdbgrid* makeGrid(QWidget* page, const char* name, DataSource* source, bool detail) {
    // Only the main detail grid gets the Enter handling; the four other grids are plain.
    TWkdbgrid* grid = detail ? new DetailGrid(page) : new TWkdbgrid(page);
    grid->setObjectName(QLatin1String(name));
    grid->setDataSource(source);
    // Every grid starts read-only; setDetailEditable opens Dbgd for typing.
    grid->setReadOnly(true);
    grid->SetReadOnlyColor(clMoneyGreen);
    grid->setFont(MingFont(15));
    QPalette info = grid->palette();
    info.setColor(QPalette::Base, clInfoBk);
    grid->setPalette(info);
    grid->horizontalHeader()->setStyleSheet("QHeaderView::section { color:#800000; }");
    // Each page gets a layout without margins holding only its grid.
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(grid);
    return grid;
}

} // namespace

Tf_moduleinsert::Tf_moduleinsert(QWidget* parent) : TF_singinsert(parent) {
    setObjectName("f_moduleinsert");
    // All five queries get the system connection when the data module exists, and none gets a
    // connection without it.
    for (const char* name : {"Q_d", "q_dOne", "q_dtwo", "q_dthree", "q_dfour"}) {
        auto* q = new TWkADOQuery(this);
        q->setObjectName(QLatin1String(name));
        if (TSysDataModule* dm = SysDataModule()) q->setConnection(dm->SysConnect);
    }
    // Each query is found again by the object name and parent it was just given.
    Q_d = findChild<TWkADOQuery*>("Q_d", Qt::FindDirectChildrenOnly);
    q_dOne = findChild<TWkADOQuery*>("q_dOne", Qt::FindDirectChildrenOnly);
    q_dtwo = findChild<TWkADOQuery*>("q_dtwo", Qt::FindDirectChildrenOnly);
    q_dthree = findChild<TWkADOQuery*>("q_dthree", Qt::FindDirectChildrenOnly);
    q_dfour = findChild<TWkADOQuery*>("q_dfour", Qt::FindDirectChildrenOnly);
    Q_d->setTableName("Q_d");
    Q_d->setDateMaster("MM/dd/yyyy");
    Q_d->setTimeMaster("HH:mm:ss");
    Q_d->setDateTimeMaster("MM/dd/yyyy HH:mm:ss");
    ds_d = new DataSource(Q_d, this);
    ds_d->setObjectName("ds_d");
    Ds_done = new DataSource(q_dOne, this);
    Ds_dtwo = new DataSource(q_dtwo, this);
    Ds_dthree = new DataSource(q_dthree, this);
    Ds_dfour = new DataSource(q_dfour, this);
    // These hooks route Q_d's post and new-row events into the screen; the destructor clears them.
    Q_d->beforePost = [this](DataSet&) { Q_dBeforePost(); };
    Q_d->onNewRecord = [this](DataSet&) { Q_dNewRecord(); };

    // q_m is limited to 100 records.
    q_m->setMaxRecords(100);
    q_m->afterInsert = [this](DataSet&) { q_mAfterInsert(); };
    q_m->afterScroll = [this](DataSet&) { q_mAfterScroll(); };
    // An empty master has no record to scroll to; its detail rows still go.
    q_m->afterOpen = [this](DataSet& m) {
        // An empty master raises no scroll, so without this call Q_d would keep the previous
        // master's rows.
        if (m.isEmpty()) q_mAfterScroll();
    };

    buildDetailPages();
    ToolBar1->setMinimumHeight(ToolBar1->sizeHint().height());
    setGeometry(0, 74, 801, 475);
}

Tf_moduleinsert::~Tf_moduleinsert() {
    // The hooks capture this, so they are cleared before the members and base classes are torn
    // down.
    q_m->afterScroll = nullptr;
    q_m->afterOpen = nullptr;
    q_m->afterInsert = nullptr;
    Q_d->beforePost = nullptr;
    Q_d->onNewRecord = nullptr;
}

void Tf_moduleinsert::buildDetailPages() {
    auto* page = qobject_cast<QVBoxLayout*>(TabSheet1->layout());
    // dbgm leaves the page layout and goes to the top of a vertical splitter. The detail tabs sit
    // below it, starting at 129 and 300 pixels, and the lower pane takes any extra height.
    page->removeWidget(dbgm);
    Splitter1 = new QSplitter(Qt::Vertical, TabSheet1);
    Splitter1->setObjectName("Splitter1");
    Splitter1->setHandleWidth(2);
    Splitter1->addWidget(dbgm);
    PageControl2 = new QTabWidget(Splitter1);
    PageControl2->setObjectName("PageControl2");
    Splitter1->addWidget(PageControl2);
    Splitter1->setSizes({129, 300});
    Splitter1->setStretchFactor(1, 1);
    page->addWidget(Splitter1);

    QWidget** pages[] = {&TabSheet2, &TabSheet3, &TabSheet4, &TabSheet5, &TabSheet6};
    for (int i = 0; i < 5; ++i) {
        *pages[i] = new QWidget;
        (*pages[i])->setObjectName(QStringLiteral("TabSheet%1").arg(i + 2));
        PageControl2->addTab(*pages[i], QString());
        // Five pages are added, but only the first is visible, and the tab bar is hidden below.
        PageControl2->setTabVisible(i, i == 0);
    }
    // One page, the detail grid, without its tab.
    PageControl2->tabBar()->hide();
    Dbgd = makeGrid(TabSheet2, "Dbgd", ds_d, true);
    dbgdOne = makeGrid(TabSheet3, "dbgdOne", Ds_done, false);
    dbgdTwo = makeGrid(TabSheet4, "dbgdTwo", Ds_dtwo, false);
    dbgdThree = makeGrid(TabSheet5, "dbgdThree", Ds_dthree, false);
    dbgdFour = makeGrid(TabSheet6, "dbgdFour", Ds_dfour, false);
    // The four secondary grids get their system popup menu; Dbgd gets Popmudle instead.
    for (TWkdbgrid* g : {dbgdOne, dbgdTwo, dbgdThree, dbgdFour})
        g->setPopupMenu(g->sys());

    Popmudle = new QMenu(this);
    Popmudle->setObjectName("Popmudle");
    // Each entry triggers the application's shared action under the mapped name when one exists,
    // else its own handler. "find" tries "acFind" and falls back to ShowLocator; "MANG1" has no
    // fallback, so it does nothing without its shared action.
    auto shared = [this](const char* name, const QString& caption, std::function<void()> own) {
        auto* a = Popmudle->addAction(caption);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, guardedSlot([name, own] {
                    static const QHash<QString, QString> actions{
                        {"find", "acFind"}, {"N1", "acFielter"}, {"MANG1", "showimageaction"}};
                    if (QAction* s = SharedAction(actions.value(QLatin1String(name))))
                        s->trigger();
                    else if (own)
                        own();
                }));
    };
    shared("find", QStringLiteral("查找記錄"), [this] { Dbgd->ShowLocator(); });
    shared("N1", QStringLiteral("過濾數據"), [this] { Dbgd->ShowFilter(); });
    shared("MANG1", QStringLiteral("顯示圖片"), nullptr);
    auto* colVisi = Popmudle->addAction(QStringLiteral("顯示列屬性設定"));
    colVisi->setObjectName("ColVisi");
    colVisi->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    // With WidgetShortcut, Ctrl+S opens the column settings only while Dbgd has the focus.
    colVisi->setShortcutContext(Qt::WidgetShortcut);
    Dbgd->addAction(colVisi);
    connect(colVisi, &QAction::triggered, this, guardedSlot([this] { ColVisiClick(); }));
    Dbgd->setPopupMenu(Popmudle);

    // The screen's own eventFilter watches Dbgd for focus and key events.
    Dbgd->installEventFilter(this);
    static_cast<DetailGrid*>(Dbgd)->submitted = [this](const QString& field) {
        // After the editor has handed its text to the record.
        QPointer<Tf_moduleinsert> self(this);
        // Queued, the lookup runs after the grid's commit and editor handling have returned. The
        // QPointer drops the call if the screen has been destroyed in the meantime.
        QMetaObject::invokeMethod(
            this,
            [self, field] {
                if (self) guarded([&] { self->LookupTypedValue(field); });
            },
            Qt::QueuedConnection);
    };
    connect(Dbgd, &QAbstractItemView::doubleClicked, this, guardedSlot([this] { DbgdDblClick(); }));
    if (QItemSelectionModel* s = Dbgd->selectionModel())
        connect(s, &QItemSelectionModel::currentColumnChanged, this,
                guardedSlot([this] { DbgdColEnter(); }));
}

// ------------------------------------------------------------ opening

void Tf_moduleinsert::OpenModuleForm(const QString& formName, const QString& caption) {
    // Set-up runs once: the definition's Createsql runs once per opening.
    SetupForm(formName, caption);
    // formName_ is kept for the lookup definitions and the column-settings dialog.
    formName_ = formName;
    detailLookups_ = GetControlList("dbgd");
    // With no lookup list in the definition, the grid gets an empty one.
    Dbgd->SetLookupList(detailLookups_ ? *detailLookups_ : QStringList());
    const QString sql = GetControlSql("q_d");
    // Q_d opens with the part of the statement that SqlBeforePrim returns; SetKeyFields takes
    // Q_d's key fields from the text after it.
    Q_d->setBeWhere(SqlBeforePrim(sql));
    Q_d->setSqlId(GetControlSqlId(FormDefQuery(), "q_d"));
    Q_d->setCurUser(CurrentUserCode());
    OpenQuerySql(*Q_d, SqlBeforePrim(sql.trimmed()));
    if (q_m->active() && !q_m->isEmpty()) q_m->first();
    // Called directly so Q_d follows the master even when first() raises no scroll, for example
    // when q_m is already on its first record.
    q_mAfterScroll();
}

void Tf_moduleinsert::SetFontName() {
    TF_singinsert::SetFontName();
    // The detail uses the master's font name.
    Q_d->setFontName(q_m->FontName());
}

void Tf_moduleinsert::SetKeyFields() {
    TF_singinsert::SetKeyFields();
    const QString table = GetControlConId("qdtablename");
    // The detail deletes from and updates the same table, named by qdtablename.
    Q_d->setDeleteTableName(table);
    Q_d->setUpdateTable(table);
    const QString sql = GetControlSqlTrimmed("q_d");
    // An empty q_d statement leaves Q_d without key fields.
    Q_d->setKeyFields(sql.isEmpty() ? QString() : SqlAfterPrim(sql).trimmed());
}

void Tf_moduleinsert::LoadFormDefinition() {
    TF_singinsert::LoadFormDefinition();
    Q_d->setImageField(GetControlConId("imagefield"));
    bomText_ = GetControlSqlTrimmed("bomsql");
    // The bill-of-materials statement is parsed and its query rebuilt each time the definition
    // loads.
    PrepareBomQuery();
    detailRequired_ = GetControlConId("QdIsNull");
    lineField_ = GetControlConId("q_dline");
    qtyField_ = GetControlConId("q_dqty");
    Q_d->setMaxField(lineField_);
}

// ------------------------------------------------------------ following the master

bool Tf_moduleinsert::ReopenForMaster(TWkADOQuery& detail) {
    // The Enable guard re-enables controls on every way out, including the early false return and
    // exceptions.
    detail.disableControls();
    struct Enable {
        DataSet& ds;
        ~Enable() { ds.enableControls(); }
    } enable{detail};
    // Q_d is closed before binding, so when a parameter finds no master field it stays closed and
    // false is returned.
    detail.close();
    for (auto& p : detail.parameters()) {
        // Each parameter must name a field of an active q_m; for example, a parameter docno takes
        // q_m's docno.
        const Field* f = q_m->active() ? q_m->findField(p.name) : nullptr;
        if (!f) return false;
        p.value = f->value();
    }
    detail.open();
    return true;
}

void Tf_moduleinsert::q_mAfterScroll() {
    // A detail without parameters is not tied to the master and is not reopened.
    if (Q_d->parameters().isEmpty()) return;
    if (!ReopenForMaster(*Q_d)) {
        kelu::MessageService::instance().showMessage(GetFieldCaption("fmoduleinsert", "qdParError"),
                                                     kelu::MessageService::Warning);
        return;
    }
    // The lookup list and read-only columns are applied again after each reopen.
    Dbgd->SetLookupList(detailLookups_ ? *detailLookups_ : QStringList());
    Dbgd->ApplyReadOnlyColumns();
}

void Tf_moduleinsert::CopyMasterValues(DataSet& detail) {
    // Only parameters naming a field in both datasets are copied. Read-only is lifted for the
    // write and then restored.
    for (const auto& p : detail.parameters()) {
        const Field* master = q_m->findField(p.name);
        Field* own = detail.findField(p.name);
        if (!master || !own) continue;
        const bool readOnly = own->readOnly();
        own->setReadOnly(false);
        own->setValue(master->value());
        own->setReadOnly(readOnly);
    }
}

void Tf_moduleinsert::Q_dNewRecord() {
    CopyMasterValues(*Q_d);
}

void Tf_moduleinsert::q_mAfterInsert() {
    TF_singinsert::q_mAfterInsert();
    // New master records start with status "NA", which IsApprovedDocument does not count as
    // approved.
    if (Field* status = q_m->findField("status")) status->setValue(QStringLiteral("NA"));
}

// ------------------------------------------------------------ required fields

void Tf_moduleinsert::Q_dBeforePost() {
    // LookupCopyRows sets quietDetailPost_ while it copies, so lines posted by a lookup skip this
    // check.
    if (quietDetailPost_) return;
    Field* empty = nullptr;
    try {
        // A DataError from the required-field search is shown as a warning and the check is
        // abandoned.
        empty = FindEmptyRequiredField(detailRequired_, *Q_d);
    } catch (const DataError& e) {
        kelu::MessageService::instance().showMessage(e.message(), kelu::MessageService::Warning);
        return;
    }
    if (empty) warnEmptyDetailField(*empty);
}

void Tf_moduleinsert::warnEmptyDetailField(const Field& empty) {
    kelu::MessageService::instance().showMessage(QStringLiteral("字段：") + empty.displayLabel() +
                                                     QStringLiteral("的內容不能為空,請輸入"),
                                                 kelu::MessageService::Warning);
    const int column = Dbgd->FindColumn(empty.fieldName());
    // The grid moves to the empty field's column on the current row, only when that column exists
    // and there is a current cell.
    if (column >= 0 && Dbgd->currentIndex().isValid())
        Dbgd->setCurrentIndex(Dbgd->model()->index(Dbgd->currentIndex().row(), column));
}

void Tf_moduleinsert::FocusEmptyField(const DocumentOutcome& outcome) {
    // Outcomes about other datasets go to the base class.
    if (outcome.rows != Q_d) return TF_singinsert::FocusEmptyField(outcome);
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    Dbgd->setFocus();
    const int column = Dbgd->FindColumn(outcome.field);
    if (column >= 0)
        Dbgd->setCurrentIndex(Dbgd->model()->index(Dbgd->dataModel()->currentRow(), column));
}

bool Tf_moduleinsert::dbgdEnter() {
    // The checks guard typing detail rows; browsing them needs none.
    if (Dbgd->ReadOnly() || !q_m->active()) return true;
    if (Field* empty = FindEmptyRequiredField(GetRequiredFields(), *q_m)) {
        kelu::MessageService::instance().showMessage(QStringLiteral("字段：") +
                                                         empty->displayLabel() +
                                                         QStringLiteral("的內容不能為空,請輸入"),
                                                     kelu::MessageService::Warning);
        // The master's edit control is found as "de" plus the field name; field custno is looked
        // up as "decustno".
        if (QWidget* edit = dbgm->findControl("de" + empty->fieldName())) edit->setFocus();
        return false;
    }
    // When the master has a modiuser field, it gets the current user's code. The master is then
    // posted before lines are typed.
    if (Field* modiuser = q_m->findField("modiuser")) {
        if (!q_m->editing()) q_m->edit();
        modiuser->setValue(CurrentUserCode());
    }
    if (q_m->editing()) q_m->post();
    return true;
}

void Tf_moduleinsert::DbgdColEnter() {
    const Field* f = Dbgd->selectedField();
    // The tooltip about F9 shows only on columns that have an ellipsis button.
    const bool button = f && Dbgd->hasEllipsis(f->fieldName());
    Dbgd->setToolTip(button ? QStringLiteral("按F9或者單擊右邊按鈕查詢數據") : QString());
}

void Tf_moduleinsert::setDetailEditable(bool editable) {
    Dbgd->setReadOnly(!editable);
    // Deleting lines is allowed only while the grid is editable.
    Dbgd->SetCustDeleteRecord(editable);
}

void Tf_moduleinsert::appendRow(TWkdbgrid* grid, TWkADOQuery* rows) {
    // Nothing is appended to a read-only grid, to closed rows, or to rows without a statement.
    if (grid->ReadOnly() || !rows->active() || rows->commandText().isEmpty()) return;
    rows->append();
    // The current column is kept, with -1 (no current cell) becoming 0.
    const int column = std::max(0, grid->currentIndex().column());
    grid->setCurrentIndex(grid->model()->index(grid->dataModel()->currentRow(), column));
}

bool Tf_moduleinsert::handleGridKeys(TWkdbgrid* grid, TWkADOQuery* rows, QEvent* event) {
    if (event->type() == QEvent::FocusIn) {
        bool entered = true;
        guarded([&] { entered = dbgdEnter(); });
        // An empty grid starts a row to type into.
        if (entered && !grid->ReadOnly() && rows->active() && rows->isEmpty() &&
            rows->state() != DataSetState::Insert)
            guarded([&] { appendRow(grid, rows); });
        // Focus events are never consumed.
        return false;
    }
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    // With 5 rows and the cursor on row 5, last is true and Down appends a row.
    const bool last = rows->active() && rows->recNo() >= rows->recordCount();
    // Insert appends at any row; both keys are consumed only when the grid is editable.
    if (key == Qt::Key_Insert || (key == Qt::Key_Down && last && !rows->isEmpty())) {
        if (!grid->ReadOnly()) {
            guarded([&] { appendRow(grid, rows); });
            return true;
        }
    }
    return false;
}

bool Tf_moduleinsert::eventFilter(QObject* watched, QEvent* event) {
    if (watched != Dbgd) return TF_singinsert::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        // Shift+Delete deletes the line at once and is consumed, when the grid is editable and
        // line deletes are on.
        if (key == Qt::Key_Delete && (press->modifiers() & Qt::ShiftModifier) &&
            !Dbgd->ReadOnly() && Dbgd->CustDeleteRecord()) {
            // The line delete is immediate: it goes the document's checked way.
            guarded([this] { DeleteDetailLine(); });
            return true;
        }
        // Enter is not consumed; it also reaches handleGridKeys and the base filter.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // From an open cell editor the lookup waits for its text.
            if (!static_cast<DetailGrid*>(Dbgd)->editing()) guarded([&] { dbgdKeyDown(key); });
        }
    }
    if (handleGridKeys(Dbgd, Q_d, event)) return true;
    return TF_singinsert::eventFilter(watched, event);
}

// ------------------------------------------------------------ toolbar

void Tf_moduleinsert::TbinsertClick() {
    TF_singinsert::TbinsertClick();
    // A new document starts without detail rows.
    q_mAfterScroll();
    setDetailEditable(true);
}

void Tf_moduleinsert::TbeditClick() {
    TF_singinsert::TbeditClick();
    // Q_d goes into edit only when it has a row that can be changed.
    if (Q_d->active() && !Q_d->isEmpty() && Q_d->canModify()) Q_d->edit();
    setDetailEditable(true);
}

void Tf_moduleinsert::tbcancelClick() {
    // Every typed change goes, the lines' too: the screen shows the document
    // as stored now, not typed lines that look saved.
    DiscardDetailChanges();
    // Detail changes are discarded before the base cancel, and Q_d is then reopened to show the
    // stored lines.
    TF_singinsert::tbcancelClick();
    q_mAfterScroll();
    setDetailEditable(false);
}

std::vector<TWkADOQuery*> Tf_moduleinsert::detailSets() const {
    // With Q_d closed there are no detail sets, so discard, save and unsaved checks all pass it
    // by.
    if (Q_d->active()) return {Q_d};
    return {};
}

DocumentParts Tf_moduleinsert::documentParts() const {
    DocumentParts parts = TF_singinsert::documentParts();
    for (TWkADOQuery* d : detailSets())
        parts.details.push_back({d, d->deleteTableName(), d->keyFields(), d->MaxField(),
                                 d == Q_d ? detailRequired_ : QString()});
    return parts;
}

void Tf_moduleinsert::DiscardDetailChanges() {
    for (TWkADOQuery* d : detailSets())
        d->cancelBatch();
}

void Tf_moduleinsert::DropRefusedChanges() {
    DiscardDetailChanges();
    // After the detail batch goes, the master's open edit is cancelled too.
    q_m->cancel();
}

void Tf_moduleinsert::ebpostClick() {
    // The master's edit controls write their values first.
    dbgm->UpdateRecord();
    // An open cell editor hands its text over when it loses the focus, which
    // it may never have had back after a message box: it is asked directly.
    if (QWidget* w = QApplication::focusWidget(); w && w != Dbgd && Dbgd->isAncestorOf(w)) {
        // Moving the focus to the grid makes the editor hand over its text; if the grid is still
        // editing afterwards, the text was refused.
        Dbgd->setFocus();
        // Refused and told: the text stays in its cell to be corrected.
        if (static_cast<DetailGrid*>(Dbgd)->editing()) return;
    }
    // A refused editor in any of the five grids stops the save.
    for (TWkdbgrid* grid : {Dbgd, dbgdOne, dbgdTwo, dbgdThree, dbgdFour})
        if (grid && !grid->CommitOpenEditor()) return;
    WaitCursor wait;
    // Refused: the typed changes stay, for the user to see, mend or cancel.
    if (!SaveDocument()) return;
    // After a successful save, the detail becomes read-only again and line deletes are switched
    // off.
    setDetailEditable(false);
    AfterSave();
    LeaveEditMode();
    Dbgd->SetCustDeleteRecord(false);
}

void Tf_moduleinsert::DeleteDetailLine() {
    if (!Q_d->active() || Q_d->isEmpty() || !Q_d->canModify()) return;
    // First the record in hand is checked, then the stored row, found by key fields, which catches
    // an approval saved since this record was read.
    if (RefuseChangeOfApprovedDocument(*q_m, DocumentChange::Delete)) return;
    // Not asked for a line that cannot go; the delete itself checks again.
    if (StoredDocumentApproved(*q_m, q_m->deleteTableName(), q_m->keyFields())) {
        SayDocumentApproved(DocumentChange::Delete);
        return;
    }
    if (!kelu::MessageService::instance().askYesNo(QStringLiteral("Delete record?"))) return;
    // removeLine receives the parts of the whole document.
    DocumentWriter writer(documentParts());
    ShowDocumentOutcome(writer.removeLine(*Q_d));
    Dbgd->ApplyReadOnlyColumns();
}

void Tf_moduleinsert::ebdeleteClick() {
    WaitCursor wait;
    auto& messages = kelu::MessageService::instance();
    if (RefuseChangeOfApprovedDocument(*q_m, DocumentChange::Delete)) return;
    if (!messages.askYesNo(QStringLiteral("確定要刪除當前記錄嗎....?"))) return;
    // A MasterGone outcome is reported with this prefix and does not count as a deletion. Other
    // outcomes count as ShowDocumentOutcome decides; exceptions are reported through
    // DeleteFailureText.
    const QString failed = QStringLiteral("刪除數據錯誤......\n單據與明細都沒有刪除:");
    bool deleted = false;
    try {
        const DocumentOutcome outcome = DocumentWriter(documentParts()).remove();
        if (outcome.kind == DocumentOutcome::MasterGone)
            messages.showMessage(failed + outcome.message, kelu::MessageService::Warning);
        else
            deleted = ShowDocumentOutcome(outcome);
    } catch (const std::exception& e) {
        messages.showMessage(DeleteFailureText(e, true), kelu::MessageService::Warning);
    }
    // The deleted document leaves the screen: the next one shows, or none.
    if (deleted) ShowAfterDelete();
}

bool Tf_moduleinsert::HasUnsavedChanges() const {
    // Unsaved means: the master has changes, a detail is in edit with modifications, or a detail
    // has pending rows.
    if (TF_singinsert::HasUnsavedChanges()) return true;
    for (TWkADOQuery* d : detailSets())
        if ((d->editing() && d->modified()) || d->pendingCount() > 0) return true;
    return false;
}

void Tf_moduleinsert::SaveOnCloseQuery() {
    // The screen's own save; a failure is reported and the screen stays open.
    guarded([this] { ebpostClick(); });
}

void Tf_moduleinsert::DropUnsavedChanges() {
    TF_singinsert::DropUnsavedChanges();
    DiscardDetailChanges();
}

void Tf_moduleinsert::tbexitClick() {
    struct Hide {
        // HidePreparing runs on every path out of this method.
        ~Hide() { HidePreparing(); }
    } hide;
    dbgm->UpdateRecord();
    if (!HasUnsavedChanges()) {
        close();
        return;
    }
    // Yes saves and leaves the screen open; No drops the master batch and the detail changes, then
    // closes.
    if (kelu::MessageService::instance().askYesNo(QStringLiteral("數據已經修改,是否保存?"))) {
        ebpostClick();
        return;
    }
    if (q_m->active()) q_m->cancelBatch();
    DiscardDetailChanges();
    close();
}

void Tf_moduleinsert::tbprintClick() {
    // The report gets both the master and the detail rows.
    OpenReport(q_m, Q_d, windowTitle());
}

void Tf_moduleinsert::ColVisiClick() {
    Tf_colvisible dialog;
    dialog.colPop->SetDbGrid(Dbgd);
    dialog.colPop->SetDataSet(Q_d);
    // Column settings are stored under "d" plus the form name, so form po uses "dpo".
    dialog.SetFormName("d" + formName_);
    kelu::MessageService::instance().runDialog(dialog);
}

// ------------------------------------------------------------ lookup and explosion

QString Tf_moduleinsert::LookupParseSql(const QString& text) {
    // Both parse methods overwrite lookupPairs_; PrepareBomQuery copies the explosion pairs into
    // bomPairs_ straight away, so a later lookup does not change them.
    lookupPairs_ = parseLookupInto(text);
    return lookupPairs_.statement;
}

void Tf_moduleinsert::ParseBomSql(const QString& text) {
    lookupPairs_ = parseLookupInto(text);
    bomStatement_ = lookupPairs_.statement;
}

void Tf_moduleinsert::PrepareBomQuery() {
    // The query is rebuilt and its statement and pairs reset, so a definition without bomsql
    // leaves double-click explosion off.
    bomQuery_ = std::make_unique<DataSet>();
    bomQuery_->setConnection(q_m->connection());
    bomStatement_.clear();
    bomPairs_ = LookupInto();
    if (!bomText_.isEmpty()) {
        ParseBomSql(bomText_);
        bomPairs_ = lookupPairs_;
        bomQuery_->setCommandText(bomStatement_);
    }
    tbprint->setVisible(true);
    Tbrefresh->setVisible(true);
}

std::unique_ptr<DataSet> Tf_moduleinsert::LookupOpenQuery(const QString& statement) {
    // The line stays in edit: its other cells are still to be typed. The
    // record holds the typed text; the grid may have lost its cell meanwhile.
    const Field* typed = Q_d->findField(lookupField_);
    kelu::data::Connection* c = Q_d->connection();
    // Without a connection the lookup throws instead of opening.
    if (!c) throw DataError(QStringLiteral("這個畫面沒有資料庫連線。"));
    // When the field is missing, an invalid QVariant is searched.
    return OpenDetailLookup(*c, statement, *Q_d, typed ? typed->value() : QVariant());
}

void Tf_moduleinsert::LookupCopyRows(DataSet& found, DataSet& target) {
    // Lines the lookup adds are posted before anyone could type into them.
    int copied = 0;
    {
        // The rollback restores quietDetailPost_ even if copying throws.
        const QScopedValueRollback quiet(quietDetailPost_, true);
        copied = CopyLookupRows(found, target, lookupPairs_);
    }
    if (copied > 0) return;
    // Nothing found: the pair targets are emptied except the typed field, and the user is warned.
    ClearLookupTargets(target, lookupPairs_, lookupField_);
    kelu::MessageService::instance().showMessage(QStringLiteral("數據輸入錯誤,查找數據失敗......"),
                                                 kelu::MessageService::Warning);
}

void Tf_moduleinsert::dbgdKeyDown(int key) {
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return;
    if (const Field* f = Dbgd->selectedField()) LookupTypedValue(f->fieldName());
}

void Tf_moduleinsert::LookupTypedValue(const QString& fieldName) {
    // Nothing happens on a read-only grid, a closed detail, or an empty field name.
    if (Dbgd->ReadOnly() || !Q_d->active() || fieldName.isEmpty()) return;
    // The definition rows are read again on each lookup.
    std::unique_ptr<DataSet> defs = OpenFormSqlQuery(formName_);
    if (!defs || !defs->active()) return;
    const Field* control = defs->findField("control");
    const Field* conid = defs->findField("conid");
    const Field* sql = defs->findField("sql");
    if (!control || !conid || !sql) return;
    QString text;
    bool found = false;
    // The first row whose control is "dbgd" and whose conid is the field wins; both values are
    // trimmed and compared case-insensitively.
    for (defs->first(); !defs->eof() && !found; defs->next()) {
        if (control->asString().trimmed().compare("dbgd", Qt::CaseInsensitive) != 0) continue;
        if (conid->asString().trimmed().compare(fieldName, Qt::CaseInsensitive) != 0) continue;
        text = sql->asString();
        found = true;
    }
    // A field with no lookup statement makes Enter do nothing.
    if (!found) return;
    lookupField_ = fieldName;
    WaitCursor wait;
    const QString statement = LookupParseSql(text);
    std::unique_ptr<DataSet> rows = LookupOpenQuery(statement);
    LookupCopyRows(*rows, *Q_d);
}

void Tf_moduleinsert::DbgdDblClick() {
    if (!bomQuery_ || bomStatement_.trimmed().isEmpty()) return;
    // Viewing a document changes none of its lines: the parts would be
    // pending, unseen, for the next status change or save to drop.
    if (Dbgd->ReadOnly() || !Q_d->active() || Q_d->isEmpty()) return;
    WaitCursor wait;
    bomQuery_->close();
    // The parameters are bound from the current line before the query opens.
    BindFromRecord(*bomQuery_, *Q_d);
    bomQuery_->open();
    struct Close {
        DataSet& q;
        ~Close() { q.close(); }
    } close{*bomQuery_};
    if (bomQuery_->isEmpty()) return;
    // Without a quantity every part would get 0: the row is completed first.
    if (QuantityMissing(*Q_d, qtyField_)) {
        // QuantityMissing is true only for a field that exists, so findField returns it here.
        warnEmptyDetailField(*Q_d->findField(qtyField_));
        return;
    }
    // Any failure inside the explosion removes the records it added and then propagates from here.
    ExplodeDetailRow(*bomQuery_, *Q_d, bomPairs_, qtyField_);
}

} // namespace kelu::client
