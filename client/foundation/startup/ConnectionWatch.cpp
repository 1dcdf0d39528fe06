#include "client/foundation/startup/ConnectionWatch.h"

#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/Backend.h"
#include "platform/data/ConnectTimeout.h"
#include "platform/data/Connection.h"

#include <QApplication>
#include <QEvent>
#include <QObject>
#include <optional>

namespace kelu::client {

namespace {

bool& lost() {
    static bool flag = false;
    return flag;
}

struct FailedTry {
    std::optional<std::chrono::steady_clock::time_point> at;
    QString why;
    std::chrono::milliseconds interval = std::chrono::seconds(5);
    unsigned input = 0; // the key or click it was made for
};

// Counts the keys and clicks: one is never held up by two tries.
unsigned& inputs() {
    static unsigned count = 0;
    return count;
}

FailedTry& failedTry() {
    static FailedTry state;
    return state;
}

std::function<kelu::data::Connection*()>& watched() {
    static std::function<kelu::data::Connection*()> connection;
    return connection;
}

// The server ended the connection meanwhile (stopped or restarted), or
// could not be reached again after the link broke.
bool dropped(kelu::data::Connection& db) {
    return db.isOpen() ? db.backend().dropped() : db.serverLost();
}

kelu::data::Connection* watchedConnection() {
    if (watched()) return watched()();
    TSysDataModule* module = SysDataModule();
    return module ? module->SysConnect : nullptr;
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
            ++inputs();
            ReconnectIfLost();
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

bool ReconnectIfLost(bool evenWithinInterval) {
    kelu::data::Connection* connection = watchedConnection();
    if (!connection) return false;
    kelu::data::Connection& db = *connection;
    if (!lost() && !dropped(db)) return db.isOpen();
    FailedTry& failed = failedTry();
    const auto now = std::chrono::steady_clock::now();
    const bool due = !failed.at || now - *failed.at >= failed.interval;
    const bool triedForThisInput = failed.at && failed.input == inputs();
    if (evenWithinInterval ? triedForThisInput : !due) return false;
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
    std::optional<QString> why;
    try {
        const kelu::data::ScopedConnectTimeout brief(ReconnectTimeoutSeconds);
        db.open(settings);
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    } catch (...) {
        why = QStringLiteral("無法連接資料庫");
    }
    if (why) {
        // Still away: the action reports it, and a later one tries again.
        failed.at = std::chrono::steady_clock::now();
        failed.why = *why;
        failed.input = inputs();
        lost() = true;
        return false;
    }
    failed = FailedTry{{}, {}, failed.interval, 0};
    lost() = false;
    return true;
}

QString ReconnectFailure() {
    return failedTry().at ? failedTry().why : QString();
}

void SetReconnectInterval(std::chrono::milliseconds interval) {
    failedTry().interval = interval;
}

std::chrono::milliseconds ReconnectInterval() {
    return failedTry().interval;
}

void WatchConnection(std::function<kelu::data::Connection*()> connection) {
    watched() = std::move(connection);
}

void InstallReconnectOnInput() {
    static bool installed = false;
    if (installed || !qApp) return;
    installed = true;
    qApp->installEventFilter(new ReconnectFilter(qApp));
}

} // namespace kelu::client
