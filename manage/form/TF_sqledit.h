#pragma once

#include <QWidget>

class QAction;
class QToolBar;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {
class TWkADOQuery;
class TWkdbgrid;
class TWkdbmemo;
} // namespace kelu::client

namespace kelu::manage {

// The SQL editor: the SQL texts by id, the current one in a memo, and a
// preview of what it returns. Each post and delete is written at once.
class TF_sqledit : public QWidget {
    Q_OBJECT
public:
    explicit TF_sqledit(QWidget* parent = nullptr);

    kelu::client::TWkADOQuery* Q_m;
    kelu::data::DataSource* Ds_m;
    kelu::data::DataSet* q_pri;
    kelu::data::DataSource* Ds_pri;
    kelu::client::TWkdbgrid* Db;
    kelu::client::TWkdbmemo* DBMemo1;
    kelu::client::TWkdbgrid* Wkdbgrid1;
    QToolBar* ToolBar1;
    QAction* Tbinsert;
    QAction* Tbedit;
    QAction* ebdelete;
    QAction* ToolButton2; // 預 覽
    QAction* ebpost;
    QAction* tbexit;

    void TbinsertClick();
    void ebpostClick();
    void ebdeleteClick();
    // Runs the memo's text and shows what it returns. Whatever it changes is
    // rolled back; an error is shown.
    void ToolButton2Click();
    // The id the next new text gets: after the highest stored one and after
    // those of rows not written yet.
    int NextId();
    void Q_mBeforePost();
};

} // namespace kelu::manage
