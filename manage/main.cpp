// kelumanage: the administration tool. The main window comes first, then the
// data module; without a connection the program ends before the window is
// shown for work.

#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/captions/QtTranslations.h"
#include "manage/Tdm_ManageDataModule.h"
#include "manage/Tf_main.h"
#include "platform/gui/Application.h"

int main(int argc, char* argv[]) {
    kelu::Application app(argc, argv);
    QCoreApplication::setApplicationName("kelumanage");
    // Message boxes and window titles carry the tool's own name.
    QApplication::setApplicationDisplayName(QStringLiteral("Kelu管理台工具"));
    QApplication::setFont(kelu::client::MingFont(13));
    kelu::client::ApplyQtTranslations();
    kelu::manage::InstallManageErrorHandling();

    // The module outlives the window, whose editors hold lists on its connection.
    kelu::manage::Tdm_ManageDataModule module;
    kelu::manage::Tf_main main;
    if (!module.DataModuleCreate()) return 1;
    main.showMaximized();
    return app.exec();
}
