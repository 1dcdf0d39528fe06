#pragma once

#include "platform/data/RecordStore.h"

#include <unordered_map>

namespace kelu::data {

// The values edited rows had when read, kept in a record store of their own
// (raw words and text, not a QVariant per cell) until the rows are saved.
class OriginalRows {
public:
    // Keeps row's values of from, unless the row is kept already.
    void keep(std::size_t row, const RecordStore& from);
    // Keeps what other keeps for row, unless the row is kept already.
    void keepFrom(std::size_t row, const OriginalRows& other);
    bool has(std::size_t row) const { return slots_.count(row) != 0; }
    // The kept value, as its exact text where it has one.
    QVariant value(std::size_t row, int col) const;
    // Puts the kept values back into to; false when the row is not kept.
    bool restore(std::size_t row, RecordStore& to) const;
    // Whether the kept value and current's are the same stored word or text,
    // which spares building two values to compare. False says nothing.
    bool surelySame(std::size_t row, int col, const RecordStore& current) const;
    void erase(std::size_t row);
    void clear();

private:
    void keepSlot(std::size_t row, const RecordStore& from, std::size_t fromRow);

    RecordStore values_;
    std::unordered_map<std::size_t, std::size_t> slots_;
};

} // namespace kelu::data
