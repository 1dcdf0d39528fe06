/*
 * Drives the master-detail entry screens end to end on a shared document fixture, with the suite
 * run once for each engine that KELU_INSTANTIATE_ENGINES instantiates. Each test opens a screen
 * through open, openEntry or newOrder and works it through its click handlers, its grid or real
 * key presses. It then checks the stored rows with count, lines or scalar, and the texts recorded
 * by the scripted message service in messages_. Any question, choice or dialog must be scripted
 * with expectQuestion, expectChoice or expectDialog before the action that raises it. Most tests
 * end by asserting that no unexpected message was shown.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/controls/TWkdbimage.h"
#include "client/screens/masterdetail/TF_threequ.h"
#include "client/screens/masterdetail/Tf_imagemange.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "client/screens/multidetail/Tf_manyInsert.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace kelu::client;
using kelu::data::DataSetState;

namespace {

// Adds nothing to DocumentScreenTest; it only gives these parameterized tests a suite name of
// their own.
class MasterDetailTest : public kelu::test::DocumentScreenTest {};

// The retry proves the save is all or nothing: the detail rows stay pending after the failed save,
// so the second save writes both lines and a single master row.
TEST_P(MasterDetailTest, SaveWritesDetailAndMasterInOneTransactionAndARetryWritesOnce) {
    Tf_moduleinsert* s = newOrder();
    ASSERT_TRUE(s);
    const QString po = s->q_m->fieldByName("po_no")->asString();
    ASSERT_FALSE(po.isEmpty());
    EXPECT_EQ(s->q_m->fieldByName("status")->asString(), "NA");
    addLine(s, "R0001", 5);
    addLine(s, "R0002", 7);
    // Line numbers are given in entry order, so the second added line carries "2".
    EXPECT_EQ(s->Q_d->fieldByName("line")->asString(), "2");

    // The master fails after the detail rows went in: nothing stays.
    refuseInserts("pomaster");
    // With inserts into pomaster refused, the save throws after the detail inserts. The check that
    // lines(po) is 0 shows those inserts were rolled back with the master.
    EXPECT_ANY_THROW(s->ebpostClick());
    EXPECT_EQ(lines(po), 0);
    // The failed save leaves both typed lines in the batch and the screen dirty, which is what
    // lets the retry below write them.
    EXPECT_EQ(s->Q_d->pendingCount(), 2);
    EXPECT_TRUE(s->HasUnsavedChanges());

    allowInserts("pomaster");
    s->ebpostClick();
    EXPECT_EQ(lines(po), 2);
    EXPECT_EQ(count("select count(*) from pomaster where po_no=:p", {{"p", po}}), 1);
    EXPECT_EQ(s->Q_d->pendingCount(), 0);
    // A successful save puts the grid back into read-only browse mode.
    EXPECT_TRUE(s->Dbgd->ReadOnly());

    // Reopened, the document shows exactly its lines.
    browse->TbrefreshClick();
    // Reopening by po_no reads the lines back from the database rather than from the first
    // screen's cache; first and last must be R0001 and qty 7, in line order.
    auto* again = open<Tf_moduleinsert>("fpo", "moduleinsert", "", "po_no", po);
    ASSERT_TRUE(again);
    ASSERT_EQ(again->Q_d->recordCount(), 2);
    again->Q_d->first();
    EXPECT_EQ(again->Q_d->fieldByName("item_code")->asString(), "R0001");
    again->Q_d->last();
    EXPECT_EQ(again->Q_d->fieldByName("qty")->asInteger(), 7);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// QmIsNull's conid holds a comma list of master field positions that must be filled before the
// grid can be entered. The list "0,2" with an empty supplier refuses entry. An empty list, or one
// holding only position 10, refuses nothing.
TEST_P(MasterDetailTest, RequiredMasterFieldsStopEntryIntoTheGrid) {
    struct Case {
        const char* list;
        const char* supplier;
        bool enters;
    };
    const Case cases[] = {
        {"0,2", "", false}, {"0,2", "V002", true}, {"", "", true}, {"10", "", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.list) + "/" + c.supplier);
        db().execute("update form set conid=:c where name='fpo' and control='QmIsNull'",
                     {{"c", QString::fromLatin1(c.list)}});
        auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "insert");
        ASSERT_TRUE(s);
        s->q_m->fieldByName("supp_code")->setValue(QString::fromLatin1(c.supplier));
        // Counting messages first lets the refusal case prove that exactly one message was added.
        const int before = int(messages_->messages().size());
        EXPECT_EQ(s->dbgdEnter(), c.enters);
        if (!c.enters) {
            ASSERT_EQ(messages_->messages().size(), before + 1);
            // A refusal leaves the master in Insert so the user can fill the field.
            EXPECT_TRUE(messages_->texts().last().startsWith(QStringLiteral("字段：")));
            EXPECT_EQ(s->q_m->state(), DataSetState::Insert);
        } else {
            // Entering the grid posts the master into its local batch without saving it;
            // cancelBatch below drops it, so no case leaves a row behind.
            EXPECT_EQ(s->q_m->state(), DataSetState::Browse); // posted locally only
        }
        s->q_m->cancelBatch();
    }
}

// Case by case, the status check ignores trailing blanks ("OP " is refused) but not letter case
// ("op" is let through).
TEST_P(MasterDetailTest, ApprovedDocumentsRefuseSaveAndDelete) {
    struct Case {
        const char* status;
        bool refused;
    };
    const Case cases[] = {{"OP", true}, {"FP", true}, {"OP ", true}, {"op", false}, {"NA", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        db().execute("update pomaster set status=:s where po_no='24000001'",
                     {{"s", QString::fromLatin1(c.status)}});
        auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
        ASSERT_TRUE(s);
        const int before = lines("24000001");
        // Entering the grid and adding a line still works on an approved document; the refusal
        // comes only at save.
        ASSERT_TRUE(s->dbgdEnter());
        addLine(s, "R0003", 1);
        s->ebpostClick();
        EXPECT_EQ(lines("24000001"), c.refused ? before : before + 1);
        // A refused save drops the typed line instead of keeping it pending, so the pending count
        // is 0 in every case.
        EXPECT_EQ(s->Q_d->pendingCount(), 0);
        if (c.refused) {
            EXPECT_EQ(messages_->texts().last(),
                      QStringLiteral("單據已經批準(審核),不能進行修改操作......"));
            s->ebdeleteClick();
            EXPECT_EQ(messages_->texts().last(),
                      QStringLiteral("數據已經批準(審核),不能進行修改操作......"));
            EXPECT_EQ(lines("24000001"), before);
        }
        // Removes the line a case that was let through stored, so the next case starts from the
        // same count.
        db().execute("delete from podetail where po_no='24000001' and item_code='R0003'");
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// The second half deletes pomaster 24000008 behind the open screen. The screen's delete then
// fails, shows the delete error text and leaves the lines where they were.
TEST_P(MasterDetailTest, DeleteRemovesMasterAndLinesTogetherOrNothing) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "", "po_no", "24000001");
    ASSERT_TRUE(s);
    ASSERT_EQ(lines("24000001"), 2);
    messages_->expectQuestion(true);
    s->ebdeleteClick();
    EXPECT_EQ(lines("24000001"), 0);
    EXPECT_EQ(count("select count(*) from pomaster where po_no='24000001'"), 0);

    // The master went meanwhile: its lines stay, and the user is told.
    s = open<Tf_moduleinsert>("fpo", "moduleinsert", "", "po_no", "24000008");
    ASSERT_TRUE(s);
    const int before = lines("24000008");
    ASSERT_GT(before, 0);
    db().execute("delete from pomaster where po_no='24000008'");
    messages_->expectQuestion(true);
    s->ebdeleteClick();
    EXPECT_EQ(lines("24000008"), before);
    EXPECT_TRUE(messages_->texts().last().startsWith(QStringLiteral("刪除數據錯誤......")));
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// Each case deletes a document of a different entry type, then expects the screen on the next
// stored record, clean and in Browse, with only the confirmation question shown.
TEST_P(MasterDetailTest, DeleteEndsTheSameFromTheButtonAndFromF4) {
    const struct {
        const char *name, *form, *type, *table, *keyField, *key;
        bool f4;
    } cases[] = {
        {"刪除 button", "fpo", "moduleinsert", "pomaster", "po_no", "24000001", false},
        {"F4, order", "fpo", "moduleinsert", "pomaster", "po_no", "24000008", true},
        {"F4, sales order", "fso", "f_threequ", "somaster", "so_no", "24500013", true},
        {"F4, sales order and shipments", "fsoall", "manyinsert", "somaster", "so_no", "24500015",
         true},
        {"F4, item", "fitem", "singinsert", "item", "item_code", "S1002", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Tf_singbasic* s = openEntry(c.form, c.type, "", c.keyField, c.key);
        ASSERT_TRUE(s);
        s->activateWindow();
        // Key clicks go to the active window, so the screen must be active before F4 is sent.
        ASSERT_TRUE(QTest::qWaitForWindowActive(s));
        messages_->expectQuestion(true);
        if (c.key)
            QTest::keyClick(s, Qt::Key_F4);
        else
            s->ebdelete->click();
        // The count query is built from the case's table and key field, so one check covers
        // pomaster, somaster and item.
        EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where %2=:k")
                            .arg(QLatin1String(c.table), QLatin1String(c.keyField)),
                        {{"k", c.key}}),
                  0);
        // The next document shows, as it is stored: nothing to save.
        ASSERT_TRUE(s->q_m->active());
        EXPECT_NE(s->q_m->fieldByName(c.keyField)->asString(), c.key);
        EXPECT_FALSE(s->HasUnsavedChanges());
        EXPECT_EQ(s->q_m->state(), DataSetState::Browse);
        EXPECT_EQ(messages_->texts(), QStringList{"確定要刪除當前記錄嗎....?"});
        EXPECT_EQ(messages_->pending(), 0);
        EXPECT_TRUE(messages_->unexpected().isEmpty());
        // A fresh message service for each case makes the texts() comparison above see only that
        // case's question.
        messages_.reset();
        messages_ = std::make_unique<kelu::ScriptedMessageService>();
    }
}

// Clearing modiuser first lets the test use a non-null modiuser as proof that a save reached the
// row.
TEST_P(MasterDetailTest, F5WithALineTextTooLongForItsColumnKeepsItAndSavesNothing) {
    db().execute("update pomaster set modiuser=null where po_no='24000001'");
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    ASSERT_TRUE(s->dbgdEnter());
    s->Dbgd->setFocus();
    // Opens an in-place editor on the first line's remark cell; the editor then has focus, which
    // is how it is found.
    s->Dbgd->setCurrentIndex(s->Dbgd->model()->index(0, s->Dbgd->FindColumn("remark")));
    s->Dbgd->edit(s->Dbgd->currentIndex());
    auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
    ASSERT_TRUE(editor);
    // 105 characters against the column's limit of 100; the expected message reports both numbers.
    const QString tooLong = QString(QStringLiteral("長")).repeated(105);
    editor->setText(tooLong);

    // F5 from inside the editor triggers the save path. The length check refuses it before
    // anything is written and keeps the editor, its text and edit mode.
    QTest::keyClick(editor, Qt::Key_F5);
    EXPECT_EQ(messages_->texts(),
              QStringList{QStringLiteral(
                  "「備註」最多只能存放 100 個字，輸入的有 105 個字，請改短後再輸入。")});
    EXPECT_EQ(QApplication::focusWidget(), editor) << "the text stays to be corrected";
    EXPECT_EQ(editor->text(), tooLong);
    EXPECT_FALSE(s->Dbgd->ReadOnly()) << "still in edit mode";
    EXPECT_EQ(
        count("select count(*) from pomaster where po_no='24000001' and modiuser is not null"), 0)
        << "nothing saved";
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// Closing with unsaved detail rows raises a question. A Yes saves through the screen's own save,
// making three lines from two, and the screen stays open; the second close, with nothing unsaved,
// closes it.
TEST_P(MasterDetailTest, CloseQuestionCountsDetailRowsAndRunsTheScreensSave) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    s->show();
    ASSERT_TRUE(s->dbgdEnter());
    addLine(s, "R0005", 3);
    // Cancelling the master's batch leaves the added detail row as the only pending change, so the
    // question is raised by detail rows alone.
    s->q_m->cancelBatch(); // only the detail row is pending
    messages_->expectQuestion(true);
    s->close();
    EXPECT_TRUE(s->isVisible()); // Yes saves and keeps the screen open
    EXPECT_EQ(lines("24000001"), 3);
    EXPECT_FALSE(s->HasUnsavedChanges());
    s->close();
    EXPECT_FALSE(s->isVisible());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// Every type must be found in ScreenRegistry. The types with a screen class open visibly on the
// requested key, and singedit and moduleedit return no screen while the browse list is still
// opened.
TEST_P(MasterDetailTest, EveryEntryFormTypeOpensItsScreens) {
    struct Case {
        const char* form;
        const char* type;
        const char* key;
        const char* value;
        const char* screen; // class of the entry screen, none for the edit-only types
    };
    const Case cases[] = {
        {"fitem", "singinsert", "item_code", "F1001", "kelu::client::TF_singinsert"},
        {"floca", "singedit", nullptr, nullptr, nullptr},
        {"fitemimg", "image", "item_code", "F1001", "kelu::client::Tf_imagemange"},
        {"fpo", "moduleinsert", "po_no", "24000001", "kelu::client::Tf_moduleinsert"},
        {"fbom", "moduleedit", nullptr, nullptr, nullptr},
        {"fso", "f_threequ", "so_no", "24500001", "kelu::client::TF_threequ"},
        {"fsoall", "manyinsert", "so_no", "24500001", "kelu::client::Tf_manyInsert"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        ASSERT_TRUE(ScreenRegistry::find(QLatin1String(c.type)));
        // Null key and value become empty strings, so the edit-only types are opened without a
        // record to locate.
        Tf_singbasic* s = openEntry(c.form, c.type, "", c.key ? c.key : "", c.value ? c.value : "");
        ASSERT_TRUE(browse);
        if (!c.screen) {
            EXPECT_EQ(s, nullptr);
            continue;
        }
        ASSERT_TRUE(s);
        EXPECT_STREQ(s->metaObject()->className(), c.screen);
        EXPECT_TRUE(s->isVisible());
        EXPECT_EQ(s->q_m->fieldByName(QLatin1String(c.key))->asString(), QLatin1String(c.value));
        // Only the module insert screen is expected to load detail rows for the opened order here.
        if (auto* m = qobject_cast<Tf_moduleinsert*>(s)) {
            EXPECT_GT(m->Q_d->recordCount(), 0);
        }
        // The third level follows the detail row it stands on.
        if (auto* t = qobject_cast<TF_threequ*>(s)) {
            // The third-level query must be active and bound to ds_d, the detail data source.
            EXPECT_TRUE(t->Q_third->active());
            EXPECT_EQ(t->Q_third->dataSource(), t->ds_d);
        }
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(MasterDetailTest, KeysInTheGridAddLinesAndLookUpTheTypedCode) {
    Tf_moduleinsert* s = newOrder();
    ASSERT_TRUE(s);
    s->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    EXPECT_TRUE(s->Dbgd->isVisible());
    // Typed into a cell, Enter hands the text over and then looks it up.
    auto type = [&](const QString& field, const QString& text) {
        s->Dbgd->setFocus();
        s->Dbgd->setCurrentIndex(
            s->Dbgd->model()->index(s->Dbgd->currentIndex().row(), s->Dbgd->FindColumn(field)));
        QTest::keyClick(s->Dbgd, text.at(0).toLatin1());
        for (QChar c : text.mid(1))
            QTest::keyClick(QApplication::focusWidget(), c.toLatin1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // The editor's hand-over and then the lookup, each posted in turn.
        for (int i = 0; i < 3; ++i)
            QApplication::processEvents();
    };
    // Focusing the empty grid is enough to start a line, hence Insert before anything is typed.
    s->Dbgd->setFocus(); // entering the empty grid starts a line
    EXPECT_EQ(s->Q_d->state(), DataSetState::Insert);
    type("qty", "4");
    type("item_code", "R0003");
    // The lookup fills item_name from the typed item_code.
    EXPECT_EQ(s->Q_d->fieldByName("item_name")->asString(), QStringLiteral("軸承"));
    // Down on the last line appends a new one, which the second pair of type calls fills.
    QTest::keyClick(s->Dbgd, Qt::Key_Down); // past the last line: a new one
    type("qty", "6");
    type("item_code", "R0004");
    s->ebpostClick();
    const QString po = s->q_m->fieldByName("po_no")->asString();
    EXPECT_EQ(lines(po), 2);
    EXPECT_EQ(scalar("select item_code from podetail where po_no=:p and line=2", {{"p", po}}),
              "R0004");
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// Exports IMG001 through a scripted file dialog. The stored file name has ".BMP" appended to the
// chosen "fan.bmp", and BitBtn5 toggles its caption on each click.
TEST_P(MasterDetailTest, PictureScreenShowsExportsAndRefusesAPictureWithoutNumber) {
    auto* s = open<Tf_imagemange>("fitemimg", "image", "", "item_code", "F1001");
    ASSERT_TRUE(s);
    ASSERT_EQ(s->Q_d->recordCount(), 1); // IMG001 of the item
    QTemporaryDir dir;
    messages_->expectDialog([&](QDialog& d) {
        auto& files = dynamic_cast<QFileDialog&>(d);
        files.selectFile(dir.filePath("fan.bmp"));
        return int(QDialog::Accepted);
    });
    s->BitBtn2Click();
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("fan.bmp.BMP")));
    s->BitBtn5Click();
    EXPECT_EQ(s->BitBtn5->text(), QStringLiteral("宿小"));
    s->BitBtn5Click();
    EXPECT_EQ(s->BitBtn5->text(), QStringLiteral("放大"));

    // F2002's image row has no picture number, so BitBtn4's save is refused with a message.
    s = open<Tf_imagemange>("fitemimg", "image", "", "item_code", "F2002"); // no picture number
    ASSERT_TRUE(s);
    s->BitBtn4Click();
    EXPECT_EQ(messages_->texts().last(), QStringLiteral("圖片編號不能為空,圖片不能保存......"));
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// Deleting the only picture removes its image row, empties Q_d and clears the shown pixmap.
TEST_P(MasterDetailTest, ADeletedPictureLeavesThePage) {
    auto* s = open<Tf_imagemange>("fitemimg", "image", "", "item_code", "F1001");
    ASSERT_TRUE(s);
    ASSERT_FALSE(s->DBImage->pixmap().isNull());
    messages_->expectQuestion(true);
    s->BitBtn1Click();
    EXPECT_EQ(count("select count(*) from image where imageno='IMG001'"), 0);
    EXPECT_TRUE(s->Q_d->isEmpty());
    EXPECT_TRUE(s->DBImage->pixmap().isNull());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// Each TEST_P above runs once for every engine this macro instantiates.
KELU_INSTANTIATE_ENGINES(MasterDetailTest);

} // namespace
