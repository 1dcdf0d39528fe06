#include "client/screens/DataScreens.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/TF_singinsert.h"
#include "client/screens/procedures/TF_BomRpt.h"
#include "client/screens/procedures/Tf_initstock.h"
#include "client/screens/procedures/Tf_mondend.h"
#include "client/screens/reports/TF_DesReport.h"
#include "client/screens/reports/TF_Report.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/gui/MessageService.h"

#include <QMdiSubWindow>
#include <memory>

namespace kelu::client {

namespace {

void showMaximisedScreen(QWidget* screen) {
    ShowMdiScreen(screen);
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget()))
        sub->showMaximized();
    else
        screen->showMaximized();
}

void registerProcedureScreens() {
    ScreenRegistry::registerType("mondend", [](const ScreenRequest& r) {
        // A screen whose line cannot be read is not left behind unseen.
        auto screen = std::make_unique<Tf_mondend>();
        screen->setWindowTitle(r.caption);
        screen->FormCreate();
        showMaximisedScreen(screen.release());
    });
    ScreenRegistry::registerType("initstock", [](const ScreenRequest&) {
        Tf_initstock dialog;
        kelu::MessageService::instance().runDialog(dialog);
    });
    ScreenRegistry::registerType("bomrpt", [](const ScreenRequest& r) {
        auto* screen = new TF_BomRpt;
        screen->setWindowTitle(r.caption);
        screen->SetFormName(r.formName);
        screen->SetFormType(r.formType);
        const TSysDataModule* dm = SysDataModule();
        screen->SetUserCode(dm ? dm->userCode() : QString());
        screen->FormCreate();
        showMaximisedScreen(screen);
    });
}

} // namespace

void RegisterDataScreens() {
    // The report host lives for the whole run; every print button opens the
    // report manager on it.
    F_DesReport();
    SetReportOpener(&ShowReportManager);
    registerProcedureScreens();

    const auto browse = [](const ScreenRequest& r) {
        OpenBrowseScreen(r.formName, r.formType, r.caption);
    };
    ScreenRegistry::registerType("singinsert", browse);
    ScreenRegistry::registerType("singedit", browse);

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
