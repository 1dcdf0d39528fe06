#pragma once

#include "platform/data/Connection.h"

#include <QString>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kelu::test {

// The two engines every data-layer test runs on.
enum class Engine { SQLite, PostgreSQL };
std::string engineName(const testing::TestParamInfo<Engine>& info);

// A database of its own for one test: a temporary SQLite file, or a fresh
// schema on the PostgreSQL server named by KELU_TEST_PG, dropped afterwards.
class TestDatabase {
public:
    explicit TestDatabase(Engine engine);
    ~TestDatabase();

    // False (with a reason) when the engine is not available here.
    bool available() const { return available_; }
    const QString& reason() const { return reason_; }

    kelu::data::Connection& connection() { return *connection_; }
    // Another connection to the same database (for concurrent-user tests).
    std::unique_ptr<kelu::data::Connection> openSecond();
    // The same on PostgreSQL through a relay listening on the loopback port.
    std::unique_ptr<kelu::data::Connection> openThrough(int port);
    // The server's port on this machine (PostgreSQL).
    int serverPort() const;
    QString connectionString() const { return connectionString_; }

private:
    Engine engine_;
    bool available_ = false;
    QString reason_;
    QString connectionString_;
    QString schema_;
    QTemporaryDir dir_;
    std::unique_ptr<kelu::data::Connection> connection_;
};

// Fixture base: parameterised over Engine, skips when the engine is missing.
class EngineTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    kelu::data::Connection& db() { return database_->connection(); }
    TestDatabase& database() { return *database_; }
    Engine engine() const { return GetParam(); }

private:
    std::unique_ptr<TestDatabase> database_;
};

#define KELU_INSTANTIATE_ENGINES(Suite)                                                            \
    INSTANTIATE_TEST_SUITE_P(                                                                      \
        Engines, Suite,                                                                            \
        testing::Values(kelu::test::Engine::SQLite, kelu::test::Engine::PostgreSQL),               \
        kelu::test::engineName)

} // namespace kelu::test
