#pragma once

#include <QVariant>
#include <QtGlobal>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

namespace kelu::data {
class DataSet;
} // namespace kelu::data

namespace kelu::client {

// Line numbers of a document's lines. They count every line the dataset
// holds, also those its filter hides, in the order of the numbers rather than
// of the rows shown: a sorted or filtered grid never makes two lines alike.

// The line number of a record given by its store() index; none when empty
// or no whole number.
std::optional<qint64> LineNumberOfRow(const kelu::data::DataSet& lines, std::uint32_t row,
                                      int column);

// The highest line number held in the column; 0 without numbered lines.
qint64 HighestLineNumber(kelu::data::DataSet& lines, int column);

// Numbers the lines 1, 2, ... in the order of their numbers (lines without
// one last, as read and added). Only lines whose number changes become
// pending; a locked column is no obstacle. Returns the highest number given.
qint64 RenumberLines(kelu::data::DataSet& lines, int column);

// Gives lines new numbers (store() index and number) as the dataset's own
// keeping of them: a column locked against typing is no obstacle.
void SetLineNumbers(kelu::data::DataSet& lines, int column,
                    const std::vector<std::pair<std::uint32_t, QVariant>>& numbers);

} // namespace kelu::client
