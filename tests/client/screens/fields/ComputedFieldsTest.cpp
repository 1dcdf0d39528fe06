/*
 * Exercises the computed-field editor Tf_CustDefineFields on the purchase-order lines screen.
 * Picking source fields and operators builds a caption expression and a name expression side by
 * side. OK writes one SysCustDefineField row per field plus a read-only caption row in Sysfont,
 * and the screen's dataset then adds the fields as columns when it is reopened. runEditor opens
 * the editor through the action's hook with a handler playing the user, while setUp wires the same
 * query, form, table, user and statement id for direct calls.
 */
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/screens/fields/Tf_CustDefineFields.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/fields/FieldsFixture.h"

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>

using namespace kelu::client;

namespace {

class ComputedFieldsTest : public kelu::test::PoLinesTest {
protected:
    void pick(Tf_CustDefineFields& e, const QString& field) {
        // pick relies on the list rows following the order of sourceFieldNames. The double-click
        // inserts the field wrapped as isnull(field,0).
        e.lbsf->setCurrentRow(int(e.sourceFieldNames().indexOf(field)));
        e.lbsfDblClick();
    }
    void add(Tf_CustDefineFields& e, const QString& name, const QString& caption) {
        e.edegname->setText(name);
        e.edchname->setText(caption);
        e.BtnAddClick();
    }
    // The editor as the action sets it up, shown.
    void setUp(Tf_CustDefineFields& e, TWkADOQuery& q) {
        e.SetQuery(&q);
        e.SetFormName("dfpo");
        e.SetTableName("q_d");
        e.SetCurUser("admin");
        e.SetSqlId(151);
        e.show();
    }
    // Opens the editor through the action's hook; the handler acts as the user.
    std::optional<QString> runEditor(TWkADOQuery& q,
                                     std::function<void(Tf_CustDefineFields&)> user) {
        // The handler returns the dialog's result, so the hook sees whatever state the user's
        // buttons left it in.
        messages_->expectDialog([user](QDialog& d) {
            auto& e = static_cast<Tf_CustDefineFields&>(d);
            user(e);
            return d.result();
        });
        return clientHooks().editComputedFields(q);
    }
};

TEST_P(ComputedFieldsTest, QtyTimesPriceBecomesACaptionedColumnThatSurvivesReopening) {
    auto q = poLines();
    q->open();
    const auto text = runEditor(*q, [&](Tf_CustDefineFields& e) {
        EXPECT_EQ(e.sourceFieldNames(), (QStringList{"line", "qty", "price"}));
        pick(e, "qty");
        e.OperatorClick(e.btbmul);
        pick(e, "price");
        // This is the same expression in two forms: the caption form names fields by their
        // captions, and nameExpression names them by field names.
        EXPECT_EQ(e.MmPre->toPlainText(), QStringLiteral("isnull(數量,0)*isnull(單價,0)"));
        EXPECT_EQ(e.nameExpression(), "isnull(qty,0)*isnull(price,0)");
        // The padded caption is stored trimmed, as 金額.
        add(e, "amount", QStringLiteral(" 金額 "));
        e.BitBtn1->click();
    });
    ASSERT_TRUE(text.has_value());
    EXPECT_EQ(*text, "amount=isnull(qty,0)*isnull(price,0)");
    // Each definitions() row joins field name, caption, name expression and caption expression
    // with '|'.
    EXPECT_EQ(definitions(),
              QStringList{QStringLiteral("amount|金額|amount=isnull(qty,0)*isnull("
                                         "price,0)|金額=isnull(數量,0)*isnull(單價,0)")});
    // The new column's caption row in Sysfont is marked read-only.
    EXPECT_EQ(scalar("select readonly from Sysfont where formname='dfpo' and tablename='q_d' and "
                     "fieldname='amount'")
                  .trimmed(),
              "Y");

    // The field must come back on both reopenings, and the second reopening also opens the editor
    // over it.
    for (int reopening = 0; reopening < 2; ++reopening) {
        auto again = poLines();
        again->open();
        const kelu::data::Field* amount = again->findField("amount");
        ASSERT_NE(amount, nullptr) << again->commandText().toStdString();
        EXPECT_EQ(amount->displayLabel(), QStringLiteral("金額"));
        ASSERT_TRUE(again->locate("po_no;line", QVariantList{"24000001", 1}));
        EXPECT_DOUBLE_EQ(amount->asFloat(), again->fieldByName("qty")->asFloat() *
                                                again->fieldByName("price")->asFloat());
        if (reopening == 1) {
            // The editor shows the stored field and no longer offers it as a source.
            runEditor(*again, [](Tf_CustDefineFields& e) {
                EXPECT_EQ(e.lbdf->count(), 1);
                EXPECT_FALSE(e.sourceFieldNames().contains("amount"));
                e.BitBtn2->click();
            });
        }
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ComputedFieldsTest, EditingTheListRefusesRepeatsEmptiesAndHostileNames) {
    auto q = poLines();
    q->open();
    Tf_CustDefineFields e;
    setUp(e, *q);

    e.OperatorClick(e.btbregbrack);
    // A closing bracket with no open one is ignored.
    EXPECT_EQ(e.nameExpression(), "") << ") first does nothing";
    e.OperatorClick(e.btblefbrack);
    pick(e, "qty");
    e.OperatorClick(e.btbregbrack);
    EXPECT_EQ(e.nameExpression(), "(isnull(qty,0))");
    add(e, "amount", "a1");
    add(e, "other", "a2");
    add(e, "third", "a3");
    ASSERT_EQ(e.columnNames(), (QStringList{"amount", "other", "third"}));

    struct Case {
        const char* name;
        const char* caption;
        const char* message;
    } refused[] = {{"AMOUNT", "x", "Repeat EnglistName or ChinaName,Pls Input Again...... "},
                   {"new", "A1", "Repeat EnglistName or ChinaName,Pls Input Again...... "},
                   {"QTY", "x", "Repeat EnglistName or ChinaName,Pls Input Again...... "},
                   {"new", "", "EnglishName or ChinaName Can not Empty,pls input...."},
                   {"a b", "x", nullptr},
                   {"x;drop table podetail", "x", nullptr},
                   {"1st", "x", nullptr}};
    for (const Case& c : refused) {
        const int before = int(messages_->messages().size());
        add(e, c.name, QString::fromUtf8(c.caption));
        // Every refusal leaves the three fields in place and adds exactly one message.
        EXPECT_EQ(e.lbdf->count(), 3) << c.name;
        ASSERT_EQ(messages_->messages().size(), before + 1) << c.name;
        if (c.message) {
            EXPECT_EQ(messages_->texts().last(), c.message);
        }
    }

    // The second moves up and is stored first, with its own caption and expressions.
    e.lbdf->setCurrentRow(1);
    // SpeedButton1 moves the selected field up one place.
    e.SpeedButton1Click();
    e.lbdf->setCurrentRow(0);
    e.SpeedButton1Click(); // already first: nothing
    e.BitBtn1Click();
    ASSERT_EQ(e.result(), QDialog::Accepted);
    const QStringList rows = definitions();
    ASSERT_EQ(rows.size(), 3);
    // Stored rows follow the list order, and the moved field keeps its own caption and both
    // expressions.
    EXPECT_EQ(rows[0], QStringLiteral("other|a2|other=(isnull(qty,0))|a2=(isnull(數量,0))"));
    EXPECT_TRUE(rows[1].startsWith("amount|a1|"));

    // Modi after selecting replaces the field in place of a new one at the end.
    e.lbdf->setCurrentRow(0);
    e.lbdfClick();
    EXPECT_EQ(e.edegname->text(), "other");
    e.edchname->setText("b2");
    // Btnedit takes the changed caption into the selected field's definitions.
    e.BtneditClick();
    EXPECT_EQ(e.captionDefinitions().last(), QStringLiteral("b2=(isnull(數量,0))"));
    EXPECT_EQ(e.englishDefinitions().last(), "other=(isnull(qty,0))");

    // OK with an empty list removes the user's rows and writes no caption.
    while (e.lbdf->count() > 0) {
        e.lbdf->setCurrentRow(0);
        e.BtnDeleteClick();
    }
    // Sysfont is counted before OK so the count can be shown unchanged after an empty list is
    // saved.
    const QString captions = scalar("select count(*) from Sysfont where formname='dfpo'");
    e.BitBtn1Click();
    EXPECT_TRUE(definitions().isEmpty());
    EXPECT_EQ(scalar("select count(*) from Sysfont where formname='dfpo'"), captions);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ComputedFieldsTest, OkKeepsTheOldRowsWhenWritingFailsOrTheScreenHasUnsavedEdits) {
    auto q = poLines();
    q->open();
    runEditor(*q, [&](Tf_CustDefineFields& e) {
        pick(e, "qty");
        add(e, "old", "old");
        e.BitBtn1Click();
    });
    const QStringList old = definitions();
    ASSERT_EQ(old.size(), 1);

    Tf_CustDefineFields e;
    setUp(e, *q);
    pick(e, "price");
    add(e, "fresh", "fresh");

    // Unsaved edits on the screen: the reopening after OK would drop them.
    q->first();
    q->edit();
    q->fieldByName("qty")->setValue(99);
    const int before = int(messages_->messages().size());
    // OK refuses with one message while the screen's dataset is in edit, and the stored rows stay
    // as they were.
    e.BitBtn1Click();
    EXPECT_NE(e.result(), QDialog::Accepted);
    EXPECT_EQ(messages_->messages().size(), before + 1);
    EXPECT_EQ(definitions(), old);
    // Cancelling drops the edit so that the next OK gets past this check.
    q->cancel();

    // The caption table is gone: the definitions written before it roll back.
    db().execute("drop table Sysfont");
    // With Sysfont dropped, the caption write throws. The definitions written in the same
    // transaction roll back, and no transaction stays open.
    EXPECT_ANY_THROW(e.BitBtn1Click());
    EXPECT_NE(e.result(), QDialog::Accepted);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(definitions(), old);
}

TEST_P(ComputedFieldsTest, MissingInputsAreNamedAndLeaveTheListsEmpty) {
    auto q = poLines();
    q->open();
    // A sqlid that is not a number counts as a missing input: both lists stay empty, and the
    // message lists every required input.
    q->setSqlId("not a number");
    runEditor(*q, [](Tf_CustDefineFields& e) {
        EXPECT_EQ(e.lbsf->count(), 0);
        EXPECT_EQ(e.lbdf->count(), 0);
        e.BitBtn2->click();
    });
    EXPECT_TRUE(messages_->texts().contains("query or query.connection or formname or tablename "
                                            "or curuser can not isempty ,pls intput....."));
}

TEST_P(ComputedFieldsTest, AFieldThatFailsWhenRunIsLeftOutNamedAndCanBeRemoved) {
    // q is a column of the statement's result but not of its table: the
    // check passes it, the server does not. PostgreSQL also stops at a
    // division by zero.
    const char* statement = "select po_no,line,qty as q,price from podetail order by po_no,line";
    QStringList failing{"bad=isnull(q,0)*2"};
    if (engine() == kelu::test::Engine::PostgreSQL) failing << "ratio=isnull(price,0)/0";
    // The working field is inserted between failing ones, so leaving out a field that fails must
    // not drop the fields after it.
    for (const QString& d :
         QStringList{failing.first(), "twice=isnull(price,0)*2"} + failing.mid(1))
        db().execute("insert into SysCustDefineField (usercode,sqlid,CustorStr,CustorStrCap,"
                     "CustorEhStr,CustorChStr) values ('admin',151,:n,:n,:d,:d)",
                     {{"n", d.section('=', 0, 0)}, {"d", d}});
    auto q = poLines();
    q->setCommandText(statement);
    q->setBeWhere(statement);
    // Opening must not throw. Failing fields are left out, the others stay, and a single message
    // names each failing definition followed by ": ".
    EXPECT_NO_THROW(q->open());
    ASSERT_TRUE(q->active());
    EXPECT_TRUE(q->findField("twice")) << "the working field stays";
    EXPECT_FALSE(q->findField("bad"));
    EXPECT_FALSE(q->findField("ratio"));
    ASSERT_EQ(messages_->texts().size(), 1) << messages_->texts().join('|').toStdString();
    for (const QString& d : failing)
        EXPECT_TRUE(messages_->texts().first().contains(d + ": ")) << d.toStdString();
    EXPECT_FALSE(messages_->texts().first().contains("twice"));

    // The editor lists them all; deleting the failing ones mends the screen.
    const auto text = runEditor(*q, [&](Tf_CustDefineFields& e) {
        ASSERT_EQ(e.lbdf->count(), failing.size() + 1);
        // Deleting from the end keeps the indices of rows not yet visited.
        for (int i = e.lbdf->count() - 1; i >= 0; --i) {
            if (e.lbdf->item(i)->text() == "twice") continue;
            e.lbdf->setCurrentRow(i);
            e.BtnDeleteClick();
        }
        e.BitBtn1->click();
    });
    ASSERT_TRUE(text.has_value());
    q->close();
    q->open();
    EXPECT_TRUE(q->findField("twice"));
    // Only the message from the first open carries the failure text, so reopening after the
    // deletions reports nothing new.
    EXPECT_EQ(messages_->texts().filter(QStringLiteral("執行失敗")).size(), 1)
        << "no failure any more";
}

KELU_INSTANTIATE_ENGINES(ComputedFieldsTest);

} // namespace
