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

// A condition on a table "c" of pg_class: inserts into it may be dropped
// without an error (not a plain table, a rule, a row trigger run before an
// insert, tgtype 1 row + 2 before + 4 insert). What the catalogue says of a
// table when first read and what a commit sent unanswered checks again.
extern const char* const kPgInsertsMayBeDropped;

// The engine's message for res, or for the connection when res says none.
QString pgMessage(PGconn* conn, const PGresult* res);

} // namespace kelu::data
