#pragma once

#include "platform/data/Backend.h"
#include "platform/data/ConnectionString.h"
#include "platform/data/Dialect.h"
#include "platform/data/SqlText.h"
#include "platform/data/TableCatalogue.h"
#include "platform/data/Types.h"

#include <QDeadlineTimer>
#include <QHash>
#include <QObject>
#include <QStringList>
#include <functional>
#include <memory>

namespace kelu::data {

class DataError;

// One batch among several run as one (Connection::executeBatches).
struct BatchRun {
    const std::vector<BatchStatement>* statements;
    const std::vector<StoreCell>* cells;
    const BatchCheck* check;
    // Every statement fails by an error when it fails, never by a count
    // the check refuses: inserts into table, a table whose inserts land.
    bool failsByError = false;
    const QString* table = nullptr;
};

// One database connection. All statements bind their values; nothing the
// caller passes as a value is spliced into SQL text.
class Connection : public QObject {
    Q_OBJECT
public:
    explicit Connection(QObject* parent = nullptr);
    ~Connection() override;

    // Throws DataError (bad string, unknown provider, server refused). The
    // message never contains the password.
    void open(const QString& connectionString);
    void open(const ConnectionString& cs);
    // Opens on an engine the caller supplies: stand-ins for engines that do
    // not run where the tests do. Everything else behaves as after open().
    void open(const ConnectionString& cs, std::unique_ptr<Backend> backend);
    void close();
    bool isOpen() const;

    QString connectionString() const; // as given, password included: store, never show
    // Unique to each open in this process: what was read on an earlier open
    // (another database, another server) is not taken for this one's.
    const QString& connectionName() const { return connectionName_; }
    const ConnectionString& settings() const { return settings_; }
    Provider provider() const { return settings_.provider; }
    const Dialect& dialect() const;

    // Runs one statement with ":name" parameters; returns the rows affected.
    qint64 execute(const QString& sql, const Params& params = {});
    // A statement with "?" placeholders and its values in order: for SQL the
    // program builds itself, where named parameters would only cost time.
    qint64 executePositional(const QString& sql, const QVariantList& values);
    // Statements with "?" placeholders and their values in record stores,
    // run in order; check hears each one's affected-row count and throws to
    // stop. Statements after the one that stopped may have run: the caller
    // runs a batch inside a transaction it rolls back on failure.
    void executeBatch(const std::vector<BatchStatement>& statements,
                      const std::vector<StoreCell>& cells, const BatchCheck& check);
    // Batches run one after another as a single batch: on PostgreSQL in one
    // pipeline, so one wait for the server for all of them. Each check hears
    // its own batch's statements. passed is set to how many batches ran and
    // were checked whole; the failure of the next one is thrown, later ones
    // may have run as well.
    // thenCommit: the caller commits right after; when every run fails by
    // an error, the commit may go with them (see DataSet::updateBatches).
    void executeBatches(const std::vector<BatchRun>& runs, std::size_t* passed,
                        bool thenCommit = false);
    // A statement without values that only tidies up inside the open
    // transaction (a savepoint's release): it may travel with the next
    // statement instead of waiting alone, and its failure is told there.
    void executeLater(const QString& sql);
    // First column of the first row, or a null QVariant when there is no row.
    QVariant scalar(const QString& sql, const Params& params = {});
    // Runs a script of statements separated by ";" (quotes and comments respected).
    void executeScript(const QString& script);
    // Value generated for the last inserted row (SQLite rowid, PostgreSQL lastval()).
    QVariant lastInsertId();

    // Catalogue, names compared without regard to case.
    QStringList tables();
    // Those of names (written as a statement writes them) that a statement
    // naming them finds, in the order given; one question to the catalogue.
    QStringList presentTables(const QStringList& names);
    bool hasTable(const QString& name);
    QStringList columns(const QString& table);
    QStringList primaryKey(const QString& table);
    // The table or column name as the database spells it, or empty when it has none.
    QString canonicalTable(const QString& name);
    // The table's name, columns and key, read once and then kept until a
    // statement on this connection changes a schema or the table is read
    // afresh; null when the database has no such table (which is not kept).
    std::shared_ptr<const TableInfo> tableInfo(const QString& name);
    // Reads the table afresh, for when a statement on it failed: another
    // workstation may have changed it. True when it differs from what was kept.
    bool refreshTable(const QString& name);

    // Transactions: begin only when none is active.
    void beginTrans();       // throws when one is active already
    bool beginTransIfNone(); // true when this call began it
    void commitTrans();
    void rollbackTrans();
    bool inTransaction() const { return inTransaction_; }
    // A commit whose answer was lost and whose fate the server could not yet
    // tell: asked again before the next write on this connection (beginTrans
    // and every statement that writes ask too). Committed: the rows saved in
    // it count as stored; aborted: they are saved afresh. Throws
    // CommitLostError, writing nothing, while the server still cannot tell.
    void settleUnsettledCommit();
    bool hasUnsettledCommit() const { return !unsettled_.isNull(); }
    // Closed because the server could not be reached again after the link
    // broke: the next action should open it again, not report it closed.
    bool serverLost() const { return serverLost_; }

    // Stored procedures: the input parameters the database reports (names
    // without "@"; in-out ones so marked), and running one. Throws DataError
    // when there is none, and on PostgreSQL when the name has overloads.
    Params procedureParameters(const QString& name);
    bool hasProcedure(const QString& name);
    // Runs the procedure; when it gives a result set, its columns and all its
    // rows land in cols and store and the call returns true.
    bool runProcedure(const QString& name, const Params& params, std::vector<ColumnInfo>& cols,
                      RecordStore& store);

    // A statement with ":name" parameters opened for reading.
    std::unique_ptr<Cursor> openCursor(const QString& sql, const Params& params);

    Backend& backend();
    // Binds params to the "?" order of a statement; throws for a missing one.
    static QVariantList bindValues(const QStringList& names, const Params& params);

    // Datasets that still fetch lazily register here; every write on the
    // connection first lets them finish, so a scan never sees our own writes.
    void registerPendingFetch(void* owner, std::function<void()> finish);
    void unregisterPendingFetch(void* owner);
    void finishPendingFetches();

signals:
    void committed();
    void rolledBack();
    // The commit's answer was lost and the server could not tell: the rows
    // saved in it are pending again until commitSettled says what it did.
    void commitUnsettled();
    void commitSettled(bool committed);

private:
    void requireOpen() const;
    QStringList firstColumn(const QString& sql, const QVariantList& values);
    // The first columns of every row, as texts: the first row's columns
    // first, then the next row's.
    QStringList leadingColumns(const QString& sql, const QVariantList& values, int width);
    std::shared_ptr<const TableInfo> readTableInfo(const QString& name);
    QString lookUpTable(const QString& name);
    void readColumns(TableInfo& info);
    QStringList readPrimaryKey(const QString& table);
    void readWriteTraits(TableInfo& info);
    QString scrub(QString message) const;
    const sqltext::Positional& positional(const QString& sql);
    void writing();
    [[noreturn]] void failed(const DataError& e);
    // After the connection broke during a commit: opens it again and asks
    // what became of the transaction. Returns when it committed; throws
    // CommitLostError otherwise.
    void settleLostCommit(const QVariant& token, const QString& why);
    // The batch run with the commit sent along; true when the link broke
    // after the commit left (the rows stand as sent until settled).
    bool commitBatchAhead(const std::vector<BatchStatement>& statements,
                          const std::vector<StoreCell>& cells, const BatchCheck& check,
                          const QStringList& tables, const std::size_t& checked);
    // Ends a transaction whose commit went with its last batch.
    bool settleCommitAhead();
    // Opens again with the same settings; false when the server stays away
    // past the deadline.
    bool reopen(const QDeadlineTimer& patience);

    ConnectionString settings_;
    QString connectionName_;
    std::unique_ptr<Backend> backend_;
    std::unique_ptr<Dialect> dialect_;
    bool inTransaction_ = false;
    bool engineEnded_ = false;    // the engine rolled the open transaction back itself
    QVariant unsettled_;          // the token of a commit whose fate is not known yet
    bool committedAhead_ = false; // the last batch took the commit along, and it went
    QVariant lostAhead_;          // ...or the link broke before its answer: its token
    QString lostAheadWhy_;
    bool serverLost_ = false;
    std::vector<std::pair<void*, std::function<void()>>> pendingFetches_;
    TableCatalogue catalogue_;
    QHash<QString, sqltext::Positional> positionalCache_;
    // What executeBatches gathers the batches into, kept for the next save.
    struct BatchScratch {
        std::vector<BatchStatement> statements;
        std::vector<StoreCell> cells;
        std::vector<std::size_t> runOf;
    };
    BatchScratch batchScratch_;
};

} // namespace kelu::data
