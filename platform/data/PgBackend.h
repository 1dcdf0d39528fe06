#pragma once

#include "platform/data/Backend.h"

typedef struct pg_conn PGconn;

namespace kelu::data {

// PostgreSQL through libpq on the connection Qt's driver opened: results go
// straight from the wire into the record store, row by row, so the first rows
// show before the server has sent the rest.
std::unique_ptr<Backend> createPgBackend(PGconn* conn);

// "?" placeholders to "$1", "$2", ... outside quotes and comments.
QString pgPlaceholders(const QString& sql, int* count);

} // namespace kelu::data
