#include "platform/data/DataSetModel.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"

namespace kelu::data {

namespace {
constexpr int kFetchStep = 1000;
}

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetModel::setDataSource(DataSource* source) {
    setDataSet(source ? source->dataSet() : nullptr);
    if (source)
        connect(source, &DataSource::dataSetChanged, this,
                [this, source] { setDataSet(source->dataSet()); });
}

void DataSetModel::setDataSet(DataSet* ds) {
    if (ds == dataSet_) return;
    for (const auto& l : links_)
        disconnect(l);
    links_.clear();
    dataSet_ = ds;
    if (ds) {
        links_ << connect(ds, &DataSet::layoutReset, this, &DataSetModel::reset)
               << connect(ds, &DataSet::rowsFetched, this, &DataSetModel::rowsFetched)
               << connect(ds, &DataSet::recordChanged, this,
                          [this](int pos) {
                              if (pos >= 0 && pos < rows_ && !columns_.empty())
                                  emit dataChanged(index(pos, 0),
                                                   index(pos, int(columns_.size()) - 1));
                          })
               << connect(ds, &DataSet::currentChanged, this, &DataSetModel::currentRowChanged);
    }
    reset();
}

void DataSetModel::reset() {
    beginResetModel();
    columns_.clear();
    rows_ = 0;
    if (dataSet_ && dataSet_->active()) {
        for (int i = 0; i < dataSet_->fieldCount(); ++i)
            if (dataSet_->field(i)->visible()) columns_.push_back(i);
        rows_ = dataSet_->fetchedCount();
    }
    endResetModel();
}

void DataSetModel::refreshColumns() {
    reset();
}

void DataSetModel::rowsFetched(int first, int last) {
    if (first != rows_) {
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
    return dataSet_ && dataSet_->active() ? dataSet_->currentPosition() : -1;
}

void DataSetModel::setCurrentRow(int row) {
    if (dataSet_ && dataSet_->active() && row >= 0 && row != dataSet_->currentPosition())
        dataSet_->setRecNo(row + 1);
}

int DataSetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : rows_;
}

int DataSetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(columns_.size());
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || !dataSet_ || index.row() >= rows_) return {};
    const Field* f = fieldAt(index.column());
    if (!f) return {};
    switch (role) {
    case Qt::DisplayRole:
        if (f->dataType() == FieldType::Boolean) return {};
        return Field::formatValue(f->dataType(), dataSet_->valueAt(index.row(), f->index()));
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
    setCurrentRow(index.row());
    dataSet_->edit();
    f->setValue(value);
    return true;
}

bool DataSetModel::canFetchMore(const QModelIndex& parent) const {
    return !parent.isValid() && dataSet_ && dataSet_->canFetchMore();
}

void DataSetModel::fetchMore(const QModelIndex& parent) {
    if (!parent.isValid() && dataSet_) dataSet_->fetchMore(kFetchStep);
}

} // namespace kelu::data
