/*
 * Builds SQL text for three database engines. The Dialect base gives generic forms: double-quoted
 * identifiers, single-quoted strings, coalesce, and create table as select. Private subclasses
 * override only what SQLite, PostgreSQL or SQL Server spell differently. create picks the subclass
 * for a Provider, and callers splice the returned fragments, which use ? placeholders, into their
 * statements.
 */
#include "platform/data/Dialect.h"

#include <QDate>
#include <QDateTime>
#include <sqlite3.h>

namespace kelu::data {

namespace {

class SqliteDialect : public Dialect {
public:
    Provider provider() const override { return Provider::SQLite; }
    QString blobType() const override { return "blob"; }
    QString dateTimeType() const override { return "datetime"; }
    QString tableListSql() const override {
        return "select name from sqlite_master where type='table' and name not like 'sqlite_%' "
               "order by name";
    }
    // RETURNING came with SQLite 3.35.
    bool returnsRows() const override { return sqlite3_libversion_number() >= 3035000; }
};

class PostgresDialect : public Dialect {
    // Whether the user may see table c at all, as information_schema.tables
    // decides (the table list above).
    static constexpr const char* kVisible =
        "(pg_has_role(c.relowner, 'USAGE') or has_table_privilege(c.oid, 'SELECT, INSERT, "
        "UPDATE, DELETE, TRUNCATE, REFERENCES, TRIGGER') or has_any_column_privilege(c.oid, "
        "'SELECT, INSERT, UPDATE, REFERENCES'))";

public:
    Provider provider() const override { return Provider::PostgreSQL; }
    QString blobType() const override { return "bytea"; }
    QString tableListSql() const override {
        return "select table_name from information_schema.tables where table_type='BASE TABLE' "
               "and table_schema = any (current_schemas(false)) order by table_name";
    }
    // Each name resolved as a statement resolves it: on the search path,
    // folded to lower case unless quoted. Far cheaper than the whole list.
    QString presentTablesSql(int count) const override {
        // Pairs each placeholder with its position, e.g. count 2 gives "(?::text, 1), (?::text,
        // 2)". to_regclass yields null for a name it cannot resolve, so the join drops that name.
        // "order by v.i" keeps the surviving names in the order they were bound.
        QStringList rows;
        for (int i = 1; i <= count; ++i)
            rows << QStringLiteral("(?::text, %1)").arg(i);
        return "select v.n from (values " + rows.join(", ") +
               ") v(n, i) join pg_class c on c.oid = to_regclass(v.n) where " + kVisible +
               " order by v.i";
    }
    // The server takes backslash as LIKE's escape unless told otherwise.
    QString likeEscape() const override { return " escape ''"; }
    bool returnsRows() const override { return true; }
    // The AsText, AsWallClock and AsTimeOfDay modes cast the column so it compares with the
    // parameter in that form. Plain falls through to the base "column = ?".
    QString equalsParameter(const QString& column, FieldType type,
                            ColumnCompare how) const override {
        switch (how) {
        case ColumnCompare::AsText:
            return column + "::text = ?";
        case ColumnCompare::AsWallClock:
            return column + "::timestamp = ?";
        case ColumnCompare::AsTimeOfDay:
            return column + "::time = ?";
        case ColumnCompare::Plain:
            break;
        }
        return Dialect::equalsParameter(column, type, how);
    }
};

class SqlServerDialect : public Dialect {
public:
    Provider provider() const override { return Provider::SqlServer; }
    // Brackets instead of double quotes, with each ] doubled, e.g. a]b becomes [a]]b].
    QString quoteIdentifier(const QString& name) const override {
        QString n = name;
        n.replace(']', "]]");
        return '[' + n + ']';
    }
    // SQL Server's "name=expression" alias form, where the base writes "expression as name".
    QString computedField(const QString& name, const QString& expression) const override {
        return name + '=' + expression;
    }
    QString ifNull(const QString& expression, const QString& fallback) const override {
        return "isnull(" + expression + ',' + fallback + ')';
    }
    // Copies into a new table with SELECT ... INTO, where the base uses CREATE TABLE ... AS
    // SELECT.
    QString selectInto(const QString& selectList, const QString& newTable,
                       const QString& fromRest) const override {
        return "select " + selectList + " into " + quoteIdentifier(newTable) + ' ' + fromRest;
    }
    QString textType() const override { return "ntext"; }
    QString varcharType(int size) const override {
        return QStringLiteral("nvarchar(%1)").arg(size);
    }
    QString dateTimeType() const override { return "datetime"; }
    QString blobType() const override { return "image"; }
    QString literal(const QVariant& value) const override {
        // N'' keeps Chinese text intact on a non-Unicode default collation.
        const QString l = Dialect::literal(value);
        // Only quoted literals get the prefix; NULL and numbers pass unchanged.
        return l.startsWith('\'') ? 'N' + l : l;
    }
    QString tableListSql() const override {
        return "select name from sysobjects where xtype='U' order by name";
    }
    // text, ntext and image have no "=".
    QString equalsParameter(const QString& column, FieldType type,
                            ColumnCompare how) const override {
        if (type == FieldType::Memo) return "cast(" + column + " as nvarchar(max)) = ?";
        if (type == FieldType::Blob) return "cast(" + column + " as varbinary(max)) = ?";
        return Dialect::equalsParameter(column, type, how);
    }
    QString savepoint(const QString& name) const override { return "save transaction " + name; }
    QString rollbackToSavepoint(const QString& name) const override {
        return "rollback transaction " + name;
    }
    // An empty text means there is no statement to run for this step.
    QString releaseSavepoint(const QString&) const override { return {}; }
};

} // namespace

// The switch covers every provider this code names. The final nullptr is returned only for a value
// outside them.
std::unique_ptr<Dialect> Dialect::create(Provider p) {
    switch (p) {
    case Provider::SQLite:
        return std::make_unique<SqliteDialect>();
    case Provider::PostgreSQL:
        return std::make_unique<PostgresDialect>();
    case Provider::SqlServer:
        return std::make_unique<SqlServerDialect>();
    }
    return nullptr;
}

QString Dialect::quoteIdentifier(const QString& name) const {
    QString n = name;
    // Embedded double quotes are doubled, e.g. a"b becomes "a""b".
    n.replace('"', "\"\"");
    return '"' + n + '"';
}

QString Dialect::quoteString(const QString& value) const {
    QString v = value;
    // Embedded quotes are doubled, e.g. it's becomes 'it''s'.
    v.replace('\'', "''");
    return '\'' + v + '\'';
}

QString Dialect::literal(const QVariant& value) const {
    // A null or invalid variant becomes the bare keyword NULL, never a quoted text.
    if (value.isNull() || !value.isValid()) return "NULL";
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool() ? "1" : "0";
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        return QString::number(value.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        // Seventeen significant digits are enough for the text to read back as the same double.
        return QString::number(value.toDouble(), 'g', 17);
    case QMetaType::QDate:
        return quoteString(value.toDate().toString(Qt::ISODate));
    case QMetaType::QDateTime:
        // Date-times are written to the second, with no milliseconds or zone.
        return quoteString(value.toDateTime().toString("yyyy-MM-dd HH:mm:ss"));
    default:
        return quoteString(value.toString());
    }
}

// The base ignores the field type and the compare mode; subclasses that need casts override this.
QString Dialect::equalsParameter(const QString& column, FieldType, ColumnCompare) const {
    return column + " = ?";
}

QString Dialect::leftJoin(const QString& left, const QString& right,
                          const QString& condition) const {
    return left + " left join " + right + " on " + condition;
}

QString Dialect::computedField(const QString& name, const QString& expression) const {
    return expression + " as " + name;
}

QString Dialect::ifNull(const QString& expression, const QString& fallback) const {
    return "coalesce(" + expression + ',' + fallback + ')';
}

QString Dialect::selectInto(const QString& selectList, const QString& newTable,
                            const QString& fromRest) const {
    return "create table " + quoteIdentifier(newTable) + " as select " + selectList + ' ' +
           fromRest;
}

QString Dialect::varcharType(int size) const {
    return QStringLiteral("varchar(%1)").arg(size);
}

} // namespace kelu::data
