#include "client/screens/DataScreens.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/masterdetail/TF_threequ.h"
#include "client/screens/masterdetail/Tf_imagemange.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "client/screens/multidetail/Tf_manyInsert.h"

namespace kelu::client {

namespace {

// The master query of a document screen follows the browse row when there is one.
void followBrowse(Tf_singbasic& screen, TF_insert& browse) {
    if (browse.q_brow->active() && !browse.q_brow->isEmpty())
        screen.q_m->setDataSource(browse.Ds_Brow);
}

} // namespace

void RegisterDataScreens() {
    const auto browse = [](const ScreenRequest& r) {
        OpenBrowseScreen(r.formName, r.formType, r.caption);
    };
    for (const char* type : {"singinsert", "singedit", "image", "moduleinsert", "moduleedit",
                             "f_threequ", "manyinsert"})
        ScreenRegistry::registerType(QLatin1String(type), browse);

    TF_insert::RegisterEntryForm("singinsert", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new TF_singinsert;
        SetCurrentEntryScreen(screen);
        // The master query follows the current browse row.
        screen->q_m->setDataSource(b.Ds_Brow);
        screen->SetupForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("moduleinsert", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new Tf_moduleinsert;
        SetCurrentEntryScreen(screen);
        followBrowse(*screen, b);
        screen->OpenModuleForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("f_threequ", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new TF_threequ;
        SetCurrentEntryScreen(screen);
        followBrowse(*screen, b);
        screen->OpenThreeLevelForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("image", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new Tf_imagemange;
        SetCurrentEntryScreen(screen);
        screen->q_m->setDataSource(b.Ds_Brow);
        screen->OpenImageForm(b.objectName(), b.windowTitle());
        return screen;
    });
    TF_insert::RegisterEntryForm("manyinsert", [](TF_insert& b) -> Tf_singbasic* {
        auto* screen = new Tf_manyInsert;
        SetCurrentEntryScreen(screen);
        followBrowse(*screen, b);
        screen->SetTsOne(b.tabRight(1));
        screen->SetTsTwo(b.tabRight(2));
        screen->SetTsThree(b.tabRight(3));
        screen->SetTsFour(b.tabRight(4));
        screen->SetTsFive(b.tabRight(5));
        screen->InitForm(b.objectName(), b.windowTitle());
        return screen;
    });
}

} // namespace kelu::client
