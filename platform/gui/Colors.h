#pragma once

#include <QColor>
#include <QtGlobal>

namespace kelu {

// The named colours the screens use. Colours stored in definitions and
// settings are Windows colour values: 0x00BBGGRR, or, with the high bit set,
// the index of a system colour (see fromWinColor).
inline constexpr QColor clBlack{0, 0, 0};
inline constexpr QColor clWhite{255, 255, 255};
inline constexpr QColor clMaroon{0x80, 0, 0};
inline constexpr QColor clNavy{0, 0, 0x80};
inline constexpr QColor clMoneyGreen{0xC0, 0xDC, 0xC0};
inline constexpr QColor clSkyBlue{0xA6, 0xCA, 0xF0};
inline constexpr QColor clCream{0xFF, 0xFB, 0xF0};
inline constexpr QColor clInfoBk{255, 255, 225};
inline constexpr QColor clBtnFace{240, 240, 240};
inline constexpr QColor clWindow{255, 255, 255};
inline constexpr QColor clWindowText{0, 0, 0};

// System colour values as they are stored.
inline constexpr quint32 kWinColorWindow = 0x80000005;
inline constexpr quint32 kWinColorWindowText = 0x80000008;
inline constexpr quint32 kWinColorBtnFace = 0x8000000F;
inline constexpr quint32 kWinColorInfoBk = 0x80000018;
// "no colour" and "the control's default".
inline constexpr quint32 kWinColorNone = 0x1FFFFFFF;
inline constexpr quint32 kWinColorDefault = 0x20000000;

// A stored colour as a QColor. A system colour we do not know, and the
// "default" value, give an invalid QColor: the caller keeps its own colour.
// "None" is transparent.
QColor fromWinColor(quint32 value);
// The stored form of an opaque colour (0x00BBGGRR).
quint32 toWinColor(const QColor& color);

} // namespace kelu
