#pragma once

#include <QString>
#include <QStringList>

namespace kelu::data {
class Dialect;
class Field;
} // namespace kelu::data

namespace kelu::client {

// The operators the filter builder offers, in its order.
const QStringList& filterOperators();

// One condition line of the filter builder in its two forms: what the user
// reads (caption, operator, value as typed) and what runs (field name,
// operator, and the value as a literal of the field's type in the dialect's
// syntax, so that nothing typed is ever read as SQL).
struct ConditionLine {
    QString caption;
    QString condition;
};

// Builds the line for field f. False, with a message for the user in
// *error, when the operator is not one of filterOperators() or the value
// cannot be read as a value of the field's type. "in" and "not in" take a
// comma-separated list; "like" and "not like" take a pattern text.
bool buildConditionLine(const kelu::data::Field& f, const QString& caption, const QString& op,
                        const QString& value, const kelu::data::Dialect& dialect,
                        ConditionLine* out, QString* error);

// The statement a user keeps as default: the command text with the condition
// added to its where clause (a new "Where" when it has none), ahead of its
// group or order clause. Old and new conditions are each put in parentheses
// so that an OR in either keeps its meaning.
QString buildDefaultStatement(const QString& commandText, const QString& condition);

// A statement's text ends at a NUL: inside the quoted values of a condition
// each becomes the engine's char(0), joined to the text around it.
QString spellNulCharacters(const QString& statement, const kelu::data::Dialect& dialect);

// The text of a line list: each line ended by a line break.
QString joinLines(const QStringList& lines);

} // namespace kelu::client
