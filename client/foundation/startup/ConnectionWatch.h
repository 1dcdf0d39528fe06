#pragma once

namespace kelu::client {

// A lost database server: the error that found it is reported as such (the
// exception hook marks the connection lost), and the user's next key press
// or click first opens the connection again with the same settings. Rows
// already on screen stay as they are; the action then runs on the new
// connection, or reports the loss again while the server is still away.
void MarkConnectionLost();
bool ConnectionLost();
// Reopens the client's connection when it was lost; true when it is open.
bool ReconnectIfLost();
// Watches the application's input for the reconnect; installed once.
void InstallReconnectOnInput();

} // namespace kelu::client
