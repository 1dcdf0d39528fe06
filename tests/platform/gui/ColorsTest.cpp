/*
 * Checks fromWinColor and toWinColor. Each stored value, whether a literal, a named system colour
 * or one of the special values, maps to the QColor given beside it, and the named opaque colours
 * survive a round trip.
 */
#include "platform/gui/Colors.h"

#include <gtest/gtest.h>

namespace kelu {
namespace {

TEST(ColorsTest, StoredWindowsColoursMapToQColors) {
    const struct {
        quint32 stored;
        QColor expected;
    } cases[] = {
        {0xC0DCC0, clMoneyGreen},
        {0xF0CAA6, clSkyBlue},
        {0xF0FBFF, clCream},
        {0x000080, clMaroon},
        {0x800000, clNavy},
        {0x0000FF, QColor(255, 0, 0)},
        {kWinColorBtnFace, clBtnFace},
        {kWinColorWindow, clWindow},
        {kWinColorInfoBk, clInfoBk},
        {kWinColorWindowText, QColor(0, 0, 0)},
        {quint32(-2147483633), clBtnFace}, // as a signed column holds it
        {kWinColorNone, QColor(Qt::transparent)},
        {kWinColorDefault, QColor()},
        {0x800000FF, QColor()},
    };
    // The 0x0000FF case, expected as QColor(255, 0, 0), shows the stored value keeps red in its
    // lowest byte.
    for (const auto& c : cases)
        EXPECT_EQ(fromWinColor(c.stored), c.expected) << std::hex << c.stored;
}

TEST(ColorsTest, OpaqueColoursRoundTrip) {
    for (const QColor& color : {clMoneyGreen, clSkyBlue, clCream, clMaroon, clNavy})
        EXPECT_EQ(fromWinColor(toWinColor(color)), color);
    // Besides the round trip, the stored form itself must be exact.
    EXPECT_EQ(toWinColor(clMoneyGreen), 0xC0DCC0u);
}

} // namespace
} // namespace kelu
