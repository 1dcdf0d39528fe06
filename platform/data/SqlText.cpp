/*
 * Finds the parts of SQL text that are plain SQL, skipping quoted literals, quoted identifiers,
 * comments and dollar-quoted bodies. It uses that to rewrite ":name" parameters as "?", split
 * scripts at ";", find keywords at a statement's own level and add a where condition. Every public
 * function drives the scan template with a visitor lambda. The visitor keeps its own state in
 * captured locals and returns the next position to look at. startsWithKeyword and addCondition
 * build on findKeyword, and parameterNames builds on toPositional.
 */
#include "platform/data/SqlText.h"

namespace kelu::data::sqltext {

namespace {

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == '_';
}

// Calls visit(i) for each position of sql that is plain SQL text (not inside
// a literal, a quoted identifier, a comment or a dollar-quoted body). visit
// returns the next position to look at.
template <typename Visit> void scan(const QString& sql, Visit visit) {
    const int n = sql.size();
    int i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == '\'' || c == '"' || c == '[' || c == '`') {
            // A doubled closing quote is an escaped quote, so "'it''s'" is one literal; a "]" is
            // never escaped this way.
            const QChar close = c == '[' ? QChar(']') : c;
            int j = i + 1;
            while (j < n) {
                if (sql[j] == close) {
                    if (close != ']' && j + 1 < n && sql[j + 1] == close) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            // An unterminated quote leaves j at n, so i becomes n + 1 and the scan ends with the
            // rest of the text skipped.
            i = j + 1;
            continue;
        }
        if (c == '-' && i + 1 < n && sql[i + 1] == '-') {
            const int e = sql.indexOf('\n', i);
            i = e < 0 ? n : e + 1;
            continue;
        }
        if (c == '/' && i + 1 < n && sql[i + 1] == '*') {
            const int e = sql.indexOf("*/", i + 2);
            i = e < 0 ? n : e + 2;
            continue;
        }
        // A "$" right after a word character, as in "a$b", never opens a body; "$1" without a
        // closing "$" after its tag falls through to visit.
        if (c == '$' && (i == 0 || !isWordChar(sql[i - 1]))) {
            // $$ or $tag$ opens a body that runs to the same tag.
            int j = i + 1;
            while (j < n && (sql[j].isLetterOrNumber() || sql[j] == '_'))
                ++j;
            if (j < n && sql[j] == '$') {
                // The tag includes both dollars, e.g. "$fn$", so "$fn$ select ';' $fn$" is skipped
                // whole, including its ";".
                const QString tag = sql.mid(i, j - i + 1);
                const int e = sql.indexOf(tag, j + 1);
                i = e < 0 ? n : e + tag.size();
                continue;
            }
        }
        // visit must return a position past i, or the loop never advances.
        i = visit(i);
    }
}

// A ":" preceded by ":" or a word character is not a parameter, so "x::int" and "12:30" stay as
// they are; the name must begin with a letter or "_".
bool isParamStart(const QString& sql, int i) {
    const int n = sql.size();
    if (sql[i] != ':' || i + 1 >= n) return false;
    if (i > 0 && (sql[i - 1] == ':' || isWordChar(sql[i - 1]))) return false;
    const QChar next = sql[i + 1];
    return next.isLetter() || next == '_';
}

// Returns the index just past the name, e.g. ":d.field" ends after "field", while ":d. " stops
// before the dot.
int paramEnd(const QString& sql, int i) {
    const int n = sql.size();
    int j = i + 1;
    while (j < n) {
        if (isWordChar(sql[j])) {
            ++j;
        } else if (sql[j] == '.' && j + 1 < n && (sql[j + 1].isLetter() || sql[j + 1] == '_')) {
            // ":d.field" is one name: the grid's lookup parameters use it.
            ++j;
        } else {
            break;
        }
    }
    return j;
}

} // namespace

Positional toPositional(const QString& sql) {
    Positional out;
    // Start of the text not yet copied into out.sql; each parameter copies the text before it,
    // then "?".
    int copied = 0;
    scan(sql, [&](int i) {
        if (!isParamStart(sql, i)) return i + 1;
        const int end = paramEnd(sql, i);
        out.sql += QStringView(sql).mid(copied, i - copied);
        out.sql += '?';
        // The name is stored without its colon, once for each use, so "a = :a or b = :a" gives
        // ["a", "a"].
        out.names.append(sql.mid(i + 1, end - i - 1));
        copied = end;
        return end;
    });
    out.sql += QStringView(sql).mid(copied);
    // Only the first word counts: "-- x\ncreate table t" is a schema change, and a "drop" inside a
    // later statement is not.
    out.changesSchema = startsWithKeyword(sql, "create") || startsWithKeyword(sql, "alter") ||
                        startsWithKeyword(sql, "drop");
    return out;
}

QStringList parameterNames(const QString& sql) {
    QStringList names;
    for (const QString& n : toPositional(sql).names) {
        bool seen = false;
        for (const QString& m : names)
            seen = seen || m.compare(n, Qt::CaseInsensitive) == 0;
        if (!seen) names.append(n);
    }
    return names;
}

QStringList splitStatements(const QString& script) {
    QStringList out;
    int start = 0;
    scan(script, [&](int i) {
        if (script[i] == ';') {
            // Pieces are trimmed and blank ones dropped, so ";;" adds nothing.
            const QString s = script.mid(start, i - start).trimmed();
            if (!s.isEmpty()) out.append(s);
            start = i + 1;
        }
        return i + 1;
    });
    const QString rest = script.mid(start).trimmed();
    // A trailing piece of comments only is not a statement.
    bool onlyComments = true;
    // scan never visits comment text, so a rest such as "-- end" leaves onlyComments true and is
    // dropped.
    scan(rest, [&](int i) {
        if (!rest[i].isSpace()) onlyComments = false;
        return i + 1;
    });
    if (!rest.isEmpty() && !onlyComments) out.append(rest);
    return out;
}

int findKeyword(const QString& sql, const QString& keyword, int from) {
    int found = -1;
    int depth = 0;
    const int k = keyword.size();
    scan(sql, [&](int i) {
        // Returning the text's size ends the scan once a match is found.
        if (found >= 0) return int(sql.size());
        // A subquery's own keywords are not the statement's.
        if (sql[i] == '(') ++depth;
        if (sql[i] == ')' && depth > 0) --depth;
        if (i < from || depth > 0) return i + 1;
        // Both word edges are checked, so "where" does not match inside "somewhere" or "where_x".
        if ((i == 0 || !isWordChar(sql[i - 1])) &&
            QStringView(sql).mid(i, k).compare(keyword, Qt::CaseInsensitive) == 0 &&
            (i + k >= sql.size() || !isWordChar(sql[i + k]))) {
            found = i;
            return int(sql.size());
        }
        return i + 1;
    });
    return found;
}

bool startsWithKeyword(const QString& sql, const QString& keyword) {
    int first = -1;
    scan(sql, [&](int i) {
        // Comments are never visited, so first is the first non-blank character of plain text.
        if (first < 0 && !sql[i].isSpace()) first = i;
        return first < 0 ? i + 1 : int(sql.size());
    });
    return first >= 0 && findKeyword(sql, keyword, first) == first;
}

QString addCondition(const QString& sql, const QString& condition) {
    const int where = findKeyword(sql, QStringLiteral("where"));
    int tail = -1;
    for (const char* word :
         {"group", "having", "order", "limit", "offset", "union", "intersect", "except"}) {
        // Clause words are sought after "where" when there is one, or else from the start; the
        // earliest one found marks where the condition must go before.
        const int p = findKeyword(sql, QLatin1String(word), where < 0 ? 0 : where);
        if (p >= 0 && (tail < 0 || p < tail)) tail = p;
    }
    const QString head = tail < 0 ? sql : sql.left(tail);
    const QString rest = tail < 0 ? QString() : ' ' + sql.mid(tail);
    // Line breaks end a trailing "--" comment of the text before them.
    if (where < 0) return head + "\nwhere (" + condition + ")\n" + rest;
    // Bracketed: an "or" of the statement's own would otherwise bind weaker
    // than the added "and".
    const QString own = head.mid(where + 5).trimmed();
    return head.left(where) + "where (" + own + "\n) and (" + condition + ")\n" + rest;
}

} // namespace kelu::data::sqltext
