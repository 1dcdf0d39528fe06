#pragma once

#include <QString>
#include <cstddef>

typedef struct pg_conn PGconn;
typedef struct pg_result PGresult;

namespace kelu::data {

// Reads what is left up to the pipeline's sync (each statement's results end
// with a null, so at most `nulls` of them come first), leaving the connection
// ready to leave pipeline mode.
void readToSync(PGconn* conn, std::size_t nulls);

// The engine's message for res, or for the connection when res says none.
QString pgMessage(PGconn* conn, const PGresult* res);

} // namespace kelu::data
