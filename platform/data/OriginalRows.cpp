#include "platform/data/OriginalRows.h"

namespace kelu::data {

namespace {
// Copies one value with no conversion where both columns hold the same kind.
void copyValue(const RecordStore& from, std::size_t fromRow, RecordStore& to, std::size_t toRow,
               int col) {
    if (from.isNull(fromRow, col)) {
        to.setNull(toRow, col);
        return;
    }
    const auto kind = from.columnKind(col);
    // A value more precise than its stored word goes over as its text, which
    // the target column parses to the same word and keeps beside it.
    if (const std::string* exact = from.exactText(fromRow, col)) {
        if (kind == to.columnKind(col))
            to.setText(toRow, col, exact->data(), exact->size());
        else
            to.setValue(toRow, col, from.exactValue(fromRow, col));
        return;
    }
    if (kind == to.columnKind(col)) {
        switch (kind) {
        case RecordStore::Kind::Int:
            to.setRawInt(toRow, col, from.intAt(fromRow, col));
            return;
        case RecordStore::Kind::Double:
            to.setDouble(toRow, col, from.doubleAt(fromRow, col));
            return;
        case RecordStore::Kind::Text: {
            const std::string_view t = from.textAt(fromRow, col);
            to.setText(toRow, col, t.data(), t.size());
            return;
        }
        default:
            break;
        }
    }
    if (kind == RecordStore::Kind::Variant)
        to.setVariant(toRow, col, from.value(fromRow, col));
    else
        to.setValue(toRow, col, from.value(fromRow, col));
}
} // namespace

void OriginalRows::keep(std::size_t row, const RecordStore& from) {
    keepSlot(row, from, row);
}

void OriginalRows::keepFrom(std::size_t row, const OriginalRows& other) {
    const auto it = other.slots_.find(row);
    if (it != other.slots_.end()) keepSlot(row, other.values_, it->second);
}

void OriginalRows::keepSlot(std::size_t row, const RecordStore& from, std::size_t fromRow) {
    if (has(row)) return;
    if (values_.columnCount() != from.columnCount()) {
        values_.clear();
        slots_.clear();
        for (int c = 0; c < from.columnCount(); ++c)
            values_.addColumn(from.columnType(c));
    }
    const std::size_t slot = values_.appendRow();
    for (int c = 0; c < from.columnCount(); ++c)
        copyValue(from, fromRow, values_, slot, c);
    slots_.emplace(row, slot);
}

QVariant OriginalRows::value(std::size_t row, int col) const {
    const auto it = slots_.find(row);
    return it == slots_.end() ? QVariant() : values_.exactValue(it->second, col);
}

bool OriginalRows::restore(std::size_t row, RecordStore& to) const {
    const auto it = slots_.find(row);
    if (it == slots_.end()) return false;
    for (int c = 0; c < values_.columnCount(); ++c)
        copyValue(values_, it->second, to, row, c);
    return true;
}

bool OriginalRows::surelySame(std::size_t row, int col, const RecordStore& current) const {
    const auto it = slots_.find(row);
    if (it == slots_.end()) return false;
    const std::size_t slot = it->second;
    const bool wasNull = values_.isNull(slot, col), isNull = current.isNull(row, col);
    if (wasNull || isNull) return wasNull && isNull;
    const auto kind = values_.columnKind(col);
    if (kind != current.columnKind(col) || values_.columnType(col) != current.columnType(col))
        return false;
    const std::string* wasExact = values_.exactText(slot, col);
    const std::string* isExact = current.exactText(row, col);
    if (wasExact || isExact) return wasExact && isExact && *wasExact == *isExact;
    switch (kind) {
    case RecordStore::Kind::Int:
        return values_.intAt(slot, col) == current.intAt(row, col);
    case RecordStore::Kind::Double:
        return values_.doubleAt(slot, col) == current.doubleAt(row, col);
    case RecordStore::Kind::Text:
        return values_.textAt(slot, col) == current.textAt(row, col);
    default:
        return false;
    }
}

void OriginalRows::erase(std::size_t row) {
    slots_.erase(row);
    // Saved rows leave their values behind until none is left.
    if (slots_.empty()) clear();
}

void OriginalRows::clear() {
    values_.clear();
    slots_.clear();
}

} // namespace kelu::data
