#pragma once

#include "platform/data/Types.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kelu::data {
class DataSet;
class Field;
} // namespace kelu::data

namespace kelu::client {

// A business document's status column: "OP" approved, "NA" not approved
// (new, or an approval cancelled), "FP" audited.
inline const char* const kStatusApproved = "OP";
inline const char* const kStatusNotApproved = "NA";
inline const char* const kStatusAudited = "FP";

// What the approval screens say when their status column is missing or no
// row is selected.
inline const char* const kNoStatusColumn =
    "have not Opfield or opfield is error or you must selected some rows.please input on "
    "formdefine";

// True when the current record's field "status" (any case), trimmed, is
// exactly "OP" or "FP": such a document is not saved or deleted.
bool IsApprovedDocument(const kelu::data::DataSet& dataSet);

// Says why and returns true when the current record is an approved
// document: saving gives "單據已經批準(審核),不能進行修改操作......",
// deleting "數據已經批準(審核),不能進行修改操作......".
enum class DocumentChange { Save, Delete };
bool RefuseChangeOfApprovedDocument(const kelu::data::DataSet& dataSet, DocumentChange change);
// The message alone, for a document found approved by other means.
void SayDocumentApproved(DocumentChange change);

// Whether the current record's row, as stored now, is approved or audited:
// its status read again by the key fields (as read) from table. Inside a
// transaction the row stays locked to its end where the engine can lock
// one row. A record not stored yet, or one the check cannot address (no
// status field, no such table or key column), counts as not approved.
bool StoredDocumentApproved(kelu::data::DataSet& dataSet, const QString& table,
                            const QString& keyFields);

// The current record's row as stored now, found by the key fields as read
// (comma separated; empty: the table's primary key) in table (empty: the
// table the dataset saves to). Inside a transaction on PostgreSQL the row
// stays locked to its end. Unknown when the record is not stored yet or
// the row cannot be addressed (no such table or key column).
struct StoredDocument {
    enum State { Unknown, Missing, Present };
    State state = Unknown;
    QString status; // trimmed, when the dataset has the status field
    bool approved() const;
};
StoredDocument ReadStoredDocument(kelu::data::DataSet& dataSet, const QString& table,
                                  const QString& keyFields,
                                  const QString& statusField = QStringLiteral("status"));
// The names of a comma separated list of key fields, trimmed and without
// their quotes ("name" or [name]).
QStringList KeyNames(const QString& keyFields);

// The table a dataset's rows are stored in: table when given, else the one
// the dataset saves to, else the table of its first field.
QString SavedTable(const kelu::data::DataSet& rows, const QString& table = {});

// How to find the stored row of table (quotes allowed) that a record's key
// fields name (comma separated; empty: the table's primary key), each key
// column taking the value valueOf gives for its field (as read, or as it
// stands). storedTable is empty when the table is unknown; missingKey names
// a key field that the table or the record lacks.
struct StoredKey {
    QString storedTable; // as the database spells it
    QString where;       // the key columns' conditions
    kelu::data::Params params;
    QString missingKey;
    bool usable() const {
        return !storedTable.isEmpty() && missingKey.isEmpty() && !where.isEmpty();
    }
};
StoredKey MatchStoredKey(const kelu::data::DataSet& record, const QString& table,
                         const QString& keyFields,
                         const std::function<QVariant(const kelu::data::Field&)>& valueOf);
// Opens every column of the row a usable key finds, as an updatable dataset
// of its table.
std::unique_ptr<kelu::data::DataSet> OpenStoredRow(const kelu::data::DataSet& record,
                                                   const StoredKey& key);

// Whether a trimmed status value is approved or audited (exact case).
bool IsApprovedStatus(const QString& value);

// Whether a batch update of the dataset writes this field: it must be a
// column of the table the dataset saves to, not one joined from another
// table or computed.
bool IsSavedField(kelu::data::DataSet& dataSet, const kelu::data::Field& field);

// Sets a field to a value even where the screen shows it read-only: a
// status or date column locked for typing is still the approval's to write.
void SetFieldValue(kelu::data::Field& field, const QVariant& value);

// Checks, before anything is written, that the status column is saved with
// the dataset; otherwise says so and returns false.
bool CheckStatusColumnIsSaved(kelu::data::DataSet& dataSet, const kelu::data::Field& field);

} // namespace kelu::client
