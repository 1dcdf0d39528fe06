#pragma once

#include "client/foundation/grid/CellPainter.h"

#include <QColor>
#include <QString>
#include <QStringList>
#include <QStyledItemDelegate>
#include <utility>
#include <vector>

class QTableView;

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// Grids are QTableViews over a kelu::data::DataSetModel; a grid column's
// FieldName is the name of the field the model shows in it. Field names are
// compared without regard to case, as everywhere in the data layer.

// The user's column visibility of a screen from SysDbColVisible: a row with
// visible "Y" shows its column, any other value hides it; columns without a
// row keep their visibility.
void ApplyColumnVisibility(QTableView* grid, const QString& formName);
// Its two halves, for a screen that reads the rows before its own rows come.
using ColumnVisibility = std::vector<std::pair<QString, bool>>;
ColumnVisibility ReadColumnVisibility(const QString& formName);
// The rows of an open SysDbColVisible query; none when it is closed or lacks
// the columns.
ColumnVisibility ColumnVisibilityRows(kelu::data::DataSet& q);
void ShowColumnVisibility(QTableView* grid, const ColumnVisibility& rows);

// The names the column settings know a dataset's fields by, in field order:
// a field's own name, or for a later field named like an earlier one (a
// master/detail join's m.remark and d.remark) that name with the first of
// "_1", "_2", ... that no other field is known by. Stored settings file each
// column under this name, so two columns named alike keep a setting each.
QStringList DistinctFieldNames(const kelu::data::DataSet& dataSet);
// The index of the field known by that name; -1 when none is.
int DistinctFieldIndex(const kelu::data::DataSet& dataSet, const QString& name);

// The index of the column showing the field known by that name (as above);
// -1 when none does.
int FindColumnIndex(const QTableView* grid, const QString& fieldName);

// Columns whose field is read-only in dataSet get clMoneyGreen.
void MarkReadOnlyColumns(QTableView* grid, const kelu::data::DataSet& dataSet);

// The background a routine gave the grid's column of that field (invalid
// when none). A grid with delegates of its own paints it from here.
QColor ColumnColor(const QTableView* grid, const QString& fieldName);
void SetColumnColor(QTableView* grid, const QString& fieldName, const QColor& color);

// Paints the column colours above; installed on grids that still have the
// plain default delegate.
class ColumnColorDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

private:
    mutable CellPainter cells_;
};

} // namespace kelu::client
