#include "client/foundation/dataset/TF_fielter.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_loca.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/screens/actions/DataSetActions.h"
#include "platform/data/DataSet.h"
#include "platform/gui/MessageService.h"

// The two actions the administration tool builds in as well: a file of their
// own, so that linking them brings in nothing of the screens.

namespace kelu::client {

using kelu::data::DataSet;

namespace {

// The window the dialogs belong to: the client's main window, when there is one.
QWidget* dialogParent() {
    return Tmain::instance();
}

} // namespace

TFielteraction::TFielteraction(QObject* parent) : TDataSetAction(parent) {}

// The builder works on the screens' dataset: its conditions are kept by it.
void TFielteraction::UpdateTarget(DataSet* ds) {
    setEnabled(ds && ds->active() && qobject_cast<TWkADOQuery*>(ds));
}

void TFielteraction::ExecuteTarget(DataSet* ds) {
    auto* query = qobject_cast<TWkADOQuery*>(ds);
    if (!query || !query->active()) return;
    TF_fielter dialog(dialogParent());
    dialog.SetFontName(query->FontName());
    dialog.SetDataSet(query);
    MessageService::instance().runDialog(dialog);
}

TFindaction::TFindaction(QObject* parent) : TDataSetAction(parent) {}

void TFindaction::UpdateTarget(DataSet* ds) {
    setEnabled(ds && ds->active());
}

void TFindaction::ExecuteTarget(DataSet* ds) {
    if (!ds || !ds->active()) return;
    TF_loca dialog(dialogParent());
    dialog.SetDataSet(ds);
    MessageService::instance().runDialog(dialog);
}

} // namespace kelu::client
