#pragma once

#include "platform/data/RecordStore.h"

#include <cstdint>
#include <vector>

namespace kelu::data {

// The values edited rows had when read, kept in a record store of their own
// (raw words and text, not a QVariant per cell) until the rows are saved.
class OriginalRows {
public:
    // Keeps row's values of from, unless the row is kept already.
    void keep(std::size_t row, const RecordStore& from);
    // Keeps the rows' values of from, each row unless it is kept already.
    void keep(const std::vector<std::size_t>& rows, const RecordStore& from);
    // Keeps what other keeps for row, unless the row is kept already.
    void keepFrom(std::size_t row, const OriginalRows& other);
    bool has(std::size_t row) const { return slotOf(row) != kNone; }
    bool empty() const { return kept_ == 0; }
    // The kept value, as its exact text where it has one.
    QVariant value(std::size_t row, int col) const;
    // Puts the kept values back into to; false when the row is not kept.
    bool restore(std::size_t row, RecordStore& to) const;
    // Where row's kept values lie: their store, *at set to the row in it;
    // null when the row is not kept.
    const RecordStore* kept(std::size_t row, std::size_t* at) const;
    enum class Sameness { Same, Different, Unknown };
    // Whether the kept value and current's are the same, told from the stored
    // words and texts without building values; Unknown where only the values
    // can tell (pictures, mixed kinds, a row not kept).
    Sameness compare(std::size_t row, int col, const RecordStore& current) const;
    void erase(std::size_t row);
    void clear();

private:
    void keepSlot(std::size_t row, const RecordStore& from, std::size_t fromRow);
    void fitColumns(const RecordStore& from);
    static constexpr std::uint32_t kNone = UINT32_MAX;
    std::uint32_t slotOf(std::size_t row) const {
        return row < slots_.size() ? slots_[row] : kNone;
    }

    RecordStore values_;
    // The slot in values_ of each row kept, by row: found without hashing,
    // since saving a batch asks for every value of every edited row.
    std::vector<std::uint32_t> slots_;
    std::size_t kept_ = 0;
};

} // namespace kelu::data
