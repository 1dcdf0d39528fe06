/*
 * Gives each test a database of its own. For SQLite it is an empty file in a temporary directory.
 * For PostgreSQL it is a new schema with a random name on the server in KELU_TEST_PG, put first on
 * the search path and dropped with CASCADE when the object goes. openSecond and openThrough open
 * further connections with the same search path, the latter through a loopback relay port.
 * EngineTest::SetUp turns a failure to open into a test failure and a missing engine into a skip.
 */
#include "tests/support/TestDatabase.h"

#include "platform/data/DataError.h"

#include <QFile>
#include <QRandomGenerator>

namespace kelu::test {

using kelu::data::Connection;
using kelu::data::ConnectionString;
using kelu::data::DataError;

std::string engineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (engine == Engine::SQLite) {
        {
            // Creates the empty database file before the connection opens it; the block closes it
            // again.
            QFile f(dir_.filePath("test.db"));
            f.open(QIODevice::WriteOnly);
        }
        connectionString_ = QStringLiteral("Provider=SQLite;Password=;Persist Security Info=True;"
                                           "User ID=;Initial Catalog=;Data Source=%1")
                                .arg(dir_.filePath("test.db"));
    } else {
        connectionString_ = qEnvironmentVariable("KELU_TEST_PG");
        if (connectionString_.isEmpty()) {
            reason_ = "KELU_TEST_PG is not set: no PostgreSQL server for this run";
            return;
        }
        // "t_" plus a random 64-bit number in hex, such as t_9c41e2, so tests running at once on
        // the shared server do not share tables.
        schema_ = QStringLiteral("t_%1").arg(QRandomGenerator::global()->generate64(), 0, 16);
    }
    connection_ = std::make_unique<Connection>();
    connection_->open(connectionString_);
    if (!schema_.isEmpty()) {
        try {
            // citext goes into public, which every test schema's search path includes.
            connection_->execute("CREATE EXTENSION IF NOT EXISTS citext WITH SCHEMA public");
        } catch (const DataError&) {
            // Another test made it at the same moment.
        }
        connection_->execute("CREATE SCHEMA " + schema_);
        connection_->execute("SET search_path TO " + schema_ + ", public");
    }
    // Set only after every step has succeeded; a DataError thrown above leaves the object unbuilt
    // and is caught in EngineTest::SetUp.
    available_ = true;
}

TestDatabase::~TestDatabase() {
    if (!schema_.isEmpty() && connection_ && connection_->isOpen()) {
        try {
            // An open transaction is rolled back first, and errors are swallowed so the destructor
            // never throws.
            if (connection_->inTransaction()) connection_->rollbackTrans();
            connection_->execute("DROP SCHEMA " + schema_ + " CASCADE");
        } catch (const DataError&) {
        }
    }
}

std::unique_ptr<Connection> TestDatabase::openSecond() {
    auto c = std::make_unique<Connection>();
    c->open(connectionString_);
    if (!schema_.isEmpty()) c->execute("SET search_path TO " + schema_ + ", public");
    return c;
}

std::unique_ptr<Connection> TestDatabase::openThrough(int port) {
    ConnectionString cs = ConnectionString::parse(connectionString_);
    // Only the host and port change; user, password and catalog stay as parsed.
    cs.dataSource = QStringLiteral("127.0.0.1,%1").arg(port);
    auto c = std::make_unique<Connection>();
    c->open(cs);
    if (!schema_.isEmpty()) c->execute("SET search_path TO " + schema_ + ", public");
    return c;
}

int TestDatabase::serverPort() const {
    const QString source = ConnectionString::parse(connectionString_).dataSource;
    const int comma = source.lastIndexOf(',');
    return comma < 0 ? 5432 : source.mid(comma + 1).trimmed().toInt();
}

void EngineTest::SetUp() {
    try {
        database_ = std::make_unique<TestDatabase>(GetParam());
    } catch (const DataError& e) {
        FAIL() << "cannot open the test database: " << e.message().toStdString();
    }
    // Skipping in SetUp skips the test body too.
    if (!database_->available()) GTEST_SKIP() << database_->reason().toStdString();
}

} // namespace kelu::test
