// A database server that cannot be reached: a port that takes connections
// and never answers, as a host behind a broken network does.

#include "client/foundation/startup/ConnectionWatch.h"

#include "client/foundation/startup/EngineMessages.h"
#include "platform/data/Backend.h"
#include "platform/data/ConnectTimeout.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "tests/support/TestApplication.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kelu::client;
using kelu::data::Connection;
using kelu::data::ConnectionString;

namespace {

// Listens on a loopback port and never accepts: the system completes each
// connection, and nothing ever answers on it.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof at;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&at), size) != 0 ||
            ::listen(fd_, 16) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&at), &size) != 0)
            return;
        port_ = ntohs(at.sin_port);
    }
    ~SilentServer() {
        for (int c : taken_)
            ::close(c);
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    // Connections made since the last call.
    int newConnections() {
        int n = 0;
        for (int c; (c = ::accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC)) >= 0; ++n)
            taken_.push_back(c);
        return n;
    }

private:
    int fd_ = -1;
    int port_ = 0;
    std::vector<int> taken_;
};

// An engine that was open before the server went away.
class GoneBackend : public kelu::data::Backend {
public:
    std::unique_ptr<kelu::data::Cursor> query(const QString&, const QVariantList&) override {
        throw kelu::data::DataError("no connection to the server");
    }
    qint64 execute(const QString&, const QVariantList&) override {
        throw kelu::data::DataError("no connection to the server");
    }
    QVariant lastInsertId() override { return {}; }
    void begin() override {}
    void commit() override {}
    void rollback() override {}
};

// The watched connection: open before its server went silent.
void watchGoneConnection(Connection& connection, const SilentServer& server) {
    ConnectionString settings;
    settings.provider = kelu::data::Provider::PostgreSQL;
    settings.dataSource = QStringLiteral("127.0.0.1,%1").arg(server.port());
    settings.userId = QStringLiteral("clerk");
    connection.open(settings, std::make_unique<GoneBackend>());
    WatchConnection([&connection] { return &connection; });
}

TEST(ConnectionWatch, AnUnreachableServerHoldsInputUpBrieflyAndIsTriedOncePerInterval) {
    kelu::test::application();
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    Connection connection;
    watchGoneConnection(connection, server);
    MarkConnectionLost();

    // The first key after the loss tries at once, for a short while only.
    QElapsedTimer held;
    held.start();
    EXPECT_FALSE(ReconnectIfLost());
    EXPECT_LT(held.elapsed(), 2 * 1000 * ReconnectTimeoutSeconds);
    EXPECT_GE(server.newConnections(), 1);
    EXPECT_EQ(kelu::data::ConnectTimeoutSeconds(), 30) << "other opens wait as long as before";
    // The user is told the server cannot be reached now.
    const QString shown = UserErrorText(QStringLiteral("資料庫連線沒有開啟：請重新連接資料庫。"));
    EXPECT_TRUE(shown.contains(QStringLiteral("目前連不上伺服器"))) << shown.toStdString();

    // Keys and clicks right after it do not try again.
    for (int key = 0; key < 5; ++key)
        EXPECT_FALSE(ReconnectIfLost());
    EXPECT_EQ(server.newConnections(), 0);
    EXPECT_TRUE(ConnectionLost());

    // Once the interval has passed the next key tries again; here the
    // connection's settings now name a database that is there.
    QTemporaryDir dir;
    const QString file = dir.filePath("back.db");
    ConnectionString local;
    local.dataSource = file;
    ASSERT_TRUE(QFile(file).open(QIODevice::WriteOnly)); // an empty database
    connection.open(local, std::make_unique<GoneBackend>());
    MarkConnectionLost();
    const auto interval = ReconnectInterval();
    SetReconnectInterval(std::chrono::milliseconds(0));
    EXPECT_TRUE(ReconnectIfLost());
    EXPECT_FALSE(ConnectionLost());
    EXPECT_TRUE(ReconnectFailure().isNull());
    SetReconnectInterval(interval);
    WatchConnection(nullptr);
}

TEST(ConnectionWatch, ARefreshTriesAtOnceButOnlyOncePerClick) {
    kelu::test::application();
    SilentServer server;
    ASSERT_GT(server.port(), 0);
    Connection connection;
    watchGoneConnection(connection, server);
    InstallReconnectOnInput();
    MarkConnectionLost();
    // A try failed a moment ago, for an earlier key.
    EXPECT_FALSE(ReconnectIfLost());
    EXPECT_EQ(server.newConnections(), 1);

    QToolButton refresh;
    QObject::connect(&refresh, &QToolButton::clicked, [] { ReconnectIfLost(true); });
    refresh.show();
    // Within the wait: the click itself does not try, its 刷新 does.
    QTest::mouseClick(&refresh, Qt::LeftButton);
    EXPECT_EQ(server.newConnections(), 1);
    // Past the wait the click tries, and its 刷新 does not try again.
    const auto interval = ReconnectInterval();
    SetReconnectInterval(std::chrono::milliseconds(0));
    QTest::mouseClick(&refresh, Qt::LeftButton);
    EXPECT_EQ(server.newConnections(), 1);
    SetReconnectInterval(interval);
    WatchConnection(nullptr);
}

} // namespace
