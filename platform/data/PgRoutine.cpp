/*
 * Looks routines up in PostgreSQL's catalogue through backend queries. A definition's name is
 * split into schema and name, then matched without regard to case in that schema or on the search
 * path, and narrowed to one routine. Its parameters are then read by oid with their declared types
 * and directions. Every catalogue query goes through readText(), so each value arrives as text and
 * is parsed here from its string.
 */
#include "platform/data/PgRoutine.h"

#include "platform/data/Backend.h"
#include "platform/data/DataError.h"
#include "platform/data/RecordStore.h"

namespace kelu::data {

namespace {

// Runs sql with values bound in order and reads the rows into a store whose columns are all
// String. Booleans and oids therefore come back as text. The columns are added before the fetch so
// each value lands in one of them.
RecordStore readText(Backend& backend, const QString& sql, const QVariantList& values,
                     int columns) {
    RecordStore store;
    auto cursor = backend.query(sql, values);
    for (int i = 0; i < columns; ++i)
        store.addColumn(FieldType::String);
    cursor->fetch(store, -1);
    return store;
}

} // namespace

PgRoutineName SplitPgRoutineName(const QString& name) {
    // The last dot splits the name, so "a.b.c" gives schema "a.b" and name "c". Both parts are
    // trimmed, while a bare name is kept as given.
    const qsizetype dot = name.lastIndexOf(u'.');
    if (dot < 0) return {QString(), name};
    return {name.left(dot).trimmed(), name.mid(dot + 1).trimmed()};
}

QString PgSchemaCondition(const PgRoutineName& name) {
    // A named schema counts on the search path or not.
    return name.schema.isEmpty() ? QStringLiteral("n.nspname = any (current_schemas(false))")
                                 : QStringLiteral("lower(n.nspname) = lower(?)");
}

PgRoutine FindPgRoutine(Backend& backend, const QString& name) {
    const PgRoutineName typed = SplitPgRoutineName(name);
    // The name comes first and the schema second, matching the order of the placeholders in the
    // query below.
    QVariantList values{typed.name};
    if (!typed.schema.isEmpty()) values << typed.schema;
    const RecordStore found =
        readText(backend,
                 "select n.nspname, p.proname, p.oid::text, p.prokind::text, "
                 "case when p.prorettype = 'void'::regtype then 'y' else 'n' end, "
                 "p.proname || '(' || pg_get_function_identity_arguments(p.oid) || ')' "
                 "from pg_proc p join pg_namespace n on n.oid = p.pronamespace "
                 "where lower(p.proname) = lower(?) and " +
                     PgSchemaCondition(typed) + " and p.prokind in ('f', 'p') order by p.oid",
                 values, 6);
    // Example: "PrTally" with routines prtally and PRTALLY finds neither spelled as typed, so both
    // stay and the overload error follows. "prtally" picks that routine alone.
    std::vector<std::size_t> rows;
    for (std::size_t r = 0; r < found.rowCount(); ++r)
        if (found.value(r, 1).toString() == typed.name) rows.push_back(r);
    if (rows.empty())
        for (std::size_t r = 0; r < found.rowCount(); ++r)
            rows.push_back(r);
    if (rows.empty())
        throw DataError(QStringLiteral("資料庫中沒有預存程序 %1：請檢查畫面定義。").arg(name));
    if (rows.size() > 1) {
        QStringList signatures;
        for (std::size_t r : rows)
            signatures << found.value(r, 5).toString();
        throw DataError(QStringLiteral("資料庫中有 %1 個名為 %2 的預存程序：%3。畫面無法判斷要執行"
                                       "哪一個：請在資料庫中刪除多餘的版本或改用不同的名稱，"
                                       "再開啟本畫面。")
                            .arg(signatures.size())
                            .arg(name, signatures.join(QStringLiteral("；"))));
    }
    const std::size_t r = rows.front();
    PgRoutine routine;
    routine.schema = found.value(r, 0).toString();
    routine.name = found.value(r, 1).toString();
    routine.oid = found.value(r, 2).toString();
    // prokind is 'p' for a procedure and 'f' for a function, and the query admits only these two.
    routine.procedure = found.value(r, 3).toString() == QLatin1String("p");
    routine.returnsVoid = found.value(r, 4).toString() == QLatin1String("y");
    return routine;
}

// proallargtypes lists every argument, output ones included. When it is null, only the input types
// of proargtypes are unnested, and a null proargmodes gives a null mode that is read as 'i'.
Params PgRoutineParameters(Backend& backend, const PgRoutine& routine) {
    // Types are named as information_schema names them, which the type
    // mapping reads: arrays and types of a site's own are no built-in type.
    const RecordStore list = readText(
        backend,
        "select coalesce(a.name, ''), case when t.typelem <> 0 and t.typlen = -1 then 'ARRAY' "
        "when tn.nspname = 'pg_catalog' then format_type(t.oid, null) else 'USER-DEFINED' end, "
        "coalesce(a.mode::text, 'i') from pg_proc p cross join lateral "
        "unnest(coalesce(p.proallargtypes, p.proargtypes::oid[]), p.proargnames, p.proargmodes) "
        "with ordinality as a(type, name, mode, ord) join pg_type t on t.oid = a.type "
        "join pg_namespace tn on tn.oid = t.typnamespace where p.oid = ?::oid order by a.ord",
        {routine.oid}, 3);
    Params out;
    for (std::size_t r = 0; r < list.rowCount(); ++r) {
        const QString mode = list.value(r, 2).toString();
        // Mode 't' marks a RETURNS TABLE column and is skipped. 'b' is in-out and 'o' is output,
        // while 'i' and any other mode are taken as input.
        if (mode == QLatin1String("t")) continue;
        Param param(list.value(r, 0).toString(), QVariant());
        const QString declared = list.value(r, 1).toString();
        param.type = fieldTypeFromDeclared(declared, &param.size);
        param.exact = isExactNumericType(declared);
        param.direction = mode == QLatin1String("b")   ? ParamDirection::InputOutput
                          : mode == QLatin1String("o") ? ParamDirection::Output
                                                       : ParamDirection::Input;
        out.append(param);
    }
    return out;
}

} // namespace kelu::data
