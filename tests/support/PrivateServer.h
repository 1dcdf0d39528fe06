#pragma once

// A PostgreSQL server of the test's own, which it may stop and start (the
// shared test server serves other tests running at the same time).

#include <QDir>
#include <QProcess>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <unistd.h>

namespace kelu::test {

class PrivateServer {
public:
    PrivateServer() {
        const QStringList versions =
            QDir("/usr/lib/postgresql").entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        if (versions.isEmpty()) return;
        bin_ = "/usr/lib/postgresql/" + versions.last() + "/bin/";
        if (!dir_.isValid()) return;
        if (::geteuid() == 0 && !run("chown", {"postgres", dir_.path()}, false)) return;
        port_ = 40000 + int(QRandomGenerator::global()->bounded(20000));
        ready_ =
            run(bin_ + "initdb", {"-D", data(), "-A", "trust", "-U", "postgres", "-E", "UTF8"}) &&
            start();
    }
    ~PrivateServer() {
        // Immediate mode skips a clean shutdown; the data directory is deleted with the temporary
        // directory anyway.
        if (ready_) run(bin_ + "pg_ctl", {"-D", data(), "-m", "immediate", "stop"});
    }
    bool ready() const { return ready_; }
    QString connectionString(const QString& database) const {
        return QStringLiteral("Provider=PostgreSQL;Password=;Persist Security Info=True;User "
                              "ID=postgres;Initial Catalog=%1;Data Source=127.0.0.1,%2")
            .arg(database)
            .arg(port_);
    }
    bool start() {
        return run(bin_ + "pg_ctl",
                   {"-D", data(), "-l", dir_.filePath("log"), "-w", "-t", "30", "-o",
                    QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off")
                        .arg(port_)
                        .arg(dir_.path()),
                    "start"});
    }
    bool stop() { return run(bin_ + "pg_ctl", {"-D", data(), "-m", "fast", "-w", "stop"}); }

private:
    QString data() const { return dir_.filePath("data"); }
    // As the postgres user when run as root; bounded in time.
    bool run(const QString& program, const QStringList& args, bool asPostgres = true) {
        QProcess p;
        if (asPostgres && ::geteuid() == 0)
            p.start("runuser", QStringList{"-u", "postgres", "--", program} + args);
        else
            p.start(program, args);
        // False on a 60-second timeout, a crash or a nonzero exit code.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit &&
               p.exitCode() == 0;
    }

    QTemporaryDir dir_;
    QString bin_;
    int port_ = 0;
    bool ready_ = false;
};

} // namespace kelu::test
