#include "platform/data/PgBackend.h"

#include "platform/data/DataError.h"
#include "platform/data/PgCursor.h"
#include "platform/data/PgParams.h"
#include "platform/data/PgReadAhead.h"
#include "platform/data/PgResultReader.h"
#include "platform/data/PgWire.h"
#include "platform/data/RecordStore.h"
#include "platform/data/SqlText.h"

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QRegularExpression>
#include <QSet>
#include <algorithm>
#include <charconv>
#include <chrono>
#include <deque>
#include <exception>
#include <libpq-fe.h>
#include <limits>
#include <poll.h>
#include <thread>
#include <unordered_map>
#include <utility>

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

constexpr const char* kRolledBackAtCommit =
    "交易中有語句失敗，資料庫已經復原了這筆交易，其中的資料都沒有保存。";

struct Prepared {
    std::string name;
};

// Rows of a statement that only reads are read through a server cursor, a
// block of many rows at a time, so the connection is free between blocks:
// other statements run while a screen's rows are still coming. Outside the
// caller's transaction the cursors live in a read-only transaction of their
// own, which ends when the last of them is closed; a statement that writes
// cannot run in it and is run whole instead, and is known to write from then
// on. Each cursor is declared after a savepoint of its own, kept while any
// cursor is open: a cursor that fails half way takes the transaction back to
// before it was declared, so the transaction goes on; cursors declared after
// it go with it, and their statements are run again whole.
class PgBackend : public Backend, public PgCursorHost {
public:
    explicit PgBackend(PGconn* conn) : conn_(conn) {}
    ~PgBackend() override {
        for (PgCursor* c : lost_)
            c->fail("資料庫連線已經關閉，其餘的資料沒有讀出：請重新查詢。");
        lost_.clear();
        // Cursors that outlive the connection keep every row.
        settle();
        for (PgCursor* c : cursors_)
            c->detach();
    }

    std::unique_ptr<Cursor> query(const QString& sql, const QVariantList& values) override {
        int count = 0;
        const QByteArray text = pgPlaceholders(sql, &count).toUtf8();
        checkValueCount(count, values.size(), sql);
        if (readsOnly(sql) && !writers_.contains(text))
            if (auto cursor = openServerCursor(text, sql, values)) return cursor;
        return queryWhole(text, sql, values);
    }

    std::unique_ptr<Cursor> queryComplete(const QString& sql, const QVariantList& values) override {
        int count = 0;
        const QByteArray text = pgPlaceholders(sql, &count).toUtf8();
        checkValueCount(count, values.size(), sql);
        return queryWhole(text, sql, values);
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

    qint64 executeCells(const QString& sql, const StoreCell* cells, std::size_t count,
                        const RowTarget* back) override {
        settle();
        Prepared& p = prepare(sql, qsizetype(count));
        bindCells(cells, count);
        PGresult* res = PQexecPrepared(conn_, p.name.c_str(), params_.count(), params_.values(),
                                       params_.lengths(), params_.formats(), 0);
        if (back && PQresultStatus(res) == PGRES_TUPLES_OK) putRow(res, *back);
        return finishCommand(res, sql);
    }

    // The statements go out in one pipeline, answered as a whole: a save
    // costs a round trip rather than one per row, and the server works while
    // the rest is still being sent. Every statement still has its own
    // result, checked in order; after a failure the server skips the rest of
    // the pipeline, and no further one is sent.
    void executeBatch(const std::vector<BatchStatement>& statements,
                      const std::vector<StoreCell>& cells, const BatchCheck& check) override {
        runBatch(statements, cells, check, nullptr);
    }
    bool executeBatchAndCommit(const std::vector<BatchStatement>& statements,
                               const std::vector<StoreCell>& cells, const BatchCheck& check,
                               const QStringList& insertedInto) override {
        // The commit needs the transaction's id in hand before it leaves,
        // for a lookup should its answer be lost.
        if (!inTransaction_ || (!beginAhead_ && txid_ <= 0)) {
            runBatch(statements, cells, check, nullptr);
            return false;
        }
        runBatch(statements, cells, check, &insertedInto);
        return committedAhead_;
    }
    bool commitUnanswered() const override { return commitUnanswered_; }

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
        committedAhead_ = commitUnanswered_ = false;
        // Sent with the transaction's first statement rather than waiting
        // alone: a batch carries it in its pipeline.
        txid_ = 0;
        beginAhead_ = true;
        inTransaction_ = true;
    }
    void executeLater(const QString& sql) override {
        // The commit sent with the last batch ends every savepoint.
        if (committedAhead_ || commitUnanswered_) return;
        if (!inTransaction_) return void(execute(sql, {}));
        ahead_.push_back(sql.toStdString());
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
        if (std::exchange(committedAhead_, false)) return;
        // Nothing was sent since the begin: nothing to commit. The commit
        // ends every savepoint, whose releases need not go first.
        const bool begun = !beginAhead_;
        dropAhead();
        if (!begun) {
            inTransaction_ = false;
            return;
        }
        // A failed transaction answers "commit" with a rollback, not an error.
        settle();
        inTransaction_ = false;
        PGresult* res = PQexec(conn_, "commit");
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        const bool rolledBack = ok && qstrcmp(PQcmdStatus(res), "ROLLBACK") == 0;
        const QString why = pgMessage(conn_, res);
        PQclear(res);
        if (!ok) throw DataError(why);
        if (rolledBack) throw DataError(kRolledBackAtCommit);
    }
    void rollback() override {
        inTransaction_ = false;
        const bool begun = !beginAhead_;
        dropAhead();
        settle();
        // Nothing is left to roll back when the server has ended the
        // transaction, or was never told of it.
        if (!begun || !engineInTransaction()) return;
        simple("rollback");
    }
    bool engineInTransaction() const override {
        // The cursors' own read-only transaction is not the caller's.
        if (!inTransaction_ && (readTxn_ || tailPending_)) return false;
        if (inTransaction_ && beginAhead_) return true;
        // Blocks are on their way for a cursor open in the caller's transaction.
        if (inFlight_) return true;
        return PQtransactionStatus(conn_) != PQTRANS_IDLE;
    }

    bool dropped() override {
        // Rows still on the wire are a result being read, not an end (and
        // the connection is the reading thread's meanwhile).
        if (inFlight_) return false;
        if (PQstatus(conn_) == CONNECTION_BAD) return true;
        finishTail();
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

    void nextBlock(PgCursor& c) override {
        if (inFlight_ == &c) {
            receiveAhead(c);
        } else {
            collect();
            // Its rows come from the statement run again whole, once the
            // connection is free.
            if (c.lost()) return settle();
            if (c.ended()) return;
            if (readAhead(c)) {
                receiveAhead(c);
            } else {
                const int rows = c.blockRows();
                if (!PQsendQuery(conn_, PgReadAhead::fetchSql(c.name(), rows).c_str())) {
                    c.fail(pgMessage(conn_, nullptr));
                    closeOnServer(c);
                    return;
                }
                receiveBlock(c, rows);
            }
        }
        readAhead(c);
    }

    void forgetSchema() override {
        collect();
        forgetPrepared();
        tables_.clear();
        attributes_.clear();
    }

    void cursorGone(PgCursor& c) override {
        if (inFlight_ == &c) leavePipeline();
        std::erase(cursors_, &c);
        std::erase(lost_, &c);
        closeOnServer(c);
    }

private:
    static constexpr int kFirstBlock = PgReadAhead::kFirstBlock;

    void checkValueCount(int count, qsizetype given, const QString& sql) {
        if (count != given)
            throw DataError(
                QStringLiteral("語句需要 %1 個參數值，卻給了 %2 個：請檢查畫面定義中的 SQL。\n%3")
                    .arg(count)
                    .arg(given)
                    .arg(sql));
    }

    // A query that a cursor can hold: one that only reads and locks nothing.
    static bool readsOnly(const QString& sql) {
        static const QRegularExpression locking(
            QStringLiteral("\\bfor\\s+(update|share|no\\s+key\\s+update|key\\s+share)\\b"),
            QRegularExpression::CaseInsensitiveOption);
        return (sqltext::startsWithKeyword(sql, "select") ||
                sqltext::startsWithKeyword(sql, "with") ||
                sqltext::startsWithKeyword(sql, "values")) &&
               !locking.match(sql).hasMatch();
    }

    // Whether the session writes dates in the ISO style, the text a date
    // read in binary form stands for.
    bool isoDates() const {
        const char* style = PQparameterStatus(conn_, "DateStyle");
        return style && qstrncmp(style, "ISO", 3) == 0;
    }

    // Declares the cursor and reads its first block in one round trip. Null
    // when the engine refuses (a statement that writes, which the read-only
    // transaction does not allow, or a faulty one): the caller runs it whole,
    // which reports its own error.
    std::unique_ptr<Cursor> openServerCursor(const QByteArray& text, const QString& sql,
                                             const QVariantList& values) {
        // A close or commit still on its way stays ahead of this pipeline.
        landAhead();
        if (!tailPipelined_ || beginAhead_ || !ahead_.empty()) collect();
        if (PQstatus(conn_) != CONNECTION_OK) return nullptr;
        params_.clear();
        for (const QVariant& v : values)
            params_.add(v);
        const unsigned serial = ++cursorCounter_;
        const std::string name = "kelu_c" + std::to_string(serial);
        const std::string savepoint = savepointOf(serial);
        const bool own = !inTransaction_ && !readTxn_ && transactionStatus() == PQTRANS_IDLE;
        const QByteArray declare =
            "declare " + QByteArray::fromStdString(name) + " no scroll cursor for " + text;
        const std::string first = PgReadAhead::fetchSql(name, kFirstBlock);
        const std::string mark = "savepoint " + savepoint;
        std::vector<PipelineStep> steps;
        if (own) steps.push_back({"begin transaction read only", false});
        steps.push_back({mark.c_str(), false});
        steps.push_back({declare.constData(), true});
        steps.push_back({first.c_str(), false});
        PGresult* block = nullptr;
        PipelineFailure failure;
        const bool ok = runPipeline(steps, steps.size() - 1, &block, &failure);
        if (ok && PQnfields(block) > 0) {
            bool lookedUp = false;
            std::vector<ColumnInfo> columns = describe(block, &lookedUp);
            std::vector<PgColumnReader> readers;
            bool binary = isoDates();
            for (int i = 0; i < PQnfields(block); ++i) {
                readers.push_back(PgColumnReader::forType(PQftype(block, i)));
                binary = binary && PgColumnReader::readsBinary(PQftype(block, i));
            }
            auto cursor =
                std::make_unique<PgCursor>(this, name, std::move(columns), std::move(readers), sql);
            cursor->setBinary(binary);
            cursor->keepStatement(serial, text, values);
            if (own)
                readTxn_ = true;
            else if (!readTxn_ && open_.empty())
                groupSavepoint_ = savepoint;
            cursors_.push_back(cursor.get());
            open_.push_back(cursor.get());
            cursor->setBlockRows(PgReadAhead::nextRows(block, kFirstBlock));
            const bool last = PQntuples(block) < kFirstBlock;
            cursor->addBlock(block, last);
            if (last) closeOnServer(*cursor);
            return cursor;
        }
        if (block) PQclear(block);
        const std::string undo =
            own ? std::string("rollback")
                : "rollback to savepoint " + savepoint + "; release savepoint " + savepoint;
        if (ok) {
            // No columns: the whole run says what it is.
            PQclear(PQexec(conn_, undo.c_str()));
        } else if (PQstatus(conn_) == CONNECTION_OK) {
            PQclear(PQexec(conn_, undo.c_str()));
            if (failure.state == QLatin1String("25006")) rememberWriter(text);
            // The statement's own fault is told at once: run whole, it would
            // first make every open cursor read to its end.
            if (!failure.state.isEmpty() && !cursorRefused(failure.state))
                throw DataError(QStringLiteral("%1\n%2").arg(failure.message, sql));
        }
        return nullptr;
    }

    struct PipelineStep {
        const char* sql;
        bool withValues; // binds params_
    };

    // Runs the steps in one round trip; true when all succeeded. The result
    // of step keep is handed over in *kept.
    struct PipelineFailure {
        QString state; // SQLSTATE of the first step that failed
        QString message;
    };

    // Whether an error says that the statement may not run in a cursor or a
    // read-only transaction (it writes, or has a form a cursor cannot hold),
    // rather than that it is faulty.
    static bool cursorRefused(const QString& state) {
        return state == QLatin1String("25006")     // read-only transaction
               || state == QLatin1String("0A000")  // not supported (a writing WITH)
               || state == QLatin1String("42601")  // syntax (SELECT INTO, several statements)
               || state == QLatin1String("42P16"); // invalid cursor definition
    }

    bool runPipeline(const std::vector<PipelineStep>& steps, std::size_t keep, PGresult** kept,
                     PipelineFailure* failure) {
        if (!PQenterPipelineMode(conn_)) return false;
        std::size_t sent = 0;
        for (const PipelineStep& s : steps) {
            const bool queued =
                s.withValues
                    ? PQsendQueryParams(conn_, s.sql, params_.count(), nullptr, params_.values(),
                                        params_.lengths(), params_.formats(), 0)
                    : PQsendQueryParams(conn_, s.sql, 0, nullptr, nullptr, nullptr, nullptr, 0);
            if (!queued) break;
            ++sent;
        }
        bool ok = sent == steps.size();
        const bool synced = PQpipelineSync(conn_) == 1;
        ok = ok && synced;
        readTail();
        for (std::size_t i = 0; i < sent && synced; ++i) {
            PGresult* res = PQgetResult(conn_);
            if (!res) {
                ok = false;
                break;
            }
            const ExecStatusType st = PQresultStatus(res);
            if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
                if (ok && st == PGRES_FATAL_ERROR) {
                    failure->state = QString::fromUtf8(PQresultErrorField(res, PG_DIAG_SQLSTATE));
                    // Without the statement's line, which shows the cursor's text.
                    failure->message = QStringLiteral("ERROR:  %1")
                                           .arg(QString::fromUtf8(
                                               PQresultErrorField(res, PG_DIAG_MESSAGE_PRIMARY)));
                    if (const char* detail = PQresultErrorField(res, PG_DIAG_MESSAGE_DETAIL))
                        failure->message += "\n" + QString::fromUtf8(detail);
                }
                ok = false;
            }
            if (i == keep && st == PGRES_TUPLES_OK)
                *kept = res;
            else
                PQclear(res);
            while (PGresult* extra = PQgetResult(conn_))
                PQclear(extra);
        }
        if (synced) readToSync(conn_, steps.size() + 1);
        if (!PQexitPipelineMode(conn_)) ok = false;
        return ok;
    }

    // What the answer to one FETCH was.
    struct Received {
        enum { More, Last, Failed } got = More;
        QString why, state;
    };

    // Hands an answer's rows to c.
    static Received take(PgCursor& c, PgReadAhead::Answer a) {
        Received got;
        if (!a.block) {
            got.got = Received::Failed;
            got.why = std::move(a.why);
            got.state = std::move(a.state);
            return got;
        }
        c.setBlockRows(PgReadAhead::nextRows(a.block, a.asked));
        const bool last = PQntuples(a.block) < a.asked;
        c.addBlock(a.block, last);
        if (last) got.got = Received::Last;
        return got;
    }

    // After c's last block or its failure, with the connection out of
    // pipeline mode.
    void finishBlock(PgCursor& c, const Received& got) {
        if (got.got == Received::Failed)
            cursorFailed(c, got.why, got.state);
        else if (got.got == Received::Last)
            closeOnServer(c);
    }

    // The answer to the FETCH last sent for c, outside pipeline mode.
    void receiveBlock(PgCursor& c, int asked) {
        finishBlock(c, take(c, PgReadAhead::read(conn_, asked)));
    }

    // While the connection is otherwise idle, c's blocks are fetched ahead
    // on a thread of their own. False when none is on its way.
    bool readAhead(PgCursor& c) {
        if (inFlight_) return inFlight_ == &c;
        if (c.ended() || c.lost() || PQstatus(conn_) != CONNECTION_OK) return false;
        finishTail();
        if (!reader_.start(c.name(), c.blockRows(), c.binary())) return false;
        inFlight_ = &c;
        return true;
    }

    // The oldest block fetched ahead for c.
    void receiveAhead(PgCursor& c) {
        const Received got = take(c, reader_.next());
        if (got.got == Received::More) return;
        leavePipeline();
        finishBlock(c, got);
    }

    // Every block fetched ahead into its cursor's blocks, the connection out
    // of pipeline mode: another statement may run.
    void landAhead() {
        if (!inFlight_) return;
        PgCursor& c = *inFlight_;
        inFlight_ = nullptr;
        std::deque<PgReadAhead::Answer> answers = reader_.stop();
        while (!answers.empty()) {
            const Received got = take(c, std::move(answers.front()));
            answers.pop_front();
            if (got.got != Received::More) {
                for (PgReadAhead::Answer& a : answers)
                    if (a.block) PQclear(a.block);
                return finishBlock(c, got);
            }
        }
    }

    // Drops what is still ahead and takes the connection back.
    void leavePipeline() {
        if (!inFlight_) return;
        inFlight_ = nullptr;
        for (PgReadAhead::Answer& a : reader_.stop())
            if (a.block) PQclear(a.block);
    }

    // Ends c's cursor on the server (the last one ends the read-only
    // transaction), without waiting for the answer.
    void closeOnServer(PgCursor& c) {
        const auto it = std::find(open_.begin(), open_.end(), &c);
        if (it == open_.end()) return;
        open_.erase(it);
        std::string sql = "close " + c.name();
        if (open_.empty()) {
            const std::string end = endGroup();
            // The commit closes every cursor of the read-only transaction.
            sql = readTxnEnded_ ? end : sql + "; " + end;
        } else {
            sql += releaseIfLast(c);
        }
        send(sql);
    }

    // Releases c's savepoint when no open cursor was declared after it (and
    // so depends on it): savepoints do not pile up while one long result
    // stays open and many small ones come and go.
    std::string releaseIfLast(const PgCursor& c) const {
        for (const PgCursor* o : open_)
            if (o->serial() > c.serial()) return {};
        return "; release savepoint " + savepointOf(c.serial());
    }

    // What ends the savepoints, or the read-only transaction, of cursors
    // once none is open any more; empty when nothing needs ending.
    std::string endGroup() {
        readTxnEnded_ = readTxn_;
        if (readTxn_) {
            readTxn_ = false;
            groupSavepoint_.clear();
            return "commit";
        }
        std::string sql;
        if (!groupSavepoint_.empty()) sql = "release savepoint " + groupSavepoint_;
        groupSavepoint_.clear();
        return sql;
    }

    // Sends what needs no answer before the next statement ("; " between
    // statements). It goes as a pipeline of its own: a cursor opened next
    // goes out behind it without waiting for its answer.
    void send(const std::string& sql) {
        if (PQstatus(conn_) != CONNECTION_OK || sql.empty()) return;
        finishTail();
        tailEndsTransaction_ = sql.ends_with("commit");
        if (!PQenterPipelineMode(conn_)) {
            tailPending_ = PQsendQuery(conn_, sql.c_str()) == 1;
            return;
        }
        tailStatements_ = 0;
        for (std::size_t from = 0; from <= sql.size();) {
            std::size_t to = sql.find("; ", from);
            if (to == std::string::npos) to = sql.size();
            const std::string one = sql.substr(from, to - from);
            if (!PQsendQueryParams(conn_, one.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0))
                break;
            ++tailStatements_;
            from = to + 2;
        }
        tailPending_ = true;
        tailPipelined_ = true;
        if (PQpipelineSync(conn_) != 1) finishTail();
    }

    // The transaction's state once the tail has run: in pipeline mode the
    // connection only says that statements are on their way.
    PGTransactionStatusType transactionStatus() const {
        if (tailPending_ && tailPipelined_)
            return tailEndsTransaction_ ? PQTRANS_IDLE : PQTRANS_INTRANS;
        return PQtransactionStatus(conn_);
    }

    static std::string savepointOf(unsigned serial) { return "kelu_s" + std::to_string(serial); }

    void rememberWriter(const QByteArray& text) {
        if (writers_.size() >= 256) writers_.clear();
        writers_.insert(text);
    }

    // c's cursor failed on the server. The transaction goes back to before
    // c was declared; cursors declared after it are lost with it, and so
    // is c when the read-only transaction refused a write: their
    // statements are run again whole. Otherwise c tells its own failure.
    void cursorFailed(PgCursor& c, const QString& why, const QString& state) {
        const bool readOnly = readTxn_;
        const auto it = std::find(open_.begin(), open_.end(), &c);
        if (it == open_.end() || PQstatus(conn_) != CONNECTION_OK) {
            c.fail(why);
            if (it != open_.end()) closeOnServer(c);
            return;
        }
        open_.erase(it);
        finishTail();
        PGresult* r = PQexec(conn_, ("rollback to savepoint " + savepointOf(c.serial())).c_str());
        const bool restored = PQresultStatus(r) == PGRES_COMMAND_OK;
        PQclear(r);
        if (restored) {
            for (PgCursor* later : std::vector<PgCursor*>(open_)) {
                if (later->serial() < c.serial()) continue;
                std::erase(open_, later);
                later->lose();
                lost_.push_back(later);
            }
        }
        if (restored && readOnly && state == QLatin1String("25006")) {
            rememberWriter(c.text());
            c.lose();
            lost_.push_back(&c);
        } else {
            c.fail(why);
        }
        send(open_.empty() ? endGroup() : releaseIfLast(c).substr(2));
    }

    // Runs a lost cursor's statement again whole. Inside a transaction a
    // savepoint keeps its failure from ending it.
    void rerunWhole(PgCursor& c) {
        finishTail();
        const bool inside = PQtransactionStatus(conn_) == PQTRANS_INTRANS;
        if (inside) PQclear(PQexec(conn_, "savepoint kelu_again"));
        params_.clear();
        for (const QVariant& v : c.values())
            params_.add(v);
        PGresult* res = PQexecParams(conn_, c.text().constData(), params_.count(), nullptr,
                                     params_.values(), params_.lengths(), params_.formats(), 0);
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
        if (inside)
            PQclear(PQexec(conn_, ok ? "release savepoint kelu_again"
                                     : "rollback to savepoint kelu_again; "
                                       "release savepoint kelu_again"));
        if (ok) {
            c.restart(res);
        } else {
            c.fail(pgMessage(conn_, res));
            PQclear(res);
        }
    }

    // Reads what was sent without waiting: the connection is free
    // afterwards, and what waits to go with the next statement has gone,
    // unless the caller sends it in its own pipeline.
    void collect(bool sendAhead = true) {
        landAhead();
        finishTail();
        if (sendAhead) flushAhead();
    }

    // The begin and the releases waiting for the next statement, sent on
    // their own since it cannot take them along.
    void flushAhead() {
        if (beginAhead_) {
            beginAhead_ = false;
            // The transaction's id comes with the begin, in the same round
            // trip: should the answer to its commit be lost, a new
            // connection can ask the server what became of it.
            PGresult* res = PQexec(conn_, "begin; select txid_current()");
            const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK && PQntuples(res) == 1;
            const QString why = ok ? QString() : pgMessage(conn_, res);
            txid_ = ok ? QByteArray(PQgetvalue(res, 0, 0)).toLongLong() : 0;
            PQclear(res);
            if (!ok) {
                ahead_.clear();
                if (PQtransactionStatus(conn_) != PQTRANS_IDLE) PQclear(PQexec(conn_, "rollback"));
                throw DataError(why);
            }
        }
        if (ahead_.empty()) return;
        std::string sql;
        for (const std::string& s : ahead_)
            sql += (sql.empty() ? "" : "; ") + s;
        ahead_.clear();
        finishCommand(PQexec(conn_, sql.c_str()), QString::fromStdString(sql));
    }

    void dropAhead() {
        beginAhead_ = false;
        ahead_.clear();
    }

    void finishTail() {
        if (!tailPending_) return;
        readTail();
        if (PQpipelineStatus(conn_) != PQ_PIPELINE_OFF) PQexitPipelineMode(conn_);
    }

    // The tail's answers, leaving the connection as it was (in pipeline mode
    // when the tail went so). A cursor's close and a read-only commit lose
    // nothing when they fail.
    void readTail() {
        if (!tailPending_) return;
        tailPending_ = false;
        if (tailPipelined_) {
            tailPipelined_ = false;
            readToSync(conn_, tailStatements_);
            return;
        }
        while (PGresult* r = PQgetResult(conn_))
            PQclear(r);
    }

    // Before any other statement: every cursor is read to its end (into its
    // own blocks) and closed, so that a statement that writes runs outside
    // the read-only transaction and a failing one ends no cursor. Datasets
    // have read their cursors into their own rows before that.
    void settle(bool sendAhead = true) {
        collect(sendAhead);
        while (!open_.empty()) {
            PgCursor& c = *open_.front();
            if (PQsendQuery(conn_, ("fetch all from " + c.name()).c_str()))
                receiveBlock(c, std::numeric_limits<int>::max());
            else {
                c.fail(pgMessage(conn_, nullptr));
                closeOnServer(c);
            }
            finishTail();
        }
        readTxn_ = false;
        groupSavepoint_.clear();
        while (!lost_.empty()) {
            PgCursor* c = lost_.front();
            lost_.erase(lost_.begin());
            rerunWhole(*c);
        }
    }

    // A statement run whole, its every row in one result.
    std::unique_ptr<Cursor> queryWhole(const QByteArray& text, const QString& sql,
                                       const QVariantList& values) {
        settle();
        // Unnamed, described afresh each time: a table changed meanwhile (by
        // anyone) cannot leave a stale row layout behind.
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
        PGresult* res = PQexecPrepared(conn_, "", params_.count(), params_.values(),
                                       params_.lengths(), params_.formats(), 0);
        if (columns.empty()) {
            finishCommand(res, sql);
            throw NoResultSetError(
                QStringLiteral("語句已執行，但沒有傳回資料：請檢查畫面定義中的 SQL。\n%1")
                    .arg(sql));
        }
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            const QString why = pgMessage(conn_, res);
            PQclear(res);
            throw DataError(QStringLiteral("%1\n%2").arg(why, sql));
        }
        auto cursor = std::make_unique<PgCursor>(this, std::string(), std::move(columns),
                                                 std::move(readers), sql);
        cursors_.push_back(cursor.get());
        cursor->addBlock(res, true);
        return cursor;
    }

    qint64 simple(const QString& sql) {
        settle();
        // A changed table makes prepared statements over it stale.
        const QString head = sql.trimmed().left(6).toLower();
        if (head.startsWith("alter") || head.startsWith("drop") || head.startsWith("create"))
            forgetSchema();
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

    void runBatch(const std::vector<BatchStatement>& statements,
                  const std::vector<StoreCell>& cells, const BatchCheck& check,
                  const QStringList* commitAfter) {
        settle(false);
        std::size_t next = 0;
        while (next < statements.size()) {
            // Statements not yet prepared are prepared before the pipeline
            // starts, which allows no synchronous call inside it.
            std::size_t end = next;
            while (end < statements.size()) {
                const BatchStatement& s = statements[end];
                // Rows of one shape share one text object: looked up once.
                const bool asBefore = end > next && statements[end - 1].sql == s.sql;
                if (!asBefore && !isPrepared(*s.sql)) {
                    if (end > next) break;
                    prepare(*s.sql, qsizetype(s.cellCount));
                }
                ++end;
            }
            const bool last = end == statements.size();
            const bool guarded = last && commitAfter && prepareGuard();
            pipeline(statements, cells, next, end, check, guarded ? commitAfter : nullptr);
            next = end;
        }
    }

    // Sends statements [from, to) in one pipeline, all prepared already, and
    // reads every answer up to its end whatever happens, so the connection
    // is usable again afterwards. The first failure, or the first check
    // that throws, is raised once the pipeline is done.
    // With commitAfter, the transaction's commit follows the statements
    // unanswered: each of them fails by an error when it fails, which makes
    // the server skip the commit. Before it, each table named is looked at
    // once more inside the transaction, since another program may have
    // given it a rule or trigger that drops inserts without an error.
    void pipeline(const std::vector<BatchStatement>& statements,
                  const std::vector<StoreCell>& cells, std::size_t from, std::size_t to,
                  const BatchCheck& check, const QStringList* commitAfter) {
        if (!PQenterPipelineMode(conn_)) throw DataError(pgMessage(conn_, nullptr));
        // What waits for the next statement goes first: the begin, the id
        // asked with it, releases of savepoints whose batches are done.
        std::vector<std::string> lead;
        if (beginAhead_) {
            lead.emplace_back("begin");
            lead.emplace_back("select txid_current()");
        }
        lead.insert(lead.end(), ahead_.begin(), ahead_.end());
        std::size_t leadSent = 0;
        for (; leadSent < lead.size(); ++leadSent)
            if (!PQsendQueryParams(conn_, lead[leadSent].c_str(), 0, nullptr, nullptr, nullptr,
                                   nullptr, 0))
                break;
        const bool begins = beginAhead_;
        // The id comes back at once, while the server works through the rest.
        if (leadSent < lead.size() || (commitAfter && begins && !PQsendFlushRequest(conn_))) {
            PQexitPipelineMode(conn_);
            throw DataError(pgMessage(conn_, nullptr));
        }
        dropAhead();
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
        bool leadRead = false;
        auto readLead = [&] {
            leadRead = true;
            for (std::size_t i = 0; i < lead.size() && !failure; ++i) {
                PGresult* res = PQgetResult(conn_);
                const ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
                if (st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK)
                    failure = std::make_exception_ptr(DataError(QStringLiteral("%1\n%2").arg(
                        pgMessage(conn_, res), QString::fromStdString(lead[i]))));
                else if (begins && i == 1 && PQntuples(res) == 1)
                    txid_ = QByteArray(PQgetvalue(res, 0, 0)).toLongLong();
                if (!res) break;
                PQclear(res);
                while (PGresult* extra = PQgetResult(conn_))
                    PQclear(extra);
            }
        };
        std::size_t tail = 0; // guards and the commit, sent after the statements
        bool commitSent = false;
        if (commitAfter && !sendFailure) {
            bool sending = true;
            for (const QString& table : *commitAfter) {
                const QByteArray name = table.toUtf8();
                const char* value = name.constData();
                if (!(sending = PQsendQueryPrepared(conn_, guardName_.c_str(), 1, &value, nullptr,
                                                    nullptr, 0) == 1))
                    break;
                ++tail;
            }
            if (sending && begins) {
                sending = PQflush(conn_) == 0;
                if (sending) readLead();
            }
            if (sending && !failure && txid_ > 0) {
                commitSent = PQsendQueryParams(conn_, "commit", 0, nullptr, nullptr, nullptr,
                                               nullptr, 0) == 1;
                tail += commitSent;
            }
        }
        const bool synced = PQpipelineSync(conn_) == 1;
        if (synced && !leadRead) readLead();
        // The next answer, or null when the connection broke: nothing more will come.
        auto answer = [&]() -> PGresult* {
            PGresult* res = PQgetResult(conn_);
            if (!res && !failure)
                failure = std::make_exception_ptr(DataError(pgMessage(conn_, nullptr)));
            return res;
        };
        for (std::size_t i = from; i < sent && synced; ++i) {
            PGresult* res = answer();
            if (!res) break;
            const ExecStatusType st = PQresultStatus(res);
            if (!failure) {
                if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK) {
                    const RowTarget& back = statements[i].back;
                    if (back.store && st == PGRES_TUPLES_OK) putRow(res, back);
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
        bool committed = false;
        for (std::size_t i = 0; i < tail && synced; ++i) {
            PGresult* res = answer();
            if (!res) break;
            const ExecStatusType st = PQresultStatus(res);
            const bool isCommit = commitSent && i + 1 == tail;
            if (!failure && st != PGRES_COMMAND_OK && st != PGRES_TUPLES_OK) {
                const QString why = pgMessage(conn_, res);
                failure = isCommit ? std::make_exception_ptr(DataError(why))
                                   : std::make_exception_ptr(TableChangedError(
                                         QStringLiteral("資料表 %1 剛被其他程式改了結構 (加了規則"
                                                        "或觸發器)，這次什麼都沒有保存：請再保存"
                                                        "一次。\n%2")
                                             .arg((*commitAfter)[qsizetype(i)], why)));
            } else if (isCommit && st == PGRES_COMMAND_OK) {
                committed = qstrcmp(PQcmdStatus(res), "COMMIT") == 0;
                if (!committed && !failure)
                    failure = std::make_exception_ptr(DataError(kRolledBackAtCommit));
            }
            // The server ends the transaction however its commit went.
            if (isCommit && (st == PGRES_COMMAND_OK || st == PGRES_FATAL_ERROR)) {
                inTransaction_ = false;
                txid_ = 0;
            }
            PQclear(res);
            while (PGresult* extra = PQgetResult(conn_))
                PQclear(extra);
        }
        // Up to the end of the pipeline.
        if (synced) readToSync(conn_, lead.size() + to - from + tail + 1);
        committedAhead_ = committed;
        // Sent, and neither answered nor refused: only the server can tell.
        commitUnanswered_ = commitSent && inTransaction_ && PQstatus(conn_) == CONNECTION_BAD;
        if (!failure) failure = sendFailure;
        if (!PQexitPipelineMode(conn_) && !failure)
            failure = std::make_exception_ptr(DataError(pgMessage(conn_, nullptr)));
        if (!synced && !failure)
            failure = std::make_exception_ptr(DataError(pgMessage(conn_, nullptr)));
        if (failure) std::rethrow_exception(failure);
    }

    // A result's first row into the row back names, read as a cursor reads.
    static void putRow(const PGresult* res, const RowTarget& back) {
        if (PQntuples(res) < 1) return;
        const int n = std::min(int(back.count), PQnfields(res));
        for (int i = 0; i < n; ++i) {
            const int c = back.cols[i];
            if (PQgetisnull(res, 0, i)) {
                back.store->setNull(back.row, c);
                continue;
            }
            PgColumnReader::forType(PQftype(res, i))
                .put(*back.store, back.row, c, PQgetvalue(res, 0, i),
                     std::size_t(PQgetlength(res, 0, i)));
        }
    }

    qint64 run(Prepared& p, const QString& sql) {
        const bool fresh = freshlyPrepared_;
        PGresult* res = PQexecPrepared(conn_, p.name.c_str(), params_.count(), params_.values(),
                                       params_.lengths(), params_.formats(), 0);
        // Prepared before another program changed a table it uses, the
        // statement keeps the old parameter types and result columns. Alone,
        // outside a transaction, a statement that failed changed nothing:
        // it is prepared afresh and run once more. Inside one it stays
        // failed, and is prepared afresh the next time.
        if (!fresh && mayBeStale(res)) {
            prepared_.erase(sql);
            last_ = nullptr;
            lastSql_.clear();
            if (PQtransactionStatus(conn_) == PQTRANS_IDLE) {
                PQclear(res);
                Prepared& again = prepare(sql, params_.count());
                res = PQexecPrepared(conn_, again.name.c_str(), params_.count(), params_.values(),
                                     params_.lengths(), params_.formats(), 0);
            }
        }
        return finishCommand(res, sql);
    }

    // Whether a statement may have failed for what its preparing kept of a
    // table since changed: a result of other columns, a value out of the
    // range of a column since widened, a value of another type.
    static bool mayBeStale(const PGresult* res) {
        if (PQresultStatus(res) != PGRES_FATAL_ERROR) return false;
        const char* state = PQresultErrorField(res, PG_DIAG_SQLSTATE);
        if (!state) return false;
        const QLatin1StringView s(state);
        return s == QLatin1String("0A000")     // cached plan must not change result type
               || s == QLatin1String("22003")  // out of range
               || s == QLatin1String("22P02")  // invalid text for the type
               || s == QLatin1String("42804"); // datatype mismatch
    }

    Prepared& prepare(const QString& sql, qsizetype valueCount) {
        freshlyPrepared_ = false;
        // The same text object again (a batch's rows): no hashing.
        if (last_ && sql.constData() == lastSql_.constData() && sql.size() == lastSql_.size())
            return *last_;
        auto it = prepared_.find(sql);
        if (it == prepared_.end()) {
            freshlyPrepared_ = true;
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

    // Prepared apart from the statements' cache, so that preparing it never
    // puts out one of theirs. Without it the commit waits for the answers.
    bool prepareGuard() {
        if (!guardName_.empty()) return true;
        const std::string name = "kelu_" + std::to_string(++counter_);
        // Fails, by a text that is no number, where inserts may be dropped.
        const std::string guard =
            std::string("select (c.relname || ' 的插入可能被規則或觸發器略過')::int from "
                        "pg_class c where c.oid = $1::text::regclass and ") +
            kPgInsertsMayBeDropped;
        PGresult* res = PQprepare(conn_, name.c_str(), guard.c_str(), 0, nullptr);
        const bool ok = PQresultStatus(res) == PGRES_COMMAND_OK;
        PQclear(res);
        if (ok) guardName_ = name;
        return ok;
    }

    void forgetPrepared() {
        // Names are never used twice: one that the server could not let go
        // of (a failed transaction) stands in nobody's way.
        if (!prepared_.empty()) PQclear(PQexec(conn_, "deallocate all"));
        prepared_.clear();
        guardName_.clear();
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

    static quint64 attributeKey(Oid table, int att) { return quint64(table) << 16 | quint32(att); }

    // Whether what is kept of column i's table may be stale: another program
    // added, renamed or retyped a column since it was read. A result column
    // named otherwise than its column is taken for an alias once the table
    // has been read afresh.
    bool staleFor(const PGresult* d, int i, Oid table, int att) const {
        const auto it = attributes_.constFind(attributeKey(table, att));
        if (it == attributes_.cend()) return true;
        if (it->type != PQftype(d, i) || it->modifier != PQfmod(d, i)) return true;
        const QByteArray shown(PQfname(d, i));
        return it->name != shown && !it->aliases.contains(shown);
    }

    // The result's columns with their base tables and columns.
    std::vector<ColumnInfo> describe(const PGresult* d, bool* lookedUp) {
        std::vector<ColumnInfo> columns;
        const int n = PQnfields(d);
        std::vector<Oid> unknown, stale;
        for (int i = 0; i < n; ++i) {
            ColumnInfo c;
            c.name = QString::fromUtf8(PQfname(d, i));
            c.type = PgColumnReader::fieldType(PQftype(d, i), PQfmod(d, i), &c.size);
            c.compare = PgColumnReader::compareFor(PQftype(d, i));
            columns.push_back(c);
            const Oid t = PQftable(d, i);
            const int att = PQftablecol(d, i);
            if (t == InvalidOid || std::find(unknown.begin(), unknown.end(), t) != unknown.end())
                continue;
            if (!tables_.contains(t)) {
                unknown.push_back(t);
            } else if (att > 0 && staleFor(d, i, t, att)) {
                unknown.push_back(t);
                stale.push_back(t);
            }
        }
        if (!stale.empty()) {
            // Statements prepared over a changed table bind its old types.
            forgetPrepared();
            for (Oid t : stale) {
                tables_.remove(t);
                attributes_.removeIf([t](const auto& a) { return Oid(a.key() >> 16) == t; });
            }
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
            const auto it = attributes_.find(attributeKey(t, att));
            if (it == attributes_.end()) continue;
            columns[std::size_t(i)].baseColumn = QString::fromUtf8(it->name);
            if (columns[std::size_t(i)].type == FieldType::String && it->longText)
                columns[std::size_t(i)].type = FieldType::Memo;
            const QByteArray shown(PQfname(d, i));
            if (shown != it->name && !it->aliases.contains(shown)) it->aliases.append(shown);
            // Read just now, the column is as this result describes it: the
            // next result is compared with that (a domain's base type, say).
            if (std::find(unknown.begin(), unknown.end(), t) != unknown.end()) {
                it->type = PQftype(d, i);
                it->modifier = PQfmod(d, i);
            }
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
        // A result describes a column of a domain by the domain's base type.
        PGresult* res =
            PQexecParams(conn_,
                         "select c.oid, c.relname, a.attnum, a.attname, t.typname, "
                         "case when t.typtype = 'd' then t.typbasetype else a.atttypid end, "
                         "case when t.typtype = 'd' then t.typtypmod else a.atttypmod end "
                         "from pg_class c join pg_attribute a on a.attrelid = c.oid "
                         "join pg_type t on t.oid = a.atttypid "
                         "where c.oid = any($1::oid[]) and a.attnum > 0 and not a.attisdropped",
                         1, nullptr, values, nullptr, nullptr, 0);
        const bool ok = PQresultStatus(res) == PGRES_TUPLES_OK;
        if (ok) {
            for (int r = 0; r < PQntuples(res); ++r) {
                const Oid t = Oid(QByteArray(PQgetvalue(res, r, 0)).toULong());
                tables_.insert(t, QString::fromUtf8(PQgetvalue(res, r, 1)));
                Attribute a;
                a.name = QByteArray(PQgetvalue(res, r, 3));
                // A domain named for long text (create domain memo as text).
                a.longText = isLongTextType(QString::fromUtf8(PQgetvalue(res, r, 4)));
                a.type = Oid(QByteArray(PQgetvalue(res, r, 5)).toULong());
                a.modifier = QByteArray(PQgetvalue(res, r, 6)).toInt();
                attributes_.insert(attributeKey(t, QByteArray(PQgetvalue(res, r, 2)).toInt()), a);
            }
        }
        // Tables that have no name to read stay nameless: the fields then
        // match by name.
        for (Oid o : oids)
            if (ok && !tables_.contains(o)) tables_.insert(o, QString());
        PQclear(res);
    }

    static constexpr std::size_t kCacheSize = 128;
    PGconn* conn_;
    std::unordered_map<QString, Prepared> prepared_;
    QString lastSql_;
    Prepared* last_ = nullptr;
    bool freshlyPrepared_ = false; // the last prepare() prepared its statement
    unsigned counter_ = 0;
    PgParams params_;
    std::vector<PgCursor*> cursors_; // every cursor reading from here
    std::vector<PgCursor*> open_;    // those whose server cursor is open
    PgCursor* inFlight_ = nullptr;   // whose blocks are fetched ahead, in pipeline mode
    PgReadAhead reader_{conn_};      // fetches them; holds the connection meanwhile
    bool tailPending_ = false;       // a close or commit sent, its answer unread
    bool tailPipelined_ = false;     // ...sent as a pipeline of its own
    bool tailEndsTransaction_ = false;
    std::size_t tailStatements_ = 0;
    bool readTxn_ = false;        // the cursors' own read-only transaction is open
    bool readTxnEnded_ = false;   // the last endGroup() ended the read-only transaction
    std::string groupSavepoint_;  // the first savepoint of the cursors open in a transaction
    std::vector<PgCursor*> lost_; // cursors whose statements are to run again whole
    QSet<QByteArray> writers_;    // statements a read-only transaction refused
    unsigned cursorCounter_ = 0;
    bool inTransaction_ = false;
    bool beginAhead_ = false;        // the begin waits to go with the next statement
    std::vector<std::string> ahead_; // so do these, in order
    qlonglong txid_ = 0;
    std::string guardName_;         // see prepareGuard()
    bool committedAhead_ = false;   // the last batch took the commit with it, and it went
    bool commitUnanswered_ = false; // ...or the link broke before its answer came
    // What was read of a table's column, by table oid and column number.
    struct Attribute {
        QByteArray name;
        Oid type = 0; // as a result describes it
        int modifier = -1;
        bool longText = false;
        QList<QByteArray> aliases; // other names results gave it
    };
    QHash<Oid, QString> tables_;
    QHash<quint64, Attribute> attributes_;
};

} // namespace

std::unique_ptr<Backend> createPgBackend(PGconn* conn) {
    return std::make_unique<PgBackend>(conn);
}

} // namespace kelu::data
