#pragma once

namespace kelu::data {

// How long Connection::open waits for a server to answer, in seconds: 30,
// or less on this thread while a ScopedConnectTimeout lives (a reconnect the
// user waits on).
int ConnectTimeoutSeconds();

class ScopedConnectTimeout {
public:
    explicit ScopedConnectTimeout(int seconds);
    ~ScopedConnectTimeout();
    ScopedConnectTimeout(const ScopedConnectTimeout&) = delete;
    ScopedConnectTimeout& operator=(const ScopedConnectTimeout&) = delete;

private:
    int previous_;
};

} // namespace kelu::data
