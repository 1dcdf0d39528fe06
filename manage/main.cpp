// kelumanage: the administration tool. The main window comes first, then the
// data module; without a connection the program ends before the window is
// shown for work.

#include "client/foundation/captions/ClientFonts.h"
#include "manage/Tdm_ManageDataModule.h"
#include "manage/Tf_main.h"
#include "platform/gui/Application.h"

int main(int argc, char* argv[]) {
    kelu::Application app(argc, argv);
    QCoreApplication::setApplicationName("kelumanage");
    QApplication::setFont(kelu::client::MingFont(13));

    // The module outlives the window, whose editors hold lists on its connection.
    kelu::manage::Tdm_ManageDataModule module;
    kelu::manage::Tf_main main;
    if (!module.DataModuleCreate()) return 1;
    main.showMaximized();
    return app.exec();
}
