#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/gui/Application.h"
#include "platform/settings/Registry.h"

#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>

int main(int argc, char* argv[]) {
    kelu::Application app(argc, argv);
    QMainWindow window;
    window.setWindowTitle(QStringLiteral("keludesk"));
    auto* label = new QLabel(&window);
    label->setAlignment(Qt::AlignCenter);
    window.setCentralWidget(label);

    kelu::data::Connection db;
    const QString cs =
        kelu::Registry::ReadRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "ServerName");
    try {
        db.open(cs);
        label->setText(QStringLiteral("Connected: %1 tables").arg(db.tables().size()));
    } catch (const kelu::data::DataError& e) {
        label->setText(e.message());
    }
    window.resize(1024, 700);
    window.show();
    return app.exec();
}
