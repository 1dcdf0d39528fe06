// Edit, insert, post, cancel and delete: changes stay pending in the dataset
// until UpdateBatch writes them.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"

#include <algorithm>

namespace kelu::data {

// Keeps changes pending in the dataset. edit and insert open a per-field buffer (buffer_, with
// staged_ saying where each field's value really lives), post writes that buffer into store_, and
// cancel drops it. flags_ holds one status per stored row: the first change to an Unmodified row
// keeps its values in originals_ and marks it Modified, a posted insert is Inserted, and a removed
// row is Deleted or Discarded. order_ maps display positions to store rows. setValueAt and
// setValuesOfRows write straight into store_ in Browse mode. Each stored change bumps revision_,
// and views hear of it through notifyRecord for one row or notifyLayout for a reshaped list.
void DataSet::checkCanModify() const {
    requireActive();
    if (readOnly_) throw DataError("這些資料是唯讀的，不能修改。");
}

void DataSet::edit() {
    checkCanModify();
    // Calling edit while already editing or inserting changes nothing, and on an empty dataset it
    // becomes an insert.
    if (state_ == DataSetState::Edit || state_ == DataSetState::Insert) return;
    if (isEmpty()) {
        insert();
        return;
    }
    doBeforeEdit();
    // The row's values stay where they are until a field is given a new one:
    // no value is built for fields nobody reads.
    editRow_ = currentRow();
    // Each staged entry is marked Stored, so bufferValue reads editRow_ from the store until a
    // field is set. Only fields flagged in touched_ are written on post.
    buffer_.resize(fields_.size());
    unstage(Staged::Stored);
    touched_.assign(fields_.size(), false);
    modified_ = false;
    setState(DataSetState::Edit);
    doAfterEdit();
}

void DataSet::insert() {
    checkBrowseMode();
    // With no current record (pos_ < 0), the new record goes in at position 0.
    beginInsert(pos_ < 0 ? 0 : pos_);
}

void DataSet::append() {
    checkBrowseMode();
    // Reading the remaining rows first makes order_.size() the real end and not just the end of
    // what has been fetched so far.
    readRest();
    beginInsert(int(order_.size()));
}

void DataSet::beginInsert(int position) {
    checkCanModify();
    doBeforeInsert();
    insertPosition_ = position;
    buffer_.clear();
    buffer_.resize(fields_.size());
    unstage();
    setState(DataSetState::Insert);
    fillingNewRecord_ = true;
    // If OnNewRecord throws, the insert is abandoned: the buffer is cleared, the state returns to
    // Browse and the exception goes on to the caller. fillingNewRecord_ is reset on both paths.
    try {
        doOnNewRecord();
    } catch (...) {
        fillingNewRecord_ = false;
        buffer_.clear();
        setState(DataSetState::Browse);
        throw;
    }
    fillingNewRecord_ = false;
    // What OnNewRecord filled in is a default, not a change by the user.
    modified_ = false;
    notifyRecord(insertingAt());
    doAfterInsert();
}

void DataSet::post() {
    requireActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    doBeforePost();
    if (state_ == DataSetState::Insert) {
        // The new row always goes at the end of store_, and only its index is placed in order_.
        // insertPosition_ is clamped to the list: with 5 rows and insertPosition_ 7, at becomes 5,
        // so the record follows the last one.
        const std::size_t row = store_.appendRow();
        flags_.push_back(Inserted);
        ++revision_;
        for (std::size_t c = 0; c < fields_.size(); ++c)
            writeBuffer(row, c);
        const int at = std::clamp(insertPosition_, 0, int(order_.size()));
        order_.insert(order_.begin() + at, std::uint32_t(row));
        pos_ = at;
        bof_ = eof_ = false;
        buffer_.clear();
        modified_ = false;
        setState(DataSetState::Browse);
        // postedInPlace_ holds the position only while notifyLayout runs, so a listener can tell
        // that the posted record stayed where it was shown.
        postedInPlace_ = at;
        notifyLayout();
        postedInPlace_ = -1;
    } else {
        const std::size_t row = currentRow();
        auto& flag = flags_[row];
        // Only the first change to an Unmodified row keeps its originals. Inserted and Modified
        // rows keep their flag.
        if (flag == Unmodified) {
            originals_.keep(row, store_);
            flag = Modified;
        }
        // Values left as they were keep their stored form (exact digits,
        // microseconds) instead of going through the buffer's QVariant.
        for (std::size_t c = 0; c < fields_.size(); ++c)
            if (c < touched_.size() && touched_[c] && !bufferSameAsStored(row, c))
                writeBuffer(row, c);
        ++revision_;
        buffer_.clear();
        modified_ = false;
        setState(DataSetState::Browse);
        notifyRecord(pos_);
    }
    doAfterPost();
}

// Field numbers are zero-based, but the message shows them one-based.
void DataSet::checkSettable(int field) const {
    requireActive();
    checkCanModify();
    if (field < 0 || field >= fieldCount())
        throw DataError(QStringLiteral("沒有第 %1 個欄位。").arg(field + 1));
    fields_[std::size_t(field)]->requireNotReadOnly();
}

// A null stored value always counts as different. For example, a stored 5 and a given 5 are equal,
// so nothing is written.
bool DataSet::differsFromStored(std::size_t row, int field, const QVariant& converted) const {
    // A whole number for a whole-number column (line numbers given to every
    // line) is compared as the stored word, no value built.
    if (wholeWordFor(field, converted))
        return store_.isNull(row, field) || store_.intAt(row, field) != converted.toLongLong();
    return converted != store_.value(row, field);
}

// All three must hold: the given value is a 64-bit integer, the column is stored as int words, and
// the field is an Integer field.
bool DataSet::wholeWordFor(int field, const QVariant& converted) const {
    return converted.typeId() == QMetaType::LongLong &&
           store_.columnKind(field) == RecordStore::Kind::Int &&
           store_.columnType(field) == FieldType::Integer;
}

// Returns false and leaves the flag and revision_ untouched when the value is unchanged, so
// setting a value equal to the stored one keeps the row Unmodified.
bool DataSet::storeValueOf(std::size_t row, int field, const QVariant& converted) {
    if (!differsFromStored(row, field, converted)) return false;
    auto& flag = flags_[row];
    if (flag == Unmodified) {
        originals_.keep(row, store_);
        flag = Modified;
    }
    if (wholeWordFor(field, converted))
        store_.setInt(row, field, converted.toLongLong());
    else
        store_.setValue(row, field, converted);
    ++revision_;
    return true;
}

// Writes by display position straight into the store, without an edit buffer. Only an actual
// change notifies the row.
void DataSet::setValueAt(int position, int field, const QVariant& value) {
    requireActive();
    checkBrowseMode();
    checkCanModify();
    if (position < 0 || position >= int(order_.size()) || field < 0 || field >= fieldCount())
        throw DataError(
            QStringLiteral("沒有第 %1 筆資料的第 %2 個欄位。").arg(position + 1).arg(field + 1));
    checkSettable(field);
    const QVariant converted = fields_[std::size_t(field)]->convertOrThrow(value);
    if (storeValueOf(order_[std::size_t(position)], field, converted)) notifyRecord(position);
}

// Returns store row indexes in store order, not display order, and leaves out Deleted and
// Discarded rows.
std::vector<std::uint32_t> DataSet::liveRows() {
    std::vector<std::uint32_t> rows;
    if (!active()) return rows;
    readRest();
    rows.reserve(store_.rowCount());
    for (std::size_t r = 0; r < store_.rowCount(); ++r) {
        const auto status = flags_[r] & StatusMask;
        if (status != Deleted && status != Discarded) rows.push_back(std::uint32_t(r));
    }
    return rows;
}

// The first pass checks and converts every value before anything is written, so a gone row or a
// bad value throws with the store unchanged. A row number past flags_ counts as Discarded.
void DataSet::setValuesOfRows(int field,
                              const std::vector<std::pair<std::uint32_t, QVariant>>& values) {
    checkBrowseMode();
    checkSettable(field);
    const Field& f = *fields_[std::size_t(field)];
    std::vector<QVariant> converted;
    converted.reserve(values.size());
    for (const auto& [row, value] : values) {
        const auto status = row < flags_.size() ? flags_[row] & StatusMask : Discarded;
        if (status == Deleted || status == Discarded)
            throw DataError(QStringLiteral("第 %1 筆資料已經不在資料中：請刷新後再試。")
                                .arg(qulonglong(row) + 1));
        converted.push_back(f.convertOrThrow(value)); // all or nothing
    }
    // The values as read of the rows about to change are kept all at once.
    std::vector<std::size_t> unkept;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (flags_[values[i].first] == Unmodified &&
            differsFromStored(values[i].first, field, converted[i]))
            unkept.push_back(values[i].first);
    // Only rows still Unmodified that will really change are passed in this one call.
    originals_.keep(unkept, store_);
    std::vector<std::size_t> changed;
    for (std::size_t i = 0; i < values.size(); ++i)
        if (storeValueOf(values[i].first, field, converted[i])) changed.push_back(values[i].first);
    // Beyond kShownOneByOne changed rows, one layout notification replaces the per-row ones. Rows
    // not in order_ (positionOfRow < 0) get no notification.
    if (changed.size() > kShownOneByOne) {
        notifyLayout();
        return;
    }
    for (std::size_t row : changed)
        if (const int at = positionOfRow(row); at >= 0) notifyRecord(at);
}

// Sizes staged_ to the field count and gives every entry the same kind.
void DataSet::unstage(Staged::Kind kind) {
    staged_.resize(fields_.size());
    for (Staged& s : staged_)
        s.kind = kind;
}

// Builds the buffered value from its staged form. Stored reads editRow_'s current store value, and
// Stamp is decoded as a date, a time or a date-time according to the field type. Unstaged fields
// return buffer_.
QVariant DataSet::bufferValue(std::size_t f) const {
    if (f >= staged_.size() || staged_[f].kind == Staged::None) return buffer_[f];
    const Staged& s = staged_[f];
    switch (s.kind) {
    case Staged::Stored:
        return store_.value(editRow_, int(f));
    case Staged::Int:
        return qlonglong(s.word);
    case Staged::Double:
        return s.number;
    case Staged::Text:
        return QString::fromUtf8(s.utf8.data(), qsizetype(s.utf8.size()));
    case Staged::Stamp:
        switch (fields_[f]->dataType()) {
        case FieldType::Date:
            return timecode::toDate(s.word);
        case FieldType::Time:
            return timecode::toTime(s.word);
        default:
            return timecode::toDateTime(s.word);
        }
    case Staged::None:
        break;
    }
    return buffer_[f];
}

// A Stored entry is null when the store is. Any other staged kind is never null. Unstaged fields
// are null when their buffer_ QVariant is null or invalid.
bool DataSet::bufferNull(std::size_t f) const {
    if (f < staged_.size() && staged_[f].kind == Staged::Stored)
        return store_.isNull(editRow_, int(f));
    if (f < staged_.size() && staged_[f].kind != Staged::None) return false;
    return buffer_[f].isNull() || !buffer_[f].isValid();
}

// Typed staged values go through the store's typed setters. A Stamp is written as a raw word only
// into an int-kind column, otherwise as the decoded QVariant.
void DataSet::writeBuffer(std::size_t row, std::size_t f) {
    const int c = int(f);
    if (f >= staged_.size() || staged_[f].kind == Staged::None) {
        store_.setValue(row, c, buffer_[f]);
        return;
    }
    const Staged& s = staged_[f];
    switch (s.kind) {
    case Staged::Int:
        store_.setInt(row, c, s.word);
        return;
    case Staged::Double:
        store_.setDouble(row, c, s.number);
        return;
    case Staged::Text:
        store_.setText(row, c, s.utf8.data(), s.utf8.size());
        return;
    case Staged::Stamp:
        if (store_.columnKind(c) == RecordStore::Kind::Int)
            store_.setRawInt(row, c, s.word);
        else
            store_.setValue(row, c, bufferValue(f));
        return;
    case Staged::Stored:
        // For the edited row a Stored entry already holds its value. For any other row, such as a
        // new insert, the value is copied.
        if (row != editRow_) store_.setValue(row, c, bufferValue(f));
        return;
    case Staged::None:
        break;
    }
}

// Compares without building a QVariant where it can, falling back to a QVariant comparison when
// column kind and staged kind do not match.
bool DataSet::bufferSameAsStored(std::size_t row, std::size_t f) const {
    const int c = int(f);
    if (f >= staged_.size() || staged_[f].kind == Staged::None) {
        const QVariant& given = buffer_[f];
        // Digits past a double's stay text: the word read cannot tell them apart.
        if (given.typeId() == QMetaType::QString &&
            store_.columnKind(c) == RecordStore::Kind::Double) {
            // A string given for a double column matches only the exact text kept for that row,
            // and fails when there is none or the stored value is null.
            const std::string* read = store_.exactText(row, c);
            return read && !store_.isNull(row, c) &&
                   QString::fromStdString(*read) == given.toString();
        }
        return given == store_.value(row, c);
    }
    // Compared as the values would be: a stored word the same as the given
    // one keeps its exact text.
    const Staged& s = staged_[f];
    if (s.kind == Staged::Stored && row == editRow_) return true;
    // A staged value never matches a null stored one.
    if (store_.isNull(row, c)) return false;
    const RecordStore::Kind kind = store_.columnKind(c);
    switch (s.kind) {
    case Staged::Int:
        if (kind == RecordStore::Kind::Int) return store_.intAt(row, c) == s.word;
        break;
    case Staged::Double:
        if (kind == RecordStore::Kind::Double) return store_.doubleAt(row, c) == s.number;
        break;
    case Staged::Stamp:
        if (kind == RecordStore::Kind::Int) return store_.intAt(row, c) == s.word;
        break;
    case Staged::Text:
        if (kind == RecordStore::Kind::Text) return store_.textAt(row, c) == s.utf8;
        break;
    case Staged::Stored:
    case Staged::None:
        break;
    }
    return bufferValue(f) == store_.value(row, c);
}

// Only the buffer is dropped. An insert never reached the store and an edit was never written, so
// the store needs no undoing.
void DataSet::cancel() {
    requireActive();
    if (state_ != DataSetState::Edit && state_ != DataSetState::Insert) return;
    doBeforeCancel();
    buffer_.clear();
    modified_ = false;
    setState(DataSetState::Browse);
    notifyRecord(pos_);
    doAfterCancel();
}

void DataSet::deleteRecord() {
    removeCurrent(false);
}

void DataSet::dropRecord() {
    removeCurrent(true);
}

// Removing during an insert just cancels it, and a pending edit is cancelled before the delete.
void DataSet::removeCurrent(bool storedGone) {
    checkCanModify();
    if (state_ == DataSetState::Insert) {
        cancel();
        return;
    }
    if (state_ == DataSetState::Edit) cancel();
    if (isEmpty()) throw DataError("沒有記錄可以刪除。");
    doBeforeDelete();
    const std::size_t row = currentRow();
    auto& flag = flags_[row];
    // Rows that were never stored, or that the caller says are already gone from storage
    // (storedGone), become Discarded and are not pending. Other rows become Deleted.
    flag = (flag & StatusMask) == Inserted || storedGone ? Discarded : Deleted;
    ++revision_;
    order_.erase(order_.begin() + pos_);
    // For example, deleting position 2 of 3 rows leaves pos_ at 1. Deleting the only row sets pos_
    // to -1 and makes both eof_ and bof_ true.
    if (pos_ >= int(order_.size())) pos_ = int(order_.size()) - 1;
    eof_ = order_.empty();
    bof_ = pos_ <= 0;
    notifyLayout();
    doAfterDelete();
    if (!order_.empty()) doAfterScroll();
}

// Returns the kept original if there is one. An inserted row has no original and gives a null
// QVariant. An untouched row gives its exact stored value.
QVariant DataSet::originalValue(std::size_t row, int col) const {
    if (originals_.has(row)) return originals_.value(row, col);
    if ((flags_[row] & StatusMask) == Inserted) return QVariant();
    return store_.exactValue(row, col);
}

// Deleted, Discarded and any other status report as Unmodified.
UpdateStatus DataSet::statusOfFlags(std::uint8_t flags) {
    switch (flags & StatusMask) {
    case Modified:
        return UpdateStatus::Modified;
    case Inserted:
        return UpdateStatus::Inserted;
    default:
        return UpdateStatus::Unmodified;
    }
}

UpdateStatus DataSet::updateStatus() const {
    if (!active() || pos_ < 0) return UpdateStatus::Unmodified;
    return statusOfFlags(flags_[order_[std::size_t(pos_)]]);
}

UpdateStatus DataSet::updateStatusAt(int position) const {
    // The position of the record being inserted reports Unmodified, since it is not in flags_ yet.
    if (!active() || position < 0 || position >= int(order_.size()) || position == insertingAt())
        return UpdateStatus::Unmodified;
    return statusOfFlags(flags_[rowAtDisplay(position)]);
}

UpdateStatus DataSet::updateStatusOfRow(std::uint32_t row) const {
    return row < flags_.size() ? statusOfFlags(flags_[row]) : UpdateStatus::Unmodified;
}

// Counts Modified, Inserted and Deleted rows. Discarded rows are not pending.
int DataSet::pendingCount() const {
    int n = 0;
    for (std::uint8_t f : flags_) {
        const auto s = f & StatusMask;
        if (s == Modified || s == Inserted || s == Deleted) ++n;
    }
    return n;
}

} // namespace kelu::data
