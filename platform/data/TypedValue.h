#pragma once

#include "platform/data/DataError.h"
#include "platform/data/Types.h"

#include <QString>

namespace kelu::data {

class Field;

// Text a user typed that its field cannot take: the user's to correct, not a
// fault of the program.
class ValueError : public DataError {
public:
    using DataError::DataError;
};

// What a field of the type holds, as a message to the user names it.
QString valueKindName(FieldType t);

// The message for text the field cannot read as a value of its type.
QString notAValueMessage(const Field& field, const QString& text);

// Why text a user typed cannot go into the field as it stands, in words that
// name the field's caption and what it holds; empty when it can. Text longer
// than its column's size is refused, not cut.
QString typedValueRefusal(const Field& field, const QString& typed);

} // namespace kelu::data
