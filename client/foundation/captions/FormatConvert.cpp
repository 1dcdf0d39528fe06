#include "client/foundation/captions/FormatConvert.h"

#include "platform/settings/Registry.h"

#include <QList>

namespace kelu::client {

namespace {

enum class Kind { Literal, Day, Month, MonthOrMinute, Minute, Year, Hour, Second, Milli, AmPm };

struct Token {
    Kind kind;
    int count = 0; // letters in the run
    QString text;  // literal text; for AmPm "t" (first letter only) or "tt"
};

bool startsWithNoCase(const QString& s, int at, const char* word) {
    return s.mid(at, int(qstrlen(word))).compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
}

void tokenize(const QString& f, const DateTimeSymbols& sym, int depth, QList<Token>& out) {
    auto literal = [&out](const QString& text) { out.append({Kind::Literal, 0, text}); };
    int i = 0;
    while (i < f.size()) {
        const QChar c = f[i];
        if (c == '\'' || c == '"') {
            const int end = f.indexOf(c, i + 1);
            literal(f.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? int(f.size()) : end + 1;
            continue;
        }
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
        for (int j = i - 1; j >= 0 && before == Kind::Literal; --j)
            before = tokens[j].kind;
        for (int j = i + 1; j < tokens.size() && after == Kind::Literal; ++j)
            after = tokens[j].kind;
        tokens[i].kind = before == Kind::Hour || after == Kind::Second ? Kind::Minute : Kind::Month;
    }
}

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
    const QTime time = value.time();
    return value.toString(toQtDateTimeFormat(format, symbols, &time));
}

namespace {

// The parts of an edit mask, split at ";" that is not escaped.
QStringList maskParts(const QString& editMask) {
    QStringList parts{QString()};
    for (int i = 0; i < editMask.size(); ++i) {
        const QChar c = editMask[i];
        if (c == '\\' && i + 1 < editMask.size()) {
            parts.last() += c;
            parts.last() += editMask[++i];
        } else if (c == ';') {
            parts.append(QString());
        } else {
            parts.last() += c;
        }
    }
    return parts;
}

bool isQtMaskChar(QChar c) {
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

} // namespace

QString toQtInputMask(const QString& editMask) {
    const QStringList parts = maskParts(editMask);
    const QString mask = parts.value(0);
    if (mask.isEmpty()) return {};
    QString out;
    auto literal = [&out](QChar c) {
        if (isQtMaskChar(c)) out += '\\';
        out += c;
    };
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        case '!': // leading blanks trimmed: Qt keeps blanks itself
            break;
        case '>':
            out += '>';
            break;
        case '<':
            if (i + 1 < mask.size() && mask[i + 1] == '>') {
                out += '!';
                ++i;
            } else {
                out += '<';
            }
            break;
        case '\\':
            if (i + 1 < mask.size()) literal(mask[++i]);
            break;
        case 'L':
            out += 'A';
            break;
        case 'l':
            out += 'a';
            break;
        case 'A':
            out += 'N';
            break;
        case 'a':
            out += 'n';
            break;
        case 'C':
            out += 'X';
            break;
        case 'c':
            out += 'x';
            break;
        case '0':
            out += '9';
            break;
        case '9':
            out += '0';
            break;
        case '#':
            out += '#';
            break;
        case '_':
            out += ' ';
            break;
        default:
            literal(c);
            break;
        }
    }
    const QString blank = parts.value(2);
    out += ';';
    out += blank.isEmpty() ? QChar('_') : blank[0];
    return out;
}

bool editMaskSavesLiterals(const QString& editMask) {
    const QStringList parts = maskParts(editMask);
    return parts.size() < 2 || parts[1].trimmed() != "0";
}

QString dateFormatOfEditMask(const QString& editMask) {
    const QString mask = toQtInputMask(editMask).section(';', 0, 0);
    // The mask as groups of places (their count) between literal runs.
    QList<int> places;
    QStringList literals{QString()}; // literals[i] comes before group i
    bool inGroup = false;
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        if (c == '<' || c == '>' || c == '!') continue;
        if (c != '\\' && isQtMaskChar(c)) {
            if (!inGroup) places.append(0);
            ++places.last();
            inGroup = true;
            continue;
        }
        if (inGroup) literals.append(QString());
        inGroup = false;
        literals.last() += c == '\\' && i + 1 < mask.size() ? mask[++i] : c;
    }
    if (places.size() < 3 || places.size() > 6) return {};
    QStringList tokens;
    const QStringList dayMonth{"dd", "MM"};
    int twos = 0;
    for (int i = 0; i < 3; ++i) {
        if (places[i] == 4 && !tokens.contains("yyyy"))
            tokens.append("yyyy");
        else if (places[i] == 2 && twos < 2)
            tokens.append(dayMonth[twos++]);
        else
            return {};
    }
    const QStringList time{"HH", "mm", "ss"};
    for (int i = 3; i < places.size(); ++i) {
        if (places[i] != 2) return {};
        tokens.append(time[i - 3]);
    }
    // Qt does not read back a quote in a format's literal text.
    if (literals.join(QString()).contains('\'')) return {};
    auto quoted = [](const QString& text) { return text.isEmpty() ? text : '\'' + text + '\''; };
    QString format;
    for (int i = 0; i < tokens.size(); ++i)
        format += quoted(literals.value(i)) + tokens[i];
    return format + quoted(literals.value(tokens.size()));
}

} // namespace kelu::client
