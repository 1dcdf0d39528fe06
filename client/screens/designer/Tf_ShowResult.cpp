/*
 * Shows and edits the SysCustForm rows of one form and parent in a grid bound through a data
 * source, with a toolbar acting as the record navigator. The caller sets the connection and both
 * names with the Set methods; FormShow then binds them as query parameters and opens the dataset.
 * Each post or delete is sent to the table by updateBatch from the dataset's after-hooks. Until
 * the query is open, the navigator buttons do nothing.
 */
#include "client/screens/designer/Tf_ShowResult.h"

#include "client/foundation/grid/TWkdbgrid.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolBar>
#include <QVBoxLayout>
#include <iterator>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSet;

namespace {

// Maps a column name to the display label FormShow gives it; a name missing from the result is
// skipped.
struct Title {
    const char* field;
    const char* title;
};
// Display labels for the columns of the result, applied by name in FormShow.
const Title kTitles[] = {
    {"ControlName", "控件名稱"}, {"ctLeft", "左坐標"},      {"cttop", "頂點坐標"},
    {"ctWidth", "寬度"},         {"ctHeight", "高度"},      {"Password", "密碼字符"},
    {"Color", "控件顏色"},       {"FontColor", "字體顏色"},
};

// The record navigator's buttons. Plain functions, not member-function
// pointers: GCC's sanitizer build misreads a call through one in a slot.
const struct {
    // The object name given to the toolbar action.
    const char* name;
    // The button caption.
    const char* text;
    // The DataSet call the button makes.
    void (*step)(DataSet&);
} NavigatorSteps[] = {
    {"nbFirst", "|<", [](DataSet& d) { d.first(); }},
    {"nbPrior", "<", [](DataSet& d) { d.prior(); }},
    {"nbNext", ">", [](DataSet& d) { d.next(); }},
    {"nbLast", ">|", [](DataSet& d) { d.last(); }},
    {"nbInsert", "+", [](DataSet& d) { d.insert(); }},
    {"nbDelete", "-", [](DataSet& d) { d.deleteRecord(); }},
    {"nbEdit", "^", [](DataSet& d) { d.edit(); }},
    {"nbPost", "v", [](DataSet& d) { d.post(); }},
    {"nbCancel", "x", [](DataSet& d) { d.cancel(); }},
    {"nbRefresh", "@", [](DataSet& d) { d.requery(); }},
};

} // namespace

Tf_ShowResult::Tf_ShowResult(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("f_ShowResult");
    setWindowTitle("Show Design Result");
    resize(640, 400);
    Q_showresult = new DataSet(this);
    Q_showresult->setObjectName("Q_showresult");
    // The two named parameters are bound in FormShow from formName_ and parentName_.
    Q_showresult->setCommandText(
        "Select * From SysCustForm Where formname=:formname and parentname=:parentname");
    ds_showresult = new kelu::data::DataSource(this);
    ds_showresult->setObjectName("ds_showresult");
    ds_showresult->setDataSet(Q_showresult);
    dbgd_showresult = new TWkdbgrid(this);
    dbgd_showresult->setObjectName("dbgd_showresult");
    dbgd_showresult->setDataSource(ds_showresult);
    dbgd_showresult->setStyleSheet(
        "QTableView { background-color: #C0C0C0; } "
        "QHeaderView::section { background-color: #C0DCC0; color: red; }");
    auto* demo = new QLabel("Demo:ControlName=ConStyle+FieldName", this);
    demo->setStyleSheet("color: red;");
    BitBtn1 = new QPushButton("CANCEL", this);
    BitBtn1->setObjectName("BitBtn1");
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);

    // One action is added per NavigatorSteps entry, in table order.
    DBNavigator1 = new QToolBar(this);
    DBNavigator1->setObjectName("DBNavigator1");
    // Each slot captures its row's index.
    for (std::size_t i = 0; i < std::size(NavigatorSteps); ++i)
        DBNavigator1
            ->addAction(QLatin1String(NavigatorSteps[i].text), kelu::guardedSlot([this, i] {
                            // Before FormShow opens the query, or when the open failed or there is
                            // no connection, the dataset is inactive and the button does nothing.
                            if (Q_showresult->active()) NavigatorSteps[i].step(*Q_showresult);
                        }))
            ->setObjectName(QLatin1String(NavigatorSteps[i].name));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBNavigator1);
    layout->addWidget(dbgd_showresult, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(demo);
    bottom->addStretch();
    bottom->addWidget(BitBtn1);
    layout->addLayout(bottom);

    // Every change goes to the table at once.
    auto write = [](DataSet& ds) { ds.updateBatch(); };
    // Only a post or a delete triggers a write; a record put in edit or insert and then cancelled
    // never reaches the table.
    Q_showresult->afterPost = write;
    Q_showresult->afterDelete = write;
}

// Qt deletes children in creation order, so the dataset and the data source go before the grid.
// Unbinding the grid first stops it from reaching a destroyed source.
Tf_ShowResult::~Tf_ShowResult() {
    dbgd_showresult->setDataSource(nullptr);
}

void Tf_ShowResult::FormShow() {
    // connection_ is a QPointer, so a deleted connection also reads as null here and the grid
    // stays empty.
    if (!connection_) return;
    try {
        // Closing first makes a repeated show run the query again with the current names.
        Q_showresult->close();
        Q_showresult->setConnection(connection_);
        Q_showresult->setParamValue("formname", formName_);
        Q_showresult->setParamValue("parentname", parentName_);
        Q_showresult->open();
        // These columns equal the bound parameters on every row, so they are hidden.
        for (const char* hidden : {"FormName", "ParentName"})
            if (auto* f = Q_showresult->findField(QLatin1String(hidden))) f->setVisible(false);
        for (const Title& t : kTitles)
            if (auto* f = Q_showresult->findField(QLatin1String(t.field)))
                f->setDisplayLabel(QString::fromUtf8(t.title));
    } catch (const DataError&) {
        // The grid stays empty.
    }
}

} // namespace kelu::client
