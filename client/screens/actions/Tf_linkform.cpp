/*
 * A read-only dialog listing the detail rows of a master dataset's current record. ShowDetailOf
 * gives Q_d the master's connection and links it to the master through ds_m, so the statement's
 * parameters come from the master's current record. It then runs the master's LinkSql, and the
 * grid shows Q_d through DataSource. FormShow applies the captions stored under "f_linkform", and
 * FieldDefine opens the caption editor hook when one is registered.
 */
#include "client/screens/actions/Tf_linkform.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/mainwindow/ClientHooks.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelu::client {

Tf_linkform::Tf_linkform(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("f_linkform");
    setWindowTitle(QStringLiteral("Show Detail Data"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(714, 359);

    Q_d = new TWkADOQuery(this);
    Q_d->setObjectName("Q_d");
    Q_d->setTableName(QStringLiteral("q_d"));
    Q_d->setIsNotDef(false);
    Q_d->setReadOnly(true);
    Q_d->setDateTimeMaster(QStringLiteral("yyyy/mm/dd hh:mm:ss"));
    Q_d->setDateMaster(QStringLiteral("yyyy/mm/dd"));
    Q_d->setTimeMaster(QStringLiteral("hh:mm:ss"));
    DataSource = new kelu::data::DataSource(Q_d, this);
    DataSource->setObjectName("DataSource");
    ds_m = new kelu::data::DataSource(this);
    ds_m->setObjectName("ds_m");

    Wkdbgrid = new TWkdbgrid(this);
    Wkdbgrid->setObjectName("Wkdbgrid");
    Wkdbgrid->setReadOnly(true);
    Wkdbgrid->SetReadOnlyColor(kelu::clMoneyGreen);
    Wkdbgrid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    QPalette palette = Wkdbgrid->palette();
    palette.setColor(QPalette::Base, kelu::clMoneyGreen);
    Wkdbgrid->setPalette(palette);
    QFont title = Wkdbgrid->horizontalHeader()->font();
    title.setPixelSize(16);
    Wkdbgrid->horizontalHeader()->setFont(title);
    Wkdbgrid->horizontalHeader()->setStyleSheet(QStringLiteral("QHeaderView { color: red; }"));
    Wkdbgrid->setMinimumHeight(317);
    Wkdbgrid->setDataSource(DataSource);

    BitBtn2 = new QPushButton(QStringLiteral("CANCEL"), this);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn1 = new QPushButton(QStringLiteral("FieldDefine"), this);
    BitBtn1->setObjectName("BitBtn1");
    // The caption editor comes with its own part of the program.
    BitBtn1->setEnabled(bool(clientHooks().editFieldCaptions));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Wkdbgrid, 1);
    layout->addLayout(buttons);

    connect(BitBtn1, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn2Click(); }));
    BitBtn2->setFocus();
}

Tf_linkform::~Tf_linkform() {
    // Drops the link to ds_m, and so to the master, before the children are destroyed.
    Q_d->setDataSource(nullptr);
}

void Tf_linkform::ShowDetailOf(TWkADOQuery& master) {
    // Closed first, so the connection, master link and statement change only on a closed query.
    Q_d->close();
    Q_d->setConnection(master.connection());
    // ds_m keeps a pointer to master, so the master must outlive this link, which the destructor
    // drops.
    ds_m->setDataSet(&master);
    Q_d->setDataSource(ds_m);
    Q_d->setCommandText(master.LinkSql());
    Q_d->setFontName(QStringLiteral("d") + master.FontName());
    try {
        // Any exception is swallowed and Q_d stays closed, so the grid shows no rows.
        Q_d->open();
    } catch (...) {
        // A detail statement that does not run shows no rows.
    }
}

void Tf_linkform::FormShow() {
    // Captions are applied only once ShowDetailOf has given Q_d a connection.
    if (Q_d->connection()) ApplyCaptions(QStringLiteral("f_linkform"), *Q_d->connection());
    BitBtn2->setFocus();
}

void Tf_linkform::BitBtn1Click() {
    // The editor is given only an open dataset.
    if (clientHooks().editFieldCaptions && Q_d->active())
        clientHooks().editFieldCaptions(*Q_d, false);
}

void Tf_linkform::BitBtn2Click() {
    reject();
}

} // namespace kelu::client
