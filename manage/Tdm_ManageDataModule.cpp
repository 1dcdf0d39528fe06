/*
 * Holds the tool's one connection and a process-wide pointer to the current data module, through
 * which ManageConnec() and the connection watch reach it. DataModuleCreate connects with the
 * string recorded in the settings. InstallManageErrorHandling turns every reported exception into
 * a message and marks a lost connection for reconnecting.
 */
#include "manage/Tdm_ManageDataModule.h"

#include "client/foundation/startup/ConnectionWatch.h"
#include "client/foundation/startup/EngineMessages.h"
#include "platform/data/DataError.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"
#include "platform/settings/Registry.h"

#include <QApplication>

namespace kelu::manage {

using kelu::data::DataError;

namespace {

Tdm_ManageDataModule*& currentModule() {
    static Tdm_ManageDataModule* module = nullptr;
    return module;
}

} // namespace

const QString Tdm_ManageDataModule::kConnectFailed =
    QStringLiteral("聯接參數錯誤,請先執行客戶端程序......");

Tdm_ManageDataModule::Tdm_ManageDataModule(QObject* parent)
    : QObject(parent), ManageConnec(new kelu::data::Connection(this)) {
    setObjectName("dm_ManageDataModule");
    ManageConnec->setObjectName("ManageConnec");
    currentModule() = this;
}

Tdm_ManageDataModule::~Tdm_ManageDataModule() {
    // Clears the pointer only if this module is still current, so destroying an older module after
    // a newer one was created keeps the newer one.
    if (currentModule() == this) currentModule() = nullptr;
}

bool Tdm_ManageDataModule::DataModuleCreate() {
    const QString recorded =
        Registry::ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, QStringLiteral("ServerName"));
    bool connected = false;
    // A blank or whitespace-only string skips the attempt and goes straight to the warning.
    if (!recorded.trimmed().isEmpty()) {
        QApplication::setOverrideCursor(Qt::WaitCursor);
        try {
            ManageConnec->open(recorded);
            connected = true;
        } catch (const DataError&) {
        }
        QApplication::restoreOverrideCursor();
    }
    if (!connected) MessageService::instance().showMessage(kConnectFailed, MessageService::Warning);
    return connected;
}

void InstallManageErrorHandling() {
    Application::setExceptionHook([](const QString& message, const std::exception*) {
        if (kelu::client::IsLostConnectionText(message)) kelu::client::MarkConnectionLost();
        // Pops every override cursor still pushed, so a failure in the middle of an action does
        // not leave the wait cursor on.
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        MessageService::instance().showMessage(kelu::client::UserErrorText(message),
                                               MessageService::Critical);
    });
    // The watch asks for the connection through this lambda each time, so it follows the current
    // module and gets null when there is none.
    kelu::client::WatchConnection([]() -> kelu::data::Connection* {
        Tdm_ManageDataModule* module = currentModule();
        return module ? module->ManageConnec : nullptr;
    });
    kelu::client::InstallReconnectOnInput();
}

Tdm_ManageDataModule* ManageDataModule() {
    return currentModule();
}

kelu::data::Connection& ManageConnec() {
    if (!currentModule()) throw DataError(QStringLiteral("資料庫尚未連接。"));
    return *currentModule()->ManageConnec;
}

} // namespace kelu::manage
