#pragma once

// LOCAL STAND-IN: the browse-only screen base is being built on another
// branch. This class gives TF_sp only what it uses of it (tool row, result
// grid on Q_m, record count, refresh, close); when that base is merged, TF_sp
// derives from it instead and this file goes.

#include <QWidget>

class QLabel;
class QToolBar;
class QToolButton;
class QVBoxLayout;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

class TWkADOQuery;
class TWkdbgrid;

class SpBrowseBase : public QWidget {
    Q_OBJECT
public:
    explicit SpBrowseBase(QWidget* parent = nullptr);
    ~SpBrowseBase() override;

    QToolBar* ToolBar1;
    QToolButton* Tbrefresh;
    QToolButton* tbexit;
    QWidget* Panel2; // between tool row and grid
    QVBoxLayout* panel2Layout;
    TWkdbgrid* Dbgm;
    TWkADOQuery* Q_m;
    kelu::data::DataSource* Ds_m;
    QLabel* recordCount;

    // Reads Q_m again with its display held, and shows the record count.
    void RefreshResult();
    void ShowRecordCount();
};

} // namespace kelu::client
