#pragma once

#include <QList>
#include <QPair>
#include <QString>

namespace kelu::data {

enum class Provider { SQLite, PostgreSQL, SqlServer };

// The connection string in its stored layout:
// "Provider=...;Password=...;Persist Security Info=True;User ID=...;Initial Catalog=...;Data
// Source=..."
struct ConnectionString {
    Provider provider = Provider::SQLite;
    QString password;
    bool persistSecurityInfo = true;
    QString userId;
    QString initialCatalog;
    QString dataSource;                   // SQLite: the file; servers: host, optionally "host,port"
    QList<QPair<QString, QString>> extra; // keys we do not use, kept for the round trip

    // Throws DataError for a malformed string or an unknown provider.
    static ConnectionString parse(const QString& text);
    QString toString() const;
    // The same text with the password blanked out, for anything shown or logged.
    QString redacted() const;

    static QString providerName(Provider p);
    static bool providerFromName(const QString& name, Provider* out);
};

} // namespace kelu::data
