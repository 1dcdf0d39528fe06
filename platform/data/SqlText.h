#pragma once

#include <QString>
#include <QStringList>

namespace kelu::data::sqltext {

// A statement with its ":name" parameters replaced by "?", and the names in
// the order they stand. Quoted text, quoted identifiers, comments and
// PostgreSQL "::" casts are left alone.
struct Positional {
    QString sql;
    QStringList names;
    bool changesSchema = false; // create, alter or drop
};
Positional toPositional(const QString& sql);

// The distinct parameter names of a statement, in order of first use.
QStringList parameterNames(const QString& sql);

// Splits a script at ";" outside quotes, comments and $$-quoted bodies.
// Empty statements are dropped.
QStringList splitStatements(const QString& script);

// Position of the keyword as a whole word outside quoted text, comments and
// parentheses (the statement's own level, not a subquery's), compared without
// regard to case; -1 when absent. Searching from "from".
int findKeyword(const QString& sql, const QString& keyword, int from = 0);

// True when the statement, after comments and blanks, starts with the word.
bool startsWithKeyword(const QString& sql, const QString& keyword);

// The statement with a condition that its rows must also meet: the own
// where condition, if any, bracketed and joined with "and", ahead of any
// group, having, order, limit or set operation.
QString addCondition(const QString& sql, const QString& condition);

} // namespace kelu::data::sqltext
