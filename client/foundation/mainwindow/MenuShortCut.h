#pragma once

#include <QKeySequence>

namespace kelu::client {

// A stored menu shortcut (the key code in the low byte; Shift $2000, Ctrl
// $4000, Alt $8000) as a key sequence; empty for a key it does not know.
QKeySequence ShortCutToKeySequence(int shortCut);

} // namespace kelu::client
