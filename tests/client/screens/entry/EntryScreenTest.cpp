/*
 * Drives the single-record entry screen end to end. Each test opens the main window, then opens a
 * form's browse screen from its definition rows, and reaches the entry screen through the browse
 * toolbar in insert, edit or plain mode. Text reaches the edit boxes as committed input-method
 * events, and answers to questions and dialogs are queued on the scripted message service before
 * the step that asks them. The fixture can add definition rows and can make the server refuse
 * updates of item with a trigger, so saves, closes, deletes, captions, layouts and options are
 * checked against what the database then holds. Two derived fixtures reuse it for function keys
 * and for refused typed text, and every suite runs once per engine.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/entry/TF_FormProperty.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "tests/client/screens/FocusTakingMessages.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QCheckBox>
#include <QFile>
#include <QInputMethodEvent>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

using namespace kelu::client;
using kelu::data::DataError;
using kelu::data::DataSetState;
using kelu::test::FocusTakingMessages;

namespace {

class EntryScreenTest : public kelu::test::ScreenTest {
protected:
    // The main window is created only after the base fixture succeeded, and the browse screens
    // open into its MDI area.
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        main = std::make_unique<Tmain>();
        main->show();
    }
    // The report opener is reset and the current entry screen is deleted before the main window is
    // released.
    void TearDown() override {
        SetReportOpener({});
        delete CurrentEntryScreen();
        main.reset();
        ScreenTest::TearDown();
    }
    // Adds a definition row (with its statement) to a screen.
    void addControl(const QString& form, const QString& type, const QString& control,
                    const QString& conid, const QString& sql, int id) {
        // A statement row is written only when a statement is given. An empty conid or an empty
        // statement leaves conid or sqlid null.
        if (!sql.isEmpty())
            db().execute("insert into sql (id,sql) values (:i,:s)", {{"i", id}, {"s", sql}});
        db().execute("insert into form (name,type,control,conid,sqlid) values (:n,:t,:c,:k,:i)",
                     {{"n", form},
                      {"t", type},
                      {"c", control},
                      {"k", conid.isEmpty() ? QVariant() : QVariant(conid)},
                      {"i", sql.isEmpty() ? QVariant() : QVariant(id)}});
    }
    // Mode insert or edit presses that browse button, and any other mode, the empty one included,
    // presses cancel. The result is null when the current entry screen is not a TF_singinsert. An
    // item is located only when one is given.
    TF_singinsert* openEntry(const QString& form, const QString& mode, const QString& item = {}) {
        OpenFormDefinition(form, "singinsert");
        OpenBrowseScreen(form, "singinsert", "物料資料");
        browse = qobject_cast<TF_insert*>(
            main->mdiArea->subWindowList(QMdiArea::CreationOrder).last()->widget());
        if (!item.isEmpty()) browse->q_brow->locate("item_code", item);
        if (mode == "insert")
            browse->TbinsertClick();
        else if (mode == "edit")
            browse->TbeditClick();
        else
            browse->tbcancelClick();
        return qobject_cast<TF_singinsert*>(CurrentEntryScreen());
    }
    // A trigger makes every update of item fail, as a refusing server would.
    void refuseUpdates() {
        // SQLite raises from a trigger body directly, while PostgreSQL needs a plpgsql function
        // for the trigger to execute.
        if (engine() == kelu::test::Engine::SQLite) {
            db().execute("create trigger refuse_update before update on item begin "
                         "select raise(abort, 'refused'); end");
        } else {
            db().execute("create function refuse_update() returns trigger as $$ begin raise "
                         "exception 'refused'; end $$ language plpgsql");
            db().execute("create trigger refuse_update before update on item for each row "
                         "execute function refuse_update()");
        }
    }
    void allowUpdates() {
        // Only the trigger is dropped. PostgreSQL names its table in the drop statement and SQLite
        // does not.
        db().execute("drop trigger refuse_update" +
                     QString(engine() == kelu::test::Engine::SQLite ? "" : " on item"));
    }
    TWkdbedit* edit(TF_singinsert* s, const QString& field) {
        // Each field's edit box is named de followed by the field name.
        return qobject_cast<TWkdbedit*>(s->dbgm->findControl("de" + field));
    }
    // Typed as an input method commits it, so Chinese text arrives as typed.
    void type(TWkdbedit* e, const QString& text) {
        // Selecting all first makes the committed text replace the whole content of the box.
        e->selectAll();
        QInputMethodEvent commit;
        commit.setCommitString(text);
        QApplication::sendEvent(e, &commit);
    }
    std::unique_ptr<Tmain> main;
    TF_insert* browse = nullptr;
};

TEST_P(EntryScreenTest, NewRecordIsStampedBeforeItsScriptsAndNeedsItsRequiredFields) {
    // The q_mnewrecord script sets operator after the stamp has set it, so the stored operator is
    // the script's upper-cased value.
    addControl("fitem", "singinsert", "q_mnewrecord", {}, "select operator=by script;remark=x",
               901);
    TF_singinsert* s = openEntry("fitem", "insert");
    ASSERT_TRUE(s);
    // In insert mode, save is enabled, insert is disabled and the entry panel is enabled.
    EXPECT_EQ(s->q_m->state(), DataSetState::Insert);
    EXPECT_TRUE(s->ebpost->isEnabled());
    EXPECT_FALSE(s->Tbinsert->isEnabled());
    EXPECT_TRUE(s->dbgm->isEnabled());
    EXPECT_EQ(s->q_m->fieldByName("unit")->asString(), "PCS");           // q_mafterinsert
    EXPECT_EQ(s->q_m->fieldByName("operator")->asString(), "BY SCRIPT"); // after the stamp
    EXPECT_FALSE(s->q_m->fieldByName("createdate")->isNull());

    // Saving with item_code empty is refused with one message. Focus goes to that box and the
    // record stays in insert.
    s->ebpostClick();
    EXPECT_EQ(messages_->texts(), QStringList{"字段：物料編號的內容不能為空,請輸入"});
    EXPECT_EQ(s->focusWidget(), edit(s, "item_code"));
    EXPECT_EQ(s->q_m->state(), DataSetState::Insert);

    type(edit(s, "item_code"), "N9001");
    EXPECT_TRUE(edit(s, "unit")->isReadOnly()); // locked by its caption row
    // Text typed into the read-only unit box leaves the value set by q_mafterinsert.
    type(edit(s, "unit"), "typed");
    EXPECT_EQ(s->q_m->fieldByName("unit")->asString(), "PCS");
    type(edit(s, "item_name"), "新品");
    s->ebpostClick();
    EXPECT_EQ(scalar("select item_name from item where item_code='N9001'"), "新品");
    EXPECT_EQ(scalar("select operator from item where item_code='N9001'"), "BY SCRIPT");
    // After the save, the save button and the panel are disabled. The count of one shows that the
    // save itself added no message.
    EXPECT_FALSE(s->ebpost->isEnabled());
    EXPECT_FALSE(s->dbgm->isEnabled());
    EXPECT_EQ(messages_->texts().size(), 1);
}

TEST_P(EntryScreenTest, EditCancelAndAFailedSaveThatKeepsWhatWasTyped) {
    TF_singinsert* s = openEntry("fitem", "edit", "F1002");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->q_m->fieldByName("item_code")->asString(), "F1002");
    type(edit(s, "model"), "changed");
    // Cancel restores the stored model text and leaves edit mode.
    s->tbcancelClick();
    EXPECT_EQ(edit(s, "model")->text(), "16吋 伸縮立式");
    EXPECT_FALSE(s->ebpost->isEnabled());

    s->TbeditClick();
    type(edit(s, "model"), "18吋");
    // With updates refused, the DataError reaches the caller, and the typed text stays in both the
    // box and the record.
    refuseUpdates();
    EXPECT_THROW(s->ebpostClick(), DataError);
    EXPECT_EQ(edit(s, "model")->text(), "18吋");
    EXPECT_EQ(s->q_m->fieldByName("model")->asString(), "18吋");
    EXPECT_TRUE(s->ebpost->isEnabled()); // still editing: the save can be tried again
    // Once updates are allowed, the same save succeeds without retyping.
    allowUpdates();
    s->ebpostClick();
    EXPECT_EQ(scalar("select model from item where item_code='F1002'"), "18吋");
}

TEST_P(EntryScreenTest, CloseQuestionSavesStaysOrDiscardsAndFreeSqlRunsEachTime) {
    addControl("fitem", "singinsert", "freeSql", {},
               "update loca set initcount=initcount+1 where loca_code='A01'", 902);
    // Over the closes below, the freeSql statement is expected to run three times, adding 3 to
    // initcount.
    const int before = scalar("select initcount from loca where loca_code='A01'").toInt();
    TF_singinsert* s = openEntry("fitem", "edit", "F1001");
    ASSERT_TRUE(s);
    s->close(); // nothing changed: no question
    EXPECT_TRUE(s->isHidden());

    s->show();
    s->TbeditClick();
    type(edit(s, "remark"), "kept");
    messages_->expectQuestion(true); // save, stay open
    // A yes to the close question saves, and close returns false so the screen stays open.
    EXPECT_FALSE(s->close());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(scalar("select remark from item where item_code='F1001'"), "kept");

    s->TbeditClick();
    type(edit(s, "remark"), "dropped");
    messages_->expectQuestion(false); // discard and close
    // A no discards the edit and closes the screen, so the record again shows the stored text
    // kept.
    s->tbexitClick();
    EXPECT_TRUE(s->isHidden());
    EXPECT_EQ(s->q_m->fieldByName("remark")->asString(), "kept");
    EXPECT_EQ(scalar("select initcount from loca where loca_code='A01'").toInt(), before + 3);
    // Every queued answer was used.
    EXPECT_EQ(messages_->pending(), 0);
}

TEST_P(EntryScreenTest, AFailedSaveInTheCloseQuestionKeepsTheScreenAndItsRows) {
    TF_singinsert* s = openEntry("fitem", "edit", "F1001");
    ASSERT_TRUE(s);
    type(edit(s, "remark"), "pending");
    refuseUpdates();
    // Two answers are queued: yes to save, then Rejected for the error dialog that the failed save
    // raises. close returns false, and the typed text and the unsaved state remain.
    messages_->expectQuestion(true);                  // save: the write fails
    messages_->expectDialogResult(QDialog::Rejected); // the error dialog, 關閉
    EXPECT_FALSE(s->close());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(s->q_m->fieldByName("remark")->asString(), "pending");
    EXPECT_TRUE(s->HasUnsavedChanges());

    // The browse screen asks before it replaces the screen.
    messages_->expectQuestion(true);
    messages_->expectDialogResult(QDialog::Rejected);
    // Replacing the screen for a new edit asks the same question. The save fails again, and the
    // same entry screen, with its text, stays current.
    browse->TbeditClick();
    EXPECT_EQ(CurrentEntryScreen(), s);
    EXPECT_EQ(s->q_m->fieldByName("remark")->asString(), "pending");

    allowUpdates();
    // With the trigger dropped, a yes saves and again keeps the screen open.
    messages_->expectQuestion(true); // save, then stays open
    EXPECT_FALSE(s->close());
    EXPECT_EQ(scalar("select remark from item where item_code='F1001'"), "pending");
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(EntryScreenTest, ClosingTheMainWindowAsksTheEntryScreenFirstAndNeverLeavesItAlone) {
    // Lists the visible top-level windows by object name, leaving tooltips out.
    auto visibleWindows = [] {
        QStringList names;
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->windowType() != Qt::ToolTip) names << w->objectName();
        return names;
    };
    TF_singinsert* s = openEntry("fitem", "edit", "F1001");
    ASSERT_TRUE(s);
    type(edit(s, "remark"), "kept");
    // The exit question comes first. Answering no stops before the entry screen is asked, so only
    // that one text is shown.
    messages_->expectQuestion(false); // not leaving after all
    EXPECT_FALSE(main->close());
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("確定要退出本系統嗎?")});

    messages_->expectQuestion(true); // leave
    messages_->expectQuestion(true); // save: the screen stays, and so does the program
    // Yes to exit, then yes to save: the save keeps the entry screen open, and the main window's
    // close is refused as well.
    EXPECT_FALSE(main->close());
    EXPECT_TRUE(main->isVisible());
    EXPECT_TRUE(s->isVisible());
    EXPECT_EQ(scalar("select remark from item where item_code='F1001'"), "kept");

    s->TbeditClick();
    type(edit(s, "remark"), "dropped");
    messages_->expectQuestion(true);  // leave
    messages_->expectQuestion(false); // discard: everything goes
    // Yes to exit, then no to save: the edit is dropped and the main window closes. The entry
    // screen is hidden and no top-level window stays visible.
    EXPECT_TRUE(main->close());
    EXPECT_TRUE(s->isHidden());
    EXPECT_EQ(visibleWindows(), QStringList()) << "no window left behind";
    EXPECT_EQ(scalar("select remark from item where item_code='F1001'"), "kept");
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(EntryScreenTest, SysfontCaptionsWinOverTheScreensOwnInEachLanguage) {
    struct Case {
        const char* language;
        QString approve, edit, filter;
    } cases[] = {
        {"lgsimp", QStringLiteral("批准"), QStringLiteral("编辑"), QStringLiteral("过滤条件：")},
        {"lgmudle", QStringLiteral("批準"), QStringLiteral("編輯"), QStringLiteral("過濾條件：")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        // WriteLanguage picks the caption set for the screens opened next. Both screens are
        // cancelled and closed in each round so the next language opens them afresh.
        WriteLanguage(c.language);
        TF_singinsert* s = openEntry("fitem", "edit", "F1001");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->Tbnext->text(), c.approve) << "set by the screen, then by its Sysfont row";
        EXPECT_EQ(s->Tbedit->text(), c.edit);
        EXPECT_EQ(browse->Tbedit->text(), c.edit);
        EXPECT_EQ(browse->Label1->text(), c.filter);
        s->tbcancelClick();
        s->close();
        browse->close();
    }
}

TEST_P(EntryScreenTest, DeleteAsksThenRemovesTheStoredRowAndShowsTheNextOrNone) {
    // The empty mode presses cancel, so S1002 is shown in browse state when it is deleted.
    TF_singinsert* s = openEntry("fitem", "", "S1002");
    ASSERT_TRUE(s);
    messages_->expectQuestion(true);
    s->ebdeleteClick();
    EXPECT_EQ(scalar("select count(*) from item where item_code='S1002'"), "0");
    // The deleted record is not shown as if it were still there.
    EXPECT_TRUE(s->q_m->isEmpty() || s->q_m->fieldByName("item_code")->asString() != "S1002");
    EXPECT_FALSE(s->HasUnsavedChanges());
}

TEST_P(EntryScreenTest, RefreshAfterSaveAndDeleteRereadsTheBrowseGrid) {
    TF_singinsert* s = openEntry("fitem", "edit", "F1002");
    ASSERT_TRUE(s);
    // Both refresh options make the entry screen re-read the browse grid after a save or a delete.
    s->SetSaveAfterRefresh(true);
    s->SetDeleteAfterRefresh(true);
    const int count = browse->q_brow->recordCount();

    // A saved edit: the grid shows it on the same record.
    type(edit(s, "model"), "18吋");
    s->ebpostClick();
    EXPECT_EQ(browse->q_brow->fieldByName("item_code")->asString(), "F1002");
    EXPECT_EQ(browse->q_brow->fieldByName("model")->asString(), "18吋");

    // A saved new record: counted and current.
    s->TbinsertClick();
    type(edit(s, "item_code"), "F1002A");
    type(edit(s, "item_name"), "新品");
    s->ebpostClick();
    EXPECT_EQ(browse->q_brow->recordCount(), count + 1);
    EXPECT_EQ(browse->q_brow->fieldByName("item_code")->asString(), "F1002A");
    EXPECT_EQ(s->q_m->fieldByName("item_code")->asString(), "F1002A");

    // A delete: gone from the grid; both screens move to the next record.
    browse->q_brow->locate("item_code", "F1002");
    const int at = browse->q_brow->recNo();
    browse->q_brow->next();
    const QString next = browse->q_brow->fieldByName("item_code")->asString();
    browse->q_brow->setRecNo(at);
    ASSERT_EQ(s->q_m->fieldByName("item_code")->asString(), "F1002");
    messages_->expectQuestion(true);
    s->ebdeleteClick();
    // The count is back where it started because F1002A was added earlier.
    EXPECT_EQ(browse->q_brow->recordCount(), count);
    EXPECT_FALSE(browse->q_brow->locate("item_code", "F1002"));
    browse->q_brow->setRecNo(at);
    EXPECT_EQ(browse->q_brow->fieldByName("item_code")->asString(), next);
    EXPECT_EQ(s->q_m->fieldByName("item_code")->asString(), next);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(EntryScreenTest, OptionsDialogStoresTheRowAndPrintAfterSaveUsesTheReport) {
    int reports = 0;
    // The opener counts reports instead of showing them and checks that the detail it receives is
    // the entry screen's q_m dataset.
    SetReportOpener([&](kelu::data::DataSet*, kelu::data::DataSet* detail, const QString&) {
        ++reports;
        EXPECT_EQ(detail->objectName(), "q_m");
    });
    TF_singinsert* s = openEntry("fitem", "edit", "F1001");
    ASSERT_TRUE(s);
    // The handler answers the options dialog. Save-after-refresh is expected checked while no row
    // is stored, then print-after-save is ticked and OK is pressed.
    messages_->expectDialog([](QDialog& d) {
        auto& dialog = dynamic_cast<TF_FormProperty&>(d);
        EXPECT_TRUE(dialog.CheckBoxSaveAfRef->isChecked()); // design state: no stored row
        dialog.CheckBoxSaveAfPrint->setChecked(true);
        dialog.BitBtnOk->click();
        return QDialog::Accepted;
    });
    s->ToolButton2Click();
    EXPECT_TRUE(s->GetSaveAfterPrint());
    // The options are stored as one SysFormProperty row for user admin and form dfitem.
    EXPECT_EQ(scalar("select count(*) from SysFormProperty where UserCode='admin' and "
                     "FormName='dfitem'"),
              "1");
    type(edit(s, "remark"), "printed");
    s->ebpostClick();
    EXPECT_EQ(reports, 1);

    // Without the print right (its button hidden) the save prints nothing.
    s->tbprint->hide();
    s->TbeditClick();
    type(edit(s, "remark"), "not printed");
    s->ebpostClick();
    EXPECT_EQ(reports, 1);

    // The next entry screen reads the stored options.
    TF_singinsert* again = openEntry("fitem", "");
    ASSERT_TRUE(again);
    EXPECT_TRUE(again->GetSaveAfterPrint());
}

TEST_P(EntryScreenTest, EntryLayoutPrefersTheCacheFileThenTheTable) {
    TF_singinsert* s = openEntry("fitem", "");
    ASSERT_TRUE(s);
    // With no custom rows, the default layout has a label named Lb plus the field name. The form
    // name and the cache path are both derived from dfitem.
    EXPECT_TRUE(s->dbgm->findControl("Lbitem_code")); // the default layout
    EXPECT_EQ(s->dbgm->formname(), "dfitem");
    EXPECT_EQ(s->dbgm->fileneme(), LayoutCacheFilePath("dfitem"));

    // Two SysCustForm rows make up the layout: a label and an edit box, with the label showing the
    // item_code caption.
    db().execute("insert into SysCustForm (formname,parentname,controlname,classname,ctleft,"
                 "cttop,ctwidth,ctheight,color,fontcolor,fieldname) values "
                 "('dfitem','dbgm','lbcode','TWkLabel',10,10,80,20,'-2147483633','0','item_code'),"
                 "('dfitem','dbgm','deitem_code','TWkdbedit',100,10,120,22,'-2147483624','0',"
                 "'item_code')");
    s = openEntry("fitem", "");
    EXPECT_EQ(s->dbgm->controls().size(), 2);
    EXPECT_EQ(qobject_cast<QLabel*>(s->dbgm->findControl("lbcode"))->text(), "物料編號");

    // A control moved while designing makes close ask whether to save the form, and the queued yes
    // writes the cache file.
    s->dbgm->findControl("deitem_code")->move(200, 40);
    s->dbgm->SetDesigning(true);
    messages_->expectQuestion(true); // "窗體已經修改,是否保存?"
    s->close();
    ASSERT_TRUE(QFile::exists(LayoutCacheFilePath("dfitem")));
    // With the table rows deleted, the moved position still comes back, read from the cache file.
    db().execute("delete from SysCustForm");
    s = openEntry("fitem", "");
    EXPECT_EQ(s->dbgm->findControl("deitem_code")->pos(), QPoint(200, 40));
    EXPECT_EQ(messages_->texts().last(), "窗體已經修改,是否保存?");
}

TEST_P(EntryScreenTest, ApprovedDocumentsAreNotSaved) {
    // Defines form ftpo on pomaster with a browse statement, a record statement keyed on po_no,
    // and the table name.
    addControl("ftpo", "singinsert", "q_brow", {},
               "select po_no,status,remark from pomaster order by po_no prim po_no", 910);
    addControl("ftpo", "singinsert", "q_m", {},
               "select po_no,status,remark from pomaster where po_no=:po_no prim po_no", 911);
    addControl("ftpo", "singinsert", "tablename", "pomaster", {}, 0);
    OpenFormDefinition("ftpo", "singinsert");
    OpenBrowseScreen("ftpo", "singinsert", "po");
    auto* b = qobject_cast<TF_insert*>(
        main->mdiArea->subWindowList(QMdiArea::CreationOrder).last()->widget());
    ASSERT_TRUE(b->q_brow->locate("po_no", QString("24000002")));
    b->TbeditClick();
    auto* s = qobject_cast<TF_singinsert*>(CurrentEntryScreen());
    ASSERT_TRUE(s);
    type(edit(s, "remark"), "changed");
    // Order 24000002 is approved, so the save is refused with one message. Nothing is stored and
    // save stays enabled.
    s->ebpostClick();
    EXPECT_EQ(messages_->texts(), QStringList{"單據已經批準(審核),不能進行修改操作......"});
    EXPECT_EQ(scalar("select count(*) from pomaster where remark='changed'"), "0");
    EXPECT_TRUE(s->ebpost->isEnabled());
}

KELU_INSTANTIATE_ENGINES(EntryScreenTest);

} // namespace

namespace {

// Uses the same fixture, run as its own suite for function keys.
class EntryKeysTest : public EntryScreenTest {};

TEST_P(EntryKeysTest, FunctionKeysActOnlyThroughEnabledVisibleButtons) {
    TF_singinsert* s = openEntry("fcustomer", "");
    ASSERT_TRUE(s);
    s->activateWindow();
    // Keys go to the active window, so the test waits until the screen is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    QTest::keyClick(s, Qt::Key_F5); // browsing: the save button is disabled
    EXPECT_EQ(s->q_m->state(), DataSetState::Browse);
    // F2 starts an insert and F6 cancels back to browse.
    QTest::keyClick(s, Qt::Key_F2);
    EXPECT_EQ(s->q_m->state(), DataSetState::Insert);
    QTest::keyClick(s, Qt::Key_F6);
    EXPECT_EQ(s->q_m->state(), DataSetState::Browse);

    s->ebdelete->hide(); // as the browse screen does without the delete right
    // F4 asks nothing while the delete button is hidden.
    QTest::keyClick(s, Qt::Key_F4);
    EXPECT_TRUE(messages_->texts().isEmpty());
    // Escape closes the screen.
    QTest::keyClick(s, Qt::Key_Escape);
    EXPECT_TRUE(s->isHidden());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

KELU_INSTANTIATE_ENGINES(EntryKeysTest);

} // namespace

namespace {

// Text the fields cannot take, typed into the entry form as a user types it.
class EntryTypingTest : public EntryScreenTest {
protected:
    // Returns null when the screen did not open or did not become active.
    TF_singinsert* openShown(const QString& item) {
        TF_singinsert* s = openEntry("fitem", "edit", item);
        if (!s) return nullptr;
        s->activateWindow();
        return QTest::qWaitForWindowActive(s) ? s : nullptr;
    }
    // The box focused, its text replaced by what is typed, then Tab.
    void typeAndLeave(TWkdbedit* e, const QString& text) {
        // Focus is set first so that Tab leaves this box and its check runs.
        e->setFocus();
        type(e, text);
        QTest::keyClick(e, Qt::Key_Tab);
    }
};

TEST_P(EntryTypingTest, RefusedTextIsNamedByCaptionAndKindStaysReplaceableAndIsNoProgramError) {
    // The text is one character over the 100 that the remark column holds.
    const QString tooLong = QString(QStringLiteral("長")).repeated(101);
    const struct Case {
        const char* field;
        QString typed, message, corrected;
    } cases[] = {
        {"price", "abc", QStringLiteral("「abc」不是「單價」可以存放的數值，請改正後再輸入。"),
         "12.5"},
        {"remark", tooLong,
         QStringLiteral("「備註」最多只能存放 100 個字，輸入的有 101 個字，請改短後再輸入。"),
         "short"},
    };
    TF_singinsert* s = openShown("F1002");
    ASSERT_TRUE(s);
    // The SysError count is taken before the cases. It must be unchanged at the end, so refused
    // text is never logged as a program error.
    const QString errorsBefore = scalar("select count(*) from SysError");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        const auto shown = messages_->messages().size();
        auto said = [&] { return messages_->texts().mid(shown); };
        TWkdbedit* e = edit(s, c.field);
        ASSERT_TRUE(e);
        typeAndLeave(e, c.typed);
        EXPECT_EQ(said(), QStringList{c.message});
        EXPECT_EQ(messages_->messages().last().icon, kelu::MessageService::Warning);
        EXPECT_EQ(QApplication::focusWidget(), e) << "back in the box";
        // Focus returns to the box with the typed text selected.
        EXPECT_EQ(e->selectedText(), c.typed) << "the next key replaces it";

        // The save says the same and keeps everything as it was typed.
        s->ebpost->click();
        EXPECT_EQ(said(), QStringList({c.message, c.message}));
        EXPECT_EQ(e->text(), c.typed);
        EXPECT_EQ(s->q_m->state(), DataSetState::Edit);
        EXPECT_TRUE(s->ebpost->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), e);

        // Typed keys replace the selection, so the box holds only the corrected text.
        QTest::keyClicks(e, c.corrected);
        EXPECT_EQ(e->text(), c.corrected);
        s->ebpost->click();
        const QString stored =
            scalar(QStringLiteral("select %1 from item where item_code='F1002'").arg(c.field));
        // The stored price is compared as a number, so a form such as 12.50 still matches.
        EXPECT_EQ(stored.toDouble() == 12.5 ? QString("12.5") : stored, c.corrected);
        // The corrected save adds no third message.
        EXPECT_EQ(said().size(), 2);
        EXPECT_TRUE(messages_->unexpected().isEmpty()) << "no system-error dialog";
        // Puts the screen back into edit for the next case.
        s->TbeditClick();
    }
    EXPECT_EQ(scalar("select count(*) from SysError"), errorsBefore);
}

TEST_P(EntryTypingTest, TextTooLongForItsColumnIsToldOnceByTheSaveKey) {
    TF_singinsert* s = openShown("F1002");
    ASSERT_TRUE(s);
    TWkdbedit* e = edit(s, "remark");
    ASSERT_TRUE(e);
    e->setFocus();
    const QString tooLong = QString(QStringLiteral("長")).repeated(101);
    type(e, tooLong);
    FocusTakingMessages boxes;
    // F5 saves, and the too-long text gives one message. Focus returns with the text selected, and
    // the record stays in edit.
    QTest::keyClick(e, Qt::Key_F5);
    EXPECT_EQ(boxes.texts(),
              QStringList{QStringLiteral(
                  "「備註」最多只能存放 100 個字，輸入的有 101 個字，請改短後再輸入。")});
    EXPECT_EQ(QApplication::focusWidget(), e) << "back in the box";
    EXPECT_EQ(e->selectedText(), tooLong) << "the next key replaces it";
    EXPECT_EQ(s->q_m->state(), DataSetState::Edit);

    // Changed and still too long: told again on leaving the box.
    type(e, tooLong + QStringLiteral("長"));
    // Leaving the box with changed text that is still too long warns a second time.
    QTest::keyClick(e, Qt::Key_Tab);
    EXPECT_EQ(boxes.texts().size(), 2);
    EXPECT_TRUE(boxes.unexpected().isEmpty());
}

KELU_INSTANTIATE_ENGINES(EntryTypingTest);

} // namespace
