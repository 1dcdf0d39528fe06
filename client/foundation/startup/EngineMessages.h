#pragma once

#include <QString>
#include <exception>

namespace kelu::client {

// What the user is shown for an error: a database engine's own text gets a
// sentence in front that says what happened and what to do (a duplicate
// key, a value too long for its column, a read-only database, a lost
// server); any other text stands as it is.
QString UserErrorText(const QString& message);

// True when the text is a database engine's report of a lost connection.
bool IsLostConnectionText(const QString& message);

// What the user is told of an error that refuses what they did for a reason
// they can act on, not for a fault of the program: a row another user
// changed or deleted meanwhile, a lock another user holds, a commit whose
// outcome went with the connection. A null string for any other error.
QString RefusalText(const std::exception& error);

} // namespace kelu::client
