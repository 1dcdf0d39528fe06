#pragma once

#include "platform/data/Types.h"

#include <QString>
#include <QVariantList>
#include <memory>
#include <vector>

class QSqlDatabase;

namespace kelu::data {

class RecordStore;

// An open result whose rows are read on demand.
class Cursor {
public:
    virtual ~Cursor() = default;
    virtual const std::vector<ColumnInfo>& columns() const = 0;
    // Appends up to maxRows rows (all when maxRows < 0) to the store, whose
    // columns were made from columns(). Returns false once the result is exhausted.
    virtual bool fetch(RecordStore& store, qint64 maxRows) = 0;
    // Whether rows may be left unread between calls; otherwise the caller
    // reads them all at once because the engine is busy until it does.
    virtual bool lazy() const = 0;
    // Base table and column names that can only be asked once all rows are
    // read (the engine being busy before). Fills them into cols.
    virtual void completeColumnInfo(std::vector<ColumnInfo>& cols) { (void)cols; }
};

// How statements reach one engine. Statements come with "?" placeholders and
// their values in order.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& values) = 0;
    virtual qint64 execute(const QString& sql, const QVariantList& values) = 0;
    // The same with the values taken from one row of a store, in the order
    // of columns: saves building a value list for every row of a batch.
    virtual qint64 executeRow(const QString& sql, const RecordStore& store, std::size_t row,
                              const std::vector<int>& columns);
    virtual QVariant lastInsertId() = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() = 0;
    // False once the engine itself has ended the transaction (SQLite's
    // RAISE(ROLLBACK), a full disk) while the program still counts it open.
    virtual bool engineInTransaction() const { return true; }
    // True once the server has let it be known that it ended the connection
    // (a server stopped or restarted); sends the server nothing.
    virtual bool dropped() { return false; }

    // SQLite through its own C interface (the fast path); other engines
    // through Qt's drivers.
    static std::unique_ptr<Backend> createSqlite(QSqlDatabase& db);
    static std::unique_ptr<Backend> createQtSql(QSqlDatabase& db, bool postgres);
};

// Maps a declared column type ("varchar(20)", "datetime", "numeric(12,2)")
// to a field type and size.
FieldType fieldTypeFromDeclared(const QString& declared, int* size);

} // namespace kelu::data
