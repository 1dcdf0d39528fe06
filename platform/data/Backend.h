#pragma once

#include "platform/data/Types.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>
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

// A value to bind, read where it lies: one cell of a record store.
struct StoreCell {
    const RecordStore* store;
    std::size_t row;
    int col;
};

// Where the row a statement gives back ("returning") goes: the columns
// cols[0, count) of one row of a store, in the order of the returning list.
struct RowTarget {
    RecordStore* store = nullptr; // null: nothing is read back
    std::size_t row = 0;
    const int* cols = nullptr;
    std::size_t count = 0;
};

// One statement of a batch; its values are cells[firstCell, firstCell + cellCount).
struct BatchStatement {
    const QString* sql;
    std::size_t firstCell;
    std::size_t cellCount;
    RowTarget back = {};
};

// Told each statement's affected-row count in order; throws to stop the batch.
using BatchCheck = std::function<void(std::size_t statement, qint64 affected)>;

// How statements reach one engine. Statements come with "?" placeholders and
// their values in order.
class Backend {
public:
    virtual ~Backend() = default;
    virtual std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& values) = 0;
    // The same, run to its end at once: for a statement that may write (a
    // procedure), whose every row is wanted at once anyway.
    virtual std::unique_ptr<Cursor> queryComplete(const QString& sql, const QVariantList& values) {
        return query(sql, values);
    }
    virtual qint64 execute(const QString& sql, const QVariantList& values) = 0;
    // The same with the values read from record stores: saves building a
    // value list for every row of a batch.
    // back, when given, takes the statement's first row, each value as
    // the engine gives it.
    virtual qint64 executeCells(const QString& sql, const StoreCell* cells, std::size_t count,
                                const RowTarget* back = nullptr);
    // Runs the statements in order inside the caller's transaction. An engine
    // may send several before reading their answers, so a check that throws
    // (or a failed statement) can come after later statements have run: the
    // caller rolls the transaction back.
    virtual void executeBatch(const std::vector<BatchStatement>& statements,
                              const std::vector<StoreCell>& cells, const BatchCheck& check);
    // The same, ending the transaction: an engine that can sends the commit
    // after the statements without waiting for their answers. Only for
    // statements that fail by an error, never by a count the check refuses:
    // the check comes too late to stop the commit. insertedInto names the
    // tables written, to be found still fit for that when the commit runs.
    // True when the commit went with them and succeeded; false when it was
    // not sent, and the caller commits as usual.
    virtual bool executeBatchAndCommit(const std::vector<BatchStatement>& statements,
                                       const std::vector<StoreCell>& cells, const BatchCheck& check,
                                       const QStringList& insertedInto) {
        (void)insertedInto;
        executeBatch(statements, cells, check);
        return false;
    }
    // The link broke after a commit went with a batch, before its answer:
    // only the server can tell what became of the transaction.
    virtual bool commitUnanswered() const { return false; }
    // A statement that only tidies up inside the open transaction (a
    // savepoint's release): an engine may send it with the next statement,
    // or leave it to the transaction's end, which does the same.
    virtual void executeLater(const QString& sql) { execute(sql, {}); }
    // Another program changed a table: statements prepared over it and
    // what was learnt of its columns are to be read afresh.
    virtual void forgetSchema() {}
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

    // What became of a transaction whose commit lost its answer.
    enum class Outcome { Committed, Aborted, Unknown };
    // Names the open transaction so that another connection can later ask
    // what became of it; null when the engine cannot be asked.
    virtual QVariant transactionToken() const { return {}; }
    // Asked on a new connection after the one that sent the commit broke.
    virtual Outcome transactionOutcome(const QVariant& token) {
        (void)token;
        return Outcome::Unknown;
    }

    // SQLite through its own C interface (the fast path); other engines
    // through Qt's drivers.
    static std::unique_ptr<Backend> createSqlite(QSqlDatabase& db);
    static std::unique_ptr<Backend> createQtSql(QSqlDatabase& db, bool postgres);
};

// Maps a declared column type ("varchar(20)", "datetime", "numeric(12,2)")
// to a field type and size.
FieldType fieldTypeFromDeclared(const QString& declared, int* size);
// Whether a declared type is an exact numeric (numeric, decimal, money).
bool isExactNumericType(const QString& declared);
// Whether a declared type names long text (clob, memo, longtext, mediumtext,
// ntext), shown in a multi-line box.
bool isLongTextType(const QString& declared);

} // namespace kelu::data
