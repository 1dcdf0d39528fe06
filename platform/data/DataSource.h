#pragma once

#include "platform/data/DataSet.h"

#include <QObject>
#include <QPointer>

namespace kelu::data {

// Links a dataset to data-aware controls and to detail datasets; relays the
// dataset's notifications, which DisableControls holds back.
class DataSource : public QObject {
    Q_OBJECT
public:
    explicit DataSource(QObject* parent = nullptr);
    explicit DataSource(DataSet* ds, QObject* parent = nullptr);

    void setDataSet(DataSet* ds);
    DataSet* dataSet() const { return dataSet_; }
    DataSetState state() const;

signals:
    void dataSetChanged();
    void layoutReset();
    void rowsFetched(int first, int last);
    void recordChanged(int position);
    void currentChanged(int position);
    void stateChanged(DataSetState state);
    void readFailed(const QString& message);

private:
    QPointer<DataSet> dataSet_;
    QList<QMetaObject::Connection> links_;
};

} // namespace kelu::data
