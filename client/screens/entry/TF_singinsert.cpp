/*
 * Sets up the singinsert entry screen. The constructor turns three inherited toolbar buttons into
 * approve, cancel and audit buttons linked to shared actions, and it hides navigation. It also
 * hooks q_m's afterInsert. SetupForm must then be called once: it opens the definition by name,
 * configures q_m, reads the scripts, required fields and free statement, and opens q_m. After that
 * it builds the entry box layout and the options. The edit handlers wrap the base ones and switch
 * edit mode. Closing runs the free statement on every close query.
 */
#include "client/screens/entry/TF_singinsert.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/entry/DefaultScripts.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/toolbar/ScreenIcons.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Field.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QToolButton>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::Field;

namespace {

// Runs a definition statement on the shared connection; an empty one does nothing.
void runDefinitionSql(const QString& sql) {
    // A blank statement, such as the empty text of a missing definition control, is skipped
    // without touching the connection.
    if (sql.trimmed().isEmpty()) return;
    DataSet q;
    q.setConnection(&SysConnect());
    q.setCommandText(sql);
    OpenOrExecute(q);
}

} // namespace

TF_singinsert::TF_singinsert(QWidget* parent) : Tf_singbasic(parent) {
    setObjectName("F_singinsert");
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    Tbfirst->hide();
    Tbprior->hide();
    Tbnext->setText(QStringLiteral("批準"));
    Tbnext->setIcon(ScreenIcon("approve"));
    tblast->setText(QStringLiteral("取消"));
    tblast->setIcon(ScreenIcon("unapprove"));
    Tbrefresh->setText(QStringLiteral("審核"));
    Tbrefresh->setIcon(ScreenIcon("audit"));
    // disconnect(this) drops every connection from these buttons to this screen, so the base
    // class's navigation and refresh slots no longer fire before the buttons are linked anew.
    for (QToolButton* b : {Tbnext, tblast, Tbrefresh}) {
        b->disconnect(this);
        b->setToolTip(QString());
    }
    // The refresh button is unlinked from the shared "acref" action in both directions, so that it
    // can serve "acFp" instead; when no such action exists nothing is cut.
    if (QAction* refresh = SharedAction("acref")) {
        Tbrefresh->disconnect(refresh);
        refresh->disconnect(Tbrefresh);
    }
    LinkSharedAction(Tbnext, "acOp");
    LinkSharedAction(tblast, "acNa");
    LinkSharedAction(Tbrefresh, "acFp");
    ToolButton2->setToolTip(QStringLiteral("窗體屬性  "));
    exec->hide();
    // Every insert into q_m now ends in q_mAfterInsert.
    q_m->afterInsert = [this](DataSet&) { q_mAfterInsert(); };
    // The create handler: options off, the window in its place.
    SetSaveAfterPrint(false);
    SetSaveAfterRefresh(false);
    SetDeleteAfterRefresh(false);
    setGeometry(41, 114, 730, 368);
}

void TF_singinsert::SetupForm(const QString& formName, const QString& caption) {
    setWindowTitle(caption);
    // Both names get a "d" prefix; for example, form name "abc" becomes "dabc".
    SetPropFormName("d" + formName);
    dbgm->setFormname("d" + formName);
    // SetFontName reads GetPropFormName, so it must come after SetPropFormName.
    SetFontName();
    // The definition must be open before any GetControl call below, since they read from it.
    OpenFormDefinitionByName(formName);
    q_m->setSqlId(GetControlSqlId(FormDefQuery(), "q_m"));
    q_m->setBeWhere(SqlBeforePrim(GetControlSql("q_m")));
    q_m->setCurUser(CurrentUserCode());
    SetKeyFields();
    LoadFormDefinition();
    // With no lookup list the box receives a null pointer and drops any list it had.
    lookups_ = GetControlList("dbgm");
    dbgm->SetLookupSqls(lookups_ ? &*lookups_ : nullptr);
    // The layout and options come after LoadFormDefinition has opened q_m, which the entry box
    // uses for its fields.
    LoadLayoutFile();
    LoadFormProperty();
}

void TF_singinsert::SetFontName() {
    q_m->setFontName(GetPropFormName());
}

void TF_singinsert::SetKeyFields() {
    q_m->setDeleteTableName(GetControlConId("tablename"));
    q_m->setKeyFields(GetMasterKeyFields());
}

void TF_singinsert::LoadFormDefinition() {
    // The Createsql statement runs before q_m is opened.
    runDefinitionSql(GetControlSqlOrEmpty("Createsql"));
    const QString statement = SqlBeforePrim(GetControlSql("q_m"));
    scripts_.clear();
    // A missing control adds an empty string, so scripts_ always has these four entries in this
    // order, and q_mAfterInsert applies them in that order.
    for (const char* control :
         {"q_mafterinsert", "q_mnewrecord", "q_mafterinsert1", "q_mafterinsert2"})
        scripts_ << GetControlSqlOrEmpty(QLatin1String(control));
    requiredFields_ = GetControlConId("QmIsNull");
    // Kept now: the definition query holds another screen's rows by closing time.
    freeSql_ = GetControlSqlOrEmpty("freeSql");
    OpenQuerySql(*q_m, statement);
}

void TF_singinsert::LoadLayoutFile() {
    LoadEntryLayout();
}

void TF_singinsert::LoadFormProperty() {
    LoadScreenOptions();
}

void TF_singinsert::q_mAfterInsert() {
    // For a new record, fields named like q_m's parameters are cleared first, then the record is
    // stamped, then the four scripts run in order.
    for (const auto& p : q_m->parameters())
        q_m->fieldByName(p.name)->setValue(QString());
    StampNewRecord(*q_m);
    for (const QString& script : scripts_)
        ApplyDefaultScript(script, *q_m);
}

void TF_singinsert::TbinsertClick() {
    Tf_singbasic::TbinsertClick();
    EnterEditMode();
}

void TF_singinsert::TbeditClick() {
    Tf_singbasic::TbeditClick();
    EnterEditMode();
}

void TF_singinsert::tbcancelClick() {
    Tf_singbasic::tbcancelClick();
    LeaveEditMode();
}

// Adds this screen's required fields and its four scripts, as number scripts, to the base class's
// parts.
DocumentParts TF_singinsert::documentParts() const {
    DocumentParts parts = Tf_singbasic::documentParts();
    parts.requiredFields = requiredFields_;
    parts.numberScripts = scripts_;
    return parts;
}

void TF_singinsert::ebpostClick() {
    // A failed save leaves the screen in edit mode and skips AfterSave.
    if (!SaveDocument()) return;
    AfterSave();
    LeaveEditMode();
}

void TF_singinsert::tbexitClick() {
    // The destructor of this local calls HidePreparing on every way out of the handler, including
    // the early returns and exceptions.
    struct Hide {
        ~Hide() { HidePreparing(); }
    } hide;
    // Pending text in the entry box is written into the record before the unsaved-changes check. A
    // ValueError from it leaves the handler with the screen open.
    dbgm->UpdateRecord();
    if (!HasUnsavedChanges()) {
        close();
        return;
    }
    if (kelu::MessageService::instance().askYesNo(QStringLiteral("數據已經修改,是否保存?"))) {
        // The screen's own save, with its checks; the screen stays open.
        ebpostClick();
        return;
    }
    // On No, the pending batch is discarded before closing.
    q_m->cancelBatch();
    close();
}

// freeSql_ runs after every close query: when the base allows closing, when it refuses, and when
// it throws. In the throwing case a failure of freeSql_ is swallowed, so the base exception is the
// one rethrown.
bool TF_singinsert::FormCloseQuery() {
    bool canClose = false;
    try {
        canClose = Tf_singbasic::FormCloseQuery();
    } catch (...) {
        // The clean-up runs at every close attempt, also a failed one.
        try {
            runDefinitionSql(freeSql_);
        } catch (...) {
        }
        throw;
    }
    runDefinitionSql(freeSql_);
    return canClose;
}

} // namespace kelu::client
