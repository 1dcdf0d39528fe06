#include "client/screens/DataScreens.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/procedures/TF_sp.h"

namespace kelu::client {

void RegisterDataScreens() {
    const auto browse = [](const ScreenRequest& r) {
        OpenBrowseScreen(r.formName, r.formType, r.caption);
    };
    ScreenRegistry::registerType("singinsert", browse);
    ScreenRegistry::registerType("singedit", browse);
    ScreenRegistry::registerType(
        "formsp", [](const ScreenRequest& r) { OpenProcedureScreen(r.formName, r.caption); });

    TF_insert::RegisterEntryForm("singinsert", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new TF_singinsert;
        SetCurrentEntryScreen(screen);
        // The master query follows the current browse row.
        screen->q_m->setDataSource(b.Ds_Brow);
        screen->SetupForm(b.objectName(), b.windowTitle());
        return screen;
    });
}

} // namespace kelu::client
