/*
 * Wraps either a data source or a dataset, whichever was set last, and reads rows and field values
 * through it. Without an active dataset, every count is zero and every value is null. A row being
 * inserted counts as one more row beyond the fetched records. hasRow fetches records on demand, so
 * rowsRead grows as later rows are asked for.
 */
#include "platform/report/ReportPipeline.h"

#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"

namespace kelu::report {

void ReportPipeline::setDataSource(kelu::data::DataSource* source) {
    // Setting one clears the other. A source is asked for its dataset on every call, so a dataset
    // it swaps in is picked up.
    source_ = source;
    dataSet_ = nullptr;
}

void ReportPipeline::setDataSet(kelu::data::DataSet* dataSet) {
    source_ = nullptr;
    dataSet_ = dataSet;
}

kelu::data::DataSet* ReportPipeline::dataSet() const {
    if (source_) return source_->dataSet();
    return dataSet_;
}

bool ReportPipeline::active() const {
    auto* ds = dataSet();
    return ds && ds->active();
}

int ReportPipeline::rowCount() const {
    if (!active()) return 0;
    auto* ds = dataSet();
    return ds->recordCount() + (ds->insertingAt() >= 0 ? 1 : 0);
}

bool ReportPipeline::hasRow(int row) const {
    if (!active() || row < 0) return false;
    auto* ds = dataSet();
    // Fetches at least 1000 records at a time, until the row is read or nothing more can be
    // fetched. Asking for row 5000 with 1200 read fetches 3801.
    while (row >= rowsRead() && ds->canFetchMore())
        ds->fetchMore(std::max(1000, row + 1 - rowsRead()));
    return row < rowsRead();
}

int ReportPipeline::rowsRead() const {
    if (!active()) return 0;
    auto* ds = dataSet();
    return ds->fetchedCount() + (ds->insertingAt() >= 0 ? 1 : 0);
}

int ReportPipeline::currentRow() const {
    return active() ? dataSet()->currentPosition() : -1;
}

QStringList ReportPipeline::fieldNames() const {
    QStringList names;
    if (auto* ds = dataSet())
        for (int i = 0; i < ds->fieldCount(); ++i)
            names << ds->field(i)->fieldName();
    return names;
}

int ReportPipeline::fieldIndex(const QString& name) const {
    auto* ds = dataSet();
    if (!ds) return -1;
    for (int i = 0; i < ds->fieldCount(); ++i)
        if (ds->field(i)->fieldName().compare(name, Qt::CaseInsensitive) == 0) return i;
    return -1;
}

// The dataset when the row and field are there and the value is not null.
const kelu::data::DataSet* ReportPipeline::holding(int row, int field) const {
    if (!active() || row < 0 || field < 0) return nullptr;
    auto* ds = dataSet();
    // Checks only the rows already read and never fetches, so a row beyond them reads as null.
    if (field >= ds->fieldCount() || row >= ds->fetchedCount() + (ds->insertingAt() >= 0 ? 1 : 0))
        return nullptr;
    return ds->isNullAt(row, field) ? nullptr : ds;
}

QVariant ReportPipeline::value(int row, int field) const {
    const auto* ds = holding(row, field);
    return ds ? ds->valueAt(row, field) : QVariant();
}

QVariant ReportPipeline::exactValue(int row, int field) const {
    const auto* ds = holding(row, field);
    return ds ? ds->exactValueAt(row, field) : QVariant();
}

} // namespace kelu::report
