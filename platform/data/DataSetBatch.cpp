// UpdateBatch: pending deletes, updates and inserts written to the update
// table with bound values, each statement required to touch exactly one row.
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/SqlText.h"

#include <algorithm>
#include <charconv>
#include <coroutine>
#include <exception>
#include <optional>
#include <string>
#include <unordered_map>

namespace kelu::data {

struct DataSet::ColumnTarget {
    int field;
    QString column; // as the database spells it
    QString quoted;
    QString equals; // "column = ?" in the form that finds the value read
};

namespace {

bool sameValue(const QVariant& a, const QVariant& b) {
    const bool na = a.isNull() || !a.isValid(), nb = b.isNull() || !b.isValid();
    if (na || nb) return na == nb;
    if (a.typeId() != b.typeId() &&
        (a.typeId() == QMetaType::QString || b.typeId() == QMetaType::QString))
        return false; // an exact text against a stored word: write it
    return a == b;
}

// The table as the screen definitions spell it, for messages: PostgreSQL's
// catalogue holds unquoted names in lower case. The update table named, else
// the statement's own word for it, else the catalogue's name.
QString shownTableName(const QString& stored, const QString& updateTable, const QString& sql) {
    if (updateTable.trimmed().compare(stored, Qt::CaseInsensitive) == 0)
        return updateTable.trimmed();
    const int at = sqltext::findKeyword(sql, stored);
    return at < 0 ? stored : sql.mid(at, stored.size());
}

} // namespace

class DataSet::SaveSteps {
public:
    // Where a save stopped: before its first statement, to run alone after
    // the batches gathered before it, or with its statements handed over.
    enum class Turn { Alone, Sent };
    // How it goes on: its batch checked whole, failed (the given failure),
    // dropped (an earlier batch failed and rolls this one back with it),
    // or told to run alone now.
    enum class Answer { Passed, Failed, Dropped, GoAhead };
    struct promise_type {
        Turn turn = Turn::Sent;
        Answer answer = Answer::Passed;
        std::exception_ptr given;
        std::exception_ptr failure;
        SaveSteps get_return_object() {
            return SaveSteps(std::coroutine_handle<promise_type>::from_promise(*this));
        }
        std::suspend_never initial_suspend() noexcept { return {}; }
        std::suspend_always final_suspend() noexcept { return {}; }
        void return_void() {}
        void unhandled_exception() { failure = std::current_exception(); }
    };
    struct Stop {
        Turn turn;
        promise_type* promise = nullptr;
        bool await_ready() const noexcept { return false; }
        void await_suspend(std::coroutine_handle<promise_type> h) noexcept {
            promise = &h.promise();
            promise->turn = turn;
        }
        Answer await_resume() const {
            if (promise->answer == Answer::Failed) std::rethrow_exception(promise->given);
            return promise->answer;
        }
    };

    SaveSteps(SaveSteps&& o) noexcept : h_(std::exchange(o.h_, {})) {}
    SaveSteps& operator=(SaveSteps&& o) noexcept {
        std::swap(h_, o.h_);
        return *this;
    }
    ~SaveSteps() {
        if (h_) h_.destroy();
    }
    bool done() const { return h_.done(); }
    Turn turn() const { return h_.promise().turn; }
    std::exception_ptr failure() const { return done() ? h_.promise().failure : nullptr; }
    void resume(Answer a, std::exception_ptr given = nullptr) {
        h_.promise().answer = a;
        h_.promise().given = std::move(given);
        h_.resume();
    }

private:
    explicit SaveSteps(std::coroutine_handle<promise_type> h) : h_(h) {}
    std::coroutine_handle<promise_type> h_;
};

bool DataSet::sameAsOriginal(std::size_t row, int col) const {
    switch (originals_.compare(row, col, store_)) {
    case OriginalRows::Sameness::Same:
        return true;
    case OriginalRows::Sameness::Different:
        return false;
    case OriginalRows::Sameness::Unknown:
        break;
    }
    return sameValue(originalValue(row, col), store_.exactValue(row, col));
}

QString DataSet::describeRow(std::size_t row, const QStringList& keys) const {
    // A stored row by what was read of it, a new one by what it holds.
    const bool fresh = row < flags_.size() && flags_[row] == Inserted;
    auto shownValue = [&](int c) { return fresh ? store_.value(row, c) : originalValue(row, c); };
    QStringList parts;
    for (const QString& k : keys) {
        const Field* f = findField(k);
        if (f) parts << k + '=' + shownValue(f->index()).toString();
    }
    if (parts.isEmpty() && !fields_.empty())
        parts << fields_[0]->fieldName() + '=' + shownValue(0).toString();
    return parts.join(", ");
}

QString DataSet::updateTableName() const {
    return !updateTable_.trimmed().isEmpty()
               ? updateTable_.trimmed()
               : (fields_.empty() ? QString() : fields_[0]->baseTable());
}

void DataSet::updateBatch() {
    requireActive();
    post();
    readRest();
    if (!connection_ || !connection_->isOpen())
        throw DataError("資料庫連線沒有開啟：請重新連接資料庫。");
    // Asked before the rows to write are taken: those a lost commit stored
    // are pending no more.
    if (!connection_->inTransaction()) connection_->settleUnsettledCommit();
    try {
        saveBatch();
    } catch (const DataError&) {
        // The table's name, columns and key are kept from the connection's
        // first look: when another workstation has changed the table since,
        // the save is made once more with the table as it is now. A failed
        // save has left every row pending and the database as it was.
        bool changed = false;
        try {
            changed = connection_ && connection_->isOpen() &&
                      connection_->refreshTable(updateTableName());
        } catch (const DataError&) {
            // The first error is the one to report.
        }
        if (!changed) throw;
        saveBatch();
    }
}

void DataSet::saveBatch() {
    SaveSteps steps = saveSteps(nullptr, QStringLiteral("kelu_batch"));
    if (steps.failure()) std::rethrow_exception(steps.failure());
}

void DataSet::updateBatches(const std::vector<DataSet*>& sets, DataSet** failing, bool thenCommit) {
    if (failing) *failing = nullptr;
    auto blame = [&](DataSet* d) {
        if (failing) *failing = d;
    };
    Connection* db = sets.empty() ? nullptr : sets.front()->connection_.data();
    // Elsewhere each statement waits for its answer anyway, and a save
    // outside a transaction commits on its own.
    bool together =
        db && db->isOpen() && db->inTransaction() && db->provider() == Provider::PostgreSQL;
    for (DataSet* d : sets)
        together = together && d->connection_ == db;
    if (!together) {
        for (DataSet* d : sets) {
            try {
                d->updateBatch();
            } catch (...) {
                blame(d);
                throw;
            }
        }
        return;
    }
    // A failed save is made once more when its table changed meanwhile, as
    // updateBatch() does; otherwise its failure is the caller's.
    auto again = [&](std::size_t at, const std::exception_ptr& failure) {
        DataSet* d = sets[at];
        try {
            std::rethrow_exception(failure);
        } catch (const DataError&) {
            bool changed = false;
            try {
                changed = db->isOpen() && db->refreshTable(d->updateTableName());
            } catch (const DataError&) {
                // The first error is the one to report.
            }
            if (!changed) {
                blame(d);
                throw;
            }
        } catch (...) {
            blame(d);
            throw;
        }
        try {
            d->saveBatch();
        } catch (...) {
            blame(d);
            throw;
        }
    };
    struct Waiting {
        std::size_t at;
        SaveSteps steps;
    };
    std::vector<Waiting> group;
    std::vector<BatchRun> runs;
    // Sends the batches gathered and finishes their saves, the last first:
    // a failed one rolls back to its savepoint, which takes those of the
    // later ones with it, and releases of the saved ones stay in order.
    // Gives the first failed one's position and failure.
    auto flush = [&](bool last) {
        using Answer = SaveSteps::Answer;
        std::size_t passed = group.size();
        std::exception_ptr failure;
        if (!runs.empty()) {
            try {
                db->executeBatches(runs, &passed, last && thenCommit);
            } catch (...) {
                failure = std::current_exception();
            }
        }
        std::pair<std::size_t, std::exception_ptr> failed{sets.size(), nullptr};
        for (std::size_t k = group.size(); k-- > 0;) {
            SaveSteps& s = group[k].steps;
            s.resume(k < passed    ? Answer::Passed
                     : k == passed ? Answer::Failed
                                   : Answer::Dropped,
                     failure);
            if (s.failure()) failed = {group[k].at, s.failure()};
        }
        group.clear();
        runs.clear();
        return failed;
    };
    std::size_t i = 0;
    for (;;) {
        while (i < sets.size()) {
            DataSet* d = sets[i];
            std::optional<SaveSteps> steps;
            std::exception_ptr failure;
            try {
                d->requireActive();
                d->post();
                d->readRest();
                steps.emplace(
                    d->saveSteps(&runs, QStringLiteral("kelu_batch_%1").arg(group.size())));
            } catch (...) {
                failure = std::current_exception();
            }
            if (steps && !steps->done() && steps->turn() == SaveSteps::Turn::Sent) {
                group.push_back({i++, std::move(*steps)});
                continue;
            }
            if (steps && steps->done() && !steps->failure()) {
                ++i; // nothing to save
                continue;
            }
            // What was gathered before it goes first, and its failure first.
            if (auto [at, earlier] = flush(false); earlier) {
                again(at, earlier);
                i = at + 1;
                continue;
            }
            if (steps && !steps->done()) steps->resume(SaveSteps::Answer::GoAhead);
            if (steps && steps->failure()) failure = steps->failure();
            if (failure) again(i, failure);
            ++i;
        }
        auto [at, failure] = flush(true);
        if (!failure) return;
        again(at, failure);
        i = at + 1;
    }
}

DataSet::SaveSteps DataSet::saveSteps(std::vector<BatchRun>* together, QString mark) {
    std::vector<std::size_t> deletes, updates, inserts;
    for (std::size_t r = 0; r < flags_.size(); ++r) {
        switch (flags_[r]) {
        case Deleted:
            deletes.push_back(r);
            break;
        case Modified:
            updates.push_back(r);
            break;
        case Inserted:
            inserts.push_back(r);
            break;
        default:
            break;
        }
    }
    if (deletes.empty() && updates.empty() && inserts.empty()) co_return;

    Connection& db = *connection_;
    const Dialect& dialect = db.dialect();
    const QString wanted = updateTableName();
    const auto tableInfo = wanted.isEmpty() ? nullptr : updateTableInfo(wanted);
    if (!tableInfo)
        throw DataError(wanted.isEmpty()
                            ? QStringLiteral("無法保存：畫面定義沒有指定要保存到哪個資料表。")
                            : QStringLiteral("無法保存：資料庫中沒有資料表 %1。").arg(wanted));
    const QString& table = tableInfo->name;
    const QString shownTable = shownTableName(table, updateTable_, commandText_);

    // Which fields are columns of the table. Without base-column information
    // (a driver that gives none, a loaded file) the field names are matched.
    bool anyBase = false;
    for (const auto& f : fields_)
        anyBase = anyBase || !f->baseTable().isEmpty();
    const QStringList& tableColumns = tableInfo->columns;
    std::vector<ColumnTarget> targets;
    for (const auto& f : fields_) {
        QString col;
        if (anyBase) {
            if (f->baseTable().compare(table, Qt::CaseInsensitive) == 0) col = f->baseColumn();
        } else {
            for (const QString& c : tableColumns)
                if (c.compare(f->fieldName(), Qt::CaseInsensitive) == 0) col = c;
        }
        if (col.isEmpty()) continue;
        bool duplicate = false;
        for (const ColumnTarget& t : targets)
            duplicate = duplicate || t.column.compare(col, Qt::CaseInsensitive) == 0;
        if (duplicate) continue;
        targets.push_back({f->index(), col, dialect.quoteIdentifier(col), QString()});
    }
    if (targets.empty())
        throw DataError(QStringLiteral("無法保存：沒有一個欄位屬於資料表 %1。").arg(shownTable));

    std::vector<const ColumnTarget*> keyTargets;
    QStringList keyNames;
    for (const QString& k : tableInfo->primaryKey) {
        const ColumnTarget* found = nullptr;
        for (const ColumnTarget& t : targets)
            if (t.column.compare(k, Qt::CaseInsensitive) == 0) found = &t;
        if (!found) {
            keyTargets.clear(); // the key is not all there: compare whole rows instead
            keyNames.clear();
            break;
        }
        keyTargets.push_back(found);
        keyNames << fields_[std::size_t(found->field)]->fieldName();
    }
    auto isKey = [&](const ColumnTarget* t) {
        return std::find(keyTargets.begin(), keyTargets.end(), t) != keyTargets.end();
    };
    // The value read is bound as the engine gave it and compared plainly,
    // unless the engine's "=" does not hold for the column's type. A key
    // column has an "=" (its index needs one), which finds the row by the index.
    for (ColumnTarget& t : targets) {
        const std::size_t f = std::size_t(t.field);
        const ColumnCompare how =
            isKey(&t) || f >= columns_.size() ? ColumnCompare::Plain : columns_[f].compare;
        t.equals = dialect.equalsParameter(t.quoted, fields_[f]->dataType(), how);
    }

    const QString qtable = dialect.quoteIdentifier(table);
    // Rows whose statements have the same shape (the same columns set, the
    // same originals null, each column compared in its own form) share one
    // statement text, which the engine then prepares once for the whole batch.
    // Whatever changes a statement's text must show in its shape.
    std::unordered_map<std::string, QString> shared;
    std::string shape;
    // The statements of the batch and the store cells their values lie in:
    // nothing is converted until the engine binds it.
    std::vector<BatchStatement> statements;
    std::vector<StoreCell> cells;
    struct Target {
        std::size_t row;
        const char* what;
    };
    std::vector<Target> targetRows;
    // Where row's values as read lie: its kept originals, or the row itself.
    auto originalCell = [&](std::size_t row, int col) {
        std::size_t at = row;
        const RecordStore* from = originals_.kept(row, &at);
        return StoreCell{from ? from : &store_, at, col};
    };
    // One compared value: "is null" or the column's own comparison.
    auto compareTo = [&](const ColumnTarget* t, const StoreCell& value, QString* terms) {
        // Written out (terms) for a shape already taken: the shape stays.
        const bool null = value.store->isNull(value.row, value.col);
        if (terms) {
            *terms += null ? t->quoted + QLatin1String(" is null") : t->equals;
            return;
        }
        if (!null) cells.push_back(value);
        shape += null ? 'n' : 'v';
    };
    auto where = [&](std::size_t row, QString* terms) {
        // The row is found by the key and matched on every column read from
        // the table, long texts and pictures too: key values are given anew
        // (lines renumbered), so the key alone may name another row by now,
        // and any change another user made since it was read is a conflict,
        // also one to the very value this save writes (two users adding to
        // the same total would otherwise both be told it was saved).
        bool first = true;
        auto next = [&] {
            if (terms && !first) *terms += QLatin1String(" and ");
            first = false;
        };
        for (const ColumnTarget* t : keyTargets) {
            next();
            compareTo(t, originalCell(row, t->field), terms);
        }
        for (const ColumnTarget& t : targets) {
            if (isKey(&t)) continue;
            next();
            compareTo(&t, originalCell(row, t.field), terms);
        }
    };
    // The statement of a row's shape, built the first time the shape comes;
    // a shape seen before costs one look-up and nothing allocated.
    auto sharedText = [&](auto&& build) -> const QString& {
        auto it = shared.find(shape);
        if (it == shared.end()) it = shared.emplace(shape, build()).first;
        return it->second;
    };
    // The row and the work of a statement that found no row, told after the rollback.
    std::optional<std::pair<std::size_t, const char*>> missing;
    auto requireOne = [&](qint64 n, std::size_t row, const char* what) {
        if (n == 1) return;
        // A new row no other user can have touched: the table itself passed
        // it over (a rule, a trigger that returns nothing).
        if (n == 0 && flags_[row] == Inserted)
            throw ConflictError(
                QStringLiteral("%2 的記錄 (%3) %1失敗：資料庫沒有寫入這筆記錄 (資料表的規則或"
                               "觸發器略過了它)，這次什麼都沒有保存。請系統管理員檢查這個資料"
                               "表的規則和觸發器。")
                    .arg(what, shownTable, describeRow(row, keyNames)));
        if (n == 0 && !keyTargets.empty()) missing.emplace(row, what);
        throw ConflictError(
            n == 0
                ? QStringLiteral(
                      "%2 的記錄 (%3) "
                      "%1失敗：讀出後已被其他使用者修改或刪除，這次什麼都沒有保存。請刷新後再改。")
                      .arg(what, shownTable, describeRow(row, keyNames))
                : QStringLiteral("%2 的記錄 (%3) %1會同時改到 %4 "
                                 "筆記錄，這次什麼都沒有保存：請檢查資料表的主鍵。")
                      .arg(what, shownTable, describeRow(row, keyNames))
                      .arg(n));
    };

    // What the engine stored for the rows written (defaults the insert left
    // to the table, rounding, generated keys and columns, triggers) comes
    // back with each statement ("returning") into rows of a store of its
    // own, taken over only once everything is saved: the next save then
    // finds the rows by what they hold. Without "returning" a generated key
    // is asked after its own insert.
    const bool readBack = dialect.returnsRows();
    RecordStore back;
    std::vector<int> backCols;
    QString returning;
    std::vector<std::pair<std::size_t, std::size_t>> readRows; // (row, row of back)
    if (readBack) {
        for (int c = 0; c < store_.columnCount(); ++c)
            back.addColumn(store_.columnType(c));
        QStringList list;
        for (const ColumnTarget& t : targets) {
            list << t.quoted;
            backCols.push_back(t.field);
        }
        returning = QLatin1String(" returning ") + list.join(QLatin1String(", "));
    }
    auto backOf = [&](std::size_t row) {
        if (!readBack) return RowTarget{};
        const std::size_t at = back.appendRow();
        readRows.emplace_back(row, at);
        return RowTarget{&back, at, backCols.data(), backCols.size()};
    };
    std::vector<std::pair<std::size_t, QVariant>> generated;
    const ColumnTarget* autoKey = nullptr;
    if (!readBack && keyTargets.size() == 1 &&
        fields_[std::size_t(keyTargets[0]->field)]->dataType() == FieldType::Integer)
        autoKey = keyTargets[0];

    // The statements go to the engine a block at a time: the lists are filled
    // again in place instead of growing with the batch. A PostgreSQL block is
    // one pipeline, so one wait for the server: large, since every wait costs
    // a round trip and stops the server until the next block comes. SQLite
    // runs each statement as it comes, and a small block stays in the
    // processor's cache.
    const std::size_t kBlock = db.provider() == Provider::SQLite ? 256 : 50000;
    const std::size_t total = deletes.size() + updates.size() + inserts.size();
    // Statements that must run before the batch's end (a full block, a
    // generated key asked, rows read again) cannot wait for other batches:
    // the batch runs alone, after those gathered before it.
    if (together && (total + 1 >= kBlock || autoKey ||
                     (readBack && tableInfo->rewritesRows && !keyTargets.empty()))) {
        if (co_await SaveSteps::Stop{SaveSteps::Turn::Alone} != SaveSteps::Answer::GoAhead)
            co_return;
        together = nullptr;
    }
    const bool own = !db.inTransaction();
    if (own) db.beginTrans();
    // Inside the caller's transaction the batch is a savepoint, set as the
    // batch's first statement: on PostgreSQL it travels in the batch's first
    // pipeline instead of waiting for its answer alone. Nothing runs before
    // it is set, since a statement not yet prepared starts a pipeline of its
    // own after everything before it ran. It is released only once every
    // statement's answer has been checked: in a pipeline, statements after
    // one found in conflict have run as well, and must be rolled back to it.
    // The release then goes with the next statement, or ends with the commit.
    const QString savepoint = own ? QString() : dialect.savepoint(mark);
    const QString release = own ? QString() : dialect.releaseSavepoint(mark);
    const std::size_t block = std::min(kBlock, total);
    statements.reserve(block);
    targetRows.reserve(block);
    cells.reserve(block * targets.size());
    const BatchCheck check = [&](std::size_t i, qint64 n) {
        if (targetRows[i].what) requireOne(n, targetRows[i].row, targetRows[i].what);
    };
    auto run = [&] {
        if (statements.empty()) return;
        db.executeBatch(statements, cells, check);
        statements.clear();
        cells.clear();
        targetRows.clear();
    };
    auto add = [&](const QString& sql, std::size_t firstCell, std::size_t row, const char* what,
                   RowTarget into = {}) {
        statements.push_back({&sql, firstCell, cells.size() - firstCell, into});
        targetRows.push_back({row, what});
        if (statements.size() >= kBlock) run();
    };
    // The columns a new row left to the table (its nulls before the row
    // read back fills them): given back to the table should the save not last.
    auto leftToTable = [&](std::size_t row) {
        std::vector<int> left;
        for (const ColumnTarget& t : targets)
            if (store_.isNull(row, t.field)) left.push_back(t.field);
        return left;
    };
    QString reread; // outlives the statements that point at it
    // A delete or update may find no row, which only its count tells.
    bool failsByError = tableInfo->insertsLand;
    try {
        if (!savepoint.isEmpty()) add(savepoint, cells.size(), 0, nullptr);
        for (std::size_t row : deletes) {
            const std::size_t first = cells.size();
            shape = "d";
            where(row, nullptr);
            const QString& sql = sharedText([&] {
                QString w;
                where(row, &w);
                return "delete from " + qtable + " where " + w;
            });
            add(sql, first, row, "刪除");
            failsByError = false;
        }
        std::vector<const ColumnTarget*> changed;
        for (std::size_t row : updates) {
            changed.clear();
            for (const ColumnTarget& t : targets)
                if (!sameAsOriginal(row, t.field)) changed.push_back(&t);
            if (changed.empty()) continue;
            const std::size_t first = cells.size();
            shape = "u";
            for (const ColumnTarget* t : changed) {
                cells.push_back({&store_, row, t->field});
                char digits[16];
                shape.append(digits,
                             std::to_chars(digits, digits + sizeof digits, t - targets.data()).ptr);
                shape += ',';
            }
            where(row, nullptr);
            const QString& sql = sharedText([&] {
                QString sets;
                for (const ColumnTarget* t : changed) {
                    if (!sets.isEmpty()) sets += QLatin1String(", ");
                    sets += t->quoted + QLatin1String(" = ?");
                }
                QString w;
                where(row, &w);
                return "update " + qtable + " set " + sets + " where " + w + returning;
            });
            add(sql, first, row, "修改", backOf(row));
            failsByError = false;
        }
        // Rows with the same columns filled share one statement text, so the
        // engine prepares it once for the whole batch.
        std::unordered_map<std::vector<bool>, QString> insertSql;
        std::vector<bool> filled(targets.size()), lastFilled;
        const QString* lastSql = nullptr;
        for (std::size_t row : inserts) {
            const std::size_t first = cells.size();
            for (std::size_t i = 0; i < targets.size(); ++i) {
                filled[i] = !store_.isNull(row, targets[i].field);
                if (filled[i]) cells.push_back({&store_, row, targets[i].field});
            }
            if (!lastSql || filled != lastFilled) {
                QString& sql = insertSql[filled];
                if (sql.isEmpty()) {
                    QStringList cols, marks;
                    for (std::size_t i = 0; i < targets.size(); ++i) {
                        if (!filled[i]) continue;
                        cols << targets[i].quoted;
                        marks << QStringLiteral("?");
                    }
                    sql = (cols.isEmpty() ? "insert into " + qtable + " default values"
                                          : "insert into " + qtable + " (" + cols.join(", ") +
                                                ") values (" + marks.join(", ") + ")") +
                          returning;
                }
                lastFilled = filled;
                lastSql = &sql;
            }
            add(*lastSql, first, row, "新增", backOf(row));
            if (autoKey && store_.isNull(row, autoKey->field)) {
                // The generated value is asked right after its own insert.
                run();
                try {
                    generated.emplace_back(row, db.lastInsertId());
                } catch (const DataError&) {
                    // No generated value (no sequence): the key stays as the row has it.
                }
            }
        }
        // A trigger may change a row after the statement that wrote it, which
        // "returning" does not see: such rows are read again by their key.
        if (readBack && tableInfo->rewritesRows && !keyTargets.empty() && !readRows.empty()) {
            // The keys to read by are those the writes gave back.
            run();
            failsByError = false;
            QStringList cols, terms;
            for (const ColumnTarget& t : targets)
                cols << t.quoted;
            for (const ColumnTarget* k : keyTargets)
                terms << k->quoted + QLatin1String(" = ?");
            reread = "select " + cols.join(", ") + " from " + qtable + " where " +
                     terms.join(QLatin1String(" and "));
            for (const auto& [row, at] : readRows) {
                bool keyed = true;
                for (const ColumnTarget* k : keyTargets)
                    keyed = keyed && !back.isNull(at, k->field);
                if (!keyed) continue;
                const std::size_t first = cells.size();
                for (const ColumnTarget* k : keyTargets)
                    cells.push_back({&back, at, k->field});
                add(reread, first, row, nullptr,
                    RowTarget{&back, at, backCols.data(), backCols.size()});
            }
        }
        if (together && !statements.empty()) {
            // Answered once the batches sent with it are: an earlier one's
            // failure rolls this one back with it, leaving its rows pending.
            together->push_back({&statements, &cells, &check, failsByError, &qtable});
            if (co_await SaveSteps::Stop{SaveSteps::Turn::Sent} == SaveSteps::Answer::Dropped)
                co_return;
        } else {
            run();
        }
    } catch (...) {
        try {
            if (own) {
                db.rollbackTrans();
            } else {
                db.execute(dialect.rollbackToSavepoint(mark));
                if (!release.isEmpty()) db.execute(release);
            }
        } catch (const DataError&) {
            // The first error is the one to report.
        }
        if (missing) tellMissingRow(table, keyTargets, keyNames, missing->first, missing->second);
        throw;
    }

    // The rows take what the engine stored; returns whether any shows another value.
    std::vector<std::size_t> shown;
    auto takeReadBack = [&] {
        for (const auto& [row, at] : readRows) {
            bool same = true;
            for (const int c : backCols) {
                // A value as it was stays where it is: copied, a text would
                // take new room in the store at every save.
                if (store_.columnKind(c) == back.columnKind(c) &&
                    store_.sameValue(back, at, row, c))
                    continue;
                same = false;
                store_.copyValue(back, at, row, c);
            }
            if (!same && shown.size() <= kShownOneByOne) shown.push_back(row);
        }
    };
    if (own) {
        // A failed commit has rolled back and left every row pending.
        try {
            db.commitTrans();
        } catch (const CommitLostError& e) {
            if (e.outcome() == CommitLostError::Outcome::NotKnown) {
                // Until the server tells, the rows show what it holds should
                // the commit have landed; what the table filled in goes back
                // to it should it not have.
                for (std::size_t r : inserts)
                    if (auto left = leftToTable(r); !left.empty())
                        unsettledLeft_[r] = std::move(left);
                takeReadBack();
                for (const auto* rows : {&deletes, &updates, &inserts})
                    for (std::size_t r : *rows)
                        keepUnsettled(r, flags_[r]);
                awaitSettlement();
                ++revision_;
                notifyLayout();
            }
            throw;
        }
    } else if (!release.isEmpty()) {
        // Sent with whatever comes next in the transaction, not waited for.
        db.executeLater(release);
    }

    for (auto& [row, id] : generated)
        store_.setValue(row, autoKey->field, id);
    ++revision_;
    // Saved rows carry their new values as originals and their new status at
    // once, so a second save inside the same transaction compares and writes
    // from there. Until the caller's transaction ends, how each row stood
    // before is kept: a rollback makes all of it pending again. The
    // transaction's first save hands the originals over whole instead of
    // copying them row by row: the saved rows keep none afterwards, and any
    // others kept (rows discarded since) are never asked for.
    const bool handOver = !own && savedInTransaction_.empty() && savedOriginals_.empty();
    if (handOver) {
        savedInTransaction_.reserve(total);
        savedOriginals_ = std::move(originals_);
        originals_.clear();
    }
    auto settle = [&](const std::vector<std::size_t>& rows) {
        for (std::size_t r : rows) {
            if (!own && !savedInTransaction_.has(r)) {
                const bool had = handOver ? savedOriginals_.has(r) : originals_.has(r);
                if (had && !handOver) savedOriginals_.keepFrom(r, originals_);
                savedInTransaction_.add(r, SavedState{flags_[r], had,
                                                      readBack && flags_[r] == Inserted
                                                          ? leftToTable(r)
                                                          : std::vector<int>()});
            }
            flags_[r] = flags_[r] == Deleted ? Discarded : Unmodified;
            originals_.erase(r);
        }
    };
    settle(deletes);
    settle(updates);
    settle(inserts);
    takeReadBack();
    if (!own && !awaitingCommit_) {
        awaitingCommit_ = true;
        commitLink_ =
            connect(connection_, &Connection::committed, this, [this] { forgetSavedState(); });
        rollbackLink_ =
            connect(connection_, &Connection::rolledBack, this, [this] { restoreSavedState(); });
        unsettledLink_ = connect(connection_, &Connection::commitUnsettled, this, [this] {
            // The rows keep what the server holds should the commit have
            // landed; what the table filled in goes back to it should it not.
            for (const auto& [r, before] : savedInTransaction_) {
                keepUnsettled(r, before.flag);
                if (before.flag == Inserted && !before.leftToTable.empty())
                    unsettledLeft_[r] = before.leftToTable;
            }
            restoreSavedState(false);
            awaitSettlement();
        });
    }
    if (!generated.empty() || shown.size() > kShownOneByOne) {
        notifyLayout();
    } else {
        for (std::size_t row : shown) {
            const int at = positionOfRow(row);
            if (at >= 0) notifyRecord(at);
        }
    }
}

void DataSet::tellMissingRow(const QString& table,
                             const std::vector<const ColumnTarget*>& keyTargets,
                             const QStringList& keyNames, std::size_t row, const char* what) {
    // Whether the key still names a row: then it is not the row that was
    // read (changed, or its key given to another row meanwhile).
    Connection& db = *connection_;
    const Dialect& dialect = db.dialect();
    QStringList terms;
    Params params;
    for (const ColumnTarget* k : keyTargets) {
        const QString name = QStringLiteral("k%1").arg(params.size());
        const QVariant value = originalValue(row, k->field);
        terms << (value.isNull() ? k->quoted + QLatin1String(" is null")
                                 : k->quoted + QLatin1String(" = :") + name);
        if (!value.isNull()) params.append(Param(name, value));
    }
    bool held = false;
    try {
        held = db.scalar("select count(*) from " + dialect.quoteIdentifier(table) + " where " +
                             terms.join(QLatin1String(" and ")),
                         params)
                   .toLongLong() > 0;
    } catch (const DataError&) {
        return; // the conflict as first said
    }
    const QString where = describeRow(row, keyNames);
    const QString shown = shownTableName(table, updateTable_, commandText_);
    if (held)
        throw ConflictError(
            QStringLiteral(
                "%2 的記錄 (%3) %1失敗：這個鍵現在是另一筆記錄，或這筆記錄讀出後已被其他"
                "使用者修改 (例如刪除明細後行號重新編排)。這次什麼都沒有保存，請刷新後再改。")
                .arg(QString::fromUtf8(what), shown, where));
    throw ConflictError(
        QStringLiteral(
            "%2 的記錄 (%3) %1失敗：讀出後已被其他使用者刪除，這次什麼都沒有保存。請刷新後再改。")
            .arg(QString::fromUtf8(what), shown, where));
}

void DataSet::forgetSavedState() {
    savedInTransaction_.clear();
    savedOriginals_.clear();
    awaitingCommit_ = false;
    disconnect(commitLink_);
    disconnect(rollbackLink_);
    disconnect(unsettledLink_);
}

void DataSet::keepUnsettled(std::size_t row, std::uint8_t before) {
    if (unsettled_.count(row)) return;
    unsettled_.emplace(row, before);
    unsettledValues_.keep(row, store_);
}

void DataSet::awaitSettlement() {
    if (!settledLink_)
        settledLink_ = connect(connection_, &Connection::commitSettled, this,
                               [this](bool committed) { settleUnsettled(committed); });
}

void DataSet::settleUnsettled(bool committed) {
    // Not committed: the rows are pending as they are, saved the next time,
    // new ones leaving to the table again what it filled in.
    ++revision_;
    for (const auto& [r, before] : unsettled_) {
        if (r >= flags_.size()) continue;
        if (!committed) {
            const auto left = unsettledLeft_.find(r);
            if (left != unsettledLeft_.end() && flags_[r] == Inserted)
                for (int c : left->second)
                    if (c < store_.columnCount()) store_.setNull(r, c);
            continue;
        }
        std::uint8_t& f = flags_[r];
        originals_.erase(r);
        if (before == Deleted) {
            f = Discarded;
            continue;
        }
        // The stored row holds what was saved: pending is only what was
        // typed or deleted since, measured from there.
        originals_.keepFrom(r, unsettledValues_);
        if (f == Deleted || f == Discarded) {
            f = Deleted;
            continue;
        }
        f = Modified;
        bool same = true;
        for (int col = 0; same && col < store_.columnCount(); ++col)
            same = sameAsOriginal(r, col);
        if (same) {
            f = Unmodified;
            originals_.erase(r);
        }
    }
    forgetUnsettled();
}

void DataSet::forgetUnsettled() {
    unsettled_.clear();
    unsettledLeft_.clear();
    unsettledValues_.clear();
    disconnect(settledLink_);
}

void DataSet::restoreSavedState(bool rolledBack) {
    // The database holds none of what was saved in the transaction: each
    // row is pending again, measured from how it stood before the first save.
    ++revision_;
    for (auto& [r, before] : savedInTransaction_) {
        if (r >= flags_.size()) continue;
        const bool goneNow = flags_[r] == Deleted || flags_[r] == Discarded;
        switch (before.flag) {
        case Inserted:
            flags_[r] = goneNow ? Discarded : Inserted;
            originals_.erase(r);
            // What the table filled in is not stored now: the next insert
            // leaves it to the table again (a generated key, a default).
            if (rolledBack)
                for (int c : before.leftToTable)
                    if (c < store_.columnCount()) store_.setNull(r, c);
            break;
        case Deleted:
        case Modified:
        case Unmodified:
            if (before.flag == Deleted || goneNow) {
                flags_[r] = Deleted;
            } else {
                flags_[r] = Modified;
            }
            if (before.hasOriginals) {
                originals_.erase(r);
                originals_.keepFrom(r, savedOriginals_);
            } else {
                // Saved without an edit of its own (a delete): what the row
                // holds is what the database holds again.
                originals_.keep(r, store_);
            }
            break;
        default:
            break;
        }
    }
    forgetSavedState();
}

void DataSet::cancelBatch() {
    requireActive();
    cancel();
    ++revision_;
    for (std::size_t r = 0; r < flags_.size(); ++r) {
        auto& f = flags_[r];
        switch (f) {
        case Modified: {
            originals_.restore(r, store_);
            f = Unmodified;
            break;
        }
        case Deleted:
            f = Unmodified;
            break;
        case Inserted:
            f = Discarded;
            break;
        default:
            break;
        }
    }
    originals_.clear();
    // What the user gave up is not brought back by a later answer.
    forgetUnsettled();
    rebuildOrder();
}

} // namespace kelu::data
