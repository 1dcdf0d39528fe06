/*
 * Helpers shared by the procedure screens: a stored-procedure call that keeps only the first cell
 * of its result, a dataset reread that holds display updates meanwhile, and builders for the top
 * strip and its buttons.
 */
#include "client/screens/procedures/ProcedureCall.h"

#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/data/RecordStore.h"

#include <QFrame>
#include <QPushButton>

namespace kelu::client {

QVariant RunStoredProcedure(const QString& name, const kelu::data::Params& params) {
    std::vector<kelu::data::ColumnInfo> cols;
    kelu::data::RecordStore store;
    // A reported failure, or a result with no row or no column, gives a null QVariant; otherwise
    // only row 0, column 0 counts, so a 3×2 result yields just its top-left value.
    if (!SysConnect().runProcedure(name, params, cols, store) || store.rowCount() == 0 ||
        store.columnCount() == 0)
        return {};
    return store.value(0, 0);
}

void RereadDataSet(kelu::data::DataSet& dataSet) {
    dataSet.disableControls();
    try {
        dataSet.close();
        dataSet.open();
    } catch (...) {
        dataSet.enableControls();
        throw;
    }
    dataSet.enableControls();
}

QFrame* MakeTopPanel(QWidget* owner, int height) {
    auto* panel = new QFrame(owner);
    panel->setObjectName("Panel1");
    panel->setFixedHeight(height);
    panel->setFrameShape(QFrame::StyledPanel);
    return panel;
}

QPushButton* MakePanelButton(QWidget* panel, const char* name, const QString& caption) {
    auto* b = new QPushButton(caption, panel);
    b->setObjectName(QLatin1String(name));
    b->setAutoDefault(false);
    b->setFixedWidth(80);
    return b;
}

} // namespace kelu::client
