#pragma once

#include <QList>
#include <QString>
#include <QVariant>

namespace kelu::data {

enum class FieldType {
    Unknown,
    String,  // char, varchar, nvarchar
    Memo,    // text, ntext
    Integer, // any whole number
    Float,   // real, float, numeric, money
    Boolean, // bit, boolean
    Date,
    Time,
    DateTime,
    Blob, // image, bytea, blob: pictures
};

QString fieldTypeName(FieldType t);

enum class ParamDirection { Input, Output, InputOutput, ReturnValue };

// A named parameter of a statement (":name") or of a stored procedure.
struct Param {
    QString name;
    QVariant value; // a null QVariant binds NULL
    FieldType type = FieldType::Unknown;
    int size = 0;
    ParamDirection direction = ParamDirection::Input;
    // numeric, decimal, money: a double would drop digits, so the value
    // travels as the number's text.
    bool exact = false;

    Param() = default;
    Param(QString n, QVariant v) : name(std::move(n)), value(std::move(v)) {}
};

using Params = QList<Param>;

// How a save finds a stored value again by the value read: plainly, or,
// where the engine's "=" is missing or looser than the value read (json,
// geometric types; a time zone dropped on reading), in a form that holds.
enum class ColumnCompare : unsigned char {
    Plain,
    AsText,      // the column's text form against the text read
    AsWallClock, // a time stamp with zone against the session's wall clock read
    AsTimeOfDay, // a time with zone against the time of day read
};

// What a driver tells about one column of a result.
struct ColumnInfo {
    QString name;
    FieldType type = FieldType::Unknown;
    int size = 0;      // characters for text columns, 0 when unknown
    QString baseTable; // empty when the column is computed or unknown
    QString baseColumn;
    ColumnCompare compare = ColumnCompare::Plain;
};

} // namespace kelu::data
