/*
 * A scroll area whose surface holds one check box per field of a dataset. SetDataSet deletes the
 * old boxes and builds new ones, 13 to a column, each 100 pixels wide. Each box's object name is
 * the field's distinct name, which other code uses to find the matching grid column or field. A
 * hidden placeholder table stands in for the grid until SetDbGrid gives a real one.
 */
#include "client/screens/fieldpanel/TcolPop.h"

#include "client/foundation/grid/GridRoutines.h"
#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

#include <QCheckBox>
#include <QTableView>

namespace kelu::client {

namespace {
constexpr int kBoxesPerColumn = 13;
constexpr int kRowHeight = 17;
constexpr int kColumnWidth = 100;
} // namespace

TcolPop::TcolPop(QWidget* parent) : QScrollArea(parent) {
    surface_ = new QWidget;
    surface_->setObjectName("colPopSurface");
    surface_->setAutoFillBackground(true);
    setWidget(surface_);
    setWidgetResizable(false);
    placeholder_ = new QTableView(this);
    placeholder_->setObjectName("placeholderGrid");
    placeholder_->hide();
    grid_ = placeholder_;
}

void TcolPop::SetDbGrid(QTableView* grid) {
    // Passing null brings back the placeholder, so hasGrid turns false again.
    grid_ = grid ? grid : placeholder_;
}

void TcolPop::SetDataSet(kelu::data::DataSet* dataSet) {
    dataSet_ = dataSet;
    BuildCheckBoxes();
}

QList<QCheckBox*> TcolPop::checkBoxes() const {
    return surface_->findChildren<QCheckBox*>(QString(), Qt::FindDirectChildrenOnly);
}

QCheckBox* TcolPop::checkBox(const QString& fieldName) const {
    for (QCheckBox* box : checkBoxes())
        if (box->objectName().compare(fieldName, Qt::CaseInsensitive) == 0) return box;
    return nullptr;
}

void TcolPop::PlaceCheckBox(QCheckBox* box, int index) {
    // Example: index 15 falls in column 1, row 2, at x = 105 and y = 36.
    box->move((index / kBoxesPerColumn) * kColumnWidth + 5,
              (index % kBoxesPerColumn) * kRowHeight + 2);
}

void TcolPop::BuildCheckBoxes() {
    // The old boxes are deleted so that a second SetDataSet does not stack new boxes over them.
    for (QCheckBox* old : checkBoxes())
        delete old;
    const int count = dataSet_ ? dataSet_->fieldCount() : 0;
    const QStringList names = dataSet_ ? DistinctFieldNames(*dataSet_) : QStringList();
    for (int i = 0; i < count; ++i) {
        const kelu::data::Field* f = dataSet_->field(i);
        auto* box = new QCheckBox(surface_);
        box->setObjectName(names[i]);
        box->setText(f->displayLabel());
        box->setToolTip(f->displayLabel());
        // A field hidden by its definition cannot be switched on here.
        box->setChecked(f->visible());
        box->setEnabled(f->visible());
        box->resize(kColumnWidth - 4, kRowHeight);
        PlaceCheckBox(box, i);
        box->show();
    }
    // Example: 27 fields need (26 / 13) + 1 = 3 columns, so the surface is 310 wide and 225 high.
    const int columns = count == 0 ? 1 : (count - 1) / kBoxesPerColumn + 1;
    surface_->resize(columns * kColumnWidth + 10, kBoxesPerColumn * kRowHeight + 4);
    // Up to 13 boxes fit in a 120 wide area, 17 × count + 3 high; 5 boxes give 88. More boxes give
    // a fixed height of 241; 27 boxes give a width of 320.
    if (count <= kBoxesPerColumn)
        resize(120, kRowHeight * count + 3);
    else
        resize(kColumnWidth * ((count - 1) / kBoxesPerColumn) + 120, 241);
}

} // namespace kelu::client
