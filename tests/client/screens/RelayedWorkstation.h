#pragma once

// A workstation on a PostgreSQL database of its own, reached through a relay
// that can break the link at a commit. Skipped where KELU_TEST_PG is not set.
// The database is dropped at the end.

#include "platform/data/Connection.h"
#include "tests/client/screens/DemoWorkstation.h"
#include "tests/support/CommitCutRelay.h"

#include <QRandomGenerator>
#include <memory>

namespace kelu::test {

class RelayedWorkstation {
public:
    RelayedWorkstation() {
        if (qEnvironmentVariableIsEmpty("KELU_TEST_PG")) return;
        // A database of its own: a new connection starts without a test's schema path.
        shared_ = kelu::data::ConnectionString::parse(qEnvironmentVariable("KELU_TEST_PG"));
        name_ = QStringLiteral("kelu_lost_%1").arg(QRandomGenerator::global()->generate(), 0, 16);
        admin_.open(shared_);
        admin_.execute("create database " + name_);
        const int serverPort = shared_.dataSource.section(',', 1).trimmed().toInt();
        relay = std::make_unique<CommitCutRelay>(serverPort > 0 ? serverPort : 5432);
        kelu::data::ConnectionString linked = direct();
        linked.dataSource = QStringLiteral("127.0.0.1,%1").arg(relay->port());
        workstation = std::make_unique<DemoWorkstation>(linked);
    }
    ~RelayedWorkstation() {
        if (name_.isEmpty()) return;
        workstation.reset();
        relay.reset();
        admin_.execute("drop database " + name_ + " with (force)");
    }
    RelayedWorkstation(const RelayedWorkstation&) = delete;
    RelayedWorkstation& operator=(const RelayedWorkstation&) = delete;

    bool available() const { return workstation != nullptr; }
    // The database itself, past the relay.
    kelu::data::ConnectionString direct() const {
        kelu::data::ConnectionString cs = shared_;
        cs.initialCatalog = name_;
        return cs;
    }

    std::unique_ptr<CommitCutRelay> relay;
    std::unique_ptr<DemoWorkstation> workstation;

private:
    kelu::data::ConnectionString shared_;
    QString name_;
    kelu::data::Connection admin_;
};

} // namespace kelu::test
