/*
 * Checks the caption helpers that turn older date, time and edit-mask format strings into Qt ones.
 * Each test runs a table of cases through one converter and streams the source string with each
 * assertion, so a failing row names itself. Date formats are compared as text, the regional
 * symbols are checked by formatting a fixed morning and evening, and edit masks are checked both
 * as text and by typing into a real QLineEdit, which needs the test application to exist first.
 */
#include "client/foundation/captions/FormatConvert.h"

#include "tests/support/TestApplication.h"

#include <QLineEdit>
#include <gtest/gtest.h>

using namespace kelu::client;

namespace {

// The rows show the conversion rules: mm is a month except after an hour or before seconds, nn is
// minutes, hours become 24-hour H unless tt or am/pm (both turned into AP) is present,
// double-quoted text becomes single-quoted, adjacent quoted pieces merge into one, and ddddd and c
// expand to whole default formats.
TEST(FormatConvert, DateAndTimeFormatsBecomeQtFormats) {
    struct Case {
        const char* old;
        const char* qt;
    } cases[] = {
        {"yyyy/mm/dd", "yyyy/MM/dd"},
        {"yyyy/m/d", "yyyy/M/d"},
        {"yyyy-mm-dd", "yyyy-MM-dd"},
        {"yyyy'年'MM'月'dd'日'", "yyyy'年'MM'月'dd'日'"},
        {"yyyy'年'M'月'd'日'", "yyyy'年'M'月'd'日'"},
        {"hh:mm:ss", "HH:mm:ss"},
        {"h:mm:ss", "H:mm:ss"},
        {"tt hh:mm:ss", "AP hh:mm:ss"},
        {"tt h:mm:ss", "AP h:mm:ss"},
        {"hh:nn", "HH:mm"},
        {"mm:ss", "mm:ss"},
        {"dd/mm/yy hh:mm", "dd/MM/yy HH:mm"},
        {"dddd, mmmm d", "dddd, MMMM d"},
        {"h:mm am/pm", "h:mm AP"},
        {"\"at\" hh:mm:ss.zzz", "'at 'HH:mm:ss.zzz"},
        {"yyyy'x''y'", "yyyy'xy'"},
        {"ddddd", "yyyy/MM/dd"},
        {"c", "yyyy/MM/dd HH:mm:ss"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toQtDateTimeFormat(QString::fromUtf8(c.old)), QString::fromUtf8(c.qt)) << c.old;
}

// The / and : of the old format become the symbols' date and time separators and AP becomes the am
// or pm text, while quoted literals pass through; so 09:07:03 in the morning under "tt hh:mm:ss"
// comes out as the am text, a space and 09.07.03.
TEST(FormatConvert, SeparatorsAndDesignatorsComeFromTheRegionalSymbols) {
    DateTimeSymbols sym;
    sym.dateSeparator = "-";
    sym.timeSeparator = ".";
    sym.am = QStringLiteral("上午");
    sym.pm = QStringLiteral("下午");
    const QDateTime morning(QDate(2024, 2, 5), QTime(9, 7, 3));
    const QDateTime evening(QDate(2024, 2, 5), QTime(21, 7, 3));
    struct Case {
        const char* format;
        // A reference is enough here because morning and evening outlive the case array.
        const QDateTime& value;
        const char* text;
    } cases[] = {
        {"yyyy/mm/dd", morning, "2024-02-05"},           {"tt hh:mm:ss", morning, "上午 09.07.03"},
        {"tt h:mm:ss", evening, "下午 9.07.03"},         {"hh:mm:ss", evening, "21.07.03"},
        {"yyyy'年'M'月'd'日'", morning, "2024年2月5日"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.value, c.format, sym), QString::fromUtf8(c.text)) << c.format;
}

// Each case checks the converted mask, whether the old mask's second section asks for literals to
// be saved (a mask with no such section counts as yes), and the text a line edit shows after the
// typed keys. The rows show 9 and 0 swapping, L becoming A, <> becoming !, c becoming x, a leading
// ! being dropped, an old _ literal becoming a space, and _ added as the blank when none is given.
TEST(FormatConvert, EditMasksBecomeInputMasks) {
    kelu::test::application();
    struct Case {
        const char* old;
        const char* qt;
        bool saveLiterals;
        const char* typed;
        const char* shown;
    } cases[] = {
        {"!99/99/0000;1;_", "00/00/9999;_", true, "01022024", "01/02/2024"},
        {"!90:00:00>LL;1;_", "09:99:99>AA;_", true, "120000pm", "12:00:00PM"},
        {">LL-9999;0; ", ">AA-0000; ", false, "ab12", "AB-12"},
        {"\\A000", "\\A999;_", true, "123", "A123"},
        {"<>ccc", "!xxx;_", true, "aB1", "aB1"},
        {"99_99", "00 00;_", true, "1234", "12 34"},
        {"", "", true, "", ""},
    };
    for (const auto& c : cases) {
        const QString mask = toQtInputMask(c.old);
        EXPECT_EQ(mask, c.qt) << c.old;
        EXPECT_EQ(editMaskSavesLiterals(c.old), c.saveLiterals) << c.old;
        QLineEdit edit;
        edit.setInputMask(mask);
        edit.insert(c.typed);
        EXPECT_EQ(edit.text(), c.shown) << c.old;
    }
}

// A non-empty format must write the fields in the order of the mask's places and read its own
// output back to the same date. The leap day 29 February exposes a swapped day and month, since 29
// cannot be a month. A two-digit year, a four-digit group out of place, a malformed time part,
// letter masks and the empty mask all give no format.
TEST(FormatConvert, DateMasksWriteAndReadInTheOrderOfTheirPlaces) {
    const QDateTime leap(QDate(2024, 2, 29), QTime(13, 5, 9));
    const struct {
        const char* mask;
        const char* written; // "" when the mask is not a date's
    } cases[] = {
        {"!99/99/0000;1;_", "29/02/2024"},
        {"0000-99-99;1;_", "2024-29-02"},
        {"!99.99.0000 99:99:99;1;_", "29.02.2024 13:05:09"},
        {"\\D99/99/0000", "D29/02/2024"},
        {"99'99'0000", ""},
        {"99/99/99;1;_", ""},
        {"0000/0000/99;1;_", ""},
        {"!99/99/0000 99:999;1;_", ""},
        {"LL-9999;0; ", ""},
        {"", ""},
    };
    for (const auto& c : cases) {
        const QString format = dateFormatOfEditMask(c.mask);
        // An empty format gives an empty expected text, so the rows ending in "" pass only when no
        // format is found.
        EXPECT_EQ(format.isEmpty() ? QString() : leap.toString(format), c.written) << c.mask;
        if (!format.isEmpty()) {
            EXPECT_EQ(QDateTime::fromString(c.written, format).date(), leap.date()) << c.mask;
        }
    }
}

} // namespace
