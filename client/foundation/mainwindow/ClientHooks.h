#pragma once

#include <QString>
#include <functional>
#include <optional>

namespace kelu::client {

class Tmain;
class TWkADOQuery;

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
    // The dataset dialogs the shared actions open on a screen's dataset. While
    // one is empty its action stays disabled.
    // The field-caption editor, restricted or (after the administrator
    // password) in full.
    std::function<void(TWkADOQuery& query, bool fullEdit)> editFieldCaptions;
    // The computed-field editor: on OK the defined fields as "name=expression"
    // joined with ",", for the action to splice into the statement; nothing on
    // Cancel.
    std::function<std::optional<QString>(TWkADOQuery& query)> editComputedFields;
    // The Excel export dialog.
    std::function<void(TWkADOQuery& query)> exportToExcel;
    // Ends the program; tests replace it (default: leave the event loop).
    std::function<void()> terminate;
};

ClientHooks& clientHooks();

// Ends the program through the hook above.
void TerminateApplication();

} // namespace kelu::client
