#pragma once

#include "platform/data/Types.h"

#include <QString>

namespace kelu::data {

class Connection;

// A stored procedure's parameter list as screens show it: index 0 is the
// return value ("@RETURN_VALUE", an integer), then every parameter the
// procedure takes, named with a leading "@", with its type and direction.
// Throws DataError when the database has no such procedure.
Params ProcedureParameterList(Connection& connection, const QString& procedure);

// Runs the procedure with the values of such a list (index 0 is not sent).
// A result set the procedure gives is read and dropped. Throws DataError
// with the database's message when the procedure fails.
void ExecuteProcedure(Connection& connection, const QString& procedure, const Params& list);

} // namespace kelu::data
