#pragma once

#include <QString>

namespace kelu::data {
class Connection;
class DataSet;
} // namespace kelu::data

namespace kelu::manage {

// Why the text cannot be previewed, or empty when it can. A preview runs
// exactly one query (select, with, values) or one insert, update or delete:
// transaction control, settings, blocks, copies and every other command
// could outlive the rollback that ends the preview.
QString PreviewRefusal(const QString& text);

// Runs the one statement of text into result inside a transaction of its own
// that is rolled back afterwards (a savepoint when one is open already), so
// that nothing it does stays in the database or the session. A query runs
// read-only where the engine offers it, so that sequences are not moved.
// Returns the refusal or the database's error, empty when it ran. result is
// left open with the rows of a query and closed otherwise.
QString RunPreview(kelu::data::Connection& db, kelu::data::DataSet& result, const QString& text);

} // namespace kelu::manage
