/*
 * Shows a DataSet as a flat Qt table. columns_ lists the indexes of the visible fields, rows_
 * counts the fetched rows, and while the dataset inserts, one extra row at insertRow_ stands for
 * the new record. Signals from the dataset become the narrowest model notification possible,
 * falling back to a full reset. stateChanged passes postedRow_ to the next reset, and unseenRow_
 * to recordChanged, to skip redundant refreshes. Edits from a view move the current record, enter
 * Edit and set the value through the field.
 */
#include "platform/data/DataSetModel.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"

#include <utility>

namespace kelu::data {

namespace {
// Number of rows asked of the dataset for each fetchMore from a view.
constexpr int kFetchStep = 1000;
}

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSource(DataSource* source) {
    setDataSet(source ? source->dataSet() : nullptr);
    if (source)
        connect(source, &DataSource::dataSetChanged, this,
                [this, source] { setDataSet(source->dataSet()); });
}

// Connections to the old dataset are dropped before new ones are made. The model is reset even
// when ds is null, leaving it empty.
void DataSetModel::setDataSet(DataSet* ds) {
    if (ds == dataSet_) return;
    for (const auto& l : links_)
        disconnect(l);
    links_.clear();
    dataSet_ = ds;
    if (ds) {
        links_ << connect(ds, &DataSet::layoutReset, this, &DataSetModel::reset)
               << connect(ds, &DataSet::rowsFetched, this, &DataSetModel::rowsFetched)
               << connect(ds, &DataSet::recordChanged, this, &DataSetModel::recordChanged)
               << connect(ds, &DataSet::currentChanged, this,
                          [this] { emit currentRowChanged(currentRow()); })
               << connect(ds, &DataSet::stateChanged, this, &DataSetModel::stateChanged);
    }
    reset();
}

void DataSetModel::recordChanged(int pos) {
    // Lines filled in by code, one field after another, would each have the
    // view look their row up again.
    if (pos < 0 || pos >= rowCount() || columns_.empty() || pos == unseenRow_) return;
    emit dataChanged(index(pos, 0), index(pos, int(columns_.size()) - 1));
}

void DataSetModel::reset() {
    // A typed record posted where it was shown: a whole reset would make a
    // view lay out every row again, for each line typed.
    const int posted = std::exchange(postedRow_, -1);
    if (dataSet_ && dataSet_->active() && posted >= 0 && posted == dataSet_->postedInPlace() &&
        insertRow_ < 0 && rows_ == dataSet_->fetchedCount() && !columns_.empty()) {
        recordChanged(posted);
        unseenRow_ = -1;
        return;
    }
    unseenRow_ = -1;
    beginResetModel();
    columns_.clear();
    rows_ = 0;
    if (dataSet_ && dataSet_->active()) {
        for (int i = 0; i < dataSet_->fieldCount(); ++i)
            if (dataSet_->field(i)->visible()) columns_.push_back(i);
        rows_ = dataSet_->fetchedCount();
    }
    // insertingAt() is negative when no insert is open, and then no extra row is shown.
    insertRow_ = dataSet_ ? dataSet_->insertingAt() : -1;
    endResetModel();
}

void DataSetModel::stateChanged(DataSetState state) {
    if (insertRow_ >= 0 && state != DataSetState::Insert) {
        // After a post the fetched count grows by exactly one: with rows_ 10 plus the insert row,
        // a fetchedCount of 11 means posted. Any other count means cancelled, so the extra row is
        // removed.
        if (dataSet_ && dataSet_->fetchedCount() == rows_ + 1) {
            // Posted: the shown record is a real one now, in the same place.
            ++rows_;
            postedRow_ = std::exchange(insertRow_, -1);
        } else {
            unseenRow_ = -1;
            beginRemoveRows({}, insertRow_, insertRow_);
            insertRow_ = -1;
            endRemoveRows();
        }
    }
    // Entering Insert adds one row at insertingAt() and marks it unseen. seeingQueued_ makes sure
    // only one queued clear is pending at a time.
    if (state == DataSetState::Insert && insertRow_ < 0 && dataSet_) {
        const int at = dataSet_->insertingAt();
        beginInsertRows({}, at, at);
        insertRow_ = at;
        endInsertRows();
        unseenRow_ = at;
        if (!std::exchange(seeingQueued_, true))
            QMetaObject::invokeMethod(
                this,
                [this] {
                    seeingQueued_ = false;
                    unseenRow_ = -1;
                },
                Qt::QueuedConnection);
        emit currentRowChanged(at);
    }
}

void DataSetModel::refreshColumns() {
    reset();
}

void DataSetModel::rowsFetched(int first, int last) {
    // Rows not following straight after those shown, or an open insert row, need a full reset.
    if (first != rows_ || insertRow_ >= 0) {
        reset();
        return;
    }
    beginInsertRows({}, first, last);
    rows_ = last + 1;
    endInsertRows();
}

Field* DataSetModel::fieldAt(int column) const {
    if (!dataSet_ || column < 0 || column >= int(columns_.size())) return nullptr;
    return dataSet_->field(columns_[std::size_t(column)]);
}

int DataSetModel::columnOfField(const QString& name) const {
    for (int c = 0; c < int(columns_.size()); ++c)
        if (fieldAt(c)->fieldName().compare(name, Qt::CaseInsensitive) == 0) return c;
    return -1;
}

int DataSetModel::currentRow() const {
    if (!dataSet_ || !dataSet_->active()) return -1;
    const int ins = dataSet_->insertingAt();
    // While inserting, the insert row is current.
    if (ins >= 0) return ins;
    return dataSet_->currentPosition();
}

void DataSetModel::setCurrentRow(int row) {
    if (!dataSet_ || !dataSet_->active() || row < 0 || row == currentRow()) return;
    // Leaving a record being inserted posts or drops it, which moves the
    // rows after it; the bookmark still finds the record that was clicked.
    const Bookmark target = dataSet_->bookmarkAt(row);
    if (target >= 0) dataSet_->gotoBookmark(target);
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    // Counts the insert row while one is shown.
    return parent.isValid() ? 0 : rows_ + (insertRow_ >= 0 ? 1 : 0);
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataSet_ || index.row() >= rowCount()) return {};
    const Field* f = fieldAt(index.column());
    if (!f) return {};
    switch (role) {
    case Qt::DisplayRole:
        // Booleans show only as a check state, with no text.
        if (f->dataType() == FieldType::Boolean) return {};
        // A numeric past a double's digits shows as read, not rounded.
        return Field::formatValue(f->dataType(),
                                  f->dataType() == FieldType::Float
                                      ? dataSet_->exactValueAt(index.row(), f->index())
                                      : dataSet_->valueAt(index.row(), f->index()));
    case Qt::EditRole:
        return dataSet_->valueAt(index.row(), f->index());
    case Qt::CheckStateRole:
        if (f->dataType() != FieldType::Boolean || dataSet_->isNullAt(index.row(), f->index()))
            return {};
        return dataSet_->valueAt(index.row(), f->index()).toBool() ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        if (f->dataType() == FieldType::Integer || f->dataType() == FieldType::Float)
            return int(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default:
        return {};
    }
}

QVariant DataSetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (role != Qt::DisplayRole) return {};
    // Vertical headers number rows from 1.
    if (orientation == Qt::Vertical) return section + 1;
    const Field* f = fieldAt(section);
    return f ? f->displayLabel() : QVariant();
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const {
    Qt::ItemFlags fl = QAbstractTableModel::flags(index);
    const Field* f = fieldAt(index.column());
    if (f && dataSet_ && dataSet_->canModify() && !f->readOnly()) fl |= Qt::ItemIsEditable;
    return fl;
}

bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (role != Qt::EditRole || !index.isValid() || !dataSet_) return false;
    Field* f = fieldAt(index.column());
    if (!f || f->readOnly() || !dataSet_->canModify()) return false;
    // The record is made current first, then Edit is entered if browsing, then the value is set
    // through the field. A record already in Edit or Insert is not re-entered.
    setCurrentRow(index.row());
    if (dataSet_->state() == DataSetState::Browse) dataSet_->edit();
    f->setValue(value);
    return true;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataSet_ && dataSet_->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    // Fetches in steps of kFetchStep rows.
    if (!parent.isValid() && dataSet_) dataSet_->fetchUnasked(kFetchStep);
}

} // namespace kelu::data
