#pragma once

#include "platform/data/DataSet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <vector>

namespace kelu::data {

class DataSource;

// A table model over a dataset for grids: one column per visible field, the
// display labels as titles, rows read on demand, and the current record
// reported so the view can follow it.
class DataSetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetModel(QObject* parent = nullptr);

    void setDataSet(DataSet* ds);
    void setDataSource(DataSource* source);
    DataSet* dataSet() const { return dataSet_; }

    Field* fieldAt(int column) const;
    int columnOfField(const QString& name) const;
    int currentRow() const;
    // Moves the dataset to the record shown in that row.
    void setCurrentRow(int row);
    // Rebuilds the columns after field properties (Visible, labels) changed.
    void refreshColumns();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

signals:
    void currentRowChanged(int row);

private:
    void reset();
    void rowsFetched(int first, int last);
    void stateChanged(DataSetState state);
    void recordChanged(int pos);

    QPointer<DataSet> dataSet_;
    QList<QMetaObject::Connection> links_;
    std::vector<int> columns_; // field index per visible column
    int rows_ = 0;             // rows read so far
    int insertRow_ = -1;       // the record being inserted, shown before it is posted
    int postedRow_ = -1;       // where that record was posted, until the reset that follows
    // The record being inserted, until the event loop runs: no view can have
    // painted it or opened an editor in it, and it reads its values when it
    // paints.
    int unseenRow_ = -1;
    bool seeingQueued_ = false;
};

} // namespace kelu::data
