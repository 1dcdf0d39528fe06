#pragma once

// A workstation of its own for one test: a settings folder, a demo database
// (SQLite file, or a database of its own on the PostgreSQL test server), and
// the client's data module connected to it.

#include "client/foundation/startup/SysDataModule.h"
#include "tests/support/TestDatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kelu::test {

class DemoDatabase {
public:
    explicit DemoDatabase(Engine engine);
    ~DemoDatabase();
    bool available() const { return available_; }
    const QString& reason() const { return reason_; }
    // The string that reaches the demo database; with a wrong database name
    // or file, one that does not.
    QString connectionString() const { return connectionString_; }
    QString brokenConnectionString() const;
    // The typed fields of the connection dialog for this database.
    QString server() const;
    QString database() const;
    QString login() const;

private:
    Engine engine_;
    bool available_ = false;
    QString reason_;
    QString connectionString_;
    QString adminString_;
    QString databaseName_;
    QTemporaryDir dir_;
};

// Settings in a temporary folder for the test's lifetime.
class TemporarySettings {
public:
    TemporarySettings();
    ~TemporarySettings();
    QString path() const { return dir_.path(); }

private:
    QTemporaryDir dir_;
    QByteArray previous_;
    bool hadPrevious_;
};

class ClientTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;
    // Records the demo database's string and version as kelu-demodb does.
    void recordDemo();
    // Opens the module's connection on the demo database.
    void connectModule();
    // Logs a user in the way the login does: Q_UserLib opened for the code.
    void openUser(const QString& userCode);

    Engine engine() const { return GetParam(); }
    kelu::client::TSysDataModule& module() { return *module_; }
    DemoDatabase& demo() { return *demo_; }

    std::unique_ptr<TemporarySettings> settings_;
    std::unique_ptr<DemoDatabase> demo_;
    std::unique_ptr<kelu::client::TSysDataModule> module_;
};

} // namespace kelu::test
