/*
 * Edits the Sysfont rows that caption a stored procedure's parameters. SetProc binds the
 * procedure, takes its connection and opens q_field keyed by the procedure's FontName and object
 * name, adding one row per parameter when none exist. Edits stay in q_field's batch until REPLACE
 * posts any pending edit and writes the batch; each post stamps the key columns and drops the
 * cached captions. The tab bar switches between the grid and a hidden SQL box.
 */
#include "client/screens/storedprocedure/TF_sppar.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"

#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>

namespace kelu::client {

using kelu::data::DataSet;

namespace {

// Display labels for the grid's columns; a column the query does not hold is left alone.
struct Column {
    const char* field;
    const char* title;
};
const Column kColumns[] = {{"formname", "窗體名稱"}, {"fieldname", "字段名稱"},
                           {"fieldcaption", "標識"}, {"readonly", "只讀否"},
                           {"visible", "可視否"},    {"EditMask", "編輯掩碼"}};

} // namespace

TF_sppar::TF_sppar(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("F_sppar");
    setWindowTitle(QStringLiteral("存儲過程參數定義"));
    resize(506, 327);
    q_field = new DataSet(this);
    q_field->setObjectName("q_field");
    q_field->setCommandText(
        "select * from Sysfont  where formname=:formname and tablename=:tablename");
    q_field->setUpdateTable("Sysfont");
    // Every post writes the keys, so rows typed into the grid belong to the current procedure.
    q_field->beforePost = [this](DataSet&) { q_fieldBeforePost(); };
    // Cached captions are forgotten after each post so later reads get the new text.
    q_field->afterPost = [](DataSet&) { ForgetCaptions(); };
    ds_field = new kelu::data::DataSource(this);
    ds_field->setObjectName("ds_field");
    ds_field->setDataSet(q_field);
    DBGrid1 = new TWkdbgrid(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setDataSource(ds_field);
    // The two yes/no columns offer only Y and N; the panel treats a readonly of "Y" as read-only.
    for (const char* yesNo : {"readonly", "visible"})
        DBGrid1->SetPickList(QLatin1String(yesNo), {"Y", "N"});
    DBGrid1->setStyleSheet("QTableView { background-color: #FFFFE1; } "
                           "QHeaderView::section { color: #800000; }");
    MmSql = new QPlainTextEdit(this);
    MmSql->setObjectName("MmSql");
    MmSql->setStyleSheet("background-color: #FFFFE1;");
    // The SQL box starts hidden, matching the first tab.
    MmSql->hide();
    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName("TabSet1");
    TabSet1->addTab(QStringLiteral("數據瀏覽"));
    TabSet1->addTab(QStringLiteral("查看Sql"));
    BitBtn1 = new QPushButton("REPLACE", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton(QStringLiteral("關閉"), this);
    BitBtn2->setObjectName("BitBtn2");

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(MmSql, 1);
    layout->addWidget(TabSet1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(BitBtn1);
    bottom->addStretch();
    bottom->addWidget(BitBtn2);
    layout->addLayout(bottom);

    connect(TabSet1, &QTabBar::currentChanged, this,
            kelu::guardedSlot([this](int i) { TabSet1Change(i); }));
    connect(BitBtn1, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, kelu::guardedSlot([this] { BitBtn2Click(); }));
}

TF_sppar::~TF_sppar() {
    // The grid lets go of the data source before the dialog's children are deleted.
    DBGrid1->setDataSource(nullptr);
}

void TF_sppar::SetProc(TWkAdoStoredProc* proc) {
    proc_ = proc;
    // A null procedure leaves q_field without a connection, and LoadParamCaptions then does
    // nothing.
    q_field->setConnection(proc ? proc->connection() : nullptr);
    LoadParamCaptions();
}

void TF_sppar::LoadParamCaptions() {
    if (!proc_) return;
    // Closed first so the new key values take effect when it opens again.
    q_field->close();
    q_field->setParamValue("formname", proc_->FontName());
    q_field->setParamValue("tablename", proc_->objectName());
    q_field->open();
    for (const Column& c : kColumns)
        if (auto* f = q_field->findField(QLatin1String(c.field)))
            f->setDisplayLabel(QString::fromUtf8(c.title));
    if (auto* f = q_field->findField("tablename")) f->setVisible(false);
    if (auto* f = q_field->findField("SimpCap")) f->setVisible(false);
    if (auto* f = q_field->findField("VisibleWidth")) f->setVisible(false);
    // Existing rows are kept as they are; only an empty result gets new rows.
    if (!q_field->isEmpty()) return;
    // Every parameter, the return value at index 0 included, gets a row whose caption is its own
    // name, e.g. "@dept" and "@dept"; each post runs q_fieldBeforePost, which sets formname and
    // tablename.
    for (const kelu::data::Param& p : proc_->parameters()) {
        q_field->append();
        q_field->fieldByName("fieldname")->setValue(p.name);
        q_field->fieldByName("fieldcaption")->setValue(p.name);
        q_field->post();
    }
    // Back to the first row so the grid shows the top of the list.
    q_field->first();
}

void TF_sppar::q_fieldBeforePost() {
    if (!proc_) return;
    q_field->fieldByName("formname")->setValue(proc_->FontName());
    q_field->fieldByName("tablename")->setValue(proc_->objectName());
}

void TF_sppar::TabSet1Change(int index) {
    // Tab 0 shows the grid and tab 1 the SQL box; any other index hides both.
    DBGrid1->setVisible(index == 0);
    MmSql->setVisible(index == 1);
}

void TF_sppar::BitBtn1Click() {
    // An edit still open in the grid is posted first so it is part of the batch write.
    if (q_field->editing()) q_field->post();
    q_field->updateBatch();
}

void TF_sppar::BitBtn2Click() {
    reject();
}

} // namespace kelu::client
