#pragma once

#include "client/screens/controls/ControlLook.h"

namespace kelu::client {

// Colours of design mode, as stored colour values.
inline constexpr TColor kColorSilver = 12632256; // the surface while designing
inline constexpr TColor kColorTeal = 8421376;    // labels while designing
inline constexpr TColor kColorCream = 15793151;  // controls added and not yet moved
inline constexpr TColor kColorRed = 255;         // font of a button added and not yet moved

} // namespace kelu::client
