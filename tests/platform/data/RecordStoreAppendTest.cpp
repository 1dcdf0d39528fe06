#include "platform/data/RecordStore.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace kelu::data;

// Reading a result appends each value as text; the quick way a text or a
// date takes into the store must leave exactly what setting it on a fresh
// row leaves: the same word, the same kept exact text, the same fallback.
TEST(RecordStoreAppend, AppendingATextStoresWhatSettingItDoes) {
    struct Case {
        FieldType type;
        const char* text;
    };
    const Case cases[] = {
        {FieldType::String, "Bulk item 12"},
        {FieldType::String, ""},
        {FieldType::Date, "2024-02-29"},
        {FieldType::Date, "2024-02-30"},
        {FieldType::DateTime, "2024-01-02 03:04:05"},
        {FieldType::DateTime, "2024-01-02 03:04:05.067"},
        {FieldType::DateTime, "2024-01-02 03:04:05.067891"},
        {FieldType::DateTime, "2024-01-02T03:04:05.000001  "},
        {FieldType::DateTime, "2024-01-02 03:04:05.067000"},
        {FieldType::DateTime, "not a date"},
        {FieldType::Time, "08:30:15"},
        {FieldType::Time, "08:30:15.250001"},
        {FieldType::Time, "25:00:00"},
        {FieldType::Integer, "42"},
        {FieldType::Float, "12.50"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordStore appended, set;
        appended.addColumn(c.type);
        set.addColumn(c.type);
        // A row before, so the tested one is not the first.
        for (RecordStore* s : {&appended, &set}) {
            s->appendNull(0);
            s->endRow();
        }
        appended.appendText(0, c.text, std::strlen(c.text));
        appended.endRow();
        set.setText(set.appendRow(), 0, c.text, std::strlen(c.text));
        ASSERT_EQ(appended.rowCount(), set.rowCount());
        ASSERT_EQ(appended.columnKind(0), set.columnKind(0));
        for (std::size_t r = 0; r < set.rowCount(); ++r) {
            EXPECT_EQ(appended.isNull(r, 0), set.isNull(r, 0));
            EXPECT_EQ(appended.value(r, 0), set.value(r, 0));
            EXPECT_EQ(appended.exactValue(r, 0), set.exactValue(r, 0));
        }
    }
}
