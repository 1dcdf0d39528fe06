#include "platform/data/ProcedureCall.h"

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"
#include "platform/data/RecordStore.h"

namespace kelu::data {

Params ProcedureParameterList(Connection& connection, const QString& procedure) {
    Params out;
    Param result(QStringLiteral("@RETURN_VALUE"), QVariant());
    result.type = FieldType::Integer;
    result.direction = ParamDirection::ReturnValue;
    out.append(result);
    const QString bare =
        procedure.trimmed().startsWith('@') ? procedure.trimmed().mid(1) : procedure.trimmed();
    QStringList inOut;
    if (connection.provider() == Provider::PostgreSQL) {
        DataSet modes;
        modes.setConnection(&connection);
        modes.setCommandText(
            "select p.parameter_name from information_schema.routines r join "
            "information_schema.parameters p on p.specific_schema = r.specific_schema and "
            "p.specific_name = r.specific_name where lower(r.routine_name) = lower(:proc) and "
            "r.routine_schema = any (current_schemas(false)) and p.parameter_mode = 'INOUT'");
        modes.setParamValue("proc", bare);
        modes.open();
        for (modes.first(); !modes.eof(); modes.next())
            inOut << modes.field(0)->asString();
    }
    for (Param p : connection.procedureParameters(bare)) {
        if (inOut.contains(p.name, Qt::CaseInsensitive)) p.direction = ParamDirection::InputOutput;
        // Unbounded text parameters are plain strings to the screens.
        if (p.type == FieldType::Memo) p.type = FieldType::String;
        p.name.prepend('@');
        out.append(p);
    }
    return out;
}

void ExecuteProcedure(Connection& connection, const QString& procedure, const Params& list) {
    Params given;
    for (qsizetype i = 0; i < list.size(); ++i) {
        if (list[i].direction == ParamDirection::ReturnValue) continue;
        Param p = list[i];
        if (p.name.startsWith('@')) p.name.remove(0, 1);
        given.append(p);
    }
    std::vector<ColumnInfo> cols;
    RecordStore store;
    connection.runProcedure(procedure, given, cols, store);
}

} // namespace kelu::data
