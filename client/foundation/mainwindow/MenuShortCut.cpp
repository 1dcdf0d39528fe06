/*
 * Turns a stored menu shortcut into a Qt key sequence by mapping its low byte to a key and three
 * flag bits to modifiers.
 */
#include "client/foundation/mainwindow/MenuShortCut.h"

namespace kelu::client {

namespace {

// Maps ranges by offset: digits, letters, keypad digits (with KeypadModifier) and a run of 24
// codes to F1–F24. Listed single codes map one by one, and anything else gives 0.
int keyOf(int vk) {
    if (vk >= 0x30 && vk <= 0x39) return Qt::Key_0 + (vk - 0x30);
    if (vk >= 0x41 && vk <= 0x5A) return Qt::Key_A + (vk - 0x41);
    if (vk >= 0x60 && vk <= 0x69) return int(Qt::KeypadModifier) | (Qt::Key_0 + (vk - 0x60));
    if (vk >= 0x70 && vk <= 0x87) return Qt::Key_F1 + (vk - 0x70);
    switch (vk) {
    case 0x08:
        return Qt::Key_Backspace;
    case 0x09:
        return Qt::Key_Tab;
    case 0x0D:
        return Qt::Key_Return;
    case 0x1B:
        return Qt::Key_Escape;
    case 0x20:
        return Qt::Key_Space;
    case 0x21:
        return Qt::Key_PageUp;
    case 0x22:
        return Qt::Key_PageDown;
    case 0x23:
        return Qt::Key_End;
    case 0x24:
        return Qt::Key_Home;
    case 0x25:
        return Qt::Key_Left;
    case 0x26:
        return Qt::Key_Up;
    case 0x27:
        return Qt::Key_Right;
    case 0x28:
        return Qt::Key_Down;
    case 0x2D:
        return Qt::Key_Insert;
    case 0x2E:
        return Qt::Key_Delete;
    case 0x6A:
        return int(Qt::KeypadModifier) | Qt::Key_Asterisk;
    case 0x6B:
        return int(Qt::KeypadModifier) | Qt::Key_Plus;
    case 0x6D:
        return int(Qt::KeypadModifier) | Qt::Key_Minus;
    case 0x6E:
        return int(Qt::KeypadModifier) | Qt::Key_Period;
    case 0x6F:
        return int(Qt::KeypadModifier) | Qt::Key_Slash;
    default:
        return 0;
    }
}

} // namespace

// Example: 0x4041 has low byte 0x41, giving Key_A, and bit 0x4000, giving Ctrl, so the result is
// Ctrl+A. Bits outside the low byte and the three flags are ignored.
QKeySequence ShortCutToKeySequence(int shortCut) {
    const int key = keyOf(shortCut & 0xFF);
    // An unmapped key gives an empty sequence, whatever modifiers are set.
    if (key == 0) return {};
    int mods = 0;
    if (shortCut & 0x2000) mods |= Qt::ShiftModifier;
    if (shortCut & 0x4000) mods |= Qt::ControlModifier;
    if (shortCut & 0x8000) mods |= Qt::AltModifier;
    return QKeySequence(key | mods);
}

} // namespace kelu::client
