// kelu-demodb: creates the demo database.
//   kelu-demodb --sqlite FILE [--force] [--big-rows N]
//   kelu-demodb --connection "<connection string>" [--big-rows N]
//   kelu-demodb --record "<connection string>" (alone, or after creating)
//     records the connection and the database's version in the workstation's
//     settings, so that the client starts on it without asking.

#include "db/DemoDatabase.h"
#include "platform/data/Connection.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/DataError.h"
#include "platform/settings/Registry.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <cstdio>

using kelu::data::Connection;
using kelu::data::ConnectionString;
using kelu::data::DataError;
using kelu::data::Provider;

namespace {

// Writes the message to standard error with the program's prefix and returns 1, so each caller can
// return it from main as the exit code.
int fail(const QString& message) {
    std::fprintf(stderr, "kelu-demodb: %s\n", qUtf8Printable(message));
    return 1;
}

// Removes the database file and the journal, WAL and shared-memory files SQLite keeps beside it,
// so no stale side file is left with a replaced or failed database; the results of QFile::remove
// are ignored, so files that are not there are simply passed over.
void removeSqliteFile(const QString& path) {
    QFile::remove(path);
    QFile::remove(path + "-journal");
    QFile::remove(path + "-wal");
    QFile::remove(path + "-shm");
}

// Opens the connection and reads the version from SysInf. It then writes the connection's own
// string and that version under the ERP key. A failed open or query ends as the DataError's
// message, and a failed write ends as a message naming the settings file; the return value is the
// exit code.
int record(const QString& text) {
    try {
        Connection c;
        c.open(text);
        const QString version = c.scalar("select version from SysInf").toString().trimmed();
        // Because of ||, the version is written only when the server name was written.
        if (!kelu::Registry::WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "ServerName",
                                            c.connectionString()) ||
            !kelu::Registry::WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "Version",
                                            version))
            return fail(QStringLiteral("cannot write the settings in %1.")
                            .arg(kelu::Registry::filePath(kelu::HKEY_CURRENT_CONFIG)));
        // Prints the settings' redacted form, not the string that was just written.
        std::printf("Recorded %s (version %s).\n", qUtf8Printable(c.settings().redacted()),
                    qUtf8Printable(version));
        return 0;
    } catch (const DataError& e) {
        return fail(e.message());
    }
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("kelu-demodb");

    QCommandLineParser parser;
    parser.setApplicationDescription(
        "Creates the demo database: menus, screens, captions, users (admin/admin, "
        "clerk/1234), business data and stored procedures.");
    parser.addHelpOption();
    const QCommandLineOption sqliteOpt("sqlite", "Create the SQLite database FILE.", "FILE");
    const QCommandLineOption connOpt(
        "connection", "Create the demo in the database of this connection string.", "STRING");
    const QCommandLineOption forceOpt("force", "Replace an existing SQLite file.");
    const QCommandLineOption bigOpt("big-rows", "Also create table bigitem with N rows.", "N");
    const QCommandLineOption recordOpt(
        "record", "Record this connection and its database's version in the settings.", "STRING");
    parser.addOptions({sqliteOpt, connOpt, forceOpt, bigOpt, recordOpt});
    parser.process(app);
    const bool creates = parser.isSet(sqliteOpt) || parser.isSet(connOpt);
    // Only --record alone is handled here; with --sqlite or --connection the recording waits until
    // the database exists.
    if (parser.isSet(recordOpt) && !creates) return record(parser.value(recordOpt));

    // Equal means both or neither: "--sqlite a.db --connection x" fails here, and so does a run
    // with neither option.
    if (parser.isSet(sqliteOpt) == parser.isSet(connOpt))
        return fail("give exactly one of --sqlite FILE and --connection STRING (see --help).");
    int bigRows = 0;
    if (parser.isSet(bigOpt)) {
        bool ok = false;
        bigRows = parser.value(bigOpt).toInt(&ok);
        // "ten" or "1.5" fail toInt, and "-3" parses but fails the range check. 0 is accepted, and
        // because the create call below tests only whether the option is set, bigitem is still
        // created, with no rows.
        if (!ok || bigRows < 0) return fail("--big-rows needs a whole number of rows, 0 or more.");
    }

    ConnectionString cs;
    QString sqliteFile;
    try {
        if (parser.isSet(sqliteOpt)) {
            sqliteFile = parser.value(sqliteOpt);
            if (sqliteFile.isEmpty()) return fail("--sqlite needs a file name.");
            // An existing file is replaced only with --force. The second exists check catches a
            // file that removeSqliteFile could not delete.
            if (QFileInfo::exists(sqliteFile)) {
                if (!parser.isSet(forceOpt))
                    return fail(QStringLiteral("%1 exists already; use --force to replace it.")
                                    .arg(sqliteFile));
                removeSqliteFile(sqliteFile);
                if (QFileInfo::exists(sqliteFile))
                    return fail(QStringLiteral("cannot remove %1.").arg(sqliteFile));
            }
            // The data layer opens existing files only, so that a mistyped path
            // never makes a database; here a new one is the point.
            QFile file(sqliteFile);
            // Opening for writing creates the empty file that the data layer will then open.
            if (!file.open(QIODevice::WriteOnly))
                return fail(
                    QStringLiteral("cannot create %1: %2").arg(sqliteFile, file.errorString()));
            file.close();
            cs.provider = Provider::SQLite;
            cs.dataSource = sqliteFile;
        } else {
            // A malformed string throws DataError and is reported in the same way as the file
            // errors.
            cs = ConnectionString::parse(parser.value(connOpt));
        }
    } catch (const DataError& e) {
        return fail(e.message());
    }

    try {
        Connection c;
        c.open(cs);
        kelu::db::createDemoDatabase(c);
        if (parser.isSet(bigOpt)) kelu::db::createBigTable(c, bigRows);
        c.close();
    } catch (const DataError& e) {
        // A file this run created holds nothing useful after a failure.
        if (!sqliteFile.isEmpty()) removeSqliteFile(sqliteFile);
        return fail(e.message());
    }
    // A file is named as given, and a connection is shown only in its redacted form.
    std::printf("Demo database created in %s.\n",
                qUtf8Printable(sqliteFile.isEmpty() ? cs.redacted() : sqliteFile));
    // Recorded once it exists: the version is read from it.
    return parser.isSet(recordOpt) ? record(parser.value(recordOpt)) : 0;
}
