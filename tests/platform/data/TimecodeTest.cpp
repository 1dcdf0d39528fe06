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

// Every day from year 1 to 9999 is written as QDate writes it.
TEST(Timecode, WritesEveryDayAsQDateDoes) {
    char buf[40];
    for (std::int64_t day = QDate(1, 1, 1).toJulianDay(); day <= QDate(9999, 12, 31).toJulianDay();
         ++day) {
        const QDate date = QDate::fromJulianDay(day);
        const std::string want = date.toString("yyyy-MM-dd").toStdString();
        const int n = timecode::format(FieldType::Date, timecode::fromDate(date), buf, sizeof buf);
        ASSERT_EQ(std::string(buf, std::size_t(n)), want) << day;
        if (day % 97) continue;
        // With a time of day, before 1970 too.
        const int m = timecode::format(FieldType::DateTime,
                                       timecode::fromDateTime(QDateTime(date, QTime(23, 0, 1, 5))),
                                       buf, sizeof buf);
        ASSERT_EQ(std::string(buf, std::size_t(m)), want + " 23:00:01.005") << day;
    }
}
