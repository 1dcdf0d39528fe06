// keludesk: the client. Start-up order: application, hint window, splash,
// main window and data module, the start-up check, then the control panel
// (whose first showing runs the login) and the event loop.

#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/captions/QtTranslations.h"
#include "client/foundation/controlpanel/Tpic.h"
#include "client/foundation/login/TF_flash.h"
#include "client/foundation/login/TF_login.h"
#include "client/foundation/login/Tf_about.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/foundation/mainwindow/TF_HintWindow.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/DataScreens.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QLabel>
#include <QScreen>
#include <exception>

using namespace kelu::client;

namespace {

// Until a control panel is plugged in: the login, the user in the status
// bar and the menus of the first module group.
bool loginWithoutControlPanel(Tmain& main) {
    TF_login login;
    kelu::MessageService::instance().runDialog(login);
    if (login.LoginResult() != QLatin1String("true")) return false;
    TSysDataModule* module = SysDataModule();
    main.StatusPanel(0)->setText(GetFieldCaption("fmain", "panel0") + "  " +
                                 module->userName().trimmed());
    if (!module->q_menugroup->eof())
        main.SetMode(module->q_menugroup->fieldByName("Mode")->asString().trimmed());
    main.BuildMenus();
    return true;
}

// The screens of the foundation itself; the screens library adds its own.
void registerFoundationScreens() {
    ScreenRegistry::registerType("about", [](const ScreenRequest& request) {
        Tf_about box;
        box.setWindowTitle(request.caption);
        kelu::MessageService::instance().runDialog(box);
    });
}

} // namespace

int main(int argc, char* argv[]) {
    kelu::Application app(argc, argv);
    QCoreApplication::setApplicationName("keludesk");
    QApplication::setApplicationDisplayName(QStringLiteral("Erp管理系統"));
    QApplication::setFont(MingFont(13));
    ApplyQtTranslations();
    TF_HintWindow::Install(app);
    registerFoundationScreens();
    RegisterDataScreens();
    InstallControlPanel();

    if (clientHooks().showSplash)
        clientHooks().showSplash();
    else
        ShowSplash();
    if (F_flash) F_flash->close();

    Tmain main;
    TSysDataModule module(&app);
    try {
        if (!main.InitSystem()) return 0;
    } catch (const std::exception& e) {
        // The connection dialog said OK but the system tables cannot be read.
        kelu::MessageService::instance().showMessage(QString::fromUtf8(e.what()),
                                                     kelu::MessageService::Critical);
        return 1;
    }
    // Every window title ends in the program's name, in the caption language.
    if (!main.windowTitle().isEmpty()) QApplication::setApplicationDisplayName(main.windowTitle());
    if (QScreen* screen = main.screen()) main.setGeometry(screen->availableGeometry());
    main.showMaximized();
    if (clientHooks().createControlPanel)
        clientHooks().createControlPanel(main);
    else if (!loginWithoutControlPanel(main))
        return 0;
    return app.exec();
}
