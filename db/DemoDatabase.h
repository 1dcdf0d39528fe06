#pragma once

#include "platform/data/ConnectionString.h"

#include <QString>
#include <QStringList>

namespace kelu::data {
class Connection;
}

namespace kelu::db {

// Creates the demo database in the connection's database (or, on PostgreSQL,
// in the first schema of its search path): system tables with menus, screens,
// captions, users and rights, the business tables with their data, and the
// stored procedures. Everything runs in one transaction: on failure nothing
// stays and the DataError is rethrown. SQLite and PostgreSQL only.
void createDemoDatabase(kelu::data::Connection& c);

// Creates (or replaces) table bigitem with `rows` generated rows for
// benchmarks: id, item_code, item_name, qty, price, created.
void createBigTable(kelu::data::Connection& c, int rows);

// The resource paths of the scripts createDemoDatabase runs, in order.
QStringList demoScripts(kelu::data::Provider provider);

// The text of one embedded script (UTF-8); throws DataError when missing.
QString readScript(const QString& resourcePath);

} // namespace kelu::db
