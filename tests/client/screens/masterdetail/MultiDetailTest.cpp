/*
 * Tests the sales order screen, whose master somaster has two detail levels, sodetail in Q_d and
 * soship in q_dOne, shown on tabs. It covers tab visibility from the kluserline rights row and
 * save and delete of all three tables as one unit. It also covers the approval refusal and the
 * save, drop or stay question raised when the browse list behind an edited order is clicked. Tests
 * run per engine on the shared document fixture, script every question first and reset the message
 * service between cases.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "client/screens/multidetail/Tf_manyInsert.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include <QApplication>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>

using namespace kelu::client;
using kelu::data::DataSetState;

namespace {

// rows counts the rows of the named table for one so_no; the table name is spliced into the SQL.
class MultiDetailTest : public kelu::test::DocumentScreenTest {
protected:
    int rows(const char* table, const QString& so) {
        return count(
            QStringLiteral("select count(*) from %1 where so_no=:s").arg(QLatin1String(table)),
            {{"s", so}});
    }
};

// Each case rewrites admin's rights row for fsoall. A tab shows only for "y" in any letter case
// with trailing blanks allowed, so "Y " shows while " y" and null hide. With no row at all, every
// tab is hidden.
TEST_P(MultiDetailTest, TabsFollowTheUsersTabRightsAndTheDefinition) {
    struct Case {
        const char* name;
        QVariant tsone, tstwo, tsthree; // invalid tsone: no rights row
        bool main, one, two;
    };
    // A null QString variant binds SQL null for tsone, while an invalid QVariant marks the case
    // without a rights row.
    const QVariant null(QMetaType::fromType<QString>());
    const Case cases[] = {
        {"all granted", "y", "Y ", "y", true, true, false}, // no q_dtwo statement: hidden
        {"only the second", null, "y", "n", false, true, false},
        {"leading blank", " y", "n", "n", false, false, false},
        {"no rights row", QVariant(), QVariant(), QVariant(), false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("delete from kluserline where usercode='admin' and formname='fsoall'");
        if (c.tsone.isValid())
            db().execute("insert into kluserline (usercode,formname,insertop,editop,deleteop,"
                         "updateop,detailop,printop,tsone,tstwo,tsthree) values ('admin','fsoall',"
                         "'y','y','y','y','y','n',:a,:b,:c)",
                         {{"a", c.tsone}, {"b", c.tstwo}, {"c", c.tsthree}});
        auto* s = open<Tf_manyInsert>("fsoall", "manyinsert", "", "so_no", "24500003");
        ASSERT_TRUE(s);
        EXPECT_EQ(s->tabShown(0), c.main);
        EXPECT_EQ(s->tabShown(1), c.one);
        EXPECT_EQ(s->tabShown(2), c.two);
        EXPECT_EQ(s->PageControl2->isTabVisible(0), c.main);
        EXPECT_EQ(s->PageControl2->tabText(1), QStringLiteral("出貨計劃"));
        // The print button follows the print right, whatever the opening shows.
        EXPECT_EQ(s->tbprint->isVisibleTo(s), !c.tsone.isValid());
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(MultiDetailTest, SaveAndDeleteTakeEveryDetailWithTheMaster) {
    auto* s = open<Tf_manyInsert>("fsoall", "manyinsert", "insert");
    ASSERT_TRUE(s);
    // In insert mode the shipment grid is editable together with the master.
    EXPECT_FALSE(s->dbgdOne->ReadOnly()); // editable with the master
    s->q_m->fieldByName("cust_code")->setValue("C001");
    ASSERT_TRUE(s->dbgdEnter());
    const QString so = s->q_m->fieldByName("so_no")->asString();
    s->Q_d->append();
    s->Q_d->fieldByName("item_code")->setValue("F1001");
    s->Q_d->fieldByName("qty")->setValue(10);
    s->Q_d->post();
    for (int i = 0; i < 2; ++i) {
        s->q_dOne->append();
        s->q_dOne->fieldByName("qty")->setValue(5);
        s->q_dOne->post();
    }
    EXPECT_EQ(s->q_dOne->fieldByName("so_no")->asString(), so);
    EXPECT_EQ(s->q_dOne->fieldByName("line")->asInteger(), 2);

    // A failing shipment row stops the whole document.
    refuseInserts("soship");
    // With soship inserts refused, the save throws and neither sodetail nor somaster keeps a row,
    // so one failing shipment undoes the whole order.
    EXPECT_ANY_THROW(s->ebpostClick());
    EXPECT_EQ(rows("sodetail", so), 0);
    EXPECT_EQ(rows("somaster", so), 0);
    allowInserts("soship");
    s->ebpostClick();
    EXPECT_EQ(rows("sodetail", so), 1);
    EXPECT_EQ(rows("soship", so), 2);
    EXPECT_EQ(rows("somaster", so), 1);
    EXPECT_TRUE(s->dbgdOne->ReadOnly());

    messages_->expectQuestion(true);
    s->ebdeleteClick();
    // Delete removes the master, its one sodetail row and both shipments; the sum of the three
    // counts must be 0.
    EXPECT_EQ(rows("sodetail", so) + rows("soship", so) + rows("somaster", so), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(MultiDetailTest, ApprovedOrdersRefuseSaveAndDropTheTypedRows) {
    // Order 24500002 has status OP, so save and delete must both be refused.
    auto* s = open<Tf_manyInsert>("fsoall", "manyinsert", "edit", "so_no", "24500002"); // OP
    ASSERT_TRUE(s);
    const int before = rows("soship", "24500002");
    s->q_dOne->append();
    s->q_dOne->fieldByName("qty")->setValue(1);
    s->q_dOne->post();
    s->ebpostClick();
    EXPECT_EQ(messages_->texts().last(),
              QStringLiteral("單據已經批準(審核),不能進行修改操作......"));
    // The refused save drops the appended shipment, so the dataset returns to the stored count
    // instead of keeping it pending.
    EXPECT_EQ(s->q_dOne->pendingCount(), 0);
    EXPECT_EQ(s->q_dOne->recordCount(), before);
    EXPECT_EQ(rows("soship", "24500002"), before);
    s->ebdeleteClick();
    EXPECT_EQ(messages_->texts().last(),
              QStringLiteral("數據已經批準(審核),不能進行修改操作......"));
    EXPECT_EQ(rows("somaster", "24500002"), 1);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(MultiDetailTest, AClickOnTheListBehindAnEditedOrderAsksToSaveDropOrStay) {
    using Choice = kelu::MessageService::Choice;
    const struct {
        const char* name;
        const char* so;
        bool approvedMeanwhile;
        Choice answer;
        bool saved, moved;
    } cases[] = {
        {"Yes saves, then moves", "24500013", false, Choice::Yes, true, true},
        {"No drops the typed rows, then moves", "24500015", false, Choice::No, false, true},
        // Escape or the box's close button answer Cancel.
        {"Cancel stays on the order, still in edit", "24500019", false, Choice::Cancel, false,
         false},
        {"a refused save stays on the order", "24500017", true, Choice::Yes, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto* s = open<Tf_manyInsert>("fsoall", "manyinsert", "edit", "so_no", c.so);
        ASSERT_TRUE(s);
        const int shipments = rows("soship", c.so);
        auto storedQty = [&] {
            return scalar("select qty from sodetail where so_no=:s and line=1", {{"s", c.so}})
                .toDouble();
        };
        const double stored = storedQty();
        ASSERT_TRUE(s->Q_d->locate("line", 1));
        s->Q_d->edit();
        s->Q_d->fieldByName("qty")->setValue(77);
        s->Q_d->post();
        s->q_dOne->append();
        s->q_dOne->fieldByName("qty")->setValue(9);
        s->q_dOne->post();
        if (c.approvedMeanwhile)
            db().execute("update somaster set status='OP' where so_no=:s", {{"s", c.so}});
        // recNo is 1-based while grid rows are 0-based, so row at is the next record. With recNo
        // 5, the click targets row 5, the sixth record, and a move ends at recNo 6.
        const int at = browse->q_brow->recNo();
        auto clickRow = [&](int row) {
            const QRect cell = browse->Db->visualRect(browse->Db->model()->index(row, 1));
            QTest::mouseClick(browse->Db->viewport(), Qt::LeftButton, {}, cell.center());
            QApplication::processEvents();
        };
        auto editing = [&](bool on) {
            EXPECT_EQ(s->ebpost->isEnabled(), on);
            EXPECT_EQ(s->tbcancel->isEnabled(), on);
            EXPECT_EQ(s->Tbedit->isEnabled(), !on);
            EXPECT_EQ(s->dbgm->isEnabled(), on);
            EXPECT_EQ(s->Dbgd->ReadOnly(), !on);
            EXPECT_EQ(s->dbgdOne->ReadOnly(), !on);
        };
        messages_->expectChoice(c.answer);
        // A click on the next row of the list behind the entry screen.
        clickRow(at);
        EXPECT_EQ(messages_->texts().value(0), QStringLiteral("數據已經修改,是否保存?"));
        EXPECT_EQ(messages_->pending(), 0);
        EXPECT_EQ(storedQty(), c.saved ? 77 : stored);
        EXPECT_EQ(rows("soship", c.so), shipments + (c.saved ? 1 : 0));
        EXPECT_EQ(browse->q_brow->recNo(), c.moved ? at + 1 : at);
        // The grid's current row must match the query's record, recNo minus one.
        EXPECT_EQ(browse->Db->currentIndex().row(), browse->q_brow->recNo() - 1);
        // The list shows as chosen the row it stands on, not one it refused to go to.
        EXPECT_TRUE(browse->Db->selectionModel()->isSelected(browse->Db->currentIndex()));
        // When the move is refused, the clicked row must not stay selected.
        EXPECT_EQ(browse->Db->selectionModel()->isSelected(browse->Db->model()->index(at, 1)),
                  c.moved);
        EXPECT_EQ(s->q_m->fieldByName("so_no")->asString() == c.so, !c.moved);
        if (c.moved) {
            // The next order shows as any move shows it: to be changed after 編輯.
            editing(false);
            clickRow(at - 1);
            EXPECT_EQ(messages_->texts().size(), 1);
            EXPECT_EQ(browse->q_brow->recNo(), at);
            editing(false);
        } else {
            // The typed rows are still there to mend or give up.
            EXPECT_TRUE(s->HasUnsavedChanges());
            EXPECT_EQ(s->q_dOne->pendingCount(), 1);
            EXPECT_EQ(s->Q_d->fieldByName("qty")->value().toDouble(), 77);
            editing(true);
            s->tbcancelClick();
        }
        EXPECT_FALSE(s->HasUnsavedChanges());
        EXPECT_TRUE(messages_->unexpected().isEmpty());
        // A fresh message service per case keeps texts().value(0) on the current case's question.
        messages_.reset();
        messages_ = std::make_unique<kelu::ScriptedMessageService>();
    }
}

// Each TEST_P above runs once for every engine this macro instantiates.
KELU_INSTANTIATE_ENGINES(MultiDetailTest);

} // namespace
