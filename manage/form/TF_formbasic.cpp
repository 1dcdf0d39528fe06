/*
 * Builds the shared master/detail editor frame: two batch-writing queries, q_m from masterSql and
 * q_d from detailSql, each behind its own DataSource, a master grid on ds_m, and a tool row whose
 * actions subclasses connect. q_d is tied to ds_m, so the detail list follows whichever master row
 * is current. The constructor only lays out and wires; opening the queries and filling
 * PageControl2 are left to the subclass.
 */
#include "manage/form/TF_formbasic.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/toolbar/ScreenIcons.h"
#include "manage/ManageSupport.h"
#include "platform/data/DataSource.h"

#include <QAction>
#include <QLabel>
#include <QSplitter>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

namespace kelu::manage {

TF_formbasic::TF_formbasic(const QString& masterSql, const QString& detailSql, QWidget* parent)
    : QWidget(parent), Label1(new QLabel(QStringLiteral("數據編輯區域"), this)),
      ToolBar1(new QToolBar(this)), PageControl1(new QTabWidget(this)),
      PageControl2(new QTabWidget(this)), Wkdbgrid(new kelu::client::TWkdbgrid(this)),
      q_m(MakeQuery(this, "q_m", masterSql, Writing::Batch)),
      q_d(MakeQuery(this, "q_d", detailSql, Writing::Batch)),
      ds_m(new kelu::data::DataSource(q_m, this)), ds_d(new kelu::data::DataSource(q_d, this)) {
    Label1->setObjectName("Label1");
    Label1->setAlignment(Qt::AlignCenter);
    Label1->setAutoFillBackground(true);
    Label1->setStyleSheet(QStringLiteral("background-color: #a0a0a4;"));
    ds_m->setObjectName("ds_m");
    ds_d->setObjectName("ds_d");
    // Giving q_d ds_m as its data source is what makes the detail follow the master's current row;
    // Tf_form's detail SQL reads :formname this way.
    q_d->setDataSource(ds_m);

    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    auto button = [this](const char* name, const QString& caption, const char* icon) {
        QAction* action =
            ToolBar1->addAction(kelu::client::ScreenIcon(QLatin1String(icon)), caption);
        action->setObjectName(QLatin1String(name));
        return action;
    };
    Tbfirst = button("Tbfirst", QStringLiteral("第一行"), "first");
    Tbprior = button("Tbprior", QStringLiteral("前一行"), "prior");
    Tbnext = button("Tbnext", QStringLiteral("下一行"), "next");
    tblast = button("tblast", QStringLiteral("末一行"), "last");
    Tbrefresh = button("Tbrefresh", QStringLiteral("  刷  新  "), "refresh");
    Tbinsert = button("Tbinsert", QStringLiteral("新  增"), "insert");
    Tbedit = button("Tbedit", QStringLiteral("編  輯"), "edit");
    ebdelete = button("ebdelete", QStringLiteral("  刪  除  "), "delete");
    ebpost = button("ebpost", QStringLiteral("  保  存  "), "save");
    tbcancel = button("tbcancel", QStringLiteral("放  棄"), "cancel");
    tbprint = button("tbprint", QStringLiteral("  列  印  "), "print");
    tbexit = button("tbexit", QStringLiteral("  退  出  "), "exit");
    // Only exit is wired here; the other actions stay inert until a subclass connects them, as
    // Tf_form does for refresh, edit, save and cancel.
    connect(tbexit, &QAction::triggered, this, &QWidget::close);

    Wkdbgrid->setObjectName("Wkdbgrid");
    Wkdbgrid->setDataSource(ds_m);
    PaintInfoBk(Wkdbgrid);
    // With the tab bars hidden, each page control serves as a plain container: PageControl1 holds
    // the master grid, and PageControl2 holds whatever a subclass adds.
    for (QTabWidget* pages : {PageControl1, PageControl2})
        pages->tabBar()->hide();
    PageControl1->setObjectName("PageControl1");
    PageControl2->setObjectName("PageControl2");
    PageControl1->addTab(Wkdbgrid, {});

    auto* splitter = new QSplitter(this);
    splitter->addWidget(PageControl1);
    splitter->addWidget(PageControl2);
    // Extra width goes to the detail side (splitter index 1).
    splitter->setStretchFactor(1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Label1);
    layout->addWidget(ToolBar1);
    layout->addWidget(splitter, 1);
}

} // namespace kelu::manage
