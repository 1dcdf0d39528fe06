#pragma once

#include <QWidget>

class QToolBar;
class QAction;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {
class TWkADOQuery;
class TWkdbgrid;
} // namespace kelu::client

namespace kelu::manage {

// The module editor: the module groups on the left, the menus of the current
// module on the right. Changes stay pending until "保存" writes both lists
// in one transaction.
class Tf_menuGroup : public QWidget {
    Q_OBJECT
public:
    explicit Tf_menuGroup(QWidget* parent = nullptr);

    kelu::client::TWkADOQuery* Q_m;
    kelu::client::TWkADOQuery* q_d;
    kelu::data::DataSource* Ds_m;
    kelu::data::DataSource* Ds_d;
    kelu::client::TWkdbgrid* Wkdbgridm;
    kelu::client::TWkdbgrid* Wkdbgridd;
    QToolBar* ToolBar1;
    QAction* ToolButton5;  // 新增
    QAction* ToolButton9;  // 編輯
    QAction* ToolButton10; // 保存
    QAction* ToolButton6;  // 刪除
    QAction* ToolButton7;  // 退出

    void ToolButton5Click();
    void ToolButton9Click();
    void ToolButton10Click();
    void ToolButton6Click();
    void WkdbgriddEnter();
    void WkdbgriddEditButtonClick();
    // Copies the rows picked in grid into the item list: the first replaces
    // the current item, each further one adds a row.
    void CopyPickedMenus(kelu::client::TWkdbgrid* grid, const QString& sourceName,
                         const QString& sourceTag);

    bool editable() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void setEditable(bool on);
};

} // namespace kelu::manage
