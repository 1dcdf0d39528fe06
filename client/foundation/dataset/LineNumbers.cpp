/*
 * Reads and rewrites a dataset's line-number column directly in its record store, over every live
 * row rather than only the rows the grid shows. lineNumberOf takes a number from an integer
 * column, or parses it from trimmed text. HighestLineNumber takes the maximum of those numbers.
 * RenumberLines sorts the rows by their numbers and passes only the numbers that change to
 * SetLineNumbers. SetLineNumbers clears the column's read-only flag for the write and restores it
 * afterwards.
 */
#include "client/foundation/dataset/LineNumbers.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/RecordStore.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::RecordStore;

namespace {

// Screens keep line numbers in number and in text columns alike.
std::optional<qint64> lineNumberOf(const RecordStore& store, std::uint32_t row, int column) {
    if (store.isNull(row, column)) return std::nullopt;
    // Integer columns are read as they are; any other kind goes through its text, so " 12 " gives
    // 12, while "12a" or an empty text gives no number.
    if (store.columnKind(column) == RecordStore::Kind::Int) return store.intAt(row, column);
    bool ok = false;
    const qint64 n = store.value(row, column).toString().trimmed().toLongLong(&ok);
    if (!ok) return std::nullopt;
    return n;
}

} // namespace

std::optional<qint64> LineNumberOfRow(const DataSet& lines, std::uint32_t row, int column) {
    return lineNumberOf(lines.store(), row, column);
}

qint64 HighestLineNumber(DataSet& lines, int column) {
    qint64 top = 0;
    const RecordStore& store = lines.store();
    for (std::uint32_t row : lines.liveRows())
        if (const auto n = lineNumberOf(store, row, column)) top = std::max(top, *n);
    return top;
}

qint64 RenumberLines(DataSet& lines, int column) {
    const std::vector<std::uint32_t> rows = lines.liveRows();
    const RecordStore& store = lines.store();
    struct Line {
        std::optional<qint64> number;
        std::uint32_t row;
    };
    std::vector<Line> ordered;
    ordered.reserve(rows.size());
    for (std::uint32_t row : rows)
        ordered.push_back({lineNumberOf(store, row, column), row});
    // The stable sort keeps equal numbers, and the unnumbered rows it moves last, in store order;
    // e.g. rows numbered 3, none, 1, 3 become 1, 3, 3, none and get 1, 2, 3, 4, so only the first
    // 3 and the unnumbered row change.
    std::stable_sort(ordered.begin(), ordered.end(), [](const Line& a, const Line& b) {
        if (a.number.has_value() != b.number.has_value()) return a.number.has_value();
        return a.number.has_value() && *a.number < *b.number;
    });
    std::vector<std::pair<std::uint32_t, QVariant>> changes;
    for (std::size_t i = 0; i < ordered.size(); ++i)
        if (ordered[i].number != qint64(i + 1))
            changes.emplace_back(ordered[i].row, QVariant(qlonglong(i + 1)));
    SetLineNumbers(lines, column, changes);
    return qint64(ordered.size());
}

void SetLineNumbers(DataSet& lines, int column,
                    const std::vector<std::pair<std::uint32_t, QVariant>>& numbers) {
    if (numbers.empty()) return;
    kelu::data::Field* f = lines.field(column);
    // The flag read before the write is put back when the function leaves, also if setValuesOfRows
    // throws.
    struct Relock {
        kelu::data::Field* f;
        bool locked;
        ~Relock() { f->setReadOnly(locked); }
    } relock{f, f->readOnly()};
    f->setReadOnly(false);
    lines.setValuesOfRows(column, numbers);
}

} // namespace kelu::client
