#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>
#include <utility>

class QAction;
class QObject;
class QTableView;
class QToolBar;
class QWidget;

namespace kelu::data {
class DataSet;
}

namespace kelu::client {
class TDataSetAction;
class TWkADOQuery;
class TWkdbgrid;
} // namespace kelu::client

namespace kelu::manage {

// A list of the tool on its connection. Batch lists keep every change
// pending until their save; the others write each post and delete at once.
enum class Writing { Batch, AtOnce };
kelu::client::TWkADOQuery* MakeQuery(QObject* owner, const char* name, const QString& sql,
                                     Writing writing);
// A plain query on the tool's connection (no Sysfont labels).
kelu::data::DataSet* MakePlainQuery(QObject* owner, const char* name, const QString& sql,
                                    Writing writing = Writing::AtOnce);

// Every post and delete of the dataset is written to the database at once. A
// post the database refuses leaves the row in edit state with the typed
// values; a refused delete puts the row back.
void WriteAtOnce(kelu::data::DataSet& dataSet);

// Labels the fields after every open; fields named in hidden are not shown.
using FieldLabels = std::initializer_list<std::pair<const char*, const char*>>;
void LabelFields(kelu::data::DataSet& dataSet, FieldLabels labels,
                 std::initializer_list<const char*> hidden = {});

// Holds a dataset's controls back while it lives; they come back whatever
// happens, so a failed re-read never leaves an editor frozen.
class ControlsHeld {
public:
    explicit ControlsHeld(kelu::data::DataSet* dataSet);
    ~ControlsHeld();
    ControlsHeld(const ControlsHeld&) = delete;
    ControlsHeld& operator=(const ControlsHeld&) = delete;

private:
    kelu::data::DataSet* dataSet_;
};

// The main window's first, prior, next and last actions on a tool row (none
// when there is no main window).
void AddNavigationActions(QToolBar* toolBar);

// Shows the grid's columns of these fields first, in this order, also after
// every re-read.
void OrderColumns(kelu::client::TWkdbgrid* grid, const QStringList& fields);

// The column of the field (grid over a DataSetModel) fills the rest of the
// grid's width and shows its text on one line, line breaks as blanks, cut at
// the cell's end: long SQL texts can be told apart by their first lines.
void ShowOnOneLine(QTableView* grid, const QString& fieldName);

// The background of editable lists and edits of the tool.
void PaintInfoBk(QWidget* widget);

// The find and filter actions of the main window: the client's shared
// locator and filter actions, on the dataset of the focused grid. The caller
// adds them to its action target.
kelu::client::TDataSetAction* makeFindAction(QObject* parent);
kelu::client::TDataSetAction* makeFilterAction(QObject* parent);

// Shows an editor as a maximised child window of the tool's main window (on
// its own when there is none, as in tests).
void ShowEditor(QWidget* editor);

// The tool's main window registers its area here.
class Tf_main;
void SetEditorHost(Tf_main* host);

} // namespace kelu::manage
