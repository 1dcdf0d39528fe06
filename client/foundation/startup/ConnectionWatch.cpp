#include "client/foundation/startup/ConnectionWatch.h"

#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/Connection.h"

#include <QApplication>
#include <QEvent>
#include <QObject>

namespace kelu::client {

namespace {

bool& lost() {
    static bool flag = false;
    return flag;
}

class ReconnectFilter : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::KeyPress:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::Shortcut:
            if (lost()) ReconnectIfLost();
            break;
        default:
            break;
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

void MarkConnectionLost() {
    lost() = true;
}

bool ConnectionLost() {
    return lost();
}

bool ReconnectIfLost() {
    TSysDataModule* module = SysDataModule();
    if (!module || !module->SysConnect) return false;
    kelu::data::Connection& db = *module->SysConnect;
    if (!lost()) return db.isOpen();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    const kelu::data::ConnectionString settings = db.settings();
    // Closing a dead connection may fail while it lets lazy reads finish;
    // each try drops what failed, so the second one ends it.
    for (int attempt = 0; attempt < 2 && db.isOpen(); ++attempt) {
        try {
            db.close();
        } catch (...) {
        }
    }
    try {
        db.open(settings);
    } catch (...) {
        // Still away: the action reports it, and the next one tries again.
        return false;
    }
    lost() = false;
    return true;
}

void InstallReconnectOnInput() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(new ReconnectFilter(qApp));
}

} // namespace kelu::client
