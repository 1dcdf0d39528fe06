#pragma once

#include <QDialog>

class QPushButton;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {
class TWkdbgrid;
}

namespace kelu::manage {

// The menu picker of the module editor: every menu item that has items
// under it, several of which may be picked at once.
class TF_menuBrow : public QDialog {
    Q_OBJECT
public:
    explicit TF_menuBrow(QWidget* parent = nullptr);

    kelu::data::DataSet* Query;
    kelu::data::DataSource* DataSource1;
    kelu::client::TWkdbgrid* Wkdbgrid;
    QPushButton* BitBtn1; // 確定
    QPushButton* BitBtn2; // 退出
};

} // namespace kelu::manage
