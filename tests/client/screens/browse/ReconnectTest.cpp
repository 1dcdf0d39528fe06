// A lost PostgreSQL server, on a throw-away server of this test's own (the
// shared test server serves other tests running at the same time).

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/ConnectionWatch.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/TF_err.h"
#include "client/screens/DataScreens.h"
#include "client/screens/browse/TF_insert.h"
#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/client/screens/DemoWorkstation.h"
#include "tests/support/PrivateServer.h"
#include "tests/support/TestApplication.h"

#include <QDir>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <unistd.h>

using namespace kelu::client;

using kelu::test::PrivateServer;

// Stops the private server under an open browse screen, expects each refresh to report the loss
// while the server is away, then restarts it and expects the next refresh to reconnect with the
// same rows. After that, a stop and start with no action in between must pass unnoticed.
TEST(Reconnect, TheNextActionAfterALostServerReconnectsAndKeepsTheScreen) {
    kelu::test::application();
    if (qEnvironmentVariableIsEmpty("KELU_TEST_PG"))
        GTEST_SKIP() << "KELU_TEST_PG is not set: no PostgreSQL for this run";
    // The test stops and starts this server, so it needs a server of its own. Stopping the shared
    // one would break the other tests running against it.
    PrivateServer server;
    if (!server.ready()) GTEST_SKIP() << "no throw-away PostgreSQL server could be started";
    {
        // The admin connection is scoped to this block, so it is used only for the create
        // statement and is not kept beside the workstation.
        kelu::data::Connection admin;
        admin.open(server.connectionString("postgres"));
        admin.execute("create database kelu_reconnect");
    }
    // About the reconnect, not its pacing: a try after each failed one.
    const auto interval = ReconnectInterval();
    SetReconnectInterval(std::chrono::milliseconds(0));
    {
        kelu::test::DemoWorkstation workstation(
            kelu::data::ConnectionString::parse(server.connectionString("kelu_reconnect")));
        kelu::ScriptedMessageService& messages = *workstation.messages;
        auto* browse = workstation.openBrowse("fitem", "singinsert", QStringLiteral("物料資料"));
        ASSERT_TRUE(browse);
        // The row count is taken while the server is up. The reconnected query must show the same
        // count.
        const int rows = browse->q_brow->recordCount();
        ASSERT_GT(rows, 0);

        // Each call scripts exactly one TF_err dialog. Its text must begin with the
        // lost-connection message, and it is rejected. There are two calls because each of the two
        // failed refreshes shows one dialog.
        auto lostIsReported = [&messages] {
            messages.expectDialog([](QDialog& dialog) {
                const QString shown = dynamic_cast<TF_err&>(dialog).mmErr->toPlainText();
                EXPECT_TRUE(shown.startsWith(QStringLiteral("與資料庫伺服器的連線已中斷")))
                    << shown.toStdString();
                return int(QDialog::Rejected);
            });
        };
        ASSERT_TRUE(server.stop());
        lostIsReported();
        // This is the first action after the stop. It fails, and ConnectionLost must report it.
        QTest::mouseClick(browse->Tbrefresh, Qt::LeftButton);
        EXPECT_TRUE(ConnectionLost());
        lostIsReported(); // still away: the reconnect fails and the action says so
        // With the interval set to 0, this refresh tries to reconnect at once. The server is still
        // down, so the try fails and the second scripted dialog is used.
        QTest::mouseClick(browse->Tbrefresh, Qt::LeftButton);
        // Zero pending means both scripted dialogs were actually shown. The joined texts explain a
        // mismatch.
        EXPECT_EQ(messages.pending(), 0) << messages.texts().join(" | ").toStdString();

        ASSERT_TRUE(server.start());
        // The server is back, so the reconnect succeeds on this click. The query is active again
        // with the earlier row count, and no unscripted message appeared.
        QTest::mouseClick(browse->Tbrefresh, Qt::LeftButton);
        EXPECT_FALSE(ConnectionLost());
        EXPECT_TRUE(browse->q_brow->active());
        EXPECT_EQ(browse->q_brow->recordCount(), rows);
        EXPECT_TRUE(messages.unexpected().isEmpty());

        // A restart while nobody works: the first action already finds the
        // server back, without a failure first.
        const auto shownBefore = messages.messages().size();
        ASSERT_TRUE(server.stop());
        ASSERT_TRUE(server.start());
        // No action ran while the server was down. An unchanged message count shows that the first
        // refresh reconnected without reporting a failure first.
        QTest::mouseClick(browse->Tbrefresh, Qt::LeftButton);
        EXPECT_EQ(messages.messages().size(), shownBefore)
            << messages.texts().join(" | ").toStdString();
        EXPECT_TRUE(messages.unexpected().isEmpty());
        EXPECT_TRUE(browse->q_brow->active());
        EXPECT_EQ(browse->q_brow->recordCount(), rows);
    }
    // Restores the interval read at the start, so later tests in this process see the old pacing.
    SetReconnectInterval(interval);
}
