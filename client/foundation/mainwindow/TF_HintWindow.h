#pragma once

class QApplication;

namespace kelu::client {

// The application's hint window: rounded aqua hints in bold red type,
// wider and taller than the text, centred.
struct TF_HintWindow {
    static void Install(QApplication& app);
};

} // namespace kelu::client
