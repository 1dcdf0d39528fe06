#include "platform/data/PgBackend.h"

#include "platform/data/DataError.h"
#include "platform/data/PgParams.h"
#include "platform/data/PgResultReader.h"
#include "platform/data/RecordStore.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QSet>
#include <charconv>
#include <chrono>
#include <deque>
#include <exception>
#include <libpq-fe.h>
#include <poll.h>
#include <thread>
#include <unordered_map>

namespace kelu::data {

QString pgPlaceholders(const QString& sql, int* count) {
    QString out;
    out.reserve(sql.size() + 8);
    int n = 0;
    const qsizetype len = sql.size();
    for (qsizetype i = 0; i < len; ++i) {
        const QChar ch = sql[i];
        if (ch == '\'' || ch == '"') {
            const qsizetype end = sql.indexOf(ch, i + 1);
            const qsizetype stop = end < 0 ? len : end + 1;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == '-' && i + 1 < len && sql[i + 1] == '-') {
            const qsizetype end = sql.indexOf('\n', i);
            const qsizetype stop = end < 0 ? len : end;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == '/' && i + 1 < len && sql[i + 1] == '*') {
            const qsizetype end = sql.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? len : end + 2;
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == '$' && i + 1 < len && (sql[i + 1] == '$' || sql[i + 1].isLetter())) {
            // A dollar-quoted body: $$ ... $$ or $tag$ ... $tag$.
            const qsizetype close = sql.indexOf('$', i + 1);
            if (close < 0) {
                out += ch;
                continue;
            }
            const QString tag = sql.mid(i, close - i + 1);
            const qsizetype end = sql.indexOf(tag, close + 1);
            const qsizetype stop = end < 0 ? len : end + tag.size();
            out += QStringView(sql).mid(i, stop - i);
            i = stop - 1;
        } else if (ch == '?') {
            out += '$' + QString::number(++n);
        } else {
            out += ch;
        }
    }
    if (count) *count = n;
    return out;
}

namespace {

QString pgMessage(PGconn* conn, const PGresult* res) {
    const char* m = res ? PQresultErrorMessage(res) : nullptr;
    if (!m || !*m) m = PQerrorMessage(conn);
    return QString::fromUtf8(m).trimmed();
}

struct Prepared {
    std::string name;
};

class PgBackend;

class PgCursor : public Cursor {
public:
    PgCursor(PgBackend* owner, PGconn* conn, std::vector<ColumnInfo> cols,
             std::vector<PgColumnReader> readers, QString sql)
        : owner_(owner), conn_(conn), cols_(std::move(cols)), readers_(std::move(readers)),
          sql_(std::move(sql)) {}
    ~PgCursor() override;

    const std::vector<ColumnInfo>& columns() const override { return cols_; }
    bool lazy() const override { return true; }
    bool fetch(RecordStore& store, qint64 maxRows) override;

    // Takes every row still on the wire so the connection can run something
    // else; fetch() then serves them from memory.
    void drain();
    void detach() { owner_ = nullptr; }

private:
    PGresult* next();
    void finish();

    PgBackend* owner_;
    PGconn* conn_;
    std::vector<ColumnInfo> cols_;
    std::vector<PgColumnReader> readers_;
    QString sql_;
    std::deque<PGresult*> buffered_;
    bool onWire_ = true;
    QString error_;
};

class PgBackend : public Backend {
public:
    explicit PgBackend(PGconn* conn) : conn_(conn) {}
    ~PgBackend() override {
        if (active_) {
            active_->drain();
            active_->detach();
        }
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& values) override {
        settle();
        // Unnamed, described afresh each time: a table changed meanwhile (by
        // anyone) cannot leave a stale row layout behind.
        int count = 0;
        const QByteArray text = pgPlaceholders(sql, &count).toUtf8();
        if (count != values.size())
            throw DataError(
                QStringLiteral("語句需要 %1 個參數值，卻給了 %2 個：請檢查畫面定義中的 SQL。\n%3")
                    .arg(count)
                    .arg(values.size())
                    .arg(sql));
        prepareUnnamed(text, sql);
        PGresult* d = PQdescribePrepared(conn_, "");
        if (PQresultStatus(d) != PGRES_COMMAND_OK) {
            const QString why = pgMessage(conn_, d);
            PQclear(d);
            throw DataError(QStringLiteral("%1\n%2").arg(why, sql));
        }
        bool lookedUp = false;
        std::vector<ColumnInfo> columns = describe(d, &lookedUp);
        std::vector<PgColumnReader> readers;
        for (int i = 0; i < PQnfields(d); ++i)
            readers.push_back(PgColumnReader::forType(PQftype(d, i)));
        PQclear(d);
        // Looking names up ran a statement of its own in the unnamed one's place.
        if (lookedUp) prepareUnnamed(text, sql);
        params_.clear();
        for (const QVariant& v : values)
            params_.add(v);
        if (columns.empty()) {
            finishCommand(PQexecPrepared(conn_, "", params_.count(), params_.values(),
                                         params_.lengths(), params_.formats(), 0),
                          sql);
            throw NoResultSetError(
                QStringLiteral("語句已執行，但沒有傳回資料：請檢查畫面定義中的 SQL。\n%1")
                    .arg(sql));
        }
        if (!PQsendQueryPrepared(conn_, "", params_.count(), params_.values(), params_.lengths(),
                                 params_.formats(), 0))
            throw DataError(QStringLiteral("%1\n%2").arg(pgMessage(conn_, nullptr), sql));
        PQsetSingleRowMode(conn_);
        auto cursor =
            std::make_unique<PgCursor>(this, conn_, std::move(columns), std::move(readers), sql);
        active_ = cursor.get();
        return cursor;
    }

    qint64 execute(const QString& sql, const QVariantList& values) override {
        settle();
        if (values.isEmpty()) return simple(sql);
        Prepared& p = prepare(sql, values.size());
        params_.clear();
        for (const QVariant& v : values)
            params_.add(v);
        return run(p, sql);
    }

    qint64 executeCells(const QString& sql, const StoreCell* cells, std::size_t count) override {
        settle();
        Prepared& p = prepare(sql, qsizetype(count));
        bindCells(cells, count);
        return run(p, sql);
    }

    // The statements go out in pipelines of up to kPipeline, each answered
    // as a whole: a save costs a round trip per pipeline rather than per row.
    // Every statement still has its own result, checked in order; after a
    // failure the server skips the rest of the pipeline, and no further one
    // is sent.
    void executeBatch(const std::vector<BatchStatement>& statements,
                      const std::vector<StoreCell>& cells, const BatchCheck& check) override {
        settle();
        std::size_t next = 0;
        while (next < statements.size()) {
            // Statements not yet prepared are prepared before the pipeline
            // starts, which allows no synchronous call inside it.
            std::size_t end = next;
            while (end < statements.size() && end - next < kPipeline) {
                const BatchStatement& s = statements[end];
                if (!isPrepared(*s.sql)) {
                    if (end > next) break;
                    prepare(*s.sql, qsizetype(s.cellCount));
                }
                ++end;
            }
            pipeline(statements, cells, next, end, check);
            next = end;
        }
    }

    QVariant lastInsertId() override {
        settle();
        PGresult* res = PQexec(conn_, "select lastval()");
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1;
        const QString why = ok ? QString() : pgMessage(conn_, res);
        const qlonglong id = ok ? QByteArray(PQgetvalue(res, 0, 0)).toLongLong() : 0;
        PQclear(res);
        if (!ok) throw DataError(why);
        return id;
    }
    void begin() override {
        settle();
        // The transaction's id comes with the begin, in the same round trip:
        // should the answer to its commit be lost, a new connection can ask
        // the server what became of it.
        PGresult* res = PQexec(conn_, "begin; select txid_current()");
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1;
        const QString why = ok ? QString() : pgMessage(conn_, res);
        txid_ = ok ? QByteArray(PQgetvalue(res, 0, 0)).toLongLong() : 0;
        PQclear(res);
        if (!ok) {
            if (engineInTransaction()) PQclear(PQexec(conn_, "rollback"));
            throw DataError(why);
        }
        inTransaction_ = true;
    }
    QVariant transactionToken() const override {
        if (!inTransaction_ || txid_ <= 0) return {};
        return QVariantList{txid_, PQbackendPID(conn_)};
    }
    Outcome transactionOutcome(const QVariant& token) override {
        settle();
        const QVariantList t = token.toList();
        if (t.size() != 2) return Outcome::Unknown;
        const std::string txid = std::to_string(t[0].toLongLong());
        const std::string pid = std::to_string(t[1].toInt());
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        for (bool ended = false;;) {
            const QString status = firstValue("select txid_status($1::bigint)", {txid});
            if (status == QLatin1String("committed")) return Outcome::Committed;
            if (status == QLatin1String("aborted")) return Outcome::Aborted;
            // Null: too old to tell.
            if (status != QLatin1String("in progress")) return Outcome::Unknown;
            // The old session still holds it, its server not yet aware of the
            // break: ending that session settles it one way or the other.
            if (!ended) {
                ended = true;
                try {
                    firstValue("select pg_terminate_backend(pid) from pg_stat_activity where pid = "
                               "$1::int and backend_xid::text::bigint = $2::bigint % 4294967296",
                               {pid, txid});
                } catch (const DataError&) {
                    // Not ours to end: it may still settle while we wait.
                }
            }
            if (std::chrono::steady_clock::now() >= until) return Outcome::Unknown;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    bool inTransaction() const { return inTransaction_; }
    void commit() override {
        // A failed transaction answers "commit" with a rollback, not an error.
        settle();
        inTransaction_ = false;
        PGresult* res = PQexec(conn_, "commit");
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        const bool rolledBack = ok && qstrcmp(PQcmdStatus(res), "ROLLBACK") == 0;
        const QString why = pgMessage(conn_, res);
        PQclear(res);
        if (!ok) throw DataError(why);
        if (rolledBack)
            throw DataError("交易中有語句失敗，資料庫已經復原了這筆交易，其中的資料都沒有保存。");
    }
    void rollback() override {
        inTransaction_ = false;
        settle();
        // Nothing is left to roll back when the server has ended the transaction.
        if (!engineInTransaction()) return;
        simple("rollback");
    }
    bool engineInTransaction() const override { return PQtransactionStatus(conn_) != PQTRANS_IDLE; }

    bool dropped() override {
        if (PQstatus(conn_) == CONNECTION_BAD) return true;
        // Rows still on the wire are a result being read, not an end.
        if (active_) return false;
        // A server that ends a connection says so and closes the socket: the
        // closed socket reads as ready, and reading it finds the end. A few
        // reads take the farewell message and then the end.
        for (int read = 0; read < 4; ++read) {
            pollfd fd{PQsocket(conn_), POLLIN, 0};
            if (fd.fd < 0) return true;
            if (::poll(&fd, 1, 0) <= 0) return false;
            if (!PQconsumeInput(conn_) || PQstatus(conn_) == CONNECTION_BAD) return true;
        }
        return false;
    }

    void cursorGone(PgCursor* c) {
        if (active_ == c) active_ = nullptr;
    }

private:
    // The connection runs one thing at a time: an unfinished result is read
    // to its end first.
    void settle() {
        if (active_) {
            PgCursor* c = active_;
            active_ = nullptr;
            c->drain();
        }
    }

    qint64 simple(const QString& sql) {
        settle();
        // A changed table makes prepared statements over it stale.
        const QString head = sql.trimmed().left(6).toLower();
        if (head.startsWith("alter") || head.startsWith("drop") || head.startsWith("create")) {
            forgetPrepared();
            tables_.clear();
            columnNames_.clear();
        }
        PGresult* res = PQexec(conn_, sql.toUtf8().constData());
        return finishCommand(res, sql);
    }

    // The first column of the first row, empty when null or absent.
    QString firstValue(const char* sql, const std::vector<std::string>& values) {
        std::vector<const char*> v;
        for (const std::string& s : values)
            v.push_back(s.c_str());
        PGresult* res =
            PQexecParams(conn_, sql, int(v.size()), nullptr, v.data(), nullptr, nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
        const QString why = ok ? QString() : pgMessage(conn_, res);
        const QString value = ok && PQntuples(res) > 0 && PQnfields(res) > 0
                                  ? QString::fromUtf8(PQgetvalue(res, 0, 0))
                                  : QString();
        PQclear(res);
        if (!ok) throw DataError(why);
        return value;
    }

    qint64 finishCommand(PGresult* res, const QString& sql) {
        const ExecStatusType st = PQresultStatus(res);
        if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK && st != PGRES_EMPTY_QUERY) {
            const QString why = pgMessage(conn_, res);
            PQclear(res);
            throw DataError(QStringLiteral("%1\n%2").arg(why, sql));
        }
        const char* n = PQcmdTuples(res);
        const qint64 count = n && *n ? QByteArray(n).toLongLong() : -1;
        PQclear(res);
        return count;
    }

    void bindCells(const StoreCell* cells, std::size_t count) {
        params_.clear();
        for (std::size_t i = 0; i < count; ++i) {
            const RecordStore& store = *cells[i].store;
            const std::size_t row = cells[i].row;
            const int c = cells[i].col;
            if (store.isNull(row, c)) {
                params_.addNull();
                continue;
            }
            if (const std::string* exact = store.exactText(row, c)) {
                params_.addText(*exact);
                continue;
            }
            const FieldType t = store.columnType(c);
            switch (store.columnKind(c)) {
            case RecordStore::Kind::Int:
                if (t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time)
                    params_.addStamp(t, store.intAt(row, c));
                else if (t == FieldType::Boolean)
                    params_.addText(store.intAt(row, c) ? "true" : "false");
                else
                    params_.addInt(store.intAt(row, c));
                break;
            case RecordStore::Kind::Double:
                params_.addDouble(store.doubleAt(row, c));
                break;
            case RecordStore::Kind::Text:
                params_.addText(store.textAt(row, c));
                break;
            default:
                params_.add(store.value(row, c));
            }
        }
    }

    bool isPrepared(const QString& sql) const {
        return (last_ && sql.constData() == lastSql_.constData() &&
                sql.size() == lastSql_.size()) ||
               prepared_.count(sql);
    }

    // Sends statements [from, to) in one pipeline, all prepared already, and
    // reads every answer up to its end whatever happens, so the connection
    // is usable again afterwards. The first failure, or the first check
    // that throws, is raised once the pipeline is done.
    void pipeline(const std::vector<BatchStatement>& statements,
                  const std::vector<StoreCell>& cells, std::size_t from, std::size_t to,
                  const BatchCheck& check) {
        if (!PQenterPipelineMode(conn_)) throw DataError(pgMessage(conn_, nullptr));
        std::size_t sent = from;
        // A value that cannot be bound stops the sending; it is raised after
        // the answers to what was sent, so the connection leaves pipeline
        // mode and an earlier statement's failure still comes first.
        std::exception_ptr sendFailure;
        for (; sent < to; ++sent) {
            try {
                const BatchStatement& s = statements[sent];
                Prepared& p = prepare(*s.sql, qsizetype(s.cellCount));
                bindCells(cells.data() + s.firstCell, s.cellCount);
                if (!PQsendQueryPrepared(conn_, p.name.c_str(), params_.count(), params_.values(),
                                         params_.lengths(), params_.formats(), 0))
                    throw DataError(pgMessage(conn_, nullptr));
            } catch (...) {
                sendFailure = std::current_exception();
                break;
            }
        }
        std::exception_ptr failure;
        const bool synced = PQpipelineSync(conn_) == 1;
        for (std::size_t i = from; i < sent && synced; ++i) {
            PGresult* res = PQgetResult(conn_);
            if (!res) {
                // The connection broke: nothing more will come.
                if (!failure)
                    failure = std::make_exception_ptr(DataError(pgMessage(conn_, nullptr)));
                break;
            }
            const ExecStatusType st = PQresultStatus(res);
            if (!failure) {
                if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                    const char* n = PQcmdTuples(res);
                    try {
                        check(i, n && *n ? QByteArray(n).toLongLong() : -1);
                    } catch (...) {
                        failure = std::current_exception();
                    }
                } else {
                    failure = std::make_exception_ptr(DataError(
                        QStringLiteral("%1\n%2").arg(pgMessage(conn_, res), *statements[i].sql)));
                }
            }
            PQclear(res);
            // Each statement's results end with a null.
            while (PGresult* extra = PQgetResult(conn_))
                PQclear(extra);
        }
        // Up to the end of the pipeline.
        for (std::size_t nulls = 0; synced && nulls <= to - from + 1;) {
            PGresult* res = PQgetResult(conn_);
            if (!res) {
                if (PQstatus(conn_) != CONNECTION_OK) break;
                ++nulls;
                continue;
            }
            const bool end = PQresultStatus(res) == PGRES_PIPELINE_SYNC;
            PQclear(res);
            if (end) break;
        }
        if (!failure) failure = sendFailure;
        if (!PQexitPipelineMode(conn_) && !failure)
            failure = std::make_exception_ptr(DataError(pgMessage(conn_, nullptr)));
        if (!synced && !failure)
            failure = std::make_exception_ptr(DataError(pgMessage(conn_, nullptr)));
        if (failure) std::rethrow_exception(failure);
    }

    qint64 run(Prepared& p, const QString& sql) {
        PGresult* res = PQexecPrepared(conn_, p.name.c_str(), params_.count(), params_.values(),
                                       params_.lengths(), params_.formats(), 0);
        return finishCommand(res, sql);
    }

    Prepared& prepare(const QString& sql, qsizetype valueCount) {
        // The same text object again (a batch's rows): no hashing.
        if (last_ && sql.constData() == lastSql_.constData() && sql.size() == lastSql_.size())
            return *last_;
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            if (prepared_.size() >= kCacheSize) forgetPrepared();
            int count = 0;
            const QString text = pgPlaceholders(sql, &count);
            if (count != valueCount)
                throw DataError(
                    QStringLiteral(
                        "語句需要 %1 個參數值，卻給了 %2 個：請檢查畫面定義中的 SQL。\n%3")
                        .arg(count)
                        .arg(valueCount)
                        .arg(sql));
            Prepared p;
            p.name = "kelu_" + std::to_string(++counter_);
            PGresult* res = PQprepare(conn_, p.name.c_str(), text.toUtf8().constData(), 0, nullptr);
            const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
            const QString why = ok ? QString() : pgMessage(conn_, res);
            PQclear(res);
            if (!ok) throw DataError(QStringLiteral("%1\n%2").arg(why, sql));
            it = prepared_.emplace(sql, std::move(p)).first;
        }
        lastSql_ = sql;
        last_ = &it->second;
        return it->second;
    }

    void forgetPrepared() {
        for (auto& [sql, p] : prepared_) {
            PQclear(PQexec(conn_, ("deallocate " + p.name).c_str()));
        }
        prepared_.clear();
        last_ = nullptr;
        lastSql_.clear();
    }

    void prepareUnnamed(const QByteArray& text, const QString& sql) {
        PGresult* res = PQprepare(conn_, "", text.constData(), 0, nullptr);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        const QString why = ok ? QString() : pgMessage(conn_, res);
        PQclear(res);
        if (!ok) throw DataError(QStringLiteral("%1\n%2").arg(why, sql));
    }

    // The result's columns with their base tables and columns.
    std::vector<ColumnInfo> describe(const PGresult* d, bool* lookedUp) {
        std::vector<ColumnInfo> columns;
        const int n = PQnfields(d);
        std::vector<Oid> unknown;
        for (int i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(PQfname(d, i));
            c.type = PgColumnReader::fieldType(PQftype(d, i), PQfmod(d, i), &c.size);
            columns.push_back(c);
            const Oid t = PQftable(d, i);
            if (t != InvalidOid && !tables_.contains(t)) unknown.push_back(t);
        }
        if (!unknown.empty()) {
            lookUpTables(unknown);
            *lookedUp = true;
        }
        for (int i = 0; i < n; ++i) {
            const Oid t = PQftable(d, i);
            const int att = PQftablecol(d, i);
            if (t == InvalidOid || att <= 0) continue;
            columns[std::size_t(i)].baseTable = tables_.value(t);
            const quint64 key = quint64(t) << 16 | quint32(att);
            columns[std::size_t(i)].baseColumn = columnNames_.value(key);
            if (columns[std::size_t(i)].type == FieldType::String && longText_.contains(key))
                columns[std::size_t(i)].type = FieldType::Memo;
        }
        return columns;
    }

    void lookUpTables(const std::vector<Oid>& oids) {
        std::string list = "{";
        for (Oid o : oids) {
            if (list.size() > 1) list += ',';
            list += std::to_string(o);
        }
        list += '}';
        const char* values[] = {list.c_str()};
        PGresult* res = PQexecParams(
            conn_,
            "select c.oid, c.relname, a.attnum, a.attname, t.typname from pg_class c join "
            "pg_attribute a on a.attrelid = c.oid join pg_type t on t.oid = a.atttypid "
            "where c.oid = any($1::oid[]) and a.attnum > 0",
            1, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
        if (ok) {
            for (int r = 0; r < PQntuples(res); ++r) {
                const Oid t = Oid(QByteArray(PQgetvalue(res, r, 0)).toULong());
                tables_.insert(t, QString::fromUtf8(PQgetvalue(res, r, 1)));
                const quint64 key = quint64(t) << 16 | QByteArray(PQgetvalue(res, r, 2)).toUInt();
                columnNames_.insert(key, QString::fromUtf8(PQgetvalue(res, r, 3)));
                // A domain named for long text (create domain memo as text).
                if (isLongTextType(QString::fromUtf8(PQgetvalue(res, r, 4)))) longText_.insert(key);
            }
        }
        // Tables that have no name to read stay nameless: the fields then
        // match by name.
        for (Oid o : oids)
            if (ok && !tables_.contains(o)) tables_.insert(o, QString());
        PQclear(res);
    }

    static constexpr std::size_t kCacheSize = 128;
    static constexpr std::size_t kPipeline = 2000;
    PGconn* conn_;
    std::unordered_map<QString, Prepared> prepared_;
    QString lastSql_;
    Prepared* last_ = nullptr;
    unsigned counter_ = 0;
    PgParams params_;
    PgCursor* active_ = nullptr;
    bool inTransaction_ = false;
    qlonglong txid_ = 0;
    QHash<Oid, QString> tables_;
    QHash<quint64, QString> columnNames_;
    QSet<quint64> longText_;
};

PgCursor::~PgCursor() {
    if (onWire_) {
        // Nobody wants the rest: stop the server, unless a cancel would fail
        // the transaction it runs in.
        if (owner_ && !owner_->inTransaction()) PQrequestCancel(conn_);
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
    }
    for (PGresult* r : buffered_)
        PQclear(r);
    if (owner_) owner_->cursorGone(this);
}

PGresult* PgCursor::next() {
    if (!buffered_.empty()) {
        PGresult* r = buffered_.front();
        buffered_.pop_front();
        return r;
    }
    if (!onWire_) return nullptr;
    PGresult* r = PQgetResult(conn_);
    if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) return r;
    // The end of the rows (or an error): the connection is free once the
    // results run out.
    if (r && PQresultStatus(r) != PGRES_TUPLES_OK) error_ = pgMessage(conn_, r);
    if (r) PQclear(r);
    finish();
    return nullptr;
}

void PgCursor::finish() {
    while (PGresult* r = PQgetResult(conn_))
        PQclear(r);
    onWire_ = false;
    if (owner_) owner_->cursorGone(this);
}

void PgCursor::drain() {
    while (onWire_) {
        PGresult* r = PQgetResult(conn_);
        if (r && PQresultStatus(r) == PGRES_SINGLE_TUPLE) {
            buffered_.push_back(r);
            continue;
        }
        if (r && PQresultStatus(r) != PGRES_TUPLES_OK) error_ = pgMessage(conn_, r);
        if (r) PQclear(r);
        finish();
    }
}

bool PgCursor::fetch(RecordStore& store, qint64 maxRows) {
    const int n = int(readers_.size());
    qint64 done = 0;
    while (maxRows < 0 || done < maxRows) {
        PGresult* r = next();
        if (!r) break;
        for (int c = 0; c < n; ++c) {
            // Only an empty value can be a null.
            const int len = PQgetlength(r, 0, c);
            if (len == 0 && PQgetisnull(r, 0, c))
                store.appendNull(c);
            else
                readers_[std::size_t(c)].append(store, c, PQgetvalue(r, 0, c), std::size_t(len));
        }
        store.endRow();
        PQclear(r);
        ++done;
    }
    if (!error_.isEmpty()) {
        const QString why = error_;
        error_.clear();
        throw DataError(QStringLiteral("%1\n%2").arg(why, sql_));
    }
    return onWire_ || !buffered_.empty();
}

} // namespace

std::unique_ptr<Backend> createPgBackend(PGconn* conn) {
    return std::make_unique<PgBackend>(conn);
}

} // namespace kelu::data
