#pragma once

#include "platform/data/ConnectionString.h"
#include "platform/data/Types.h"

#include <QString>
#include <QVariant>
#include <memory>

namespace kelu::data {

// The SQL the program builds itself, per provider. Stored definition SQL runs
// as written and never passes through here.
class Dialect {
public:
    virtual ~Dialect() = default;
    static std::unique_ptr<Dialect> create(Provider p);

    virtual Provider provider() const = 0;

    // "name" quoted as an identifier; embedded quote characters are doubled.
    virtual QString quoteIdentifier(const QString& name) const;
    // A string literal with quotes doubled (for text that must be a literal).
    QString quoteString(const QString& value) const;
    // A value as a literal of this dialect: numbers as they are, text quoted,
    // dates in ISO form, NULL for a null value.
    virtual QString literal(const QVariant& value) const;

    // "column = ?" for finding a stored value by the value read in a WHERE:
    // Memo and Blob are long values, which some engines cannot compare
    // plainly; how says where the engine's own "=" does not hold.
    virtual QString equalsParameter(const QString& quotedColumn, FieldType type,
                                    ColumnCompare how = ColumnCompare::Plain) const;
    // Whether INSERT and UPDATE take "returning": a save then reads back
    // what the engine stored (defaults, rounding, generated values) in the
    // same statement.
    virtual bool returnsRows() const { return false; }
    // What follows a LIKE pattern so that only % and _ are special in it.
    virtual QString likeEscape() const { return {}; }

    // "left LEFT JOIN right ON condition": the old "*=" form.
    QString leftJoin(const QString& left, const QString& right, const QString& condition) const;
    // One select-list item for a computed field.
    virtual QString computedField(const QString& name, const QString& expression) const;
    // The value of expression, or fallback where it is null.
    virtual QString ifNull(const QString& expression, const QString& fallback) const;
    // Creates table newTable from "SELECT selectList FROM rest".
    virtual QString selectInto(const QString& selectList, const QString& newTable,
                               const QString& fromRest) const;
    // Column types for CREATE TABLE.
    virtual QString textType() const { return "text"; }
    virtual QString varcharType(int size) const;
    virtual QString dateTimeType() const { return "timestamp"; }
    virtual QString blobType() const = 0;
    // Statement listing user tables, one name a row.
    virtual QString tableListSql() const = 0;
    // Statement naming, of count names bound in order, those a statement
    // would find; empty where the table list above serves.
    virtual QString presentTablesSql(int count) const {
        Q_UNUSED(count);
        return {};
    }
    // A savepoint inside an open transaction; release is empty where the
    // engine has none.
    virtual QString savepoint(const QString& name) const { return "savepoint " + name; }
    virtual QString rollbackToSavepoint(const QString& name) const {
        return "rollback to savepoint " + name;
    }
    virtual QString releaseSavepoint(const QString& name) const {
        return "release savepoint " + name;
    }
};

} // namespace kelu::data
