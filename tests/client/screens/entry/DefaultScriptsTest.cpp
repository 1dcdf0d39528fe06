/*
 * Checks the default-script helpers against a live item record. ApplyDefaultScript parses a
 * "select field=value;..." script into the record's fields. FindEmptyRequiredField reads a list of
 * digit positions and returns the first empty field among them. StampNewRecord fills the operator
 * and date fields of an inserted row. SetUp gives each test item F1001 opened and in edit, and
 * every test runs once per database engine.
 */
#include "client/screens/entry/DefaultScripts.h"

#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/data/TypedValue.h"
#include "tests/client/screens/ScreenFixture.h"

using namespace kelu::client;
using kelu::data::DataError;
using kelu::data::DataSet;

namespace {

class DefaultScriptTest : public kelu::test::ScreenTest {
protected:
    // Returns early when the base fixture skipped or failed, so the record is never opened without
    // a database. Otherwise the F1001 item row is opened and put in edit so that each script can
    // assign its fields.
    void SetUp() override {
        ScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        record.setConnection(&db());
        record.setCommandText("select item_code,item_name,model,remark,price from item "
                              "where item_code='F1001'");
        record.open();
        record.edit();
    }
    QString text(const char* field) { return record.fieldByName(field)->asString(); }
    DataSet record;
};

TEST_P(DefaultScriptTest, ItemsGoIntoTheirFieldsInUpperCaseLaterOnesWinning) {
    // Each item is field=value after a leading select. Values are upper-cased, and nothing else is
    // trimmed.
    ApplyDefaultScript("select remark=abc;model= 1", record);
    EXPECT_EQ(text("remark"), "ABC");
    EXPECT_EQ(text("model"), " 1"); // the blank after "=" stays

    // Field names match in any case, and when one field is named twice the later item wins. price
    // takes the text 12 as the number 12.0.
    ApplyDefaultScript("SELECT Remark=first;REMARK=second;price=12", record);
    EXPECT_EQ(text("remark"), "SECOND");
    EXPECT_DOUBLE_EQ(record.fieldByName("price")->asFloat(), 12.0);

    // Without the leading word the script changes nothing and shows no message.
    ApplyDefaultScript("remark=nothing without the word", record);
    EXPECT_EQ(text("remark"), "SECOND");
    EXPECT_TRUE(messages_->texts().isEmpty());
}

TEST_P(DefaultScriptTest, AQuotedStatementGivesItsFirstValueAndKeepsItsOwnText) {
    // The literal keeps its case, so the row is found on every server.
    ApplyDefaultScript(R"(select remark="select model from item where item_code='F2002'")", record);
    EXPECT_EQ(text("remark"), "5W 夾式");
    ApplyDefaultScript(R"(select remark="select model from item where item_code='none'")", record);
    EXPECT_EQ(text("remark"), "");
    // A ";" inside the statement cuts it: what is left cannot run.
    EXPECT_THROW(ApplyDefaultScript(R"(select remark="select 'a;b'")", record), DataError);
}

TEST_P(DefaultScriptTest, AValueLongerThanItsColumnIsRefusedAsTypedTextIs) {
    record.fieldByName("item_name")->setDisplayLabel(QStringLiteral("品名"));
    const QString fitting(40, QChar(u'字'));
    // Both a 41-character literal and a statement giving 41 characters must throw ValueError
    // naming the field by its display label, and neither may store the text.
    for (const QString& script : {"select item_name=" + fitting + "x",
                                  R"(select item_name="select ')" + fitting + R"(x'")"}) {
        SCOPED_TRACE(script.toStdString());
        try {
            ApplyDefaultScript(script, record);
            ADD_FAILURE() << "stored " << text("item_name").toStdString();
        } catch (const kelu::data::ValueError& e) {
            EXPECT_EQ(
                e.message(),
                QStringLiteral("「品名」最多只能存放 40 個字，輸入的有 41 個字，請改短後再輸入。"));
        }
    }
    // Exactly 40 characters, the column's width, is stored unchanged.
    ApplyDefaultScript("select item_name=" + fitting, record);
    EXPECT_EQ(text("item_name"), fitting);
}

TEST_P(DefaultScriptTest, UnknownTargetsAreReportedAndSkipped) {
    // The unknown name is reported and skipped, and remark is still set. The empty item after the
    // trailing ";" gives a second report with an empty name.
    ApplyDefaultScript("select nofield=1;remark=x;", record);
    EXPECT_EQ(text("remark"), "X");
    EXPECT_EQ(messages_->texts(),
              (QStringList{"字段名稱:nofield錯誤......", "字段名稱:錯誤......"}));
}

TEST_P(DefaultScriptTest, RequiredListNamesOneDigitPositions) {
    // item_name and remark are emptied so only they can be missing. With the select list
    // item_code, item_name, model, remark, price, "1,3" gives item_name. "0,3" skips the filled
    // item_code and gives remark, and "13" is expected to give remark, not item_name.
    record.fieldByName("item_name")->setValue(QString());
    record.fieldByName("remark")->setValue(QString());
    struct Case {
        QString list;
        const char* empty; // nullptr: nothing missing
    };
    const Case cases[] = {{"", nullptr},     {"0", nullptr},   {"1,3", "item_name"},
                          {"0,3", "remark"}, {"13", "remark"}, {"2,0,", nullptr},
                          {"0,2,4", nullptr}};
    for (const Case& c : cases) {
        const kelu::data::Field* f = FindEmptyRequiredField(c.list, record);
        if (c.empty)
            EXPECT_TRUE(f && f->fieldName() == c.empty) << c.list.toStdString();
        else
            EXPECT_EQ(f, nullptr) << c.list.toStdString();
    }
    // A non-digit entry and a position past the five fields both throw DataError.
    EXPECT_THROW(FindEmptyRequiredField("a,1", record), DataError);
    EXPECT_THROW(FindEmptyRequiredField("9", record), DataError);
}

TEST_P(DefaultScriptTest, StampSetsDateTimeFieldsAndTheExactOperatorNames) {
    // where 1=0 opens an empty set that still has the columns to insert into.
    DataSet items;
    items.setConnection(&db());
    items.setCommandText("select item_code,operator,createdate from item where 1=0");
    items.open();
    items.insert();
    // The stamp writes the current user, admin in these tests, and the current time, which is
    // checked to within five seconds.
    StampNewRecord(items);
    EXPECT_EQ(items.fieldByName("operator")->asString(), "admin");
    const QDateTime stamped = items.fieldByName("createdate")->asDateTime();
    EXPECT_LE(qAbs(stamped.secsTo(QDateTime::currentDateTime())), 5);

    DataSet other;
    other.setConnection(&db());
    // The column is renamed Operator and the stamp leaves it null, so operator names are matched
    // exactly.
    other.setCommandText("select item_code,operator as \"Operator\" from item where 1=0");
    other.open();
    other.insert();
    StampNewRecord(other);
    EXPECT_TRUE(other.fieldByName("Operator")->isNull());
}

// Each test runs once for each database engine that the macro instantiates.
KELU_INSTANTIATE_ENGINES(DefaultScriptTest);

} // namespace
