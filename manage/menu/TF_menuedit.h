#pragma once

#include <QWidget>

class QMenu;
class QAction;
class QTreeWidget;
class QTreeWidgetItem;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {
class TWkADOQuery;
class TWkdbgrid;
} // namespace kelu::client

namespace kelu::manage {

// The menu manager: the menu tree on the left, the rows of the selected
// node on the right; its popup opens the two item editors.
class TF_menuedit : public QWidget {
    Q_OBJECT
public:
    explicit TF_menuedit(QWidget* parent = nullptr);

    QTreeWidget* TreeView;
    kelu::client::TWkdbgrid* Wkdbgrid1;
    kelu::client::TWkADOQuery* Q_m;
    kelu::data::DataSet* Q_d;
    kelu::client::TWkADOQuery* Q_brow;
    kelu::data::DataSource* Ds_brow;
    QMenu* PopupMenu;
    QAction* menuitems;
    QAction* Insertitem;

    // Builds the top level of the tree.
    void FormCreate();
    void TreeViewExpanding(QTreeWidgetItem* node);
    void TreeViewChange(QTreeWidgetItem* node);
    void InsertitemClick();
    void menuitemsClick();

    // The item's name and caption as the node keeps them.
    static QString nodeName(const QTreeWidgetItem* node);

    static const QString kTopLevelSql;

private:
    // Adds a node per row of Q_m under parent (the tree's top when null).
    void addNodes(QTreeWidgetItem* parent);
    bool hasChildren(const QString& name);
};

} // namespace kelu::manage
