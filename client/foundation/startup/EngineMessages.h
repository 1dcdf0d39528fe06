#pragma once

#include <QString>

namespace kelu::client {

// What the user is shown for an error: a database engine's own text gets a
// sentence in front that says what happened and what to do (a duplicate
// key, a value too long for its column, a read-only database, a lost
// server); any other text stands as it is.
QString UserErrorText(const QString& message);

// True when the text is a database engine's report of a lost connection.
bool IsLostConnectionText(const QString& message);

} // namespace kelu::client
