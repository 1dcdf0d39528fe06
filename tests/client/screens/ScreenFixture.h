#pragma once

// A workstation of its own for one screen test: settings and a program
// folder (with SysForm) in a temporary folder, the demo database in a
// database of its own, the client's data module connected to it and a user
// logged in. Every message and dialog goes through a scripted service.

#include "client/foundation/startup/SysDataModule.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/support/TestDatabase.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kelu::test {

class ScreenTest : public testing::TestWithParam<Engine> {
protected:
    // The application comes first: fixtures hold widgets.
    ScreenTest();
    void SetUp() override;
    void TearDown() override;

    // Logs a user in the way the login does: Q_UserLib opened for the code.
    void login(const QString& userCode);
    kelu::data::Connection& db() { return *module_->SysConnect; }
    kelu::client::TSysDataModule& module() { return *module_; }
    QString programDir() const { return dir_.path(); }
    Engine engine() const { return GetParam(); }
    // Another workstation's connection to the same database.
    std::unique_ptr<kelu::data::Connection> openSecond() { return database_->openSecond(); }
    // The first column of the first row of a statement, as text.
    QString scalar(const QString& sql, const kelu::data::Params& params = {});

    std::unique_ptr<ScriptedMessageService> messages_;

private:
    QTemporaryDir dir_;
    QByteArray previousConfig_;
    bool hadConfig_ = false;
    std::unique_ptr<TestDatabase> database_;
    std::unique_ptr<kelu::client::TSysDataModule> module_;
};

} // namespace kelu::test
