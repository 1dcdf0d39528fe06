#pragma once

#include "platform/data/Types.h"

#include <QString>
#include <QVariant>

namespace kelu::data {
class DataSet;
}

class QFrame;
class QPushButton;
class QWidget;

namespace kelu::client {

// Runs a stored procedure on the shared connection and gives what it
// returns: the first value of its result, or a null value when it gives
// none. Errors propagate, so that nothing after a failed call runs as if it
// had worked.
QVariant RunStoredProcedure(const QString& name, const kelu::data::Params& params);

// Closes and opens a dataset again with its display held meanwhile.
void RereadDataSet(kelu::data::DataSet& dataSet);

// The top strip of the procedure screens and one of its buttons.
QFrame* MakeTopPanel(QWidget* owner, int height);
QPushButton* MakePanelButton(QWidget* panel, const char* name, const QString& caption);

} // namespace kelu::client
