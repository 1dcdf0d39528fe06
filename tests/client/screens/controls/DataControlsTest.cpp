/*
 * These tests cover the designed data controls. DesignHitTest is checked as a pure function that
 * maps a point and a control size to a hit code. The edit and the label are then checked to
 * consult it through nonClientHitTest only while their design flag is set. The tests also cover
 * the default colours of the data controls, and how TWkdbedit and TWkdbcheckBox read and write the
 * current record of a DataSet through a DataSource. The database cases run once for each engine
 * that KELU_INSTANTIATE_ENGINES sets up.
 */
#include "client/screens/controls/DesignHitTest.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkdbcheckBox.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/controls/TWkdbimage.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "tests/client/screens/ScreenFixture.h"
#include "tests/support/TestApplication.h"

#include <QTest>

using namespace kelu::client;
using kelu::data::DataSet;
using kelu::data::DataSetState;
using kelu::data::DataSource;

namespace {

// One case holds a point inside a control of the given size, the design flag, and the hit code
// expected back.
struct HitCase {
    QPoint at;
    QSize size;
    bool design;
    int expected;
};

class DesignHitTestCases : public testing::TestWithParam<HitCase> {};

TEST_P(DesignHitTestCases, AnswersByEdgeAndCorner) {
    const HitCase c = GetParam();
    // HTCLIENT goes in as the last argument. Every case with design off expects exactly this value
    // back.
    EXPECT_EQ(DesignHitTest(c.at, c.size, c.design, HTCLIENT), c.expected);
}

// These cases show a 5-pixel band at the edges. For a 100x40 control, (4,4) is a corner, but (5,5)
// is inside and moves the control. x=96 is on the right edge because 100-96=4. y=36 is on the
// bottom edge because 40-36=4. In the 8-wide case, x=4 is within the band of both sides, and the
// answer is the left one.
INSTANTIATE_TEST_SUITE_P(
    Rules, DesignHitTestCases,
    testing::Values(
        HitCase{{4, 4}, {100, 40}, true, HTTOPLEFT},
        HitCase{{5, 5}, {100, 40}, true, HTCAPTION}, // inside moves the control
        HitCase{{96, 2}, {100, 40}, true, HTTOPRIGHT},
        HitCase{{96, 36}, {100, 40}, true, HTBOTTOMRIGHT},
        HitCase{{2, 36}, {100, 40}, true, HTBOTTOMLEFT}, HitCase{{2, 20}, {100, 40}, true, HTLEFT},
        HitCase{{50, 2}, {100, 40}, true, HTTOP}, HitCase{{96, 20}, {100, 40}, true, HTRIGHT},
        HitCase{{50, 36}, {100, 40}, true, HTBOTTOM},
        // narrow: the left-hand rules come first
        HitCase{{4, 2}, {8, 40}, true, HTTOPLEFT}, HitCase{{50, 20}, {100, 40}, false, HTCLIENT},
        HitCase{{2, 2}, {100, 40}, false, HTCLIENT}));

TEST(DesignedControls, EditAnswersOnlyWithItsDesignFlagAndThenMovesByDragging) {
    kelu::test::application();
    QWidget host;
    host.resize(300, 200);
    // Both controls are children of host. The widget tree deletes them, so they are never deleted
    // by hand.
    auto* edit = new TWkdbedit(&host);
    edit->setGeometry(20, 20, 100, 30);
    auto* label = new TWkLabel(&host);
    label->setGeometry(20, 80, 100, 20);
    host.show();
    // nonClientHitTest takes global coordinates, so every point is mapped with mapToGlobal.
    const QPoint corner = edit->mapToGlobal(QPoint(2, 2));
    EXPECT_EQ(edit->nonClientHitTest(corner), HTCLIENT);
    EXPECT_EQ(label->nonClientHitTest(label->mapToGlobal(QPoint(2, 2))), HTCLIENT);

    edit->SetShowDesign(true);
    EXPECT_EQ(edit->nonClientHitTest(corner), HTTOPLEFT);
    EXPECT_EQ(edit->nonClientHitTest(edit->mapToGlobal(QPoint(50, 15))), HTCAPTION);
    // The press at (50,15) lands on HTCAPTION, so the drag moves the control. Moving by (10,10)
    // shifts it from (20,20) to (30,30).
    QTest::mousePress(edit, Qt::LeftButton, {}, QPoint(50, 15));
    QTest::mouseMove(edit, QPoint(60, 25));
    QTest::mouseRelease(edit, Qt::LeftButton, {}, QPoint(60, 25));
    EXPECT_EQ(edit->pos(), QPoint(30, 30));

    edit->SetShowDesign(false);
    EXPECT_EQ(edit->nonClientHitTest(edit->mapToGlobal(QPoint(50, 15))), HTCLIENT);
}

TEST(DesignedControls, DataControlsStartInInfoColourWithMoneyGreenForReadOnly) {
    kelu::test::application();
    TWkdbedit edit;
    TWkdbimage image;
    EXPECT_EQ(edit.color(), kColorInfoBk);
    // The edit and the image start with the same read-only colour value.
    EXPECT_EQ(edit.readOnlycolor(), 12639424);
    EXPECT_EQ(image.readonlycolor(), 12639424);
    edit.SetreadOnlycolor(255);
    EXPECT_EQ(edit.color(), kColorInfoBk); // storing it does not paint it
}

// The fixture provides db(). Each TEST_P below runs once per engine.
class DataControlTest : public kelu::test::ScreenTest {};

TEST_P(DataControlTest, TypingPutsTheRecordIntoEditAndTheTextIntoTheField) {
    DataSet items;
    items.setConnection(&db());
    items.setCommandText("select item_code,item_name,price from item order by item_code");
    items.open();
    DataSource source(&items);
    TWkdbedit name, price;
    name.setDataSource(&source);
    name.setDataField("item_name");
    price.setDataSource(&source);
    price.setDataField("price");
    // Binding alone shows the current record's field value, with no typing needed.
    EXPECT_EQ(name.text(), items.fieldByName("item_name")->asString());

    // selectAll makes the typed text replace the old value. The first key already puts the dataset
    // in Edit state, and the field holds the typed text.
    name.selectAll();
    QTest::keyClicks(&name, "Widget");
    EXPECT_EQ(items.state(), DataSetState::Edit);
    EXPECT_EQ(items.fieldByName("item_name")->asString(), "Widget");

    // Text a number field cannot take yet waits for the end of typing.
    price.selectAll();
    // "12." is not yet a complete number while typing. UpdateRecord still converts it to 12.0.
    // "abc" cannot be converted, so UpdateRecord throws DataError.
    QTest::keyClicks(&price, "12.");
    EXPECT_NO_THROW(price.UpdateRecord());
    EXPECT_DOUBLE_EQ(items.fieldByName("price")->asFloat(), 12.0);
    price.selectAll();
    QTest::keyClicks(&price, "abc");
    EXPECT_THROW(price.UpdateRecord(), kelu::data::DataError);

    // Cancel brings the old value back into the field, and the edit shows it again.
    items.cancel();
    EXPECT_NE(name.text(), "Widget");
    // An unknown field is rejected when it is bound, not later when the control reads it.
    EXPECT_THROW(name.setDataField("no_such_field"), kelu::data::DataError);
}

TEST_P(DataControlTest, AReadOnlyEditLeavesTheRecordAlone) {
    DataSet items;
    items.setConnection(&db());
    items.setCommandText("select item_code,item_name from item order by item_code");
    items.open();
    DataSource source(&items);
    TWkdbedit name;
    name.setDataSource(&source);
    name.setDataField("item_name");
    name.setReadOnly(true);
    // A read-only edit lets a keystroke leave the dataset in Browse state.
    QTest::keyClicks(&name, "x");
    EXPECT_EQ(items.state(), DataSetState::Browse);
}

TEST_P(DataControlTest, ACheckBoxWritesTheValuesItsColumnHolds) {
    // Each flag column has a different type and spelling: char(1), varchar(5) and boolean. price
    // is there to change a second field in the same save.
    db().execute("create table flags (code varchar(10) not null primary key, active char(1), "
                 "answer varchar(5), done boolean, price numeric(12,2))");
    struct Case {
        const char* column;
        QVariant stored; // before the click
        bool checked;    // as shown before the click
        QVariant after;  // as read back after the click and a typed price are saved
    } cases[] = {
        {"active", "Y", true, "N"},         {"active", "N", false, "Y"},
        {"active", QVariant(), false, "Y"}, {"active", "y", true, "n"}, // the column's own spelling
        {"answer", "yes", true, "no"},      {"answer", "0", false, "1"},
        {"done", true, true, false}, // a true/false column as before
    };
    // n gives each case its own primary key, 1 to 7, so all the cases can insert into the one
    // table.
    int n = 0;
    for (const Case& c : cases) {
        const QString code = QString::number(++n);
        SCOPED_TRACE(code.toStdString() + " " + c.column);
        db().execute(QStringLiteral("insert into flags (code,%1) values (:c,:v)").arg(c.column),
                     {{"c", code}, {"v", c.stored}});
        DataSet rows;
        rows.setConnection(&db());
        rows.setCommandText("select * from flags where code=:c");
        rows.setParamValue("c", code);
        rows.open();
        DataSource source(&rows);
        TWkdbcheckBox box;
        box.setDataSource(&source);
        box.setDataField(QLatin1String(c.column));
        // The shown state comes from the stored value, and a null shows unchecked. The click
        // writes the opposite value in the column's own spelling, for example Y to N, y to n, yes
        // to no, 0 to 1, and true to false.
        EXPECT_EQ(box.isChecked(), c.checked);
        box.click();
        EXPECT_EQ(box.isChecked(), !c.checked);
        rows.fieldByName("price")->setValue(12.5);
        ASSERT_NO_THROW(rows.updateBatch());
        // Close and open read the row back from the database. The checks therefore see the stored
        // values, not the edit buffer.
        rows.close();
        rows.open();
        const kelu::data::Field* f = rows.fieldByName(c.column);
        // Boolean columns are compared as booleans. Other columns are compared as trimmed text, so
        // padding in a fixed-width column does not count.
        if (c.after.typeId() == QMetaType::Bool)
            EXPECT_EQ(f->asBoolean(), c.after.toBool());
        else
            EXPECT_EQ(f->asString().trimmed(), c.after.toString());
        EXPECT_EQ(rows.fieldByName("price")->asFloat(), 12.5);
        box.setDataSource(&source); // shown again from the record read back
        EXPECT_EQ(box.isChecked(), !c.checked);
    }
}

// Runs every DataControlTest case once for each engine.
KELU_INSTANTIATE_ENGINES(DataControlTest);

} // namespace
