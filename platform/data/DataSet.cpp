/*
 * Implements the reading and moving half of a client-side dataset: choosing a statement or stored
 * procedure and its parameters, opening it, reading rows lazily, and moving a current position
 * over them. Rows live in store_ in the order read, with flags_ holding one status per row beside
 * them. order_ maps each shown position to a store row, so a filter or a sort only changes order_;
 * a Bookmark is a store index and so survives re-sorting. A statement's cursor_ stays open until
 * every row is read or a read fails; finishFetch then releases it, and resetRows clears all row
 * state at once. Signals go out only once something has connected, and they are held back and
 * merged while controls are disabled.
 */
#include "platform/data/DataSet.h"

#include "platform/data/Backend.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/SqlText.h"
#include "platform/data/TableCatalogue.h"

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <exception>

namespace kelu::data {

namespace {
// kFirstBatch is how many rows a lazy open, or isEmpty() on an empty view, reads; kNextBatch is
// how many next() and setRecNo() read when they run past the last row read.
constexpr int kFirstBatch = 100;
constexpr int kNextBatch = 1000;
// Rows read while idle come in slices of a few milliseconds, read a step at
// a time: a key press, a scroll or a paint waits at most one slice.
constexpr int kIdleStep = 500;
// fetchWhileIdle stops starting new steps once this many milliseconds have passed, so a slice can
// overrun by up to one 500-row step.
constexpr qint64 kIdleSliceMs = 6;
} // namespace

DataSet::DataSet(QObject* parent) : QObject(parent) {}

DataSet::~DataSet() {
    // The pending-fetch callback captures this, so it must be taken off the connection before the
    // dataset goes away.
    if (connection_) connection_->unregisterPendingFetch(this);
}

// ------------------------------------------------------------ configuration

void DataSet::setConnection(Connection* c) {
    // Closing drops the cursor and the rows read through the old connection.
    if (c == connection_) return;
    close();
    connection_ = c;
}

Connection* DataSet::connection() const {
    return connection_.data();
}

DataSource* DataSet::dataSource() const {
    return master_.data();
}

void DataSet::setCommandText(const QString& sql) {
    // The same text returns early only when no procedure is set; switching back from a procedure
    // to identical text still closes and rebuilds.
    if (sql == commandText_ && procedureName_.isEmpty()) return;
    close();
    commandText_ = sql;
    procedureName_.clear();
    Params next;
    // The parameters are rebuilt from the new text: one the new statement also names keeps its old
    // value, and those it no longer names are dropped.
    for (const QString& name : sqltext::parameterNames(sql)) {
        Param p(name, QVariant());
        if (const Param* old = findParam(name)) p = *old;
        // The copied old Param carries the old spelling; the new statement's spelling wins.
        p.name = name;
        next.append(p);
    }
    params_ = next;
}

void DataSet::setProcedureName(const QString& name) {
    // This always closes and clears the parameters, even for the same name; refreshParameters()
    // must run to get them back.
    close();
    procedureName_ = name;
    commandText_.clear();
    params_.clear();
}

Param* DataSet::findParam(const QString& name) {
    // A leading '@' is ignored on both sides and case does not count, so "@CustId" finds "custid";
    // the first match wins.
    const QString want = name.startsWith('@') ? name.mid(1) : name;
    for (Param& p : params_) {
        const QString have = p.name.startsWith('@') ? p.name.mid(1) : p.name;
        if (have.compare(want, Qt::CaseInsensitive) == 0) return &p;
    }
    return nullptr;
}

void DataSet::setParamValue(const QString& name, const QVariant& value) {
    Param* p = findParam(name);
    // An unknown name is an error; it never adds a parameter.
    if (!p) throw DataError(QStringLiteral("語句沒有參數 %1：請檢查畫面定義中的 SQL。").arg(name));
    p->value = value;
}

void DataSet::refreshParameters() {
    if (!connection_) throw DataError("資料集沒有資料庫連線。");
    // The server's list replaces the current one, and only values of same-named parameters carry
    // over.
    Params next = connection_->procedureParameters(procedureName_);
    for (Param& p : next)
        if (const Param* old = findParam(p.name)) p.value = old->value;
    params_ = next;
}

void DataSet::setDataSource(DataSource* master) {
    if (master_ == master) return;
    // Every link from the old master to this dataset is cut, not just the three made below.
    if (master_) disconnect(master_, nullptr, this, nullptr);
    master_ = master;
    if (master) {
        // All three master signals end in masterChanged, which requeries only when a parameter
        // value actually changed.
        connect(master, &DataSource::currentChanged, this, &DataSet::masterChanged);
        connect(master, &DataSource::layoutReset, this, &DataSet::masterChanged);
        connect(master, &DataSource::dataSetChanged, this, &DataSet::masterChanged);
    }
}

void DataSet::syncMasterParams() {
    // Parameters with no same-named field in the master keep their value; matching ones get null
    // while the master is empty.
    if (!master_ || !master_->dataSet() || !master_->dataSet()->active()) return;
    DataSet* m = master_->dataSet();
    for (Param& p : params_) {
        if (Field* f = m->findField(p.name.startsWith('@') ? p.name.mid(1) : p.name))
            p.value = m->isEmpty() ? QVariant() : f->value();
    }
}

void DataSet::masterChanged() {
    // A closed detail ignores the master; open() picks up the master's values through
    // syncMasterParams.
    if (!active() || !master_ || !master_->dataSet() || !master_->dataSet()->active()) return;
    const Params before = params_;
    syncMasterParams();
    bool changed = false;
    // Null-ness is compared separately so that a switch between null and a value that compares
    // equal to it still counts as a change.
    for (int i = 0; i < params_.size(); ++i)
        changed = changed || params_[i].value != before[i].value ||
                  params_[i].value.isNull() != before[i].value.isNull();
    // requery closes and reopens, so the position goes back to the first record.
    if (changed) requery();
}

// ------------------------------------------------------------ open and close

void DataSet::resetRows() {
    // Unregistering first keeps a pending fetch from running against the cleared store.
    if (connection_) connection_->unregisterPendingFetch(this);
    cursor_.reset();
    fetchedFromCursor_ = 0;
    readError_.clear();
    fields_.clear();
    columns_.clear();
    store_.clear();
    flags_.clear();
    // Anything worked out over all records against the old revision is now stale.
    ++revision_;
    originals_.clear();
    savedInTransaction_.clear();
    savedOriginals_.clear();
    order_.clear();
    buffer_.clear();
    pos_ = -1;
    bof_ = eof_ = true;
    modified_ = false;
    awaitingCommit_ = false;
    disconnect(commitLink_);
    disconnect(rollbackLink_);
    // Pending changes, rows saved in a transaction, and unsettled commits are all forgotten
    // together with the rows.
    disconnect(unsettledLink_);
    forgetUnsettled();
}

void DataSet::open() {
    // Opening an open dataset does nothing; requery() runs the statement again.
    if (active()) return;
    if (!connection_ || !connection_->isOpen())
        throw DataError("資料庫連線沒有開啟：請重新連接資料庫。");
    // beforeOpen runs before the master values are copied, so the handler can still change the
    // parameters, except ones the master fills.
    doBeforeOpen();
    syncMasterParams();
    resetRows();
    try {
        if (!procedureName_.isEmpty()) {
            std::vector<ColumnInfo> cols;
            if (!connection_->runProcedure(procedureName_, params_, cols, store_))
                throw NoResultSetError(
                    QStringLiteral("預存程序 %1 已執行，但沒有傳回資料。").arg(procedureName_));
            // makeFields clears store_, so the procedure's rows are moved aside and put back once
            // the columns are set up; procedure results are read whole and leave no cursor.
            RecordStore rows = std::move(store_);
            makeFields(cols);
            store_ = std::move(rows);
            flags_.assign(store_.rowCount(), Unmodified);
        } else {
            if (commandText_.trimmed().isEmpty())
                throw DataError("資料集沒有語句：請檢查畫面定義中的 SQL。");
            cursor_ = connection_->openCursor(commandText_, params_);
            makeFields(cursor_->columns());
            fetchFirst();
        }
        // state_ becomes Browse only after fetchFirst, so fetchRows skipped order_ during the
        // first read and orderRows builds it from every row read so far.
        state_ = DataSetState::Browse;
        orderRows();
    } catch (...) {
        resetRows();
        state_ = DataSetState::Inactive;
        throw;
    }
    emit stateChanged(state_);
    doAfterOpen();
    // afterScroll runs only when at least one row is shown.
    if (!order_.empty()) doAfterScroll();
}

void DataSet::makeFields(const std::vector<ColumnInfo>& cols) {
    fields_.clear();
    store_.clear();
    columns_ = cols;
    for (std::size_t i = 0; i < cols.size(); ++i) {
        // Each Field gets its column index; base table and column are filled in later by
        // finishFetch.
        fields_.push_back(std::make_unique<Field>(this, int(i), cols[i]));
        store_.addColumn(cols[i].type);
    }
}

void DataSet::fetchFirst() {
    // A filter or a sort needs every row, as does a row limit, so lazy reading is used only
    // without all three.
    const bool needAll = filtered_ || !sort_.isEmpty();
    if (cursor_->lazy() && maxRecords_ <= 0 && !needAll) {
        if (fetchRows(kFirstBatch)) {
            // Only when rows remain is the dataset registered, so the connection can have the rest
            // read (-1: all of it) with a failure told through readFailed.
            connection_->registerPendingFetch(this, [this] { fetchUnasked(-1); });
            // The rest arrives while the program is idle: an open result
            // holds a read lock that would keep other users from writing.
            // The first slice waits for the event loop's next pass: a screen
            // shown with its first rows paints them in this one.
            QTimer::singleShot(0, this, [this] {
                // cursor_ is checked because a close or a full read between the two passes may
                // already have released it.
                if (cursor_) QTimer::singleShot(0, this, &DataSet::fetchWhileIdle);
            });
        }
    } else {
        fetchRows(maxRecords_ > 0 ? maxRecords_ : -1);
        finishFetch();
    }
}

bool DataSet::fetchRows(qint64 n) {
    if (!cursor_) return false;
    if (maxRecords_ > 0)
        n = std::min<qint64>(n < 0 ? maxRecords_ : n, maxRecords_ - fetchedFromCursor_);
    const std::size_t before = store_.rowCount();
    bool more = false;
    // Rows read before a failure (a connection lost) are kept and shown.
    std::exception_ptr failure;
    try {
        more = n != 0 && cursor_->fetch(store_, n);
    } catch (const DataError& e) {
        failure = std::current_exception();
        readError_ = e.message();
    } catch (const std::exception& e) {
        failure = std::current_exception();
        readError_ = QString::fromLocal8Bit(e.what());
    } catch (...) {
        failure = std::current_exception();
        readError_ = QStringLiteral("讀取資料時發生不明的錯誤：請重新查詢。");
    }
    const std::size_t after = store_.rowCount();
    fetchedFromCursor_ += qint64(after - before);
    if (after > before) ++revision_;
    // Every new row starts as Unmodified, keeping flags_ as long as the store.
    flags_.resize(after, Unmodified);
    // Reaching the limit ends reading even while the cursor still has rows.
    if (maxRecords_ > 0 && fetchedFromCursor_ >= maxRecords_) more = false;
    if (state_ != DataSetState::Inactive && after > before) {
        const int first = int(order_.size());
        const bool filtering = filtered_ && filterFunction_;
        // New rows join the end of order_ only if they pass the filter.
        for (std::size_t r = before; r < after; ++r)
            if (!filtering || accepts(r)) order_.push_back(std::uint32_t(r));
        if (int(order_.size()) > first) {
            // A position that was standing on the last shown row is no longer at the end once rows
            // follow it.
            if (eof_ && pos_ >= 0 && pos_ == first - 1) eof_ = false;
            // Held controls hear of the rows when they are enabled again.
            if (!disableCount_)
                emit rowsFetched(first, int(order_.size()) - 1);
            else
                pendingNotify_ = true;
        }
    }
    // On a failure the cursor is released before the exception is rethrown, so the rows read so
    // far stay and no further read is tried.
    if (!more || failure) finishFetch();
    if (failure) std::rethrow_exception(failure);
    return more;
}

void DataSet::finishFetch() {
    if (!cursor_) return;
    // Base table and column are only known once the result is exhausted; copying them into the
    // fields tells later saves which table and column each field writes.
    cursor_->completeColumnInfo(columns_);
    for (std::size_t i = 0; i < fields_.size() && i < columns_.size(); ++i) {
        fields_[i]->baseTable_ = columns_[i].baseTable;
        fields_[i]->baseColumn_ = columns_[i].baseColumn;
    }
    cursor_.reset();
    if (connection_) connection_->unregisterPendingFetch(this);
    store_.compact();
}

bool DataSet::fetchUnasked(qint64 n) {
    try {
        return fetchRows(n);
    } catch (...) {
        // The rows read so far stay; the dataset tells its own failure.
        emit readFailed(QStringLiteral("資料沒有全部讀出，只讀到前 %1 筆：請重新查詢，"
                                       "再失敗時請檢查畫面定義中的 SQL。\n%2")
                            .arg(fetchedCount())
                            .arg(readError_));
        return false;
    }
}

void DataSet::fetchWhileIdle() {
    if (!cursor_) return;
    QElapsedTimer slice;
    slice.start();
    bool more = true;
    // A failure makes fetchUnasked return false, which also ends idle reading.
    do
        more = fetchUnasked(kIdleStep);
    while (more && !slice.hasExpired(kIdleSliceMs));
    // Each slice yields to the event loop and queues the next one while rows remain.
    if (more) QTimer::singleShot(0, this, &DataSet::fetchWhileIdle);
}

void DataSet::fetchAll() {
    readRest();
    // readError_ lasts until the rows are reset, so a failure from an earlier idle read also
    // throws here.
    if (!readError_.isEmpty()) throw DataError(readError_);
}

void DataSet::fetchMore(int rows) {
    // Unlike fetchUnasked, a failure here reaches the caller.
    if (cursor_) fetchRows(rows);
}

void DataSet::close() {
    // Closing a closed dataset runs no handlers. stateChanged is emitted directly here, bypassing
    // the disabled-controls and heard_ checks that setState applies.
    if (!active()) return;
    doBeforeClose();
    resetRows();
    state_ = DataSetState::Inactive;
    emit stateChanged(state_);
    notifyLayout();
    doAfterClose();
}

void DataSet::requery() {
    // If open() throws, the dataset stays closed.
    close();
    open();
}

// ------------------------------------------------------------ fields

Field* DataSet::findField(const QString& name) const {
    // Only the given name is trimmed; the first field matching without regard to case is returned.
    const QString want = name.trimmed();
    for (const auto& f : fields_)
        if (f->fieldName().compare(want, Qt::CaseInsensitive) == 0) return f.get();
    return nullptr;
}

Field* DataSet::fieldByName(const QString& name) const {
    Field* f = findField(name);
    if (!f) throw DataError(QStringLiteral("找不到欄位「%1」：請檢查畫面定義。").arg(name));
    return f;
}

std::size_t DataSet::currentRow() const {
    // While filterRow_ holds a row, that row is current; otherwise pos_ must be a valid position.
    if (filterRow_ != SIZE_MAX) return filterRow_;
    return order_[std::size_t(pos_)];
}

int DataSet::insertingAt() const {
    if (state_ != DataSetState::Insert) return -1;
    // A stored insert position past the end is clamped to order_.size(), meaning appended last.
    return std::clamp(insertPosition_, 0, int(order_.size()));
}

std::size_t DataSet::rowAtDisplay(int position) const {
    const int ins = insertingAt();
    // Positions after the inserted record shift back by one: inserting at 2, position 3 reads
    // order_[2]. Callers test buffered() first, because the insert position itself is no store
    // row.
    return order_[std::size_t(ins >= 0 && position > ins ? position - 1 : position)];
}

Bookmark DataSet::bookmarkAt(int position) const {
    if (!active() || position < 0 || position == insertingAt()) return -1;
    const int ins = insertingAt();
    // While inserting, one extra position is valid: with 10 rows inserted at 4, positions 0 to 10
    // exist and 4 gives -1.
    if (position >= int(order_.size()) + (ins >= 0 ? 1 : 0)) return -1;
    return Bookmark(rowAtDisplay(position));
}

Bookmark DataSet::storedRowAt(int position) const {
    return buffered(position) ? -1 : bookmarkAt(position);
}

bool DataSet::buffered(int position) const {
    // The current row counts as buffered in Edit only once the buffer has been filled.
    return position == insertingAt() ||
           (position == pos_ && state_ == DataSetState::Edit && !buffer_.empty());
}

QVariant DataSet::valueAt(int position, int field) const {
    if (buffered(position)) return bufferValue(std::size_t(field));
    return store_.value(rowAtDisplay(position), field);
}

QVariant DataSet::exactValueAt(int position, int field) const {
    if (buffered(position)) {
        // A value the edit left as it was is the one read.
        const std::size_t f = std::size_t(field);
        // An untouched field reads the edited row's stored value, so a numeric that was not edited
        // keeps its full precision.
        if (f < staged_.size() && staged_[f].kind == Staged::Stored)
            return store_.exactValue(editRow_, field);
        return bufferValue(f);
    }
    return store_.exactValue(rowAtDisplay(position), field);
}

bool DataSet::isNullAt(int position, int field) const {
    if (!buffered(position)) return store_.isNull(rowAtDisplay(position), field);
    return bufferNull(std::size_t(field));
}

std::shared_ptr<const TableInfo> DataSet::updateTableInfo(const QString& table) {
    Connection& db = *connection_;
    // A base column of the table that the table as kept does not have.
    auto missing = [&](const TableInfo& info) {
        // This returns the first base column of this table that the table info lacks, or empty
        // when none is missing.
        for (const auto& f : fields_)
            if (!f->baseColumn().isEmpty() &&
                f->baseTable().compare(info.name, Qt::CaseInsensitive) == 0 &&
                !info.columns.contains(f->baseColumn(), Qt::CaseInsensitive))
                return f->baseColumn();
        return QString();
    };
    auto info = db.tableInfo(table);
    if (!info || missing(*info).isEmpty()) return info;
    // Another program changed the table after this connection looked it up.
    db.refreshTable(table);
    info = db.tableInfo(table);
    // A table the connection cannot find is returned as null for the caller to handle.
    if (!info) return info;
    const QString gone = missing(*info);
    if (!gone.isEmpty())
        throw DataError(QStringLiteral("資料表 %1 在讀出資料後已被其他程式修改，欄位 %2 "
                                       "已經不在了：這次什麼都沒有保存，請刷新後再改。")
                            .arg(info->name, gone));
    return info;
}

// ------------------------------------------------------------ navigation

void DataSet::requireActive() const {
    if (!active()) throw DataError("資料集沒有開啟。");
}

void DataSet::checkBrowseMode() {
    requireActive();
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) {
        // Moving away posts a modified record and cancels an untouched one, so any move can throw
        // whatever post() throws.
        if (modified_)
            post();
        else
            cancel();
    }
}

void DataSet::moveTo(int position, bool notifyScroll) {
    // Staying on the same position fires no scroll handlers and emits no currentChanged.
    if (position == pos_) return;
    if (notifyScroll) doBeforeScroll();
    pos_ = position;
    notifyCurrent();
    if (notifyScroll) doAfterScroll();
}

void DataSet::first() {
    checkBrowseMode();
    moveTo(order_.empty() ? -1 : 0);
    bof_ = true;
    // first() reads nothing more; eof is set only when no row is shown.
    eof_ = order_.empty();
}

void DataSet::last() {
    checkBrowseMode();
    // Every remaining row is read first, so last() on a large result waits for all of them.
    readRest();
    moveTo(int(order_.size()) - 1);
    eof_ = true;
    bof_ = order_.empty();
}

void DataSet::next() {
    checkBrowseMode();
    // At the last shown row, one more batch is read while the cursor lasts; if still nothing
    // follows, eof is set and the position stays.
    if (pos_ + 1 >= int(order_.size()) && cursor_) fetchRows(kNextBatch);
    if (pos_ + 1 < int(order_.size())) {
        moveTo(pos_ + 1);
        eof_ = false;
    } else {
        eof_ = true;
    }
    bof_ = false;
}

void DataSet::prior() {
    checkBrowseMode();
    // On the first row, bof is set without moving.
    if (pos_ > 0) {
        moveTo(pos_ - 1);
        bof_ = false;
    } else {
        bof_ = true;
    }
    eof_ = false;
}

int DataSet::moveBy(int distance) {
    int moved = 0;
    // The moves are single steps that count only real moves: with 4 rows on the third, moveBy(5)
    // moves once, hits eof and returns 1.
    while (distance > 0 && !eof_) {
        next();
        if (!eof_) ++moved;
        --distance;
    }
    while (distance < 0 && !bof_) {
        prior();
        if (!bof_) --moved;
        ++distance;
    }
    return moved;
}

bool DataSet::isEmpty() {
    if (!active()) return true;
    // A batch is read only when nothing is shown yet; a record being inserted makes the dataset
    // not empty.
    if (order_.empty() && cursor_) fetchRows(kFirstBatch);
    return order_.empty() && state_ != DataSetState::Insert;
}

void DataSet::setRecNo(int n) {
    checkBrowseMode();
    // Batches are read until n rows are shown or the cursor ends; n out of range then leaves the
    // position as it was, without an error.
    while (cursor_ && n > int(order_.size()))
        fetchRows(kNextBatch);
    if (n < 1 || n > int(order_.size())) return;
    moveTo(n - 1);
    bof_ = eof_ = false;
}

int DataSet::recordCount() {
    if (!active()) return 0;
    // This counts shown rows after reading all of them, so it follows the filter and leaves out a
    // record being inserted.
    readRest();
    return int(order_.size());
}

Bookmark DataSet::bookmark() const {
    if (!active() || pos_ < 0) return -1;
    return Bookmark(order_[std::size_t(pos_)]);
}

int DataSet::positionOfRow(std::size_t row) const {
    // A linear search over order_; -1 when the row is filtered out or not yet read.
    const auto it = std::find(order_.begin(), order_.end(), std::uint32_t(row));
    return it == order_.end() ? -1 : int(it - order_.begin());
}

bool DataSet::bookmarkValid(Bookmark b) const {
    // A bookmark is valid only while its row is both stored and shown.
    return active() && b >= 0 && std::size_t(b) < store_.rowCount() && positionOfRow(b) >= 0;
}

void DataSet::gotoBookmark(Bookmark b) {
    checkBrowseMode();
    const int p = b < 0 ? -1 : positionOfRow(std::size_t(b));
    if (p < 0) throw DataError("這筆記錄已經不在資料中：請刷新後再試。");
    moveTo(p);
    bof_ = eof_ = false;
}

// ------------------------------------------------------------ state and notifications

void DataSet::connectNotify(const QMetaMethod& signal) {
    // Once anything connects, signals are emitted from then on; the flag is atomic because
    // connectNotify runs in the thread that makes the connection.
    heard_.store(true, std::memory_order_relaxed);
    QObject::connectNotify(signal);
}

void DataSet::setState(DataSetState s) {
    if (s == state_) return;
    state_ = s;
    // While controls are disabled the change is only marked, to be told on the last
    // enableControls.
    if (disableCount_)
        pendingNotify_ = true;
    else if (heard_.load(std::memory_order_relaxed))
        emit stateChanged(s);
}

void DataSet::notifyLayout() {
    if (disableCount_) {
        pendingNotify_ = true;
        return;
    }
    if (!heard_.load(std::memory_order_relaxed)) return;
    // A layout reset is always followed by the current position, so views can place their cursor
    // again.
    emit layoutReset();
    emit currentChanged(pos_);
}

void DataSet::notifyCurrent() {
    if (disableCount_) {
        pendingNotify_ = true;
        return;
    }
    if (heard_.load(std::memory_order_relaxed)) emit currentChanged(pos_);
}

void DataSet::notifyRecord(int position) {
    if (disableCount_) {
        pendingNotify_ = true;
        return;
    }
    if (heard_.load(std::memory_order_relaxed)) emit recordChanged(position);
}

void DataSet::disableControls() {
    // Calls nest; each needs a matching enableControls.
    ++disableCount_;
}

void DataSet::enableControls() {
    if (disableCount_ == 0) return;
    // An unmatched enable is ignored. On the last enable, one stateChanged, layoutReset and
    // currentChanged stand in for everything held back, including rowsFetched and recordChanged.
    if (--disableCount_ == 0 && pendingNotify_) {
        pendingNotify_ = false;
        emit stateChanged(state_);
        emit layoutReset();
        emit currentChanged(pos_);
    }
}

// ------------------------------------------------------------ events

void DataSet::doBeforeOpen() {
    // Each handler is optional; the virtual do* methods let a subclass hook the same points.
    if (beforeOpen) beforeOpen(*this);
}
void DataSet::doAfterOpen() {
    if (afterOpen) afterOpen(*this);
}
void DataSet::doBeforeClose() {
    if (beforeClose) beforeClose(*this);
}
void DataSet::doAfterClose() {
    if (afterClose) afterClose(*this);
}
void DataSet::doBeforeInsert() {
    if (beforeInsert) beforeInsert(*this);
}
void DataSet::doAfterInsert() {
    if (afterInsert) afterInsert(*this);
}
void DataSet::doBeforeEdit() {
    if (beforeEdit) beforeEdit(*this);
}
void DataSet::doAfterEdit() {
    if (afterEdit) afterEdit(*this);
}
void DataSet::doBeforePost() {
    if (beforePost) beforePost(*this);
}
void DataSet::doAfterPost() {
    if (afterPost) afterPost(*this);
}
void DataSet::doBeforeCancel() {
    if (beforeCancel) beforeCancel(*this);
}
void DataSet::doAfterCancel() {
    if (afterCancel) afterCancel(*this);
}
void DataSet::doBeforeDelete() {
    if (beforeDelete) beforeDelete(*this);
}
void DataSet::doAfterDelete() {
    if (afterDelete) afterDelete(*this);
}
void DataSet::doBeforeScroll() {
    if (beforeScroll) beforeScroll(*this);
}
void DataSet::doAfterScroll() {
    if (afterScroll) afterScroll(*this);
}
void DataSet::doOnNewRecord() {
    if (onNewRecord) onNewRecord(*this);
}

} // namespace kelu::data
