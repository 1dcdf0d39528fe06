#pragma once

#include "platform/data/DataSource.h"

#include <QObject>
#include <QPointer>
#include <QString>

namespace kelu::data {
class Field;
}

namespace kelu::client {

// Ties one data-aware control to a field of the current record of a data
// source: tells the control when to show the record again and puts the
// dataset into edit state when the user starts typing.
class FieldDataLink : public QObject {
    Q_OBJECT
public:
    explicit FieldDataLink(QObject* parent = nullptr);

    void setDataSource(kelu::data::DataSource* source);
    kelu::data::DataSource* dataSource() const { return source_; }
    kelu::data::DataSet* dataSet() const;
    // Throws DataError when the open dataset has no such field.
    void setFieldName(const QString& name);
    const QString& fieldName() const { return fieldName_; }

    // The bound field of the open dataset, or nullptr.
    kelu::data::Field* field() const;
    bool editing() const;
    // Puts a browsing dataset into edit state; true when it can take values.
    bool edit();

signals:
    // The record shown, its values or the dataset's state changed.
    void dataChanged();

private:
    void relink();

    QPointer<kelu::data::DataSource> source_;
    QString fieldName_;
    QList<QMetaObject::Connection> links_;
};

} // namespace kelu::client
