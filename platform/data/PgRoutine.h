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

// A definition's routine name, its schema apart ("site.prtally"); the
// schema is empty for a bare name.
struct PgRoutineName {
    QString schema;
    QString name;
};
PgRoutineName SplitPgRoutineName(const QString& name);

// The condition on pg_namespace n that a routine of that name must meet: its
// own schema when it names one, else a schema of the search path. Binds the
// schema, when there is one, to its one placeholder.
QString PgSchemaCondition(const PgRoutineName& name);

// The one routine that a definition names: in the schema it is qualified by
// ("site.prtally"), else on the search path. Names are matched without regard
// to case, except that a routine spelled exactly as typed wins. Throws DataError when there is
// none, and when several remain (overloads), naming each with its arguments.
PgRoutine FindPgRoutine(Backend& backend, const QString& name);

// Its parameters in declared order, names without "@", each with its
// direction; the columns of RETURNS TABLE are no parameters.
Params PgRoutineParameters(Backend& backend, const PgRoutine& routine);

} // namespace kelu::data
