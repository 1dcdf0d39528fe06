// The typed setters (setAsInteger, setAsFloat, setAsString, setAsDateTime)
// behave exactly as setValue with the same value: what the field shows while
// editing, what is saved, what counts as a change, and what is refused.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/platform/data/Fixtures.h"
#include "tests/support/TestDatabase.h"

#include <functional>

using namespace kelu::data;
using namespace kelu::test;

namespace {

// Pairs one typed setter call with the QVariant handed to setValue for the same value, so a row
// can be filled either way and the two rows compared afterwards.
struct Setting {
    const char* field;
    std::function<void(Field*)> typed;
    QVariant plain; // the same value for setValue
};

// The milliseconds make the in-edit comparison, which formats down to zzz, check that the fraction
// of a second survives the typed path as well as the date and time.
const QDateTime kWhen(QDate(2024, 2, 3), QTime(4, 5, 6, 789));

// One entry for each column that saved() reads. There is text with non-ASCII letters, a quote and
// a comment marker, a double that is exact in binary (2.125 is 17/8), the date-time, and a
// 5000-character string. Rounding therefore cannot be what makes the two rows differ.
const std::vector<Setting> kSettings = {
    {"item_name", [](Field* f) { f->setAsString(QStringLiteral("名稱 é'; --")); },
     QStringLiteral("名稱 é'; --")},
    {"qty", [](Field* f) { f->setAsFloat(2.125); }, 2.125},
    {"created", [](Field* f) { f->setAsDateTime(kWhen); }, kWhen},
    {"note", [](Field* f) { f->setAsString(QString(5000, QChar('x'))); }, QString(5000, 'x')},
};

} // namespace

class TypedSetterTest : public OpenItemsTest {
protected:
    // The row's saved values as text, the key left out.
    QString saved(const char* code) {
        // Joining the four columns with '|' turns the row into one string, so a single equality
        // checks every column at once; a missing row reads as an empty string.
        return db()
            .scalar("select item_name || '|' || cast(qty as varchar(30)) || '|' || "
                    "cast(created as varchar(40)) || '|' || note from item where item_code = :c",
                    {{"c", code}})
            .toString();
    }
};
KELU_INSTANTIATE_ENGINES(TypedSetterTest);

TEST_P(TypedSetterTest, SaveWhatSetValueSaves) {
    // The first pass appends new rows T1 and T2, and the second edits the existing rows A001 and
    // A002. In each pass both rows are posted and then saved by one updateBatch.
    for (const bool inserting : {true, false}) {
        SCOPED_TRACE(inserting ? "inserted" : "edited");
        const char* typedRow = inserting ? "T1" : "A001";
        const char* plainRow = inserting ? "T2" : "A002";
        for (const char* code : {typedRow, plainRow}) {
            // Compares pointers, which works because code takes the very two pointers chosen
            // above.
            const bool typed = code == typedRow;
            if (inserting) {
                ds.append();
                ds.fieldByName("item_code")->setAsString(code);
            } else {
                ASSERT_TRUE(ds.locate("item_code", code));
                ds.edit();
            }
            for (const Setting& s : kSettings) {
                Field* f = ds.fieldByName(s.field);
                if (typed)
                    s.typed(f);
                else
                    f->setValue(s.plain);
                EXPECT_FALSE(f->isNull()) << s.field;
                if (typed) {
                    // What the field shows while editing is the value given.
                    QVariant expected;
                    // Field::convert gives the value that setValue would hold for the plain value,
                    // so the typed setter is checked against the field's own conversion; a failed
                    // conversion stops the test.
                    ASSERT_TRUE(f->convert(s.plain, &expected));
                    // Date-times compare as wall-clock times, as the store keeps them.
                    if (expected.typeId() == QMetaType::QDateTime)
                        EXPECT_EQ(f->value().toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"),
                                  expected.toDateTime().toString("yyyy-MM-dd HH:mm:ss.zzz"));
                    else
                        EXPECT_EQ(f->value(), expected) << s.field;
                }
            }
            // Each row is posted on its own; nothing reaches the table until updateBatch runs
            // after both rows.
            ds.post();
        }
        ds.updateBatch();
        EXPECT_EQ(ds.pendingCount(), 0);
        // An empty string means the row was not found, and two missing rows would otherwise
        // compare equal below.
        EXPECT_FALSE(saved(typedRow).isEmpty());
        EXPECT_EQ(saved(typedRow), saved(plainRow));
    }
}

TEST_P(TypedSetterTest, TheSameValueAgainIsNoChange) {
    // Another user changes every column meanwhile; giving each its old value
    // again writes nothing, so nothing conflicts and their values stay.
    ASSERT_TRUE(ds.locate("item_code", "A001"));
    // These values are read from the dataset's copy of A001 before the second connection changes
    // the table, so they are the old ones.
    const QString name = ds.fieldByName("item_name")->asString();
    const double qty = ds.fieldByName("qty")->asFloat();
    const QDateTime created = ds.fieldByName("created")->asDateTime();
    // The second connection changes all three columns behind the dataset's back, while the dataset
    // still holds the old values.
    database().openSecond()->execute(
        "update item set item_name = 'theirs', qty = 99, created = null where item_code = 'A001'");
    ds.edit();
    // Each setter gets the value the field already holds, so the row must not count as changed.
    // Had it counted, updateBatch would write the row over the other user's change.
    ds.fieldByName("item_name")->setAsString(name);
    ds.fieldByName("qty")->setAsFloat(qty);
    ds.fieldByName("created")->setAsDateTime(created);
    ds.post();
    EXPECT_NO_THROW(ds.updateBatch());
    EXPECT_EQ(db().scalar("select item_name from item where item_code = 'A001'").toString(),
              "theirs");
}

TEST_P(TypedSetterTest, OtherTypesConvertOrAreRefusedAsWithSetValue) {
    struct Case {
        const char* field;
        std::function<void(Field*)> typed;
        QVariant plain;
    } cases[] = {
        {"qty", [](Field* f) { f->setAsString("12.5"); }, "12.5"},
        {"qty", [](Field* f) { f->setAsInteger(7); }, 7},
        {"item_name", [](Field* f) { f->setAsInteger(42); }, 42},
        {"item_name", [](Field* f) { f->setAsFloat(1.5); }, 1.5},
        {"created", [](Field* f) { f->setAsString("2024-05-06 07:08:09"); }, "2024-05-06 07:08:09"},
        {"qty", [](Field* f) { f->setAsString("abc"); }, "abc"},
        {"created", [](Field* f) { f->setAsFloat(1.5); }, 1.5},
    };
    // Each case runs setValue first to learn what it does, then the typed setter on a fresh edit
    // of the same row.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.field) + " " + c.plain.toString().toStdString());
        ds.edit();
        Field* f = ds.fieldByName(c.field);
        bool plainRefused = false;
        QVariant plainValue;
        // Records either what setValue leaves in the field or that it threw DataError; this is the
        // reference the typed setter must match.
        try {
            f->setValue(c.plain);
            plainValue = f->value();
        } catch (const DataError&) {
            plainRefused = true;
        }
        // Cancelling between the two attempts makes the typed setter start from the stored value,
        // not from what setValue left behind.
        ds.cancel();
        ds.edit();
        if (plainRefused) {
            EXPECT_THROW(c.typed(f), DataError);
        } else {
            c.typed(f);
            EXPECT_EQ(f->value(), plainValue);
        }
        ds.cancel();
    }
    // Outside editing, and on a read-only field, every setter refuses.
    Field* qty = ds.fieldByName("qty");
    // After the last cancel the dataset is no longer editing, so even a valid number is refused.
    EXPECT_THROW(qty->setAsFloat(1), DataError);
    EXPECT_THROW(qty->setAsInteger(1), DataError);
    ds.edit();
    // Read-only is set per field, so each field checked below is made read-only on its own before
    // its setter is tried.
    qty->setReadOnly(true);
    EXPECT_THROW(qty->setAsFloat(1), DataError);
    EXPECT_THROW(qty->setAsInteger(1), DataError);
    Field* name = ds.fieldByName("item_name");
    name->setReadOnly(true);
    EXPECT_THROW(name->setAsString("x"), DataError);
    Field* created = ds.fieldByName("created");
    created->setReadOnly(true);
    EXPECT_THROW(created->setAsDateTime(kWhen), DataError);
}

TEST_P(TypedSetterTest, FieldsNotGivenAValueReadAsStoredWhileEditing) {
    ASSERT_TRUE(ds.locate("item_code", "A002"));
    // The row's position, used to read the same row through the dataset's valueAt and isNullAt as
    // well as through its fields.
    const int pos = ds.currentPosition();
    std::vector<QVariant> before;
    for (int f = 0; f < ds.fieldCount(); ++f)
        before.push_back(ds.field(f)->value());
    // picture is null in A002, so the loop also checks that a null field stays null while another
    // field is being edited.
    ASSERT_TRUE(ds.fieldByName("picture")->isNull());
    // The cancelled pass runs first, so the posted pass starts from the stored values again. The
    // 3.0 expected after a cancel is A002's stored qty.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "posted" : "cancelled");
        ds.edit();
        ds.fieldByName("qty")->setAsFloat(7.25);
        for (int f = 0; f < ds.fieldCount(); ++f) {
            Field* field = ds.field(f);
            if (field->fieldName() == "qty") continue;
            SCOPED_TRACE(field->fieldName().toStdString());
            // Both the field and the dataset's row accessors must show the stored value while qty
            // alone is being edited.
            EXPECT_EQ(field->value(), before[std::size_t(f)]);
            EXPECT_EQ(ds.valueAt(pos, f), before[std::size_t(f)]);
            EXPECT_EQ(field->isNull(), before[std::size_t(f)].isNull());
            EXPECT_EQ(ds.isNullAt(pos, f), before[std::size_t(f)].isNull());
        }
        EXPECT_EQ(ds.fieldByName("qty")->asFloat(), 7.25);
        keep ? ds.post() : ds.cancel();
        for (int f = 0; f < ds.fieldCount(); ++f) {
            if (ds.field(f)->fieldName() != "qty") {
                EXPECT_EQ(ds.field(f)->value(), before[std::size_t(f)]);
            }
        }
        EXPECT_EQ(ds.fieldByName("qty")->asFloat(), keep ? 7.25 : 3.0);
        // A post leaves one change pending until updateBatch; a cancel leaves none.
        EXPECT_EQ(ds.pendingCount(), keep ? 1 : 0);
    }
    ds.updateBatch();
    // Only qty was written; item_name keeps its stored "Item 2".
    EXPECT_EQ(db().scalar("select qty from item where item_code = 'A002'").toDouble(), 7.25);
    EXPECT_EQ(db().scalar("select item_name from item where item_code = 'A002'").toString(),
              "Item 2");
}

TEST_P(TypedSetterTest, RowsSharingOrChangingTheirDatesSaveEachOne) {
    const QDateTime first(QDate(2024, 3, 4), QTime(5, 6, 7));
    const QDateTime second(QDate(2024, 3, 4), QTime(5, 6, 8));
    // The dates repeat and change back and forth across consecutive rows, so each row must save
    // its own date whether or not it equals the previous row's.
    const QDateTime whens[] = {first, first, second, first, second, second};
    for (int i = 0; i < 6; ++i) {
        ds.append();
        ds.fieldByName("item_code")->setAsString(QStringLiteral("D%1").arg(i));
        ds.fieldByName("created")->setAsDateTime(whens[i]);
        ds.post();
    }
    ds.updateBatch();
    // Compared to the second, since these dates carry no fraction.
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(db().scalar("select created from item where item_code = :c",
                              {{"c", QStringLiteral("D%1").arg(i)}})
                      .toDateTime()
                      .toString("yyyy-MM-dd HH:mm:ss"),
                  whens[i].toString("yyyy-MM-dd HH:mm:ss"))
            << i;
}
