#pragma once

// A workstation on a PostgreSQL database a test made for itself: settings
// and a program folder in a temporary folder, the demo created through the
// module's connection, admin logged in, and the main window up with one
// browse screen open.

#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/DataScreens.h"
#include "client/screens/browse/TF_insert.h"
#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"
#include "platform/gui/ScriptedMessageService.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTemporaryDir>

namespace kelu::test {

class DemoWorkstation {
public:
    explicit DemoWorkstation(const kelu::data::ConnectionString& database) {
        using namespace kelu::client;
        qputenv("KELU_CONFIG_DIR", dir_.filePath("config").toUtf8());
        QDir(dir_.path()).mkpath("config");
        QDir(dir_.path()).mkpath("SysForm");
        SetExeDirForTesting(dir_.path());
        WriteLanguage("lgmudle");
        module = std::make_unique<TSysDataModule>();
        module->SysConnect->open(database);
        module->SysConnect->execute("create extension if not exists citext");
        kelu::db::createDemoDatabase(*module->SysConnect);
        module->OpenSystemTables();
        RegisterDataScreens();
        module->Q_UserLib->setParamValue("usercode", "admin");
        module->Q_UserLib->open();
        messages = std::make_unique<kelu::ScriptedMessageService>();
        main = std::make_unique<Tmain>();
        main->show();
    }
    ~DemoWorkstation() {
        main.reset();
        messages.reset();
        module.reset();
        kelu::client::SetExeDirForTesting({});
        qunsetenv("KELU_CONFIG_DIR");
    }
    DemoWorkstation(const DemoWorkstation&) = delete;
    DemoWorkstation& operator=(const DemoWorkstation&) = delete;

    // Opens the form's browse screen; nullptr when it did not open.
    kelu::client::TF_insert* openBrowse(const QString& form, const QString& type,
                                        const QString& caption) {
        kelu::client::OpenFormDefinition(form, type);
        kelu::client::OpenBrowseScreen(form, type, caption);
        const auto subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
        return subs.isEmpty() ? nullptr
                              : qobject_cast<kelu::client::TF_insert*>(subs.last()->widget());
    }

    std::unique_ptr<kelu::client::TSysDataModule> module;
    std::unique_ptr<kelu::ScriptedMessageService> messages;
    std::unique_ptr<kelu::client::Tmain> main;

private:
    QTemporaryDir dir_;
};

} // namespace kelu::test
