// Every way a screen saves or deletes a document goes the one checked way:
// the keys and buttons of the single-record, master/detail and browse
// screens, with another workstation working on its own connection.

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "tests/client/screens/FocusTakingMessages.h"
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>

using namespace kelu::client;

namespace {

// Drives the single-record screen (TF_singinsert) and the master/detail screens (Tf_moduleinsert)
// over pomaster/podetail and somaster/sodetail through their keys, buttons and the browse list's
// delete. The second connection `other` acts as the other workstation: it changes rows between the
// screen's read and its write, and it reads back only what was committed. messages_ records every
// message text and answers the questions scripted with expectQuestion, and several tests end by
// checking that unexpected() is empty. kSaveRefused is the exact last message expected when an
// approved record is saved, and kDeleteRefused when one is deleted.
const QString kSaveRefused = QStringLiteral("單據已經批準(審核),不能進行修改操作......");
// Expected on the EntryDelete and BrowseDelete paths, where `editing` is false; it differs from
// kSaveRefused only in its first word.
const QString kDeleteRefused = QStringLiteral("數據已經批準(審核),不能進行修改操作......");

class DocumentPathsTest : public kelu::test::DocumentScreenTest {
protected:
    // The second connection is opened only after the base setup has neither skipped nor failed
    // fatally; otherwise `other` stays null.
    void SetUp() override {
        DocumentScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other = openSecond();
    }
    void TearDown() override {
        // Closing the second workstation's connection comes before the base teardown, so it is not
        // left open while the fixture's database is taken down.
        other.reset();
        DocumentScreenTest::TearDown();
    }
    // A single-record screen over the purchase orders.
    void defineSingleRecordOrders() {
        // Four controls define form "ftpo" of type "singinsert": the browse query, the record
        // query keyed by :po_no, and the table each of them writes to.
        addControl("ftpo", "singinsert", "q_brow", {},
                   "select po_no,status,remark from pomaster order by po_no prim po_no", 910);
        addControl("ftpo", "singinsert", "q_m", {},
                   "select po_no,status,remark from pomaster where po_no=:po_no prim po_no", 911);
        addControl("ftpo", "singinsert", "tablename", "pomaster", {}, 0);
        addControl("ftpo", "singinsert", "qbtablename", "pomaster", {}, 0);
    }
    QString remark(const QString& po) {
        // Read through `other`, so it shows only what the screen has committed, never its pending
        // edit.
        return other->scalar("select remark from pomaster where po_no=:p", {{"p", po}}).toString();
    }
    int stored(const QString& po) {
        // Also read through `other`: 1 while the order is stored, 0 once it is deleted.
        return other->scalar("select count(*) from pomaster where po_no=:p", {{"p", po}}).toInt();
    }
    int orphans() {
        // Detail rows whose master is gone, counted on the fixture's connection; 0 after a delete
        // means the lines went together with the master.
        return count("select count(*) from podetail d where not exists "
                     "(select 1 from pomaster m where m.po_no=d.po_no)");
    }
    // The other workstation's connection, opened afresh for each test in SetUp.
    std::unique_ptr<kelu::data::Connection> other;
};

TEST_P(DocumentPathsTest, ApprovedSingleRecordIsRefusedOnEveryPath) {
    defineSingleRecordOrders();
    // The five ways a screen writes or deletes: Esc or the close box answered Yes, the Save
    // button, and delete from the entry screen or from the browse list.
    enum Path { Escape, CloseBox, SaveButton, EntryDelete, BrowseDelete };
    struct Case {
        const char* name;
        Path path;
        bool meanwhile; // approved on the other workstation after the screen read it
    };
    const Case cases[] = {
        {"Esc, Yes", Escape, false},
        {"close box, Yes", CloseBox, false},
        {"Save", SaveButton, true},
        {"entry screen delete", EntryDelete, false},
        {"entry delete, meanwhile", EntryDelete, true},
        {"browse delete", BrowseDelete, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        other->execute("update pomaster set status=:s, remark=null where po_no='24000001'",
                       {{"s", c.meanwhile ? "NA" : "OP"}});
        // Only the three save paths open in "edit" mode and change the remark; the delete paths
        // open with no mode and change nothing.
        const bool editing = c.path != EntryDelete && c.path != BrowseDelete;
        auto* s =
            open<TF_singinsert>("ftpo", "singinsert", editing ? "edit" : "", "po_no", "24000001");
        ASSERT_TRUE(s);
        // Approval after the screen's read: the refusal must come from the stored status, not from
        // what the screen holds.
        if (c.meanwhile) other->execute("update pomaster set status='OP' where po_no='24000001'");
        if (editing) {
            s->q_m->edit();
            s->q_m->fieldByName("remark")->setValue("changed");
        }
        switch (c.path) {
        case Escape:
            // The Yes answer is scripted before the action asks. SaveButton asks nothing, so it
            // scripts none.
            messages_->expectQuestion(true);
            s->activateWindow();
            // keyClick reaches the screen only while its window is active.
            ASSERT_TRUE(QTest::qWaitForWindowActive(s));
            QTest::keyClick(s, Qt::Key_Escape);
            break;
        case CloseBox:
            messages_->expectQuestion(true);
            s->close();
            break;
        case SaveButton:
            s->ebpostClick();
            break;
        case EntryDelete:
            messages_->expectQuestion(true);
            s->ebdeleteClick();
            break;
        case BrowseDelete:
            messages_->expectQuestion(true);
            browse->ebdeleteClick();
            break;
        }
        // For example, "browse delete" has editing false and expects kDeleteRefused, while "Save"
        // expects kSaveRefused.
        EXPECT_EQ(messages_->texts().last(), editing ? kSaveRefused : kDeleteRefused);
        EXPECT_TRUE(remark("24000001").isEmpty());
        EXPECT_EQ(stored("24000001"), 1);
        // The pending edit is dropped and the screen hidden so that the next case's open starts
        // clean.
        s->tbcancelClick();
        s->hide();
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentPathsTest, BrowseDeleteTakesEveryLineOfTheDocument) {
    ASSERT_TRUE(openEntry("fpo", "moduleinsert", "", "po_no", "24000001"));
    CurrentEntryScreen()->hide();
    // This line is added after the entry screen read the order, so the browse delete must remove
    // the lines stored in the table, not only the ones the screen loaded.
    other->execute(
        "insert into podetail (po_no,line,item_code,qty) values ('24000001',3,'R0005',2)");
    messages_->expectQuestion(true);
    browse->ebdeleteClick();
    EXPECT_EQ(lines("24000001"), 0);
    EXPECT_EQ(stored("24000001"), 0);
    EXPECT_EQ(orphans(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentPathsTest, SaveChecksTheRequiredMasterFields) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "insert");
    ASSERT_TRUE(s);
    // Keeps the number the insert gave the new order, to check afterwards that it was never
    // stored.
    const QString po = s->q_m->fieldByName("po_no")->asString();
    // F5 straight after F2: no supplier, no lines.
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    QTest::keyClick(s, Qt::Key_F5);
    ASSERT_FALSE(messages_->texts().isEmpty());
    // The prefix and suffix are checked apart because the empty field's name sits between them.
    EXPECT_TRUE(messages_->texts().last().startsWith(QStringLiteral("字段：")));
    EXPECT_TRUE(messages_->texts().last().endsWith(QStringLiteral("的內容不能為空,請輸入")));
    // The keys go to the empty field's box, also once the message box that
    // said so has closed and the screen is active again.
    QWidget* box = s->dbgm->findControl("desupp_code");
    ASSERT_TRUE(box);
    // A plain top-level widget takes activation away and then hands it back, the way a closing
    // message box does; focus must land on the empty field's box once the screen is active again.
    QWidget messageBox;
    messageBox.show();
    messageBox.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&messageBox));
    messageBox.hide();
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    EXPECT_EQ(QApplication::focusWidget(), box);
    EXPECT_EQ(stored(po), 0);
    // The post button stays enabled: the refused save left the document in edit.
    EXPECT_TRUE(s->ebpost->isEnabled()); // still editing, nothing lost
}

TEST_P(DocumentPathsTest, SaveRefusesALineWithoutARequiredFieldAndItsCellGetsTheKeys) {
    // The refusal is a message box: the keys leave the screen and come back.
    messages_.reset();
    // The recorder is reset before it is replaced. FocusTakingMessages takes the keys away while a
    // message is shown, as a real message box does.
    messages_ = std::make_unique<kelu::test::FocusTakingMessages>();
    const struct {
        const char* form;
        const char* type;
        const char* party; // the master's required partner and a value for it
        const char* partyCode;
        const char* master;
        const char* key;
        const char* detail;
    } screens[] = {
        {"fpo", "moduleinsert", "supp_code", "V001", "pomaster", "po_no", "podetail"},
        {"fso", "f_threequ", "cust_code", "C001", "somaster", "so_no", "sodetail"},
    };
    // 2 screens × 2 line states × 2 save actions, 8 runs in all.
    for (const auto& sc : screens)
        // The line without a quantity still in edit, or posted before a whole one.
        for (const bool inEdit : {true, false})
            // The quantity typed into the cell that got the keys is saved by F5 or by 保存.
            for (const bool byF5 : {true, false}) {
                SCOPED_TRACE(std::string(sc.form) + (inEdit ? ", line in edit" : ", posted line") +
                             (byF5 ? ", F5" : ", 保存"));
                auto* s = open<Tf_moduleinsert>(sc.form, sc.type, "insert");
                ASSERT_TRUE(s);
                s->q_m->fieldByName(sc.party)->setValue(sc.partyCode);
                // The save must start in the detail grid, so entering it has to succeed.
                ASSERT_TRUE(s->dbgdEnter());
                const QString no = s->q_m->fieldByName(sc.key)->asString();
                // Shadows the fixture's stored(): it counts the rows of the given table under the
                // new document's number, read on the fixture's connection.
                auto stored = [&](const char* table) {
                    return count(QStringLiteral("select count(*) from %1 where %2=:n")
                                     .arg(QLatin1String(table), QLatin1String(sc.key)),
                                 {{"n", no}});
                };
                s->Q_d->append();
                s->Q_d->fieldByName("item_code")->setValue("R0001");
                // When posted, the line lacking a quantity comes first and a complete line (R0002,
                // quantity 3) follows, so the final save writes 2 lines; otherwise it writes 1.
                if (!inEdit) {
                    s->Q_d->post();
                    addLine(s, "R0002", 3);
                }
                // Messages already shown are skipped, so mid(shown) holds only what this save
                // says.
                const qsizetype shown = messages_->texts().size();
                s->activateWindow();
                ASSERT_TRUE(QTest::qWaitForWindowActive(s));
                // Saved from the master's box: the keys have to move to the grid.
                QWidget* party = s->dbgm->findControl(QString("de") + sc.party);
                ASSERT_TRUE(party);
                // F5 is pressed while the master's partner box has focus, so the refusal has to
                // move the keys from the master into the grid.
                party->setFocus();
                QTest::keyClick(QApplication::focusWidget(), Qt::Key_F5);
                EXPECT_EQ(messages_->texts().mid(shown),
                          QStringList{QStringLiteral("字段：數量的內容不能為空,請輸入")});
                EXPECT_EQ(stored(sc.master), 0);
                EXPECT_EQ(stored(sc.detail), 0);
                EXPECT_EQ(s->Q_d->fieldByName("item_code")->asString(), "R0001");
                EXPECT_EQ(QApplication::focusWidget(), s->Dbgd);
                // The grid's current cell must be the dataset's current row in the qty column, the
                // cell the message asked for.
                EXPECT_EQ(s->Dbgd->currentIndex().row(), s->Dbgd->dataModel()->currentRow());
                EXPECT_EQ(s->Dbgd->currentIndex().column(), s->Dbgd->FindColumn("qty"));
                // Once typed, the next save writes the document.
                QTest::keyClick(s->window()->windowHandle(), '7');
                ASSERT_NE(QApplication::focusWidget(), s->Dbgd); // in the cell's editor
                if (byF5)
                    QTest::keyClick(s->window()->windowHandle(), Qt::Key_F5);
                else
                    QTest::mouseClick(s->ebpost, Qt::LeftButton);
                // Only the refusal was shown; the successful save adds no message.
                EXPECT_EQ(messages_->texts().size(), shown + 1);
                EXPECT_EQ(stored(sc.master), 1);
                EXPECT_EQ(stored(sc.detail), inEdit ? 1 : 2);
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2=:n and "
                                               "item_code='R0001' and qty=7")
                                    .arg(QLatin1String(sc.detail), QLatin1String(sc.key)),
                                {{"n", no}}),
                          1);
                s->close();
            }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// After a message box the keys may come back anywhere but to the cell's
// editor, which then never hands its text over by losing them: the save
// takes what it holds all the same.
TEST_P(DocumentPathsTest, TextInAnOpenCellIsSavedWhereverTheKeysAre) {
    // Opens order 24000001 in edit and appends a line whose quantity cell is then opened by hand.
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    s->Q_d->append();
    s->Q_d->fieldByName("item_code")->setValue("R0001");
    const QModelIndex qty =
        s->Dbgd->model()->index(s->Dbgd->dataModel()->currentRow(), s->Dbgd->FindColumn("qty"));
    s->Dbgd->setCurrentIndex(qty);
    s->Dbgd->edit(qty);
    QLineEdit* editor = nullptr;
    // The visible QLineEdit under the viewport is the open cell's editor; when more than one is
    // visible the last one found is kept.
    for (QLineEdit* e : s->Dbgd->viewport()->findChildren<QLineEdit*>())
        if (e->isVisible()) editor = e;
    ASSERT_TRUE(editor);
    // The text is set without the editor committing it, so only the save can carry it into the
    // dataset.
    editor->setText("7");
    s->ebpostClick();
    EXPECT_EQ(count("select count(*) from podetail where po_no='24000001' and item_code='R0001' "
                    "and qty=7"),
              1);
    // If the check fails, every shown message is printed to explain why.
    EXPECT_TRUE(messages_->unexpected().isEmpty()) << messages_->texts().join(" | ").toStdString();
}

TEST_P(DocumentPathsTest, SaveOfADocumentDeletedMeanwhileIsRefusedAndKeepsTheTypedLine) {
    // This user modified it last: the edit itself changes no stored value.
    other->execute("update pomaster set modiuser='admin' where po_no='24000001'");
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    addLine(s, "R0003", 5);
    // The lines go before the master, as a delete of the document does.
    other->execute("delete from podetail where po_no='24000001'");
    other->execute("delete from pomaster where po_no='24000001'");
    s->ebpostClick();
    EXPECT_EQ(lines("24000001"), 0);
    EXPECT_EQ(orphans(), 0);
    ASSERT_FALSE(messages_->texts().isEmpty());
    EXPECT_TRUE(messages_->texts().last().contains(QStringLiteral("已被其他使用者刪除")));
    // The typed line stays pending and the order number stays shown, so nothing typed is lost by
    // the refusal.
    EXPECT_EQ(s->Q_d->pendingCount(), 1);
    EXPECT_EQ(s->q_m->fieldByName("po_no")->asString(), "24000001");

    // 放棄 then no longer shows the deleted order as if it were stored.
    s->tbcancelClick();
    EXPECT_EQ(messages_->texts().last(), QStringLiteral("這張單據已被其他使用者刪除。"));
    EXPECT_NE(s->q_m->fieldByName("po_no")->asString(), "24000001");
    EXPECT_EQ(s->Q_d->pendingCount(), 0);
    EXPECT_EQ(lines("24000001"), 0);
}

TEST_P(DocumentPathsTest, AfterDeleteTheEntryScreenShowsTheNextDocumentOrNone) {
    // Whatever the screen's refresh-after-delete option says.
    for (const auto& [po, refresh] : {std::pair{"24000001", true}, std::pair{"24000008", false}}) {
        SCOPED_TRACE(refresh);
        auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "", "po_no", po);
        ASSERT_TRUE(s);
        s->SetDeleteAfterRefresh(refresh);
        messages_->expectQuestion(true);
        s->ebdeleteClick();
        EXPECT_EQ(stored(po), 0);
        // An inactive or empty master counts as showing no order, so the "none" outcome passes as
        // well.
        const QString shown =
            s->q_m->active() && !s->q_m->isEmpty() ? s->q_m->fieldByName("po_no")->asString() : "";
        EXPECT_NE(shown, po);
        // No detail row left on screen may belong to the deleted order.
        for (s->Q_d->first(); !s->Q_d->eof(); s->Q_d->next())
            EXPECT_NE(s->Q_d->fieldByName("po_no")->asString(), po);
        // Nothing of the deleted order is left to save.
        EXPECT_FALSE(s->HasUnsavedChanges());
        s->close();
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentPathsTest, BrowseDeleteOfADocumentItCannotDeleteSaysSo) {
    // A three-level screen's list: its lines and sub-lines are the entry screen's.
    ASSERT_TRUE(openEntry("fso", "f_threequ", "", "so_no", "24500008"));
    messages_->expectQuestion(true);
    browse->ebdeleteClick();
    ASSERT_FALSE(messages_->texts().isEmpty());
    // The refusal is recognised by the start of its message, and the order is still stored.
    EXPECT_TRUE(messages_->texts().last().startsWith(QStringLiteral("沒有刪除")));
    EXPECT_EQ(count("select count(*) from somaster where so_no='24500008'"), 1);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(DocumentPathsTest, CancelShowsTheDocumentAsStored) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    addLine(s, "R0003", 5);
    // Changed by the other workstation after the screen read the order and took a new line.
    other->execute("update pomaster set status='OP', remark='kept' where po_no='24000001'");
    s->tbcancelClick();
    // The status column is fixed-width, so trailing blanks are trimmed before comparing.
    EXPECT_EQ(s->q_m->fieldByName("status")->asString().trimmed(), "OP");
    EXPECT_EQ(s->q_m->fieldByName("remark")->asString(), "kept");
    EXPECT_EQ(s->Q_d->pendingCount(), 0);
    // Only the 2 stored lines are left; the typed R0003 line is gone together with the pending
    // changes.
    EXPECT_EQ(s->Q_d->recordCount(), 2);
}

TEST_P(DocumentPathsTest, ChangedLineWhoseNumberAnotherUserGaveAwayIsNotWrittenOverIt) {
    // Both lines hold the same quantity: the key and the changed column alone
    // would find the other line.
    other->execute("update podetail set qty=2 where po_no='24000001'");
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    s->Q_d->first();
    const QString item = s->Q_d->fieldByName("item_code")->asString();
    // The other workstation deletes line 1 with Shift+Del: line 2 becomes line 1.
    other->execute("delete from podetail where po_no='24000001' and line=1");
    other->execute("update podetail set line=1 where po_no='24000001' and line=2");
    s->Q_d->edit();
    s->Q_d->fieldByName("qty")->setValue(99);
    s->Q_d->post();
    // The write of the stale line is refused by a throw rather than an outcome.
    EXPECT_ANY_THROW(s->ebpostClick());
    EXPECT_NE(scalar("select item_code from podetail where po_no='24000001' and line=1"), item);
    EXPECT_EQ(count("select count(*) from podetail where qty=99"), 0);

    // Nor does Shift+Del of that stale line delete the line that took its number.
    s->tbcancelClick();
    // Cancel reloads the single stored line, and that line survives.
    ASSERT_EQ(s->Q_d->recordCount(), 1);
    EXPECT_EQ(lines("24000001"), 1);
}

TEST_P(DocumentPathsTest, ShiftDelRenumbersTheStoredLinesAfterIt) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    s->Q_d->last();
    const QString second = s->Q_d->fieldByName("item_code")->asString();
    s->Q_d->first();
    // The line is put in edit with nothing typed, the way clicking a cell does.
    s->Q_d->edit(); // the cell clicked, nothing typed
    messages_->expectQuestion(true);
    QTest::keyClick(s->Dbgd, Qt::Key_Delete, Qt::ShiftModifier);
    // The stored line after the deleted one moves to number 1, and the screen shows that number
    // without any write left pending.
    EXPECT_EQ(lines("24000001"), 1);
    EXPECT_EQ(scalar("select item_code from podetail where po_no='24000001' and line=1"), second);
    EXPECT_EQ(s->Q_d->fieldByName("line")->asString(), "1");
    EXPECT_EQ(s->Q_d->pendingCount(), 0);
}

TEST_P(DocumentPathsTest, ShiftDelOfAStaleLineDeletesNothingElse) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    other->execute("delete from podetail where po_no='24000001' and line=1");
    other->execute("update podetail set line=1 where po_no='24000001' and line=2");
    s->Q_d->first();
    messages_->expectQuestion(true);
    QTest::keyClick(s->Dbgd, Qt::Key_Delete, Qt::ShiftModifier);
    // The line that took number 1 is still stored.
    EXPECT_EQ(lines("24000001"), 1);
}

// The screen holds what the table stored (a price rounded to its column's
// two places on PostgreSQL): the same user saves the order again, changes
// the new line and deletes it, without being told of a conflict.
TEST_P(DocumentPathsTest, AnOrderSavedAndChangedAgainSavesWithoutAConflict) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_TRUE(s->dbgdEnter());
    addLine(s, "R0003", 1);
    s->Q_d->edit();
    // Three places against a two-place column: on PostgreSQL the stored price, and then the
    // screen's, is 10.56.
    s->Q_d->fieldByName("price")->setValue(10.555);
    s->Q_d->post();
    ASSERT_NO_THROW(s->ebpostClick());
    // The number the save gave the new line, used below to find it again.
    const QString line = s->Q_d->fieldByName("line")->asString();
    if (engine() == kelu::test::Engine::PostgreSQL) {
        EXPECT_EQ(s->Q_d->fieldByName("price")->value().toDouble(), 10.56);
    }

    // After a save the master may be back in Browse; edit mode is entered only in that case.
    if (s->q_m->state() == kelu::data::DataSetState::Browse) s->TbeditClick();
    ASSERT_TRUE(s->dbgdEnter());
    ASSERT_TRUE(s->Q_d->locate("line", line));
    s->Q_d->edit();
    s->Q_d->fieldByName("remark")->setValue("again");
    s->Q_d->post();
    ASSERT_NO_THROW(s->ebpostClick());
    EXPECT_EQ(
        scalar("select remark from podetail where po_no='24000001' and line=:l", {{"l", line}}),
        "again");

    if (s->q_m->state() == kelu::data::DataSetState::Browse) s->TbeditClick();
    ASSERT_TRUE(s->dbgdEnter());
    ASSERT_TRUE(s->Q_d->locate("line", line));
    messages_->expectQuestion(true);
    // Shift+Del of the saved and changed line must delete it without raising a conflict.
    QTest::keyClick(s->Dbgd, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(count("select count(*) from podetail where item_code='R0003' and po_no='24000001'"),
              0);
    EXPECT_TRUE(messages_->unexpected().isEmpty())
        << messages_->unexpected().join("\n").toStdString();
}

// A single-record screen over a table that fills a column itself.
TEST_P(DocumentPathsTest, ARecordWhoseColumnTheTableFilledSavesAgain) {
    // The state column is filled by the table's default whenever an insert leaves it out.
    db().execute("create table tagged (code varchar(10) primary key, state varchar(10) default "
                 "'AUTO', note varchar(20))");
    // Controls for form "ftag", built like defineSingleRecordOrders builds them for pomaster.
    addControl("ftag", "singinsert", "q_brow", {},
               "select code,state,note from tagged order by code prim code", 920);
    addControl("ftag", "singinsert", "q_m", {},
               "select code,state,note from tagged where code=:code prim code", 921);
    addControl("ftag", "singinsert", "tablename", "tagged", {}, 0);
    addControl("ftag", "singinsert", "qbtablename", "tagged", {}, 0);
    auto* s = open<TF_singinsert>("ftag", "singinsert", "insert");
    ASSERT_TRUE(s);
    s->q_m->fieldByName("code")->setValue("T1");
    s->q_m->fieldByName("note")->setValue("first");
    ASSERT_NO_THROW(s->ebpostClick());
    // After the save the screen holds the default the table filled in, so the next save compares
    // against the stored value.
    EXPECT_EQ(s->q_m->fieldByName("state")->asString(), "AUTO");
    if (s->q_m->state() == kelu::data::DataSetState::Browse) s->TbeditClick();
    s->q_m->edit();
    s->q_m->fieldByName("note")->setValue("second");
    ASSERT_NO_THROW(s->ebpostClick());
    EXPECT_EQ(scalar("select note from tagged where code='T1'"), "second");
    EXPECT_TRUE(messages_->unexpected().isEmpty())
        << messages_->unexpected().join("\n").toStdString();
}

// Instantiates every test of the suite for each engine the macro supplies; engine() tells which
// one is running.
KELU_INSTANTIATE_ENGINES(DocumentPathsTest);

} // namespace
