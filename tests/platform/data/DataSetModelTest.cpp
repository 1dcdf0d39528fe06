/*
 * Drives DataSetModel over a DataSet on SQLite. Columns come from visible fields under their
 * display labels, and the model's current row and the dataset cursor follow each other. Edits
 * through setData go into the dataset, and large results arrive through fetchMore. A record being
 * inserted or appended is shown as a row before it is posted. setDataSet is called before open,
 * and refreshColumns is called after field properties change. The last test checks when
 * dataChanged is sent for a row being typed in.
 */
#include "platform/data/DataSetModel.h"

#include "platform/data/DataSet.h"
#include "tests/platform/data/Fixtures.h"
#include "tests/support/TestDatabase.h"

using namespace kelu::data;
using namespace kelu::test;

TEST(DataSetModel, ShowsVisibleFieldsUnderTheirLabelsAndFollowsTheCursor) {
    TestDatabase tdb(Engine::SQLite);
    auto& db = tdb.connection();
    createItems(db, 3);
    db.execute("create table big (id integer primary key)");
    // A recursive query inserts ids 1 to 3000 in one statement.
    db.execute("insert into big with recursive n(i) as (select 1 union all select i + 1 from n "
               "where i < 3000) select i from n");
    DataSet ds;
    ds.setConnection(&db);
    ds.setCommandText("select item_code, item_name, qty from item order by item_code");
    DataSetModel model;
    model.setDataSet(&ds);
    ds.open();
    ds.fieldByName("item_name")->setDisplayLabel("品名");
    ds.fieldByName("qty")->setVisible(false);
    // Hiding qty leaves two columns, and the display label replaces item_name as the header of
    // column 1.
    model.refreshColumns();
    ASSERT_EQ(model.columnCount(), 2);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "品名");
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "A003");

    int reported = -1;
    QObject::connect(&model, &DataSetModel::currentRowChanged, [&](int r) { reported = r; });
    ds.last();
    // ds.last moves to the third of three records, reported as model row 2.
    EXPECT_EQ(reported, 2);
    model.setCurrentRow(0);
    EXPECT_EQ(ds.fieldValue("item_code"), "A001");

    ASSERT_TRUE(model.setData(model.index(0, 1), "typed"));
    // Editing through the model puts the dataset in Edit, and the model shows the typed value
    // before any post.
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(model.data(model.index(0, 1)).toString(), "typed");
    ds.cancel();

    ds.close();
    ds.setCommandText("select * from big order by id");
    ds.open();
    // Open reads only part of the 3000 rows; fetchMore reads more until canFetchMore reports none
    // left.
    EXPECT_LT(model.rowCount(), 3000);
    while (model.canFetchMore({}))
        model.fetchMore({});
    EXPECT_EQ(model.rowCount(), 3000);
    EXPECT_EQ(model.data(model.index(2999, 0)).toString(), "3000");
}

TEST(DataSetModel, ShowsTheRecordBeingInsertedBeforeItIsPosted) {
    TestDatabase tdb(Engine::SQLite);
    createItems(tdb.connection(), 3);
    DataSet ds;
    ds.setConnection(&tdb.connection());
    ds.setCommandText("select item_code, item_name from item order by item_code");
    DataSetModel model;
    model.setDataSet(&ds);
    ds.open();
    // RecNo is 1-based, so record 2 is A002 at model row 1. insert places the new record there and
    // pushes A002 down to row 2.
    ds.setRecNo(2);
    ds.insert();
    ASSERT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.currentRow(), 1);
    ASSERT_TRUE(model.setData(model.index(1, 0), "N01"));
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "N01");
    EXPECT_EQ(model.data(model.index(2, 0)).toString(), "A002");
    ds.cancel();
    // Cancel removes the new row, and A002 is back at row 1.
    EXPECT_EQ(model.rowCount(), 3);
    EXPECT_EQ(model.data(model.index(1, 0)).toString(), "A002");

    ds.append();
    // Append adds the new record after the three existing ones, at row 3.
    EXPECT_EQ(model.currentRow(), 3);
    ASSERT_TRUE(model.setData(model.index(3, 0), "Z99"));
    model.setCurrentRow(0); // leaving the new record posts it
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.fieldValue("item_code"), "A001");
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), "Z99");
    // The appended record was posted, so one change waits to be saved.
    EXPECT_EQ(ds.pendingCount(), 1);
}

TEST(DataSetModel, ALineAddedAndFilledBeforeTheEventLoopRunsIsNotToldFieldByField) {
    ensureCoreApplication();
    TestDatabase tdb(Engine::SQLite);
    createItems(tdb.connection(), 3);
    DataSet ds;
    ds.setConnection(&tdb.connection());
    ds.setCommandText("select item_code, item_name, qty from item order by item_code");
    DataSetModel model;
    model.setDataSet(&ds);
    ds.open();
    std::vector<int> told; // rows, one per dataChanged
    // Each dataChanged must span one whole row, up to its last column.
    QObject::connect(&model, &QAbstractItemModel::dataChanged,
                     [&](const QModelIndex& from, const QModelIndex& to) {
                         EXPECT_EQ(from.row(), to.row());
                         EXPECT_EQ(to.column(), model.columnCount() - 1);
                         told.push_back(from.row());
                     });
    auto typeLine = [&](const QString& code) {
        ds.append();
        ds.fieldByName("item_code")->setValue(code);
        ds.fieldByName("qty")->setValue(2);
    };

    // No view has painted the new row yet: it reads the values when it does.
    typeLine("N01");
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), "N01");
    ds.post();
    typeLine("N02");
    // Neither N01 nor N02 was told, because both were filled before the event loop ran.
    EXPECT_TRUE(told.empty());
    ds.cancel();
    told.clear(); // the record the cursor returns to
    EXPECT_EQ(model.rowCount(), 4);
    EXPECT_EQ(model.data(model.index(3, 0)).toString(), "N01");

    // Once the event loop ran the row may be painted, or an editor opened in it.
    typeLine("N03");
    QCoreApplication::processEvents();
    ds.fieldByName("item_name")->setValue("typed");
    // After the event loop has run, a value set in the new row is told. N01 sits at row 3, so the
    // appended N03 is row 4.
    EXPECT_EQ(told, std::vector<int>{4});
    ds.post();
    // Posting tells the row once more.
    EXPECT_EQ(told, (std::vector<int>{4, 4}));
    ds.setValueAt(0, 2, 7);
    // setValueAt on row 0 tells row 0, even though the cursor is elsewhere.
    EXPECT_EQ(told.back(), 0);
    EXPECT_EQ(model.data(model.index(4, 1)).toString(), "typed");
}
