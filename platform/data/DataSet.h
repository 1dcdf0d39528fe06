#pragma once

#include "platform/data/Field.h"
#include "platform/data/OriginalRows.h"
#include "platform/data/RecordStore.h"
#include "platform/data/Types.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

namespace kelu::data {

class Connection;
struct BatchRun;
class Cursor;
class DataSource;
struct TableInfo;

enum class DataSetState { Inactive, Browse, Edit, Insert };

// LocateTrimmed: blanks at the end of stored texts and of the values do not
// count, as for fixed-width character keys that a server pads.
enum LocateOption { LocateCaseInsensitive = 1, LocatePartialKey = 2, LocateTrimmed = 4 };
using LocateOptions = int;

enum class UpdateStatus : std::uint8_t { Unmodified, Modified, Inserted, Deleted };

using Bookmark = qint64; // -1: none

// A client-side static cursor over the rows of a statement, with pending
// (batch-optimistic) changes that UpdateBatch writes back to one table.
class DataSet : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(DataSet&)>;

    explicit DataSet(QObject* parent = nullptr);
    ~DataSet() override;

    // ---- configuration
    void setConnection(Connection* c);
    Connection* connection() const;
    // Changing the statement of an open dataset closes it first.
    void setCommandText(const QString& sql);
    const QString& commandText() const { return commandText_; }
    // Runs a stored procedure instead of a statement on open.
    void setProcedureName(const QString& name);
    const QString& procedureName() const { return procedureName_; }
    // The parameters of the statement (":name"), or of the procedure after
    // refreshParameters(). Values survive a change of statement by name.
    Params& parameters() { return params_; }
    const Params& parameters() const { return params_; }
    Param* findParam(const QString& name);
    void setParamValue(const QString& name, const QVariant& value);
    void refreshParameters(); // asks the database for the procedure's parameters
    // Parameters take the values of the same-named fields of the master's
    // current record, and the dataset opens again when that record changes.
    void setDataSource(DataSource* master);
    DataSource* dataSource() const;
    void setMaxRecords(int n) { maxRecords_ = n; }
    int maxRecords() const { return maxRecords_; }
    // The table UpdateBatch writes; empty: the base table of the first field.
    void setUpdateTable(const QString& table) { updateTable_ = table; }
    const QString& updateTableSetting() const { return updateTable_; }
    void setReadOnly(bool v) { readOnly_ = v; }
    bool readOnly() const { return readOnly_; }
    bool canModify() const { return active() && !readOnly_; }

    // ---- open and close
    virtual void open();
    void close();
    void setActive(bool a) { a ? open() : close(); }
    bool active() const { return state_ != DataSetState::Inactive; }
    // Runs the statement again; the cursor stands on the first record.
    void requery();
    DataSetState state() const { return state_; }

    // ---- fields
    int fieldCount() const { return int(fields_.size()); }
    Field* field(int i) const { return fields_[i].get(); }
    Field* findField(const QString& name) const;   // without regard to case
    Field* fieldByName(const QString& name) const; // throws DataError when missing
    QVariant fieldValue(const QString& name) const { return fieldByName(name)->value(); }

    // ---- navigation
    void first();
    void last();
    void next();
    void prior();
    int moveBy(int distance);
    bool eof() const { return eof_; }
    bool bof() const { return bof_; }
    bool isEmpty();
    int recNo() const { return pos_ + 1; } // 0 when empty
    void setRecNo(int n);
    int recordCount(); // reads every row that is still unread
    Bookmark bookmark() const;
    bool bookmarkValid(Bookmark b) const;
    void gotoBookmark(Bookmark b);
    bool locate(const QString& keyFields, const QVariantList& values, LocateOptions options = 0);
    bool locate(const QString& keyField, const QVariant& value, LocateOptions options = 0) {
        return locate(keyField, QVariantList{value}, options);
    }

    // ---- client-side filter and sort
    // The predicate reads the candidate record through fields().
    void setFilterFunction(std::function<bool(DataSet&)> accept);
    void setFiltered(bool on);
    bool filtered() const { return filtered_; }
    // "name [ASC|DESC], ..."; empty for the order of the statement.
    void setSort(const QString& sort);
    const QString& sort() const { return sort_; }

    // ---- editing
    // In edit or insert state: the current record holds values not yet posted.
    bool editing() const { return state_ == DataSetState::Edit || state_ == DataSetState::Insert; }
    void edit();
    void insert();
    void append();
    void post();
    void cancel();
    void deleteRecord();
    // Takes the current record out without a pending delete: its stored row
    // is gone already, deleted on the server by other means.
    void dropRecord();
    bool modified() const { return modified_; }

    // ---- batch-optimistic updates
    void updateBatch();
    // The datasets' updateBatch() in turn, inside the connection's open
    // transaction, their statements sent together: on PostgreSQL one wait
    // for the server instead of one for each. The outcome is theirs one
    // after another: each conflict rolls back to its own batch's start, the
    // first failure is thrown (failing, when given, names its dataset), the
    // datasets before it stay saved and those after it pending.
    // thenCommit: the caller commits right after, doing nothing between; a
    // save whose statements all fail by an error when they fail (new rows
    // only) may then take the commit along, and commitTrans() only settles.
    static void updateBatches(const std::vector<DataSet*>& sets, DataSet** failing = nullptr,
                              bool thenCommit = false);
    void cancelBatch();
    int pendingCount() const;
    UpdateStatus updateStatus() const;
    // The status of the record at a position (no record being inserted).
    UpdateStatus updateStatusAt(int position) const;

    // ---- controls
    void disableControls();
    void enableControls();
    bool controlsDisabled() const { return disableCount_ > 0; }

    // ---- persisted recordsets
    void saveToFile(const QString& path);
    void loadFromFile(const QString& path);

    // ---- lazily read rows
    int fetchedCount() const { return int(order_.size()); }
    bool canFetchMore() const { return cursor_ != nullptr; }
    void fetchMore(int rows);
    // Reads every row still unread; throws when not every row could be read,
    // now or before.
    void fetchAll();
    // Reads more rows for nobody who could hear a failure (a view scrolled
    // on, an idle moment): a failure is told by readFailed. False once no
    // row is left to read.
    bool fetchUnasked(qint64 rows);
    // Why the rows stop short of the statement's end (a row failed, the
    // connection broke); empty while they do not.
    const QString& readError() const { return readError_; }

    // ---- direct access for item models (no cursor movement). Positions
    // count the record being inserted, which stands before the record it
    // was inserted at (or last, when appended) until it is posted.
    QVariant valueAt(int position, int field) const;
    // The same, but a number or time more precise than its stored word (a
    // numeric past a double's digits) as its exact text.
    QVariant exactValueAt(int position, int field) const;
    // Changes one stored value in Browse state as a posted edit would (the
    // record becomes a pending change), without the edit's events: for
    // values the dataset keeps in step itself, such as line numbers.
    void setValueAt(int position, int field, const QVariant& value);
    bool isNullAt(int position, int field) const;
    // Every record held, whatever the filter and the sort show, in the order
    // read and added (the record being inserted is none of them): for values
    // kept in step over all records, such as line numbers. Rows are indexes
    // of store(). Reads every row still unread.
    std::vector<std::uint32_t> liveRows();
    // The status of a record given by its store() index.
    UpdateStatus updateStatusOfRow(std::uint32_t row) const;
    // As setValueAt, for records given by their store() index, shown or not.
    void setValuesOfRows(int field, const std::vector<std::pair<std::uint32_t, QVariant>>& values);
    // Changes whenever a stored value or the set of records does: what was
    // worked out over all records holds while it stays the same.
    std::uint64_t revision() const { return revision_; }
    int currentPosition() const { return pos_; }
    int insertingAt() const; // position of the record being inserted, or -1
    // During the layoutReset that follows a post of an inserted record: the
    // position it was posted at, where a view showed it while it was typed
    // (nothing else moved); -1 at other resets.
    int postedInPlace() const { return postedInPlace_; }
    Bookmark bookmarkAt(int position) const; // -1 for the record being inserted
    // Where the record at position keeps its values: its store() index, or
    // -1 while they are an edit's or an insert's (valueAt() tells them then).
    Bookmark storedRowAt(int position) const;
    const RecordStore& store() const { return store_; }

    // ---- events
    Handler beforeOpen, afterOpen, beforeClose, afterClose;
    Handler beforeInsert, afterInsert, beforeEdit, afterEdit;
    Handler beforePost, afterPost, beforeCancel, afterCancel;
    Handler beforeDelete, afterDelete, beforeScroll, afterScroll;
    Handler onNewRecord;

signals:
    void layoutReset(); // opened, closed, re-read, sorted, filtered
    void rowsFetched(int first, int last);
    void recordChanged(int position);  // values of one record changed
    void currentChanged(int position); // the cursor moved
    void stateChanged(DataSetState state);
    // Reading the rest of the rows failed while nobody was asking for rows
    // (read while idle, or for another statement to run): told here rather
    // than to that statement. readError() holds the message.
    void readFailed(const QString& message);

protected:
    void connectNotify(const QMetaMethod& signal) override;
    virtual void doBeforeOpen();
    virtual void doAfterOpen();
    virtual void doBeforeClose();
    virtual void doAfterClose();
    virtual void doBeforeInsert();
    virtual void doAfterInsert();
    virtual void doBeforeEdit();
    virtual void doAfterEdit();
    virtual void doBeforePost();
    virtual void doAfterPost();
    virtual void doBeforeCancel();
    virtual void doAfterCancel();
    virtual void doBeforeDelete();
    virtual void doAfterDelete();
    virtual void doBeforeScroll();
    virtual void doAfterScroll();
    virtual void doOnNewRecord();

private:
    friend class Field;
    friend class DataSource;

    enum RowFlag : std::uint8_t {
        Unmodified = 0,
        Modified = 1,
        Inserted = 2,
        Deleted = 3,
        Discarded = 4, // an inserted row deleted again, or a deleted row saved
        StatusMask = 7,
    };
    static UpdateStatus statusOfFlags(std::uint8_t flags);
    // How a row saved inside a caller's transaction stood before that save;
    // its originals then, if it had any, are in savedOriginals_.
    struct SavedState {
        std::uint8_t flag;
        bool hasOriginals;
        std::vector<int> leftToTable; // an insert's columns the table filled in
    };
    // The rows saved inside the caller's transaction, in the order saved,
    // found by row without hashing: a document's save holds every line.
    class SavedRows {
    public:
        bool has(std::size_t row) const { return row < slots_.size() && slots_[row] != kNone; }
        void add(std::size_t row, SavedState state) {
            if (row >= slots_.size()) slots_.resize(row + 1, kNone);
            slots_[row] = std::uint32_t(rows_.size());
            rows_.emplace_back(row, std::move(state));
        }
        bool empty() const { return rows_.empty(); }
        void reserve(std::size_t n) { rows_.reserve(n); }
        void clear() {
            rows_.clear();
            slots_.clear();
        }
        auto begin() { return rows_.begin(); }
        auto end() { return rows_.end(); }

    private:
        static constexpr std::uint32_t kNone = UINT32_MAX;
        std::vector<std::pair<std::size_t, SavedState>> rows_;
        std::vector<std::uint32_t> slots_;
    };
    // Rows whose values a save changed are shown again one by one up to
    // this many; more, and the whole is shown again.
    static constexpr std::size_t kShownOneByOne = 64;

    struct ColumnTarget; // how one field maps to the update table

    // A value given through a typed setter, held in the store's own form
    // until post() writes it. Stored: not given since edit(); the value is
    // the edited row's, read from the store when asked for.
    struct Staged {
        enum Kind : std::uint8_t { None, Int, Double, Text, Stamp, Stored } kind = None;
        std::int64_t word = 0; // Int; Stamp in the store's time code
        double number = 0;
        std::string utf8; // Text, its room kept from one record to the next
    };

    void requireActive() const;
    void checkBrowseMode();
    // Writes one converted value into a row as a posted edit would; false
    // when the row held it already.
    bool storeValueOf(std::size_t row, int field, const QVariant& converted);
    bool differsFromStored(std::size_t row, int field, const QVariant& converted) const;
    bool wholeWordFor(int field, const QVariant& converted) const;
    void checkSettable(int field) const;
    void checkCanModify() const;
    void removeCurrent(bool storedGone);
    std::size_t currentRow() const;
    void makeFields(const std::vector<ColumnInfo>& cols);
    void fetchFirst();
    void fetchWhileIdle();
    bool fetchRows(qint64 n);
    // Reads what the cursor still holds; unlike fetchAll, rows that could
    // not be read before are no failure here.
    void readRest() {
        if (cursor_) fetchRows(-1);
    }

    void finishFetch();
    void rebuildOrder();
    void beginInsert(int position);
    std::size_t rowAtDisplay(int position) const;
    // Whether the position's values are the edit buffer's.
    bool buffered(int position) const;
    void orderRows(); // the rows read so far, without reading more
    void resetRows();
    void applySort();
    bool accepts(std::size_t row);
    void moveTo(int position, bool notifyScroll = true);
    void setState(DataSetState s);
    void notifyLayout();
    void notifyCurrent();
    void notifyRecord(int position);
    void masterChanged();
    void syncMasterParams();
    void forgetSavedState();
    // rolledBack false: the commit's fate is not known yet.
    void restoreSavedState(bool rolledBack = true);
    // A commit that lost its answer, its fate not known: the rows saved in
    // it are pending again, and what they saved is kept until the server
    // tells whether it holds them.
    void keepUnsettled(std::size_t row, std::uint8_t before);
    void awaitSettlement();
    void settleUnsettled(bool committed);
    void forgetUnsettled();
    QVariant originalValue(std::size_t row, int col) const;
    // Whether the row's value is still the one it was read with.
    bool sameAsOriginal(std::size_t row, int col) const;
    // The edit buffer's value of field f, staged or not.
    QVariant bufferValue(std::size_t f) const;
    bool bufferNull(std::size_t f) const;
    void writeBuffer(std::size_t row, std::size_t f);
    bool bufferSameAsStored(std::size_t row, std::size_t f) const;
    void unstage(Staged::Kind kind = Staged::None);
    int positionOfRow(std::size_t row) const;
    QString describeRow(std::size_t row, const QStringList& keys) const;
    // After a save that found no row for this one by what was read: throws
    // the conflict that says whether its key now names another row.
    void tellMissingRow(const QString& table, const std::vector<const ColumnTarget*>& keyTargets,
                        const QStringList& keyNames, std::size_t row, const char* what);
    QString updateTableName() const;
    // The update table as the connection knows it, read afresh when a column
    // the rows were read from is not in it; throws when it is not there then.
    std::shared_ptr<const TableInfo> updateTableInfo(const QString& table);
    void saveBatch();
    // A save that may stop where its statements are handed over to go with
    // other batches (together given), and goes on once they were answered.
    class SaveSteps;
    SaveSteps saveSteps(std::vector<BatchRun>* together, QString mark);

    QPointer<Connection> connection_;
    QString commandText_;
    QString procedureName_;
    Params params_;
    QPointer<DataSource> master_;
    int maxRecords_ = 0;
    QString updateTable_;
    bool readOnly_ = false;

    DataSetState state_ = DataSetState::Inactive;
    std::vector<std::unique_ptr<Field>> fields_;
    std::vector<ColumnInfo> columns_;
    RecordStore store_;
    std::vector<std::uint8_t> flags_;
    OriginalRows originals_;
    SavedRows savedInTransaction_;
    OriginalRows savedOriginals_;
    std::vector<std::uint32_t> order_;
    std::unique_ptr<Cursor> cursor_;
    qint64 fetchedFromCursor_ = 0;
    QString readError_;

    int pos_ = -1;
    bool bof_ = true;
    bool eof_ = true;
    std::vector<QVariant> buffer_;
    std::vector<Staged> staged_; // per field; None: the value is in buffer_
    std::size_t editRow_ = 0;    // the row edit() began on
    std::vector<bool> touched_;  // fields given a value since edit()
    bool modified_ = false;
    int insertPosition_ = -1;
    int postedInPlace_ = -1;
    // While OnNewRecord fills in defaults: the new record is told once, after.
    bool fillingNewRecord_ = false;
    std::size_t filterRow_ = SIZE_MAX;

    std::function<bool(DataSet&)> filterFunction_;
    bool filtered_ = false;
    QString sort_;

    std::uint64_t revision_ = 0;

    int disableCount_ = 0;
    bool pendingNotify_ = false;
    // Whether anything was ever connected to the dataset's signals: until
    // then nobody is told anything, and rows filled in by code emit nothing.
    std::atomic<bool> heard_{false};
    bool awaitingCommit_ = false;
    QMetaObject::Connection commitLink_, rollbackLink_, unsettledLink_;
    // Rows saved in a commit whose fate is not known: each one's status
    // before that save, and the values it saved.
    std::unordered_map<std::size_t, std::uint8_t> unsettled_;
    OriginalRows unsettledValues_;
    std::unordered_map<std::size_t, std::vector<int>>
        unsettledLeft_; // new rows' columns the table filled
    QMetaObject::Connection settledLink_;
};

} // namespace kelu::data
