#include "platform/gui/Colors.h"

namespace kelu {

namespace {

struct SystemColor {
    quint32 value;
    QColor color;
};

// The classic Windows scheme, so that screens look the same on every desktop.
constexpr SystemColor kSystemColors[] = {
    {kWinColorWindow, clWindow},
    {kWinColorWindowText, clWindowText},
    {kWinColorBtnFace, clBtnFace},
    {kWinColorInfoBk, clInfoBk},
    {0x8000000D, clNavy},                // highlight
    {0x8000000E, clWhite},               // highlighted text
    {0x80000010, QColor(160, 160, 160)}, // button shadow
    {0x80000011, QColor(109, 109, 109)}, // grey text
    {0x80000012, clBlack},               // button text
    {0x80000014, clWhite},               // button highlight
    {0x80000017, clBlack},               // tooltip text
};

} // namespace

QColor fromWinColor(quint32 value) {
    if (value == kWinColorNone) return QColor(Qt::transparent);
    if (value & 0x80000000u) {
        for (const SystemColor& system : kSystemColors)
            if (system.value == value) return system.color;
        return {};
    }
    if (value > 0x00FFFFFFu) return {};
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

quint32 toWinColor(const QColor& color) {
    const QColor rgb = color.toRgb();
    return quint32(rgb.red()) | quint32(rgb.green()) << 8 | quint32(rgb.blue()) << 16;
}

} // namespace kelu
