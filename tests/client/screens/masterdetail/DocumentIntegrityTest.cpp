// A document's master and lines stay together whatever the user does on the
// screen and whatever another workstation does meanwhile.

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/EngineMessages.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "client/screens/multidetail/Tf_manyInsert.h"
#include "client/screens/reports/TF_Report.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include <QTest>
#include <condition_variable>
#include <mutex>
#include <thread>

using namespace kelu::client;

namespace {

// The save and delete refusal texts are two different strings, so an exact comparison against the
// last message tells which action was refused.
const QString kSaveRefused = QStringLiteral("單據已經批準(審核),不能進行修改操作......");
const QString kDeleteRefused = QStringLiteral("數據已經批準(審核),不能進行修改操作......");
// Shown by a save that met a number already used elsewhere; the tests then press Save again and
// expect the data stored.
const QString kRenumbered =
    QStringLiteral("單號或行號已被其他使用者使用,已改用新的號碼,請再按保存。");

class DocumentIntegrityTest : public kelu::test::DocumentScreenTest {
protected:
    // Every test that saves or deletes expects zero: a master deleted without its lines, or a line
    // saved under a number with no master, shows up here.
    int orphans() {
        return count("select count(*) from podetail d where not exists "
                     "(select 1 from pomaster m where m.po_no=d.po_no)");
    }
    // Only so_no is bound; the table name is spliced into the SQL text, and callers pass literal
    // names.
    int soRows(const char* table, const QString& so) {
        return count(
            QStringLiteral("select count(*) from %1 where so_no=:s").arg(QLatin1String(table)),
            {{"s", so}});
    }
    // Scans every message shown, not only the last, so a failing delete must show only its
    // localized text.
    bool anyEnglishDeleteError() const {
        for (const QString& t : messages_->texts())
            if (t.contains("Delete Error")) return true;
        return false;
    }
};

TEST_P(DocumentIntegrityTest, CancelTakesTheTypedLinesOfANewDocumentAndOfAnEdit) {
    Tf_moduleinsert* s = newOrder();
    ASSERT_TRUE(s);
    // Kept before cancelling, because after the cancel the master moves to another document.
    const QString cancelled = s->q_m->fieldByName("po_no")->asString();
    addLine(s, "R0001", 5);
    addLine(s, "R0002", 7);
    s->tbcancelClick();
    // Zero pending rows means the typed lines are gone from the cache, not merely hidden.
    EXPECT_EQ(s->Q_d->pendingCount(), 0);
    // The grid shows the lines of the document now current, not the cancelled ones.
    const QString current = s->q_m->fieldByName("po_no")->asString();
    EXPECT_NE(current, cancelled);
    // The grid's row count must equal the stored line count of whichever document is now current.
    EXPECT_EQ(s->Q_d->recordCount(), lines(current));

    // Cancel of an edit drops its typed line too: the screen shows the
    // document as stored, and a later save does not write the line.
    s->TbeditClick();
    // The detail grid must be entered before lines can be added in edit mode.
    ASSERT_TRUE(s->dbgdEnter());
    const int before = lines(current);
    addLine(s, "R0003", 1);
    s->tbcancelClick();
    EXPECT_EQ(s->Q_d->pendingCount(), 0);
    EXPECT_EQ(s->Q_d->recordCount(), before);
    s->TbeditClick();
    // Saving with nothing typed: had the cancelled R0003 line stayed cached, this save would write
    // it and the count would grow.
    s->ebpostClick();
    EXPECT_EQ(lines(current), before);
    EXPECT_EQ(lines(cancelled), 0);
    EXPECT_EQ(orphans(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, SaveRefusesLinesOfAnotherMaster) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    addLine(s, "R0003", 1);
    s->Q_d->edit();
    // The line is posted into the cache under a number with no master; the save must throw rather
    // than write it.
    s->Q_d->fieldByName("po_no")->setValue("99999999");
    s->Q_d->post();
    EXPECT_ANY_THROW(s->ebpostClick());
    EXPECT_EQ(lines("99999999"), 0);
    // The two stored lines of 24000001 are untouched by the refused save.
    EXPECT_EQ(lines("24000001"), 2);
    EXPECT_EQ(orphans(), 0);
}

TEST_P(DocumentIntegrityTest, DeleteTakesLinesAddedMeanwhileOnBothScreens) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Q_d->recordCount(), 2);
    // Another workstation adds a line after the screen read the document.
    db().execute("insert into podetail (po_no,line,item_code,qty) values ('24000001',3,'R0005',2)");
    // Answers yes to the confirmation the delete asks.
    messages_->expectQuestion(true);
    s->ebdeleteClick();
    EXPECT_EQ(lines("24000001"), 0);
    EXPECT_EQ(count("select count(*) from pomaster where po_no='24000001'"), 0);

    // Set to NA before opening, since the approval test shows OP and FP documents refuse deletion.
    db().execute("update somaster set status='NA' where so_no='24500003'");
    auto* m = open<Tf_manyInsert>("fsoall", "manyinsert", "", "so_no", "24500003");
    ASSERT_TRUE(m);
    db().execute("insert into sodetail (so_no,line,item_code,qty) values ('24500003',5,'F1001',1)");
    db().execute("insert into soship (so_no,line,qty) values ('24500003',3,1)");
    messages_->expectQuestion(true);
    m->ebdeleteClick();
    // The sum is zero only if both detail tables and the master have no row left for 24500003.
    EXPECT_EQ(soRows("sodetail", "24500003") + soRows("soship", "24500003") +
                  soRows("somaster", "24500003"),
              0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, FailingLineDeleteKeepsTheWholeDocument) {
    struct Case {
        const char* name;
        bool trigger;      // the server refuses deleting lines
        const char* table; // the definition's delete table of the lines
    };
    const Case cases[] = {{"refused by the server", true, "podetail"},
                          {"no such table", false, "nosuch"},
                          {"no delete table", false, ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewrites fpo's qdtablename definition row to the case's table; this change is not
        // restored between cases.
        db().execute("update form set conid=:t where name='fpo' and control='qdtablename'",
                     {{"t", QString::fromLatin1(c.table)}});
        // A before-delete trigger on podetail makes the server refuse the line delete.
        if (c.trigger) refuseInserts("podetail", "delete");
        auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "", "po_no", "24000001");
        ASSERT_TRUE(s);
        messages_->expectQuestion(true);
        s->ebdeleteClick();
        // Dropped before the next case, because refuseInserts always uses the same trigger name
        // and a second create would fail.
        if (c.trigger) allowInserts("podetail");
        EXPECT_EQ(lines("24000001"), 2);
        // The master also survives: a failed line delete leaves the whole document stored.
        EXPECT_EQ(count("select count(*) from pomaster where po_no='24000001'"), 1);
        EXPECT_TRUE(messages_->texts().last().startsWith(QStringLiteral("刪除數據錯誤")));
        EXPECT_FALSE(anyEnglishDeleteError());
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, DocumentApprovedMeanwhileRefusesSaveAndDelete) {
    for (const char* status : {"OP", "FP"}) {
        SCOPED_TRACE(status);
        // Reset at the start of each case, because the previous case left the order approved.
        db().execute("update pomaster set status='NA' where po_no='24000001'");
        auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
        ASSERT_TRUE(s);
        ASSERT_TRUE(s->dbgdEnter());
        s->Q_d->first();
        s->Q_d->edit();
        s->Q_d->fieldByName("qty")->setValue(999);
        // The changed qty sits only in the cache until Save.
        s->Q_d->post();
        // A manager approves it on another workstation.
        db().execute("update pomaster set status=:s where po_no='24000001'",
                     {{"s", QString::fromLatin1(status)}});
        s->ebpostClick();
        EXPECT_EQ(messages_->texts().last(), kSaveRefused);
        EXPECT_EQ(count("select count(*) from podetail where po_no='24000001' and qty=999"), 0);
        // The refused save keeps the user's change in the cache, so it can still be saved if the
        // document is reopened.
        EXPECT_GT(s->Q_d->pendingCount(), 0); // the typed change stays

        // Cancel drops the typed change before the delete is tried.
        s->tbcancelClick();
        messages_->expectQuestion(true);
        s->ebdeleteClick();
        EXPECT_EQ(messages_->texts().last(), kDeleteRefused);
        EXPECT_EQ(lines("24000001"), 2);
        EXPECT_EQ(count("select count(*) from pomaster where po_no='24000001'"), 1);
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, ShiftDelDeletesOneStoredLineAndKeepsTheTypedOnes) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    // The typed line stays pending in the cache while a stored line is removed.
    addLine(s, "R0003", 4);
    s->Q_d->first();
    messages_->expectQuestion(true);
    // Shift+Del deletes the current stored row from the database at once, without a Save.
    QTest::keyClick(s->Dbgd, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(lines("24000001"), 1);
    // Two rows remain in the grid: the remaining stored line and the typed one.
    ASSERT_EQ(s->Q_d->recordCount(), 2);
    s->Q_d->last();
    EXPECT_EQ(s->Q_d->fieldByName("item_code")->asString(), "R0003");
    EXPECT_EQ(s->Q_d->fieldByName("line")->asString(), "2");
    s->ebpostClick();
    EXPECT_EQ(scalar("select item_code from podetail where po_no='24000001' and line=1"), "R0001");
    EXPECT_EQ(scalar("select item_code from podetail where po_no='24000001' and line=2"), "R0003");
    EXPECT_EQ(lines("24000001"), 2);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, ShiftDelOnAnApprovedDocumentIsRefused) {
    struct Case {
        const char* name;
        bool beforeOpening; // approved when read, or meanwhile
    };
    for (const Case& c : {Case{"approved when read", true}, Case{"approved meanwhile", false}}) {
        SCOPED_TRACE(c.name);
        // For the meanwhile case, the order is NA when read; the approval follows right after
        // opening.
        db().execute("update pomaster set status=:s where po_no='24000001'",
                     {{"s", c.beforeOpening ? "OP" : "NA"}});
        auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
        ASSERT_TRUE(s);
        // In both cases the order is OP by the time Shift+Del is pressed.
        db().execute("update pomaster set status='OP' where po_no='24000001'");
        s->Q_d->first();
        // No answer is queued for a confirmation question, so the refusal must come without one
        // being asked.
        QTest::keyClick(s->Dbgd, Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(messages_->texts().last(), kDeleteRefused);
        EXPECT_EQ(lines("24000001"), 2);
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, NumbersTakenMeanwhileGiveWayOnTheNextSave) {
    Tf_moduleinsert* s = newOrder();
    ASSERT_TRUE(s);
    // The number the new screen assigned before any save.
    const QString taken = s->q_m->fieldByName("po_no")->asString();
    addLine(s, "R0001", 5);
    addLine(s, "R0002", 6);
    // Another workstation saves its order under the same number first.
    db().execute("insert into pomaster (po_no,supp_code,status) values (:p,'V002','NA')",
                 {{"p", taken}});
    db().execute("insert into podetail (po_no,line,item_code,qty) values (:p,1,'R0009',1)",
                 {{"p", taken}});
    s->ebpostClick();
    // The first save only reports the clash; the second one stores the order under a fresh number.
    EXPECT_EQ(messages_->texts().last(), kRenumbered);
    s->ebpostClick();
    const QString po = s->q_m->fieldByName("po_no")->asString();
    EXPECT_NE(po, taken);
    EXPECT_EQ(lines(po), 2);
    // The other workstation's single line under the old number is left alone.
    EXPECT_EQ(lines(taken), 1);
    EXPECT_EQ(count("select count(*) from pomaster where po_no=:p", {{"p", po}}), 1);
    EXPECT_EQ(orphans(), 0);

    // A new line whose number another workstation took meanwhile.
    s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    addLine(s, "R0003", 2);
    db().execute("insert into podetail (po_no,line,item_code,qty) values ('24000001',3,'R0009',1)");
    s->ebpostClick();
    EXPECT_EQ(messages_->texts().last(), kRenumbered);
    s->ebpostClick();
    EXPECT_EQ(lines("24000001"), 4);
    EXPECT_EQ(scalar("select item_code from podetail where po_no='24000001' and line=4"), "R0003");
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, ANewLineUnderAFilterFollowsTheHiddenLinesAndIsSaved) {
    // Lines 1 to 5, the last one below the filter.
    const int qty[] = {50, 25, 10};
    for (int line = 3; line <= 5; ++line)
        db().execute("insert into podetail (po_no,line,item_code,qty) values "
                     "('24000001',:l,'R0009',:q)",
                     {{"l", line}, {"q", qty[line - 3]}});
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    s->Q_d->setFilter("qty > 20");
    s->Q_d->setFiltered(true);
    ASSERT_EQ(s->Q_d->recordCount(), 4);
    addLine(s, "R0003", 40);
    EXPECT_EQ(s->Q_d->fieldByName("line")->asInteger(), 6);
    s->ebpostClick();
    // Number 6 was free, so the first save must not ask for a second one.
    for (const QString& t : messages_->texts())
        EXPECT_NE(t, kRenumbered);
    EXPECT_EQ(lines("24000001"), 6);
    EXPECT_EQ(scalar("select item_code from podetail where po_no='24000001' and line=6"), "R0003");
    EXPECT_EQ(s->Q_d->pendingCount(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, PrintAfterSaveObeysThePrintRight) {
    int reports = 0;
    // Counts report openings instead of showing a report; the normal opener is restored at the
    // end.
    SetReportOpener([&](kelu::data::DataSet*, kelu::data::DataSet*, const QString&) { ++reports; });
    struct Case {
        const char* form;
        const char* type;
        const char* key;
        const char* value;
        const char* right;
    };
    const Case cases[] = {{"fpo", "moduleinsert", "po_no", "24000001", "y"},
                          {"fpo", "moduleinsert", "po_no", "24000001", "n"},
                          {"fsoall", "manyinsert", "so_no", "24500003", "y"},
                          {"fsoall", "manyinsert", "so_no", "24500003", "n"}};
    // NA so the sales order's save is not refused as approved.
    db().execute("update somaster set status='NA' where so_no='24500003'");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " print right " + c.right);
        // Sets the admin user's print right for the case's form.
        db().execute("update kluserline set printop=:r where usercode='admin' and formname=:f",
                     {{"r", QString::fromLatin1(c.right)}, {"f", QString::fromLatin1(c.form)}});
        auto* s = open<Tf_moduleinsert>(c.form, c.type, "edit", c.key, c.value);
        ASSERT_TRUE(s);
        s->SetSaveAfterPrint(true);
        const int before = reports;
        s->ebpostClick();
        // With the right "y" the save opens one report; with "n" it opens none.
        EXPECT_EQ(reports - before, c.right[0] == 'y' ? 1 : 0);
    }
    SetReportOpener(&ShowReportManager);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, SubDetailGridsTakeNewRowsWithTheMastersKeys) {
    auto* s = open<Tf_manyInsert>("fsoall", "manyinsert", "insert");
    ASSERT_TRUE(s);
    s->q_m->fieldByName("cust_code")->setValue("C001");
    // The number the screen assigned to the new sales order.
    const QString so = s->q_m->fieldByName("so_no")->asString();
    s->activateWindow();
    // Focus and key events reach the grid only while its window is active.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    s->PageControl2->setCurrentIndex(1);
    s->dbgdOne->setFocus(); // entering the empty grid starts a row
    ASSERT_EQ(s->q_dOne->state(), kelu::data::DataSetState::Insert);
    // A row started in the sub-detail grid takes the master's so_no.
    EXPECT_EQ(s->q_dOne->fieldByName("so_no")->asString(), so);
    s->q_dOne->fieldByName("qty")->setValue(5);
    s->q_dOne->post();
    QTest::keyClick(s->dbgdOne, Qt::Key_Down); // past the last row: a new one
    ASSERT_EQ(s->q_dOne->state(), kelu::data::DataSetState::Insert);
    // Pressing Down past the last row starts a new row numbered after the previous one.
    EXPECT_EQ(s->q_dOne->fieldByName("line")->asString(), "2");
    s->q_dOne->fieldByName("qty")->setValue(7);
    s->q_dOne->post();
    QTest::keyClick(s->dbgdOne, Qt::Key_Insert);
    EXPECT_EQ(s->q_dOne->fieldByName("line")->asString(), "3");
    s->ebpostClick();
    // Only the two rows given a qty are stored; the untouched third row is not.
    EXPECT_EQ(soRows("soship", so), 2); // the untouched third row is no shipment
    EXPECT_EQ(soRows("somaster", so), 1);
    // After the save the grid is read-only again: Insert adds nothing.
    const int shown = s->q_dOne->recordCount();
    QTest::keyClick(s->dbgdOne, Qt::Key_Insert);
    EXPECT_EQ(s->q_dOne->recordCount(), shown);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentIntegrityTest, ASaveMeetingAnotherWorkstationsLockGivesUpAndKeepsTheTypedValues) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    s->Q_d->first();
    s->Q_d->edit();
    s->Q_d->fieldByName("qty")->setValue(777);
    s->Q_d->post();
    // Another workstation is in the middle of saving the same order.
    kelu::data::Connection other;
    other.open(db().settings());
    if (engine() == kelu::test::Engine::PostgreSQL)
        other.execute("SET search_path TO " + scalar("select current_schema()") + ", public");
    other.beginTrans();
    // The open transaction holds the pomaster row, so the screen's save runs into a lock.
    other.execute("update pomaster set remark='held' where po_no='24000001'");
    // Should the save wait without limit, the other workstation lets go
    // after a while, so that the test fails instead of hanging.
    std::mutex m;
    std::condition_variable cv;
    bool saved = false;
    std::thread release([&] {
        std::unique_lock<std::mutex> lock(m);
        // The predicate covers spurious wakeups and a notify sent before the wait begins; only the
        // timeout rolls back.
        if (!cv.wait_for(lock, std::chrono::seconds(30), [&] { return saved; }))
            other.rollbackTrans();
    });
    QString error;
    try {
        s->ebpostClick();
    } catch (const std::exception& e) {
        // The exception text is turned into the text the user would be shown.
        error = UserErrorText(QString::fromUtf8(e.what()));
    }
    {
        std::lock_guard<std::mutex> lock(m);
        // Set under the mutex and then notified, so the helper thread ends at once instead of
        // waiting out its 30 seconds.
        saved = true;
    }
    cv.notify_one();
    release.join();
    // A transaction still open proves the save gave up by itself, not through the helper's
    // rollback.
    const bool stillHeld = other.inTransaction();
    // Releasing the lock lets the second save go through.
    if (stillHeld) other.rollbackTrans();
    EXPECT_TRUE(stillHeld) << "the save waited until the other workstation let go";
    EXPECT_TRUE(
        error.startsWith(QStringLiteral("資料正被其他使用者使用，這次沒有完成：請稍後再試。")))
        << error.toStdString();
    EXPECT_EQ(count("select count(*) from podetail where po_no='24000001' and qty=777"), 0);
    EXPECT_GT(s->Q_d->pendingCount(), 0);
    // The typed value is still on screen after the failed save.
    EXPECT_EQ(s->Q_d->fieldByName("qty")->asInteger(), 777);
    // Once the other workstation is done, the same Save goes through.
    s->ebpostClick();
    EXPECT_EQ(count("select count(*) from podetail where po_no='24000001' and qty=777"), 1);
}

// Every test above runs once for each database engine the fixture supports.
KELU_INSTANTIATE_ENGINES(DocumentIntegrityTest);

} // namespace
