/*
 * Builds and removes the workstation each ScreenTest owns. SetUp points KELU_CONFIG_DIR at a
 * temporary config folder next to a SysForm folder, opens a test database for the engine and
 * connects the data module to it. It then creates the demo, opens the system tables, registers the
 * screens, installs a scripted message service and logs admin in. TearDown releases these in
 * reverse and puts KELU_CONFIG_DIR back as it was found.
 */
#include "tests/client/screens/ScreenFixture.h"

#include "client/foundation/startup/SettingsRoutines.h"
#include "client/screens/DataScreens.h"
#include "db/DemoDatabase.h"
#include "platform/data/DataError.h"
#include "tests/support/TestApplication.h"

#include <QDir>

namespace kelu::test {

using kelu::data::DataError;

ScreenTest::ScreenTest() {
    application();
}

void ScreenTest::SetUp() {
    application();
    // Remembered so TearDown restores an outer value instead of simply unsetting it.
    hadConfig_ = qEnvironmentVariableIsSet("KELU_CONFIG_DIR");
    previousConfig_ = qgetenv("KELU_CONFIG_DIR");
    qputenv("KELU_CONFIG_DIR", dir_.filePath("config").toUtf8());
    QDir(dir_.path()).mkpath("config");
    QDir(dir_.path()).mkpath("SysForm");
    kelu::client::SetExeDirForTesting(dir_.path());
    try {
        // A DataError while opening fails the test with its message; an engine that is not
        // available skips the test instead.
        database_ = std::make_unique<TestDatabase>(GetParam());
    } catch (const DataError& e) {
        FAIL() << "cannot open the test database: " << e.message().toStdString();
    }
    if (!database_->available()) GTEST_SKIP() << database_->reason().toStdString();
    module_ = std::make_unique<kelu::client::TSysDataModule>();
    module_->SysConnect->open(database_->connectionString());
    // The fixture's connection reports its schema, and the module's connection puts that schema
    // before public. Tables the demo creates through the module therefore land where db-level
    // checks also look.
    if (GetParam() == Engine::PostgreSQL) {
        // The module's connection works in the test's own schema.
        const QString schema = database_->connection().scalar("select current_schema()").toString();
        module_->SysConnect->execute("SET search_path TO " + schema + ", public");
    }
    kelu::db::createDemoDatabase(*module_->SysConnect);
    module_->OpenSystemTables();
    kelu::client::RegisterDataScreens();
    messages_ = std::make_unique<ScriptedMessageService>();
    login("admin");
}

void ScreenTest::TearDown() {
    messages_.reset();
    module_.reset();
    database_.reset();
    kelu::client::SetExeDirForTesting({});
    if (hadConfig_)
        qputenv("KELU_CONFIG_DIR", previousConfig_);
    else
        qunsetenv("KELU_CONFIG_DIR");
}

void ScreenTest::login(const QString& userCode) {
    // Closed first so the query opens again with the new parameter value.
    module_->Q_UserLib->close();
    module_->Q_UserLib->setParamValue("usercode", userCode);
    module_->Q_UserLib->open();
}

QString ScreenTest::scalar(const QString& sql, const kelu::data::Params& params) {
    // Trimmed so that padded column values compare as plain text.
    return db().scalar(sql, params).toString().trimmed();
}

} // namespace kelu::test
