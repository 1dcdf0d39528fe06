/*
 * Base screen for read-only browsing: the grid Dbgm shows Q_m, and Q_dbcolvisio reads which
 * columns this user wants for this form from SysDbColVisible. A refresh rereads Q_m and then the
 * visibility rows. The record count goes to the status bar when the data opens or is filtered, and
 * back to zero when the form closes. Q_mAfterOpen and Q_mFilterRecord are virtual, and the lambdas
 * wired here call them, so subclass overrides receive these events.
 */
#include "client/screens/approval/TF_browbasic.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/ClientFonts.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/screens/actions/DataSetActions.h"
#include "client/screens/fieldpanel/Tf_colvisible.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QHeaderView>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelu::client {

using kelu::data::DataSet;

TF_browbasic::TF_browbasic(QWidget* parent) : Tf_basic(parent) {
    setObjectName("F_browbasic");

    Q_m = new TWkADOQuery(this);
    Q_m->setObjectName("Q_m");
    ds_m = new kelu::data::DataSource(Q_m, this);
    ds_m->setObjectName("ds_m");
    Q_dbcolvisio = new TWkADOQuery(this);
    Q_dbcolvisio->setObjectName("Q_dbcolvisio");
    // The parameters are filled in at each load from the object name and the current user code.
    Q_dbcolvisio->setCommandText(QStringLiteral(
        "select * from SysDbColVisible where formname=:formname and usercode=:usercode"));
    // Without the system data module, neither query has a connection and LoadColumnVisibility
    // returns at once.
    if (TSysDataModule* dm = SysDataModule())
        for (TWkADOQuery* q : {Q_m, Q_dbcolvisio})
            q->setConnection(dm->SysConnect);
    // The destructor clears this callback, because Q_m, a child, outlives the destructor body.
    Q_m->afterOpen = [this](DataSet&) { Q_mAfterOpen(); };
    FollowRecordCount(Q_m, this);
    // A filter change shows the filtered record count, through Q_mFilterRecord.
    connect(Q_m, &DataSet::layoutReset, this, kelu::guardedSlot([this] {
                if (Q_m->active() && Q_m->filtered()) Q_mFilterRecord();
            }));

    ToolRow row(this, QSize(58, 40));
    ToolBar1 = row.frame();
    ToolBar1->setFont(MingFont(17));
    Tbfirst = row.add("Tbfirst", QStringLiteral("首筆"), QStringLiteral("第一筆記錄"), "first");
    Tbprior = row.add("Tbprior", QStringLiteral("上筆"), QStringLiteral("上一筆記錄"), "prior");
    Tbnext = row.add("Tbnext", QStringLiteral("下筆"), QStringLiteral("下一筆記錄"), "next");
    tblast = row.add("tblast", QStringLiteral("末筆"), QStringLiteral("最後一筆記錄"), "last");
    Tbrefresh = row.add("Tbrefresh", QStringLiteral("刷新"), QString(), "refresh");
    ebexec = row.add("ebexec", QStringLiteral(" 制  表 "), QString(), "report");
    tbprint = row.add("tbprint", QStringLiteral("報 表"), QStringLiteral("報表管理"), "print");
    tbexit = row.add("tbexit", QStringLiteral(" 退 出 "), QStringLiteral("退出當前窗體"), "exit");
    row.layout()->addStretch(1);

    ConnectNavigation(Tbfirst, Tbprior, Tbnext, tblast, Q_m);
    connect(Tbrefresh, &QToolButton::clicked, this,
            kelu::guardedSlot([this] { TbrefreshClick(); }));
    connect(tbprint, &QToolButton::clicked, this, kelu::guardedSlot([this] { tbprintClick(); }));
    connect(tbexit, &QToolButton::clicked, this, kelu::guardedSlot([this] { tbexitClick(); }));

    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    Dbgm = new TWkdbgrid(Panel2);
    Dbgm->setObjectName("Dbgm");
    Dbgm->setDataSource(ds_m);
    Dbgm->setReadOnly(true);
    Dbgm->SetReadOnlyColor(kelu::clInfoBk);
    Dbgm->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette info = Dbgm->palette();
    info.setColor(QPalette::Base, kelu::clInfoBk);
    Dbgm->setPalette(info);
    Dbgm->horizontalHeader()->setStyleSheet("QHeaderView::section { color:#ff0000; }");
    auto* panelLayout = new QVBoxLayout(Panel2);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(Dbgm);

    Popup = new QMenu(this);
    Popup->setObjectName("Popup");
    N1 = AddSharedItem(Popup, this, "N1", "acFind", QStringLiteral("查找記錄"));
    N2 = AddSharedItem(Popup, this, "N2", "acFielter", QStringLiteral("過濾數據"));
    N3 = AddSharedItem(Popup, this, "N3", "print", QStringLiteral("列印"));
    N6 = AddSharedItem(Popup, this, "N6", "showimageaction", QStringLiteral("圖片顯示"));
    setcol = new QAction(QStringLiteral("顯示列屬性設定"), this);
    setcol->setObjectName("setcol");
    // Ctrl+S opens the column settings only while the grid has the focus, because the action is
    // added to Dbgm.
    setcol->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    setcol->setShortcutContext(Qt::WidgetShortcut);
    Dbgm->addAction(setcol);
    connect(setcol, &QAction::triggered, this, kelu::guardedSlot([this] { setcolClick(); }));
    Popup->addAction(setcol);
    N4 = AddSharedItem(Popup, this, "N4", "showDetailData", QStringLiteral("顯示明細數據"));
    Dbgm->setPopupMenu(Popup);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel2, 1);
}

TF_browbasic::~TF_browbasic() {
    Q_m->afterOpen = nullptr;
}

// Delegates to FindColumnIndex, so a field with no column gives -1.
int TF_browbasic::ColumnIndexOf(const QTableView* grid, const QString& fieldName) {
    return FindColumnIndex(grid, fieldName);
}

// Loads the rows before showing them; callers whose rows are still arriving can run the two halves
// separately.
void TF_browbasic::ApplyColumnVisibility() {
    LoadColumnVisibility();
    ShowColumnVisibility();
}

void TF_browbasic::LoadColumnVisibility() {
    DataSet& q = *Q_dbcolvisio;
    // Closed first, so rows read for another form or user are never applied. With no connection
    // the query stays closed.
    q.close();
    if (!q.connection()) return;
    q.setParamValue("formname", objectName());
    q.setParamValue("usercode", CurrentUserCode());
    try {
        // A failed open leaves the query closed.
        q.open();
    } catch (const std::exception&) {
        // no visibility rows: the columns keep their state
    }
}

void TF_browbasic::ShowColumnVisibility() {
    kelu::client::ShowColumnVisibility(Dbgm, ColumnVisibilityRows(*Q_dbcolvisio));
}

// Visibility is reread after every refresh, so rows changed in SysDbColVisible since the last read
// are applied.
void TF_browbasic::TbrefreshClick() {
    Trefrishaction::Refresh(*Q_m);
    ApplyColumnVisibility();
}

void TF_browbasic::tbprintClick() {
    OpenReport(nullptr, Q_m, windowTitle());
}

void TF_browbasic::setcolClick() {
    ShowColumnSettings(Dbgm, Q_m, objectName());
}

void TF_browbasic::tbexitClick() {
    close();
}

void TF_browbasic::Q_mAfterOpen() {
    // The rows read so far: the rest arrive while the screen is idle.
    ShowRecordCountOf(this, Q_m->fetchedCount());
}

void TF_browbasic::Q_mFilterRecord() {
    // After a filter the count is recordCount, the rows the filter lets through.
    ShowRecordCountOf(this, Q_m->recordCount());
}

void TF_browbasic::FormClose() {
    // The base close runs first, then the status bar count is reset to zero.
    Tf_basic::FormClose();
    ShowRecordCountInStatus(0);
}

} // namespace kelu::client
