#include "platform/data/RecordStore.h"

#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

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

// Keeping rows' originals copies them whole into new rows, one at a time or
// many at once: each value must come over as copying it alone does, also
// where a column holds another kind in one store than in the other, or
// keeps an exact text beside its word.
TEST(RecordStoreAppend, RowsAppendedFromAnotherStoreHoldWhatCopyingEachValueGives) {
    const FieldType types[] = {FieldType::String, FieldType::Integer, FieldType::Float,
                               FieldType::DateTime, FieldType::Blob};
    RecordStore from;
    for (FieldType t : types)
        from.addColumn(t);
    const char* rows[][4] = {
        {"Bulk item 12", "42", "12.5", "2024-01-02 03:04:05"},
        {"", "-7", "0.1234567890123456789", "2024-01-02 03:04:05.067891"},
        {nullptr, nullptr, nullptr, nullptr},
        {"x", "9", "1e3", "2024-01-02T03:04:05"},
    };
    for (const auto& row : rows) {
        for (int c = 0; c < 4; ++c) {
            if (row[c])
                from.appendText(c, row[c], std::strlen(row[c]));
            else
                from.appendNull(c);
        }
        if (row[0] && *row[0] == 'x')
            from.appendBlob(4, "\0\1", 2);
        else
            from.appendNull(4);
        from.endRow();
    }
    // The integer column of the source holds a text now: another kind.
    from.setValue(3, 1, QStringLiteral("not a number"));
    ASSERT_NE(from.columnKind(1), RecordStore::Kind::Int);
    RecordStore one, many, copied;
    for (FieldType t : types) {
        one.addColumn(t);
        many.addColumn(t);
        copied.addColumn(t);
    }
    // In another order than stored, and one row twice.
    const std::vector<std::size_t> order = {3, 0, 2, 1, 0};
    ASSERT_EQ(many.appendRowsFrom(from, order.data(), order.size()), 0u);
    for (std::size_t i = 0; i < order.size(); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(one.appendRowsFrom(from, &order[i], 1), i);
        const std::size_t at = copied.appendRow();
        for (int c = 0; c < from.columnCount(); ++c)
            copied.copyValue(from, order[i], at, c);
        for (const RecordStore* appended : {&one, &many})
            for (int c = 0; c < from.columnCount(); ++c) {
                SCOPED_TRACE(c);
                EXPECT_EQ(appended->isNull(i, c), copied.isNull(i, c));
                EXPECT_EQ(appended->exactValue(i, c), copied.exactValue(i, c));
                EXPECT_EQ(appended->value(i, c), copied.value(i, c));
                EXPECT_TRUE(appended->sameValue(copied, i, i, c));
            }
    }
    EXPECT_EQ(many.rowCount(), order.size());
}

// Rows read again after a server cursor was lost are matched to the ones
// handed on by their digest: a change in any byte of a text of any length,
// or a null for an empty text, must show, and folding block by block must
// give what folding all rows at once gives.
TEST(RecordStoreAppend, RowDigestsSeeEveryByteAndAreTheSameInBlocks) {
    auto digestOf = [](const std::vector<std::string>& texts, int nullAt = -1) {
        RecordStore s;
        s.addColumn(FieldType::String);
        s.addColumn(FieldType::Integer);
        for (std::size_t i = 0; i < texts.size(); ++i) {
            if (int(i) == nullAt)
                s.appendNull(0);
            else
                s.appendText(0, texts[i].data(), texts[i].size());
            s.appendInt(1, std::int64_t(i));
            s.endRow();
        }
        const std::size_t whole = s.foldRowDigests(0, s.rowCount(), 0);
        std::size_t blocks = 0;
        for (std::size_t r = 0; r < s.rowCount(); r += 3)
            blocks = s.foldRowDigests(r, std::min(s.rowCount(), r + 3), blocks);
        EXPECT_EQ(whole, blocks);
        return whole;
    };
    for (std::size_t len = 0; len <= 40; ++len) {
        std::vector<std::string> texts;
        for (int i = 0; i < 7; ++i)
            texts.push_back(std::string(len, char('a' + i)));
        const std::size_t base = digestOf(texts);
        EXPECT_EQ(base, digestOf(texts));
        if (len == 0) {
            EXPECT_NE(base, digestOf(texts, 2)) << "a null read as an empty text";
        }
        for (std::size_t at = 0; at < len; ++at) {
            std::vector<std::string> changed = texts;
            changed[4][at] = 'z';
            EXPECT_NE(base, digestOf(changed)) << "length " << len << ", byte " << at;
        }
    }
}
