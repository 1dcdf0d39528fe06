#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

namespace kelu {

// The display formats the programs share: the stored date and time formats
// ("yyyy/mm/dd", "tt hh:mm:ss") and number formats ("#,##0.00", "0.00%"),
// one syntax wherever a value is shown or printed.

// What the stored syntax takes from the regional settings.
struct DateTimeSymbols {
    QString dateSeparator = "/";             // "/" in a format; sDate
    QString timeSeparator = ":";             // ":" in a format; sTime
    QString am = "AM";                       // s1159
    QString pm = "PM";                       // s2359
    QString shortDate = "yyyy/mm/dd";        // "ddddd" and "c"; sShortDate
    QString longDate = "yyyy'年'm'月'd'日'"; // "dddddd"; sLongDate
    QString longTime = "hh:mm:ss";           // "c"; sTimeFormat

    // The values recorded in the user's regional settings (HKEY_CURRENT_USER
    // "Control Panel\International"), the defaults above where empty.
    static DateTimeSymbols regional();
};

// Converts a stored date/time format to a QDateTime::toString format.
// Letters compare without regard to case: d dd ddd dddd (day), ddddd dddddd
// (short and long date), m mm (month, or minutes right after an hour or
// before seconds), mmm mmmm (month names), n nn (minutes), yy yyyy, h hh
// (24-hour, or 12-hour when the format has a designator), s ss, z zzz, tt t
// am/pm a/p ampm (the morning/afternoon designator), c (short date and long
// time), "/" and ":" (the separators), text in single or double quotes.
// With a time the designator becomes that time's am or pm symbol; without
// one it becomes Qt's "AP".
QString toQtDateTimeFormat(const QString& format, const DateTimeSymbols& symbols = {},
                           const QTime* time = nullptr);

// Formats a value with a stored format, designators from the symbols.
QString formatDateTime(const QDateTime& value, const QString& format,
                       const DateTimeSymbols& symbols = {});

// A number as its decimal digits: magnitude = whole.fraction.
struct DecimalDigits {
    bool negative = false;
    QString whole, fraction;
};

// The decimal digits of an integer, a double (by the shortest text that reads
// back as it, so the number as it was written), or a number's text
// ("[+-]digits[.digits][e[+-]digits]"); false for anything else.
bool decimalDigitsOf(const QVariant& value, DecimalDigits& out);

// Formats a number with a number format: 0 a digit always written, # a
// digit written only where it counts, "." the decimal point, "," among the
// digits groups the thousands, "%" multiplies by a hundred; text in quotes
// and any other character is written as it stands. The value is rounded half
// away from zero on its decimal digits, so a numeric's exact text and a
// double both round as the number was written (1.005 to 1.01), and a value
// that rounds to zero has no sign. Integers, doubles and number texts are
// numbers; for anything else, or a format with no digit place, the result is
// a null QString.
QString formatNumber(const QVariant& value, const QString& format);

} // namespace kelu
