#pragma once

#include <QString>
#include <functional>

namespace kelu::data {
class DataSet;
class Field;
} // namespace kelu::data

namespace kelu::client {

// Default values and required fields of a screen definition.
//
// A default-value script is "select" followed by items "name=value"
// separated by ";". A value in double quotes is a statement whose first
// column of the first row becomes the value; any other value is taken as it
// stands. Each value goes into the field of that name in upper case.
//
// Targets that are no field are reported ("字段名稱:" + name + "錯誤......")
// and skipped. Statement errors and values a field cannot take propagate.
void ApplyDefaultScript(const QString& script, kelu::data::DataSet& dataSet);
// The same for any target: assign(name, value) gives false when there is
// no such name.
void ApplyDefaultScript(const QString& script,
                        const std::function<bool(const QString&, const QString&)>& assign);

// The first column of the first row of a statement on the shared connection
// as text; empty when there is no row. A statement that cannot be opened is
// run as a command instead (its error propagates) and gives an empty text.
QString RunScalarSql(const QString& sql);

// Stamps a new record: date-time fields (not date-only or time-only) get the
// current date and time, fields named exactly "operator" or "OPERATOR" the
// logged-in user's code as stored.
void StampNewRecord(kelu::data::DataSet& dataSet);

// A required-field list names field positions separated by commas; only the
// one character before each comma is read, so positions 0 to 9 can be
// named ("13" is position 3). Returns the first listed field whose text is
// empty, or nullptr. Throws DataError for an item that is not a digit or a
// position beyond the fields.
kelu::data::Field* FindEmptyRequiredField(const QString& list, kelu::data::DataSet& dataSet);
// The same over the record at a position of the data set, for the rows a
// save writes without making each current.
kelu::data::Field* FindEmptyRequiredField(const QString& list, kelu::data::DataSet& dataSet,
                                          int position);

} // namespace kelu::client
