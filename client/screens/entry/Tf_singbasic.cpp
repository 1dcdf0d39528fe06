/*
 * Runs the single-record entry screen: a tool bar over one page whose TWkscrollbox dbgm shows and
 * edits the current record of q_m through ds_m. The buttons, also reached by F2 to F6 and Escape
 * through window shortcuts, FormKeyDown and pressButton, drive q_m through insert, edit, save,
 * cancel, delete, print and exit; EnterEditMode and LeaveEditMode switch the buttons and the box,
 * and any scroll of q_m leaves edit mode. Saves and deletes go through DocumentWriter, then the
 * master data set q_m hangs under is requeried and its record found again by key. Per-user options
 * live in Q_FormProperty, read by LoadScreenOptions and written from the property dialog. Closing
 * only hides the screen after asking about unsaved record and layout changes.
 */
#include "client/screens/entry/Tf_singbasic.h"

#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/startup/ConnectionWatch.h"
#include "client/foundation/startup/EngineMessages.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/entry/DefaultScripts.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/entry/TF_FormProperty.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QRegularExpression>
#include <QShortcut>
#include <QShowEvent>
#include <QTabBar>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::DataSource;
using kelu::data::Field;

namespace {

// A function-local static QPointer: it reads null once the screen it names is destroyed, and the
// destructor also clears it when it names this screen.
QPointer<Tf_singbasic>& currentEntry() {
    static QPointer<Tf_singbasic> screen;
    return screen;
}

// Shown as a warning by GetControlSql when the opened definition has no row for the asked control.
const QString kParamError = QStringLiteral("窗體參數錯誤,請檢查......");

// Whether the definition opened last has a row for the control.
bool definitionHasControl(const QString& control) {
    // Needs an active definition query with a "control" column, else false. fetchAll comes first
    // so that fetchedCount covers every row, not just those fetched so far; names are compared
    // trimmed and without regard to case.
    DataSet& q = FormDefQuery();
    const Field* c = q.active() ? q.findField("control") : nullptr;
    if (!c) return false;
    q.fetchAll();
    for (int pos = 0; pos < q.fetchedCount(); ++pos)
        if (q.valueAt(pos, c->index())
                .toString()
                .trimmed()
                .compare(control.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

} // namespace

Tf_singbasic* CurrentEntryScreen() {
    return currentEntry();
}

void SetCurrentEntryScreen(Tf_singbasic* screen) {
    currentEntry() = screen;
}

Tf_singbasic::Tf_singbasic(QWidget* parent) : Tf_basic(parent) {
    setObjectName("f_singbasic");
    // Closing only hides the screen; the browse screen that opened it frees it.
    setAttribute(Qt::WA_DeleteOnClose, false);
    setAttribute(Qt::WA_QuitOnClose, false);
    // Owned by the application: freed at the end of the run at the latest.
    connect(qApp, &QCoreApplication::aboutToQuit, qApp,
            guardedSlot([screen = QPointer<Tf_singbasic>(this)] { delete screen.data(); }));
    setFont(MingFont(13));
    resize(808, 580);
    // Takes the focus when activated while the box is disabled, so that its
    // keys reach this screen and not the window behind it.
    setFocusPolicy(Qt::StrongFocus);

    // The tool row's buttons are 51 by 42 pixels; the outer layout below puts the row above the
    // page.
    ToolRow row(this, QSize(51, 42));
    ToolBar1 = row.frame();
    QHBoxLayout* bar = row.layout();
    Tbfirst = row.add("Tbfirst", QStringLiteral("首筆"), QStringLiteral("第一筆記錄"), "first");
    Tbprior = row.add("Tbprior", QStringLiteral("上筆"), QStringLiteral("上一筆記錄"), "prior");
    Tbnext = row.add("Tbnext", QStringLiteral("下筆"), QStringLiteral("下一筆記錄"), "next");
    tblast = row.add("tblast", QStringLiteral("末筆"), QStringLiteral("最後一筆記錄"), "last");
    Tbrefresh = row.add("Tbrefresh", QStringLiteral("刷新"), QStringLiteral("刷新數據"), "refresh");
    row.separator();
    Tbinsert =
        row.add("Tbinsert", QStringLiteral(" 新增 "), QStringLiteral("新增一條記綠(F2)"), "insert");
    Tbedit = row.add("Tbedit", QStringLiteral("編輯"), QStringLiteral("編輯當前記綠(F3)"), "edit");
    ebdelete =
        row.add("ebdelete", QStringLiteral("刪除"), QStringLiteral("刪除當前記綠(F4)"), "delete");
    ebpost = row.add("ebpost", QStringLiteral("保存"), QStringLiteral("保存當前行(F5)  "), "save");
    // Save starts disabled; EnterEditMode enables it together with cancel.
    ebpost->setEnabled(false);
    tbcancel =
        row.add("tbcancel", QStringLiteral("放棄"), QStringLiteral("放棄當前操作(F6)  "), "cancel");
    ToolButton2 = row.add("ToolButton2", QStringLiteral(" 屬性 "), QString(), "property");
    row.separator();
    tbprint = row.add("tbprint", QStringLiteral("列印"), QString(), "print");
    exec = row.add("exec", QStringLiteral("制表"), QString(), "table");
    btmang = row.add("btmang", QStringLiteral("字段"), QString(), "field");
    tbexit = row.add("tbexit", QStringLiteral("退出"), QStringLiteral("退出當前窗體(ESC)"), "exit");
    bar->addStretch(1);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // The control holds a single page, so its tab is hidden.
    PageControl1->tabBar()->hide();
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, QString());
    dbgm = new TWkscrollbox(TabSheet1);
    dbgm->setObjectName("dbgm");
    dbgm->setFormname("f_singbasic");
    QFont boxFont = MingFont(16);
    dbgm->setFont(boxFont);
    // The box stays disabled, so the user cannot type into it, until EnterEditMode; LeaveEditMode
    // disables it again.
    dbgm->setEnabled(false);
    dbgm->setShowDesign(true);
    auto* page = new QVBoxLayout(TabSheet1);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(dbgm);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(PageControl1, 1);

    q_m = new TWkADOQuery(this);
    q_m->setObjectName("q_m");
    q_m->setTableName("Q_m");
    q_m->setFielterText(QStringLiteral("全部"));
    ds_m = new DataSource(q_m, this);
    ds_m->setObjectName("ds_m");
    // Moving q_m to another record first calls LeaveEditMode: the buttons return to browsing and
    // the box is disabled.
    q_m->beforeScroll = [this](DataSet&) { q_mBeforeScroll(); };
    Q_FormProperty = new DataSet(this);
    Q_FormProperty->setObjectName("Q_FormProperty");
    // The two parameters are filled by reopenFormProperty before each open.
    Q_FormProperty->setCommandText(
        "Select * from SysFormProperty Where UserCode=:UserName And FormName=:FormName");
    // Without the system data module, the queries and the box get no connection here.
    if (TSysDataModule* dm = SysDataModule()) {
        q_m->setConnection(dm->SysConnect);
        Q_FormProperty->setConnection(dm->SysConnect);
        dbgm->setConnect(dm->SysConnect);
    }
    dbgm->setDatasource(ds_m);

    // The navigation buttons stand for the shared navigation actions.
    TakeNavigationCaptions(Tbfirst, Tbprior, Tbnext, tblast);
    // Each navigation button acts only on an open q_m; on a closed one the click does nothing.
    connect(Tbfirst, &QToolButton::clicked, this, guardedSlot([this] {
                if (q_m->active()) q_m->first();
            }));
    connect(Tbprior, &QToolButton::clicked, this, guardedSlot([this] {
                if (q_m->active()) q_m->prior();
            }));
    connect(Tbnext, &QToolButton::clicked, this, guardedSlot([this] {
                if (q_m->active()) q_m->next();
            }));
    connect(tblast, &QToolButton::clicked, this, guardedSlot([this] {
                if (q_m->active()) q_m->last();
            }));
    // The base screen refreshes its own query when there is no shared action.
    if (!SharedAction("acref")) {
        connect(Tbrefresh, &QToolButton::clicked, this, guardedSlot([this] { TbrefreshClick(); }));
    } else {
        LinkSharedAction(Tbrefresh, "acref");
    }
    connect(Tbinsert, &QToolButton::clicked, this, guardedSlot([this] { TbinsertClick(); }));
    connect(Tbedit, &QToolButton::clicked, this, guardedSlot([this] { TbeditClick(); }));
    connect(ebdelete, &QToolButton::clicked, this, guardedSlot([this] { ebdeleteClick(); }));
    connect(ebpost, &QToolButton::clicked, this, guardedSlot([this] { ebpostClick(); }));
    connect(tbcancel, &QToolButton::clicked, this, guardedSlot([this] { tbcancelClick(); }));
    connect(ToolButton2, &QToolButton::clicked, this, guardedSlot([this] { ToolButton2Click(); }));
    connect(tbprint, &QToolButton::clicked, this, guardedSlot([this] { tbprintClick(); }));
    connect(tbexit, &QToolButton::clicked, this, guardedSlot([this] { tbexitClick(); }));
    // The field button has no handler of its own; it runs the shared "acField" action.
    LinkSharedAction(btmang, "acField");

    // Key preview: the screen's keys act before the focused control sees them.
    for (const int key : {int(Qt::Key_F2), int(Qt::Key_F3), int(Qt::Key_F4), int(Qt::Key_F5),
                          int(Qt::Key_F6), int(Qt::Key_Escape)}) {
        // WindowShortcut fires wherever the focus is in this window; the lambda builds a synthetic
        // key press for FormKeyDown, which maps it to a tool-bar button through pressButton.
        auto* shortcut = new QShortcut(QKeySequence(key), this);
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, guardedSlot([this, key] {
                    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
                    FormKeyDown(&e);
                }));
    }
    // Visible on creation: its create and show handlers run before the set-up.
    FormShow();
}

// q_m is a child and is destroyed only after this body, so its callbacks that capture this screen
// are cleared first; the current-screen pointer is cleared only when it names this screen.
Tf_singbasic::~Tf_singbasic() {
    q_m->beforeScroll = nullptr;
    q_m->afterInsert = nullptr;
    if (CurrentEntryScreen() == this) SetCurrentEntryScreen(nullptr);
}

void Tf_singbasic::InitForm(const QString&, const QString&) {}

// ------------------------------------------------------------ definition

QString Tf_singbasic::GetControlSql(const QString& control) {
    if (!definitionHasControl(control)) {
        kelu::MessageService::instance().showMessage(kParamError, kelu::MessageService::Warning);
        return {};
    }
    return GetControlSqlOrEmpty(control);
}

QString Tf_singbasic::GetControlSqlOrEmpty(const QString& control) {
    return kelu::client::GetControlSql(FormDefQuery(), control);
}

QString Tf_singbasic::GetControlSqlTrimmed(const QString& control) {
    return GetControlSqlOrEmpty(control).trimmed();
}

QString Tf_singbasic::GetControlConId(const QString& control) {
    return kelu::client::GetControlConId(FormDefQuery(), control);
}

// Builds "conid=sql" lines, both parts trimmed, from every definition row whose trimmed control
// name equals the trimmed argument exactly, case included. Example: a row ("q_m", "CustNo",
// "select …") gives "CustNo=select …", the form SetLookupSqls reads. Returns nullopt when the
// query is closed, lacks a column, or has no matching row.
std::optional<QStringList> Tf_singbasic::GetControlList(const QString& control) {
    DataSet& q = FormDefQuery();
    if (!q.active()) return std::nullopt;
    const Field* c = q.findField("control");
    const Field* conid = q.findField("conid");
    const Field* sql = q.findField("sql");
    if (!c || !conid || !sql) return std::nullopt;
    q.fetchAll();
    QStringList lines;
    for (int pos = 0; pos < q.fetchedCount(); ++pos) {
        if (q.valueAt(pos, c->index()).toString().trimmed() != control.trimmed()) continue;
        lines << q.valueAt(pos, conid->index()).toString().trimmed() + '=' +
                     q.valueAt(pos, sql->index()).toString().trimmed();
    }
    if (lines.isEmpty()) return std::nullopt;
    return lines;
}

QString Tf_singbasic::SqlBeforePrim(const QString& text) {
    return kelu::client::SqlBeforePrim(text);
}

QString Tf_singbasic::SqlAfterPrim(const QString& text) {
    return kelu::client::SqlAfterPrim(text);
}

// Goes through GetControlSql, so a definition without a q_m row warns and yields an empty key
// list.
QString Tf_singbasic::GetMasterKeyFields() {
    return SqlAfterPrim(GetControlSql("q_m")).trimmed();
}

// ------------------------------------------------------------ toolbar cycle

void Tf_singbasic::EnterEditMode() {
    ebpost->setEnabled(true);
    tbcancel->setEnabled(true);
    Tbinsert->setEnabled(false);
    Tbedit->setEnabled(false);
    ebdelete->setEnabled(false);
    dbgm->setEnabled(true);
    if (q_m->fieldCount() > 0)
        if (QWidget* first = dbgm->findControl("de" + q_m->field(0)->fieldName()))
            first->setFocus();
}

void Tf_singbasic::LeaveEditMode() {
    ebpost->setEnabled(false);
    tbcancel->setEnabled(false);
    Tbinsert->setEnabled(true);
    Tbedit->setEnabled(true);
    ebdelete->setEnabled(true);
    dbgm->setEnabled(false);
}

void Tf_singbasic::q_mBeforeScroll() {
    LeaveEditMode();
}

// The Enable guard re-enables q_m's controls when the scope ends, also when close or open throws,
// so a failed refresh does not leave the bound controls frozen.
void Tf_singbasic::TbrefreshClick() {
    q_m->disableControls();
    struct Enable {
        DataSet* ds;
        ~Enable() { ds->enableControls(); }
    } enable{q_m};
    q_m->close();
    q_m->open();
}

// Acts only when q_m hangs under an active master data set; the master is requeried and its
// current record is found again.
void Tf_singbasic::RefreshMaster() {
    DataSet* master = q_m->dataSource() ? q_m->dataSource()->dataSet() : nullptr;
    if (!master || !master->active()) return;
    // The record is found again by the master's fields that q_m's parameters
    // read, else by q_m's key fields where the master has them.
    QStringList keys;
    QVariantList values;
    // Names lose a leading '@', and duplicates (compared without case) and names absent from
    // either data set are dropped. Example: parameters "@CustNo" and "custno", with CustNo in both
    // sets, give the single key CustNo carrying q_m's value.
    auto addKey = [&](QString name) {
        name = name.trimmed();
        if (name.startsWith(QLatin1Char('@'))) name.remove(0, 1);
        if (name.isEmpty() || keys.contains(name, Qt::CaseInsensitive)) return;
        const Field* own = q_m->findField(name);
        if (!own || !master->findField(name)) return;
        keys.append(name);
        values.append(own->value());
    };
    if (q_m->active() && !q_m->isEmpty()) {
        for (const auto& param : q_m->parameters())
            addKey(param.name);
        // Key fields, split on ',' or ';', are used only when no parameter gave a key.
        if (keys.isEmpty())
            for (const QString& name : q_m->keyFields().split(QRegularExpression("[,;]")))
                addKey(name);
    }
    // Asked first: a server gone meanwhile leaves the list with its rows, not
    // blank under the count it had.
    if (kelu::data::Connection* c = master->connection()) c->scalar(QStringLiteral("select 1"));
    // The old position is kept for the fallback. Example: at record 5 of a master that now holds 3
    // records, record 3 is shown; at 0 it is record 1.
    const int at = master->recNo();
    master->disableControls();
    struct Enable {
        DataSet* ds;
        ~Enable() { ds->enableControls(); }
    } enable{master};
    master->requery();
    // locate takes the names joined with ';', e.g. "CustNo;DocNo", with the values in the same
    // order.
    const bool found = !keys.isEmpty() && master->locate(keys.join(QLatin1Char(';')), values);
    // A deleted record: the one that took its place, or the last.
    if (!found && !master->isEmpty()) master->setRecNo(std::clamp(at, 1, master->recordCount()));
}

void Tf_singbasic::TbinsertClick() {
    q_m->insert();
}

void Tf_singbasic::TbeditClick() {
    q_m->edit();
}

// cancelBatch drops every pending change of q_m, not only the current record's; ReloadRecord then
// shows what is stored.
void Tf_singbasic::tbcancelClick() {
    if (!q_m->active()) return;
    q_m->cancelBatch();
    ReloadRecord();
}

void Tf_singbasic::ReloadRecord() {
    if (!q_m->active()) return;
    // Found again by its key: another user may have changed it meanwhile
    // (approved it, mended a text), and the screen shows what is stored.
    QStringList names;
    QVariantList values;
    if (!q_m->isEmpty())
        for (const QString& k : KeyNames(q_m->keyFields())) {
            const Field* f = q_m->findField(k);
            if (!f) {
                names.clear();
                break;
            }
            names << k;
            values << f->value();
        }
    if (!names.isEmpty()) {
        // Deleted by another user meanwhile: not shown as if it were stored.
        const DocumentParts parts = documentParts();
        if (ReadStoredDocument(*q_m, parts.table, parts.keyFields, {}).state ==
            StoredDocument::Missing) {
            kelu::MessageService::instance().showMessage(
                QStringLiteral("這張單據已被其他使用者刪除。"), kelu::MessageService::Information);
            ShowAfterDelete();
            return;
        }
        // A record the statement does not read (a new one saved under another
        // number than the browse row's) stays as it is shown.
        DataSet probe;
        // The probe runs q_m's statement with q_m's parameter values copied in by name.
        probe.setConnection(q_m->connection());
        probe.setCommandText(q_m->commandText());
        for (auto& p : probe.parameters())
            if (const kelu::data::Param* own = q_m->findParam(p.name)) p.value = own->value;
        probe.open();
        // When the record is not in the statement's result, the return comes before the requery,
        // which would drop it from q_m.
        if (!probe.locate(names.join(';'), values)) return;
    }
    // Requery, then find by key; without a key or a match, the old position clamped into
    // 1..recordCount is used.
    const int at = q_m->recNo();
    q_m->requery();
    if (!names.isEmpty() && q_m->locate(names.join(';'), values)) return;
    if (!q_m->isEmpty()) q_m->setRecNo(std::clamp(at, 1, q_m->recordCount()));
}

void Tf_singbasic::ebpostClick() {
    // A failed write keeps the record and its pending changes for another try.
    if (!SaveDocument()) return;
    AfterSave();
}

// RefreshMaster runs only with the refresh-after-save option set and a master data set present.
void Tf_singbasic::AfterSave() {
    try {
        if (saveAfRef_ && q_m->dataSource() && q_m->dataSource()->dataSet()) RefreshMaster();
    } catch (const DataError& e) {
        // Stored is stored: a list that cannot be read now leaves the
        // document shown saved, and the user is told both.
        if (IsLostConnectionText(e.message())) MarkConnectionLost();
        // The message mentions the missing print only when saveAfPrint_ is set; the return then
        // skips that print.
        kelu::MessageService::instance().showMessage(
            QStringLiteral("單據已經保存。保存後重新讀取清單時出錯了，清單可能不是最新的%1：請稍後"
                           "按刷新%2。\n%3")
                .arg(saveAfPrint_ ? QStringLiteral("，也還沒有列印") : QString(),
                     saveAfPrint_ ? QStringLiteral("，再列印") : QString(),
                     UserErrorText(e.message())),
            kelu::MessageService::Warning);
        return;
    }
    // The print after a save obeys the print right, as the button does.
    if (saveAfPrint_) pressButton(tbprint);
}

DocumentParts Tf_singbasic::documentParts() const {
    return DocumentPartsOf(*q_m);
}

// UpdateRecord first moves typed text not yet in its field into the record and may throw DataError
// before anything is written; the writer's outcome decides the return value.
bool Tf_singbasic::SaveDocument() {
    dbgm->UpdateRecord();
    DocumentWriter writer(documentParts());
    return ShowDocumentOutcome(writer.save());
}

bool Tf_singbasic::DeleteDocumentRecord() {
    DocumentWriter writer(documentParts());
    return ShowDocumentOutcome(writer.remove());
}

void Tf_singbasic::DropRefusedChanges() {
    q_m->cancel();
}

// True for any outcome that is not a refusal. An approval refusal with asRead drops the record's
// edits with cancel before the warning; an empty-field refusal moves the focus to that field's
// edit after it.
bool Tf_singbasic::ShowDocumentOutcome(const DocumentOutcome& outcome) {
    if (!outcome.refused()) return true;
    if (outcome.kind == DocumentOutcome::Approved && outcome.asRead) DropRefusedChanges();
    kelu::MessageService::instance().showMessage(outcome.message, kelu::MessageService::Warning);
    if (outcome.kind == DocumentOutcome::EmptyField) FocusEmptyField(outcome);
    return false;
}

// The focus is cleared first, then the field's "de" edit takes it when the layout has one.
void Tf_singbasic::FocusEmptyField(const DocumentOutcome& outcome) {
    if (QWidget* focused = focusWidget()) focused->clearFocus();
    if (QWidget* edit = dbgm->findControl("de" + outcome.field)) edit->setFocus();
}

// With a master, requerying the master moves q_m; otherwise q_m is requeried on its own.
void Tf_singbasic::ShowAfterDelete() {
    if (q_m->dataSource() && q_m->dataSource()->dataSet())
        RefreshMaster();
    else if (q_m->active())
        q_m->requery();
    // Nothing left to show: nothing to edit or delete.
    const bool any = q_m->active() && !q_m->isEmpty();
    Tbedit->setEnabled(any);
    ebdelete->setEnabled(any);
}

void Tf_singbasic::ebdeleteClick() {
    if (!kelu::MessageService::instance().askYesNo(QStringLiteral("確定要刪除當前記錄嗎....?")))
        return;
    // ShowAfterDelete runs only after the writer reports success.
    if (DeleteDocumentRecord()) ShowAfterDelete();
}

void Tf_singbasic::tbprintClick() {
    OpenReport(nullptr, q_m, windowTitle());
}

void Tf_singbasic::tbexitClick() {
    close();
}

// The cache path comes from the form name and is kept in the box for ExportToFile. An existing
// file is used first, then the SysCustForm rows, and with neither, setActive(true) on the empty
// box builds the default grid.
void Tf_singbasic::LoadEntryLayout() {
    const QString file = LayoutCacheFilePath(dbgm->formname());
    dbgm->setFileneme(file);
    if (!file.isEmpty() && QFileInfo::exists(file)) {
        dbgm->LoadLayoutFromFile(file);
        return;
    }
    if (!dbgm->LoadLayout(TWkscrollbox::FromTable)) dbgm->setActive(true);
}

// Without the system module the user code is empty; with no stored row, the options keep their
// current values.
void Tf_singbasic::LoadScreenOptions() {
    const TSysDataModule* dm = SysDataModule();
    SetPropUserCode(dm ? dm->userCode() : QString());
    reopenFormProperty();
    if (Q_FormProperty->isEmpty()) return;
    SetSaveAfterPrint(Q_FormProperty->fieldByName("SaveAfPrint")->asBoolean());
    SetSaveAfterRefresh(Q_FormProperty->fieldByName("SaveAfRef")->asBoolean());
    SetDeleteAfterRefresh(Q_FormProperty->fieldByName("DeleAfRef")->asBoolean());
}

// The query is closed before its parameters change, and both parameters are trimmed.
void Tf_singbasic::reopenFormProperty() {
    Q_FormProperty->close();
    Q_FormProperty->setParamValue("UserName", propUserCode_.trimmed());
    Q_FormProperty->setParamValue("FormName", propFormName_.trimmed());
    Q_FormProperty->open();
}

// The dialog starts from the current options only when a stored row exists. Accepted values take
// effect at once for this session; they are stored only when CheckBoxIsNotSave is checked, by
// inserting or editing the reopened row, then post and updateBatch.
void Tf_singbasic::ToolButton2Click() {
    TF_FormProperty dialog(this);
    if (Q_FormProperty->active() && !Q_FormProperty->isEmpty()) {
        dialog.SetSaveAfPrint(saveAfPrint_);
        dialog.SetSaveAfRef(saveAfRef_);
        dialog.SetDeleAfRef(deleAfRef_);
        dialog.SetShowWarningForm(inShowForm_);
    }
    const int result = kelu::MessageService::instance().runDialog(dialog);
    if (result != QDialog::Accepted) return;
    saveAfPrint_ = dialog.SaveAfPrint();
    saveAfRef_ = dialog.SaveAfRef();
    deleAfRef_ = dialog.DeleAfRef();
    inShowForm_ = dialog.ShowWarningForm();
    if (!dialog.CheckBoxIsNotSave->isChecked()) return;
    reopenFormProperty();
    if (Q_FormProperty->isEmpty())
        Q_FormProperty->insert();
    else
        Q_FormProperty->edit();
    Q_FormProperty->fieldByName("UserCode")->setValue(propUserCode_.trimmed());
    Q_FormProperty->fieldByName("FormName")->setValue(propFormName_);
    Q_FormProperty->fieldByName("SaveAfPrint")->setValue(saveAfPrint_);
    Q_FormProperty->fieldByName("SaveAfRef")->setValue(saveAfRef_);
    Q_FormProperty->fieldByName("DeleAfRef")->setValue(deleAfRef_);
    Q_FormProperty->fieldByName("INShowForm")->setValue(inShowForm_);
    Q_FormProperty->post();
    Q_FormProperty->updateBatch();
}

// ------------------------------------------------------------ default values

void Tf_singbasic::ApplyDefaultScript(const QString& script, DataSet& dataSet) {
    kelu::client::ApplyDefaultScript(script, dataSet);
}

QString Tf_singbasic::RunScalarSql(const QString& sql) {
    return kelu::client::RunScalarSql(sql);
}

void Tf_singbasic::StampNewRecord(DataSet& dataSet) {
    kelu::client::StampNewRecord(dataSet);
}

// ------------------------------------------------------------ closing and keys

bool Tf_singbasic::HasUnsavedChanges() const {
    if (!q_m->active()) return false;
    const bool editing = q_m->editing();
    if (editing && q_m->modified()) return true;
    return q_m->updateStatus() != kelu::data::UpdateStatus::Unmodified;
}

void Tf_singbasic::SaveOnCloseQuery() {
    ebpostClick();
}

void Tf_singbasic::DropUnsavedChanges() {
    q_m->cancelBatch();
}

// True only after Yes, which the close question turns into staying open; No drops every pending
// change and returns false, as does having nothing to save.
bool Tf_singbasic::AskToSaveChanges() {
    dbgm->UpdateRecord();
    if (!HasUnsavedChanges()) return false;
    if (kelu::MessageService::instance().askYesNo(QStringLiteral("數據已經修改,是否保存?"))) {
        SaveOnCloseQuery();
        return true;
    }
    DropUnsavedChanges();
    return false;
}

// A hidden screen has nothing shown to lose. Yes saves, No drops the changes as the cancel button
// does, and Cancel keeps everything and returns false; the final check makes a refused or failed
// save also return false.
bool Tf_singbasic::MayShowAnotherDocument() {
    if (!isVisible()) return true;
    dbgm->UpdateRecord();
    if (!HasUnsavedChanges()) return true;
    switch (
        kelu::MessageService::instance().askYesNoCancel(QStringLiteral("數據已經修改,是否保存?"))) {
    case kelu::MessageService::Yes:
        SaveOnCloseQuery();
        break;
    case kelu::MessageService::No:
        // Given up as 放棄 gives them up: the next document shows for viewing.
        tbcancelClick();
        break;
    case kelu::MessageService::Cancel:
        // Escape or the box closed: the typed changes stay, and the document.
        return false;
    }
    // A refused or failed save keeps the changes, and the document with them.
    return !HasUnsavedChanges();
}

bool Tf_singbasic::FormCloseQuery() {
    // After Yes the screen stays, showing what was written.
    const bool canClose = !AskToSaveChanges();
    // The layout question is asked even when the record question keeps the screen open; SaveLayout
    // writes the SysCustForm rows and then the cache file.
    if (dbgm->IsDesigning() &&
        kelu::MessageService::instance().askYesNo(QStringLiteral("窗體已經修改,是否保存?")))
        dbgm->SaveLayout();
    return canClose;
}

void Tf_singbasic::closeEvent(QCloseEvent* event) {
    // Whatever fails in the close question (the save after Yes, a value
    // that cannot be posted) keeps the screen open with its pending rows.
    bool canClose = false;
    kelu::guarded([&] { canClose = FormCloseQuery(); });
    if (!canClose) {
        event->ignore();
        return;
    }
    Tf_basic::closeEvent(event);
}

void Tf_singbasic::FormClose() {}

void Tf_singbasic::hideEvent(QHideEvent* event) {
    Tf_basic::hideEvent(event);
    // Acts only on a hide made by the program, not by the window system, and only while the
    // returnFocus_ widget is still visible.
    if (event->spontaneous() || !returnFocus_ || !returnFocus_->isVisible()) return;
    // Not every window system activates the window behind a closed one:
    // without an active window the tool bar would find no list to act on.
    QWidget* active = QApplication::activeWindow();
    // When another window is already active, the window system has moved activation itself, and
    // nothing is done.
    if (active && active != this) return;
    returnFocus_->window()->activateWindow();
    returnFocus_->setFocus(Qt::ActiveWindowFocusReason);
}

void Tf_singbasic::changeEvent(QEvent* event) {
    Tf_basic::changeEvent(event);
    // Handles only this window becoming active.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow()) return;
    QWidget* focused = QApplication::focusWidget();
    // When the focus is already inside this window, it is left where it is.
    if (focused && (focused == this || isAncestorOf(focused))) return;
    // Back from a message box, the keys go where they went before, or to the
    // box a refusal pointed at: Qt hands the focus back only after this event.
    QWidget* remembered = focusWidget();
    if (remembered && remembered != this && remembered->isVisible() && remembered->isEnabled())
        remembered->setFocus(Qt::ActiveWindowFocusReason);
    else
        setFocus(Qt::ActiveWindowFocusReason);
}

// A button is pressed only when it is enabled; a hidden one is pressed only when it is listed in
// keyedHidden_.
void Tf_singbasic::pressButton(QToolButton* button) {
    // A button the rights hid stands for a right the user lacks.
    if (button->isEnabled() && (!button->isHidden() || keyedHidden_.contains(button)))
        button->click();
}

// F2 to F6 and Escape map to insert, edit, delete, save, cancel and exit; any other key goes to
// the base screen.
void Tf_singbasic::FormKeyDown(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_F2:
        pressButton(Tbinsert);
        break;
    case Qt::Key_F3:
        pressButton(Tbedit);
        break;
    case Qt::Key_F4:
        pressButton(ebdelete);
        break;
    case Qt::Key_F5:
        pressButton(ebpost);
        break;
    case Qt::Key_F6:
        pressButton(tbcancel);
        break;
    case Qt::Key_Escape:
        pressButton(tbexit);
        break;
    default:
        Tf_basic::FormKeyDown(event);
    }
}

void Tf_singbasic::showEvent(QShowEvent* event) {
    Tf_basic::showEvent(event);
    // Spontaneous shows, such as a restore by the window system, do not run FormShow again.
    if (event->spontaneous()) return;
    kelu::guarded([this] { FormShow(); });
}

void Tf_singbasic::FormShow() {
    TranslateCaptions("fsinginsert");
    // A stored "cbuser" value of "N" turns off showDesign for the box.
    if (ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "cbuser") == QLatin1String("N"))
        dbgm->setShowDesign(false);
}

} // namespace kelu::client
