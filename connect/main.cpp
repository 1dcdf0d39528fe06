// keluconnect: attaches the system's database files to a SQL Server
// instance.

#include "connect/Tf_connect.h"
#include "platform/gui/Application.h"

#include <QScreen>

int main(int argc, char* argv[]) {
    kelu::Application app(argc, argv);
    QCoreApplication::setApplicationName("keluconnect");
    kelu::connect::Tf_connect window;
    if (QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
