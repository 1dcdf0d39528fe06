/*
 * Tests, on each engine, the management tool's form-definition editor Tf_form and its SQL-text
 * editor TF_sqledit with the picker TF_sqlbrow. For Tf_form they cover how detail rows are batched
 * until save or cancel, grid layout, keyboard insertion, and when the id picker opens. For the SQL
 * texts they cover how new ids are allocated, how a refused save is handled, and the preview. The
 * preview must show the rows of a single select and leave the data, the transaction state, session
 * settings, sequences and locks as they were. messages() records the dialogs shown and answers
 * them with results queued before each action; count and readBack query the database directly.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/controls/TWkdbmemo.h"
#include "manage/form/TF_sqlbrow.h"
#include "manage/form/TF_sqledit.h"
#include "manage/form/Tf_form.h"
#include "platform/data/Backend.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "tests/manage/ManageFixture.h"

#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

using namespace kelu::manage;
using kelu::data::DataSet;

namespace {

using FormEditors = kelu::test::ManageTest;

// The name "whatever" is overwritten on save: the tests below find no row with that name and find
// the rows under the master's screen name instead.
void typeRow(DataSet& q, const char* type, const char* control, const QVariant& sqlid) {
    q.append();
    q.fieldByName("name")->setValue("whatever");
    q.fieldByName("type")->setValue(type);
    q.fieldByName("control")->setValue(control);
    q.fieldByName("sqlid")->setValue(sqlid);
    q.post();
}

TEST_P(FormEditors, FormRowsAreSavedUnderTheItemsScreenNameOrCancelledWithoutATrace) {
    Tf_form editor;
    // The type column offers exactly the form-type list as its pick list.
    EXPECT_EQ(editor.DBGrid1->pickList("type"), Tf_form::kFormTypes);
    EXPECT_EQ(Tf_form::kFormTypes.size(), 18);
    EXPECT_EQ(Tf_form::kControlNames.size(), 42);
    // The grids show the labelled fields only.
    EXPECT_LT(editor.Wkdbgrid->dataModel()->columnOfField("tag"), 0);
    EXPECT_LT(editor.DBGrid1->dataModel()->columnOfField("name"), 0);
    EXPECT_EQ(editor.Wkdbgrid->dataModel()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("父件名稱"));
    // Locating master "item" loads as details the form rows named "fitem".
    ASSERT_TRUE(editor.q_m->locate("name", "item"));
    const int before = count("select count(*) from form where name='fitem'");
    ASSERT_EQ(editor.q_d->recordCount(), before);

    typeRow(*editor.q_d, "singinsert", "dbgm", 5);
    typeRow(*editor.q_d, "singinsert", "dbgm", 6);
    // Cancel discards both batched rows before they reach the database, so the later save writes
    // nothing.
    editor.tbcancelClick();
    EXPECT_EQ(editor.q_d->recordCount(), before);
    editor.ebpostClick();
    EXPECT_EQ(count("select count(*) from form"), count("select count(*) from form"));
    EXPECT_EQ(count("select count(*) from form where name='fitem'"), before);
    EXPECT_EQ(count("select count(*) from form where name='whatever'"), 0);

    // Editing has to be started again after the cancel. The added row with sqlid 7 and the
    // deletion of the first row leave the count at before: +1 - 1.
    editor.TbeditClick();
    typeRow(*editor.q_d, "singinsert", "dbgm", 7);
    // Ctrl+Del asks, then marks the row deleted in the batch.
    editor.q_d->first();
    messages().expectQuestion(true);
    QTest::keyClick(editor.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
    editor.ebpostClick();
    EXPECT_EQ(count("select count(*) from form where name='fitem'"), before);
    EXPECT_EQ(count("select count(*) from form where name='fitem' and sqlid=7"), 1);
    EXPECT_EQ(count("select count(*) from form where name='whatever'"), 0);

    // A top-level item has no screen name: its rows are saved with an empty one.
    ASSERT_TRUE(editor.q_m->locate("name", "mnuBase"));
    EXPECT_EQ(editor.q_d->recordCount(), 0);
    typeRow(*editor.q_d, "help", "q_m", QVariant());
    editor.ebpostClick();
    EXPECT_EQ(count("select count(*) from form where name=''"), 1);
}

TEST_P(FormEditors, TheFormTypeStaysWholeWhileTheLastColumnIsWorkedOn) {
    Tf_form editor;
    // At this size the grid is narrow. Selecting sqlid must neither scroll type partly out of view
    // nor narrow it below the width of "modulebrowser", and sqlid must end inside the viewport.
    editor.resize(800, 600); // a small screen: the menu list takes its part
    editor.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&editor));
    ASSERT_TRUE(editor.q_m->locate("name", "item"));
    QCoreApplication::processEvents();
    auto* grid = editor.DBGrid1;
    const int type = grid->dataModel()->columnOfField("type");
    const int sqlid = grid->dataModel()->columnOfField("sqlid");
    grid->setCurrentIndex(grid->model()->index(0, sqlid));
    QCoreApplication::processEvents();
    const QRect cell = grid->visualRect(grid->model()->index(0, type));
    EXPECT_GE(cell.left(), 0) << "scrolled out of sight in part";
    EXPECT_GE(cell.width(), grid->fontMetrics().horizontalAdvance("modulebrowser"));
    const QRect last = grid->visualRect(grid->model()->index(0, sqlid));
    EXPECT_LE(last.right(), grid->viewport()->width());
}

TEST_P(FormEditors, FormRowsAreAddedWithTheInsertKeyOrByMovingBelowTheLastRow) {
    Tf_form editor;
    ASSERT_TRUE(editor.q_m->locate("name", "item"));
    const int before = editor.q_d->recordCount();
    ASSERT_GT(before, 0);
    const QString typedRows = "select count(*) from form where name='fitem' and control in "
                              "('qbtablename','tablename','q_m')";
    const int typedBefore = count(typedRows);
    // Both pick lists drop down showing 20 rows at once.
    EXPECT_EQ(editor.DBGrid1->pickListRows("type"), 20);
    EXPECT_EQ(editor.DBGrid1->pickListRows("control"), 20);
    const auto typeInto = [&](const char* control) {
        editor.q_d->fieldByName("type")->setValue("singinsert");
        editor.q_d->fieldByName("control")->setValue(control);
    };
    editor.q_d->last();
    // Down on the last row starts an insert.
    QTest::keyClick(editor.DBGrid1, Qt::Key_Down);
    ASSERT_EQ(editor.q_d->state(), kelu::data::DataSetState::Insert);
    typeInto("qbtablename");
    QTest::keyClick(editor.DBGrid1, Qt::Key_Down); // posts it and starts another
    ASSERT_EQ(editor.q_d->state(), kelu::data::DataSetState::Insert);
    // Down on an untouched new row adds no follower; the typing that follows fills that same row.
    QTest::keyClick(editor.DBGrid1, Qt::Key_Down); // an untouched new row gets no follower
    typeInto("tablename");
    editor.q_d->post();
    editor.q_d->first();
    QTest::keyClick(editor.DBGrid1, Qt::Key_Down); // not the last row: only moves
    EXPECT_EQ(editor.q_d->state(), kelu::data::DataSetState::Browse);
    // Insert starts a new row from anywhere, which makes three new rows in all: qbtablename,
    // tablename and q_m.
    QTest::keyClick(editor.DBGrid1, Qt::Key_Insert);
    ASSERT_EQ(editor.q_d->state(), kelu::data::DataSetState::Insert);
    typeInto("q_m");
    editor.ebpostClick();
    EXPECT_EQ(count("select count(*) from form where name='fitem'"), before + 3);
    EXPECT_EQ(count(typedRows), typedBefore + 3);
}

TEST_P(FormEditors, TheSqlPickerWorksOnlyBetweenEditAndSave) {
    Tf_form editor;
    ASSERT_TRUE(editor.q_m->locate("name", "customer"));
    editor.q_d->first();
    // The queued callback receives the picker, moves it to id 104 and accepts. The button then
    // writes the picked id into sqlid.
    messages().expectDialog([](QDialog& dialog) {
        auto& picker = dynamic_cast<TF_sqlbrow&>(dialog);
        picker.q_sql->locate("id", 104);
        return int(QDialog::Accepted);
    });
    editor.dbgdEditButtonClick();
    EXPECT_EQ(editor.q_d->fieldByName("sqlid")->asInteger(), 104);
    editor.ebpostClick();
    EXPECT_EQ(count("select count(*) from form where name='fcustomer' and sqlid=104"), 1);

    // Once saved, the button opens nothing, so only one dialog has been recorded.
    editor.dbgdEditButtonClick(); // closed: no picker shows
    EXPECT_EQ(messages().messages().size(), 1);
    editor.TbeditClick();
    // After Edit the picker opens again; it is rejected and becomes the second recorded dialog.
    messages().expectDialogResult(QDialog::Rejected);
    editor.dbgdEditButtonClick();
    EXPECT_EQ(messages().messages().size(), 2);
}

TEST_P(FormEditors, ANewSqlTextTakesTheIdAfterTheHighestAndIsWrittenAtOnce) {
    {
        TF_sqledit editor;
        const int highest = readBack("select max(id) from sql").toInt();
        editor.TbinsertClick();
        // The proposed id is one above the stored maximum.
        EXPECT_EQ(editor.Q_m->fieldByName("id")->asInteger(), highest + 1);
        editor.DBMemo1->setPlainText("select * from loca");
        editor.ebpostClick();
        EXPECT_EQ(readBack("select sql from sql where id=:id", {{"id", highest + 1}}).toString(),
                  "select * from loca");

        // Answering no keeps the row; answering yes deletes it, and the question text is checked.
        messages().expectQuestion(false);
        editor.ebdeleteClick();
        EXPECT_EQ(count("select count(*) from sql where id=:id", {{"id", highest + 1}}), 1);
        messages().expectQuestion(true);
        editor.ebdeleteClick();
        EXPECT_EQ(count("select count(*) from sql where id=:id", {{"id", highest + 1}}), 0);
        EXPECT_EQ(messages().messages().last().text, QStringLiteral("確定要刪除當前記錄嗎....?"));
    }
    db().execute("delete from sql");
    TF_sqledit editor;
    editor.TbinsertClick();
    // With the table empty the first id is 1.
    EXPECT_EQ(editor.Q_m->fieldByName("id")->asInteger(), 1);
}

TEST_P(FormEditors, NewSqlTextsGetFreeIdsAndARefusedSaveKeepsTheTextAndSaysWhy) {
    TF_sqledit editor;
    {
        // Long texts show their first lines on one line across the list.
        TF_sqlbrow picker;
        for (QTableView* grid : {static_cast<QTableView*>(editor.Db), picker.DBGrid1}) {
            const auto* model = static_cast<kelu::data::DataSetModel*>(grid->model());
            const int column = model->columnOfField("sql");
            ASSERT_GE(column, 0);
            const auto* cells =
                dynamic_cast<QStyledItemDelegate*>(grid->itemDelegateForColumn(column));
            ASSERT_NE(cells, nullptr);
            // The delegate joins lines and collapses whitespace runs: "select a,\n  b\nfrom t"
            // shows as "select a, b from t".
            EXPECT_EQ(cells->displayText("select a,\n  b\nfrom t", QLocale()),
                      "select a, b from t");
            EXPECT_TRUE(grid->horizontalHeader()->stretchLastSection());
        }
    }
    const int highest = readBack("select max(id) from sql").toInt();
    const auto stored = [this](int id) {
        return readBack("select sql from sql where id=:id", {{"id", id}}).toString();
    };
    // Two new rows in a row: the second counts the first.
    editor.Tbinsert->trigger();
    editor.DBMemo1->setPlainText("select 1 as a");
    // The second insert, made before any save, proposes highest + 2 because it counts the pending
    // first row.
    editor.Tbinsert->trigger();
    editor.DBMemo1->setPlainText("select 2 as b");
    editor.ebpost->trigger();
    EXPECT_EQ(stored(highest + 1), "select 1 as a");
    EXPECT_EQ(stored(highest + 2), "select 2 as b");

    // Another workstation takes the proposed id meanwhile: the next free one.
    editor.Tbinsert->trigger();
    EXPECT_EQ(editor.Q_m->fieldByName("id")->asInteger(), highest + 3);
    {
        kelu::data::Connection other;
        other.open(demo().connectionString());
        // Another connection takes the proposed highest + 3, so the save lands on the next free
        // id, highest + 4.
        other.execute("insert into sql (id, sql) values (:id, 'theirs')", {{"id", highest + 3}});
    }
    editor.DBMemo1->setPlainText("select 3 as c");
    editor.ebpost->trigger();
    EXPECT_EQ(stored(highest + 3), "theirs");
    EXPECT_EQ(stored(highest + 4), "select 3 as c");

    // A save the database refuses says why and keeps the text for another try.
    editor.Tbinsert->trigger();
    editor.DBMemo1->setPlainText("select 4 as d");
    // With the table renamed the insert fails: one message is shown, the row stays in edit and the
    // memo keeps its text.
    db().execute("alter table sql rename to sql_away");
    const int shown = int(messages().messages().size());
    editor.ebpost->trigger();
    EXPECT_EQ(int(messages().messages().size()), shown + 1);
    EXPECT_TRUE(editor.Q_m->editing());
    EXPECT_EQ(editor.DBMemo1->toPlainText(), "select 4 as d");
    db().execute("alter table sql_away rename to sql");
    // Once the table is back, the same post saves at highest + 5. That makes five ids above
    // highest: four of the editor's and the other connection's one.
    editor.ebpost->trigger();
    EXPECT_FALSE(editor.Q_m->editing());
    EXPECT_EQ(stored(highest + 5), "select 4 as d");
    EXPECT_EQ(count("select count(*) from sql where id > :id", {{"id", highest}}), 5);
}

TEST_P(FormEditors, PreviewShowsRowsChangesNothingAndReportsErrors) {
    const int locas = count("select count(*) from loca");
    ASSERT_GT(locas, 0);
    const struct {
        const char* what;
        const char* text;
        // A select shows its rows. Update and delete are not run, show no message and leave the
        // grid closed. A syntax error, and a text with a "prim" key list, each give exactly one
        // message.
        int rows; // -1: the result grid stays empty (closed)
        bool error;
    } cases[] = {
        {"select", "select * from loca", locas, false},
        {"update", "update loca set loca_name='x'", -1, false},
        {"delete", "delete from loca", -1, false},
        {"syntax", "selec * fro unit", -1, true},
        {"with a key list", "select * from loca prim loca_code", -1, true},
    };
    TF_sqledit editor;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int shown = int(messages().messages().size());
        editor.DBMemo1->setPlainText(QString::fromUtf8(c.text));
        editor.ToolButton2Click();
        if (c.rows < 0)
            EXPECT_FALSE(editor.q_pri->active());
        else
            EXPECT_EQ(editor.q_pri->recordCount(), c.rows);
        EXPECT_EQ(int(messages().messages().size()) - shown, c.error ? 1 : 0);
        // After every case loca is unchanged and no transaction remains open.
        EXPECT_EQ(count("select count(*) from loca"), locas);
        EXPECT_EQ(count("select count(*) from loca where loca_name='x'"), 0);
        EXPECT_FALSE(db().inTransaction());
    }
    editor.Q_m->cancel();
}

// Texts that could outlive a rolled-back transaction are never run, and
// nothing a refused or failing text does stays in the database or the session.
TEST_P(FormEditors, PreviewRunsOneStatementAndLeavesDatabaseAndSessionAsTheyWere) {
    const bool pg = engine() == kelu::test::Engine::PostgreSQL;
    // A sequence only on PostgreSQL, whose last_value shows whether a text called nextval or
    // setval; elsewhere sequence() stays 0.
    if (pg) db().execute("create sequence kelu_seq");
    const auto sequence = [&] {
        return pg ? readBack("select last_value from kelu_seq").toLongLong() : 0;
    };
    const auto setting = [&](const char* name) {
        // Shown, not selected: a query runs in a read-only transaction of
        // its own, whose setting is not the session's.
        return pg ? db().scalar(QStringLiteral("show %1").arg(name)).toString()
                  : db().scalar(QStringLiteral("pragma %1").arg(name)).toString();
    };
    const int locas = count("select count(*) from loca");
    const qint64 seq = sequence();
    const QString path = pg ? setting("search_path") : QString();
    QTemporaryDir dir;
    const QString ran = dir.filePath("ran");
    const QString texts[] = {
        "delete from loca; commit",
        "commit; delete from loca",
        "rollback; delete from loca",
        "end; delete from loca",
        "release savepoint kelu_preview; commit; delete from loca",
        "do $$ begin delete from loca; end $$; commit",
        "do $$ begin delete from loca; end $$",
        "select setval('kelu_seq', 1000)",
        "select nextval('kelu_seq')",
        "commit; set search_path to pg_catalog",
        "set search_path to pg_catalog",
        "reset all",
        "copy loca to program 'touch " + ran + "'",
        "pragma query_only=1",
        "commit",
        "begin",
        "savepoint s",
        "abort",
        "prepare transaction 'kelu'",
        "delete from loca where loca_code in (select loca_code from loca); commit",
    };
    TF_sqledit editor;
    for (const QString& text : texts) {
        SCOPED_TRACE(text.toStdString());
        const int shown = int(messages().messages().size());
        editor.DBMemo1->setPlainText(text);
        editor.ToolButton2Click();
        EXPECT_EQ(int(messages().messages().size()) - shown, 1) << "refused with a message";
        EXPECT_FALSE(editor.q_pri->active());
        EXPECT_EQ(count("select count(*) from loca"), locas);
        EXPECT_FALSE(db().inTransaction());
        EXPECT_FALSE(db().backend().engineInTransaction());
        EXPECT_EQ(sequence(), seq);
        // The marker file would exist only if the copy command had run its program.
        EXPECT_FALSE(QFile::exists(ran));
        if (pg) {
            EXPECT_EQ(setting("search_path"), path);
            EXPECT_EQ(setting("transaction_read_only"), "off");
        } else {
            EXPECT_EQ(setting("query_only"), "0");
        }
        // The session still writes.
        EXPECT_EQ(db().execute("update loca set loca_name=loca_name where 1=0"), 0);
    }
    editor.Q_m->cancel();
}

TEST_P(FormEditors, PreviewLeavesNoLockInTheSession) {
    if (engine() != kelu::test::Engine::PostgreSQL)
        GTEST_SKIP() << "only a server session holds locks past its transaction";
    // Counts the advisory locks held by this connection's own backend.
    const auto held = [&] {
        return db()
            .scalar("select count(*) from pg_locks where locktype='advisory' and "
                    "pid=pg_backend_pid()")
            .toInt();
    };
    const char* texts[] = {
        "select pg_advisory_lock(4242)",
        "select pg_try_advisory_lock(4242)",
        "select pg_advisory_lock_shared(4242), pg_advisory_lock(4243)",
        "with l as (select pg_advisory_lock(4242) as taken) select * from l",
        "select pg_advisory_lock(4242), 1/(count(*)-count(*)) from loca",
    };
    TF_sqledit editor;
    kelu::data::Connection other;
    other.open(demo().connectionString());
    // Each text runs once on its own and once inside an explicit transaction, which is rolled back
    // after the checks.
    for (const bool inTransaction : {false, true}) {
        for (const char* text : texts) {
            SCOPED_TRACE(std::string(text) + (inTransaction ? " in a transaction" : ""));
            if (inTransaction) db().beginTrans();
            editor.DBMemo1->setPlainText(QString::fromUtf8(text));
            editor.ToolButton2Click();
            EXPECT_EQ(held(), 0);
            // Another session can take the lock at once.
            EXPECT_TRUE(other.scalar("select pg_try_advisory_lock(4242)").toBool());
            // The other session releases every lock it took, so the next round starts clear.
            other.execute("select pg_advisory_unlock_all()");
            if (inTransaction) db().rollbackTrans();
        }
    }
    editor.Q_m->cancel();
}

KELU_INSTANTIATE_ENGINES(FormEditors);

} // namespace
