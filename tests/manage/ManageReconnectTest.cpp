// The tool on a throw-away PostgreSQL server of this test's own, stopped and
// started while the tool is open.

#include "client/foundation/startup/ConnectionWatch.h"
#include "db/DemoDatabase.h"
#include "manage/Tdm_ManageDataModule.h"
#include "manage/Tf_main.h"
#include "platform/data/Connection.h"
#include "platform/gui/ScriptedMessageService.h"
#include "platform/settings/Registry.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestApplication.h"

#include <QDir>
#include <QMdiArea>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace kelu::manage;

namespace {

TEST(ManageReconnect, TheToolConnectsAgainBeforeActingAndSaysWhatHappenedInChinese) {
    // Creates the test application before the environment checks, so every later widget has one.
    kelu::test::application();
    if (qEnvironmentVariableIsEmpty("KELU_TEST_PG"))
        GTEST_SKIP() << "KELU_TEST_PG is not set: no PostgreSQL for this run";
    // PrivateServer gives this test a PostgreSQL server it may stop and start; the test is skipped
    // if none starts.
    kelu::test::PrivateServer server;
    if (!server.ready()) GTEST_SKIP() << "no throw-away PostgreSQL server could be started";
    {
        // The setup connections live in this block and close before the tool connects. The demo
        // database needs the citext extension before it is built.
        kelu::data::Connection admin;
        admin.open(server.connectionString("postgres"));
        admin.execute("create database kelu_manage_reconnect");
        kelu::data::Connection demo;
        demo.open(server.connectionString("kelu_manage_reconnect"));
        demo.execute("create extension if not exists citext");
        kelu::db::createDemoDatabase(demo);
    }
    QTemporaryDir workstation;
    // KELU_CONFIG_DIR points the registry at a temporary directory, where ServerName is recorded
    // for DataModuleCreate to read.
    qputenv("KELU_CONFIG_DIR", workstation.filePath("config").toUtf8());
    QDir(workstation.path()).mkpath("config");
    kelu::Registry::WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "ServerName",
                                   server.connectionString("kelu_manage_reconnect"));
    // About the reconnect, not its pacing: a try after each failed one.
    const auto interval = kelu::client::ReconnectInterval();
    kelu::client::SetReconnectInterval(std::chrono::milliseconds(0));
    {
        kelu::ScriptedMessageService messages;
        Tdm_ManageDataModule module;
        ASSERT_TRUE(module.DataModuleCreate());
        // The error handling is installed before the main window is built, and kelu::guarded
        // passes SqlClick's exceptions to it.
        InstallManageErrorHandling();
        Tf_main main;
        main.show();
        // What a menu click does, through the tool's error handling.
        auto openSqlEditor = [&main] {
            QTest::mouseClick(main.mdiArea()->viewport(), Qt::LeftButton);
            kelu::guarded([&main] { main.SqlClick(); });
        };

        // A restart while the tool stands open: the next action just works.
        ASSERT_TRUE(server.stop());
        ASSERT_TRUE(server.start());
        openSqlEditor();
        EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join(" | ").toStdString();

        // With the server down, the click shows exactly one message: the Chinese sentence first,
        // then a newline and the engine's own text.
        ASSERT_TRUE(server.stop());
        openSqlEditor();
        ASSERT_EQ(messages.texts().size(), 1);
        const QString shown = messages.texts().first();
        EXPECT_TRUE(shown.startsWith(QStringLiteral("與資料庫伺服器的連線已中斷")))
            << shown.toStdString();
        EXPECT_GT(shown.indexOf('\n'), 0) << "the engine's own text comes under the sentence";

        // After the restart the next click reconnects without a word. No further message appears,
        // the watch no longer reports a lost connection, and ManageConnec is open.
        ASSERT_TRUE(server.start());
        openSqlEditor();
        EXPECT_EQ(messages.texts().size(), 1) << messages.texts().join(" | ").toStdString();
        EXPECT_FALSE(kelu::client::ConnectionLost());
        EXPECT_TRUE(module.ManageConnec->isOpen());
        EXPECT_TRUE(messages.unexpected().isEmpty());
        // Child windows are closed while the module still exists.
        main.mdiArea()->closeAllSubWindows();
    }
    // The hook, the connection watch, the interval and the environment are global, so each is put
    // back for later tests.
    kelu::Application::setExceptionHook({});
    kelu::client::WatchConnection(nullptr);
    kelu::client::SetReconnectInterval(interval);
    qunsetenv("KELU_CONFIG_DIR");
}

} // namespace
