/*
 * Converts between a menu item's stored shortcut number and the modifier and key shown in two
 * combo boxes. ShortCutValue packs them and ShortCutParts unpacks them, with the key in the low
 * byte and the modifier flags above it.
 */
#include "manage/menu/ShortCutValue.h"

namespace kelu::manage {

namespace {
constexpr int kShift = 0x2000;
constexpr int kCtrl = 0x4000;
constexpr int kAlt = 0x8000;
} // namespace

int ShortCutValue(const QString& modifier, const QString& keyText) {
    // Ctrl with "q" gives 'Q' = 0x51, so the result is 0x51 | 0x4000 = 0x4051; Ctrl+Alt with the
    // same key gives 0xC051.
    const int key = keyText.isEmpty() ? 0 : keyText.at(0).toUpper().unicode();
    if (modifier != QLatin1String("Ctrl") && modifier != QLatin1String("Ctrl+Alt")) return 0;
    // Only these characters are their own key code; any other would land in
    // the modifier bits or name another key.
    const bool storable = key == 0 || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (!storable) return -1;
    if (modifier == QLatin1String("Ctrl")) return key | kCtrl;
    if (modifier == QLatin1String("Ctrl+Alt")) return key | kCtrl | kAlt;
    return 0;
}

bool ShortCutParts(int value, QString* modifier, QString* keyText) {
    // On any false return the outputs stay at an empty modifier and key "A", which is also what 0
    // yields.
    modifier->clear();
    *keyText = QStringLiteral("A");
    if (value == 0) return true;
    const int key = value & 0xFF;
    const int mods = value & ~0xFF;
    const bool letterOrDigit = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
    if (!letterOrDigit || (value & kShift)) return false;
    if (mods == kCtrl)
        *modifier = QStringLiteral("Ctrl");
    else if (mods == (kCtrl | kAlt))
        *modifier = QStringLiteral("Ctrl+Alt");
    else
        return false;
    *keyText = QString(QChar(key));
    return true;
}

} // namespace kelu::manage
