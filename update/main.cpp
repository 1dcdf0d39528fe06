// update: brings the program folder up to date from a folder the user
// chooses. The client starts it from its own folder when the database
// reports a new program version.

#include "platform/gui/Application.h"
#include "update/Tf_KeluUpdate.h"

#include <QScreen>

int main(int argc, char* argv[]) {
    kelu::Application app(argc, argv);
    QCoreApplication::setApplicationName("update");
    QApplication::setApplicationDisplayName(QStringLiteral("系統更新"));
    kelu::update::Tf_KeluUpdate window;
    if (QScreen* screen = window.screen())
        window.move(screen->availableGeometry().center() - window.rect().center());
    window.show();
    return app.exec();
}
