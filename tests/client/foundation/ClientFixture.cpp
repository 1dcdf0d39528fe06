/*
 * Gives each test its own workstation: a temporary settings folder named by KELU_CONFIG_DIR, a
 * demo database on SQLite or PostgreSQL, and a fresh data module. SetUp creates these in that
 * order, and TearDown destroys them in reverse. The module therefore goes before its database is
 * dropped, and the environment is restored last. The helpers record the demo database in the
 * settings, connect the module, and open a user the way the client does.
 */
#include "tests/client/foundation/ClientFixture.h"

#include "client/foundation/startup/SettingsRoutines.h"
#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/gui/Application.h"
#include "platform/settings/Registry.h"
#include "tests/support/TestApplication.h"

#include <QFile>
#include <QRandomGenerator>

namespace kelu::test {

using kelu::data::Connection;
using kelu::data::ConnectionString;
using kelu::data::DataError;

DemoDatabase::DemoDatabase(Engine engine) : engine_(engine) {
    if (engine == Engine::SQLite) {
        const QString file = dir_.filePath("demo.db");
        // Opening the file write-only creates it empty, so the SQLite connection below finds an
        // existing file.
        QFile(file).open(QIODevice::WriteOnly);
        connectionString_ = "Provider=SQLite;Password=;Persist Security Info=True;User ID=;"
                            "Initial Catalog=;Data Source=" +
                            file;
    } else {
        // Without an admin string the constructor returns with available_ still false, and SetUp
        // skips the test with reason_.
        adminString_ = qEnvironmentVariable("KELU_TEST_PG");
        if (adminString_.isEmpty()) {
            reason_ = "KELU_TEST_PG is not set: no PostgreSQL server for this run";
            return;
        }
        // A random 64-bit number in lowercase hex gives each test a database of its own:
        // "kelu_fd_" followed by up to 16 hex digits.
        databaseName_ =
            QStringLiteral("kelu_fd_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
        Connection admin;
        admin.open(adminString_);
        admin.execute("CREATE DATABASE " + databaseName_);
        // The test's string is the admin string with only the catalog replaced by the new
        // database.
        ConnectionString cs = ConnectionString::parse(adminString_);
        cs.initialCatalog = databaseName_;
        connectionString_ = cs.toString();
    }
    Connection c;
    c.open(connectionString_);
    if (engine == Engine::PostgreSQL) c.execute("CREATE EXTENSION IF NOT EXISTS citext");
    kelu::db::createDemoDatabase(c);
    // This is reached only after every step succeeded. A DataError thrown above leaves the object
    // unbuilt, and SetUp then fails the test.
    available_ = true;
}

DemoDatabase::~DemoDatabase() {
    // Only the PostgreSQL path sets databaseName_. The SQLite file is removed together with dir_.
    if (databaseName_.isEmpty()) return;
    try {
        Connection admin;
        admin.open(adminString_);
        // WITH (FORCE) drops the database even while connections are still open. Errors are
        // swallowed because a destructor must not throw.
        admin.execute("DROP DATABASE IF EXISTS " + databaseName_ + " WITH (FORCE)");
    } catch (const DataError&) {
    }
}

// Breaks only the file or the catalog: SQLite appends ".missing" to the file path, while
// PostgreSQL appends "_missing" to the database name.
QString DemoDatabase::brokenConnectionString() const {
    ConnectionString cs = ConnectionString::parse(connectionString_);
    if (engine_ == Engine::SQLite)
        cs.dataSource += ".missing";
    else
        cs.initialCatalog += "_missing";
    return cs.toString();
}

QString DemoDatabase::server() const {
    return ConnectionString::parse(connectionString_).dataSource;
}

QString DemoDatabase::database() const {
    return ConnectionString::parse(connectionString_).initialCatalog;
}

QString DemoDatabase::login() const {
    return ConnectionString::parse(connectionString_).userId;
}

// hadPrevious_ tells an unset variable from one that was set but empty, so the destructor can
// restore either state exactly.
TemporarySettings::TemporarySettings()
    : previous_(qgetenv("KELU_CONFIG_DIR")),
      hadPrevious_(qEnvironmentVariableIsSet("KELU_CONFIG_DIR")) {
    qputenv("KELU_CONFIG_DIR", dir_.path().toUtf8());
    kelu::client::SetExeDirForTesting(dir_.path());
}

TemporarySettings::~TemporarySettings() {
    kelu::client::SetExeDirForTesting({});
    if (hadPrevious_)
        qputenv("KELU_CONFIG_DIR", previous_);
    else
        qunsetenv("KELU_CONFIG_DIR");
}

void ClientTest::SetUp() {
    // The application object must exist before any module or widget is created.
    application();
    settings_ = std::make_unique<TemporarySettings>();
    try {
        demo_ = std::make_unique<DemoDatabase>(GetParam());
    } catch (const DataError& e) {
        // FAIL() returns from SetUp at once, so the checks below never run with a null demo_.
        FAIL() << "cannot create the demo database: " << e.message().toStdString();
    }
    // On a skip, module_ stays null. Subclasses must check IsSkipped before they use module().
    if (!demo_->available()) GTEST_SKIP() << demo_->reason().toStdString();
    module_ = std::make_unique<kelu::client::TSysDataModule>();
}

void ClientTest::TearDown() {
    // Screens made here installed the client's hook; the next test starts clean.
    Application::setExceptionHook({});
    // The order matters: the module is released before the demo database it was connected to is
    // dropped, and the settings folder is released last.
    module_.reset();
    demo_.reset();
    settings_.reset();
}

void ClientTest::recordDemo() {
    Connection c;
    c.open(demo_->connectionString());
    // Both values go under kErpKey in the CurrentConfig file: the connection string as ServerName,
    // and SysInf's version, trimmed, as Version.
    Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", demo_->connectionString());
    Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "Version",
                             c.scalar("select version from SysInf").toString().trimmed());
}

void ClientTest::connectModule() {
    module_->SysConnect->open(demo_->connectionString());
    module_->OpenSystemTables();
}

void ClientTest::openUser(const QString& userCode) {
    module_->Q_UserLib->close();
    module_->Q_UserLib->setParamValue("usercode", userCode);
    module_->Q_UserLib->open();
}

} // namespace kelu::test
