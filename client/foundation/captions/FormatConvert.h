#pragma once

#include <QDateTime>
#include <QString>

namespace kelu::client {

// The date and time formats of the stored settings and the edit masks of
// Sysfont have a syntax of their own ("yyyy/mm/dd", "tt hh:mm:ss",
// "!99/99/0000;1;_"). This is the one place that turns them into Qt's.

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

// Converts a stored edit mask ("mask;save literals;blank", for example
// "!99/99/0000;1;_") to a QLineEdit input mask ("00/00/9999;_").
QString toQtInputMask(const QString& editMask);
// Whether the mask's value keeps its literal characters (its second part;
// yes when it is missing).
bool editMaskSavesLiterals(const QString& editMask);
// The QDateTime format that writes a date, and a time where the mask has
// places for one, in the order of an edit mask's groups of places: the group
// of four is the year, the other two date groups are day then month as the
// mask is written ("!99/99/0000;1;_" gives "dd/MM/yyyy"), then hours, minutes
// and seconds. Empty when the mask is not of that shape.
QString dateFormatOfEditMask(const QString& editMask);

} // namespace kelu::client
