/*
 * Tests the purchase-order approval screen, its per-row detail view, a browse-only screen and the
 * approve, cancel and audit buttons on entry screens, each against a real database. The fixture's
 * helpers load a form definition, open the screen from it, and return the newest MDI subwindow's
 * widget; rights rows in kluserline are written before opening, because the screens read them
 * then. Tests then call click handlers, trigger popup items or send keys, and check the stored
 * pomaster rows through statuses() and document(). Failure cases use a second connection or an
 * update-refusing trigger and check that nothing is written and the screen keeps its selection and
 * position.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/screens/actions/DataSetActions.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/approval/TF_OpNa.h"
#include "client/screens/approval/TF_opdet.h"
#include "client/screens/approval/Tf_singbrowser.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/gui/Colors.h"
#include "tests/client/screens/approval/ApprovalFixture.h"

#include <QItemSelectionModel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QToolButton>

using namespace kelu::client;
using kelu::data::DataError;

namespace {

// Adds helpers on top of the panel fixture that open each kind of screen under test, write rights
// rows, and set or read the approval grid's row selection.
class ApprovalScreenTest : public kelu::test::PanelScreenTest {
protected:
    // Returns null if no subwindow exists or the newest one is not an approval screen, so callers
    // assert on the result before using it.
    TF_OpNa* openApproval(const QString& form = "fpoop") {
        OpenFormDefinition(form, "opna");
        OpenApprovalScreen(form, "採購訂單審核");
        // Creation order puts the screen that was just opened last, even if another subwindow is
        // active.
        const auto subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : qobject_cast<TF_OpNa*>(subs.last()->widget());
    }
    // The detail view of the approval screen's row (from 1), opened with F6.
    TF_opdet* openDetailView(int row) {
        TF_OpNa* s = openApproval();
        if (!s) return nullptr;
        // recNo counts from 1, so row 3 is the third document, 24000003.
        s->q_brow->setRecNo(row);
        // On the approval screen this handler opens the detail view for the current record rather
        // than cancelling anything.
        s->tbcancelClick();
        // Only a screen with exactly one view counts; with no detail right or no detail definition
        // the list stays empty and the caller gets null.
        return s->DetailViews().size() == 1 ? s->DetailViews().first() : nullptr;
    }
    // A single-record purchase-order screen whose rights row holds `rights`
    // (opop, naop, fpop), opened from its browse screen.
    TF_insert* openPurchaseOrders(const char* rights) {
        // Query 910 lists all orders for the browse grid, and 911 reads one order by its :po_no
        // parameter.
        db().execute("insert into sql (id,sql) values (910,'select po_no,status,opdate,fpdate "
                     "from pomaster order by po_no prim po_no'), (911,'select * from pomaster "
                     "where po_no=:po_no prim po_no')");
        // These rows bind the browse grid and the single-record dataset to those queries, and name
        // pomaster as the table the screen writes.
        db().execute("insert into form (name,type,control,conid,sqlid) values "
                     "('ftpo','singinsert','q_brow',NULL,910), "
                     "('ftpo','singinsert','q_m',NULL,911),"
                     "('ftpo','singinsert','tablename','pomaster',NULL)");
        // The rights text goes into VALUES unquoted, so callers pass SQL literals: "'y','y','y'"
        // grants all three, and "NULL,'y',NULL" grants only the cancel right.
        db().execute(QStringLiteral("insert into kluserline (usercode,formname,opop,naop,fpop) "
                                    "values ('admin','ftpo',%1)")
                         .arg(QLatin1String(rights)));
        OpenFormDefinition("ftpo", "singinsert");
        OpenBrowseScreen("ftpo", "singinsert", "po");
        // The browse screen is the newest subwindow; the entry screen is opened from it later.
        return qobject_cast<TF_insert*>(
            main->mdiArea->subWindowList(QMdiArea::CreationOrder).last()->widget());
    }
    // Rows are 0-based grid rows and each is selected across the whole row; ClearAndSelect drops
    // any earlier selection, so an empty list clears it.
    void select(TF_OpNa* s, std::initializer_list<int> rows) {
        QItemSelection selection;
        for (const int row : rows)
            selection.select(s->db->model()->index(row, 0), s->db->model()->index(row, 0));
        s->db->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
    }
    // Only fully selected rows are counted, and they are sorted so that the comparison does not
    // depend on the order the selection was made in.
    QList<int> selected(TF_OpNa* s) {
        QList<int> rows;
        for (const QModelIndex& i : s->db->selectionModel()->selectedRows())
            rows << i.row();
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    // The purchase order's master/detail entry screen, opened to view it from
    // its browse screen and active.
    Tf_moduleinsert* viewOrder(const QString& po) {
        // Uses the master/detail form fpo, not the single-record ftpo that openPurchaseOrders
        // builds.
        OpenFormDefinition("fpo", "moduleinsert");
        OpenBrowseScreen("fpo", "moduleinsert", "po");
        auto* browse = qobject_cast<TF_insert*>(
            main->mdiArea->subWindowList(QMdiArea::CreationOrder).last()->widget());
        // Returns null if the order is not in the browse list, so the caller's assert catches
        // missing seed data.
        if (!browse || !browse->q_brow->locate("po_no", po)) return nullptr;
        browse->tbcancelClick();
        auto* entry = qobject_cast<Tf_moduleinsert*>(CurrentEntryScreen());
        if (!entry) return nullptr;
        // The screen must be active before the test clicks its buttons; processing events
        // afterwards lets the activation take effect first.
        entry->activateWindow();
        if (!QTest::qWaitForWindowActive(entry)) return nullptr;
        QApplication::processEvents();
        return entry;
    }
    // Deleting first leaves exactly one admin row for fpoop, so the rights of a previous case
    // cannot remain.
    void setRights(const char* opop, const char* naop, const char* fpop, const char* detailop) {
        db().execute("delete from kluserline where usercode='admin' and formname='fpoop'");
        db().execute("insert into kluserline (usercode,formname,opop,naop,fpop,detailop) values "
                     "('admin','fpoop',:o,:n,:f,:d)",
                     {{"o", opop}, {"n", naop}, {"f", fpop}, {"d", detailop}});
    }
};

// The seeded statuses of 24000001 to 24000012 are checked first so that the later strings show
// which positions changed.
TEST_P(ApprovalScreenTest, SelectedRowsAreWrittenInOneSaveAndAFailedSaveWritesNothing) {
    TF_OpNa* s = openApproval();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->objectName(), "fpoop");
    EXPECT_EQ(s->StatusField(), "status");
    ASSERT_EQ(s->q_brow->recordCount(), 20);
    const QString before = statuses();
    EXPECT_EQ(before, "NA,OP,OP,FP,FP,OP,OP,NA,FP,OP,OP,NA");

    // Rows 0, 7 and 11 are 24000001, 24000008 and 24000012; after approving, only the 1st, 8th and
    // 12th positions become OP.
    select(s, {0, 7, 11});
    s->TbOpClick();
    EXPECT_EQ(statuses(), "OP,OP,OP,FP,FP,OP,OP,OP,FP,OP,OP,OP");
    EXPECT_EQ(document("24000001"), "OP||"); // the screen writes no date

    // From here on, every update of pomaster aborts, so the next save must fail inside the
    // database.
    refuseUpdates("pomaster");
    select(s, {1, 3});
    s->q_brow->setRecNo(6);
    // The failure reaches the test as a DataError; neither row 1 nor row 3 changes, so the two
    // rows are written together or not at all.
    EXPECT_THROW(s->TbNaClick(), DataError);
    EXPECT_EQ(statuses(), "OP,OP,OP,FP,FP,OP,OP,OP,FP,OP,OP,OP");
    // No pending change is left behind, so a later save cannot quietly write the refused statuses.
    EXPECT_EQ(s->q_brow->pendingCount(), 0);
    EXPECT_EQ(selected(s), (QList<int>{1, 3}));
    EXPECT_EQ(s->q_brow->recNo(), 6);
    // Record 2 is 24000002, one of the refused rows, and it still shows the stored OP rather than
    // the NA that was tried.
    s->q_brow->setRecNo(2);
    EXPECT_EQ(s->q_brow->fieldByName("status")->asString().trimmed(), "OP");
    allowUpdates("pomaster");
    // With updates allowed again, the same selection goes through, and the 2nd and 4th positions
    // become NA.
    s->TbNaClick(); // the kept selection, once more
    EXPECT_EQ(statuses(), "OP,NA,OP,NA,FP,OP,OP,OP,FP,OP,OP,OP");

    // With nothing selected, the audit only reports the message below and writes nothing.
    s->db->selectionModel()->clearSelection();
    s->TbFpClick();
    EXPECT_EQ(messages_->texts().last(),
              "have not Opfield or opfield is error or you must selected some rows.please input "
              "on formdefine");
}

TEST_P(ApprovalScreenTest, AStatusChangedElsewhereIsRefusedAndTheGridShowsTheStoredOne) {
    TF_OpNa* s = openApproval();
    ASSERT_TRUE(s);
    auto other = openSecond();
    // The second connection commits FP for 24000008, the screen's row 7, while the grid still
    // shows the NA it loaded.
    other->execute("update pomaster set status='FP' where po_no='24000008'");
    const QString stored = statuses();
    select(s, {0, 7});
    s->q_brow->setRecNo(5);
    // Row 0 was not changed elsewhere, yet it is not written either: one stale row refuses the
    // whole batch.
    s->TbOpClick();
    EXPECT_EQ(statuses(), stored) << "nothing written";
    ASSERT_FALSE(messages_->messages().isEmpty());
    EXPECT_TRUE(messages_->texts().last().contains(QStringLiteral("其他使用者")));
    const int column = FindColumnIndex(s->db, "status");
    ASSERT_GE(column, 0);
    // The grid now shows the stored values: FP for row 7, and NA still for row 0.
    EXPECT_EQ(s->db->model()->index(7, column).data().toString().trimmed(), "FP");
    EXPECT_EQ(s->db->model()->index(0, column).data().toString().trimmed(), "NA");
    EXPECT_EQ(s->q_brow->pendingCount(), 0);
    EXPECT_EQ(selected(s), (QList<int>{0, 7})) << "kept for another try";
    EXPECT_EQ(s->q_brow->recNo(), 5);
    // The retry compares against FP and succeeds, so both documents end up OP without a date.
    s->TbOpClick(); // now against what is stored
    EXPECT_EQ(document("24000001"), "OP||");
    EXPECT_EQ(document("24000008"), "OP||");
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ApprovalScreenTest, RefreshStaysUsableAfterAFailedRefresh) {
    TF_OpNa* s = openApproval();
    ASSERT_TRUE(s);
    ASSERT_EQ(s->q_brow->recordCount(), 20);
    // Renaming the table makes the refresh query fail, which shows an error dialog that the test
    // rejects.
    db().execute("alter table pomaster rename to pomaster_away");
    messages_->expectDialogResult(QDialog::Rejected); // the error dialog
    s->Tbrefresh->click();
    // The failed refresh leaves the query closed rather than half open.
    EXPECT_FALSE(s->q_brow->active());
    db().execute("alter table pomaster_away rename to pomaster");
    // The same button reopens the query once the table is back, so the failure did not disable
    // refresh.
    s->Tbrefresh->click();
    EXPECT_TRUE(s->q_brow->active());
    EXPECT_EQ(s->q_brow->recordCount(), 20);
    // No expected dialog is still waiting, so the error dialog was shown exactly once.
    EXPECT_EQ(messages_->pending(), 0);
}

// With no rights row every right is granted; in the "all granted" case the test expects "Y ", "y"
// and " y" to count as granted, while "n" and "" deny.
TEST_P(ApprovalScreenTest, RightsShowTheButtonsAndLimitItemsKeysAndDoubleClicks) {
    struct Case {
        const char* name;
        bool row;
        const char *opop, *naop, *fpop, *detailop;
        bool op, na, fp, detail;
    };
    // "approve only" checks each right on its own: approve is shown and cancel, audit and detail
    // are hidden or disabled.
    const Case cases[] = {
        {"no rights row", false, "", "", "", "", true, true, true, true},
        {"all granted", true, "Y ", "y", "y", " y", true, true, true, true},
        {"approve only", true, "y", "n", "", "n", true, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.row)
            setRights(c.opop, c.naop, c.fpop, c.detailop);
        else
            db().execute("delete from kluserline where usercode='admin' and formname='fpoop'");
        TF_OpNa* s = openApproval();
        ASSERT_TRUE(s);
        EXPECT_EQ(!s->TbOp->isHidden(), c.op);
        EXPECT_EQ(!s->TbNa->isHidden(), c.na);
        EXPECT_EQ(!s->TbFp->isHidden(), c.fp);
        // tbcancel opens the detail view here, so it follows detailop.
        EXPECT_EQ(s->tbcancel->isEnabled(), c.detail);
        EXPECT_EQ(s->op->isEnabled(), c.op);
        EXPECT_EQ(s->na->isEnabled(), c.na);
        // The popup item named detail audits, so it follows the fpop right and not detailop.
        EXPECT_EQ(s->detail->isEnabled(), c.fp);
        const int views = s->DetailViews().size();
        // A double click opens a new detail view only if the detail right is granted.
        s->dbDblClick();
        EXPECT_EQ(s->DetailViews().size(), views + (c.detail ? 1 : 0));
        // Deleting the subwindow gets rid of this case's screen, so the next case opens and checks
        // a new one.
        delete s->parentWidget();
    }
}

TEST_P(ApprovalScreenTest, EveryWayToAStatusAsksForItsOwnRight) {
    // Approve only: cancel and audit are refused from the buttons' handlers,
    // the popup items, their keys and the detail view alike.
    setRights("y", "n", "n", "y");
    // Approve only, with the detail right kept so that the detail view can be checked below.
    TF_OpNa* s = openApproval();
    ASSERT_TRUE(s);
    const QString before = statuses();
    select(s, {1});
    // Handlers, the cancel popup item and the two keys are each tried on row 1; the stored
    // statuses must stay the same after all of them.
    s->TbNaClick();
    s->TbFpClick();
    s->na->trigger();
    s->db->setFocus();
    QTest::keyClick(s->db, Qt::Key_N, Qt::ControlModifier);
    QTest::keyClick(s->db, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(statuses(), before);
    // Only the first two messages are checked: the cancel refusal first, then the audit refusal.
    ASSERT_GE(messages_->texts().size(), 2);
    EXPECT_EQ(messages_->texts().first(), QStringLiteral("你沒有取消單據的批準的權限......"));
    EXPECT_EQ(messages_->texts().at(1), QStringLiteral("你沒有審核單據的權限......"));

    s->q_brow->setRecNo(3);
    s->tbcancelClick();
    ASSERT_EQ(s->DetailViews().size(), 1);
    TF_opdet* view = s->DetailViews().first();
    // In the detail view Tbnext approves, tblast cancels and Tbrefresh audits; only the button for
    // the granted right is shown.
    EXPECT_FALSE(view->Tbnext->isHidden());
    EXPECT_TRUE(view->tblast->isHidden());
    EXPECT_TRUE(view->Tbrefresh->isHidden());
    const QString third = document("24000003");
    // Calling the hidden buttons' handlers directly is still refused, so hiding is not the only
    // check.
    view->tblastClick();
    view->TbrefreshClick();
    EXPECT_EQ(document("24000003"), third);
    EXPECT_EQ(messages_->texts().last(), QStringLiteral("你沒有審核單據的權限......"));
    view->TbnextClick();
    // The approve right works in the view too, and 24000003 reads OP afterwards.
    EXPECT_EQ(document("24000003").section('|', 0, 0), "OP");

    // The approve right itself still works from the screen.
    select(s, {0});
    s->TbOpClick();
    EXPECT_EQ(statuses().section(',', 0, 0), "OP");
}

TEST_P(ApprovalScreenTest, RightsThatCannotBeReadGrantNothingAndSaySo) {
    // The table is missing only while the screen opens, which is when it reads the rights.
    db().execute("alter table kluserline rename to kluserline_away");
    TF_OpNa* s = openApproval();
    db().execute("alter table kluserline_away rename to kluserline");
    ASSERT_TRUE(s);
    // Rights that cannot be read grant nothing: all three buttons are hidden and the approve item
    // is disabled.
    EXPECT_TRUE(s->TbOp->isHidden());
    EXPECT_TRUE(s->TbNa->isHidden());
    EXPECT_TRUE(s->TbFp->isHidden());
    EXPECT_FALSE(s->tbcancel->isEnabled());
    EXPECT_FALSE(s->op->isEnabled());
    ASSERT_FALSE(messages_->texts().isEmpty());
    EXPECT_TRUE(
        messages_->texts().last().startsWith(QStringLiteral("讀不出你在這個畫面的使用權限")))
        << messages_->texts().last().toStdString();
    const QString before = statuses();
    select(s, {0});
    // The approve handler checks the right again, so even with a row selected nothing is written.
    s->TbOpClick();
    EXPECT_EQ(statuses(), before);
}

TEST_P(ApprovalScreenTest, RowsAreColouredByStatus) {
    struct Case {
        QVariant value;
        bool coloured;
        QColor brush;
    };
    // The test expects case and trailing spaces to be ignored; OP and a null string get no colours
    // at all.
    const Case cases[] = {
        {"NA", true, kelu::clSkyBlue},
        {"na  ", true, kelu::clSkyBlue},
        {"fp", true, kelu::clMoneyGreen},
        {"FP", true, kelu::clMoneyGreen},
        {"OP", false, {}},
        {QVariant(QMetaType::fromType<QString>()), false, {}},
    };
    for (const Case& c : cases) {
        const auto colors = TF_OpNa::ColorsOfStatus(c.value);
        EXPECT_EQ(colors.has_value(), c.coloured) << c.value.toString().toStdString();
        if (colors) {
            EXPECT_EQ(colors->brush, c.brush);
        }
    }
    // Only the NA case's font colour is checked, and it is red.
    EXPECT_EQ(TF_OpNa::ColorsOfStatus("na")->font, QColor(Qt::red));
}

TEST_P(ApprovalScreenTest, DetailViewShowsTheRowAndAuditsItWithTheColumnKeptAtOpening) {
    TF_OpNa* s = openApproval();
    ASSERT_TRUE(s);
    ASSERT_FALSE(s->tbcancel->isHidden());
    s->q_brow->setRecNo(3);
    s->tbcancelClick();
    ASSERT_EQ(s->DetailViews().size(), 1);
    TF_opdet* view = s->DetailViews().first();
    EXPECT_TRUE(view->isVisible());
    // The view takes the approval screen's title, and its dataset holds the current record,
    // 24000003.
    EXPECT_EQ(view->windowTitle(), s->windowTitle());
    EXPECT_EQ(view->q_m->fieldByName("po_no")->asString(), "24000003");
    // Another screen's definition opened in between changes nothing here.
    OpenFormDefinition("fitem", "singinsert");
    // The remark is changed behind the view's back to show that the audit also reads the record
    // again.
    db().execute("update pomaster set remark='read again' where po_no='24000003'");
    view->TbrefreshClick();
    // Auditing sets FP and keeps the stored opdate; fpdate stays empty because no date is written.
    EXPECT_EQ(document("24000003"), "FP|2024-02-06|");
    EXPECT_EQ(view->q_m->fieldByName("remark")->asString(), "read again");
    view->tblastClick();
    // Cancelling after the audit sets NA and still leaves opdate as it was.
    EXPECT_EQ(document("24000003"), "NA|2024-02-06|");
    view->close();
    EXPECT_FALSE(view->isVisible());
    // Closing only hides the view; it stays in the screen's list and can be shown again.
    EXPECT_EQ(s->DetailViews().size(), 1); // hidden, not freed
    EXPECT_TRUE(messages_->texts().isEmpty());
}

// The detail view refuses a status another workstation changed meanwhile
// and then shows the stored one, so the next try goes against it.
TEST_P(ApprovalScreenTest, TheDetailViewShowsTheStoredStatusAfterARefusal) {
    TF_opdet* view = openDetailView(3);
    ASSERT_TRUE(view);
    ASSERT_EQ(view->q_m->fieldByName("po_no")->asString(), "24000003");
    ASSERT_EQ(view->q_m->fieldByName("status")->asString().trimmed(), "OP");
    // The second connection commits FP while the view still holds OP.
    openSecond()->execute("update pomaster set status='FP' where po_no='24000003'");
    // The cancel is refused because the stored status no longer matches the one shown.
    view->tblastClick();
    EXPECT_EQ(scalar("select status from pomaster where po_no='24000003'"), "FP")
        << "nothing written";
    ASSERT_FALSE(messages_->messages().isEmpty());
    EXPECT_TRUE(messages_->texts().last().contains(QStringLiteral("其他使用者")));
    EXPECT_EQ(view->q_m->fieldByName("po_no")->asString(), "24000003");
    // After the refusal the view holds the stored FP, so the retry below compares against it and
    // writes NA.
    EXPECT_EQ(view->q_m->fieldByName("status")->asString().trimmed(), "FP");
    view->tblastClick(); // now against what is stored
    EXPECT_EQ(scalar("select status from pomaster where po_no='24000003'"), "NA");
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ApprovalScreenTest, F6OnTheDetailViewCancelsTheEditThoughTheFormHidesItsButton) {
    TF_opdet* view = openDetailView(1);
    ASSERT_TRUE(view);
    // The form hides the cancel button, yet the F6 key still reaches the handler.
    ASSERT_TRUE(view->tbcancel->isHidden());
    const QString stored = view->q_m->fieldByName("remark")->asString();
    view->TbeditClick();
    view->q_m->fieldByName("remark")->setValue("typed");
    view->activateWindow();
    // The key is only sent once the view is the active window.
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    // F6 discards the edit: the dataset goes back to Browse with the stored remark, the post
    // button and grid are disabled, and nothing is written.
    QTest::keyClick(view, Qt::Key_F6);
    EXPECT_EQ(view->q_m->state(), kelu::data::DataSetState::Browse);
    EXPECT_EQ(view->q_m->fieldByName("remark")->asString(), stored);
    EXPECT_FALSE(view->HasUnsavedChanges());
    EXPECT_FALSE(view->ebpost->isEnabled());
    EXPECT_FALSE(view->dbgm->isEnabled());
    EXPECT_EQ(scalar("select remark from pomaster where po_no='24000001'"), stored);
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('|').toStdString();
}

TEST_P(ApprovalScreenTest, ADefinitionWithoutStatusColumnOrDetailSaysSo) {
    // fpoop2 has a grid query but no q_opfield row, so the screen does not know which column holds
    // the status.
    db().execute("insert into form (name,type,control,conid,sqlid) values "
                 "('fpoop2','opna','q_brow',NULL,180)");
    TF_OpNa* s = openApproval("fpoop2");
    ASSERT_TRUE(s);
    EXPECT_EQ(
        messages_->texts(),
        QStringList{"form.parmaters is error. pls input fopfield parmater at formdefine...."});
    // Without a status column the screen leaves its query closed instead of showing rows it cannot
    // approve.
    EXPECT_FALSE(s->q_brow->active());

    // fpoop3 names status as its column but defines no detail view, so tbcancel is hidden and a
    // double click opens nothing.
    db().execute(
        "insert into form (name,type,control,conid,sqlid) values "
        "('fpoop3','opna','q_brow',NULL,180), ('fpoop3','opna','q_opfield','status',NULL)");
    TF_OpNa* t = openApproval("fpoop3");
    ASSERT_TRUE(t);
    EXPECT_TRUE(t->q_brow->active());
    EXPECT_TRUE(t->tbcancel->isHidden());
    t->dbDblClick();
    EXPECT_TRUE(t->DetailViews().isEmpty());
}

TEST_P(ApprovalScreenTest, ApprovalKeysWinOverTheSharedActionsAndCtrlFStillFilters) {
    TF_OpNa* s = openApproval();
    ASSERT_TRUE(s);
    int computed = 0;
    // Counts any run of the computed-fields hook, which the shared custDeffield action reaches
    // through Ctrl+N.
    clientHooks().editComputedFields = [&](TWkADOQuery&) {
        ++computed;
        return std::optional<QString>();
    };
    s->db->setFocus();
    QApplication::processEvents();
    // Makes sure the shared action could have taken Ctrl+N, so a zero count below means the
    // approval screen took the key first.
    ASSERT_TRUE(panel->Action("custDeffield")->isEnabled() ||
                panel->Action("custDeffield")->shortcut() == QKeySequence("Ctrl+N"));
    select(s, {4});
    QTest::keyClick(s->db, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(computed, 0);
    // Row 4 is 24000005, and Ctrl+N cancelled it from FP to NA.
    EXPECT_EQ(statuses().section(',', 4, 4), "NA");
    select(s, {5});
    ASSERT_EQ(statuses().section(',', 5, 5), "OP");
    // Ctrl+F is the filter and sort builder's key here as on every screen.
    QString dialog;
    messages_->expectDialog([&](QDialog& d) {
        dialog = d.objectName();
        return int(QDialog::Rejected);
    });
    // Ctrl+F opens the filter dialog, which is rejected, and row 5 (24000006) stays OP instead of
    // being audited.
    QTest::keyClick(s->db, Qt::Key_F, Qt::ControlModifier);
    EXPECT_EQ(dialog, "F_fielter");
    EXPECT_EQ(statuses().section(',', 5, 5), "OP") << "audited without a word";
    // 審核 stays on its popup item.
    s->detail->trigger();
    EXPECT_EQ(statuses().section(',', 5, 5), "FP");
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ApprovalScreenTest, BrowseOnlyScreenIsNamedAfterTheFormShowsDetailsAndClosesOnEsc) {
    OpenFormDefinition("fstockqry", "singbrowser");
    OpenSingBrowser("fstockqry", "庫存查詢");
    auto* s = qobject_cast<Tf_singbrowser*>(
        main->mdiArea->subWindowList(QMdiArea::CreationOrder).last()->widget());
    ASSERT_TRUE(s);
    // The object name is "d" followed by the form name, and the main window finds the screen by
    // the form name alone.
    EXPECT_EQ(s->objectName(), "dfstockqry");
    EXPECT_EQ(main->FindOpenScreen("fstockqry"), s);
    EXPECT_GT(s->Q_m->recordCount(), 0);
    EXPECT_FALSE(s->Q_m->LinkSql().isEmpty());
    EXPECT_TRUE(s->Dbgm->ReadOnly());

    s->Dbgm->setFocus();
    QApplication::processEvents();
    QAction* detail = panel->Action("showDetailData");
    ASSERT_TRUE(detail->isEnabled());
    bool shown = false;
    messages_->expectDialog([&](QDialog& d) {
        shown = d.objectName() == "f_linkform";
        return QDialog::Rejected;
    });
    // With the read-only grid focused, Ctrl+B triggers the panel's showDetailData action, which
    // opens the f_linkform dialog.
    QTest::keyClick(s->Dbgm, Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(shown);

    QPointer<Tf_singbrowser> alive = s;
    main->setControlPanel(nullptr); // closing would bring the panel and its login
    QTest::keyClick(s->Dbgm, Qt::Key_Escape);
    QApplication::processEvents();
    // The screen counts as closed whether Esc deleted it or only hid it.
    EXPECT_TRUE(!alive || !alive->isVisible());
}

TEST_P(ApprovalScreenTest, EntryScreenButtonsApproveTheDocumentShownAndMoveTheListOn) {
    // All three rights are granted, so each status button on the entry screen is usable.
    auto* browse = openPurchaseOrders("'y','y','y'");
    ASSERT_TRUE(browse);
    ASSERT_TRUE(browse->q_brow->locate("po_no", QString("24000001")));
    browse->tbcancelClick(); // view the document
    auto* entry = qobject_cast<TF_singinsert*>(CurrentEntryScreen());
    ASSERT_TRUE(entry);
    entry->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    QApplication::processEvents();
    ASSERT_TRUE(entry->Tbnext->isEnabled()); // 批準, through the shared action
    // Approving moves both the browse list and the entry screen to the next document, 24000002.
    entry->Tbnext->click();
    EXPECT_EQ(document("24000001").section('|', 0, 0), "OP");
    EXPECT_EQ(browse->q_brow->fieldByName("po_no")->asString(), "24000002");
    EXPECT_EQ(entry->q_m->fieldByName("po_no")->asString(), "24000002");
    // A click within the double-click interval would be the same click's
    // second: 取消 on the document now shown, clicked until it is taken.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        entry->tblast->click();
        return document("24000002") == "NA||";
    }));
    EXPECT_TRUE(messages_->texts().isEmpty());
    // Deleting the entry screen frees it before the fixture tears down the main window.
    delete entry;
}

TEST_P(ApprovalScreenTest, EntryScreenApprovalButtonsFollowTheirOwnRights) {
    // The cancel right only.
    auto* browse = openPurchaseOrders("NULL,'y',NULL");
    ASSERT_TRUE(browse);
    ASSERT_TRUE(browse->q_brow->locate("po_no", QString("24000001")));
    browse->tbcancelClick();
    auto* entry = qobject_cast<TF_singinsert*>(CurrentEntryScreen());
    ASSERT_TRUE(entry);
    // Each button follows its own right, so with only the cancel right, approve and audit are
    // hidden.
    EXPECT_TRUE(entry->Tbnext->isHidden()) << "批準 needs the approve right";
    EXPECT_FALSE(entry->tblast->isHidden()) << "取消 needs the cancel right";
    EXPECT_TRUE(entry->Tbrefresh->isHidden());
    entry->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));
    QApplication::processEvents();
    // The action itself, however it is reached, asks for the right.
    QAction* approve = panel->Action("acOp");
    ASSERT_TRUE(approve);
    ASSERT_TRUE(approve->isEnabled());
    // Triggering the panel action directly is still refused: 24000001 stays NA and exactly one
    // refusal is shown.
    approve->trigger();
    EXPECT_EQ(document("24000001").section('|', 0, 0), "NA");
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("你沒有批準單據的權限......")});
    delete entry;
}

TEST_P(ApprovalScreenTest, EntryScreenStatusButtonsLeaveNoLineChangeUnsaved) {
    // The first line is a product with a bill of materials.
    db().execute("update podetail set item_code='F1001' where po_no='24000001' and line=1");
    Tf_moduleinsert* entry = viewOrder("24000001");
    ASSERT_TRUE(entry);
    // Viewing, a double click on the line explodes nothing.
    emit entry->Dbgd->doubleClicked(entry->Dbgd->model()->index(0, 1));
    // Still two lines and none pending: a double click while viewing changes no line.
    EXPECT_EQ(entry->Q_d->recordCount(), 2);
    EXPECT_EQ(entry->Q_d->pendingCount(), 0);

    // A line changed, the master as stored: no status goes without the line.
    entry->Q_d->edit();
    entry->Q_d->fieldByName("qty")->setValue(9);
    // post here only stores the line change in the dataset; it stays pending until the document is
    // saved.
    entry->Q_d->post();
    entry->setFocus();
    QApplication::processEvents();
    // Each of the three buttons must refuse with the unsaved-changes message, leaving the status
    // NA, the line change still pending and the same document shown.
    for (QToolButton* button : {entry->Tbnext, entry->tblast, entry->Tbrefresh}) {
        SCOPED_TRACE(button->text().toStdString());
        ASSERT_TRUE(button->isEnabled());
        button->click();
        ASSERT_FALSE(messages_->texts().isEmpty());
        EXPECT_EQ(messages_->texts().last(),
                  QStringLiteral("單據有尚未保存的修改:請先保存或放棄,再批準、取消或審核。"));
        EXPECT_EQ(document("24000001"), "NA||");
        EXPECT_EQ(entry->Q_d->pendingCount(), 1);
        EXPECT_EQ(entry->q_m->fieldByName("po_no")->asString(), "24000001");
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
    delete entry;
}

TEST_P(ApprovalScreenTest, AFailedCancelIsARefusalAndLeavesTheEntryScreenAsItWas) {
    struct Case {
        const char* name;
        bool holds;            // the other workstation's change is not committed yet
        const char* afterward; // status|opdate|fpdate stored
    };
    const Case cases[] = {
        {"changed by another workstation", false, "OP|2024-02-05|"},
        {"held by another workstation", true, "OP|2024-02-03|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same stored row, OP and approved on 2024-02-03, whatever the
        // previous case left.
        db().execute("update pomaster set status='OP', opdate='2024-02-03' where po_no='24000001'");
        Tf_moduleinsert* entry = viewOrder("24000001");
        ASSERT_TRUE(entry);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_TRUE(focused);
        // Messages counted from here, so only what the cancel itself says is checked.
        const int shown = int(messages_->messages().size());
        // Another workstation changes the approval date the cancel clears.
        auto other = openSecond();
        // With holds set, the change stays uncommitted and the row stays locked while the cancel
        // runs.
        if (c.holds) other->beginTrans();
        other->execute("update pomaster set opdate='2024-02-05' where po_no='24000001'");
        ASSERT_TRUE(entry->tblast->isEnabled());
        entry->tblast->click();
        // Rolling back after the click returns the row to 2024-02-03; without holds the other
        // workstation's 2024-02-05 remains.
        if (c.holds) other->rollbackTrans();
        EXPECT_EQ(document("24000001"), c.afterward);
        const auto said = messages_->messages().mid(shown);
        // Exactly one warning naming other users, with no system error logged and no SysError row.
        ASSERT_EQ(said.size(), 1) << messages_->texts().join(" | ").toStdString();
        EXPECT_EQ(said.last().icon, kelu::MessageService::Warning);
        EXPECT_TRUE(said.last().text.contains(QStringLiteral("其他使用者")))
            << said.last().text.toStdString();
        EXPECT_TRUE(messages_->unexpected().isEmpty()) << "no system error";
        EXPECT_EQ(scalar("select count(*) from SysError"), "0");
        // The same document, its buttons at hand where the keys were.
        EXPECT_EQ(entry->q_m->fieldByName("po_no")->asString(), "24000001");
        // Focus returns to the widget that had it before the click, and all three buttons stay
        // enabled for another try.
        EXPECT_EQ(QApplication::focusWidget(), focused);
        for (QToolButton* button : {entry->Tbnext, entry->tblast, entry->Tbrefresh})
            EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();
        delete entry;
    }
}

TEST_P(ApprovalScreenTest, ApprovedDocumentsAreRecognisedWithCase) {
    struct Case {
        QVariant status;
        bool approved;
    };
    // Unlike the row colours, the case matters here: "FP " counts, but "op", NA, empty and null do
    // not.
    const Case cases[] = {{"OP", true},  {"FP ", true}, {"op", false},
                          {"NA", false}, {"", false},   {QVariant(), false}};
    for (const Case& c : cases) {
        db().execute("update pomaster set status=:s where po_no='24000001'", {{"s", c.status}});
        TWkADOQuery q;
        q.setConnection(&db());
        q.setCommandText("select po_no,status from pomaster where po_no='24000001'");
        // The query reads the row just updated, on the same connection, so the check sees the new
        // status.
        q.open();
        EXPECT_EQ(IsApprovedDocument(q), c.approved) << c.status.toString().toStdString();
    }
}

// Runs the whole suite once for each database engine the macro sets up; the fixture's engine()
// picks the SQL for each.
KELU_INSTANTIATE_ENGINES(ApprovalScreenTest);

} // namespace
