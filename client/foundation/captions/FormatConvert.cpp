/*
 * Converts Sysfont edit masks to Qt input masks and derives a QDateTime format from them.
 * maskParts splits a mask at unescaped ";" into its value, save-literals and blank parts;
 * toQtInputMask maps the first part's place characters to Qt's and escapes literals Qt would read
 * as places; dateFormatOfEditMask runs that conversion again and reads the sizes of the place
 * groups in the result.
 */
#include "client/foundation/captions/FormatConvert.h"

#include <QList>

namespace kelu::client {

namespace {

// The parts of an edit mask, split at ";" that is not escaped.
QStringList maskParts(const QString& editMask) {
    // Starts with one empty part, so an empty mask still gives a part 0. An escape stays paired
    // with its character, so "\;" does not split.
    QStringList parts{QString()};
    for (int i = 0; i < editMask.size(); ++i) {
        const QChar c = editMask[i];
        // A trailing backslash has no partner and falls to the last branch as a plain character.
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

// Characters with a meaning in a Qt input mask; a literal copy of one must be escaped.
bool isQtMaskChar(QChar c) {
    return QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(c);
}

} // namespace

QString toQtInputMask(const QString& editMask) {
    const QStringList parts = maskParts(editMask);
    const QString mask = parts.value(0);
    // No first part means no input mask at all.
    if (mask.isEmpty()) return {};
    QString out;
    auto literal = [&out](QChar c) {
        if (isQtMaskChar(c)) out += '\\';
        out += c;
    };
    for (int i = 0; i < mask.size(); ++i) {
        const QChar c = mask[i];
        switch (c.unicode()) {
        // Example "!99/99/0000": "!" is dropped, each 9 becomes 0, each 0 becomes 9, and "/" is
        // copied plainly, giving "00/00/9999".
        case '!': // leading blanks trimmed: Qt keeps blanks itself
            break;
        case '>':
            out += '>';
            break;
        case '<':
            // "<>" turns case conversion off, which Qt writes as "!".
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
            // A blank place becomes a literal space; a space needs no escape in Qt.
            out += ' ';
            break;
        default:
            literal(c);
            break;
        }
    }
    const QString blank = parts.value(2);
    out += ';';
    // The blank character is the first of the third part, or "_" when that part is missing or
    // empty.
    out += blank.isEmpty() ? QChar('_') : blank[0];
    return out;
}

bool editMaskSavesLiterals(const QString& editMask) {
    const QStringList parts = maskParts(editMask);
    // True when there is no second part. Only "0" (after trimming) gives false: "!99/99/0000;0;_"
    // keeps no literals.
    return parts.size() < 2 || parts[1].trimmed() != "0";
}

// Trace of "!99/99/0000;1;_": the mask "00/00/9999" gives places [2,2,4] and literals ["", "/",
// "/"], hence tokens dd, MM, yyyy and "dd'/'MM'/'yyyy".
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
    // Three date groups plus at most three time groups.
    if (places.size() < 3 || places.size() > 6) return {};
    QStringList tokens;
    const QStringList dayMonth{"dd", "MM"};
    int twos = 0;
    for (int i = 0; i < 3; ++i) {
        // One 4 is the year and the 2s are day then month in the order written: [4,2,2] gives
        // yyyy, dd, MM. A second 4 or a third 2 fails.
        if (places[i] == 4 && !tokens.contains("yyyy"))
            tokens.append("yyyy");
        else if (places[i] == 2 && twos < 2)
            tokens.append(dayMonth[twos++]);
        else
            return {};
    }
    const QStringList time{"HH", "mm", "ss"};
    for (int i = 3; i < places.size(); ++i) {
        // Every time group must have two places.
        if (places[i] != 2) return {};
        tokens.append(time[i - 3]);
    }
    // Qt does not read back a quote in a format's literal text.
    if (literals.join(QString()).contains('\'')) return {};
    // Nonempty literals are quoted so that letters in them are not read as format tokens. The
    // literal after the last group is appended too.
    auto quoted = [](const QString& text) { return text.isEmpty() ? text : '\'' + text + '\''; };
    QString format;
    for (int i = 0; i < tokens.size(); ++i)
        format += quoted(literals.value(i)) + tokens[i];
    return format + quoted(literals.value(tokens.size()));
}

} // namespace kelu::client
