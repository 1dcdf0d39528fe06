#pragma once

#include "platform/data/DataSet.h"

#include <QList>
#include <QPointer>
#include <QScrollArea>
#include <QTableView>

class QCheckBox;

namespace kelu::client {

// The check boxes of the column dialog: one per field of a dataset, named
// like its field (a field named like an earlier one by its distinct name,
// DistinctFieldNames), in columns of 13.
class TcolPop : public QScrollArea {
    Q_OBJECT
public:
    explicit TcolPop(QWidget* parent = nullptr);

    // The grid whose columns are set; an empty placeholder until one is given.
    QTableView* DbGrid() const { return grid_; }
    void SetDbGrid(QTableView* grid);
    kelu::data::DataSet* DataSet() const { return dataSet_; }
    // Stores the dataset and builds its check boxes.
    void SetDataSet(kelu::data::DataSet* dataSet);

    // True when a real grid was given.
    bool hasGrid() const { return grid_ && grid_ != placeholder_; }
    // The boxes in field order.
    QList<QCheckBox*> checkBoxes() const;
    QCheckBox* checkBox(const QString& fieldName) const;
    QWidget* surface() const { return surface_; }

protected:
    void BuildCheckBoxes();
    static void PlaceCheckBox(QCheckBox* box, int index);

private:
    QWidget* surface_;
    QTableView* placeholder_;
    QPointer<QTableView> grid_;
    QPointer<kelu::data::DataSet> dataSet_;
};

} // namespace kelu::client
