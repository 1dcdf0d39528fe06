#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/controls/TWkdbmemo.h"
#include "manage/form/TF_sqlbrow.h"
#include "manage/form/TF_sqledit.h"
#include "manage/form/Tf_form.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "tests/manage/ManageFixture.h"

#include <QKeyEvent>
#include <QTableView>
#include <QTest>

using namespace kelu::manage;
using kelu::data::DataSet;

namespace {

using FormEditors = kelu::test::ManageTest;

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
    EXPECT_EQ(editor.DBGrid1->pickList("type"), Tf_form::kFormTypes);
    EXPECT_EQ(Tf_form::kFormTypes.size(), 18);
    EXPECT_EQ(Tf_form::kControlNames.size(), 42);
    // The grids show the labelled fields only.
    EXPECT_LT(editor.Wkdbgrid->dataModel()->columnOfField("tag"), 0);
    EXPECT_LT(editor.DBGrid1->dataModel()->columnOfField("name"), 0);
    EXPECT_EQ(editor.Wkdbgrid->dataModel()->headerData(0, Qt::Horizontal).toString(),
              QStringLiteral("父件名稱"));
    ASSERT_TRUE(editor.q_m->locate("name", "item"));
    const int before = count("select count(*) from form where name='fitem'");
    ASSERT_EQ(editor.q_d->recordCount(), before);

    typeRow(*editor.q_d, "singinsert", "dbgm", 5);
    typeRow(*editor.q_d, "singinsert", "dbgm", 6);
    editor.tbcancelClick();
    EXPECT_EQ(editor.q_d->recordCount(), before);
    editor.ebpostClick();
    EXPECT_EQ(count("select count(*) from form"), count("select count(*) from form"));
    EXPECT_EQ(count("select count(*) from form where name='fitem'"), before);
    EXPECT_EQ(count("select count(*) from form where name='whatever'"), 0);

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

TEST_P(FormEditors, TheSqlPickerWorksOnlyBetweenEditAndSave) {
    Tf_form editor;
    ASSERT_TRUE(editor.q_m->locate("name", "customer"));
    editor.q_d->first();
    messages().expectDialog([](QDialog& dialog) {
        auto& picker = dynamic_cast<TF_sqlbrow&>(dialog);
        picker.q_sql->locate("id", 104);
        return int(QDialog::Accepted);
    });
    editor.dbgdEditButtonClick();
    EXPECT_EQ(editor.q_d->fieldByName("sqlid")->asInteger(), 104);
    editor.ebpostClick();
    EXPECT_EQ(count("select count(*) from form where name='fcustomer' and sqlid=104"), 1);

    editor.dbgdEditButtonClick(); // closed: no picker shows
    EXPECT_EQ(messages().messages().size(), 1);
    editor.TbeditClick();
    messages().expectDialogResult(QDialog::Rejected);
    editor.dbgdEditButtonClick();
    EXPECT_EQ(messages().messages().size(), 2);
}

TEST_P(FormEditors, ANewSqlTextTakesTheIdAfterTheHighestAndIsWrittenAtOnce) {
    {
        TF_sqledit editor;
        const int highest = readBack("select max(id) from sql").toInt();
        editor.TbinsertClick();
        EXPECT_EQ(editor.Q_m->fieldByName("id")->asInteger(), highest + 1);
        editor.DBMemo1->setPlainText("select * from loca");
        editor.ebpostClick();
        EXPECT_EQ(readBack("select sql from sql where id=:id", {{"id", highest + 1}}).toString(),
                  "select * from loca");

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
    EXPECT_EQ(editor.Q_m->fieldByName("id")->asInteger(), 1);
}

TEST_P(FormEditors, PreviewShowsRowsChangesNothingAndReportsErrors) {
    const int locas = count("select count(*) from loca");
    ASSERT_GT(locas, 0);
    const struct {
        const char* what;
        const char* text;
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
        EXPECT_EQ(count("select count(*) from loca"), locas);
        EXPECT_EQ(count("select count(*) from loca where loca_name='x'"), 0);
        EXPECT_FALSE(db().inTransaction());
    }
    editor.Q_m->cancel();
}

KELU_INSTANTIATE_ENGINES(FormEditors);

} // namespace
