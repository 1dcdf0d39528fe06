/*
 * Maps declared column types to FieldType and runs SQL through two kinds of Backend: one that
 * drives SQLite's C API directly, and one that goes through Qt's SQL drivers and reads
 * PostgreSQL's native handles when the driver exposes them. Queries return a Cursor that reports
 * ColumnInfo and fills a RecordStore through fetch; commands return counts of changed rows. The
 * SQLite backend keeps prepared statements by SQL text and binds store cells without QVariant,
 * writing dates into per-parameter Stamp buffers that must outlast each run. createSqlite and
 * createQtSql choose the implementation from the type name of the driver's native handle.
 */
#include "platform/data/Backend.h"

#include "platform/data/DataError.h"
#include "platform/data/PgBackend.h"
#include "platform/data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlResult>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unordered_map>

namespace kelu::data {

// Matching ignores case and surrounding spaces; "clob" may appear anywhere, the other words only
// at the start, so "varchar(4000)" and "text" are not long text.
bool isLongTextType(const QString& declared) {
    // Long text by declaration only: the ordinary string types (text,
    // varchar with or without a length) hold codes and names on one line.
    const QString d = declared.trimmed().toLower();
    return d.contains("clob") || d.startsWith("memo") || d.startsWith("longtext") ||
           d.startsWith("mediumtext") || d.startsWith("ntext");
}

// The order of the tests settles overlaps: "datetime" and "timestamp" come before the "date" and
// "time" prefixes, and long text before the general text words. Example: "VARCHAR(40)" gives
// String with size 40, "decimal(10,2)" gives Float with size 0, since only String reports a size.
FieldType fieldTypeFromDeclared(const QString& declared, int* size) {
    *size = 0;
    const QString d = declared.trimmed().toLower();
    if (d.isEmpty()) return FieldType::Unknown;
    // Captures only the first number after an opening parenthesis: "numeric(10,2)" yields 10,
    // "char( 8 )" yields 8.
    static const QRegularExpression sizeRe(R"(\(\s*(\d+))");
    const auto m = sizeRe.match(d);
    const int n = m.hasMatch() ? m.captured(1).toInt() : 0;
    if (d.startsWith("bit") || d.startsWith("bool")) return FieldType::Boolean;
    if (d.contains("datetime") || d.contains("timestamp")) return FieldType::DateTime;
    if (d.startsWith("date")) return FieldType::Date;
    if (d.startsWith("time")) return FieldType::Time;
    if (d.contains("int")) return FieldType::Integer;
    // Tested before the text words, so "mediumtext" becomes Memo and not a String.
    if (isLongTextType(d)) return FieldType::Memo;
    if (d.contains("char") || d.contains("text") || d.contains("string")) {
        *size = n;
        return FieldType::String;
    }
    if (d.contains("blob") || d.contains("image") || d.contains("bytea") || d.contains("binary"))
        return FieldType::Blob;
    if (d.contains("real") || d.contains("floa") || d.contains("doub") || d.contains("num") ||
        d.contains("dec") || d.contains("money"))
        return FieldType::Float;
    return FieldType::Unknown;
}

// Exact only when the type is Float by way of numeric, decimal or money: "numeric(12,4)" is exact,
// "real" and "double precision" are Float but not exact.
bool isExactNumericType(const QString& declared) {
    const QString d = declared.trimmed().toLower();
    int size = 0;
    return fieldTypeFromDeclared(d, &size) == FieldType::Float &&
           (d.contains("num") || d.contains("dec") || d.contains("money"));
}

// Base version for backends that do not override it: each cell is read from its store as an exact
// QVariant and handed to execute, so the statement is prepared and bound the ordinary way.
qint64 Backend::executeCells(const QString& sql, const StoreCell* cells, std::size_t count,
                             const RowTarget* back) {
    // Engines reached through Qt's drivers are not asked for rows back.
    (void)back;
    QVariantList values;
    values.reserve(qsizetype(count));
    for (std::size_t i = 0; i < count; ++i)
        values.append(cells[i].store->exactValue(cells[i].row, cells[i].col));
    return execute(sql, values);
}

void Backend::executeBatch(const std::vector<BatchStatement>& statements,
                           const std::vector<StoreCell>& cells, const BatchCheck& check) {
    // Statements run in order and check receives each one's index and changed-row count; nothing
    // here catches an exception from check or executeCells, so one stops the remaining statements.
    // A statement whose back.store is null runs without a row target.
    for (std::size_t i = 0; i < statements.size(); ++i) {
        const BatchStatement& s = statements[i];
        check(i, executeCells(*s.sql, cells.data() + s.firstCell, s.cellCount,
                              s.back.store ? &s.back : nullptr));
    }
}

namespace {

// ---------------------------------------------------------------- SQLite

// A date or time written as text for binding, with the word it was written
// from: rows of a batch often share their dates, which are then not written again.
struct Stamp {
    // The int64 word last formatted, compared with the next cell's so the same date is not written
    // twice.
    std::int64_t word = 0;
    FieldType type = FieldType::Unknown; // Unknown: nothing written yet
    int length = 0;
    // The formatted text goes here and its size into length, so binding needs no terminator.
    char text[32];
};

// The engine's message comes first, the SQL on the next line.
[[noreturn]] void throwSqlite(sqlite3* db, const QString& sql) {
    throw DataError(QStringLiteral("%1\n%2").arg(QString::fromUtf8(sqlite3_errmsg(db)), sql));
}

// Returns the bind call's SQLite result code instead of throwing; callers turn a code other than
// SQLITE_OK into a DataError. SQLITE_TRANSIENT makes SQLite copy the temporary UTF-8 buffers,
// which die at the end of each statement here.
int bindSqliteValue(sqlite3_stmt* st, int idx, const QVariant& v) {
    // Null and invalid QVariants both become SQL NULL.
    if (v.isNull() || !v.isValid()) return sqlite3_bind_null(st, idx);
    switch (v.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // Bool and every integer width go in as int64.
        return sqlite3_bind_int64(st, idx, v.toLongLong());
    case QMetaType::Double:
    case QMetaType::Float:
        return sqlite3_bind_double(st, idx, v.toDouble());
    case QMetaType::QByteArray: {
        const QByteArray b = v.toByteArray();
        return sqlite3_bind_blob64(st, idx, b.constData(), sqlite3_uint64(b.size()),
                                   SQLITE_TRANSIENT);
    }
    case QMetaType::QDate:
        return sqlite3_bind_text(st, idx, v.toDate().toString(Qt::ISODate).toUtf8(), -1,
                                 SQLITE_TRANSIENT);
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Milliseconds are written only when nonzero: 12:30:05.250 is bound with ".250",
        // 12:30:05.000 without a fraction.
        const QString f = dt.time().msec() ? "yyyy-MM-dd HH:mm:ss.zzz" : "yyyy-MM-dd HH:mm:ss";
        return sqlite3_bind_text(st, idx, dt.toString(f).toUtf8(), -1, SQLITE_TRANSIENT);
    }
    case QMetaType::QTime:
        return sqlite3_bind_text(st, idx, v.toTime().toString("HH:mm:ss").toUtf8(), -1,
                                 SQLITE_TRANSIENT);
    // Any other type, QString among them, is bound as its string form in UTF-8 with an explicit
    // byte length.
    default: {
        const QByteArray t = v.toString().toUtf8();
        return sqlite3_bind_text64(st, idx, t.constData(), sqlite3_uint64(t.size()),
                                   SQLITE_TRANSIENT, SQLITE_UTF8);
    }
    }
}

void requireParameterCount(int want, qsizetype given, const QString& sql) {
    // Too few and too many values are both refused before any binding, so no parameter is left
    // unbound.
    if (want != given)
        throw DataError(
            QStringLiteral("語句需要 %1 個參數值，卻給了 %2 個：請檢查畫面定義中的 SQL。\n%3")
                .arg(want)
                .arg(given)
                .arg(sql));
}

void bindSqlite(sqlite3* db, sqlite3_stmt* st, const QString& sql, const QVariantList& values) {
    requireParameterCount(sqlite3_bind_parameter_count(st), values.size(), sql);
    // SQLite numbers parameters from 1, so value i goes to index i + 1.
    for (int i = 0; i < values.size(); ++i)
        if (bindSqliteValue(st, i + 1, values[i]) != SQLITE_OK) throwSqlite(db, sql);
}

// Binds one cell of a store as it is stored: no QVariant on the way for
// numbers, texts and dates. A date or time is bound as text written into
// stamp, which must last until the statement has run.
int bindSqliteCell(sqlite3_stmt* st, int idx, const StoreCell& cell, Stamp& stamp) {
    const RecordStore& store = *cell.store;
    const std::size_t row = cell.row;
    const int c = cell.col;
    // Null is tested first, then a text the store keeps exactly, bound as is with SQLITE_STATIC,
    // so that string must not change until the statement has run.
    if (store.isNull(row, c)) return sqlite3_bind_null(st, idx);
    if (const std::string* exact = store.exactText(row, c))
        return sqlite3_bind_text64(st, idx, exact->data(), exact->size(), SQLITE_STATIC,
                                   SQLITE_UTF8);
    switch (store.columnKind(c)) {
    case RecordStore::Kind::Int: {
        const std::int64_t v = store.intAt(row, c);
        const FieldType t = store.columnType(c);
        // Date, time and date-time columns are stored as int64 words and written as text by
        // timecode::format; the stamp keeps the last text, so rows sharing a date format it once.
        if (t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time) {
            if (stamp.type != t || stamp.word != v) {
                stamp.length = timecode::format(t, v, stamp.text, sizeof stamp.text);
                stamp.type = t;
                stamp.word = v;
            }
            // SQLITE_STATIC reads the stamp's own buffer at step time, which is why every
            // parameter index has its own stamp.
            return sqlite3_bind_text(st, idx, stamp.text, stamp.length, SQLITE_STATIC);
        }
        return sqlite3_bind_int64(st, idx, v);
    }
    case RecordStore::Kind::Double:
        return sqlite3_bind_double(st, idx, store.doubleAt(row, c));
    case RecordStore::Kind::Text: {
        // The store does not move while the statement runs.
        const std::string_view t = store.textAt(row, c);
        return sqlite3_bind_text64(st, idx, t.data(), t.size(), SQLITE_STATIC, SQLITE_UTF8);
    }
    // Other kinds go through a QVariant and the general binder, which copies.
    default:
        return bindSqliteValue(st, idx, store.value(row, c));
    }
}

// The current row's values into a row the store holds already, each kept
// as the engine holds it, as a cursor appends them.
void putSqliteRow(sqlite3_stmt* st, const RowTarget& back) {
    RecordStore& store = *back.store;
    // Only as many values as both the target and the statement provide are written; back.cols maps
    // result column i to a store column.
    const int n = std::min(int(back.count), sqlite3_column_count(st));
    for (int i = 0; i < n; ++i) {
        const int c = back.cols[i];
        // Each value is stored by the type the engine reports for this row, not by the column's
        // declared type.
        switch (sqlite3_column_type(st, i)) {
        case SQLITE_INTEGER:
            store.setInt(back.row, c, sqlite3_column_int64(st, i));
            break;
        case SQLITE_FLOAT:
            store.setDouble(back.row, c, sqlite3_column_double(st, i));
            break;
        case SQLITE_TEXT: {
            const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            store.setTextAsRead(back.row, c, t, std::size_t(sqlite3_column_bytes(st, i)));
            break;
        }
        case SQLITE_BLOB: {
            const void* b = sqlite3_column_blob(st, i);
            store.setBlobAsRead(back.row, c, b, std::size_t(sqlite3_column_bytes(st, i)));
            break;
        }
        default:
            store.setNull(back.row, c);
            break;
        }
    }
}

// Prepares exactly one statement: spaces, line breaks, tabs and semicolons may follow it, anything
// else is refused after the first statement is finalized. "update t set a=1; " passes, "update t
// set a=1; delete from t" throws.
sqlite3_stmt* prepareOnly(sqlite3* db, const QString& sql) {
    const QByteArray text = sql.toUtf8();
    sqlite3_stmt* st = nullptr;
    const char* tail = nullptr;
    if (sqlite3_prepare_v2(db, text.constData(), int(text.size()), &st, &tail) != SQLITE_OK)
        throwSqlite(db, sql);
    // SQL holding only whitespace or comments prepares without error but yields a null statement.
    if (!st) throw DataError("語句是空的：請檢查畫面定義中的 SQL。");
    while (tail && *tail &&
           (*tail == ' ' || *tail == '\n' || *tail == '\r' || *tail == '\t' || *tail == ';'))
        ++tail;
    if (tail && *tail) {
        sqlite3_finalize(st);
        throw DataError(QStringLiteral("一次只能執行一條語句：請把 SQL 分成幾條。\n%1").arg(sql));
    }
    return st;
}

sqlite3_stmt* prepareSqlite(sqlite3* db, const QString& sql, const QVariantList& values) {
    sqlite3_stmt* st = prepareOnly(db, sql);
    // On a binding error the statement is finalized before rethrowing, so the caller owns it only
    // on success.
    try {
        bindSqlite(db, st, sql, values);
    } catch (...) {
        sqlite3_finalize(st);
        throw;
    }
    return st;
}

// Lazy cursor over one prepared statement, which it owns and finalizes when the rows run out, on
// an error, or in the destructor. hasRow_ means the statement sits on a row not yet copied into a
// store.
class SqliteCursor : public Cursor {
public:
    SqliteCursor(sqlite3* db, sqlite3_stmt* st, QString sql)
        : db_(db), st_(st), sql_(std::move(sql)) {
        // The columns are read after the first step: a table another
        // connection changed is only seen there, where the engine prepares
        // the statement again, and may then have other columns.
        const int rc = sqlite3_step(st_);
        const int n = sqlite3_column_count(st_);
        for (int i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(sqlite3_column_name(st_, i));
            c.type =
                fieldTypeFromDeclared(QString::fromUtf8(sqlite3_column_decltype(st_, i)), &c.size);
            c.baseTable = QString::fromUtf8(sqlite3_column_table_name(st_, i));
            c.baseColumn = QString::fromUtf8(sqlite3_column_origin_name(st_, i));
            cols_.push_back(c);
        }
        // stepped finalizes the statement before throwing, so a failing first step leaks nothing
        // although the destructor does not run. A query without rows leaves hasRow_ false.
        stepped(rc);
        // Computed columns have no declared type: take the first row's.
        for (int i = 0; i < n; ++i) {
            // Only columns with no declared type, and only when a first row exists; a NULL in that
            // row leaves the type Unknown. "select count(*)" thus becomes Integer.
            if (cols_[i].type != FieldType::Unknown || !hasRow_) continue;
            switch (sqlite3_column_type(st_, i)) {
            case SQLITE_INTEGER:
                cols_[i].type = FieldType::Integer;
                break;
            case SQLITE_FLOAT:
                cols_[i].type = FieldType::Float;
                break;
            case SQLITE_TEXT:
                cols_[i].type = FieldType::String;
                break;
            case SQLITE_BLOB:
                cols_[i].type = FieldType::Blob;
                break;
            default:
                break;
            }
        }
    }
    ~SqliteCursor() override {
        if (st_) sqlite3_finalize(st_);
    }

    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    bool lazy() const override { return true; }

    // Copies up to maxRows rows (negative means all, zero copies none) into store, ending each
    // with endRow, and returns whether rows remain.
    bool fetch(RecordStore& store, qint64 maxRows) override {
        const int n = int(cols_.size());
        qint64 done = 0;
        while (hasRow_ && (maxRows < 0 || done < maxRows)) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st_, c)) {
                case SQLITE_INTEGER:
                    store.appendInt(c, sqlite3_column_int64(st_, c));
                    break;
                case SQLITE_FLOAT:
                    store.appendDouble(c, sqlite3_column_double(st_, c));
                    break;
                case SQLITE_TEXT: {
                    const auto* t = reinterpret_cast<const char*>(sqlite3_column_text(st_, c));
                    store.appendText(c, t, std::size_t(sqlite3_column_bytes(st_, c)));
                    break;
                }
                case SQLITE_BLOB: {
                    const void* b = sqlite3_column_blob(st_, c);
                    store.appendBlob(c, b, std::size_t(sqlite3_column_bytes(st_, c)));
                    break;
                }
                default:
                    store.appendNull(c);
                    break;
                }
            }
            store.endRow();
            ++done;
            // Stepping after the copy keeps hasRow_ on the next uncopied row; past the last row
            // the statement is finalized.
            step();
        }
        return hasRow_;
    }

private:
    void step() { stepped(sqlite3_step(st_)); }

    // Any code other than a row or done becomes a DataError with the SQL, after the statement has
    // been finalized.
    void stepped(int rc) {
        if (rc == SQLITE_ROW) {
            hasRow_ = true;
            return;
        }
        hasRow_ = false;
        sqlite3_finalize(st_);
        st_ = nullptr;
        if (rc != SQLITE_DONE) throwSqlite(db_, sql_);
    }

    sqlite3* db_;
    sqlite3_stmt* st_;
    QString sql_;
    std::vector<ColumnInfo> cols_;
    bool hasRow_ = false;
};

// Owns the statements in cache_ but never closes db_, which comes from the Qt driver.
class SqliteBackend : public Backend {
public:
    explicit SqliteBackend(sqlite3* db) : db_(db) {}
    ~SqliteBackend() override {
        for (auto& [sql, st] : cache_)
            sqlite3_finalize(st);
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& values) override {
        sqlite3_stmt* st = prepareSqlite(db_, sql, values);
        // A statement without result columns is still run once and then refused with
        // NoResultSetError; an engine error during that run is reported instead.
        if (sqlite3_column_count(st) == 0) {
            const int rc = sqlite3_step(st);
            sqlite3_finalize(st);
            if (rc != SQLITE_DONE && rc != SQLITE_ROW) throwSqlite(db_, sql);
            throw NoResultSetError(
                QStringLiteral("語句已執行，但沒有傳回資料：請檢查畫面定義中的 SQL。\n%1")
                    .arg(sql));
        }
        return std::make_unique<SqliteCursor>(db_, st, sql);
    }

    // Commands are prepared once and kept: a batch runs the same few
    // statements for every row.
    sqlite3_stmt* cached(const QString& sql) {
        // The same text object again (a batch's rows): no lookup needed, and
        // no reset, since run() leaves every statement it ran reset.
        if (lastStatement_ && sql.constData() == lastSql_.constData() &&
            sql.size() == lastSql_.size())
            return lastStatement_;
        // The fast path compares data pointers and size, so the batch's own QString object hits;
        // equal text in another buffer takes this lookup.
        sqlite3_stmt* st = lookup(sql);
        lastSql_ = sql;
        lastStatement_ = st;
        return st;
    }

    sqlite3_stmt* lookup(const QString& sql) {
        const auto it = cache_.find(sql);
        if (it != cache_.end()) {
            // Every run binds all parameters, so old bindings need no clearing.
            sqlite3_reset(it->second);
            return it->second;
        }
        sqlite3_stmt* st = prepareOnly(db_, sql);
        // When 64 statements are kept, all are finalized and dropped together before the new one
        // goes in; lastStatement_ is cleared since it may point at one of them.
        if (cache_.size() >= kCacheSize) {
            for (auto& [s, old] : cache_)
                sqlite3_finalize(old);
            cache_.clear();
            lastStatement_ = nullptr;
        }
        cache_.emplace(sql, st);
        return st;
    }

    // Steps to the end; with a target only the first returned row is written back, later rows are
    // stepped over. The statement is reset on success and on failure, so the next cached() hit can
    // bind at once; the message is read before that reset.
    qint64 run(sqlite3_stmt* st, const QString& sql, const RowTarget* back = nullptr) {
        int rc;
        bool first = true;
        while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
            if (back && first) putSqliteRow(st, *back);
            first = false;
        }
        if (rc != SQLITE_DONE) {
            const QString why = QString::fromUtf8(sqlite3_errmsg(db_));
            sqlite3_reset(st);
            throw DataError(QStringLiteral("%1\n%2").arg(why, sql));
        }
        sqlite3_reset(st);
        // Rows changed by this statement, as the engine counts them.
        return sqlite3_changes64(db_);
    }

    qint64 execute(const QString& sql, const QVariantList& values) override {
        sqlite3_stmt* st = cached(sql);
        bindSqlite(db_, st, sql, values);
        return run(st, sql);
    }

    qint64 executeCells(const QString& sql, const StoreCell* cells, std::size_t count,
                        const RowTarget* back) override {
        sqlite3_stmt* st = cached(sql);
        requireParameterCount(sqlite3_bind_parameter_count(st), qsizetype(count), sql);
        // Dates are written where they outlast the run: the engine need not
        // copy them. Every run binds all its parameters again, so no later
        // run reads a room that has moved.
        if (stamps_.size() < count) stamps_.resize(count);
        for (std::size_t i = 0; i < count; ++i)
            if (bindSqliteCell(st, int(i) + 1, cells[i], stamps_[i]) != SQLITE_OK)
                throwSqlite(db_, sql);
        return run(st, sql, back);
    }

    QVariant lastInsertId() override { return qlonglong(sqlite3_last_insert_rowid(db_)); }
    // Transaction commands go through execute, so they are cached statements too.
    void begin() override { execute("begin", {}); }
    void commit() override { execute("commit", {}); }
    void rollback() override {
        // Nothing is left to roll back when the engine ended the transaction.
        if (!engineInTransaction()) return;
        execute("rollback", {});
    }
    // Autocommit off means the engine has a transaction open.
    bool engineInTransaction() const override { return sqlite3_get_autocommit(db_) == 0; }

private:
    static constexpr std::size_t kCacheSize = 64;
    sqlite3* db_;
    std::unordered_map<QString, sqlite3_stmt*> cache_;
    QString lastSql_;
    sqlite3_stmt* lastStatement_ = nullptr;
    std::vector<Stamp> stamps_; // by parameter
};

// ---------------------------------------------------------------- Qt drivers

FieldType fieldTypeFromMeta(const QSqlField& f, int* size, bool postgres) {
    *size = 0;
    // Types come from the driver's QMetaType, not a declaration. A QString with a length from 1 to
    // 1048576 characters is a sized String; any other length is Memo, except on PostgreSQL, where
    // it is String.
    switch (f.metaType().id()) {
    case QMetaType::Bool:
        return FieldType::Boolean;
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return FieldType::Integer;
    case QMetaType::Double:
    case QMetaType::Float:
        return FieldType::Float;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QTime:
        return FieldType::Time;
    case QMetaType::QDateTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::QString:
        if (f.length() > 0 && f.length() < 1 << 20) {
            *size = int(f.length());
            return FieldType::String;
        }
        // PostgreSQL's text and varchar without a length are names and codes.
        if (postgres) return FieldType::String;
        return FieldType::Memo;
    default:
        return FieldType::Unknown;
    }
}

// The database's own text is preferred; the driver's text is used only when that is empty.
[[noreturn]] void throwQuery(const QSqlQuery& q, const QString& sql) {
    QString msg = q.lastError().databaseText();
    if (msg.isEmpty()) msg = q.lastError().text();
    throw DataError(QStringLiteral("%1\n%2").arg(msg.trimmed(), sql));
}

struct PgTableCache {
    QHash<quint32, QString> tables;
    // The oid fills the high bits and the attribute number the low 16: oid 5, attnum 3 gives
    // 327683.
    QHash<quint64, QString> columns; // oid << 16 | attnum
};

// PostgreSQL types whose text the driver would round: numeric past a
// double's digits, microseconds of timestamp and time. Read as text.
bool pgExactType(int oid) {
    return oid == 1700 || oid == 1114 || oid == 1083 || oid == 1082;
}

// Reads through a forward-only QSqlQuery, so lazy() is false. On PostgreSQL, columns of the listed
// exact types are copied as the server's text straight from the PGresult, and each column's source
// table oid and attribute number are kept for completeColumnInfo.
class QtSqlCursor : public Cursor {
public:
    QtSqlCursor(QSqlQuery q, bool postgres, PgTableCache* cache, QSqlDatabase db)
        : q_(std::move(q)), cache_(cache), db_(std::move(db)) {
        const QSqlRecord rec = q_.record();
        for (int i = 0; i < rec.count(); ++i) {
            ColumnInfo c;
            c.name = rec.fieldName(i);
            c.type = fieldTypeFromMeta(rec.field(i), &c.size, postgres);
            cols_.push_back(c);
            // Indices are pushed in ascending order, which fetch relies on to walk them with one
            // counter.
            if (postgres && pgExactType(rec.field(i).typeID())) exactColumns_.push_back(i);
        }
        if (postgres) {
            const QVariant h = q_.result()->handle();
            // The handle's type name is checked before the cast; any other type keeps no table
            // references, and completeColumnInfo then does nothing.
            if (h.isValid() && (qstrcmp(h.typeName(), "PGresult*") == 0 ||
                                qstrcmp(h.typeName(), "pg_result*") == 0)) {
                PGresult* res = *static_cast<PGresult* const*>(h.constData());
                if (res) {
                    for (int i = 0; i < rec.count(); ++i) {
                        const Oid oid = PQftable(res, i);
                        const int att = PQftablecol(res, i);
                        // InvalidOid, a column with no source table, is stored as 0, which
                        // completeColumnInfo skips.
                        tableRefs_.push_back({quint32(oid == InvalidOid ? 0 : oid), att});
                    }
                }
            }
        }
    }

    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    bool lazy() const override { return false; }

    bool fetch(RecordStore& store, qint64 maxRows) override {
        const int n = int(cols_.size());
        qint64 done = 0;
        while ((maxRows < 0 || done < maxRows)) {
            // At the end of the rows a driver error is raised with the query's text; otherwise the
            // query is finished and false reports that nothing remains.
            if (!q_.next()) {
                if (q_.lastError().isValid()) throwQuery(q_, q_.lastQuery());
                q_.finish();
                return false;
            }
            const std::size_t row = store.appendRow();
            PGresult* res = exactColumns_.empty() ? nullptr : currentResult();
            // The row's index within the current result; it falls back to 0 when the position lies
            // past the result's rows, as with a result of one row at a time.
            const int at = res && q_.at() < PQntuples(res) ? q_.at() : 0;
            std::size_t next = 0;
            for (int c = 0; c < n; ++c) {
                if (res && next < exactColumns_.size() && exactColumns_[next] == c) {
                    ++next;
                    // A null exact value leaves the cell as appendRow created it.
                    if (!PQgetisnull(res, at, c))
                        store.setTextAsRead(row, c, PQgetvalue(res, at, c),
                                            std::size_t(PQgetlength(res, at, c)));
                    continue;
                }
                store.setValue(row, c, q_.value(c));
            }
            ++done;
        }
        return true;
    }

    // Each referenced table is looked up once per backend: one catalog query loads its name and
    // all its column names into the shared cache, so later columns and later queries on that table
    // need no query. A failed lookup skips the column and is tried again next time.
    void completeColumnInfo(std::vector<ColumnInfo>& cols) override {
        if (tableRefs_.empty() || !cache_) return;
        for (std::size_t i = 0; i < tableRefs_.size() && i < cols.size(); ++i) {
            const auto [oid, att] = tableRefs_[i];
            if (!oid || att <= 0) continue;
            if (!cache_->tables.contains(oid)) {
                QSqlQuery q(db_);
                q.prepare("select c.relname, a.attnum, a.attname from pg_class c join "
                          "pg_attribute a on a.attrelid = c.oid where c.oid = ? and a.attnum > 0");
                q.addBindValue(qlonglong(oid));
                if (!q.exec()) continue;
                QString name;
                while (q.next()) {
                    name = q.value(0).toString();
                    cache_->columns.insert(quint64(oid) << 16 | q.value(1).toUInt(),
                                           q.value(2).toString());
                }
                // An oid that returned no rows is cached with an empty name, so it is not asked
                // for again.
                cache_->tables.insert(oid, name);
            }
            cols[i].baseTable = cache_->tables.value(oid);
            cols[i].baseColumn = cache_->columns.value(quint64(oid) << 16 | quint32(att));
        }
    }

private:
    // The driver's result for the current row (one a row when it reads row by row).
    PGresult* currentResult() const {
        const QVariant h = q_.result()->handle();
        if (!h.isValid() ||
            (qstrcmp(h.typeName(), "PGresult*") != 0 && qstrcmp(h.typeName(), "pg_result*") != 0))
            return nullptr;
        PGresult* res = *static_cast<PGresult* const*>(h.constData());
        // Used only when the result has rows and the query's column count, so column c means the
        // same column in both.
        return res && PQntuples(res) > 0 && PQnfields(res) == int(cols_.size()) ? res : nullptr;
    }

    QSqlQuery q_;
    std::vector<int> exactColumns_;
    PgTableCache* cache_;
    QSqlDatabase db_;
    std::vector<ColumnInfo> cols_;
    std::vector<std::pair<quint32, int>> tableRefs_;
};

// Dates and times go to the server as zone-less text: the driver would
// send a date-time as UTC, which a server in another zone shifts.
QVariant wallClock(const QVariant& v) {
    if (v.isNull()) return v;
    switch (v.typeId()) {
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        // Milliseconds are always written as three digits, even when zero.
        return dt.date().toString(Qt::ISODate) + ' ' + dt.time().toString("HH:mm:ss.zzz");
    }
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::QTime:
        return v.toTime().toString("HH:mm:ss.zzz");
    default:
        return v;
    }
}

class QtSqlBackend : public Backend {
public:
    QtSqlBackend(QSqlDatabase& db, bool postgres) : db_(db), postgres_(postgres) {}

    // Each call uses a new forward-only QSqlQuery; values bind by position, and on PostgreSQL
    // dates and times pass through wallClock first.
    QSqlQuery run(const QString& sql, const QVariantList& values) {
        QSqlQuery q(db_);
        q.setForwardOnly(true);
        // Without values the SQL is executed directly, with no prepare step.
        if (values.isEmpty()) {
            if (!q.exec(sql)) throwQuery(q, sql);
            return q;
        }
        if (!q.prepare(sql)) throwQuery(q, sql);
        for (const QVariant& v : values)
            q.addBindValue(postgres_ ? wallClock(v) : v);
        if (!q.exec()) throwQuery(q, sql);
        return q;
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& values) override {
        QSqlQuery q = run(sql, values);
        // A command given to query has already run by the time it is refused here.
        if (!q.isSelect())
            throw NoResultSetError(
                QStringLiteral("語句已執行，但沒有傳回資料：請檢查畫面定義中的 SQL。\n%1")
                    .arg(sql));
        return std::make_unique<QtSqlCursor>(std::move(q), postgres_,
                                             postgres_ ? &pgCache_ : nullptr, db_);
    }

    qint64 execute(const QString& sql, const QVariantList& values) override {
        QSqlQuery q = run(sql, values);
        return q.numRowsAffected();
    }

    QVariant lastInsertId() override {
        // PostgreSQL's lastval() gives the session's last sequence value; other engines are asked
        // for scope_identity(). No returned row gives an invalid QVariant.
        if (postgres_) {
            QSqlQuery q = run("select lastval()", {});
            return q.next() ? q.value(0) : QVariant();
        }
        QSqlQuery q = run("select scope_identity()", {});
        return q.next() ? q.value(0) : QVariant();
    }

    // Transactions use QSqlDatabase's own calls, and a refusal from any of them becomes a
    // DataError with the driver's text.
    void begin() override {
        if (!db_.transaction()) throw DataError(db_.lastError().text());
    }
    void commit() override {
        if (!db_.commit()) throw DataError(db_.lastError().text());
    }
    void rollback() override {
        if (!db_.rollback()) throw DataError(db_.lastError().text());
    }

private:
    QSqlDatabase db_;
    bool postgres_;
    PgTableCache pgCache_;
};

} // namespace

// Reuses the connection Qt's SQLite driver opened: the handle must be typed "sqlite3*" and
// non-null, or DataError is thrown. The backend does not own it, so the QSqlDatabase must stay
// open while the backend is in use.
std::unique_ptr<Backend> Backend::createSqlite(QSqlDatabase& db) {
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || qstrcmp(h.typeName(), "sqlite3*") != 0)
        throw DataError("SQLite 驅動程式沒有提供連線：請重新啟動程式。");
    sqlite3* handle = *static_cast<sqlite3* const*>(h.constData());
    if (!handle) throw DataError("SQLite 資料庫沒有開啟：請重新啟動程式。");
    return std::make_unique<SqliteBackend>(handle);
}

std::unique_ptr<Backend> Backend::createQtSql(QSqlDatabase& db, bool postgres) {
    // With a usable PGconn the backend from createPgBackend is returned; a missing, differently
    // typed or null handle falls back to the Qt driver backend.
    if (postgres) {
        const QVariant h = db.driver()->handle();
        if (h.isValid() &&
            (qstrcmp(h.typeName(), "PGconn*") == 0 || qstrcmp(h.typeName(), "pg_conn*") == 0)) {
            if (PGconn* conn = *static_cast<PGconn* const*>(h.constData()))
                return createPgBackend(conn);
        }
    }
    return std::make_unique<QtSqlBackend>(db, postgres);
}

} // namespace kelu::data
