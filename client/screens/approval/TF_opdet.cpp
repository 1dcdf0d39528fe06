/*
 * A detail window that the approval screen opens on its current row, built on the single-record
 * entry base. Three navigation buttons become approve, cancel and audit, and the insert, delete,
 * exec and cancel buttons are hidden. OpenDetailForm sets each button's visibility from the rights
 * that the approval screen gave the view before opening it, then loads the form definition.
 * SetStatus writes through a DocumentWriter over this view's document parts and rereads when the
 * stored data differs. The edit, cancel and save handlers move the view in and out of edit mode.
 */
#include "client/screens/approval/TF_opdet.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/approval/ApprovalRights.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/documents/DocumentWriter.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/toolbar/ScreenIcons.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QToolButton>

namespace kelu::client {

TF_opdet::TF_opdet(QWidget* parent) : Tf_singbasic(parent) {
    setObjectName("F_opdet");
    setWindowTitle(QStringLiteral("明細資料瀏覽"));
    // A top-level window that stays above the main window, with minimize and close but no
    // maximize.
    setWindowFlags(Qt::Window | Qt::WindowStaysOnTopHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    // Closing hides it; the program frees it at its end.
    setAttribute(Qt::WA_DeleteOnClose, false);
    Tbfirst->hide();
    Tbprior->hide();
    Tbnext->setText(QStringLiteral("批准"));
    Tbnext->setIcon(ScreenIcon("approve"));
    tblast->setText(QStringLiteral("取消"));
    tblast->setIcon(ScreenIcon("unapprove"));
    Tbrefresh->setText(QStringLiteral("審核"));
    Tbrefresh->setIcon(ScreenIcon("audit"));
    // The three buttons act here, not through the shared actions.
    if (QAction* refresh = SharedAction("acref")) {
        Tbrefresh->disconnect(refresh);
        refresh->disconnect(Tbrefresh);
    }
    for (QToolButton* b : {Tbnext, tblast, Tbrefresh}) {
        // Drops the base class's handlers on these buttons before the status handlers are
        // connected.
        b->disconnect(this);
        b->setToolTip(QString());
        b->setEnabled(true);
    }
    connect(Tbnext, &QToolButton::clicked, this, kelu::guardedSlot([this] { TbnextClick(); }));
    connect(tblast, &QToolButton::clicked, this, kelu::guardedSlot([this] { tblastClick(); }));
    connect(Tbrefresh, &QToolButton::clicked, this,
            kelu::guardedSlot([this] { TbrefreshClick(); }));
    for (QToolButton* b : {Tbinsert, ebdelete, exec, tbcancel})
        b->hide();
    // Without its button an edit is still given up with F6.
    keepKeyOf(tbcancel);
    // A fixed starting position and size.
    setGeometry(41, 114, 730, 368);
}

void TF_opdet::OpenDetailForm(const QString& formName, const QString& caption) {
    // Each status button follows the right the approval screen granted.
    const ApprovalRights rights = approvalRights();
    Tbnext->setVisible(rights.approve);
    tblast->setVisible(rights.cancel);
    Tbrefresh->setVisible(rights.audit);
    setWindowTitle(caption);
    // The property and grid form names get a "d" prefix (form "po01" gives "dpo01"), while the
    // font name and definition use the plain name.
    SetPropFormName(QStringLiteral("d") + formName);
    dbgm->setFormname(QStringLiteral("d") + formName);
    q_m->setFontName(formName);
    OpenFormDefinitionByName(formName);
    // Kept now: the definition query holds another screen's rows later on.
    statusField_ = GetControlConId(QStringLiteral("q_opfield")).trimmed();
    const QString sql = GetControlSql(QStringLiteral("q_m"));
    // An empty SQL leaves q_m as it is, still bound to the approval screen's data source.
    if (!sql.isEmpty()) OpenQuerySql(*q_m, SqlBeforePrim(sql));
    const std::optional<QStringList> lookups = GetControlList(QStringLiteral("dbgm"));
    // Null when the definition gives no lookup list for dbgm.
    dbgm->SetLookupSqls(lookups ? &*lookups : nullptr);
    LoadLayoutFile();
    LoadFormProperty();
}

void TF_opdet::LoadLayoutFile() {
    LoadEntryLayout();
}

void TF_opdet::LoadFormProperty() {
    LoadScreenOptions();
}

bool TF_opdet::SetStatus(const QString& status) {
    // Checks the right, an open and non-empty q_m that has the status column, and that the column
    // is saved, before anything is written.
    if (!CheckApprovalRight(approvalRights(), status)) return false;
    kelu::data::Field* field =
        statusField_.isEmpty() || !q_m->active() ? nullptr : q_m->findField(statusField_);
    if (!field || q_m->isEmpty()) {
        MessageService::instance().showMessage(QLatin1String(kNoStatusColumn),
                                               MessageService::Warning);
        return false;
    }
    if (!CheckStatusColumnIsSaved(*q_m, *field)) return false;
    const WaitCursor wait;
    DocumentWriter writer(documentParts());
    const DocumentOutcome outcome = writer.setStatus(*field, status);
    // What another workstation stored is what the view shows and the next
    // try goes against.
    if (outcome.kind == DocumentOutcome::StatusChanged ||
        outcome.kind == DocumentOutcome::MasterGone)
        Tf_singbasic::TbrefreshClick();
    return ShowDocumentOutcome(outcome);
}

void TF_opdet::TbnextClick() {
    SetStatus(QLatin1String(kStatusApproved));
}

void TF_opdet::tblastClick() {
    SetStatus(QLatin1String(kStatusNotApproved));
}

void TF_opdet::TbrefreshClick() {
    // The right is checked before the reread, so a user without it does not trigger one; SetStatus
    // checks it again.
    if (!CheckApprovalRight(approvalRights(), QLatin1String(kStatusAudited))) return;
    // An audit looks at the document as it is stored now.
    Tf_singbasic::TbrefreshClick();
    SetStatus(QLatin1String(kStatusAudited));
}

void TF_opdet::TbeditClick() {
    // q_m is put into edit before the view enters edit mode.
    q_m->edit();
    EnterEditMode();
}

void TF_opdet::tbcancelClick() {
    // The base cancel runs before the view leaves edit mode.
    Tf_singbasic::tbcancelClick();
    LeaveEditMode();
}

void TF_opdet::ebpostClick() {
    // A failed save leaves the view in edit mode with the user's changes kept.
    if (!SaveDocument()) return;
    AfterSave();
    LeaveEditMode();
}

} // namespace kelu::client
