#include "platform/data/RecordStore.h"

#include <cstring>
#include <gtest/gtest.h>

using namespace kelu::data;

// Reading a result appends each value as text; the quick way a text or a
// date takes into the store must leave exactly what setting it on a fresh
// row leaves: the same word, the same kept exact text, the same fallback.
TEST(RecordStoreAppend, AppendingATextStoresWhatSettingItAsReadDoes) {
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
        set.setTextAsRead(set.appendRow(), 0, c.text, std::strlen(c.text));
        ASSERT_EQ(appended.rowCount(), set.rowCount());
        ASSERT_EQ(appended.columnKind(0), set.columnKind(0));
        for (std::size_t r = 0; r < set.rowCount(); ++r) {
            EXPECT_EQ(appended.isNull(r, 0), set.isNull(r, 0));
            EXPECT_EQ(appended.value(r, 0), set.value(r, 0));
            EXPECT_EQ(appended.exactValue(r, 0), set.exactValue(r, 0));
        }
    }
}

// A date or time stored in another form than the one the store writes is
// found again only by that form: it is kept beside the date it shows.
TEST(RecordStoreAppend, DatesInAnotherFormKeepTheirText) {
    struct Case {
        FieldType type;
        const char* text;
        bool kept;
    };
    const Case cases[] = {
        {FieldType::Date, "2024-02-29", false},
        {FieldType::Date, "2024-02-29 00:00:00", true},
        {FieldType::DateTime, "2024-01-02 03:04:05", false},
        {FieldType::DateTime, "2024-01-02 03:04:05.067", false},
        {FieldType::DateTime, "2024-01-02 03:04:05.000", true},
        {FieldType::DateTime, "2024-01-02T03:04:05", true},
        {FieldType::DateTime, "2024-01-02 03:04", true},
        {FieldType::DateTime, "2024-01-02 03:04:05.5", true},
        {FieldType::Time, "08:30:15", false},
        {FieldType::Time, "08:30:15.250", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordStore s;
        s.addColumn(c.type);
        s.appendText(0, c.text, std::strlen(c.text));
        s.endRow();
        ASSERT_EQ(s.columnKind(0), RecordStore::Kind::Int);
        const std::string* exact = s.exactText(0, 0);
        EXPECT_EQ(exact != nullptr, c.kept);
        if (exact) {
            EXPECT_EQ(*exact, c.text);
        }
        // Typed by the user, the same text is written in the store's own form.
        RecordStore typed;
        typed.addColumn(c.type);
        typed.setText(typed.appendRow(), 0, c.text, std::strlen(c.text));
        EXPECT_EQ(typed.exactText(0, 0), nullptr);
        EXPECT_EQ(typed.value(0, 0), s.value(0, 0));
    }
}

// Bytes another program put into a text column stay bytes.
TEST(RecordStoreAppend, BytesReadIntoATextColumnStayBytes) {
    RecordStore s;
    s.addColumn(FieldType::String);
    const char bytes[] = {'a', '\0', char(0xff)};
    s.appendBlob(0, bytes, sizeof bytes);
    s.endRow();
    EXPECT_EQ(s.value(0, 0), QVariant(QByteArray(bytes, sizeof bytes)));
}
