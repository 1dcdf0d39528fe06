#pragma once

#include <QWidget>

class QAction;
class QLabel;
class QTabWidget;
class QToolBar;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {
class TWkADOQuery;
class TWkdbgrid;
} // namespace kelu::client

namespace kelu::manage {

// The layout of the tool's master/detail editors: a title, a tool row, the
// master grid on the left and a detail area on the right, over two batch
// lists, the detail following the master's current row.
class TF_formbasic : public QWidget {
    Q_OBJECT
public:
    TF_formbasic(const QString& masterSql, const QString& detailSql, QWidget* parent = nullptr);

    QLabel* Label1;
    QToolBar* ToolBar1;
    QAction* Tbfirst;
    QAction* Tbprior;
    QAction* Tbnext;
    QAction* tblast;
    QAction* Tbrefresh;
    QAction* Tbinsert;
    QAction* Tbedit;
    QAction* ebdelete;
    QAction* ebpost;
    QAction* tbcancel;
    QAction* tbprint;
    QAction* tbexit;
    QTabWidget* PageControl1;
    QTabWidget* PageControl2;
    kelu::client::TWkdbgrid* Wkdbgrid;
    kelu::client::TWkADOQuery* q_m;
    kelu::client::TWkADOQuery* q_d;
    kelu::data::DataSource* ds_m;
    kelu::data::DataSource* ds_d;
};

} // namespace kelu::manage
