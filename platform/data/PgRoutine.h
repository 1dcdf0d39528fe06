#pragma once

#include "platform/data/Types.h"

#include <QString>

namespace kelu::data {

class Backend;

// A function or procedure as PostgreSQL's catalogue holds it: its own
// spelling is what a call must quote, however a screen definition typed it.
struct PgRoutine {
    QString schema;
    QString name;
    QString oid;
    bool procedure = false; // made with CREATE PROCEDURE: reached by CALL
    bool returnsVoid = false;
};

// The one routine that a definition names: in the schema it is qualified by
// ("site.prtally"), else on the search path. Names are matched without regard
// to case, except that a routine spelled exactly as typed wins. Throws DataError when there is none, and when several remain
// (overloads), naming each with its arguments.
PgRoutine FindPgRoutine(Backend& backend, const QString& name);

// Its parameters in declared order, names without "@", each with its
// direction; the columns of RETURNS TABLE are no parameters.
Params PgRoutineParameters(Backend& backend, const PgRoutine& routine);

} // namespace kelu::data
