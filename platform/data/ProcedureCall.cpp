/*
 * Builds the screens' parameter list for a procedure from the connection's parameters, and runs
 * the procedure from such a list with the '@' prefix the screens use stripped off.
 */
#include "platform/data/ProcedureCall.h"

#include "platform/data/Connection.h"
#include "platform/data/RecordStore.h"

namespace kelu::data {

Params ProcedureParameterList(Connection& connection, const QString& procedure) {
    Params out;
    Param result(QStringLiteral("@RETURN_VALUE"), QVariant());
    result.type = FieldType::Integer;
    result.direction = ParamDirection::ReturnValue;
    out.append(result);
    // One leading '@' is dropped after trimming, so "@prtally" and "prtally" name the same
    // procedure.
    const QString bare =
        procedure.trimmed().startsWith('@') ? procedure.trimmed().mid(1) : procedure.trimmed();
    for (Param p : connection.procedureParameters(bare)) {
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
        // The return-value entry is never sent.
        if (list[i].direction == ParamDirection::ReturnValue) continue;
        Param p = list[i];
        if (p.name.startsWith('@')) p.name.remove(0, 1);
        given.append(p);
    }
    // Columns and rows the procedure returns land in these locals and are dropped.
    std::vector<ColumnInfo> cols;
    RecordStore store;
    connection.runProcedure(procedure, given, cols, store);
}

} // namespace kelu::data
