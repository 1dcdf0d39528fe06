/*
 * Detects and resolves key clashes for a document's new rows after a failed save. NewNumbersTaken
 * looks for a stored row holding the key of the new master or of any new detail line.
 * TakeFreeNumbers reruns the master's number scripts on its key fields, moves new lines to the new
 * master key, then numbers new lines after the highest line stored or on screen. SameStoredValue
 * and StoredRowHolds compare read or typed values with stored ones. ReadStoredLines opens a fresh
 * copy of a detail's statement.
 */
#include "client/screens/documents/DocumentNumbers.h"

#include "client/foundation/dataset/LineNumbers.h"
#include "client/screens/approval/DocumentStatus.h"
#include "client/screens/entry/DefaultScripts.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QDateTime>
#include <algorithm>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::Field;
using kelu::data::UpdateStatus;

namespace {

using ValueOf = std::function<QVariant(const Field&)>;

// The stored row of table whose key fields hold the values valueOf gives;
// null when no such row or no way to address it.
std::unique_ptr<DataSet> storedRowByKey(DataSet& rows, const ValueOf& valueOf, const QString& table,
                                        const QString& keyFields) {
    // When the key cannot be matched to the stored table, no lookup is made and null is returned.
    const StoredKey key = MatchStoredKey(rows, table, keyFields, valueOf);
    if (!key.usable()) return nullptr;
    std::unique_ptr<DataSet> found = OpenStoredRow(rows, key);
    // An empty result means no stored row holds the key.
    if (found->isEmpty()) return nullptr;
    return found;
}

bool taken(DataSet& rows, const ValueOf& valueOf, const QString& table, const QString& keys) {
    return storedRowByKey(rows, valueOf, table, keys) != nullptr;
}

// The values of a record given by its store index, shown or hidden.
ValueOf valuesOfRow(const DataSet& rows, std::uint32_t row) {
    // Reads the store by row index, so rows hidden by a filter are seen and the cursor does not
    // move. rows is captured by reference and must outlive the function.
    return [&rows, row](const Field& f) { return rows.store().value(row, f.index()); };
}

void rekeyNewRows(DataSet& detail, const QString& name, const QVariant& from, const QVariant& to) {
    Field* own = detail.findField(name);
    // A detail follows the master only through a parameter of the same name; without both that
    // parameter and a field of that name, nothing is moved.
    if (!own || !detail.findParam(name)) return;
    // Every new line, also those a filter hides: one left behind would be
    // saved into the document that holds the old number.
    const QString was = from.toString().trimmed();
    // Only inserted rows still holding the old key move, compared trimmed; stored rows keep
    // theirs. For example, when the master's key goes from "A001" to "A002", a new line holding
    // "A001 " becomes "A002".
    std::vector<std::pair<std::uint32_t, QVariant>> moved;
    for (std::uint32_t row : detail.liveRows())
        if (detail.updateStatusOfRow(row) == UpdateStatus::Inserted &&
            detail.store().value(row, own->index()).toString().trimmed() == was)
            moved.emplace_back(row, to);
    // Set as line numbers are: a key column locked against typing is no obstacle.
    SetLineNumbers(detail, own->index(), moved);
}

// Applies only to a master inserted and not yet stored. Each key field's value is recorded before
// the scripts run.
bool takeNewDocumentNumber(const DocumentParts& parts) {
    DataSet& m = *parts.master;
    if (!m.active() || m.isEmpty() || m.updateStatus() != UpdateStatus::Inserted) return false;
    const QStringList keys = KeyNames(parts.keyFields);
    QList<QPair<Field*, QVariant>> before;
    for (const QString& k : keys)
        if (Field* f = m.findField(k)) before.append({f, f->value()});
    // No key field is found in the master, so there is no number to take.
    if (before.isEmpty()) return false;
    // Only the key fields take their default again; the rest stays as typed.
    m.edit();
    for (const QString& script : parts.numberScripts)
        ApplyDefaultScript(script, [&](const QString& name, const QString& value) {
            // Script assignments to fields that are not keys are ignored.
            if (!keys.contains(name, Qt::CaseInsensitive)) return true;
            if (Field* f = m.findField(name)) SetFieldValue(*f, value);
            return true;
        });
    m.post();
    bool changed = false;
    for (const auto& [field, old] : before) {
        // A key that the script gave the same value again, compared trimmed, needs no line moved.
        if (field->value().toString().trimmed() == old.toString().trimmed()) continue;
        changed = true;
        for (const DocumentParts::Detail& d : parts.details)
            rekeyNewRows(*d.rows, field->fieldName(), old, field->value());
    }
    return changed;
}

bool renumberNewLines(const DocumentParts& parts, const DocumentParts::Detail& d) {
    DataSet& detail = *d.rows;
    Field* line = d.lineField.trimmed().isEmpty() ? nullptr : detail.findField(d.lineField);
    if (!line || !detail.active()) return false;
    // Fetching everything first lets liveRows cover every line, not only those read so far.
    detail.fetchAll();
    qint64 top = 0;
    // The stored lines are read with the master's current keys, which after takeNewDocumentNumber
    // are the new number.
    std::unique_ptr<DataSet> stored = ReadStoredLines(parts, d, false);
    if (const Field* s = stored->findField(line->fieldName()))
        for (stored->first(); !stored->eof(); stored->next())
            top = std::max(top, s->asInteger());
    // Every line, also those a filter hides: new ones follow all the others.
    std::vector<std::pair<qint64, std::uint32_t>> added;
    for (std::uint32_t row : detail.liveRows()) {
        // A line with no number counts as 0.
        const qint64 number = LineNumberOfRow(detail, row, line->index()).value_or(0);
        if (detail.updateStatusOfRow(row) == UpdateStatus::Inserted)
            added.emplace_back(number, row);
        else
            top = std::max(top, number);
    }
    // The sort is stable, so new lines with equal numbers keep their screen order.
    std::stable_sort(added.begin(), added.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::pair<std::uint32_t, QVariant>> changes;
    for (const auto& [number, row] : added)
        if (++top != number) changes.emplace_back(row, QVariant(qlonglong(top)));
    if (changes.empty()) return false;
    SetLineNumbers(detail, line->index(), changes);
    return true;
}

} // namespace

// Null and invalid count as no value, which equals another no value or a text of blanks only. Null
// against "0" is unequal.
bool SameStoredValue(const QVariant& a, const QVariant& b) {
    const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
    if (na || nb) {
        // An empty text and no value are stored alike by some screens.
        const QVariant& other = na ? b : a;
        return (na && nb) || other.toString().trimmed().isEmpty();
    }
    bool numA = false, numB = false;
    const double x = a.toDouble(&numA), y = b.toDouble(&numB);
    // Two values that both convert to numbers compare by value, so "1.0" equals 1 and "007" equals
    // "7".
    if (numA && numB) return x == y;
    const auto isStamp = [](const QVariant& v) {
        return v.typeId() == QMetaType::QDateTime || v.typeId() == QMetaType::QDate;
    };
    // Dates are compared as instants only when either side is a date and both convert to valid
    // date-times; otherwise the checks below decide.
    if (isStamp(a) || isStamp(b)) {
        const QDateTime da = a.toDateTime(), db = b.toDateTime();
        if (da.isValid() && db.isValid()) return da == db;
    }
    // Raw bytes are compared exactly, with no trimming.
    if (a.typeId() == QMetaType::QByteArray || b.typeId() == QMetaType::QByteArray)
        return a.toByteArray() == b.toByteArray();
    return a.toString().trimmed() == b.toString().trimmed();
}

bool StoredRowHolds(DataSet& stored, const DataSet& rows,
                    const std::function<QVariant(const Field&)>& valueOf) {
    // Only columns with the same name in both are compared; a stored column missing from rows
    // passes, so a stored row with no shared columns holds.
    for (int i = 0; i < stored.fieldCount(); ++i) {
        const Field* own = rows.findField(stored.field(i)->fieldName());
        if (own && !SameStoredValue(stored.field(i)->value(), valueOf(*own))) return false;
    }
    return true;
}

std::unique_ptr<DataSet> ReadStoredLines(const DocumentParts& parts,
                                         const DocumentParts::Detail& detail, bool keysAsRead) {
    DataSet& m = *parts.master;
    auto now = std::make_unique<DataSet>();
    now->setConnection(detail.rows->connection());
    now->setCommandText(detail.rows->commandText());
    now->setUpdateTable(SavedTable(*detail.rows, detail.table));
    // Each parameter takes the master field of the same name when the master has a current record
    // (its value as read when keysAsRead), otherwise the detail's own parameter value, otherwise
    // null.
    for (auto& p : now->parameters()) {
        const kelu::data::Param* own = detail.rows->findParam(p.name);
        const Field* master = m.active() && !m.isEmpty() ? m.findField(p.name) : nullptr;
        p.value = master ? (keysAsRead ? master->oldValue() : master->value())
                  : own  ? own->value
                         : QVariant();
    }
    // The caller owns the opened copy; the screen's own dataset is left untouched.
    now->open();
    return now;
}

bool NewNumbersTaken(const DocumentParts& parts) {
    DataSet& m = *parts.master;
    // The master is checked on its current record, then each active detail's inserted rows; the
    // first clash found returns true.
    if (m.active() && !m.isEmpty() && m.updateStatus() == UpdateStatus::Inserted &&
        taken(
            m, [&m](const Field& f) { return m.valueAt(m.currentPosition(), f.index()); },
            SavedTable(m, parts.table), parts.keyFields))
        return true;
    for (const DocumentParts::Detail& d : parts.details) {
        DataSet& rows = *d.rows;
        if (!rows.active()) continue;
        for (std::uint32_t row : rows.liveRows())
            if (rows.updateStatusOfRow(row) == UpdateStatus::Inserted &&
                taken(rows, valuesOfRow(rows, row), SavedTable(rows, d.table), d.keyFields))
                return true;
    }
    return false;
}

bool TakeFreeNumbers(const DocumentParts& parts) {
    // The master goes first so renumberNewLines reads the lines stored under the new master key.
    // Writing the call before || makes every detail renumber even after an earlier change.
    bool changed = takeNewDocumentNumber(parts);
    for (const DocumentParts::Detail& d : parts.details)
        changed = renumberNewLines(parts, d) || changed;
    return changed;
}

} // namespace kelu::client
