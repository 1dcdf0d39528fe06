#pragma once

#include <QString>
#include <chrono>
#include <functional>

namespace kelu::data {
class Connection;
}

namespace kelu::client {

// A lost database server: the error that found it is reported as such (the
// exception hook marks the connection lost), and the user's next key press
// or click first opens the connection again with the same settings. Rows
// already on screen stay as they are; the action then runs on the new
// connection, or reports the loss again while the server is still away.
// A connection whose server ended it meanwhile (a restart while nobody
// worked) counts as lost too, so the first action after a restart runs on a
// new connection instead of failing once. A server that cannot be reached
// is tried with a short connect timeout, and after a failed try not again
// until the retry interval has passed, so input is never held up for long.
void MarkConnectionLost();
bool ConnectionLost();
// Reopens the watched connection when it was lost and a try is due; true
// when it is open. A user asking to read again (刷新) is worth a try at once,
// within the wait too, unless the very key or click has tried already.
bool ReconnectIfLost(bool evenWithinInterval = false);
// Why the last try failed, while the server has not been reached again.
QString ReconnectFailure();
// The wait between tries (a few seconds; tests shorten it) and the connect
// timeout of a try, in seconds.
void SetReconnectInterval(std::chrono::milliseconds interval);
std::chrono::milliseconds ReconnectInterval();
constexpr int ReconnectTimeoutSeconds = 3;
// Watches the application's input for the reconnect; installed once.
void InstallReconnectOnInput();
// The connection watched: the client's own unless a program names another
// (the administration tool its one connection). nullptr: the client's again.
void WatchConnection(std::function<kelu::data::Connection*()> connection);

} // namespace kelu::client
