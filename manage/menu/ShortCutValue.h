#pragma once

#include <QString>

namespace kelu::manage {

// The stored shortcut number of a menu item: the key code plus $4000 for Ctrl
// plus $8000 for Alt. modifier is "Ctrl", "Ctrl+Alt" or empty (no shortcut:
// 0); the key is the first character of keyText, upper-cased, since a
// lower-case letter's code is another key. -1 when a shortcut is chosen with
// a key the number cannot hold: only the letters A to Z and the digits 0 to 9.
int ShortCutValue(const QString& modifier, const QString& keyText);

// The other way, for showing a stored number in the two combo boxes. False
// when the combos cannot show it (another modifier, a key that is no letter).
bool ShortCutParts(int value, QString* modifier, QString* keyText);

} // namespace kelu::manage
