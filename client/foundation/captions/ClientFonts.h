#pragma once

#include <QFont>

namespace kelu::client {

// The client's screen font (a Ming typeface where the workstation has one,
// else a CJK sans face), at a pixel size.
QFont MingFont(int pixelSize = 12);

} // namespace kelu::client
