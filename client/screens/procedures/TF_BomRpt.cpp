/*
 * The bill-of-materials screen: the user picks a parent item in DfpItem, execute runs PrGetChItem
 * for it and the inherited result grid is then reread; refresh only rereads, exit closes. Inputs
 * and buttons share the top strip Panel1 from Tf_calcbasic, whose Q_show supplies the grid.
 */
#include "client/screens/procedures/TF_BomRpt.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/fieldpanel/TDsFieldpanel.h"
#include "client/screens/procedures/ProcedureCall.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>

namespace kelu::client {

TF_BomRpt::TF_BomRpt(QWidget* parent) : Tf_calcbasic(parent) {
    setObjectName("F_BomRpt");
    setWindowTitle(QStringLiteral("BOM報表"));
    BitExcu = MakePanelButton(Panel1, "BitExcu", QStringLiteral("執行"));
    BitBtn3 = MakePanelButton(Panel1, "BitBtn3", QStringLiteral("刷新"));
    BitPrint = MakePanelButton(Panel1, "BitPrint", QStringLiteral("列印"));
    BitBtn1 = MakePanelButton(Panel1, "BitBtn1", QStringLiteral("退出"));
    DfpItem = new TDsFieldpanel(Panel1);
    DfpItem->setObjectName("DfpItem");
    DfpItem->setKeyField("cprn_code");
    DfpItem->setLabCap(QStringLiteral("父件編號："));
    DfpItem->SetSqlText("select * from bom");
    DfpItem->setDataType(kelu::data::FieldType::Unknown);
    // The panel places its parts itself; the row gives it room for them.
    DfpItem->setFixedSize(230, 30);
    auto* row = new QHBoxLayout(Panel1);
    row->setContentsMargins(8, 4, 8, 4);
    // Buttons sit left to right as execute, refresh, print, exit, then the item panel after a 12
    // px gap; the final stretch keeps them all packed to the left.
    for (QPushButton* b : {BitExcu, BitBtn3, BitPrint, BitBtn1})
        row->addWidget(b);
    row->addSpacing(12);
    row->addWidget(DfpItem);
    row->addStretch();
    Db_show->setReadOnly(true);

    connect(BitExcu, &QPushButton::clicked, this, guardedSlot([this] { BitExcuClick(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guardedSlot([this] { BitBtn3Click(); }));
    connect(BitPrint, &QPushButton::clicked, this, guardedSlot([this] { BitPrintClick(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
}

void TF_BomRpt::BitExcuClick() {
    const std::optional<QString> item = DfpItem->CheckedKey();
    // When the panel yields no key nothing runs and the grid is left as it was.
    if (!item) return;
    // The procedure's returned value is dropped; its effect is read back through the reread of
    // Q_show that follows.
    RunStoredProcedure("PrGetChItem", {{"item_code", *item}});
    ReopenShow();
}

void TF_BomRpt::BitBtn3Click() {
    ReopenShow();
}

void TF_BomRpt::BitPrintClick() {}

void TF_BomRpt::BitBtn1Click() {
    close();
}

} // namespace kelu::client
