#include "platform/settings/DisplayFormat.h"

#include <gtest/gtest.h>

namespace kelu {
namespace {

// What the reports' own table does not reach: carries through every digit,
// values a double writes with an exponent, literal text, and what is not a
// number at all.
TEST(DisplayFormat, NumberFormatsRoundOnTheDecimalDigits) {
    const struct {
        QVariant value;
        const char* format;
        const char* text;
    } cases[] = {
        {9.995, "0.00", "10.00"},
        {QString("-999999.995"), "#,##0.00", "-1,000,000.00"},
        {1e20, "#,##0", "100,000,000,000,000,000,000"},
        {1.5e-7, "0.000000#", "0.0000002"},
        {-1.5e-7, "0.00", "0.00"},
        {QString(" 12.345 "), "0.00", "12.35"},
        {QString("+0.5"), "0", "1"},
        {0.0, "#.##", ""},
        {1234.5, "'NT$ '#,##0.00\" 元\"", "NT$ 1,234.50 元"},
        {0.5, "0%", "50%"},
        {qlonglong(7), "00.0", "07.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatNumber(c.value, c.format).toStdString(), c.text)
            << c.value.toString().toStdString() << " " << c.format;

    EXPECT_TRUE(formatNumber(QString("12abc"), "0.00").isNull());
    EXPECT_TRUE(formatNumber(QString(""), "0.00").isNull());
    EXPECT_TRUE(formatNumber(std::numeric_limits<double>::infinity(), "0.00").isNull());
    EXPECT_TRUE(formatNumber(QDate(2024, 1, 1), "0.00").isNull());
    EXPECT_TRUE(formatNumber(12.5, "yyyy/mm/dd").isNull()) << "no digit place";
}

} // namespace
} // namespace kelu
