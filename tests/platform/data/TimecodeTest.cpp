#include "platform/data/RecordStore.h"

#include <QDateTime>
#include <gtest/gtest.h>

using namespace kelu::data;

// Dates and times in the store's words come out as the text every engine
// reads, and that text reads back to the same word.
TEST(Timecode, FormatsTheStoredTextAndReadsItBack) {
    struct Case {
        FieldType type;
        std::int64_t code;
        const char* text;
    };
    const Case cases[] = {
        {FieldType::Date, timecode::fromDate(QDate(2024, 2, 29)), "2024-02-29"},
        {FieldType::Date, timecode::fromDate(QDate(1, 1, 1)), "0001-01-01"},
        {FieldType::DateTime,
         timecode::fromDateTime(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 58))),
         "2024-12-31 23:59:58"},
        {FieldType::DateTime,
         timecode::fromDateTime(QDateTime(QDate(1999, 1, 2), QTime(3, 4, 5, 67))),
         "1999-01-02 03:04:05.067"},
        {FieldType::Time, timecode::fromTime(QTime(8, 30, 15)), "08:30:15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        char buf[40];
        const int n = timecode::format(c.type, c.code, buf, sizeof buf);
        EXPECT_EQ(std::string(buf, std::size_t(n)), c.text);
        std::int64_t back = 0;
        ASSERT_TRUE(timecode::parse(c.type, c.text, &back));
        EXPECT_EQ(back, c.code);
    }
}
