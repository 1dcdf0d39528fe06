/*
 * Runs the menu manager: a tree of menu items loaded one level at a time, beside a read-only grid
 * of rows for the selected node. Q_m is reused for every level, first with the top-level query and
 * then with a child query on each expansion, while Q_d only tests whether an item has children.
 * Selecting a node reloads Q_brow. The popup opens the group editor, after which the tree is
 * rebuilt, or the item editor, after which the grid is reread.
 */
#include "manage/menu/TF_menuedit.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "manage/ManageSupport.h"
#include "manage/menu/Tf_menuitem.h"
#include "manage/menu/Tf_menuitems.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QHeaderView>
#include <QMenu>
#include <QSplitter>
#include <QToolBar>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace kelu::manage {

using kelu::data::DataError;
using kelu::data::DataSet;

namespace {

// Role under which each node keeps the item's name; the node's visible text is its caption.
constexpr int kNameRole = Qt::UserRole;

} // namespace

const QString TF_menuedit::kTopLevelSql =
    QStringLiteral("Select * from Sysmenu where coalesce(prname,'')='' order by height ");

TF_menuedit::TF_menuedit(QWidget* parent)
    : QWidget(parent), TreeView(new QTreeWidget(this)),
      Wkdbgrid1(new kelu::client::TWkdbgrid(this)),
      Q_m(MakeQuery(
          this, "Q_m",
          QStringLiteral("select * from Sysmenu where coalesce(prname,'')='' order by height"),
          Writing::Batch)),
      Q_d(MakePlainQuery(this, "Q_d", QStringLiteral("select * from Sysmenu where prname=:name"))),
      Q_brow(MakeQuery(this, "Q_brow", QStringLiteral("select * from Sysmenu"), Writing::Batch)),
      Ds_brow(new kelu::data::DataSource(Q_brow, this)), PopupMenu(new QMenu(this)) {
    setObjectName("F_menuedit");
    setWindowTitle(QStringLiteral("菜單管理器"));
    Q_brow->setReadOnly(true);
    LabelFields(*Q_brow,
                {{"name", "菜單名稱"},
                 {"caption", "菜單標題(繁)"},
                 {"simpcap", "菜單標題(簡)"},
                 {"height", "排序碼"},
                 {"ShortCut", "快捷鍵"},
                 {"formname", "對應窗體名稱"},
                 {"HasChild", "是否包含下級菜單"}},
                {"tag", "prname", "command", "image"});

    TreeView->setObjectName("TreeView");
    TreeView->setHeaderHidden(true);
    TreeView->setIndentation(19);
    TreeView->setContextMenuPolicy(Qt::CustomContextMenu);
    PaintInfoBk(TreeView);
    Wkdbgrid1->setObjectName("Wkdbgrid1");
    Wkdbgrid1->setReadOnly(true);
    Wkdbgrid1->SetReadOnlyColor(clMoneyGreen);
    Wkdbgrid1->setDataSource(Ds_brow);
    PaintInfoBk(Wkdbgrid1);
    Wkdbgrid1->setPopupMenu(new QMenu(this)); // pupM: no items
    OrderColumns(Wkdbgrid1,
                 {"name", "caption", "simpcap", "height", "ShortCut", "formname", "HasChild"});

    PopupMenu->setObjectName("PopupMenu");
    menuitems = PopupMenu->addAction(QStringLiteral("菜單組維護"));
    menuitems->setObjectName("menuitems");
    PopupMenu->addSeparator();
    Insertitem = PopupMenu->addAction(QStringLiteral("菜單項維護"));
    Insertitem->setObjectName("Insertitem");

    auto* splitter = new QSplitter(this);
    splitter->addWidget(TreeView);
    splitter->addWidget(Wkdbgrid1);
    splitter->setSizes({201, 600});
    auto* toolBar = new QToolBar(this);
    toolBar->setObjectName("ToolBar1");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(toolBar);
    layout->addWidget(splitter, 1);

    connect(menuitems, &QAction::triggered, this, guardedSlot([this] { menuitemsClick(); }));
    connect(Insertitem, &QAction::triggered, this, guardedSlot([this] { InsertitemClick(); }));
    connect(TreeView, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& at) { PopupMenu->popup(TreeView->viewport()->mapToGlobal(at)); });
    connect(TreeView, &QTreeWidget::itemExpanded, this,
            guardedSlot([this](QTreeWidgetItem* node) { TreeViewExpanding(node); }));
    connect(TreeView, &QTreeWidget::currentItemChanged, this,
            guardedSlot([this](QTreeWidgetItem* node) { TreeViewChange(node); }));

    FormCreate();
}

// Gives only the stored name, or an empty string for a null node.
QString TF_menuedit::nodeName(const QTreeWidgetItem* node) {
    return node ? node->data(0, kNameRole).toString() : QString();
}

// Runs one query per call, and addNodes calls it once for each row it adds; an open error counts
// as having no children.
bool TF_menuedit::hasChildren(const QString& name) {
    Q_d->close();
    Q_d->setParamValue("name", name);
    try {
        Q_d->open();
    } catch (const DataError&) {
        return false;
    }
    return !Q_d->isEmpty();
}

void TF_menuedit::addNodes(QTreeWidgetItem* parent) {
    for (Q_m->first(); !Q_m->eof(); Q_m->next()) {
        const QString name = Q_m->fieldByName("name")->asString().trimmed();
        const QString caption = Q_m->fieldByName("caption")->asString().trimmed();
        auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(TreeView);
        node->setText(0, caption);
        node->setData(0, kNameRole, name);
        // Items with children show an expand arrow even though none are loaded yet, and expanding
        // the node then fetches them.
        node->setChildIndicatorPolicy(hasChildren(name)
                                          ? QTreeWidgetItem::ShowIndicator
                                          : QTreeWidgetItem::DontShowIndicatorWhenChildless);
    }
}

void TF_menuedit::FormCreate() {
    Q_brow->close();
    Q_brow->open();
    // Rebuilds from whatever command Q_m holds, so once an expansion has changed it, callers must
    // set the top-level query first.
    Q_m->close();
    Q_m->open();
    // Blocking signals keeps clear() from reporting a changed current item, so TreeViewChange
    // never runs against deleted nodes.
    const QSignalBlocker block(TreeView);
    TreeView->clear();
    addNodes(nullptr);
}

void TF_menuedit::TreeViewExpanding(QTreeWidgetItem* node) {
    if (!node) return;
    const QSignalBlocker block(TreeView);
    // Old children are dropped and reread on every expansion, so collapsing and reopening a node
    // shows the current rows.
    qDeleteAll(node->takeChildren());
    Q_m->close();
    Q_m->setCommandText(
        QStringLiteral("select * from Sysmenu where prname=:prname order by height"));
    Q_m->setParamValue("prname", nodeName(node));
    try {
        Q_m->open();
    } catch (const DataError&) {
        // On an open error the node is left with no children.
        return;
    }
    addNodes(node);
}

void TF_menuedit::TreeViewChange(QTreeWidgetItem* node) {
    if (!node) return;
    const ControlsHeld held(Q_brow);
    Q_brow->close();
    // A node with children lists those children, while a leaf lists its own row.
    Q_brow->setCommandText(node->childIndicatorPolicy() == QTreeWidgetItem::ShowIndicator
                               ? QStringLiteral("select * from Sysmenu where prname=:name")
                               : QStringLiteral("select * from Sysmenu where name=:name"));
    Q_brow->setParamValue("name", nodeName(node));
    // A failed open is caught here, which leaves the grid without rows and shows no message.
    try {
        Q_brow->open();
    } catch (const DataError&) {
    }
}

void TF_menuedit::InsertitemClick() {
    QTreeWidgetItem* node = TreeView->currentItem();
    if (!node) return;
    Tf_menuitem editor(this);
    editor.SetParentName(nodeName(node));
    // Only an accepted edit rereads Q_brow, using the command and name of the last selection; the
    // tree itself is not rebuilt.
    if (MessageService::instance().runDialog(editor) != QDialog::Accepted) return;
    const ControlsHeld held(Q_brow);
    Q_brow->close();
    Q_brow->open();
}

void TF_menuedit::menuitemsClick() {
    {
        Tf_menuitems editor(this);
        editor.OpenQuery();
        MessageService::instance().runDialog(editor);
    }
    Q_m->close();
    // Expanding nodes leaves Q_m on the child query, and resetting it here makes FormCreate
    // rebuild from the top level.
    Q_m->setCommandText(kTopLevelSql);
    FormCreate();
}

} // namespace kelu::manage
