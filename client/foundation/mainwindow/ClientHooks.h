#pragma once

#include <functional>

namespace kelu::client {

class Tmain;

// Where the parts of the client that are built elsewhere plug into the
// start-up and the main window. Each is empty until its part sets it; the
// main window works without them (top-level menus and status bar only).
struct ClientHooks {
    // Shows the splash screen (start-up, before the main window).
    std::function<void()> showSplash;
    // Creates the control panel once the start-up check passed; its first
    // showing runs the login and builds the menus.
    std::function<void(Tmain&)> createControlPanel;
    // Lays out the control-panel buttons of a group index after a mode change.
    std::function<void(int groupIndex)> loadPanelButtons;
    // Opens the control-panel designer for the current group index.
    std::function<void(int groupIndex)> openPanelDesigner;
    // Ends the program; tests replace it (default: leave the event loop).
    std::function<void()> terminate;
};

ClientHooks& clientHooks();

// Ends the program through the hook above.
void TerminateApplication();

} // namespace kelu::client
