#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::report {

// A named view of one dataset, as templates refer to their data. It holds
// guarded references: when the dataset (or the data source it follows) is
// freed, the pipeline is simply empty. It reads rows by position and never
// moves the dataset's cursor, so the screen that owns the data keeps its row.
class ReportPipeline {
public:
    explicit ReportPipeline(QString name) : name_(std::move(name)) {}

    const QString& name() const { return name_; }
    // Follows whatever dataset the data source holds at the time of reading.
    void setDataSource(kelu::data::DataSource* source);
    void setDataSet(kelu::data::DataSet* dataSet);
    kelu::data::DataSet* dataSet() const;

    bool active() const;
    int rowCount() const; // every row, read to the end
    // Whether the row is there, reading further rows only as far as needed.
    bool hasRow(int row) const;
    int rowsRead() const;   // without reading more
    int currentRow() const; // the owner's current record, or -1
    QStringList fieldNames() const;
    int fieldIndex(const QString& name) const; // without regard to case; -1 when missing
    QVariant value(int row, int field) const;
    // value(), or a number's text where it holds more digits than a double.
    QVariant exactValue(int row, int field) const;

private:
    const kelu::data::DataSet* holding(int row, int field) const;

    QString name_;
    QPointer<kelu::data::DataSource> source_;
    QPointer<kelu::data::DataSet> dataSet_;
};

} // namespace kelu::report
