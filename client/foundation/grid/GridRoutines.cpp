/*
 * Maps dataset field names onto grid columns and applies per-user column visibility and per-column
 * background colours to QTableViews. DistinctFieldNames first makes field names unique, and
 * FindColumnIndex turns such a name into a view column through the DataSetModel's fieldAt.
 * Visibility rows are read from SysDbColVisible for the screen and the current user, turned into
 * name/visible pairs and then applied column by column. Colours live in a map stored as a dynamic
 * property on the grid, keyed by lower-cased field name. SetColumnColor installs
 * ColumnColorDelegate when the grid has the plain delegate, and that delegate reads the map back
 * in initStyleOption for each cell.
 */
#include "client/foundation/grid/GridRoutines.h"

#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "platform/gui/Colors.h"

#include <QApplication>
#include <QSet>
#include <QTableView>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::DataSetModel;

namespace {

// Dynamic property on the grid that holds a QVariantMap from lower-cased field name to QColor.
constexpr const char* kColorsProperty = "columnColors";

// Null for a null grid, or for a grid whose model is not a DataSetModel; callers treat that as a
// grid with no matching columns.
const DataSetModel* modelOf(const QTableView* grid) {
    return grid ? qobject_cast<const DataSetModel*>(grid->model()) : nullptr;
}

} // namespace

QStringList DistinctFieldNames(const DataSet& dataSet) {
    // own holds every field's original name up front, so a generated suffix never takes a name
    // that a later field has in its own right.
    QSet<QString> own, given; // lower-cased
    for (int i = 0; i < dataSet.fieldCount(); ++i)
        own.insert(dataSet.field(i)->fieldName().toLower());
    QStringList names;
    for (int i = 0; i < dataSet.fieldCount(); ++i) {
        QString name = dataSet.field(i)->fieldName();
        // Example: fields remark, remark, remark_1. The second remark tries remark_1, which own
        // holds, so it takes remark_2; the third field keeps remark_1. The result is remark,
        // remark_2, remark_1.
        if (given.contains(name.toLower())) {
            const QString base = name;
            for (int n = 1; own.contains(name.toLower()) || given.contains(name.toLower()); ++n)
                name = base + u'_' + QString::number(n);
        }
        given.insert(name.toLower());
        names << name;
    }
    return names;
}

int DistinctFieldIndex(const DataSet& dataSet, const QString& name) {
    // The names are rebuilt on every call, so each lookup costs a pass over all fields.
    const QStringList names = DistinctFieldNames(dataSet);
    for (int i = 0; i < names.size(); ++i)
        if (names[i].compare(name.trimmed(), Qt::CaseInsensitive) == 0) return i;
    return -1;
}

int FindColumnIndex(const QTableView* grid, const QString& fieldName) {
    const DataSetModel* model = modelOf(grid);
    if (!model || !model->dataSet()) return -1;
    const int field = DistinctFieldIndex(*model->dataSet(), fieldName);
    // Model columns need not follow field order, so each column's field index is compared; a field
    // shown in no column gives -1.
    for (int c = 0; field >= 0 && c < model->columnCount(); ++c)
        if (const auto* f = model->fieldAt(c); f && f->index() == field) return c;
    return -1;
}

ColumnVisibility ReadColumnVisibility(const QString& formName) {
    DataSet q;
    q.setConnection(&SysConnect());
    // The form name and user code go in as parameters, not as part of the statement text.
    q.setCommandText(
        "select * from SysDbColVisible where formname=:formname and usercode=:usercode");
    q.setParamValue("formname", formName);
    q.setParamValue("usercode", CurrentUserCode());
    q.open();
    return ColumnVisibilityRows(q);
}

ColumnVisibility ColumnVisibilityRows(DataSet& q) {
    ColumnVisibility rows;
    const kelu::data::Field* name = q.active() ? q.findField("fieldname") : nullptr;
    const kelu::data::Field* visible = q.active() ? q.findField("visible") : nullptr;
    // A closed query or a missing column gives an empty list, which leaves every column's
    // visibility as it was.
    if (!name || !visible) return rows;
    for (q.first(); !q.eof(); q.next())
        rows.emplace_back(name->asString().trimmed(), visible->asString().trimmed() == "Y");
    return rows;
}

void ShowColumnVisibility(QTableView* grid, const ColumnVisibility& rows) {
    // Rows that name no column are skipped; when two rows name the same column, the later row
    // decides.
    for (const auto& [field, visible] : rows) {
        const int column = FindColumnIndex(grid, field);
        if (column >= 0) grid->setColumnHidden(column, !visible);
    }
}

void ApplyColumnVisibility(QTableView* grid, const QString& formName) {
    ShowColumnVisibility(grid, ReadColumnVisibility(formName));
}

QColor ColumnColor(const QTableView* grid, const QString& fieldName) {
    if (!grid) return {};
    const QVariantMap colors = grid->property(kColorsProperty).toMap();
    return colors.value(fieldName.toLower()).value<QColor>();
}

void SetColumnColor(QTableView* grid, const QString& fieldName, const QColor& color) {
    // Unlike ColumnColor, this needs a non-null grid.
    QVariantMap colors = grid->property(kColorsProperty).toMap();
    colors.insert(fieldName.toLower(), color);
    grid->setProperty(kColorsProperty, colors);
    // The test compares the exact class name, so a subclass delegate is kept and must call
    // ColumnColor itself. After the first install the delegate is a ColumnColorDelegate, so later
    // calls install no second one.
    if (QLatin1String(grid->itemDelegate()->metaObject()->className()) ==
        QLatin1String("QStyledItemDelegate"))
        grid->setItemDelegate(new ColumnColorDelegate(grid));
    grid->viewport()->update();
}

void MarkReadOnlyColumns(QTableView* grid, const DataSet& dataSet) {
    const DataSetModel* model = modelOf(grid);
    if (!model) return;
    for (int c = 0; c < model->columnCount(); ++c) {
        const auto* column = model->fieldAt(c);
        if (!column) continue;
        // Looked up by name in the dataSet passed in, which need not be the model's own dataset.
        const auto* f = dataSet.findField(column->fieldName());
        if (f && f->readOnly()) SetColumnColor(grid, column->fieldName(), clMoneyGreen);
    }
}

void ColumnColorDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                                const QModelIndex& index) const {
    QStyleOptionViewItem o = option;
    // Our initStyleOption fills the copy, so the column colour is in the option before either
    // painter sees it.
    initStyleOption(&o, index);
    // cells_ paints the cell when it can; otherwise the style draws the whole item from the same
    // option.
    if (cells_.paint(painter, o)) return;
    QStyle* style = o.widget ? o.widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &o, painter, o.widget);
}

void ColumnColorDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // Colours apply only when the parent is the QTableView, as SetColumnColor creates it; with any
    // other parent, cells keep the base option.
    const auto* grid = qobject_cast<const QTableView*>(parent());
    const auto* model =
        index.isValid() ? qobject_cast<const DataSetModel*>(index.model()) : nullptr;
    if (!grid || !model) return;
    if (const auto* f = model->fieldAt(index.column())) {
        const QColor color = ColumnColor(grid, f->fieldName());
        // Only a colour that has been set overrides the background the base option already
        // carries.
        if (color.isValid()) option->backgroundBrush = color;
    }
}

} // namespace kelu::client
