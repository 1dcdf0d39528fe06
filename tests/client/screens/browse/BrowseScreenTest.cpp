/*
 * Drives the browse list screen (TF_insert) end to end inside the main window against the demo
 * database, once per database engine. It checks how the user's rights row enables buttons, popup
 * items and keys, and how column visibility and the status panel's record count follow the data.
 * It also covers delete and close paths. Each test opens a form definition and its browse screen
 * in the MDI area through open(), then clicks or presses keys and checks widgets, stored rows and
 * the scripted message service's questions and texts. The entry screen reached through
 * CurrentEntryScreen outlives its browse screen, so the tests and TearDown delete it themselves.
 * ModalAnswers lets a question spin its own event loop so the order of a close can be checked.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/Tf_repare.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/screens/approval/Tf_singbrowser.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QAction>
#include <QEventLoop>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <functional>

using namespace kelu::client;
using kelu::data::Params;

namespace {

// Adds a shown, active main window to the ScreenTest fixture; every browse screen opens as a
// subwindow of its MDI area.
class BrowseScreenTest : public kelu::test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // A skipped or fatally failed base set-up returns here and leaves main empty, so no window
        // is built for a test that will not run.
        if (IsSkipped() || HasFatalFailure()) return;
        main = std::make_unique<Tmain>();
        main->show();
        main->activateWindow();
        // The Esc and F2 cases send keys to this window's widgets, so set-up waits until it is
        // really active.
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    }
    void TearDown() override {
        // Deletes any entry screen a test left behind (deleting null does nothing) before the main
        // window and its subwindows go.
        delete CurrentEntryScreen();
        main.reset();
        ScreenTest::TearDown();
    }
    // Returns the widget of the most recently created subwindow, cast to TF_insert; nullptr if no
    // subwindow exists or the newest one holds another widget type.
    TF_insert* open(const QString& form, const QString& type) {
        OpenFormDefinition(form, type);
        OpenBrowseScreen(form, type, "caption of " + form);
        const auto subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr : qobject_cast<TF_insert*>(subs.last()->widget());
    }
    void setRight(const QString& form, const char* column, const QVariant& value) {
        // The column name cannot be a bound parameter, so it is pasted into the statement text;
        // the value and form stay bound. Only admin's existing row changes, and nothing happens if
        // there is none.
        db().execute(QStringLiteral("update kluserline set %1=:v where usercode='admin' and "
                                    "formname=:f")
                         .arg(QLatin1String(column)),
                     {{"v", value}, {"f", form}});
    }
    // Owned by the fixture and reset in TearDown after the entry screen is deleted.
    std::unique_ptr<Tmain> main;
};

TEST_P(BrowseScreenTest, RightsRowLimitsButtonsPopupItemsAndKeys) {
    // insertAllowed and approve are the expected outcomes for the given insertop and opop values.
    struct Case {
        const char* name;
        QVariant insertop; // invalid: no rights row at all
        QVariant opop;
        bool insertAllowed;
        bool approve;
    };
    // Traced: "Y " and "y" allow insert and approve, so a trailing blank and lower case still
    // count; " y" with a leading blank refuses insert; NULL refuses both; with no row at all,
    // insert is allowed but approve is not.
    const Case cases[] = {
        {"no row", QVariant(), QVariant(), true, false},
        {"Y and blanks", "Y ", "y", true, true},
        {"leading blank", " y", "n", false, false},
        {"NULL", QVariant(QMetaType::fromType<QString>()), QVariant(QMetaType::fromType<QString>()),
         false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears the previous case's row so each case sees only its own rights.
        db().execute("delete from kluserline where usercode='admin' and formname='fcustomer'");
        if (c.insertop.isValid())
            db().execute("insert into kluserline (usercode,formname,insertop,editop,deleteop,"
                         "updateop,detailop,printop,opop) values ('admin','fcustomer',:i,'y','n',"
                         "'y','y','y',:o)",
                         {{"i", c.insertop}, {"o", c.opop}});
        TF_insert* browse = open("fcustomer", "singinsert");
        ASSERT_TRUE(browse);
        EXPECT_EQ(browse->Tbinsert->isEnabled(), c.insertAllowed);
        EXPECT_EQ(browse->N5->isEnabled(), c.insertAllowed);
        // Every inserted row sets deleteop to 'n', so delete and its popup item N8 are enabled
        // only in the case without a rights row.
        EXPECT_EQ(browse->ebdelete->isEnabled(), !c.insertop.isValid());
        EXPECT_EQ(browse->N8->isEnabled(), !c.insertop.isValid());
        EXPECT_EQ(browse->approveRight(), c.approve);

        // F2 on the grid is the insert item; it opens nothing without the right.
        browse->Db->setFocus();
        QTest::keyClick(browse->Db, Qt::Key_F2);
        // An entry screen exists only when the insert right let F2 open one.
        EXPECT_EQ(CurrentEntryScreen() != nullptr, c.insertAllowed);
        if (Tf_singbasic* entry = CurrentEntryScreen()) {
            EXPECT_EQ(entry->q_m->state(), kelu::data::DataSetState::Insert);
            // Cancels the pending insert so closing the browse has no unsaved record to ask about.
            entry->q_m->cancel();
        }
        browse->close();
        // Closing the browse hides or frees its entry screen; the delete that follows stops it
        // from leaking into the next case.
        EXPECT_TRUE(CurrentEntryScreen() == nullptr || CurrentEntryScreen()->isHidden());
        delete CurrentEntryScreen();
    }
    // Across all four cases, no message came that the script did not expect.
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(BrowseScreenTest, AFailedSetUpTakesTheWaitWindowAndTheScreenAway) {
    // The column settings cannot be read: the set-up fails after the wait
    // window came up.
    db().execute("drop table SysDbColVisible");
    // With the column-settings table gone, set-up throws after the wait window is up. The window
    // must then exist but be hidden, and no subwindow may remain.
    EXPECT_THROW(open("fcustomer", "singinsert"), std::exception);
    ASSERT_TRUE(f_repare());
    EXPECT_FALSE(f_repare()->isVisible());
    EXPECT_TRUE(main->mdiArea->subWindowList().isEmpty());
}

TEST_P(BrowseScreenTest, EachFormTypeOpensItsEntryScreenWithTheBrowseRights) {
    // Turns off naop and printop for fitem, so the entry screen must show the approve button but
    // not the cancel or print buttons.
    setRight("fitem", "naop", "n");
    setRight("fitem", "printop", "n");
    TF_insert* browse = open("fitem", "singinsert");
    ASSERT_TRUE(browse);
    browse->TbeditClick();
    auto* first = qobject_cast<TF_singinsert*>(CurrentEntryScreen());
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->q_m->state(), kelu::data::DataSetState::Edit);
    // The edit screen opens on the browse's current row, shown by the matching item_code.
    EXPECT_EQ(first->q_m->fieldByName("item_code")->asString(),
              browse->q_brow->fieldByName("item_code")->asString());
    // Each approval button follows its own right: 批準 the approve right (y),
    // 取消 the cancel right (n).
    EXPECT_TRUE(first->Tbnext->isVisibleTo(first));
    EXPECT_FALSE(first->tblast->isVisibleTo(first));
    EXPECT_TRUE(first->approvalRights().approve);
    EXPECT_FALSE(first->approvalRights().cancel);
    EXPECT_FALSE(first->tbprint->isVisibleTo(first));

    // The QPointer goes null once the first entry screen is freed, which shows that tbcancelClick
    // replaces the screen rather than reusing it.
    QPointer<Tf_singbasic> watch = first;
    browse->tbcancelClick(); // view: a new screen, the first one freed
    EXPECT_TRUE(watch.isNull());
    ASSERT_TRUE(CurrentEntryScreen());
    EXPECT_EQ(CurrentEntryScreen()->q_m->state(), kelu::data::DataSetState::Browse);

    TF_insert* locations = open("floca", "singedit");
    ASSERT_TRUE(locations);
    // A singedit form has no insert: its insert button stays hidden.
    EXPECT_TRUE(locations->Tbinsert->isHidden());
    // Set-up clears the current entry screen without freeing it; edit on this form type then opens
    // none.
    EXPECT_EQ(CurrentEntryScreen(), nullptr); // cleared by the set-up, not freed
    locations->TbeditClick();
    EXPECT_EQ(CurrentEntryScreen(), nullptr);
}

TEST_P(BrowseScreenTest, ColumnsFollowTheUsersRowsAndTheRecordCountShows) {
    // Runs as clerk so only clerk's column rows apply. The 'nofield' row names a field the grid
    // lacks and must not break set-up.
    login("clerk");
    db().execute("insert into SysDbColVisible (formname,usercode,fieldname,visible) values "
                 "('fitem','clerk','model','y'),('fitem','clerk','nofield','Y')");
    TF_insert* browse = open("fitem", "singinsert");
    ASSERT_TRUE(browse);
    auto hidden = [&](const char* f) {
        return browse->Db->isColumnHidden(FindColumnIndex(browse->Db, f));
    };
    EXPECT_TRUE(hidden("cost"));
    EXPECT_TRUE(hidden("safeqty"));
    EXPECT_TRUE(hidden("model")); // "y" is not "Y"
    EXPECT_FALSE(hidden("item_name"));
    const QString count = scalar("select count(*) from item");
    // Status panel 4 shows the count prefix followed by the item table's row count; closing the
    // browse resets it to 0.
    EXPECT_EQ(main->StatusPanel(4)->text(), "當前記錄數: " + count);
    EXPECT_EQ(browse->Label3->text(), "窗體默認條件：全部");
    browse->close();
    EXPECT_EQ(main->StatusPanel(4)->text(), "當前記錄數: 0");
}

// A list read again that cannot be read is shown empty: so is its count.
TEST_P(BrowseScreenTest, AListThatCannotBeReadAgainCountsNoRows) {
    TF_insert* browse = open("fitem", "singinsert");
    ASSERT_TRUE(browse);
    ASSERT_EQ(main->StatusPanel(4)->text(), "當前記錄數: " + scalar("select count(*) from item"));
    // With the table renamed, the refresh cannot read it. The query ends inactive and the count
    // shows 0; the name is restored afterwards.
    db().execute("alter table item rename to item_away");
    browse->TbrefreshClick();
    EXPECT_FALSE(browse->q_brow->active());
    EXPECT_EQ(main->StatusPanel(4)->text(), "當前記錄數: 0");
    db().execute("alter table item_away rename to item");
}

// The first rows show while the rest are still to be read: nothing the
// screens read for their captions and columns may make the connection take
// every row before the first paint.
TEST_P(BrowseScreenTest, ALargeResultIsStillBeingReadWhenTheScreenFirstShows) {
    // Large enough that the result is not fetched in one batch, so the first paint can come before
    // all rows are read.
    static constexpr int kRows = 5000;
    kelu::db::createBigTable(db(), kRows);
    db().execute("insert into sql (id, sql) values (9001, 'select * from bigitem prim id'), "
                 "(9002, 'select * from bigitem')");
    // Form rows tie fbigi's q_brow to statement 9001 and its table name to bigitem; fbigb is a
    // browse-only form reading statement 9002 through q_m.
    db().execute("insert into form (name, type, control, conid, sqlid) values "
                 "('fbigi', 'singinsert', 'q_brow', NULL, 9001), "
                 "('fbigi', 'singinsert', 'qbtablename', 'bigitem', NULL), "
                 "('fbigb', 'singbrowser', 'q_m', NULL, 9002)");
    db().execute("insert into Sysfont (formname,tablename,fieldname,fieldcaption,visible) values "
                 "('fbigi','Q_brow','item_name','big name',NULL),"
                 "('fbigi','Q_brow','qty',NULL,'Y')");
    // price is hidden for both screens; the browse-only screen's row is stored under its form name
    // with a 'd' prefix.
    db().execute("insert into SysDbColVisible (formname,usercode,fieldname,visible) values "
                 "('fbigi','admin','price','N'),('dfbigb','admin','price','N')");
    login("admin");
    // Checked as each first shows: another screen's statement takes the rest.
    auto check = [this](QWidget& screen, TWkADOQuery* query, QTableView* grid, QLabel* label3,
                        QLabel* label4) {
        screen.show();
        EXPECT_TRUE(query->canFetchMore());
        EXPECT_LT(query->fetchedCount(), kRows);
        EXPECT_TRUE(grid->isColumnHidden(FindColumnIndex(grid, "price")));
        EXPECT_FALSE(grid->isColumnHidden(FindColumnIndex(grid, "item_code")));
        EXPECT_EQ(label4->text(), "全部");
        EXPECT_EQ(label3->text(), "窗體默認條件：全部");
        EXPECT_EQ(main->StatusPanel(4)->text(),
                  "當前記錄數: " + QString::number(query->fetchedCount()));
        // Still reading: the count follows the rows as they come.
        query->fetchAll();
        ShowRecordCountInStatus(query->recordCount());
        EXPECT_EQ(main->StatusPanel(4)->text(), "當前記錄數: " + QString::number(kRows));
    };
    {
        SCOPED_TRACE("browse");
        OpenFormDefinition("fbigi", "singinsert");
        // Built by hand instead of through open() so set-up runs in its steps: names, user,
        // rights, then SetupBrowse. The object is destroyed at the end of the block.
        TF_insert browse;
        browse.SetFormName("fbigi");
        browse.SetFormType("singinsert");
        browse.SetUserCode("admin");
        browse.LoadUserRights();
        browse.SetupBrowse();
        check(browse, browse.q_brow, browse.Db, browse.Label3, browse.Label4);
        // The Sysfont caption for item_name reaches the field's display label; the row given for
        // qty leaves that field not visible.
        EXPECT_EQ(browse.q_brow->fieldByName("item_name")->displayLabel(), "big name");
        EXPECT_FALSE(browse.q_brow->fieldByName("qty")->visible());
    }
    {
        SCOPED_TRACE("browse only");
        OpenFormDefinition("fbigb", "singbrowser");
        Tf_singbrowser only;
        // Opens the browse-only screen with form name fbigb and caption "big"; the same checks
        // apply to its own query, grid and labels.
        only.OpenForm("fbigb", "big");
        check(only, only.Q_m, only.Dbgm, only.Label3, only.Label4);
    }
}

// The rows of a list read again (after an entry screen saved) arrive while
// the program is idle, often while another window is the active one.
TEST_P(BrowseScreenTest, TheRecordCountFollowsTheScreenInFrontWhicheverWindowIsActive) {
    static constexpr int kRows = 3000;
    kelu::db::createBigTable(db(), kRows);
    db().execute("insert into sql (id, sql) values (9001, 'select * from bigitem prim id')");
    db().execute("insert into form (name, type, control, conid, sqlid) values "
                 "('fbigi', 'singinsert', 'q_brow', NULL, 9001), "
                 "('fbigi', 'singinsert', 'qbtablename', 'bigitem', NULL)");
    TF_insert* big = open("fbigi", "singinsert");
    ASSERT_TRUE(big);
    // Re-runs the big query, then waits up to 20 seconds while the remaining rows arrive in the
    // background, until none are left to fetch.
    auto readAgain = [&] {
        big->q_brow->requery();
        ASSERT_TRUE(big->q_brow->canFetchMore());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !big->q_brow->canFetchMore(); }, 20000));
    };
    {
        SCOPED_TRACE("another window active");
        QWidget other;
        // A stay-on-top window takes activation away from the main window while the rows arrive.
        other.setWindowFlags(other.windowFlags() | Qt::WindowStaysOnTopHint);
        other.show();
        other.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
        readAgain();
        EXPECT_EQ(main->StatusPanel(4)->text(), "當前記錄數: " + QString::number(kRows));
    }
    {
        // As an entry screen reads the list again to find its record.
        SCOPED_TRACE("read again while its controls are held");
        // With controls disabled, requery and last() fetch everything. The count must still be
        // right once controls are enabled again.
        big->q_brow->disableControls();
        big->q_brow->requery();
        big->q_brow->last();
        big->q_brow->enableControls();
        EXPECT_EQ(main->StatusPanel(4)->text(), "當前記錄數: " + QString::number(kRows));
    }
    {
        SCOPED_TRACE("another screen in front");
        main->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
        // A second browse opened in front sets the count to the item table's rows. Reading the big
        // list behind it again must leave that count untouched.
        TF_insert* items = open("fitem", "singinsert");
        ASSERT_TRUE(items);
        const QString shown = "當前記錄數: " + scalar("select count(*) from item");
        EXPECT_EQ(main->StatusPanel(4)->text(), shown);
        readAgain();
        EXPECT_EQ(main->StatusPanel(4)->text(), shown) << "the screen behind keeps its count";
    }
}

TEST_P(BrowseScreenTest, DeleteRemovesTheStoredRowAfterTheQuestionAndTheGridRowWithIt) {
    TF_insert* browse = open("fitem", "singinsert");
    ASSERT_TRUE(browse);
    ASSERT_TRUE(browse->q_brow->locate("item_code", QString("F2002")));
    // Remembers the current position and row count to check that the delete keeps the list in
    // place.
    const int at = browse->q_brow->recNo();
    const int rows = browse->q_brow->recordCount();
    // The first question is answered No, so the row stays stored; the second answer Yes deletes
    // it.
    messages_->expectQuestion(false);
    browse->ebdeleteClick();
    EXPECT_EQ(scalar("select count(*) from item where item_code='F2002'"), "1");
    messages_->expectQuestion(true);
    browse->ebdeleteClick();
    EXPECT_EQ(scalar("select count(*) from item where item_code='F2002'"), "0");
    EXPECT_EQ(browse->q_brow->recordCount(), rows - 1);
    EXPECT_EQ(browse->q_brow->recNo(), at) << "the list stays where it was";
    EXPECT_FALSE(browse->q_brow->locate("item_code", QString("F2002")));
    EXPECT_EQ(messages_->pending(), 0);
    // Exactly two texts were recorded, the two delete questions, and none of the scripted answers
    // is left unused.
    EXPECT_EQ(messages_->texts().size(), 2) << messages_->texts().join(" | ").toStdString();
}

TEST_P(BrowseScreenTest, ADocumentDeletedElsewhereIsSaidOnce) {
    TF_insert* browse = open("fpo", "moduleinsert");
    ASSERT_TRUE(browse);
    ASSERT_TRUE(browse->q_brow->locate("po_no", QString("24000008")));
    // The order is removed behind the screen's back, details first, so the delete after Yes finds
    // nothing.
    db().execute("delete from podetail where po_no='24000008'");
    db().execute("delete from pomaster where po_no='24000008'");
    messages_->expectQuestion(true);
    browse->ebdeleteClick();
    ASSERT_EQ(messages_->texts().size(), 2) << messages_->texts().join(" | ").toStdString();
    // The second text, after the question, reports that no record was deleted, and no transaction
    // is left open.
    EXPECT_TRUE(messages_->texts().last().startsWith(QStringLiteral("沒有刪除任何記錄")));
    EXPECT_FALSE(db().inTransaction());
}

TEST_P(BrowseScreenTest, ADeleteOnAListWithoutEntryScreenSaysWhereToDelete) {
    // Each case's said text must appear in the reply to the delete; count is the query whose
    // result must not change.
    const struct {
        const char *form, *type, *said;
        QString count;
    } cases[] = {
        // The product list reads the item table, which the item screens keep.
        {"fbom", "moduleedit", "請打開「物料資料」或「物料圖片」畫面",
         "select count(*) from item i where exists (select 1 from bom b where "
         "b.cprn_code=i.item_code)"},
        {"floca", "singedit", "也沒有其他畫面維護這些資料", "select count(*) from loca"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        TF_insert* browse = open(c.form, c.type);
        ASSERT_TRUE(browse);
        const QString before = scalar(c.count);
        messages_->expectQuestion(true);
        browse->ebdeleteClick();
        ASSERT_EQ(messages_->texts().size(), 2);
        EXPECT_TRUE(messages_->texts().last().contains(QString::fromUtf8(c.said)))
            << messages_->texts().last().toStdString();
        // The reply must not mention detail rows for these lists.
        EXPECT_FALSE(messages_->texts().last().contains(QStringLiteral("明細")));
        EXPECT_EQ(scalar(c.count), before);
        EXPECT_TRUE(messages_->unexpected().isEmpty());
        // A fresh message service per case, so the text count of 2 and the unexpected list start
        // empty again.
        messages_.reset();
        messages_ = std::make_unique<kelu::ScriptedMessageService>();
        browse->close();
    }
}

TEST_P(BrowseScreenTest, ApprovedDocumentsAreNotDeletedAndAFailedMasterDetailDeleteRollsBack) {
    TF_insert* browse = open("fpo", "moduleinsert");
    ASSERT_TRUE(browse);
    // These orders are approved: the refusal comes before any question, so no answer is scripted.
    for (const char* po : {"24000002", "24000004"}) {
        ASSERT_TRUE(browse->q_brow->locate("po_no", QString(po)));
        browse->ebdeleteClick(); // no question: refused first
    }
    EXPECT_EQ(messages_->texts(), (QStringList{"數據已經批準(審核),不能進行修改操作......",
                                               "數據已經批準(審核),不能進行修改操作......"}));

    // A trigger on each engine makes the master delete fail: SQLite through raise(abort) in the
    // trigger body, otherwise through a plpgsql trigger function.
    if (engine() == kelu::test::Engine::SQLite) {
        db().execute("create trigger refuse_delete before delete on pomaster begin "
                     "select raise(abort, 'refused'); end");
    } else {
        db().execute("create function refuse_delete() returns trigger as $$ begin raise "
                     "exception 'refused'; end $$ language plpgsql");
        db().execute("create trigger refuse_delete before delete on pomaster for each row "
                     "execute function refuse_delete()");
    }
    ASSERT_TRUE(browse->q_brow->locate("po_no", QString("24000001")));
    // Order 24000001 has two detail rows, which must survive the failed master delete.
    ASSERT_EQ(browse->Q_d->recordCount(), 2);
    messages_->expectQuestion(true);
    browse->ebdeleteClick();
    // Says that nothing was deleted, and why.
    EXPECT_TRUE(messages_->texts().last().startsWith(
        QStringLiteral("刪除數據錯誤......\n單據與明細都沒有刪除:")))
        << messages_->texts().last().toStdString();
    // The trigger's own message is passed on to the user.
    EXPECT_TRUE(messages_->texts().last().contains("refused"));
    EXPECT_EQ(scalar("select count(*) from podetail where po_no='24000001'"), "2");
    EXPECT_EQ(scalar("select count(*) from pomaster where po_no='24000001'"), "1");
    // Both counts and the closed transaction show the detail delete rolled back with the master.
    EXPECT_FALSE(db().inTransaction());
}

// Answers as a real message box does: only after the events that arrive
// while it is up (its own event loop) have run.
class ModalAnswers : public kelu::ScriptedMessageService {
public:
    // Runs when a question comes, before the loop, so a test can record the state of the screens
    // at that moment.
    std::function<void()> onAsk;
    bool askYesNo(const QString& text, const QString& title) override {
        if (onAsk) onAsk();
        // Its own loop: it ends once what was posted before it has run.
        QEventLoop loop;
        // A zero timer quits the loop only after events already posted have been handled, as a
        // modal box would let them run.
        QTimer::singleShot(0, &loop, &QEventLoop::quit);
        loop.exec();
        // The answer itself still comes from the scripted queue.
        return ScriptedMessageService::askYesNo(text, title);
    }
};

TEST_P(BrowseScreenTest, ClosingTheBrowseWhileItsEntryScreenHoldsEditsAsksFirst) {
    messages_.reset();
    // Questions must run their own event loop here so deferred deletes and close events can
    // interleave with the question as they would with a real box.
    messages_ = std::make_unique<ModalAnswers>();
    enum class Route { ExitButton, EscKey, FrameCloseBox };
    const struct {
        const char* name;
        Route route;
        bool yes;
    } cases[] = {
        {"exit, Yes", Route::ExitButton, true},
        {"exit, No", Route::ExitButton, false},
        {"Esc, Yes", Route::EscKey, true},
        {"close box, No", Route::FrameCloseBox, false},
        {"close box, Yes", Route::FrameCloseBox, true},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A different remark per case (1, 2, …) lets the stored value show whether this case's
        // answer saved it.
        const QString remark = QStringLiteral("改過 %1").arg(++n);
        TF_insert* browse = open("fpo", "moduleinsert");
        ASSERT_TRUE(browse);
        main->cb->hide(); // as when opened from the menu: closing shows it again
        QPointer<TF_insert> watch = browse;
        // The newest subwindow is this browse's frame; the QPointer shows when the frame is
        // deleted.
        QPointer<QMdiSubWindow> frame = main->mdiArea->subWindowList().last();
        ASSERT_TRUE(browse->q_brow->locate("po_no", QString("24000001")));
        browse->TbeditClick();
        QPointer<Tf_singbasic> entry = CurrentEntryScreen();
        ASSERT_TRUE(entry);
        // Changing remark leaves the entry screen holding unsaved edits, so closing the browse
        // must ask to save.
        entry->q_m->fieldByName("remark")->setValue(remark);
        messages_->expectQuestion(c.yes);
        // The question must come while the browse screen still stands: asked
        // in its teardown (the main window's tool bar coming back, a resize)
        // the answer returned into widgets taken down meanwhile.
        bool askedWhileStanding = false;
        static_cast<ModalAnswers&>(*messages_).onAsk = [&] {
            // True only if the browse is alive, visible, and the tool bar has not yet been shown
            // again, meaning the question came before any teardown.
            askedWhileStanding = !watch.isNull() && watch->isVisible() && !main->cb->isVisible();
        };
        switch (c.route) {
        case Route::ExitButton:
            browse->tbexit->click();
            break;
        case Route::EscKey:
            QTest::keyClick(browse, Qt::Key_Escape);
            break;
        case Route::FrameCloseBox:
            frame->close();
            break;
        }
        // The deferred deletes; a loaded machine may take longer than a moment.
        (void)QTest::qWaitFor([&] { return watch.isNull() && frame.isNull(); }, 5000);
        EXPECT_TRUE(askedWhileStanding);
        EXPECT_TRUE(watch.isNull()) << "the browse screen went";
        EXPECT_TRUE(frame.isNull());
        EXPECT_TRUE(entry.isNull() || entry->isHidden());
        // The new remark is stored exactly when the answer was Yes.
        EXPECT_EQ(scalar("select remark from pomaster where po_no='24000001'") == remark, c.yes);
        EXPECT_EQ(messages_->texts().value(0), QStringLiteral("數據已經修改,是否保存?"));
        EXPECT_EQ(messages_->pending(), 0);
        EXPECT_TRUE(messages_->unexpected().isEmpty())
            << messages_->unexpected().join('|').toStdString();
        // Deleting through a null QPointer does nothing; a surviving hidden entry screen is freed
        // here.
        delete entry.data();
        messages_.reset();
        messages_ = std::make_unique<ModalAnswers>();
    }
}

// Instantiates every test of the suite for each database engine; engine() tells a test which one
// it runs on.
KELU_INSTANTIATE_ENGINES(BrowseScreenTest);

} // namespace
