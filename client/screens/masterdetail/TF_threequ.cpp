/*
 * Adds a third query beneath the detail. Q_third shares the system connection and takes ds_d as
 * its data source. OpenThreeLevelForm first opens the ordinary module form, then gives Q_third the
 * form name and reopens it with the definition's q_third statement.
 */
#include "client/screens/masterdetail/TF_threequ.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/DataSource.h"

#include <QTabBar>
#include <QTabWidget>

namespace kelu::client {

TF_threequ::TF_threequ(QWidget* parent) : Tf_moduleinsert(parent) {
    setObjectName("F_threequ");
    PageControl1->setTabText(0, QStringLiteral("數據編輯"));
    PageControl1->tabBar()->show();
    Dbgd->setPopupMenu(Dbgd->sys());
    Q_third = new TWkADOQuery(this);
    Q_third->setObjectName("Q_third");
    // Without a system data module, Q_third gets no connection.
    if (TSysDataModule* dm = SysDataModule()) Q_third->setConnection(dm->SysConnect);
    Q_third->setDataSource(ds_d);
    Ds_third = new kelu::data::DataSource(Q_third, this);
    Ds_third->setObjectName("Ds_third");
}

void TF_threequ::OpenThreeLevelForm(const QString& formName, const QString& caption) {
    OpenModuleForm(formName, caption);
    Q_third->setFontName(formName);
    ReopenDataSet(*Q_third, GetControlSql("q_third"));
}

} // namespace kelu::client
