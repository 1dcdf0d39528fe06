#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/multidetail/Tf_manyInsert.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include <QTabWidget>
#include <QToolButton>

using namespace kelu::client;
using kelu::data::DataSetState;

namespace {

class MultiDetailTest : public kelu::test::DocumentScreenTest {
protected:
    int rows(const char* table, const QString& so) {
        return count(
            QStringLiteral("select count(*) from %1 where so_no=:s").arg(QLatin1String(table)),
            {{"s", so}});
    }
};

TEST_P(MultiDetailTest, TabsFollowTheUsersTabRightsAndTheDefinition) {
    struct Case {
        const char* name;
        QVariant tsone, tstwo, tsthree; // invalid tsone: no rights row
        bool main, one, two;
    };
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
    EXPECT_EQ(rows("sodetail", so) + rows("soship", so) + rows("somaster", so), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(MultiDetailTest, ApprovedOrdersRefuseSaveAndDropTheTypedRows) {
    auto* s = open<Tf_manyInsert>("fsoall", "manyinsert", "edit", "so_no", "24500002"); // OP
    ASSERT_TRUE(s);
    const int before = rows("soship", "24500002");
    s->q_dOne->append();
    s->q_dOne->fieldByName("qty")->setValue(1);
    s->q_dOne->post();
    s->ebpostClick();
    EXPECT_EQ(messages_->texts().last(),
              QStringLiteral("單據已經批準(審核),不能進行修改操作......"));
    EXPECT_EQ(s->q_dOne->pendingCount(), 0);
    EXPECT_EQ(s->q_dOne->recordCount(), before);
    EXPECT_EQ(rows("soship", "24500002"), before);
    s->ebdeleteClick();
    EXPECT_EQ(messages_->texts().last(),
              QStringLiteral("數據已經批準(審核),不能進行修改操作......"));
    EXPECT_EQ(rows("somaster", "24500002"), 1);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

KELU_INSTANTIATE_ENGINES(MultiDetailTest);

} // namespace
