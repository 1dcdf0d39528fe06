// Documents whose tables need quoting: a blank in the name, mixed case, a
// reserved word, written in the definition rows with their quotes.

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/masterdetail/DocumentScreenFixture.h"

#include <QTest>

using namespace kelu::client;

namespace {

// Builds a copy of form fpo whose detail table has a name that must be quoted, then runs a whole
// document cycle against it.
class QuotedTableNamesTest : public kelu::test::DocumentScreenTest {
protected:
    // Form fpq: the purchase order with its lines in the table created as
    // created, named in the definition as written; string columns are TEXT.
    void defineForm(const QString& form, int sqlId, const QString& created, const QString& written,
                    const QString& master) {
        // The table is created under the created spelling, with a mixed-case "Qty" column that
        // must be quoted too.
        db().execute("create table " + created +
                     " (po_no text not null, line integer not null, item_code text, "
                     "\"Qty\" numeric(12,2), primary key (po_no, line))");
        // Copies every fpo definition row except the detail and table-name controls, which are
        // re-added below with the quoted names.
        db().execute("insert into form (name,type,control,conid,sqlid) select :f,type,control,"
                     "conid,sqlid from form where name='fpo' and control not in "
                     "('q_d','qdtablename','tablename','qbtablename','bomsql','QdIsNull')",
                     {{"f", form}});
        // The q_d statement reads the quoted table, then prim and the key columns po_no,line;
        // sqlId must differ per form.
        addControl(form, "moduleinsert", "q_d", {},
                   "select d.po_no,d.line,d.item_code,d.\"Qty\" from " + created +
                       " d where d.po_no=:po_no order by d.line prim po_no,line",
                   sqlId);
        // The detail table is named as written, which may differ from the created spelling, as
        // with brackets.
        addControl(form, "moduleinsert", "qdtablename", written);
        addControl(form, "moduleinsert", "tablename", master);
        addControl(form, "moduleinsert", "qbtablename", master);
        // Gives admin every right on the new form so it opens in insert and allows delete.
        db().execute("insert into kluserline (usercode,formname,insertop,editop,deleteop,updateop,"
                     "detailop,printop) values ('admin',:f,'y','y','y','y','y','y')",
                     {{"f", form}});
        // Remembered so stored counts through the created spelling.
        table_ = created;
    }
    int stored(const QString& po) {
        return count("select count(*) from " + table_ + " where po_no=:p", {{"p", po}});
    }
    QString table_;
};

TEST_P(QuotedTableNamesTest, SaveEditLineDeleteAndDeleteWork) {
    struct Case {
        const char* name;
        const char* created;
        const char* written;
        const char* master;
    };
    const Case cases[] = {
        {"blank in the name", "\"Sales Lines\"", "\"Sales Lines\"", "pomaster"},
        {"brackets", "\"Bracket Lines\"", "[Bracket Lines]", "\"pomaster\""},
        {"reserved word, mixed case", "\"Order\"", "\"Order\"", "pomaster"},
    };
    // Each case gets its own form name and sqlId, fpq0 with 9001 and so on, so their definition
    // rows do not collide.
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const QString form = QStringLiteral("fpq%1").arg(i);
        defineForm(form, 9001 + i, QLatin1String(c.created), QLatin1String(c.written),
                   QLatin1String(c.master));

        auto* s = open<Tf_moduleinsert>(form, "moduleinsert", "insert");
        ASSERT_TRUE(s);
        s->q_m->fieldByName("supp_code")->setValue("V001");
        ASSERT_TRUE(s->dbgdEnter());
        const QString po = s->q_m->fieldByName("po_no")->asString();
        addLine(s, "R0001", 5);
        addLine(s, "R0002", 7);
        addLine(s, "R0003", 9);
        s->ebpostClick();
        ASSERT_EQ(stored(po), 3);

        // Changed lines are saved with the conflict check on the quoted table.
        s->TbeditClick();
        ASSERT_TRUE(s->dbgdEnter());
        s->Q_d->first();
        s->Q_d->edit();
        s->Q_d->fieldByName("qty")->setValue(50);
        s->Q_d->post();
        s->ebpostClick();
        EXPECT_EQ(
            count("select count(*) from " + table_ + " where po_no=:p and \"Qty\"=50", {{"p", po}}),
            1);

        // Shift+Del deletes the line on the server.
        s->TbeditClick();
        s->Q_d->first();
        messages_->expectQuestion(true);
        // Shift+Del on the current line, once confirmed, deletes it from the server at once,
        // leaving 2 of 3.
        QTest::keyClick(s->Dbgd, Qt::Key_Delete, Qt::ShiftModifier);
        EXPECT_EQ(stored(po), 2);
        s->tbcancelClick();

        messages_->expectQuestion(true);
        s->ebdeleteClick();
        EXPECT_EQ(stored(po), 0);
        EXPECT_EQ(count("select count(*) from pomaster where po_no=:p", {{"p", po}}), 0);
    }
    // Any message text containing an error word fails the test, since quoting mistakes surface as
    // messages rather than exceptions.
    for (const QString& t : messages_->texts())
        if (t.contains("Error") || t.contains(QStringLiteral("無法")) ||
            t.contains(QStringLiteral("錯誤")))
            ADD_FAILURE() << t.toStdString();
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

KELU_INSTANTIATE_ENGINES(QuotedTableNamesTest);

} // namespace
