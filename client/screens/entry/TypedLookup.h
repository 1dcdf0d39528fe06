#pragma once

#include <QString>
#include <memory>

namespace kelu::data {
class Connection;
class DataSet;
} // namespace kelu::data

namespace kelu::client {

// Opens a lookup statement; one that cannot be opened runs as a command.
void OpenOrRun(kelu::data::DataSet& q);

// The typed-value lookup of designed screens: the rows of a lookup statement
// whose first column equals the typed text, which goes in as a bound value.
// Empty (after the message that says so) when no row matches. Throws
// DataError when the statement gives no column.
std::unique_ptr<kelu::data::DataSet> FindTypedValue(kelu::data::Connection& connection,
                                                    const QString& statement, const QString& typed);

} // namespace kelu::client
