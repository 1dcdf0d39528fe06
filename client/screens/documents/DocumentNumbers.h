#pragma once

#include "client/screens/documents/DocumentWriter.h"

#include <functional>
#include <memory>

namespace kelu::data {
class DataSet;
class Field;
} // namespace kelu::data

namespace kelu::client {

// Whether a stored row holds the key of one of the document's new rows
// (the master's number, a new line's number).
bool NewNumbersTaken(const DocumentParts& parts);

// Gives way to another user's numbers: a new master takes the next number
// from its default scripts (its new lines with it), new lines are numbered
// after the lines stored now. True when a number changed.
bool TakeFreeNumbers(const DocumentParts& parts);

// The rows of a detail as stored now, read by its own statement with the
// master's key values as read (keysAsRead) or as they are now.
std::unique_ptr<kelu::data::DataSet>
ReadStoredLines(const DocumentParts& parts, const DocumentParts::Detail& detail, bool keysAsRead);

// Whether two values read or typed stand for the same stored value: numbers
// by their value, dates as instants, texts without trailing blanks.
bool SameStoredValue(const QVariant& a, const QVariant& b);

// Whether the stored row holds, in every column it shares with rows, the
// value valueOf gives for that field (as read: a row changed meanwhile).
bool StoredRowHolds(kelu::data::DataSet& stored, const kelu::data::DataSet& rows,
                    const std::function<QVariant(const kelu::data::Field&)>& valueOf);

} // namespace kelu::client
