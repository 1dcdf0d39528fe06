/*
 * Builds the demo database on SQLite or PostgreSQL from SQL scripts bundled as resources, and can
 * add a generated table of bulk rows. Both entry points reject other providers first and do all
 * their writes inside one transaction, so a failure rolls every write back. Scripts are listed in
 * a fixed order and read in full, then run one by one, and a script's error is reported with its
 * folder and file name.
 */
#include "db/DemoDatabase.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

#include <QDir>
#include <QFile>

namespace kelu::db {

using kelu::data::Connection;
using kelu::data::DataError;
using kelu::data::Provider;

namespace {

// Runs fn inside one transaction of c; a failure rolls back and rethrows.
template <typename Fn> void inTransaction(Connection& c, Fn fn) {
    c.beginTrans();
    try {
        // "already exists, skipping" notices are noise here; LOCAL ends with the transaction.
        if (c.provider() == Provider::PostgreSQL)
            c.execute("SET LOCAL client_min_messages TO warning");
        fn();
        c.commitTrans();
    } catch (...) {
        try {
            c.rollbackTrans();
        } catch (const DataError&) {
            // The first error is the one worth reporting.
        }
        // A bare throw rethrows the original exception, whatever its type.
        throw;
    }
}

void requireDemoProvider(Provider p) {
    if (p != Provider::SQLite && p != Provider::PostgreSQL)
        throw DataError(QStringLiteral("The demo database exists for SQLite and PostgreSQL only."));
}

} // namespace

QStringList demoScripts(Provider provider) {
    requireDemoProvider(provider);
    const QString dir = provider == Provider::SQLite ? QStringLiteral(":/kelu/db/sqlite/")
                                                     : QStringLiteral(":/kelu/db/postgresql/");
    // For SQLite the order is schema.sql, the shared demo-data.sql, the shared screen scripts by
    // name, the scripts in sqlite/screens by name, then demo-pictures.sql and procedures.sql.
    QStringList scripts{dir + "schema.sql", QStringLiteral(":/kelu/db/demo-data.sql")};
    // The definitions of each group of screens, for every provider, and then
    // each provider's own additions, in file-name order.
    for (const QString& folder : {QStringLiteral(":/kelu/db/screens/"), dir + "screens/"}) {
        // A folder that is missing or has no .sql files adds nothing to the list.
        const QStringList names = QDir(folder).entryList({"*.sql"}, QDir::Files, QDir::Name);
        for (const QString& name : names)
            scripts.append(folder + name);
    }
    scripts << dir + "demo-pictures.sql" << dir + "procedures.sql";
    return scripts;
}

QString readScript(const QString& resourcePath) {
    QFile f(resourcePath);
    if (!f.open(QIODevice::ReadOnly))
        throw DataError(
            QStringLiteral("The script %1 is missing from the program.").arg(resourcePath));
    return QString::fromUtf8(f.readAll());
}

void createDemoDatabase(Connection& c) {
    const QStringList scripts = demoScripts(c.provider());
    // Read everything first so that a missing resource fails before any change.
    QStringList texts;
    for (const QString& path : scripts)
        texts.append(readScript(path));
    inTransaction(c, [&] {
        for (int i = 0; i < texts.size(); ++i) {
            try {
                c.executeScript(texts[i]);
            } catch (const DataError& e) {
                throw DataError(
                    QStringLiteral("%1: %2").arg(scripts[i].section('/', -2), e.message()));
            }
        }
    });
}

void createBigTable(Connection& c, int rows) {
    requireDemoProvider(c.provider());
    if (rows < 0) throw DataError(QStringLiteral("The row count must not be negative."));
    const bool sqlite = c.provider() == Provider::SQLite;
    const QString n = QString::number(rows);
    inTransaction(c, [&] {
        // Dropping the table first means each call replaces it, within the same transaction.
        c.execute("DROP TABLE IF EXISTS bigitem");
        c.execute(QStringLiteral("CREATE TABLE bigitem (id integer NOT NULL PRIMARY KEY, "
                                 "item_code varchar(20), item_name varchar(40), "
                                 "qty double precision, price numeric(12, 2), created %1)")
                      .arg(sqlite ? "datetime" : "timestamp"));
        // With zero rows the lambda returns before the index is made, so an empty table has no
        // index. Otherwise, for row 3 the code is B00000003, the quantity is 21 % 500 + 0.5 = 21.5
        // and the price is 39 % 10000 / 100 = 0.39.
        if (rows == 0) return;
        // Generated on the server: one statement, no round trip per row.
        if (sqlite)
            c.execute("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < " +
                      n +
                      ") INSERT INTO bigitem (id, item_code, item_name, qty, price, created) "
                      "SELECT i, 'B' || substr('0000000' || i, -8), 'Bulk item ' || i, "
                      "(i * 7) % 500 + 0.5, ((i * 13) % 10000) / 100.0, "
                      "datetime('2024-01-01', '+' || (i % 366) || ' days', "
                      "'+' || (i % 86400) || ' seconds') FROM n");
        else
            c.execute("INSERT INTO bigitem (id, item_code, item_name, qty, price, created) "
                      "SELECT i, 'B' || lpad(CAST(i AS text), 8, '0'), 'Bulk item ' || i, "
                      "(i * 7) % 500 + 0.5, ((i * 13) % 10000) / 100.0, "
                      "timestamp '2024-01-01' + (i % 366) * interval '1 day' "
                      "+ (i % 86400) * interval '1 second' FROM generate_series(1, " +
                      n + ") AS g(i)");
        // The index is built once the rows are in, in one pass over the finished table.
        c.execute("CREATE INDEX bigitem_code ON bigitem (item_code)");
    });
}

} // namespace kelu::db
