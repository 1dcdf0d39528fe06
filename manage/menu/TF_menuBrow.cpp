/*
 * Shows, read-only, each menu item that is the parent of at least one other item. These are found
 * by joining the menu table to itself on name against prname, with duplicates removed. The grid
 * selects whole rows and allows several at once, and callers read the chosen rows from its
 * selection once the dialog is accepted. The query opens at the end of construction, after the
 * grid is bound.
 */
#include "manage/menu/TF_menuBrow.h"

#include "client/foundation/grid/TWkdbgrid.h"
#include "manage/ManageSupport.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Colors.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelu::manage {

TF_menuBrow::TF_menuBrow(QWidget* parent)
    : QDialog(parent),
      Query(MakePlainQuery(this, "Query1",
                           QStringLiteral("select distinct m1.prname,m1.name,m1.caption,m1.simpcap,"
                                          "m1.tag\nfrom Sysmenu m1,Sysmenu m2 \nwhere "
                                          "m1.name=m2.prname"))),
      DataSource1(new kelu::data::DataSource(Query, this)),
      Wkdbgrid(new kelu::client::TWkdbgrid(this)),
      BitBtn1(new QPushButton(QStringLiteral("確定"), this)),
      BitBtn2(new QPushButton(QStringLiteral("退出"), this)) {
    setObjectName("F_menuBrow");
    setWindowTitle(QStringLiteral("菜單項瀏覽"));
    Query->setReadOnly(true);
    // tag gets no label but stays in the query, since the module editor copies it from the picked
    // rows.
    LabelFields(*Query,
                {{"prname", "父件編號"},
                 {"name", "菜單名稱"},
                 {"caption", "菜單標題(繁)"},
                 {"simpcap", "菜單標題(簡)"}},
                {"tag"});
    Wkdbgrid->setObjectName("Wkdbgrid");
    Wkdbgrid->setReadOnly(true);
    Wkdbgrid->SetReadOnlyColor(clMoneyGreen);
    Wkdbgrid->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Extended selection lets shift and ctrl clicks pick several rows for CopyPickedMenus to copy.
    Wkdbgrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Wkdbgrid->setDataSource(DataSource1);
    PaintInfoBk(Wkdbgrid);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Wkdbgrid, 1);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    resize(560, 380);
    Query->open();
}

} // namespace kelu::manage
