/*
 * Tests for the field caption editor Tf_field over the purchase-order-line dataset from
 * PoLinesTest. Each test opens the editor with OpenDefinition, changes rows of its q_field
 * dataset, and then checks the stored Sysfont rows, the live grid, or a freshly opened dataset.
 * Button2Click (replace) is what writes rows; closing with Button1 keeps nothing that was not
 * replaced. Full edit, through EnableFullEdit or the editFieldCaptions hook, unlocks caption and
 * read-only editing and row deletion. Restricted mode leaves only the widths editable.
 */
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/screens/fields/Tf_field.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "tests/client/screens/fields/FieldsFixture.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>

using namespace kelu::client;
using kelu::data::DataSet;

namespace {

// Adds helpers that count stored caption rows and change one q_field row found by field name.
class FieldCaptionsTest : public kelu::test::PoLinesTest {
protected:
    // The po lines under a screen name that has no caption rows yet.
    std::unique_ptr<TWkADOQuery> unlabelled() {
        // Keeps the statement and sql id 151 of poLines() and changes only the screen and table
        // names, so the editor finds no stored rows and has to seed them.
        auto q = poLines();
        q->setFontName("fnew");
        q->setTableName("q_n");
        return q;
    }
    // Counts by formname alone, so rows stored under any table name for that screen are counted.
    int storedRows(const QString& form) {
        return scalar("select count(*) from Sysfont where formname=:f", {{"f", form}}).toInt();
    }
    // Matches the field name regardless of letter case; returns false when no row has it, which
    // leaves the cursor where the caller should not edit.
    static bool seek(DataSet& rows, const QString& field) {
        return rows.locate("fieldname", field, kelu::data::LocateCaseInsensitive);
    }
    // ASSERT_TRUE in this void helper returns only from the helper, and the test goes on. Each
    // change is posted at once, before the next seek moves the cursor.
    static void set(DataSet& rows, const QString& field, const char* column, const QVariant& v) {
        ASSERT_TRUE(seek(rows, field)) << field.toStdString();
        rows.edit();
        rows.fieldByName(column)->setValue(v);
        rows.post();
    }
};

// With no stored rows, the editor seeds one row per query field, borrowing a caption that another
// screen gives the field. Nothing is written when the editor closes; replace writes every row with
// its changes.
TEST_P(FieldCaptionsTest, MissingRowsAreSeededAndWrittenOnlyByReplace) {
    auto q = unlabelled();
    q->open();
    {
        Tf_field editor;
        editor.OpenDefinition(*q);
        DataSet& rows = *editor.q_field;
        // One row per column of kStatement, so six rows here.
        EXPECT_EQ(rows.recordCount(), q->fieldCount());
        ASSERT_TRUE(seek(rows, "qty"));
        EXPECT_EQ(rows.fieldByName("fieldcaption")->asString(), QStringLiteral("數量"))
            << "a caption another screen gives the field";
        // The seeded width is the query field's own display width.
        EXPECT_EQ(rows.fieldByName("VisibleWidth")->asInteger(),
                  q->fieldByName("qty")->displayWidth());
        // This read-only change is thrown away when Button1Click closes the editor, so the count
        // below stays 0.
        editor.cbreadonly->click();
        editor.Button1Click();
    }
    EXPECT_EQ(storedRows("fnew"), 0) << "closing drops what was not replaced";

    // A second editor over the same query seeds the rows again, because the first one stored
    // nothing.
    Tf_field editor;
    editor.OpenDefinition(*q);
    editor.cbreadonly->click(); // ALL READONLY
    editor.Button2Click();
    EXPECT_EQ(storedRows("fnew"), q->fieldCount());
    // Each stored row carries the new table name and the read-only flag set by the toggle, so this
    // count equals the number of fields.
    EXPECT_EQ(scalar("select count(*) from Sysfont where formname='fnew' and tablename='q_n' and "
                     "readonly='Y'")
                  .toInt(),
              q->fieldCount());
    // The SQL pane starts with the sql id and then the statement. Only the start is checked.
    EXPECT_TRUE(editor.MmSql->toPlainText().startsWith("SqlId:\n151\nSql:\nselect po_no"));
}

// Through the editFieldCaptions hook in full edit: preview applies a caption, a hidden column and
// a read-only flag to the live grid and query. Replace then stores them, so a new dataset opened
// later reads them back.
TEST_P(FieldCaptionsTest, CaptionEditsHiddenAndReadOnlyFieldsReachTheGridAndTheNextOpening) {
    auto q = poLines();
    q->open();
    kelu::data::DataSource source;
    source.setDataSet(q.get());
    TWkdbgrid grid;
    grid.setDataSource(&source);
    // A field the grid's data model has no column for gives an empty title; that is how the hidden
    // price column is checked below.
    auto title = [&grid](const char* field) {
        const int column = grid.dataModel()->columnOfField(field);
        return column < 0 ? QString() : grid.model()->headerData(column, Qt::Horizontal).toString();
    };
    ASSERT_EQ(title("qty"), QStringLiteral("數量"));

    // The callback runs when the hook shows the editor as a modal dialog, and its return value is
    // the dialog's result.
    messages_->expectDialog([&](QDialog& d) {
        auto& editor = static_cast<Tf_field&>(d);
        EXPECT_TRUE(editor.fullEdit());
        DataSet& rows = *editor.q_field;
        set(rows, "qty", "fieldcaption", QStringLiteral("訂購數量"));
        set(rows, "price", "visible", "Y");
        set(rows, "item_code", "readonly", "y");
        // Preview changes the open query and its grid before anything is stored. A visible value
        // of "Y" makes the price column disappear, and a lower-case "y" still sets read-only.
        editor.BitBtn1->click(); // preview
        EXPECT_EQ(title("qty"), QStringLiteral("訂購數量"));
        EXPECT_EQ(title("price"), QString()) << "hidden";
        EXPECT_TRUE(q->fieldByName("item_code")->readOnly());
        // Replace stores the edited rows, and Button1 then closes the dialog.
        editor.Button2->click(); // replace
        editor.Button1->click();
        return d.result();
    });
    clientHooks().editFieldCaptions(*q, true);

    // A new query under the same screen name reads only what replace stored.
    auto again = poLines();
    again->open();
    EXPECT_EQ(again->fieldByName("qty")->displayLabel(), QStringLiteral("訂購數量"));
    EXPECT_FALSE(again->fieldByName("price")->visible());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

// Runs the editor twice, restricted and then full. Only VisibleWidth gets a cell editor in both
// modes. Ctrl+Delete asks a question and removes the current row only in full mode, and Esc never
// closes the editor.
TEST_P(FieldCaptionsTest, RestrictedModeEditsOnlyWidthsAndSwallowsCtrlDelete) {
    auto q = poLines();
    q->open();
    for (const bool full : {false, true}) {
        SCOPED_TRACE(full ? "full" : "restricted");
        Tf_field editor;
        // In the full pass, full edit is switched on before OpenDefinition.
        if (full) editor.EnableFullEdit();
        editor.OpenDefinition(*q);
        editor.show();
        DataSet& rows = *editor.q_field;
        const int count = rows.recordCount();
        ASSERT_GT(count, 0);
        auto* model = static_cast<kelu::data::DataSetModel*>(editor.DBGrid1->model());
        // Asks the grid delegate for an editor on row 0 of the column. A null widget means the
        // column cannot be edited. The widget is deleted at once, because only whether one was
        // made matters.
        auto editorFor = [&](const char* field) {
            const QModelIndex index = model->index(0, model->columnOfField(field));
            QWidget* w = editor.DBGrid1->itemDelegate()->createEditor(
                editor.DBGrid1->viewport(), QStyleOptionViewItem(), index);
            const bool made = w != nullptr;
            delete w;
            return made;
        };
        EXPECT_TRUE(editorFor("VisibleWidth"));
        EXPECT_EQ(editorFor("fieldcaption"), full);
        EXPECT_EQ(editorFor("readonly"), full);

        // The delete question is answered yes ahead of time. The restricted pass queues nothing,
        // so a question there would show up as unexpected.
        if (full) messages_->expectQuestion(true);
        const int asked = int(messages_->messages().size());
        QTest::keyClick(editor.DBGrid1, Qt::Key_Delete, Qt::ControlModifier);
        // One more message in full mode, for the delete question, and none in restricted mode.
        EXPECT_EQ(messages_->messages().size(), asked + (full ? 1 : 0));
        EXPECT_EQ(rows.recordCount(), full ? count - 1 : count);

        // Esc is sent to the editor window itself, not to its grid.
        QTest::keyClick(&editor, Qt::Key_Escape);
        EXPECT_TRUE(editor.isVisible()) << "Esc does not close the editor";
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
    // No queued answer is left over, so the full pass's question was really asked.
    EXPECT_EQ(messages_->pending(), 0);
}

// A 36-character field name with a 50-character stored caption: the name column must fit the whole
// name, and no column may go past 320 pixels.
TEST_P(FieldCaptionsTest, TheNameColumnShowsWholeNamesAndNoColumnGrowsPastALimit) {
    // Stores a caption of fifty copies of one character for the long field under the new screen
    // name, so the caption column has long text to size to.
    db().execute("insert into Sysfont (formname,tablename,fieldname,fieldcaption) values "
                 "('fnew','q_n','purchase_order_number_of_the_supplier',:c)",
                 {{"c", QString(QChar(0x9577)).repeated(50)}});
    auto q = unlabelled();
    q->setCommandText("select po_no as purchase_order_number_of_the_supplier from podetail");
    q->open();
    Tf_field editor;
    editor.OpenDefinition(*q);
    editor.show();
    QTableView& grid = *editor.DBGrid1;
    int nameColumn = -1;
    // The name column is found by its header text, not by its position.
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        if (grid.model()->headerData(c, Qt::Horizontal).toString() == QStringLiteral("字段名稱"))
            nameColumn = c;
    ASSERT_GE(nameColumn, 0);
    // Compared with the name's width in the grid's own font.
    EXPECT_GT(grid.columnWidth(nameColumn),
              QFontMetrics(grid.font()).horizontalAdvance("purchase_order_number_of_the_supplier"));
    for (int c = 0; c < grid.model()->columnCount(); ++c)
        EXPECT_LE(grid.columnWidth(c), 320) << c;
}

KELU_INSTANTIATE_ENGINES(FieldCaptionsTest);

} // namespace
