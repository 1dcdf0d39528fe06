#pragma once

#include "client/foundation/mainwindow/Tf_basic.h"

class QAction;
class QFrame;
class QMenu;
class QTableView;
class QToolButton;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

class TWkADOQuery;
class TWkdbgrid;

// The base of the read-only browse screens: a tool bar, the grid Dbgm over
// Q_m with the user's column visibility, refresh, print, and the record
// count in the main window's status bar.
class TF_browbasic : public Tf_basic {
    Q_OBJECT
public:
    explicit TF_browbasic(QWidget* parent = nullptr);
    ~TF_browbasic() override;

    void ApplyColumnVisibility();
    // The two halves of it, for a caller that reads before its rows come.
    void LoadColumnVisibility();
    void ShowColumnVisibility();
    // The first column of the grid showing that field, or -1.
    static int ColumnIndexOf(const QTableView* grid, const QString& fieldName);

    void TbrefreshClick();
    void tbprintClick();
    void tbexitClick();
    void setcolClick();
    virtual void Q_mAfterOpen();
    virtual void Q_mFilterRecord();

    QFrame* ToolBar1;
    QToolButton* Tbfirst;
    QToolButton* Tbprior;
    QToolButton* Tbnext;
    QToolButton* tblast;
    QToolButton* Tbrefresh;
    QToolButton* ebexec;
    QToolButton* tbprint;
    QToolButton* tbexit;
    QFrame* Panel2;
    TWkdbgrid* Dbgm;
    TWkADOQuery* Q_m;
    kelu::data::DataSource* ds_m;
    QMenu* Popup;
    QAction* N1;
    QAction* N2;
    QAction* N3;
    QAction* N6;
    QAction* setcol;
    QAction* N4;
    TWkADOQuery* Q_dbcolvisio;

protected:
    void FormClose() override;
};

} // namespace kelu::client
