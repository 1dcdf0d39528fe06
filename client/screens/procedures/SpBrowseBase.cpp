/*
 * A browse screen built around one query: Q_m feeds the read-only grid Dbgm through Ds_m, a tool
 * row offers refresh and exit, and a label under the grid shows the row count. Refresh closes and
 * reopens Q_m, then updates the label whether or not the reopen succeeded.
 */
#include "client/screens/procedures/SpBrowseBase.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"

#include <QLabel>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelu::client {

SpBrowseBase::SpBrowseBase(QWidget* parent) : QWidget(parent) {
    // The screen deletes itself when closed, so the close() that tbexit triggers also frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    ToolBar1 = new QToolBar(this);
    ToolBar1->setObjectName("ToolBar1");
    ToolBar1->setToolButtonStyle(Qt::ToolButtonTextOnly);
    auto button = [this](const char* name, const QString& text) {
        auto* b = new QToolButton(ToolBar1);
        b->setObjectName(QLatin1String(name));
        b->setText(text);
        ToolBar1->addWidget(b);
        return b;
    };
    Tbrefresh = button("Tbrefresh", QStringLiteral("刷新"));
    tbexit = button("tbexit", QStringLiteral("退出"));
    Panel2 = new QWidget(this);
    Panel2->setObjectName("Panel2");
    panel2Layout = new QVBoxLayout(Panel2);
    panel2Layout->setContentsMargins(0, 0, 0, 0);
    Q_m = new TWkADOQuery(this);
    Q_m->setObjectName("Q_m");
    Ds_m = new kelu::data::DataSource(this);
    Ds_m->setDataSet(Q_m);
    Dbgm = new TWkdbgrid(Panel2);
    Dbgm->setObjectName("Dbgm");
    Dbgm->setReadOnly(true);
    Dbgm->setDataSource(Ds_m);
    recordCount = new QLabel(this);
    recordCount->setObjectName("recordCount");

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(ToolBar1);
    layout->addWidget(Panel2, 1);
    layout->addWidget(recordCount);
    connect(Tbrefresh, &QToolButton::clicked, this, kelu::guardedSlot([this] { RefreshResult(); }));
    connect(tbexit, &QToolButton::clicked, this, &QWidget::close);
}

SpBrowseBase::~SpBrowseBase() {
    // The grid is detached from Ds_m before the child objects are torn down, so it holds no link
    // to the source while they go.
    Dbgm->setDataSource(nullptr);
}

void SpBrowseBase::RefreshResult() {
    Q_m->disableControls();
    try {
        Q_m->close();
        Q_m->open();
    } catch (...) {
        Q_m->enableControls();
        ShowRecordCount();
        throw;
    }
    Q_m->enableControls();
    ShowRecordCount();
}

void SpBrowseBase::ShowRecordCount() {
    // An inactive query counts as 0 records, as after a close whose reopen threw.
    recordCount->setText(QString::number(Q_m->active() ? Q_m->recordCount() : 0));
}

} // namespace kelu::client
