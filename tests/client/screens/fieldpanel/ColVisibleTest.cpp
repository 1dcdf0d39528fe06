/*
 * Checks the column-visibility picker. TcolPop builds one checkbox per field of a dataset, and
 * Tf_colvisible stores those choices per form and user in SysDbColVisible. On OK it applies them
 * to a grid's columns, and as a preview it applies them to the dataset's fields. Fields that share
 * a name get distinct names from DistinctFieldNames, and the stored rows use those names so
 * ApplyColumnVisibility can restore each column on a fresh grid.
 */
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/fieldpanel/TcolPop.h"
#include "client/screens/fieldpanel/Tf_colvisible.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QCheckBox>

using namespace kelu::client;
using kelu::data::DataSet;
using kelu::data::DataSource;

namespace {

class ColVisibleTest : public kelu::test::ScreenTest {
protected:
    // A dataset of n numbered columns c0, c1, ...
    void openColumns(DataSet& ds, int n) {
        // For n = 3 the statement becomes "select 0 as c0,1 as c1,2 as c2 from SysInf".
        QStringList cols;
        for (int i = 0; i < n; ++i)
            cols << QString::number(i) + " as c" + QString::number(i);
        ds.setConnection(&db());
        ds.setCommandText("select " + cols.join(',') + " from SysInf");
        ds.open();
    }
    QStringList storedRows(const QString& formName) {
        DataSet q;
        q.setConnection(&db());
        q.setCommandText("select fieldname,visible from SysDbColVisible where formname=:f and "
                         "usercode='admin' order by fieldname");
        q.setParamValue("f", formName);
        q.open();
        QStringList rows;
        for (q.first(); !q.eof(); q.next())
            rows << q.field(0)->asString().trimmed() + '=' + q.field(1)->asString().trimmed();
        return rows;
    }
};

TEST_P(ColVisibleTest, BoxesStandInColumnsOfThirteenNamedAfterTheirFields) {
    DataSet thirteen, fourteen;
    openColumns(thirteen, 13);
    openColumns(fourteen, 14);
    thirteen.field(2)->setVisible(false);
    TcolPop pop;
    pop.SetDataSet(&thirteen);
    ASSERT_EQ(pop.checkBoxes().size(), 13);
    // Boxes step down 17 pixels from (5, 2), 13 to a column, so c12 sits at y 206 and a single
    // column makes the popup 120 wide and 224 high.
    EXPECT_EQ(pop.checkBox("c12")->pos(), QPoint(5, 12 * 17 + 2));
    EXPECT_EQ(pop.size(), QSize(120, 17 * 13 + 3));
    QCheckBox* hidden = pop.checkBox("c2");
    EXPECT_FALSE(hidden->isChecked());
    // A field that is already hidden gets a clear, disabled box.
    EXPECT_FALSE(hidden->isEnabled());

    // A fourteenth field starts a second column 100 pixels to the right, so c13 sits at (105, 2),
    // the width grows to 220 and the height to 17*14+3.
    pop.SetDataSet(&fourteen);
    ASSERT_EQ(pop.checkBoxes().size(), 14);
    EXPECT_EQ(pop.checkBox("c13")->pos(), QPoint(105, 2));
    EXPECT_EQ(pop.size(), QSize(220, 241));
}

TEST_P(ColVisibleTest, DefaultsAreStoredOncePerFieldAndUpdatedAfterwards) {
    DataSet ds;
    openColumns(ds, 3);
    ds.field(0)->setVisible(false);
    Tf_colvisible dialog;
    dialog.colPop->SetDataSet(&ds);
    dialog.SetFormName("ftest");
    dialog.BitBtn3Click(); // select all leaves the hidden field clear
    // BitBtn5 stores the current boxes as the form's defaults, one row per field.
    dialog.BitBtn5Click();
    EXPECT_EQ(storedRows("ftest"), (QStringList{"c0=N", "c1=Y", "c2=Y"}));

    DataSet wider;
    openColumns(wider, 4);
    // A wider dataset on the same form updates the three existing rows and adds c3 without
    // repeating any row. c0 becomes Y because this dataset shows it.
    dialog.colPop->SetDataSet(&wider);
    dialog.colPop->checkBox("c1")->setChecked(false);
    dialog.BitBtn5Click();
    EXPECT_EQ(storedRows("ftest"), (QStringList{"c0=Y", "c1=N", "c2=Y", "c3=Y"}));
}

TEST_P(ColVisibleTest, DefaultsSavedAgainOnFixedWidthKeysUpdateTheirRows) {
    // The keys as fixed-width columns, which a server may hand back padded.
    for (const bool keyed : {true, false}) {
        SCOPED_TRACE(keyed ? "primary key" : "no key");
        // The table is recreated with char keys, once with a primary key and once without. Saving
        // again must update the padded rows: with the key a second insert would throw, and without
        // it storedRows would list repeats.
        db().execute("drop table SysDbColVisible");
        db().execute(QStringLiteral("create table SysDbColVisible (formname char(30) not null, "
                                    "usercode char(10) not null, fieldname varchar(60) not null, "
                                    "visible varchar(2)%1)")
                         .arg(keyed ? ", primary key (formname, usercode, fieldname)" : ""));
        DataSet ds;
        openColumns(ds, 3);
        Tf_colvisible dialog;
        dialog.colPop->SetDataSet(&ds);
        dialog.SetFormName("ftest");
        dialog.BitBtn5Click();
        dialog.colPop->checkBox("c1")->setChecked(false);
        ASSERT_NO_THROW(dialog.BitBtn5Click());
        dialog.colPop->checkBox("c2")->setChecked(false);
        ASSERT_NO_THROW(dialog.BitBtn5Click());
        EXPECT_EQ(storedRows("ftest"), (QStringList{"c0=Y", "c1=N", "c2=N"}));
    }
    // Neither pass may raise any message.
    EXPECT_TRUE(messages_->texts().isEmpty());
}

TEST_P(ColVisibleTest, PreviewChangesFieldsAndOkChangesColumnsByTheirOwnField) {
    DataSet ds;
    openColumns(ds, 4);
    ds.field(0)->setVisible(false);
    DataSource source(&ds);
    TWkdbgrid grid;
    grid.setDataSource(&source);
    // The hidden field c0 has no grid column, so c1 comes first.
    ASSERT_EQ(FindColumnIndex(&grid, "c1"), 0);

    {
        Tf_colvisible dialog;
        dialog.colPop->SetDbGrid(&grid);
        dialog.colPop->SetDataSet(&ds);
        messages_->expectDialog([&](QDialog&) {
            dialog.colPop->checkBox("c2")->setChecked(false);
            // BitBtn1 is OK: it hides grid columns by their own fields and leaves the fields'
            // visibility alone.
            dialog.BitBtn1Click();
            return QDialog::Accepted;
        });
        // runDialog goes through the message service, so the handler above runs while the dialog
        // is open.
        EXPECT_EQ(kelu::MessageService::instance().runDialog(dialog), QDialog::Accepted);
    }
    EXPECT_FALSE(grid.isColumnHidden(FindColumnIndex(&grid, "c1")));
    EXPECT_TRUE(grid.isColumnHidden(FindColumnIndex(&grid, "c2")));
    EXPECT_TRUE(ds.field(2)->visible()); // OK sets columns, not fields

    {
        Tf_colvisible dialog;
        dialog.colPop->SetDbGrid(&grid);
        dialog.colPop->SetDataSet(&ds);
        dialog.colPop->checkBox("c3")->setChecked(false);
        // BitBtn6 previews by setting field visibility. The closing BitBtn2 does not undo the
        // preview, and the grid drops c3's column.
        dialog.BitBtn6Click();
        dialog.BitBtn2Click();
    }
    EXPECT_FALSE(ds.field(3)->visible()); // the preview stays after closing
    EXPECT_EQ(FindColumnIndex(&grid, "c3"), -1);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ColVisibleTest, ColumnsNamedAlikeAreSetAndStoredEachUnderItsOwnName) {
    // A master/detail join shows the master's and the detail's remarks.
    db().execute(QStringLiteral("create table cm (no int primary key, 備註 varchar(20))"));
    db().execute(QStringLiteral("create table cd (no int, line int, 備註 varchar(20))"));
    db().execute(QStringLiteral("insert into cm values (1, 'm')"));
    db().execute(QStringLiteral("insert into cd values (1, 1, 'd')"));
    auto openJoin = [&](DataSet& ds) {
        ds.setConnection(&db());
        ds.setCommandText(
            QStringLiteral("select m.no, m.備註, d.line, d.備註 from cm m join cd d on d.no=m.no"));
        ds.open();
    };
    // The master's remark keeps its name. The detail's gets the suffix _1 as its box's object
    // name, while the box text stays 備註.
    const QString master = QStringLiteral("備註"), detail = QStringLiteral("備註_1");
    DataSet ds;
    openJoin(ds);
    DataSource source(&ds);
    TWkdbgrid grid;
    grid.setDataSource(&source);
    {
        Tf_colvisible dialog;
        dialog.colPop->SetDbGrid(&grid);
        dialog.colPop->SetDataSet(&ds);
        dialog.SetFormName("djoin");
        QCheckBox* detailBox = dialog.colPop->checkBoxes().value(3); // in field order
        ASSERT_TRUE(detailBox);
        EXPECT_EQ(detailBox->objectName(), detail);
        EXPECT_EQ(detailBox->text(), master);
        messages_->expectDialog([&](QDialog&) {
            detailBox->setChecked(false);
            // Storing must not throw even though two fields share a name.
            EXPECT_NO_THROW(dialog.BitBtn5Click());
            dialog.BitBtn1Click();
            return QDialog::Accepted;
        });
        kelu::MessageService::instance().runDialog(dialog);
    }
    EXPECT_FALSE(grid.isColumnHidden(1));
    EXPECT_TRUE(grid.isColumnHidden(3));
    // Rows come back ordered by field name, with each remark under its own name.
    EXPECT_EQ(storedRows("djoin"), (QStringList{"line=Y", "no=Y", master + "=Y", detail + "=N"}));

    // Read back onto a screen opened afresh.
    DataSet again;
    openJoin(again);
    DataSource againSource(&again);
    TWkdbgrid againGrid;
    againGrid.setDataSource(&againSource);
    // Reading the stored rows onto a new grid hides only the detail's column.
    ApplyColumnVisibility(&againGrid, "djoin");
    EXPECT_FALSE(againGrid.isColumnHidden(1));
    EXPECT_TRUE(againGrid.isColumnHidden(3));

    Tf_colvisible shown;
    shown.colPop->SetDbGrid(&againGrid);
    shown.colPop->SetDataSet(&again);
    messages_->expectDialog([&](QDialog&) {
        // Each box shows its own column.
        EXPECT_TRUE(shown.colPop->checkBoxes().value(1)->isChecked());
        EXPECT_FALSE(shown.colPop->checkBoxes().value(3)->isChecked());
        shown.BitBtn6Click(); // the preview hides the detail's field, not the master's
        shown.BitBtn2Click();
        return QDialog::Rejected;
    });
    kelu::MessageService::instance().runDialog(shown);
    EXPECT_TRUE(again.field(1)->visible());
    EXPECT_FALSE(again.field(3)->visible());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ColVisibleTest, ALaterFieldNamedAlikeTakesTheFirstSuffixNoFieldHas) {
    DataSet ds;
    ds.setConnection(&db());
    ds.setCommandText("select 1 as a, 2 as a, 3 as a_1, 4 as a from SysInf");
    ds.open();
    // A later duplicate takes the lowest suffix that no field in the whole set has. a_1 is already
    // the third field's name, so the second a becomes a_2 and the fourth a_3.
    EXPECT_EQ(DistinctFieldNames(ds), (QStringList{"a", "a_2", "a_1", "a_3"}));
}

KELU_INSTANTIATE_ENGINES(ColVisibleTest);

} // namespace
