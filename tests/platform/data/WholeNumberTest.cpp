// 64-bit whole numbers keep every digit however a field is given them: as
// the integer itself, from another field, or as a whole-valued double.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "tests/support/TestDatabase.h"

#include <limits>

using namespace kelu::data;
using namespace kelu::test;

namespace {

// kMax has no exact double, so any path through double would change its last digits. kMin is
// -2^63, which a double does hold exactly.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();

class WholeNumberTest : public EngineTest {
protected:
    // Creates a table with a single row whose n is 0, and opens the dataset on that row alone. The
    // early return leaves setup undone when the engine is skipped or the base setup failed.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table big (id integer primary key, n bigint)");
        db().execute("insert into big (id, n) values (1, 0)");
        ds.setConnection(&db());
        ds.setCommandText("select id, n from big where id = 1");
        ds.open();
    }
    // The stored value as the engine writes it in decimal.
    QString stored() {
        // The cast is done by the engine, so the digits compared never pass through a client-side
        // double.
        return db().scalar("select cast(n as varchar(30)) from big where id = 1").toString();
    }
    DataSet ds;
};
KELU_INSTANTIATE_ENGINES(WholeNumberTest);

TEST_P(WholeNumberTest, IntegersAndWholeDoublesAreStoredExactly) {
    // The column must map to FieldType::Integer, or the cases below would test some other
    // conversion.
    ASSERT_EQ(ds.fieldByName("n")->dataType(), FieldType::Integer);
    struct Case {
        QVariant given;
        const char* expected;
    };
    // 9007199254740993 is 2^53 + 1, the first integer a double cannot hold, so a trip through
    // double would make it ...992. The other cases cover both ends of the range, unsigned and
    // 32-bit inputs, whole doubles that are exact, and text.
    const Case cases[] = {
        {QVariant(qint64(9007199254740993)), "9007199254740993"},
        {QVariant(qint64(1234567890123456789)), "1234567890123456789"},
        {QVariant(kMax), "9223372036854775807"},
        {QVariant(kMin), "-9223372036854775808"},
        {QVariant(qint64(-9007199254740993)), "-9007199254740993"},
        {QVariant(quint64(kMax)), "9223372036854775807"},
        {QVariant(int(-7)), "-7"},
        {QVariant(uint(4000000000u)), "4000000000"},
        {QVariant(4611686018427387904.0), "4611686018427387904"}, // 2^62, a double exactly
        {QVariant(-9223372036854775808.0), "-9223372036854775808"},
        {QVariant(QStringLiteral("9223372036854775807")), "9223372036854775807"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given.toString().toStdString() + " " + c.given.typeName());
        ds.edit();
        ds.fieldByName("n")->setValue(c.given);
        EXPECT_EQ(ds.fieldByName("n")->asString(), c.expected);
        ds.post();
        // Each case is saved and read back before the next, so a wrong stored value belongs to
        // this case.
        ds.updateBatch();
        EXPECT_EQ(stored(), c.expected);
    }
}

TEST_P(WholeNumberTest, AFieldCopiedIntoAnotherKeepsEveryDigit) {
    // kMax - 1 is written by the engine directly, so the source field reads a value that never
    // passed through the dataset's setters.
    db().execute("insert into big (id, n) values (2, :n)", {{"n", kMax - 1}});
    DataSet source;
    source.setConnection(&db());
    source.setCommandText("select n from big where id = 2");
    source.open();
    ASSERT_EQ(source.fieldByName("n")->asString(), "9223372036854775806");
    ds.edit();
    // The QVariant from one field goes straight into the other, the path where a conversion could
    // lose digits.
    ds.fieldByName("n")->setValue(source.fieldByName("n")->value());
    ds.post();
    ds.updateBatch();
    EXPECT_EQ(stored(), "9223372036854775806");
}

TEST_P(WholeNumberTest, NumbersBeyondSixtyFourBitsOrWithAFractionAreRefused) {
    // Each value lies just outside what an integer field takes. They are one past kMax as unsigned
    // and as text, 2^63 as a double, doubles no integer holds, and a fraction.
    const QVariant refused[] = {
        QVariant(quint64(kMax) + 1),
        QVariant(9223372036854775808.0), // 2^63
        QVariant(1e300),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(std::numeric_limits<double>::quiet_NaN()),
        QVariant(2.5),
        QVariant(QStringLiteral("9223372036854775808")),
    };
    for (const QVariant& v : refused) {
        SCOPED_TRACE(v.toString().toStdString() + " " + v.typeName());
        ds.edit();
        EXPECT_THROW(ds.fieldByName("n")->setValue(v), DataError);
        ds.cancel();
    }
    // Nothing was posted, so the row still holds the 0 from SetUp.
    EXPECT_EQ(stored(), "0");
}

} // namespace
