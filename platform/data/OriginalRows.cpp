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
    const std::uint32_t slot = other.slotOf(row);
    if (slot != kNone) keepSlot(row, other.values_, slot);
}

void OriginalRows::keepSlot(std::size_t row, const RecordStore& from, std::size_t fromRow) {
    if (has(row)) return;
    if (values_.columnCount() != from.columnCount()) {
        clear();
        for (int c = 0; c < from.columnCount(); ++c)
            values_.addColumn(from.columnType(c));
    }
    const std::size_t slot = values_.appendRow();
    for (int c = 0; c < from.columnCount(); ++c)
        copyValue(from, fromRow, values_, slot, c);
    if (row >= slots_.size()) slots_.resize(row + 1, kNone);
    slots_[row] = std::uint32_t(slot);
    ++kept_;
}

QVariant OriginalRows::value(std::size_t row, int col) const {
    const std::uint32_t slot = slotOf(row);
    return slot == kNone ? QVariant() : values_.exactValue(slot, col);
}

bool OriginalRows::restore(std::size_t row, RecordStore& to) const {
    const std::uint32_t slot = slotOf(row);
    if (slot == kNone) return false;
    for (int c = 0; c < values_.columnCount(); ++c)
        copyValue(values_, slot, to, row, c);
    return true;
}

const RecordStore* OriginalRows::kept(std::size_t row, std::size_t* at) const {
    const std::uint32_t slot = slotOf(row);
    if (slot == kNone) return nullptr;
    *at = slot;
    return &values_;
}

OriginalRows::Sameness OriginalRows::compare(std::size_t row, int col,
                                             const RecordStore& current) const {
    const std::uint32_t slot = slotOf(row);
    if (slot == kNone) return Sameness::Unknown;
    auto same = [](bool b) { return b ? Sameness::Same : Sameness::Different; };
    const bool wasNull = values_.isNull(slot, col), isNull = current.isNull(row, col);
    if (wasNull || isNull) return same(wasNull && isNull);
    const auto kind = values_.columnKind(col);
    if (kind != current.columnKind(col) || values_.columnType(col) != current.columnType(col))
        return Sameness::Unknown;
    // An exact text differs from a stored word even where the word is the
    // same: it is what gets written.
    const std::string* wasExact = values_.exactText(slot, col);
    const std::string* isExact = current.exactText(row, col);
    if (wasExact || isExact) return same(wasExact && isExact && *wasExact == *isExact);
    switch (kind) {
    case RecordStore::Kind::Int:
        return same(values_.intAt(slot, col) == current.intAt(row, col));
    case RecordStore::Kind::Double:
        return same(values_.doubleAt(slot, col) == current.doubleAt(row, col));
    case RecordStore::Kind::Text:
        return same(values_.textAt(slot, col) == current.textAt(row, col));
    default:
        return Sameness::Unknown;
    }
}

void OriginalRows::erase(std::size_t row) {
    if (slotOf(row) == kNone) return;
    slots_[row] = kNone;
    // Saved rows leave their values behind until none is left.
    if (--kept_ == 0) clear();
}

void OriginalRows::clear() {
    values_.clear();
    slots_.clear();
    kept_ = 0;
}

} // namespace kelu::data
