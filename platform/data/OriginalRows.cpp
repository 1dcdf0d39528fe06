/*
 * Keeps the values that edited rows had when read, copying them into a private RecordStore,
 * values_, whose columns fitColumns makes match the source. slots_ maps a row number to its slot
 * in values_, with kNone for rows not kept, and kept_ counts the rows that have a slot. Keeping is
 * first-wins: a row already kept is skipped, so its earliest values survive later edits. erase
 * drops only the mapping; the stored values stay until the count reaches zero and everything is
 * cleared. compare answers from raw words and texts, and restore copies a kept row back into a
 * live store.
 */
#include "platform/data/OriginalRows.h"

namespace kelu::data {

void OriginalRows::keep(std::size_t row, const RecordStore& from) {
    keepSlot(row, from, row);
}

// The row keeps its number, but its values are copied from the other's store at the other's slot.
void OriginalRows::keepFrom(std::size_t row, const OriginalRows& other) {
    const std::uint32_t slot = other.slotOf(row);
    if (slot != kNone) keepSlot(row, other.values_, slot);
}

// Rows not yet kept are appended in one call and take consecutive slots from the first slot
// returned.
void OriginalRows::keep(const std::vector<std::size_t>& rows, const RecordStore& from) {
    std::vector<std::size_t> fresh;
    fresh.reserve(rows.size());
    for (std::size_t row : rows)
        if (!has(row)) fresh.push_back(row);
    if (fresh.empty()) return;
    fitColumns(from);
    std::size_t slot = values_.appendRowsFrom(from, fresh.data(), fresh.size());
    for (std::size_t row : fresh) {
        if (row >= slots_.size()) slots_.resize(row + 1, kNone);
        // A row listed twice in rows is appended twice; the later slot wins and the row is counted
        // once.
        if (slots_[row] == kNone) ++kept_;
        slots_[row] = std::uint32_t(slot++);
    }
}

// Only the column count is compared. A different count discards every kept row before the columns
// are rebuilt from from's types.
void OriginalRows::fitColumns(const RecordStore& from) {
    if (values_.columnCount() == from.columnCount()) return;
    clear();
    for (int c = 0; c < from.columnCount(); ++c)
        values_.addColumn(from.columnType(c));
}

void OriginalRows::keepSlot(std::size_t row, const RecordStore& from, std::size_t fromRow) {
    if (has(row)) return;
    fitColumns(from);
    const std::size_t slot = values_.appendRowsFrom(from, &fromRow, 1);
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
        to.copyValue(values_, slot, row, c);
    return true;
}

const RecordStore* OriginalRows::kept(std::size_t row, std::size_t* at) const {
    const std::uint32_t slot = slotOf(row);
    if (slot == kNone) return nullptr;
    *at = slot;
    return &values_;
}

// Two nulls are Same and one null is Different. Columns whose kind or type differ between the
// stores give Unknown.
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
    // Blob and Variant columns cannot be told from raw storage and give Unknown.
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

// The row's slot in values_ is not reused; its values remain until the last kept row is erased.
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
