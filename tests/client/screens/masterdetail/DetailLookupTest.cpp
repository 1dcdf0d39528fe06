/*
 * Tests for detail-grid lookups and bill-of-materials explosion on the purchase order entry
 * screen. The free functions AddLookupCondition, BomSourceValue and ExplodeDetailRow are checked
 * directly with fixed inputs. The screen tests open orders through DocumentScreenTest and drive
 * Enter in a cell, in-cell typing and DbgdDblClick. A lookup is a "select ... into
 * target=source,..." statement: the typed value limits it as a bound condition, one result fills
 * the current row, and further results append rows. An explosion replaces a line with its parts
 * and renumbers every line in line order.
 */
#include "client/screens/masterdetail/DetailLookup.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include <QApplication>
#include <QLineEdit>
#include <QTest>

using namespace kelu::client;
using kelu::data::DataSet;
using kelu::data::DataSetState;

namespace {

// The condition goes after any existing where, wrapped as "(...\n) and (cond)\n", or as a new
// where ahead of group by, order by or having. The newline before ")" keeps a trailing "--"
// comment from hiding what follows. A "where" inside a subquery is not taken as the statement's
// own.
TEST(DetailLookupStatement, ConditionGoesIntoTheWhereClauseAheadOfGroupAndOrder) {
    struct Case {
        const char* statement;
        const char* expected;
    };
    const Case cases[] = {
        {"select a,b from t", "select a,b from t\nwhere (c=1)\n"},
        {"select a from t where b='x' order by a",
         "select a from t where (b='x'\n) and (c=1)\n order by a"},
        {"select a,count(*) from t group by a order by a",
         "select a,count(*) from t \nwhere (c=1)\n group by a order by a"},
        {"select a from orders where fromdate>1",
         "select a from orders where (fromdate>1\n) and (c=1)\n"},
        // The statement's own "or" stays inside its brackets.
        {"select code,kind from shp_item where kind='A' or kind='B'",
         "select code,kind from shp_item where (kind='A' or kind='B'\n) and (c=1)\n"},
        // A closing comment does not swallow what is added.
        {"select a from t where b=1 -- the open ones",
         "select a from t where (b=1 -- the open ones\n) and (c=1)\n"},
        {"select a from t -- all", "select a from t -- all\nwhere (c=1)\n"},
        {"select a from t where b in (select b from u where c=2 or d=3) having count(*)>1",
         "select a from t where (b in (select b from u where c=2 or d=3)\n) and (c=1)\n "
         "having count(*)>1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.statement);
        // Each result is compared as a whole string, newlines included, so the spacing around the
        // inserted clause is part of the contract.
        EXPECT_EQ(AddLookupCondition(QLatin1String(c.statement), "c=1").toStdString(), c.expected);
    }
}

// Adds a helper that stands in for typing into a detail cell and pressing Enter.
class DetailLookupTest : public kelu::test::DocumentScreenTest {
protected:
    // Types the value into the column of the current detail row and presses Enter.
    static void typeAndEnter(Tf_moduleinsert* s, const QString& field, const QVariant& value) {
        // Without a row being edited, a fresh line is appended with quantity 1 and posted, so a
        // required quantity cannot stop the post and there is a current row to type into.
        if (s->Q_d->isEmpty() || s->Q_d->state() == DataSetState::Browse) {
            s->Q_d->append();
            s->Q_d->fieldByName("qty")->setValue(1);
            s->Q_d->post();
        }
        // recNo counts from 1 and model rows from 0, hence the minus one.
        s->Dbgd->setCurrentIndex(
            s->Dbgd->model()->index(s->Q_d->recNo() - 1, s->Dbgd->FindColumn(field)));
        // The grid must report the intended field as selected before typing. On failure only this
        // helper returns.
        ASSERT_EQ(s->Dbgd->selectedField()->fieldName(), field);
        // The value goes in while the row is in edit state, and the Return key then goes to the
        // grid's key handler.
        s->Q_d->edit();
        s->Q_d->fieldByName(field)->setValue(value);
        s->dbgdKeyDown(Qt::Key_Return);
    }
};

// The typed code is used as a bound value. A code containing a quote is found, and text shaped
// like an always-true condition finds nothing.
TEST_P(DetailLookupTest, EnterFillsTheRowFromTheTypedCodeAsABoundValue) {
    // An item whose code holds a single quote, doubled here only to write it in SQL.
    db().execute(
        "insert into item (item_code,item_name,unit,cost) values ('Q''1','quoted','PCS',3)");
    db().execute("update form set conid=NULL where name='fpo' and control='QdIsNull'");
    Tf_moduleinsert* s = newOrder();
    ASSERT_TRUE(s);
    typeAndEnter(s, "item_code", "R0001");
    EXPECT_EQ(s->Q_d->fieldByName("item_name")->asString(), QStringLiteral("漆包銅線"));
    EXPECT_EQ(s->Q_d->fieldByName("price")->asInteger(), 320);

    // Posting puts the dataset in browse state, so typeAndEnter appends a new line for the second
    // lookup.
    s->Q_d->post();
    typeAndEnter(s, "item_code", "Q'1");
    EXPECT_EQ(s->Q_d->fieldByName("item_name")->asString(), "quoted");
    EXPECT_TRUE(messages_->texts().isEmpty());

    // Nothing found in the same row: it keeps the typed text, and what the
    // earlier lookup put beside it goes, so the code is paired with nothing.
    const int row = s->Q_d->recNo();
    typeAndEnter(s, "item_code", "x' or '1'='1");
    EXPECT_EQ(s->Q_d->recNo(), row);
    EXPECT_EQ(messages_->texts().value(0), QStringLiteral("數據輸入錯誤,查找數據失敗......"));
    EXPECT_EQ(s->Q_d->fieldByName("item_code")->asString(), "x' or '1'='1");
    for (const char* filled : {"item_name", "unit", "price"})
        EXPECT_TRUE(s->Q_d->fieldByName(filled)->isNull()) << filled;
    // qty is not a target of the lookup, so the failed lookup leaves it as typeAndEnter set it.
    EXPECT_EQ(s->Q_d->fieldByName("qty")->asInteger(), 1) << "not a field of the lookup";

    // Columns without a lookup, and view mode, change nothing.
    s->Q_d->post();
    // remark has no lookup in this screen's definition, so Enter leaves item_code empty.
    typeAndEnter(s, "remark", "R0002");
    EXPECT_TRUE(s->Q_d->fieldByName("item_code")->isNull());
    s->tbcancelClick(); // the cancelled new order takes its lines along
    // After the cancel the screen is in view mode, and Enter on the code cell must neither add nor
    // fill a line, nor raise a second message.
    const int rows = s->Q_d->recordCount();
    s->Dbgd->setCurrentIndex(s->Dbgd->model()->index(0, s->Dbgd->FindColumn("item_code")));
    s->dbgdKeyDown(Qt::Key_Return);
    EXPECT_EQ(s->Q_d->recordCount(), rows);
    EXPECT_EQ(messages_->texts().size(), 1);
}

// An existing order is opened in edit mode and a line is added with the Down key. Typing into the
// real cell editors then fills the line's names. Saving keeps those names in the grid without
// reading the document again.
TEST_P(DetailLookupTest, EnterInTheCodeCellFillsTheLineLeftInEditAndSavedItKeepsItsNames) {
    auto* s = open<Tf_moduleinsert>("fpo", "moduleinsert", "edit", "po_no", "24000001");
    ASSERT_TRUE(s);
    s->activateWindow();
    // The window has to be active so that the cell editor becomes QApplication's focus widget.
    ASSERT_TRUE(QTest::qWaitForWindowActive(s));
    ASSERT_TRUE(s->dbgdEnter());
    const int stored = s->Q_d->recordCount();
    // Types into the cell of the current line as the user does, and leaves it.
    auto type = [&](const QString& field, const QString& text, Qt::Key leave) {
        s->Dbgd->setFocus();
        // The data model's current row is the line being entered, the new one here.
        s->Dbgd->setCurrentIndex(s->Dbgd->model()->index(s->Dbgd->dataModel()->currentRow(),
                                                         s->Dbgd->FindColumn(field)));
        s->Dbgd->edit(s->Dbgd->currentIndex());
        // edit() gives focus to the cell editor, which must be a QLineEdit for setText to reach
        // the cell.
        auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
        ASSERT_TRUE(editor);
        editor->setText(text);
        QTest::keyClick(editor, leave);
        // The editor hands its text over after the key, the lookup after that.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    };
    s->Q_d->last();
    // Down past the last line starts a new line, so the dataset goes into insert state.
    QTest::keyClick(s->Dbgd, Qt::Key_Down); // a new line
    ASSERT_EQ(s->Q_d->state(), DataSetState::Insert);
    type("item_code", "R0001", Qt::Key_Return);
    EXPECT_EQ(s->Q_d->state(), DataSetState::Insert) << "not posted before its quantity";
    EXPECT_EQ(s->Q_d->fieldByName("item_name")->asString(), QStringLiteral("漆包銅線"));
    EXPECT_EQ(s->Q_d->fieldByName("unit")->asString(), "KG");
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('|').toStdString();
    type("qty", "2", Qt::Key_Return);
    s->ebpostClick();
    EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('|').toStdString();
    // The saved order has exactly one more line in the database.
    ASSERT_EQ(count("select count(*) from podetail where po_no='24000001'"), stored + 1);
    // Shown as entered, the document not read again.
    ASSERT_EQ(s->Q_d->recordCount(), stored + 1);
    s->Q_d->last();
    EXPECT_EQ(s->Q_d->fieldByName("item_code")->asString(), "R0001");
    EXPECT_EQ(s->Q_d->fieldByName("item_name")->asString(), QStringLiteral("漆包銅線"));
    EXPECT_EQ(s->Q_d->fieldByName("unit")->asString(), "KG");
    // The new line sits at model row stored, counted from 0, so its name shows in the grid's own
    // cell.
    const QModelIndex name = s->Dbgd->model()->index(stored, s->Dbgd->FindColumn("item_name"));
    EXPECT_EQ(name.data().toString(), QStringLiteral("漆包銅線"));
}

// A lookup that finds several rows fills the typed row and appends lines for the rest. The
// empty-quantity check waits until save, and the one blank line left new is not saved.
TEST_P(DetailLookupTest, SeveralFoundRowsFillTheRowAndAppendOnesAndABlankRowIsNotSaved) {
    // Searched by name: the first column of the statement.
    addControl("fpo", "moduleinsert", "dbgd", "remark",
               "select item_name,item_code,unit from item where itemtype='S' order by item_code "
               "into item_code=item_code,unit=unit,",
               9001);
    Tf_moduleinsert* s = newOrder();
    ASSERT_TRUE(s);
    typeAndEnter(s, "remark", QStringLiteral("馬達組件"));
    // The two motors fill the typed row and one appended row; one more stays
    // new. No line is warned about before its quantity could be typed.
    EXPECT_EQ(s->Q_d->state(), DataSetState::Insert);
    const QString noQuantity = QStringLiteral("字段：數量的內容不能為空,請輸入");
    EXPECT_EQ(messages_->texts().count(noQuantity), 0);
    const QString po = s->q_m->fieldByName("po_no")->asString();
    // The appended line has no quantity yet: the save stops on it.
    s->ebpostClick();
    EXPECT_EQ(messages_->texts().count(noQuantity), 1);
    EXPECT_EQ(messages_->texts().last(), noQuantity);
    EXPECT_EQ(count("select count(*) from podetail where po_no=:p", {{"p", po}}), 0);
    ASSERT_EQ(s->Q_d->recNo(), 2);
    s->Q_d->edit();
    s->Q_d->fieldByName("qty")->setValue(2);
    s->ebpostClick();
    EXPECT_EQ(count("select count(*) from podetail where po_no=:p", {{"p", po}}), 2);
    EXPECT_EQ(scalar("select item_code from podetail where po_no=:p and line=2", {{"p", po}}),
              "S1002");
}

// A lookup whose statement has its own "or" must apply the typed code to both sides, as
// AddLookupCondition brackets it.
TEST_P(DetailLookupTest, TheTypedCodeRestrictsEverySideOfTheStatementsOwnOr) {
    addControl("fpo", "moduleinsert", "dbgd", "remark",
               "select item_code,unit from item where itemtype='F' or itemtype='S' "
               "into item_code=item_code,unit=unit,",
               9001);
    Tf_moduleinsert* s = newOrder();
    ASSERT_TRUE(s);
    const QString notFound = QStringLiteral("數據輸入錯誤,查找數據失敗......");
    // The item codes the lines hold.
    auto codes = [s] {
        QStringList out;
        for (s->Q_d->first(); !s->Q_d->eof(); s->Q_d->next())
            if (!s->Q_d->fieldByName("item_code")->isNull())
                out << s->Q_d->fieldByName("item_code")->asString();
        return out;
    };
    // A raw material is on neither side: nothing found, no line filled or added.
    typeAndEnter(s, "remark", "R0001");
    EXPECT_EQ(messages_->texts().count(notFound), 1);
    EXPECT_TRUE(s->Q_d->fieldByName("item_code")->isNull());
    const int rows = s->Q_d->recordCount();
    EXPECT_TRUE(codes().isEmpty());
    // A part of the second kind is found, and only it.
    typeAndEnter(s, "remark", "S1003");
    EXPECT_EQ(codes(), QStringList{"S1003"});
    // At most one line is added for the single match.
    EXPECT_LE(s->Q_d->recordCount(), rows + 1);
    EXPECT_EQ(messages_->texts().count(notFound), 1);
}

// A source "a*b" whose one side is exactly the quantity field gives the quantity times the other
// column: "qty*bomqty" with 3 gives 3*2=6, and "per*qty" with 2.5 gives 0.75. With no side equal
// to the field, as in "cost*bomqty", "bomqty*Qty" or an empty field name, the cases expect the
// left column's value.
TEST_P(DetailLookupTest, ExplosionQuantityOnEitherSideMultipliesTheOtherColumn) {
    struct Case {
        const char* source;
        const char* qtyField;
        double quantity;
        double expected;
    };
    const Case cases[] = {
        {"qty*bomqty", "qty", 3, 6},   {"bomqty*qty", "qty", 3, 6}, {"cost*bomqty", "qty", 3, 5.6},
        {"bomqty*qty", "", 3, 2},      {"bomqty*Qty", "qty", 3, 2}, {"qty*per", "qty", 3, 0.9},
        {"per*qty", "qty", 2.5, 0.75},
    };
    DataSet q;
    q.setConnection(&db());
    q.setCommandText("select 2 as bomqty, 5.6 as cost, 0.3 as per");
    q.open();
    for (const Case& k : cases) {
        SCOPED_TRACE(k.source);
        EXPECT_EQ(BomSourceValue(q, QLatin1String(k.source), QLatin1String(k.qtyField), k.quantity)
                      .toDouble(),
                  k.expected);
    }
    // A plain column name gives that column's value.
    EXPECT_EQ(BomSourceValue(q, "cost", "qty", 3).toDouble(), 5.6);
}

// ExplodeDetailRow copies each source into its target on the current detail row. A computed 0.9 is
// rounded to 1 for the integer column and kept as 0.9 for the numeric one. The detail keeps its
// one row, so it is filled and not appended to.
TEST_P(DetailLookupTest, ExplosionRoundsOnlyIntoWholeNumberFields) {
    db().execute("create table explode_t (id integer not null primary key, qty numeric(12,3), "
                 "whole integer, part numeric(12,3))");
    db().execute("insert into explode_t (id,qty) values (1,3)");
    DataSet detail;
    detail.setConnection(&db());
    detail.setCommandText("select id,qty,whole,part from explode_t");
    detail.open();
    DataSet result;
    result.setConnection(&db());
    result.setCommandText("select 0.3 as per, 7 as code");
    result.open();
    LookupInto pairs;
    pairs.targets = {"id", "whole", "part"};
    pairs.sources = {"code", "qty*per", "per*qty"};
    EXPECT_EQ(ExplodeDetailRow(result, detail, pairs, "qty"), 1);
    ASSERT_EQ(detail.recordCount(), 1);
    EXPECT_EQ(detail.fieldByName("id")->asInteger(), 7);
    EXPECT_EQ(detail.fieldByName("whole")->value(), QVariant(qint64(1)));
    EXPECT_EQ(detail.fieldByName("part")->asFloat(), 0.9);

    // A whole number beyond a double's 53 bits is copied as it is.
    DataSet large;
    large.setConnection(&db());
    large.setCommandText("select 1234567890123456789 as code, 0.3 as per");
    large.open();
    ASSERT_EQ(large.fieldByName("code")->asString(), "1234567890123456789");
    EXPECT_EQ(ExplodeDetailRow(large, detail, pairs, "qty"), 1);
    EXPECT_EQ(detail.fieldByName("id")->asString(), "1234567890123456789");
}

// Double-clicking the second line, still being edited, replaces it with its bill's parts. Each
// case starts from a new order whose first line is R0009, and it checks the line count, the motor
// part's quantity, and any message. An unknown target column throws.
TEST_P(DetailLookupTest, DoubleClickExplodesTheBillOfMaterials) {
    struct Case {
        const char* name;
        const char* item;
        const char* bomsql; // replaces the definition's; empty keeps it
        QVariant qty;       // of the exploded line
        int linesAfter;     // of 2 lines before
        bool fails;
        double motorQty; // of part R0010 (2 per piece) after the explosion
        const char* message;
    };
    const Case cases[] = {
        {"eight parts", "F1001", "", 3, 9, false, 6, ""},
        {"a fraction of a piece", "F1001", "", 1.5, 9, false, 3, ""},
        {"no bill", "R0001", "", 3, 2, false, 0, ""},
        {"no quantity", "F1001", "", QVariant(), 2, false, 0, "字段：數量的內容不能為空,請輸入"},
        {"unknown target", "F1001",
         "select b.citem_code,b.qty from bom b where b.cprn_code=:item_code into "
         "item_code=citem_code,nofield=qty",
         3, 2, true, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The override is stored in the database and stays for the cases after it. The only case
        // with an override comes last.
        if (*c.bomsql)
            db().execute("update sql set sql=:s where id=156", {{"s", QLatin1String(c.bomsql)}});
        Tf_moduleinsert* s = newOrder();
        ASSERT_TRUE(s);
        const int shown = int(messages_->texts().size());
        s->Q_d->append();
        s->Q_d->fieldByName("item_code")->setValue("R0009");
        s->Q_d->fieldByName("qty")->setValue(1);
        s->Q_d->post();
        s->Q_d->append();
        s->Q_d->fieldByName("item_code")->setValue(QLatin1String(c.item));
        s->Q_d->fieldByName("qty")->setValue(c.qty);
        // A target the detail lacks makes the double-click throw.
        if (c.fails)
            EXPECT_ANY_THROW(s->DbgdDblClick());
        else
            s->DbgdDblClick();
        const QStringList said = messages_->texts().mid(shown);
        EXPECT_EQ(said, *c.message ? QStringList{QString::fromUtf8(c.message)} : QStringList{});
        // Posts a line still in edit so that the count includes it.
        if (s->Q_d->editing()) s->Q_d->post();
        ASSERT_EQ(s->Q_d->recordCount(), c.linesAfter);
        if (c.motorQty > 0) {
            // R0010 is 2 per piece, so 3 pieces give 6 and 1.5 pieces give 3.
            ASSERT_TRUE(s->Q_d->locate("item_code", "R0010"));
            EXPECT_EQ(s->Q_d->fieldByName("qty")->asFloat(), c.motorQty);
            EXPECT_EQ(s->Q_d->fieldByName("item_name")->asString(), QStringLiteral("網罩"));
        }
        s->Q_d->first();
        EXPECT_EQ(s->Q_d->fieldByName("item_code")->asString(), "R0009");
        // Nine lines: R0009, then F1001's eight parts, numbered 2 to 9 where the exploded line
        // was.
        if (c.linesAfter == 9) {
            // The exploded line is gone, the parts follow, numbered on.
            s->Q_d->setRecNo(2);
            EXPECT_EQ(s->Q_d->fieldByName("item_code")->asString(), "S1001");
            EXPECT_EQ(s->Q_d->fieldByName("line")->asInteger(), 2);
            s->Q_d->last();
            EXPECT_EQ(s->Q_d->fieldByName("line")->asInteger(), 9);
        } else {
            s->Q_d->last();
            EXPECT_EQ(s->Q_d->fieldByName("item_code")->asString(), QLatin1String(c.item));
        }
        // Both batches are discarded so that nothing of this order carries into the next case.
        s->q_m->cancelBatch();
        s->Q_d->cancelBatch();
    }
}

// With the grid sorted by line descending, or filtered down to the exploded line, the parts still
// go after the existing lines. All ten lines end up numbered 1 to 10 in line order, and R0001
// moves from 3 to 2.
TEST_P(DetailLookupTest, AnExplosionInASortedOrFilteredGridNumbersInLineOrder) {
    struct Case {
        const char* name;
        const char* sort;
        const char* filter;
    };
    for (const Case& c : {Case{"sorted by line descending", "line desc", ""},
                          Case{"filtered to the exploded line", "", "qty > 1"}}) {
        SCOPED_TRACE(c.name);
        Tf_moduleinsert* s = newOrder();
        ASSERT_TRUE(s);
        addLine(s, "R0009", 1);
        addLine(s, "F1001", 3);
        addLine(s, "R0001", 1);
        s->Q_d->setSort(c.sort);
        if (*c.filter) {
            // Leaves only the F1001 line, the one with quantity above 1, visible.
            s->Q_d->setFilter(c.filter);
            s->Q_d->setFiltered(true);
        }
        ASSERT_TRUE(s->Q_d->locate("item_code", "F1001"));
        s->DbgdDblClick();
        // The filter is removed and the rows sorted by line before every row is read back.
        s->Q_d->setFiltered(false);
        s->Q_d->setSort("line");
        QStringList got;
        for (s->Q_d->first(); !s->Q_d->eof(); s->Q_d->next())
            got << s->Q_d->fieldByName("line")->asString() + ':' +
                       s->Q_d->fieldByName("item_code")->asString();
        // Two kept lines plus eight parts.
        ASSERT_EQ(got.size(), 10);
        EXPECT_EQ(got.first(), "1:R0009");
        EXPECT_EQ(got.at(1), "2:R0001");
        for (int i = 0; i < got.size(); ++i)
            EXPECT_EQ(got.at(i).section(':', 0, 0), QString::number(i + 1))
                << got.join(' ').toStdString();
        // The sort is cleared before the batches are discarded for the next case.
        s->Q_d->setSort({});
        s->q_m->cancelBatch();
        s->Q_d->cancelBatch();
    }
}

KELU_INSTANTIATE_ENGINES(DetailLookupTest);

} // namespace
