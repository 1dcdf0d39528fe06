#pragma once

#include "platform/gui/Application.h"

namespace kelu::test {

// One application object for the whole test program, never deleted: Qt
// allows only one, and cases run in any order and in any subset.
inline Application& application() {
    static Application* app = [] {
        qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char name[] = "gui_tests";
        static char* argv[] = {name, nullptr};
        return new Application(argc, argv);
    }();
    return *app;
}

} // namespace kelu::test
