/*
 * Translates the stored display syntax into Qt's date/time format strings, and formats numbers on
 * their decimal digit strings rather than on doubles. For dates, tokenize turns a stored format
 * into Tokens, expanding short, long and combined date codes from DateTimeSymbols. resolveMinutes
 * then settles each m/mm as month or minute, and toQtDateTimeFormat hands each token to a Writer,
 * which quotes runs of literal text. For numbers, decimalDigitsOf gives sign, whole and fraction
 * strings; parseNumberFormat reads the pattern; formatNumber shifts for percent, rounds with
 * roundTo, trims and pads, and groups.
 */
#include "platform/settings/DisplayFormat.h"

#include "platform/settings/Registry.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace kelu {

namespace {

// MonthOrMinute exists only between tokenize and resolveMinutes, which turns each one into Month
// or Minute.
enum class Kind { Literal, Day, Month, MonthOrMinute, Minute, Year, Hour, Second, Milli, AmPm };

struct Token {
    Kind kind;
    int count = 0; // letters in the run
    QString text;  // literal text; for AmPm "t" (first letter only) or "tt"
};

// mid stops at the string's end, so a tail shorter than word never matches.
bool startsWithNoCase(const QString& s, int at, const char* word) {
    return s.mid(at, int(qstrlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

// depth bounds the expansion of ddddd, dddddd and c to two levels, so a regional format that
// contains these codes cannot recurse without end. At depth 2, ddddd becomes a plain dddd day.
void tokenize(const QString& f, const DateTimeSymbols& sym, int depth, QList<Token>& out) {
    auto literal = [&out](const QString& text) { out.append({Kind::Literal, 0, text}); };
    int i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == '\'' || c == '"') {
            const int end = f.indexOf(c, i + 1);
            literal(f.mid(i + 1, end < 0 ? -1 : end - i - 1));
            // An unterminated quote makes the rest of the format literal.
            i = end < 0 ? int(f.size()) : end + 1;
            continue;
        }
        // The designator spellings are tested before letter runs, so the a and m in am/pm are not
        // read as other fields.
        if (startsWithNoCase(f, i, "am/pm") || startsWithNoCase(f, i, "ampm") ||
            startsWithNoCase(f, i, "a/p")) {
            const bool shortForm = startsWithNoCase(f, i, "a/p");
            out.append({Kind::AmPm, 0, shortForm ? "t" : "tt"});
            i += startsWithNoCase(f, i, "am/pm") ? 5 : shortForm ? 3 : 4;
            continue;
        }
        if (c == '/') {
            literal(sym.dateSeparator);
            ++i;
            continue;
        }
        if (c == ':') {
            literal(sym.timeSeparator);
            ++i;
            continue;
        }
        const QChar lower = c.toLower();
        int n = 1;
        // Runs ignore case, so "Mm" is one run of two.
        while (i + n < f.size() && f[i + n].toLower() == lower)
            ++n;
        const char l = lower.toLatin1();
        switch (l) {
        case 'd':
            if (n >= 5 && depth < 2)
                tokenize(n == 5 ? sym.shortDate : sym.longDate, sym, depth + 1, out);
            else
                out.append({Kind::Day, std::min(n, 4), {}});
            break;
        case 'm':
            out.append({n <= 2 ? Kind::MonthOrMinute : Kind::Month, std::min(n, 4), {}});
            break;
        case 'n':
            out.append({Kind::Minute, std::min(n, 2), {}});
            break;
        case 'y':
            // One or two y's give a two-digit year; three or more give four, so yyy writes yyyy.
            out.append({Kind::Year, n <= 2 ? 2 : 4, {}});
            break;
        case 'h':
            out.append({Kind::Hour, std::min(n, 2), {}});
            break;
        case 's':
            out.append({Kind::Second, std::min(n, 2), {}});
            break;
        case 'z':
            out.append({Kind::Milli, n == 1 ? 1 : 3, {}});
            break;
        case 't':
            out.append({Kind::AmPm, 0, n == 1 ? "t" : "tt"});
            break;
        case 'c':
            // Only a single c expands; cc and longer runs stay literal text.
            if (n == 1 && depth < 2) {
                tokenize(sym.shortDate, sym, depth + 1, out);
                literal(" ");
                tokenize(sym.longTime, sym, depth + 1, out);
            } else {
                literal(f.mid(i, n));
            }
            break;
        default:
            literal(f.mid(i, n));
            break;
        }
        i += n;
    }
}

// m and mm read as minutes right after an hour or right before seconds.
void resolveMinutes(QList<Token>& tokens) {
    for (int i = 0; i < tokens.size(); ++i) {
        if (tokens[i].kind != Kind::MonthOrMinute) continue;
        Kind before = Kind::Literal, after = Kind::Literal;
        // Both searches skip literals to the nearest field. In "hh:mm" the field before is Hour,
        // so mm is Minute; in "mm/dd" it is Month.
        for (int j = i - 1; j >= 0 && before == Kind::Literal; --j)
            before = tokens[j].kind;
        for (int j = i + 1; j < tokens.size() && after == Kind::Literal; ++j)
            after = tokens[j].kind;
        tokens[i].kind = before == Kind::Hour || after == Kind::Second ? Kind::Minute : Kind::Month;
    }
}

// Literal tokens collect in pending_ until the next field token or finish, so adjacent literals
// are quoted once as a single run.
class Writer {
public:
    void token(const QString& qt) {
        flush();
        out_ += qt;
    }
    void literal(const QString& text) { pending_ += text; }
    QString finish() {
        flush();
        return out_;
    }

private:
    void flush() {
        if (pending_.isEmpty()) return;
        bool quote = false;
        for (const QChar ch : pending_)
            quote = quote || ch.isLetter() || ch == '\'';
        if (quote) {
            QString text = pending_;
            text.replace("'", "''");
            out_ += '\'' + text + '\'';
        } else {
            out_ += pending_;
        }
        pending_.clear();
    }
    QString out_, pending_;
};

} // namespace

DateTimeSymbols DateTimeSymbols::regional() {
    DateTimeSymbols s;
    auto read = [](const char* name, QString& into) {
        const QString v = Registry::ReadRegString(HKEY_CURRENT_USER, kInternationalKey, name);
        // An empty reading keeps the built-in default.
        if (!v.isEmpty()) into = v;
    };
    read("sDate", s.dateSeparator);
    read("sTime", s.timeSeparator);
    read("s1159", s.am);
    read("s2359", s.pm);
    read("sShortDate", s.shortDate);
    read("sLongDate", s.longDate);
    read("sTimeFormat", s.longTime);
    return s;
}

QString toQtDateTimeFormat(const QString& format, const DateTimeSymbols& symbols,
                           const QTime* time) {
    QList<Token> tokens;
    tokenize(format, symbols, 0, tokens);
    resolveMinutes(tokens);
    bool twelveHour = false;
    // Any designator anywhere in the format switches every hour field to the 12-hour clock.
    for (const Token& t : tokens)
        twelveHour = twelveHour || t.kind == Kind::AmPm;

    Writer w;
    for (const Token& t : tokens) {
        switch (t.kind) {
        case Kind::Literal:
            w.literal(t.text);
            break;
        case Kind::Day:
            w.token(QString(t.count, 'd'));
            break;
        case Kind::Month:
            w.token(QString(t.count, 'M'));
            break;
        case Kind::Minute:
            w.token(t.count == 1 ? "m" : "mm");
            break;
        case Kind::Year:
            w.token(t.count == 2 ? "yy" : "yyyy");
            break;
        case Kind::Hour:
            if (twelveHour && time && time->isValid()) {
                // Qt counts 12 hours only beside its own designator.
                const int h = time->hour() % 12 == 0 ? 12 : time->hour() % 12;
                // 13:05 with "h:nn tt" gives literal "1", literal ":", token mm and literal " PM",
                // written 1:mm' PM'. Hour 0 shows as 12.
                w.literal(QString::number(h).rightJustified(t.count, '0'));
            } else {
                w.token(QString(t.count, twelveHour ? 'h' : 'H'));
            }
            break;
        case Kind::Second:
            w.token(t.count == 1 ? "s" : "ss");
            break;
        case Kind::Milli:
            w.token(t.count == 1 ? "z" : "zzz");
            break;
        case Kind::AmPm:
            if (time && time->isValid()) {
                const QString symbol = time->hour() < 12 ? symbols.am : symbols.pm;
                // A single t takes only the first letter of the regional symbol.
                w.literal(t.text == "t" ? symbol.left(1) : symbol);
            } else {
                w.token("AP");
            }
            break;
        case Kind::MonthOrMinute:
            break; // resolved above
        }
    }
    return w.finish();
}

QString formatDateTime(const QDateTime& value, const QString& format,
                       const DateTimeSymbols& symbols) {
    // Passing the value's own time makes designators and 12-hour hours literal text from the
    // symbols instead of Qt's AP.
    const QTime time = value.time();
    return value.toString(toQtDateTimeFormat(format, symbols, &time));
}

namespace {

// Reads "[+-]digits[.digits][e[+-]digits]"; false for anything else.
bool parseDecimal(const QString& text, DecimalDigits& out) {
    const QString s = text.trimmed();
    int i = 0;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) out.negative = s[i++] == '-';
    QString digits;
    int point = -1;
    for (; i < s.size(); ++i) {
        // isDigit also accepts non-ASCII digits, so the code-point check keeps only 0 to 9.
        if (s[i].isDigit() && s[i].unicode() < 128)
            digits += s[i];
        else if (s[i] == '.' && point < 0)
            point = int(digits.size());
        else
            break;
    }
    if (digits.isEmpty()) return false;
    if (point < 0) point = int(digits.size());
    if (i < s.size()) {
        if (s[i] != 'e' && s[i] != 'E') return false;
        bool ok = false;
        const int exponent = s.mid(i + 1).toInt(&ok);
        // The limit keeps the zero padding below bounded.
        if (!ok || std::abs(exponent) > 4000) return false;
        point += exponent;
    }
    // For "1.5e-3": digits "15", point 1 becomes -2, "00" is prepended, whole is empty and
    // fraction "0015".
    if (point < 0) {
        digits.prepend(QString(-point, '0'));
        point = 0;
    }
    // For "12e2": point 4 pads digits to "1200", with an empty fraction.
    if (point > digits.size()) digits += QString(point - digits.size(), '0');
    out.whole = digits.left(point);
    out.fraction = digits.mid(point);
    return true;
}

struct NumberFormat {
    QString before, after; // text around the digits
    int minWhole = 0, minFraction = 0, maxFraction = 0;
    bool grouped = false, percent = false, hasDigits = false;
};

NumberFormat parseNumberFormat(const QString& f) {
    NumberFormat nf;
    bool inFraction = false;
    for (int i = 0; i < f.size(); ++i) {
        const QChar c = f[i];
        // Text goes before the digits until the first 0, # or '.', and after them from then on.
        QString& text = nf.hasDigits ? nf.after : nf.before;
        if (c == '\'' || c == '"') {
            const int end = f.indexOf(c, i + 1);
            text += f.mid(i + 1, end < 0 ? -1 : end - i - 1);
            i = end < 0 ? int(f.size()) : end;
        } else if (c == '0' || c == '#') {
            nf.hasDigits = true;
            if (inFraction) {
                ++nf.maxFraction;
                // minFraction reaches the last 0 among the fraction places: "0.0#" gives
                // minFraction 1 and maxFraction 2.
                if (c == '0') nf.minFraction = nf.maxFraction;
            } else if (c == '0') {
                ++nf.minWhole;
            }
        } else if (c == '.' && !inFraction) {
            inFraction = true;
            nf.hasDigits = true;
        } else if (c == ',' && !inFraction) {
            nf.grouped = true;
        } else {
            if (c == '%') nf.percent = true;
            text += c;
        }
    }
    return nf;
}

// Rounds the magnitude half away from zero to places decimals.
void roundTo(DecimalDigits& d, int places) {
    if (d.fraction.size() <= places) return;
    // Only the first dropped digit decides. The sign is kept apart, so rounding is half away from
    // zero.
    const bool up = d.fraction[places] >= '5';
    d.fraction.truncate(places);
    if (!up) return;
    QString digits = d.whole + d.fraction;
    int i = int(digits.size()) - 1;
    for (; i >= 0 && digits[i] == '9'; --i)
        digits[i] = '0';
    if (i >= 0)
        digits[i] = QChar(digits[i].unicode() + 1);
    else
        digits.prepend('1');
    d.whole = digits.left(digits.size() - places);
    d.fraction = digits.right(places);
}

} // namespace

bool decimalDigitsOf(const QVariant& value, DecimalDigits& out) {
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return parseDecimal(value.toString(), out);
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = value.toDouble();
        // The shortest text that reads back as the same double is the
        // number as it was written or stored.
        return std::isfinite(d) &&
               parseDecimal(QString::number(d, 'g', QLocale::FloatingPointShortest), out);
    }
    case QMetaType::QString:
        return parseDecimal(value.toString(), out);
    default:
        return false;
    }
}

QString formatNumber(const QVariant& value, const QString& format) {
    DecimalDigits d;
    const NumberFormat nf = parseNumberFormat(format);
    if (!nf.hasDigits || !decimalDigitsOf(value, d)) return {};
    if (nf.percent) {
        // Moves two digits from fraction to whole: 0.125 becomes whole "012", fraction "500". With
        // "0.00%" this ends as 12.50%.
        d.fraction += "00";
        d.whole += d.fraction.left(2);
        d.fraction.remove(0, 2);
    }
    roundTo(d, nf.maxFraction);
    // Trailing zeros are trimmed down to minFraction and then padded back up to it. An empty
    // fraction drops the point, so 2 with "0.##" gives "2".
    while (d.fraction.size() > nf.minFraction && d.fraction.endsWith('0'))
        d.fraction.chop(1);
    if (d.fraction.size() < nf.minFraction)
        d.fraction += QString(nf.minFraction - d.fraction.size(), '0');
    while (!d.whole.isEmpty() && d.whole[0] == '0')
        d.whole.remove(0, 1);
    const QString digits = d.whole + d.fraction;
    // The zero test comes after rounding, so -0.004 with "0.00" prints 0.00 without a sign.
    const bool zero = std::all_of(digits.begin(), digits.end(), [](QChar c) { return c == '0'; });
    if (d.whole.size() < nf.minWhole) d.whole.prepend(QString(nf.minWhole - d.whole.size(), '0'));
    if (nf.grouped)
        for (qsizetype at = d.whole.size() - 3; at > 0; at -= 3)
            d.whole.insert(at, ',');
    // The minus sign goes before the leading text of the format.
    QString out = (d.negative && !zero ? "-" : "") + nf.before + d.whole;
    if (!d.fraction.isEmpty()) out += '.' + d.fraction;
    return out + nf.after;
}

} // namespace kelu
