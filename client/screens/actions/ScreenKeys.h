#pragma once

namespace kelu::client {

// The shared actions' shortcuts act anywhere in the main window, while a
// screen's popup items act on keys of their own on its grid. Where both use
// one key (Ctrl+N, Ctrl+P on the approval screen), the key would be
// ambiguous and do nothing; instead the focused screen's own item wins,
// enabled or not, and the shared action waits for another place.
void InstallScreenKeys();

} // namespace kelu::client
