/*
 * Wraps one engine connection (SQLite, PostgreSQL, or SQL Server through Qt's SQL layer) and the
 * Backend that runs its statements, and keeps the transaction state callers rely on. open()
 * registers a uniquely named QSqlDatabase and picks a Backend and Dialect. Each write then passes
 * through writing(), which settles a commit whose fate is unknown, refuses work after the engine's
 * own rollback, and drains pending fetches; failed() turns engine errors into scrubbed DataErrors.
 * A batch may carry its commit. When the link breaks after such a commit, settleLostCommit
 * reconnects and asks the server, and an outcome still unknown is kept in unsettled_ so that it
 * blocks the next write or transaction until the server answers. Table metadata is read from each
 * engine's catalogue and cached in catalogue_, and procedures run by means that differ per engine.
 */
#include "platform/data/Connection.h"

#include "platform/data/Backend.h"
#include "platform/data/ConnectTimeout.h"
#include "platform/data/DataError.h"
#include "platform/data/PgRoutine.h"
#include "platform/data/PgWire.h"
#include "platform/data/RecordStore.h"
#include "platform/data/SqlText.h"

#include <QAtomicInt>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QSqlError>
#include <QThread>
#include <QUrl>
#include <algorithm>
#include <exception>

namespace kelu::data {

namespace {

// Shared by every Connection in the process. Each open takes the next number, so each Qt
// registration gets its own name, such as kelu_0, kelu_1.
QAtomicInt connectionCounter;

// Seconds a PostgreSQL statement waits on a lock held by another session before it fails. It is
// set as lock_timeout right after open.
constexpr int kLockWaitSeconds = 5;

// Wraps an ODBC connection-string value in braces and doubles any closing brace inside. For
// example, a password a;b}c becomes {a;b}}c}, so neither its semicolon nor its brace can end the
// attribute early.
QString odbcBrace(const QString& v) {
    QString out = v;
    out.replace('}', "}}");
    return '{' + out + '}';
}

// Splits "host,port" or "host:port". A comma is preferred; a colon counts only when it is the only
// one, so "::1" stays whole as a host. Example: " db.local, 5433 " gives host "db.local" and port
// 5433, while "db.local" gives port -1. A tail that is not a number leaves the whole trimmed text
// as the host.
void splitHostPort(const QString& source, QString* host, int* port) {
    *host = source.trimmed();
    *port = -1;
    int sep = host->lastIndexOf(',');
    if (sep < 0 && host->count(':') == 1) sep = host->indexOf(':');
    // Requiring sep > 0 also rejects a separator in the first position, so ",5433" is kept as a
    // host with no port.
    if (sep > 0) {
        bool ok = false;
        const int p = host->mid(sep + 1).trimmed().toInt(&ok);
        if (ok) {
            *port = p;
            *host = host->left(sep).trimmed();
        }
    }
}

// Splits at top-level commas only; commas inside parentheses stay with their item. For example,
// "@a int, @b numeric(12,2)" yields "@a int" and "@b numeric(12,2)". Empty items are dropped.
QStringList splitParamList(const QString& list) {
    QStringList out;
    int depth = 0, start = 0;
    // The extra pass with i equal to the size flushes the last item, which has no comma after it.
    for (int i = 0; i <= list.size(); ++i) {
        if (i == list.size() || (list[i] == ',' && depth == 0)) {
            const QString p = list.mid(start, i - start).trimmed();
            if (!p.isEmpty()) out.append(p);
            start = i + 1;
        } else if (list[i] == '(') {
            ++depth;
        } else if (list[i] == ')') {
            --depth;
        }
    }
    return out;
}

// Parameter names may be written with or without a leading "@"; every comparison strips it from
// both sides.
QString stripAt(const QString& name) {
    return name.startsWith('@') ? name.mid(1) : name;
}

} // namespace

namespace {
// Kept per thread, so a ScopedConnectTimeout that shortens a reconnect on one thread leaves opens
// on other threads at 30 seconds.
thread_local int connectTimeout = 30;
} // namespace

int ConnectTimeoutSeconds() {
    return connectTimeout;
}

// Saves the value in force and restores it in the destructor, so nested scopes unwind to the
// timeout of the enclosing one.
ScopedConnectTimeout::ScopedConnectTimeout(int seconds) : previous_(connectTimeout) {
    connectTimeout = seconds;
}

ScopedConnectTimeout::~ScopedConnectTimeout() {
    connectTimeout = previous_;
}

Connection::Connection(QObject* parent) : QObject(parent) {}

// Closing releases the backend and unregisters the named Qt connection before the object goes.
Connection::~Connection() {
    close();
}

void Connection::open(const QString& connectionString) {
    open(ConnectionString::parse(connectionString));
}

// Masks every occurrence of the configured password in a message before it is thrown. An empty
// password is skipped.
QString Connection::scrub(QString message) const {
    if (!settings_.password.isEmpty()) message.replace(settings_.password, "********");
    return message;
}

// Closes the current connection first, so an open that fails leaves the object closed rather than
// still attached to the previous server.
void Connection::open(const ConnectionString& cs) {
    close();
    // A transaction's fate is asked of the server that ran it, no other.
    if (cs.toString() != settings_.toString()) unsettled_.clear();
    // Stored before connecting so that scrub() already masks this password in the connect errors
    // below.
    settings_ = cs;
    connectionName_ = QStringLiteral("kelu_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    QSqlDatabase db;
    switch (cs.provider) {
    case Provider::SQLite: {
        const QFileInfo file(cs.dataSource);
        // An empty or missing SQLite path is refused before Qt is involved, with messages telling
        // the user what to change.
        if (cs.dataSource.trimmed().isEmpty())
            throw DataError(
                "連接設定沒有指定資料庫檔案 (Data Source)：請在連接設定中填入資料庫檔案的路徑。");
        if (!file.exists())
            throw DataError(
                QStringLiteral(
                    "找不到資料庫檔案 %1：請確認檔案在這個位置，或在連接設定中改選正確的檔案。")
                    .arg(file.absoluteFilePath()));
        db = QSqlDatabase::addDatabase("QSQLITE", connectionName_);
        // mode=rw: a mistyped path must not leave an empty new database behind.
        db.setDatabaseName(QUrl::fromLocalFile(file.absoluteFilePath()).toString() + "?mode=rw");
        // QSQLITE_OPEN_URI makes the "?mode=rw" suffix read as a URI option. The busy timeout
        // makes SQLite wait up to 10 seconds on a locked database before failing.
        db.setConnectOptions("QSQLITE_OPEN_URI;QSQLITE_BUSY_TIMEOUT=10000");
        break;
    }
    case Provider::PostgreSQL: {
        QString host;
        int port;
        splitHostPort(cs.dataSource, &host, &port);
        db = QSqlDatabase::addDatabase("QPSQL", connectionName_);
        db.setHostName(host.isEmpty() ? "127.0.0.1" : host);
        if (port > 0) db.setPort(port);
        db.setDatabaseName(cs.initialCatalog.isEmpty() ? "postgres" : cs.initialCatalog);
        db.setUserName(cs.userId);
        db.setPassword(cs.password);
        // Takes this thread's current timeout, so a reconnect made under a ScopedConnectTimeout
        // gives up sooner.
        db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(ConnectTimeoutSeconds()));
        break;
    }
    case Provider::SqlServer: {
        QString host;
        int port;
        splitHostPort(cs.dataSource, &host, &port);
        // SQL Server goes through ODBC with FreeTDS on port 1433 unless another port was parsed.
        // Each value is braced so that its text cannot break the attribute list.
        db = QSqlDatabase::addDatabase("QODBC", connectionName_);
        db.setDatabaseName(
            QStringLiteral("DRIVER={FreeTDS};SERVER=%1;PORT=%2;DATABASE=%3;UID=%4;PWD=%5;"
                           "TDS_Version=7.4;ClientCharset=UTF-8")
                .arg(odbcBrace(host), QString::number(port > 0 ? port : 1433),
                     odbcBrace(cs.initialCatalog), odbcBrace(cs.userId), odbcBrace(cs.password)));
        db.setConnectOptions(
            QStringLiteral("SQL_ATTR_LOGIN_TIMEOUT=%1").arg(ConnectTimeoutSeconds()));
        break;
    }
    }
    // An invalid handle means Qt has no driver for the engine. The handle is dropped before
    // removeDatabase so that no live copy refers to the name being removed.
    if (!db.isValid()) {
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw DataError(QStringLiteral("沒有安裝 %1 的資料庫驅動程式：請先安裝再連接。")
                            .arg(ConnectionString::providerName(cs.provider)));
    }
    // The driver's text is scrubbed so that the password never reaches the message shown to the
    // user.
    if (!db.open()) {
        const QString why = scrub(db.lastError().text());
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw DataError(
            QStringLiteral("無法連接資料庫：請檢查伺服器、資料庫名稱、使用者和密碼。\n%1")
                .arg(why));
    }
    // If building the backend throws, the opened database is closed and unregistered so no named
    // connection is left behind, and the exception goes on to the caller.
    try {
        backend_ = cs.provider == Provider::SQLite
                       ? Backend::createSqlite(db)
                       : Backend::createQtSql(db, cs.provider == Provider::PostgreSQL);
    } catch (...) {
        db.close();
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(connectionName_);
        throw;
    }
    // State is reset only after the connection and backend both exist.
    dialect_ = Dialect::create(cs.provider);
    inTransaction_ = false;
    engineEnded_ = false;
    // Server notices would go to the terminal; errors still arrive as errors.
    if (cs.provider == Provider::PostgreSQL) {
        // Sent through the backend directly, not through execute(), so writing()'s checks and the
        // transaction state play no part.
        backend_->execute("set client_min_messages to warning", {});
        // A row another session holds stops a save for a few seconds, not
        // for as long as that session likes: the save then fails with the
        // values kept, as on SQLite after its busy limit.
        backend_->execute(QStringLiteral("set lock_timeout to '%1s'").arg(kLockWaitSeconds), {});
    }
    // Cleared last, so a throw anywhere above leaves the flag as it was.
    serverLost_ = false;
}

// Opens over a backend built by the caller. The name is still taken so that close() runs its
// teardown, but no Qt database is registered under it, so only the backend is released there.
void Connection::open(const ConnectionString& cs, std::unique_ptr<Backend> backend) {
    close();
    if (!backend) throw DataError("沒有指定資料庫引擎。");
    settings_ = cs;
    connectionName_ = QStringLiteral("kelu_%1").arg(connectionCounter.fetchAndAddRelaxed(1));
    backend_ = std::move(backend);
    dialect_ = Dialect::create(cs.provider);
    inTransaction_ = false;
    serverLost_ = false;
}

// A connection never opened has an empty name and returns at once. Pending fetches finish while
// the backend still exists, and the backend is reset before the Qt database is closed. unsettled_
// and settings_ survive close, so a reopen can still ask about a lost commit.
void Connection::close() {
    if (connectionName_.isEmpty()) return;
    finishPendingFetches();
    backend_.reset();
    {
        // The handle is scoped to this block so that no copy of it is alive when removeDatabase
        // runs.
        QSqlDatabase db = QSqlDatabase::database(connectionName_, false);
        if (db.isOpen()) db.close();
    }
    QSqlDatabase::removeDatabase(connectionName_);
    connectionName_.clear();
    inTransaction_ = false;
    engineEnded_ = false;
    committedAhead_ = false;
    lostAhead_.clear();
    catalogue_.clear();
}

bool Connection::isOpen() const {
    return backend_ != nullptr;
}

QString Connection::connectionString() const {
    return settings_.toString();
}

const Dialect& Connection::dialect() const {
    requireOpen();
    return *dialect_;
}

void Connection::requireOpen() const {
    if (!backend_) throw DataError("資料庫連線沒有開啟：請重新連接資料庫。");
}

Backend& Connection::backend() {
    requireOpen();
    return *backend_;
}

// Builds the positional value list in the order the names occur in the statement, so a name used
// twice gets its value twice. Matching ignores case and a leading "@". If params holds the same
// name twice, the last one wins, because the loop keeps overwriting found. A name with no value
// throws.
QVariantList Connection::bindValues(const QStringList& names, const Params& params) {
    QVariantList values;
    values.reserve(names.size());
    for (const QString& name : names) {
        const QString want = stripAt(name);
        const Param* found = nullptr;
        for (const Param& p : params)
            if (stripAt(p.name).compare(want, Qt::CaseInsensitive) == 0) found = &p;
        if (!found)
            throw DataError(QStringLiteral("參數 :%1 沒有值：請檢查畫面定義中的 SQL。").arg(name));
        values.append(found->value);
    }
    return values;
}

// Every write passes here. A commit whose fate was left unknown is settled first, but only outside
// a transaction; if the server still cannot tell, CommitLostError is thrown and nothing is
// written.
void Connection::writing() {
    requireOpen();
    if (!unsettled_.isNull() && !inTransaction_) settleUnsettledCommit();
    // Past an engine's own rollback, statements would run outside any
    // transaction and stay written whatever the caller decides.
    if (engineEnded_)
        throw DataError("資料庫已經復原了這筆交易，其中的資料都沒有保存。請復原交易後再試一次。");
    // Pending fetches are finished last, so the engine is free for the write on engines that stay
    // busy until a result is read.
    finishPendingFetches();
}

// Always throws. If the program counts a transaction open but the backend says the engine has left
// it, engineEnded_ is set, and writing() then refuses statements until commit or rollback clears
// it.
void Connection::failed(const DataError& e) {
    if (inTransaction_ && !backend_->engineInTransaction()) engineEnded_ = true;
    throw DataError(scrub(e.message()));
}

// Caches the conversion of named-parameter SQL into "?" form together with its name list. Past 256
// entries the whole cache is emptied rather than trimmed, so callers copy the returned entry at
// once.
const sqltext::Positional& Connection::positional(const QString& sql) {
    auto it = positionalCache_.find(sql);
    if (it == positionalCache_.end()) {
        if (positionalCache_.size() > 256) positionalCache_.clear();
        it = positionalCache_.insert(sql, sqltext::toPositional(sql));
    }
    return *it;
}

// A statement that changes the schema empties the table catalogue before it runs, so later
// tableInfo calls read the tables afresh.
qint64 Connection::execute(const QString& sql, const Params& params) {
    writing();
    const sqltext::Positional pos = positional(sql);
    if (pos.changesSchema) catalogue_.clear();
    // failed() always throws, so every path through the catch leaves by exception.
    try {
        return backend_->execute(pos.sql, bindValues(pos.names, params));
    } catch (const DataError& e) {
        failed(e);
    }
}

// The values already come in "?" order, so no name binding or schema check is done.
qint64 Connection::executePositional(const QString& sql, const QVariantList& values) {
    writing();
    try {
        return backend_->execute(sql, values);
    } catch (const DataError& e) {
        failed(e);
    }
}

// ConflictError is caught first so that it bypasses failed(): it is not scrubbed and does not
// probe whether the engine ended the transaction.
void Connection::executeBatch(const std::vector<BatchStatement>& statements,
                              const std::vector<StoreCell>& cells, const BatchCheck& check) {
    writing();
    try {
        backend_->executeBatch(statements, cells, check);
    } catch (const ConflictError&) {
        throw; // the check's own verdict, already worded for the user
    } catch (const DataError& e) {
        failed(e);
    }
}

// Merges several runs, each with its own statements, cells and check, into one batch sent
// together. Each run's cells are appended, and its statements' firstCell is shifted by the cells
// already present. runOf maps a merged statement to its run, and firstOf gives each run's first
// statement, so the merged check calls the run's own check with a local index. Example: with runs
// of 2 and 3 statements, merged statement 3 is reported to run 1 as index 1.
void Connection::executeBatches(const std::vector<BatchRun>& runs, std::size_t* passed,
                                bool thenCommit) {
    *passed = 0;
    // The lists keep their room from one save to the next: taken new each
    // time, a document's lists would fault in fresh pages before its first
    // statement leaves. A very large batch's room is given back.
    constexpr std::size_t kKeptCells = std::size_t(1) << 16;
    // Takes the kept buffers out of the member for this call. The guard puts them back on every
    // exit, throws included, unless the cell list grew past 65536 entries, in which case they are
    // freed.
    BatchScratch scratch = std::exchange(batchScratch_, {});
    const auto keep = qScopeGuard([&] {
        if (scratch.cells.capacity() <= kKeptCells) batchScratch_ = std::move(scratch);
    });
    std::vector<BatchStatement>& statements = scratch.statements;
    std::vector<StoreCell>& cells = scratch.cells;
    std::vector<std::size_t>& runOf = scratch.runOf;
    statements.clear();
    cells.clear();
    runOf.clear();
    // firstOf is rebuilt on every call and not kept.
    std::vector<std::size_t> firstOf;
    std::size_t statementCount = 0, cellCount = 0;
    for (const BatchRun& run : runs) {
        statementCount += run.statements->size();
        cellCount += run.cells->size();
    }
    statements.reserve(statementCount);
    runOf.reserve(statementCount);
    cells.reserve(cellCount);
    firstOf.reserve(runs.size());
    for (std::size_t r = 0; r < runs.size(); ++r) {
        const std::size_t base = cells.size();
        cells.insert(cells.end(), runs[r].cells->begin(), runs[r].cells->end());
        firstOf.push_back(statements.size());
        for (BatchStatement s : *runs[r].statements) {
            s.firstCell += base;
            statements.push_back(s);
            runOf.push_back(r);
        }
    }
    // When no run has any statement, every run counts as passed and the engine is never touched;
    // writing() is skipped as well.
    if (statements.empty()) {
        *passed = runs.size();
        return;
    }
    // Counts the statements whose check has run. After a failure it indexes the first statement
    // not confirmed.
    std::size_t checked = 0;
    const BatchCheck check = [&](std::size_t i, qint64 n) {
        const std::size_t r = runOf[i];
        (*runs[r].check)(i - firstOf[r], n);
        checked = i + 1;
    };
    // The commit can go with the batch only when asked for, inside a transaction, and when every
    // run fails by error and names its table; a single run that does not disqualifies the whole
    // batch. tables gathers each distinct name once.
    bool ahead = thenCommit && inTransaction_;
    QStringList tables;
    for (const BatchRun& run : runs) {
        ahead = ahead && run.failsByError && run.table;
        if (ahead && !tables.contains(*run.table)) tables << *run.table;
    }
    try {
        if (!ahead) {
            // commitBatchAhead returns true only when the commit's answer was lost. The runs then
            // count as passed, and commitTrans decides their fate.
            executeBatch(statements, cells, check);
        } else if (commitBatchAhead(statements, cells, check, tables, checked)) {
            *passed = runs.size();
            return;
        }
    } catch (...) {
        // The batch of the first statement not checked is the one that failed.
        *passed = runOf[std::min(checked, runOf.size() - 1)];
        throw;
    }
    *passed = runs.size();
}

// Returns true only when the link broke after the commit left. A commit that was sent and answered
// sets committedAhead_ for commitTrans to finish, and returns false just like a batch that did not
// carry a commit. checked is a reference, so it reads the count as the check advanced it during
// the batch.
bool Connection::commitBatchAhead(const std::vector<BatchStatement>& statements,
                                  const std::vector<StoreCell>& cells, const BatchCheck& check,
                                  const QStringList& tables, const std::size_t& checked) {
    writing();
    try {
        committedAhead_ = backend_->executeBatchAndCommit(statements, cells, check, tables);
        return false;
    } catch (const ConflictError&) {
        throw;
    } catch (const TableChangedError& e) {
        // Read afresh, the tables make the next save wait for its answers.
        for (const QString& table : tables) {
            try {
                refreshTable(table);
            } catch (const DataError&) {
                // The save's own error is the one to report.
            }
        }
        // The tables have been read afresh, and failed() throws the batch's own error. The
        // transaction stays open for the caller to roll back.
        failed(e);
    } catch (const DataError& e) {
        // Unless the commit left unanswered, this is an ordinary failure and failed() throws.
        // Otherwise the transaction's token is kept for commitTrans.
        if (!backend_->commitUnanswered()) failed(e);
        // The commit left before the link broke: the save stands as sent
        // until commitTrans() asks the server what became of it. Rows whose
        // answers were lost take what was sent as what is stored.
        lostAhead_ = backend_->transactionToken();
        lostAheadWhy_ = scrub(e.message());
        // Statements from checked onward got no answer, so each read-back row is filled from the
        // cells that were sent. Each sent cell's value is copied into the target row at the cell's
        // column.
        for (std::size_t i = checked; i < statements.size(); ++i) {
            const RowTarget& back = statements[i].back;
            if (!back.store) continue;
            for (std::size_t k = 0; k < statements[i].cellCount; ++k) {
                const StoreCell& cell = cells[statements[i].firstCell + k];
                back.store->copyValue(*cell.store, cell.row, back.row, cell.col);
            }
        }
        return true;
    }
    return false;
}

// Also passes through writing(), so even a tidy-up statement waits for pending fetches and refuses
// to run after the engine's own rollback.
void Connection::executeLater(const QString& sql) {
    writing();
    try {
        backend_->executeLater(sql);
    } catch (const DataError& e) {
        failed(e);
    }
}

// Reads skip writing(), so they still run after an engine rollback or with a commit unsettled.
// Only SQL Server drains pending fetches first, and the values are bound before that drain.
std::unique_ptr<Cursor> Connection::openCursor(const QString& sql, const Params& params) {
    requireOpen();
    const sqltext::Positional pos = positional(sql);
    const QVariantList values = bindValues(pos.names, params);
    // SQLite reads beside an open statement, PostgreSQL between a cursor's
    // blocks; other engines are busy until a result is read.
    if (settings_.provider == Provider::SqlServer) finishPendingFetches();
    return backend_->query(pos.sql, values);
}

// The store's columns take the cursor's types, and only one row is fetched. An empty result or one
// without columns gives a null QVariant, and the rest of the cursor is dropped unread.
QVariant Connection::scalar(const QString& sql, const Params& params) {
    RecordStore store;
    auto cursor = openCursor(sql, params);
    for (const ColumnInfo& c : cursor->columns())
        store.addColumn(c.type);
    cursor->fetch(store, 1);
    return store.rowCount() && store.columnCount() ? store.value(0, 0) : QVariant();
}

QStringList Connection::firstColumn(const QString& sql, const QVariantList& values) {
    return leadingColumns(sql, values, 1);
}

// Runs raw "?" SQL with no name conversion. The first width columns are read as strings and the
// others as Unknown, every row is fetched, and the values are flattened row by row. Example: width
// 2 and rows (id, int), (name, text) give "id", "int", "name", "text".
QStringList Connection::leadingColumns(const QString& sql, const QVariantList& values, int width) {
    requireOpen();
    RecordStore store;
    auto cursor = backend_->query(sql, values);
    for (std::size_t i = 0; i < cursor->columns().size(); ++i)
        store.addColumn(int(i) < width ? FieldType::String : FieldType::Unknown);
    cursor->fetch(store, -1);
    QStringList out;
    for (std::size_t r = 0; r < store.rowCount(); ++r)
        for (int c = 0; c < width && c < store.columnCount(); ++c)
            out.append(store.value(r, c).toString());
    return out;
}

// Each statement goes through execute() separately, so each gets writing() and the schema-change
// check.
void Connection::executeScript(const QString& script) {
    for (const QString& statement : sqltext::splitStatements(script))
        execute(statement);
}

QVariant Connection::lastInsertId() {
    requireOpen();
    return backend_->lastInsertId();
}

QStringList Connection::tables() {
    return firstColumn(dialect().tableListSql(), {});
}

// The dialect may give a single statement with one placeholder per name, bound to the names
// themselves. If it gives none, the full table list is compared without regard to case, and the
// names are returned as the caller spelled them.
QStringList Connection::presentTables(const QStringList& names) {
    if (names.isEmpty()) return {};
    const QString sql = dialect().presentTablesSql(int(names.size()));
    if (!sql.isEmpty()) return firstColumn(sql, QVariantList(names.begin(), names.end()));
    const QStringList all = tables();
    QStringList present;
    for (const QString& n : names)
        if (all.contains(n, Qt::CaseInsensitive)) present << n;
    return present;
}

// Gives the name as the engine stores it, or an empty string when no table matches.
QString Connection::canonicalTable(const QString& name) {
    const auto info = tableInfo(name);
    return info ? info->name : QString();
}

bool Connection::hasTable(const QString& name) {
    return tableInfo(name) != nullptr;
}

QStringList Connection::columns(const QString& table) {
    const auto info = tableInfo(table);
    return info ? info->columns : QStringList();
}

QStringList Connection::primaryKey(const QString& table) {
    const auto info = tableInfo(table);
    return info ? info->primaryKey : QStringList();
}

// On a cache miss, reads from the engine and keeps the result under the name asked for.
std::shared_ptr<const TableInfo> Connection::tableInfo(const QString& name) {
    requireOpen();
    if (auto kept = catalogue_.find(name)) return kept;
    auto info = readTableInfo(name);
    catalogue_.keep(name, info);
    return info;
}

// Re-reads the table and replaces the cached entry; the old one is forgotten under its stored
// name, which may differ from the name asked. Both missing counts as unchanged, one missing as
// changed, otherwise the contents are compared. Example: a column added makes the contents differ,
// so the result is true and the backend drops what it prepared.
bool Connection::refreshTable(const QString& name) {
    requireOpen();
    const auto before = catalogue_.find(name);
    const auto now = readTableInfo(name);
    if (before) catalogue_.forget(before->name);
    catalogue_.keep(name, now);
    const bool changed = !before || !now ? before != now : !(*before == *now);
    // What the engine prepared or learnt over the table is as stale.
    if (changed) backend_->forgetSchema();
    return changed;
}

// Null when the table is not found. Otherwise the stored name comes first, because the column, key
// and trait queries all use it.
std::shared_ptr<const TableInfo> Connection::readTableInfo(const QString& name) {
    const QString table = lookUpTable(name);
    if (table.isEmpty()) return nullptr;
    auto info = std::make_shared<TableInfo>();
    info->name = table;
    readColumns(*info);
    info->primaryKey = readPrimaryKey(table);
    readWriteTraits(*info);
    return info;
}

// Quotes are removed and a doubled closing quote collapsed, so [a]]b] looks for a]b. SQLite and
// PostgreSQL compare without regard to case; SQL Server compares with "=", leaving case to the
// server's collation.
QString Connection::lookUpTable(const QString& name) {
    // A definition may write the name as the statements do: "Sales Lines",
    // [Sales Lines]. Quoted, its case is meant as written.
    QString want = name.trimmed();
    const bool quoted = want.size() >= 2 && ((want.front() == '"' && want.back() == '"') ||
                                             (want.front() == '[' && want.back() == ']') ||
                                             (want.front() == '`' && want.back() == '`'));
    if (quoted) {
        const QChar close = want.back();
        want = want.mid(1, want.size() - 2);
        want.replace(QString(2, close), QString(close));
    }
    if (want.isEmpty()) return {};
    QString sql;
    switch (provider()) {
    case Provider::SQLite:
        sql = "select name from sqlite_master where type = 'table' and lower(name) = lower(?)";
        break;
    case Provider::PostgreSQL:
        sql = "select table_name from information_schema.tables where table_type = 'BASE TABLE' "
              "and table_schema = any (current_schemas(false)) and lower(table_name) = lower(?)";
        break;
    case Provider::SqlServer:
        sql = "select name from sysobjects where xtype = 'U' and name = ?";
        break;
    }
    const QStringList found = firstColumn(sql, {want});
    // Tables that differ only in case can all match. A quoted name picks its exact spelling;
    // otherwise the first row the engine listed is taken.
    if (quoted && found.contains(want)) return want;
    return found.isEmpty() ? QString() : found.first();
}

// Each column gives a name-and-type pair, flattened by leadingColumns. The loop steps by two and
// ignores an odd trailing element. PostgreSQL looks only in schemas on the search path.
void Connection::readColumns(TableInfo& info) {
    QString sql;
    switch (provider()) {
    case Provider::SQLite:
        // Generated columns too, which table_info leaves out.
        sql = "select name, type from pragma_table_xinfo(?) where hidden <> 1 order by cid";
        break;
    case Provider::PostgreSQL:
        sql = "select column_name, data_type from information_schema.columns where "
              "table_schema = any (current_schemas(false)) and "
              "lower(table_name) = lower(?) order by ordinal_position";
        break;
    case Provider::SqlServer:
        sql = "select column_name, data_type from information_schema.columns where "
              "table_name = ? order by ordinal_position";
        break;
    }
    const QStringList pairs = leadingColumns(sql, {info.name.trimmed()}, 2);
    for (qsizetype i = 0; i + 1 < pairs.size(); i += 2) {
        info.columns.append(pairs[i]);
        info.types.append(pairs[i + 1]);
    }
}

// Key columns come in key order: SQLite's pk is the position within the key, PostgreSQL orders by
// position in indkey, and SQL Server by ordinal_position. A table without a primary key gives an
// empty list.
QStringList Connection::readPrimaryKey(const QString& table) {
    QStringList cols;
    switch (provider()) {
    case Provider::SQLite:
        cols = firstColumn("select name from pragma_table_info(?) where pk > 0 order by pk",
                           {table.trimmed()});
        break;
    case Provider::PostgreSQL:
        cols =
            firstColumn("select a.attname from pg_index i join pg_class c on c.oid = i.indrelid "
                        "join pg_namespace n on n.oid = c.relnamespace "
                        "join pg_attribute a on a.attrelid = c.oid and a.attnum = any (i.indkey) "
                        "where i.indisprimary and lower(c.relname) = lower(?) "
                        "and n.nspname = any (current_schemas(false)) "
                        "order by array_position(i.indkey::int2[], a.attnum)",
                        {table.trimmed()});
        break;
    case Provider::SqlServer:
        cols = firstColumn("select k.column_name from information_schema.table_constraints t "
                           "join information_schema.key_column_usage k on "
                           "k.constraint_name = t.constraint_name and k.table_name = t.table_name "
                           "where t.constraint_type = 'PRIMARY KEY' and t.table_name = ? "
                           "order by k.ordinal_position",
                           {table.trimmed()});
        break;
    }
    return cols;
}

// On SQLite, any trigger on the table sets rewritesRows. On PostgreSQL, one row of two text
// booleans is read; for an unknown table there is no row, traits.value gives empty strings, and
// both flags come out false. SQL Server sets neither flag.
void Connection::readWriteTraits(TableInfo& info) {
    const QString table = info.name.trimmed();
    switch (provider()) {
    case Provider::SQLite:
        // Its triggers cannot change the row being written, only write it again.
        info.rewritesRows = !firstColumn("select name from sqlite_master where type = 'trigger' "
                                         "and tbl_name = ? collate nocase limit 1",
                                         {table})
                                 .isEmpty();
        break;
    case Provider::PostgreSQL: {
        // A row trigger run before the write changes what "returning" gives;
        // one run after it (tgtype: 1 row, 2 before) may write the row again.
        // The table found as the save's statements find it, on the search path.
        const QStringList traits = leadingColumns(
            QStringLiteral("select exists (select 1 from pg_trigger t where t.tgrelid = c.oid "
                           "and not t.tgisinternal and t.tgtype & 3 = 1)::text, (not %1)::text "
                           "from pg_class c where c.oid = to_regclass(?)")
                .arg(QLatin1String(kPgInsertsMayBeDropped)),
            {dialect().quoteIdentifier(table)}, 2);
        info.rewritesRows = traits.value(0) == QLatin1String("true");
        info.insertsLand = traits.value(1) == QLatin1String("true");
        break;
    }
    case Provider::SqlServer:
        break;
    }
}

// A nested begin is refused. Fetches are drained, and a commit of unknown fate is asked about
// first; if it is still unknown, the call throws, so no new transaction starts while an old one is
// unsettled.
void Connection::beginTrans() {
    requireOpen();
    if (inTransaction_) throw DataError("這個連線上已經有一個交易在進行。");
    finishPendingFetches();
    settleUnsettledCommit();
    backend_->begin();
    inTransaction_ = true;
}

// Returns whether it began one, so the caller knows whether the commit or rollback is its own to
// make.
bool Connection::beginTransIfNone() {
    if (inTransaction()) return false;
    beginTrans();
    return true;
}

// A commit that went with a batch is settled first. Otherwise the token is read before committing,
// since after a broken link it could no longer be read. A failed commit with a token and a dropped
// server goes to settleLostCommit; any other failure is rolled back and thrown.
void Connection::commitTrans() {
    requireOpen();
    if (!inTransaction_) throw DataError("這個連線上沒有進行中的交易。");
    if (settleCommitAhead()) return;
    finishPendingFetches();
    QString why;
    // After the engine's own rollback, no commit is sent: the path below rolls back the program's
    // side and reports the loss.
    if (engineEnded_) {
        why = QStringLiteral("資料庫已經復原了這筆交易，其中的資料都沒有保存。");
    } else {
        const QVariant token = backend_->transactionToken();
        try {
            backend_->commit();
        } catch (const DataError& e) {
            why = scrub(e.message());
            // The commit may have reached the server before the break:
            // guessing either way stores the document twice or loses it.
            if (!token.isNull() && backend_->dropped()) {
                settleLostCommit(token, why);
                return;
            }
        }
    }
    if (why.isEmpty()) {
        inTransaction_ = false;
        emit committed();
        return;
    }
    // A commit that failed (a deferred constraint, a locked database) must
    // not leave the transaction open: it is rolled back, and everything
    // saved in it is pending again.
    try {
        backend_->rollback();
    } catch (const DataError&) {
        // The commit's error is the one to report.
    }
    inTransaction_ = false;
    engineEnded_ = false;
    emit rolledBack();
    throw DataError(why);
}

// Covers two states. A commit that went with the batch and succeeded gets the backend's commit()
// call and is then counted closed. A commit whose answer was lost has its token taken and asked
// about. Returns false when neither applies.
bool Connection::settleCommitAhead() {
    if (std::exchange(committedAhead_, false)) {
        backend_->commit();
        inTransaction_ = false;
        emit committed();
        return true;
    }
    if (lostAhead_.isNull()) return false;
    const QVariant token = std::exchange(lostAhead_, QVariant());
    settleLostCommit(token, lostAheadWhy_);
    return true;
}

// The transaction is counted closed at once. Within five seconds, it reconnects and asks for the
// outcome, reopening and retrying every 200 ms when the question itself fails. Committed returns
// quietly, and Aborted throws NotCommitted. Unknown keeps the token in unsettled_, sets
// serverLost_ when no reconnect held, and throws with wording that depends on whether the server
// was reached.
void Connection::settleLostCommit(const QVariant& token, const QString& why) {
    inTransaction_ = false;
    engineEnded_ = false;
    // A server restarting may end the very link that asks; it is asked
    // again on a new one while the wait lasts.
    const QDeadlineTimer patience(std::chrono::seconds(5));
    bool reached = false;
    Backend::Outcome outcome = Backend::Outcome::Unknown;
    while (reopen(patience)) {
        reached = true;
        try {
            outcome = backend_->transactionOutcome(token);
            break;
        } catch (const DataError&) {
            if (patience.hasExpired()) break;
            QThread::msleep(200);
        }
    }
    if (outcome == Backend::Outcome::Committed) {
        emit committed();
        return;
    }
    using Lost = CommitLostError::Outcome;
    if (outcome == Backend::Outcome::Aborted) {
        emit rolledBack();
        throw CommitLostError(Lost::NotCommitted,
                              "保存時與資料庫伺服器的連線中斷了，這次的資料沒有保存：畫面上的資料"
                              "都還在，請再保存一次。");
    }
    // The rows stay pending, and the next write asks the server again:
    // what it says decides, never a look at the stored values.
    unsettled_ = token;
    // A failed open in reopen() has already reset the backend, so isOpen() is false exactly when
    // the last reconnect failed.
    serverLost_ = !isOpen();
    emit commitUnsettled();
    const QString again = QStringLiteral(
        "畫面上的資料都還在：%1再按保存，系統會先向伺服器確認那次保存的結果，已經保存的不會"
        "再保存一次。");
    if (reached)
        throw CommitLostError(Lost::NotKnown,
                              QStringLiteral("保存時與資料庫伺服器的連線中斷了，伺服器還無法確定"
                                             "這次的資料是否已經保存。") +
                                  again.arg(QStringLiteral("請稍候")));
    throw CommitLostError(
        Lost::NotKnown,
        QStringLiteral("保存時與資料庫伺服器的連線中斷了，現在也連不上伺服器，無法確定這次的資料"
                       "是否已經保存。%1\n%2")
            .arg(again.arg(QStringLiteral("請在伺服器恢復後")), why));
}

// Asks on the current connection. A question that fails is treated like Unknown and throws
// CommitLostError before anything is written. A clear answer clears the token, and commitSettled
// reports whether the rows were stored.
void Connection::settleUnsettledCommit() {
    if (unsettled_.isNull()) return;
    requireOpen();
    Backend::Outcome outcome = Backend::Outcome::Unknown;
    try {
        outcome = backend_->transactionOutcome(unsettled_);
    } catch (const DataError&) {
        // Not answered: refused below like an answer that cannot tell.
    }
    if (outcome == Backend::Outcome::Unknown)
        throw CommitLostError(
            CommitLostError::Outcome::NotKnown,
            QStringLiteral("上次保存時與資料庫伺服器的連線中斷了，到現在還無法向伺服器確認那次"
                           "是否已經保存，為免重複保存，這次什麼都沒有寫入：請在伺服器恢復後再"
                           "試一次。"));
    unsettled_.clear();
    emit commitSettled(outcome == Backend::Outcome::Committed);
}

// Settings are copied first so that open() never reads from the member it assigns. Expiry is
// checked only after a failure, so at least one attempt is made even when the deadline has passed.
// A false return leaves the object closed.
bool Connection::reopen(const QDeadlineTimer& patience) {
    const ConnectionString cs = settings_;
    // A server restarting refuses for a moment; one that stays away is told.
    for (;;) {
        try {
            open(cs);
            return true;
        } catch (const DataError&) {
            if (patience.hasExpired()) return false;
            QThread::msleep(200);
        }
    }
}

// Errors from reading pending rows are swallowed. A commit that already went with a batch cannot
// be undone, so settleCommitAhead decides instead.
void Connection::rollbackTrans() {
    requireOpen();
    if (!inTransaction_) throw DataError("這個連線上沒有進行中的交易。");
    try {
        finishPendingFetches();
    } catch (const DataError&) {
        // Rows that could not be read do not keep the transaction open.
    }
    // Too late to roll back: what the server did decides.
    if (settleCommitAhead()) return;
    // Counted closed before the rollback call, so a rollback that throws still leaves no
    // transaction open, and rolledBack is emitted on both paths.
    inTransaction_ = false;
    engineEnded_ = false;
    // Whatever the rollback call says, nothing of the transaction stays, so
    // the rows saved in it are pending again.
    try {
        backend_->rollback();
    } catch (const DataError& e) {
        emit rolledBack();
        throw DataError(scrub(e.message()));
    }
    emit rolledBack();
}

// Keeps at most one finisher per owner; registering again replaces the earlier one.
void Connection::registerPendingFetch(void* owner, std::function<void()> finish) {
    unregisterPendingFetch(owner);
    pendingFetches_.emplace_back(owner, std::move(finish));
}

void Connection::unregisterPendingFetch(void* owner) {
    std::erase_if(pendingFetches_, [owner](const auto& p) { return p.first == owner; });
}

void Connection::finishPendingFetches() {
    // Each finisher unregisters itself; take the list first. One that fails
    // (a connection lost) keeps the others from none.
    auto pending = std::move(pendingFetches_);
    // A moved-from vector is only valid with unspecified contents, so clear() makes it certainly
    // empty before the finishers run.
    pendingFetches_.clear();
    // Every finisher runs; only the first failure is rethrown afterwards, and later ones are
    // dropped.
    std::exception_ptr failure;
    for (auto& [owner, finish] : pending) {
        try {
            finish();
        } catch (...) {
            if (!failure) failure = std::current_exception();
        }
    }
    if (failure) std::rethrow_exception(failure);
}

// ------------------------------------------------------------ procedures

Params Connection::procedureParameters(const QString& name) {
    // Procedure parameters come from engine-specific sources. On SQLite a sysproc row holds a text
    // list of "name type" items: "@total numeric(12,2)" gives name total, its field type and size,
    // and exact true. A missing row throws. PostgreSQL drops output-only parameters. SQL Server
    // checks existence first, so a missing procedure is told apart from one without parameters.
    requireOpen();
    const QString proc = stripAt(name.trimmed());
    Params out;
    switch (provider()) {
    case Provider::SQLite: {
        RecordStore store;
        auto cursor = backend_->query("select params from sysproc where name = ?", {proc});
        store.addColumn(FieldType::Memo);
        cursor->fetch(store, -1);
        if (store.rowCount() == 0)
            throw DataError(QStringLiteral("資料庫中沒有預存程序 %1：請檢查畫面定義。").arg(proc));
        for (const QString& p : splitParamList(store.value(0, 0).toString())) {
            const QString pname = p.section(' ', 0, 0, QString::SectionSkipEmpty);
            Param param(stripAt(pname), QVariant());
            const QString declared = p.section(' ', 1, -1, QString::SectionSkipEmpty);
            param.type = fieldTypeFromDeclared(declared, &param.size);
            param.exact = isExactNumericType(declared);
            out.append(param);
        }
        return out;
    }
    case Provider::PostgreSQL:
        for (const Param& p : PgRoutineParameters(*backend_, FindPgRoutine(*backend_, proc)))
            if (p.direction != ParamDirection::Output) out.append(p);
        return out;
    case Provider::SqlServer: {
        const QString sql = "select parameter_name, data_type, character_maximum_length from "
                            "information_schema.parameters where specific_name = ? and "
                            "parameter_mode in ('IN', 'INOUT') order by ordinal_position";
        if (!hasProcedure(proc))
            throw DataError(QStringLiteral("資料庫中沒有預存程序 %1：請檢查畫面定義。").arg(proc));
        RecordStore store;
        auto cursor = backend_->query(sql, {proc});
        store.addColumn(FieldType::String);
        store.addColumn(FieldType::String);
        store.addColumn(FieldType::Integer);
        cursor->fetch(store, -1);
        for (std::size_t r = 0; r < store.rowCount(); ++r) {
            Param param(stripAt(store.value(r, 0).toString()), QVariant());
            param.type = fieldTypeFromDeclared(store.value(r, 1).toString(), &param.size);
            param.exact = isExactNumericType(store.value(r, 1).toString());
            // A non-null character_maximum_length replaces the size derived from the type name.
            if (!store.isNull(r, 2)) param.size = store.value(r, 2).toInt();
            out.append(param);
        }
        return out;
    }
    }
    return out;
}

// SQLite without a sysproc table answers false without querying it. On PostgreSQL the name is
// split into schema and name, the schema is bound only when one was written, and both functions
// and procedures (prokind f or p) count.
bool Connection::hasProcedure(const QString& name) {
    requireOpen();
    const QString proc = stripAt(name.trimmed());
    QString sql;
    switch (provider()) {
    case Provider::SQLite:
        if (!hasTable("sysproc")) return false;
        sql = "select name from sysproc where name = ?";
        break;
    case Provider::PostgreSQL: {
        const PgRoutineName typed = SplitPgRoutineName(proc);
        QVariantList values{typed.name};
        if (!typed.schema.isEmpty()) values << typed.schema;
        return !firstColumn("select p.proname from pg_proc p join pg_namespace n on n.oid = "
                            "p.pronamespace where lower(p.proname) = lower(?) and " +
                                PgSchemaCondition(typed) + " and p.prokind in ('f', 'p')",
                            values)
                    .isEmpty();
    }
    case Provider::SqlServer:
        sql = "select routine_name from information_schema.routines where routine_name = ?";
        break;
    }
    return !firstColumn(sql, {proc}).isEmpty();
}

bool Connection::runProcedure(const QString& name, const Params& params,
                              std::vector<ColumnInfo>& cols, RecordStore& store) {
    // Declared parameters keep their declared order, each taking the caller's value matched
    // without regard to case or "@". A parameter with no match keeps its declared null value, and
    // when the caller gives a name twice, the last value wins. Returns true when a result set was
    // filled into cols and store.
    writing();
    const QString proc = stripAt(name.trimmed());
    auto withValues = [&params](const Params& declared) {
        Params given;
        for (const Param& d : declared) {
            Param p = d;
            for (const Param& q : params)
                if (stripAt(q.name).compare(d.name, Qt::CaseInsensitive) == 0) p.value = q.value;
            given.append(p);
        }
        return given;
    };
    // Rebuilds the store from the cursor's columns and reads every row. Column info is completed
    // only afterwards, since some engines answer it only once all rows are read.
    auto fill = [&](Cursor& cursor) {
        cols = cursor.columns();
        store.clear();
        for (const ColumnInfo& c : cols)
            store.addColumn(c.type);
        cursor.fetch(store, -1);
        cursor.completeColumnInfo(cols);
        store.compact();
    };

    switch (provider()) {
    case Provider::SQLite: {
        const Params given = withValues(procedureParameters(proc));
        RecordStore body;
        {
            // The cursor is released at the block's end, before the savepoint is taken.
            // procedureParameters has already thrown for a missing procedure, so the body row
            // exists.
            auto c = backend_->query("select body from sysproc where name = ?", {proc});
            body.addColumn(FieldType::Memo);
            c->fetch(body, -1);
        }
        const QStringList statements = sqltext::splitStatements(body.value(0, 0).toString());
        // A savepoint nests inside a caller's transaction and stands alone outside one.
        backend_->execute("savepoint kelu_proc", {});
        bool result = false;
        try {
            for (int i = 0; i < statements.size(); ++i) {
                const auto pos = sqltext::toPositional(statements[i]);
                const QVariantList values = bindValues(pos.names, given);
                // Only the last statement may give rows back, and only when it starts with select
                // or with; any earlier select runs through execute and its rows go unread.
                const bool last = i == statements.size() - 1;
                if (last && (sqltext::startsWithKeyword(statements[i], "select") ||
                             sqltext::startsWithKeyword(statements[i], "with"))) {
                    auto cursor = backend_->query(pos.sql, values);
                    fill(*cursor);
                    result = true;
                } else {
                    backend_->execute(pos.sql, values);
                }
            }
            // Releasing ends the savepoint and keeps its changes within any outer transaction.
            backend_->execute("release kelu_proc", {});
        } catch (const DataError& e) {
            // Rolling back to the savepoint undoes only the procedure's own changes while an outer
            // transaction goes on. The message names the procedure.
            backend_->execute("rollback to kelu_proc", {});
            backend_->execute("release kelu_proc", {});
            throw DataError(QStringLiteral("預存程序 %1 執行失敗。\n%2").arg(proc, e.message()));
        }
        return result;
    }
    case Provider::PostgreSQL: {
        const PgRoutine routine = FindPgRoutine(*backend_, proc);
        QStringList args;
        QVariantList values;
        // A procedure answers with a row only when it has values to give back.
        bool returnsRow = !routine.procedure && !routine.returnsVoid;
        for (const Param& p : withValues(PgRoutineParameters(*backend_, routine))) {
            const QString name = dialect_->quoteIdentifier(p.name);
            if (routine.procedure && p.direction != ParamDirection::Input) returnsRow = true;
            if (p.direction == ParamDirection::Output) {
                // A procedure's out parameters belong to its call, given as NULL.
                if (routine.procedure) args.append(name + " => NULL");
                continue;
            }
            args.append(name + " => ?");
            values.append(p.value);
        }
        // Schema and name are quoted separately from what FindPgRoutine found, so the routine
        // called is the one whose parameters were read.
        const QString call = dialect_->quoteIdentifier(routine.schema) + '.' +
                             dialect_->quoteIdentifier(routine.name) + '(' + args.join(", ") + ')';
        const QString sql = routine.procedure ? "call " + call
                            : returnsRow      ? "select * from " + call
                                              : "select " + call;
        if (!returnsRow) {
            backend_->execute(sql, values);
            return false;
        }
        // queryComplete reads every row at once, since the routine may write.
        auto cursor = backend_->queryComplete(sql, values);
        fill(*cursor);
        return true;
    }
    case Provider::SqlServer: {
        const Params given = withValues(procedureParameters(proc));
        QStringList args;
        QVariantList values;
        for (const Param& p : given) {
            args.append('@' + p.name + " = ?");
            values.append(p.value);
        }
        // Each parameter is passed by name as @name = ?, in declared order. A call that gives no
        // result set returns false through NoResultSetError.
        const QString sql = "exec " + dialect_->quoteIdentifier(proc) + ' ' + args.join(", ");
        try {
            auto cursor = backend_->query(sql, values);
            fill(*cursor);
            return true;
        } catch (const NoResultSetError&) {
            return false;
        }
    }
    }
    return false;
}

} // namespace kelu::data
