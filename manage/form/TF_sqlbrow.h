#pragma once

#include <QDialog>

class QPushButton;
class QTableView;

namespace kelu::data {
class DataSet;
class DataSetModel;
} // namespace kelu::data

namespace kelu::manage {

// The SQL picker of the screen-definition editor: every SQL text by id.
class TF_sqlbrow : public QDialog {
    Q_OBJECT
public:
    explicit TF_sqlbrow(QWidget* parent = nullptr);

    kelu::data::DataSet* q_sql;
    kelu::data::DataSetModel* model;
    QTableView* DBGrid1;
    QPushButton* BitBtn1; // 退出
    QPushButton* BitBtn2; // 確定
};

} // namespace kelu::manage
