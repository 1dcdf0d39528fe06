/*
 * Base of the calculation screens: a 41 px top strip for inputs over a grid showing Q_show through
 * Ds_show. FormCreate takes Q_show's statement from the form-definition rows via GetControlSql;
 * ReopenShow later rereads it, and does nothing while Q_show has no statement.
 */
#include "client/screens/procedures/Tf_calcbasic.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/procedures/ProcedureCall.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFrame>
#include <QVBoxLayout>

namespace kelu::client {

Tf_calcbasic::Tf_calcbasic(QWidget* parent) : Tf_basic(parent) {
    setObjectName("f_calcbasic");
    Panel1 = MakeTopPanel(this, 41);
    Q_show = new TWkADOQuery(this);
    Q_show->setObjectName("Q_show");
    // Column captions are filed under the list's name.
    Q_show->setTableName(QStringLiteral("Q_show"));
    CountRowsInStatus(this, Q_show);
    // Without a data module Q_show is left with no connection of its own.
    if (TSysDataModule* dm = SysDataModule()) Q_show->setConnection(dm->SysConnect);
    Ds_show = new kelu::data::DataSource(Q_show, this);
    Ds_show->setObjectName("Ds_show");
    Db_show = new TWkdbgrid(this);
    Db_show->setObjectName("Db_show");
    Db_show->setDataSource(Ds_show);
    QPalette info = Db_show->palette();
    info.setColor(QPalette::Base, clInfoBk);
    Db_show->setPalette(info);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(Panel1);
    layout->addWidget(Db_show, 1);
}

QString Tf_calcbasic::GetControlSql(const QString& control) {
    kelu::data::DataSet& q = FormDefQuery();
    // Both columns must exist in an open definition set; a missing one falls through to the
    // warning.
    const kelu::data::Field* c = q.active() ? q.findField("control") : nullptr;
    const kelu::data::Field* sql = q.active() ? q.findField("sql") : nullptr;
    if (c && sql) {
        // Every row is fetched first, so fetchedCount covers the whole definition and not only the
        // part read so far.
        q.fetchAll();
        for (int pos = 0; pos < q.fetchedCount(); ++pos)
            if (q.valueAt(pos, c->index()).toString().trimmed() == control)
                return q.valueAt(pos, sql->index()).toString();
    }
    kelu::MessageService::instance().showMessage(QStringLiteral("窗體參數錯誤,請檢查......"),
                                                 kelu::MessageService::Warning);
    return {};
}

void Tf_calcbasic::FormCreate() {
    ReopenDataSet(*Q_show, GetControlSql("q_calcshow"));
}

void Tf_calcbasic::ReopenShow() {
    // A blank statement, as before any statement is set, skips the reread instead of opening an
    // empty command.
    if (Q_show->commandText().trimmed().isEmpty()) return;
    RereadDataSet(*Q_show);
}

} // namespace kelu::client
