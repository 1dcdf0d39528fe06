/*
 * Holds libpq helpers for the data layer: draining a pipeline up to its sync, a catalogue
 * condition on inserts that may be dropped, and choosing an error message.
 */
#include "platform/data/PgWire.h"

#include <libpq-fe.h>

namespace kelu::data {

const char* const kPgInsertsMayBeDropped =
    "(c.relkind <> 'r' or c.relhasrules or exists (select 1 from pg_trigger t where t.tgrelid = "
    "c.oid and not t.tgisinternal and t.tgtype & 7 = 7))";

void readToSync(PGconn* conn, std::size_t nulls) {
    for (std::size_t seen = 0; seen <= nulls;) {
        PGresult* res = PQgetResult(conn);
        if (!res) {
            // A null on a broken connection will not be followed by the sync, so reading stops.
            if (PQstatus(conn) != CONNECTION_OK) return;
            ++seen;
            continue;
        }
        const bool end = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
        PQclear(res);
        if (end) return;
    }
}

QString pgMessage(PGconn* conn, const PGresult* res) {
    const char* m = res ? PQresultErrorMessage(res) : nullptr;
    // An empty result message falls back to the connection's.
    if (!m || !*m) m = PQerrorMessage(conn);
    return QString::fromUtf8(m).trimmed();
}

} // namespace kelu::data
