/*
 * Forwards a dataset's notifications through this object's own signals, so controls and detail
 * datasets connect once and keep working when the dataset is swapped. setDataSet drops the old
 * connections before making new ones, and clears itself when the dataset is destroyed.
 */
#include "platform/data/DataSource.h"

namespace kelu::data {

DataSource::DataSource(QObject* parent) : QObject(parent) {}

DataSource::DataSource(DataSet* ds, QObject* parent) : QObject(parent) {
    setDataSet(ds);
}

void DataSource::setDataSet(DataSet* ds) {
    // Setting the same dataset again does nothing and emits no dataSetChanged.
    if (ds == dataSet_) return;
    for (const auto& l : links_)
        disconnect(l);
    links_.clear();
    dataSet_ = ds;
    if (ds) {
        links_ << connect(ds, &DataSet::layoutReset, this, &DataSource::layoutReset)
               << connect(ds, &DataSet::rowsFetched, this, &DataSource::rowsFetched)
               << connect(ds, &DataSet::recordChanged, this, &DataSource::recordChanged)
               << connect(ds, &DataSet::currentChanged, this, &DataSource::currentChanged)
               << connect(ds, &DataSet::stateChanged, this, &DataSource::stateChanged)
               << connect(ds, &DataSet::readFailed, this, &DataSource::readFailed)
               << connect(ds, &QObject::destroyed, this, [this] { setDataSet(nullptr); });
    }
    emit dataSetChanged();
}

DataSetState DataSource::state() const {
    return dataSet_ ? dataSet_->state() : DataSetState::Inactive;
}

} // namespace kelu::data
