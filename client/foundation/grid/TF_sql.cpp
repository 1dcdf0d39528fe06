/*
 * Builds a lookup dialog that runs a SQL statement in its own query q_tmp, shows the rows in a
 * grid, and offers a second tab that shows the statement. The caller sets the connection, an
 * optional master source, the SQL text and parameter values; FormShow applies them in that order
 * and opens the query, and a statement that fails to open leaves an empty grid. Each scroll of
 * q_tmp copies the chosen field's value into the search edit. Enter in that edit sorts by the
 * field, locates the first partial, case-insensitive match, selects its row and accepts. After
 * accept, the caller reads selectedRows; SetMultiSelect switches between a single row and an
 * extended selection.
 */
#include "client/foundation/grid/TF_sql.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabBar>
#include <QVBoxLayout>
#include <algorithm>
#include <functional>

namespace kelu::client {

using kelu::data::DataError;
using kelu::data::DataSource;

TF_sql::TF_sql(QWidget* owner) : Tf_CompBasic(owner) {
    setObjectName("F_sql");
    setWindowTitle(QStringLiteral("數據瀏覽器"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    q_tmp = new TWkADOQuery(this);
    q_tmp->setObjectName("q_tmp");
    // DataSource1 binds q_tmp to the grid.
    DataSource1 = new DataSource(q_tmp, this);
    DataSource1->setObjectName("DataSource1");

    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Label1 = new QLabel(QStringLiteral("查詢字段："), Panel1);
    Label1->setObjectName("Label1");
    CbField = new QComboBox(Panel1);
    CbField->setObjectName("CbField");
    Label2 = new QLabel(QStringLiteral("查詢數值："), Panel1);
    Label2->setObjectName("Label2");
    EdData = new QLineEdit(Panel1);
    EdData->setObjectName("EdData");
    auto* search = new QHBoxLayout(Panel1);
    search->addWidget(Label1);
    search->addWidget(CbField, 1);
    search->addWidget(Label2);
    search->addWidget(EdData, 1);

    dbgrid1 = new TWkdbgrid(this);
    dbgrid1->setObjectName("dbgrid1");
    dbgrid1->setDataSource(DataSource1);
    dbgrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    memo = new QPlainTextEdit(this);
    memo->setObjectName("memo");
    memo->setReadOnly(true);
    // The statement view stays hidden until the second tab is chosen.
    memo->hide();

    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName("TabSet1");
    TabSet1->addTab(QStringLiteral("數據瀏覽"));
    TabSet1->addTab(QStringLiteral("查看Sql"));
    TabSet1->setShape(QTabBar::RoundedSouth);

    Button2 = new QPushButton(QStringLiteral("確定"), this);
    Button2->setObjectName("Button2");
    BitBtn1 = new QPushButton(QStringLiteral("退出"), this);
    BitBtn1->setObjectName("BitBtn1");
    replace = new QPushButton(QStringLiteral("replace"), this);
    replace->setObjectName("replace");
    replace->setEnabled(false);
    for (QPushButton* b : {Button2, BitBtn1, replace})
        b->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(TabSet1);
    buttons->addStretch();
    buttons->addWidget(replace);
    buttons->addWidget(Button2);
    buttons->addWidget(BitBtn1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Panel1);
    layout->addWidget(dbgrid1, 1);
    layout->addWidget(memo, 1);
    layout->addLayout(buttons);

    connect(Button2, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_sql::Button2Click, this)));
    connect(BitBtn1, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_sql::BitBtn1Click, this)));
    connect(TabSet1, &QTabBar::currentChanged, this,
            guardedSlot(std::bind_front(&TF_sql::TabSet1Change, this)));
    // Runs after each scroll of q_tmp; the destructor clears it again.
    q_tmp->afterScroll = [this](kelu::data::DataSet&) { q_tmpAfterScroll(); };
    EdData->installEventFilter(this);
    dbgrid1->installEventFilter(this);
    // The dialog starts in single-row, read-only mode.
    SetMultiSelect(false);
    setFocusProxy(dbgrid1);
}

TF_sql::~TF_sql() {
    // q_tmp is a child that is destroyed after this body runs; clearing the callback stops a
    // scroll during that teardown from calling into a dialog whose widgets are going away.
    q_tmp->afterScroll = nullptr;
}

void TF_sql::SetConnection(kelu::data::Connection* connection) {
    connection_ = connection;
}

void TF_sql::SetMasterSource(DataSource* source) {
    master_ = source;
    if (!source) return;
    // The font name is copied only when the master's dataset is a TWkADOQuery; the table name
    // comes from the master dataset's objectName.
    if (auto* q = qobject_cast<TWkADOQuery*>(source->dataSet())) q_tmp->setFontName(q->FontName());
    if (source->dataSet()) q_tmp->setTableName(source->dataSet()->objectName());
    q_tmp->setDataSource(source);
}

void TF_sql::SetSqlText(const QString& sql) {
    sql_ = sql;
}

void TF_sql::SetMultiSelect(bool on) {
    multiSelect_ = on;
    // Multi-select allows shift/ctrl extended selection and editing on the edit key; single-select
    // allows no editing at all.
    dbgrid1->setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                                 : QAbstractItemView::SingleSelection);
    dbgrid1->setEditTriggers(on ? QAbstractItemView::EditKeyPressed
                                : QAbstractItemView::NoEditTriggers);
}

void TF_sql::SetParamValue(const QString& name, const QVariant& value) {
    // Values are appended, not replaced; FormShow sets them in order, so a later value for the
    // same name wins.
    paramValues_.append({name, value});
}

QList<int> TF_sql::selectedRows() const {
    QList<int> rows;
    // With SelectRows, each selected row is fully selected and so is reported; the rows come out
    // sorted ascending whatever the click order.
    for (const QModelIndex& i : dbgrid1->selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TF_sql::FormShow() {
    // The connection and master are applied again and the query is closed on every show, so each
    // show reruns the statement with the current settings.
    q_tmp->setConnection(connection_);
    if (master_) q_tmp->setDataSource(master_);
    q_tmp->close();
    q_tmp->setCommandText(sql_);
    for (const auto& [name, value] : paramValues_)
        if (auto* p = q_tmp->findParam(name)) p->value = value;
    try {
        q_tmp->open();
    } catch (const DataError&) {
        // A lookup that cannot run shows no rows.
    }
    memo->setPlainText(
        QStringList{"SqlId:", QString::number(SqlId()), "Sql:", q_tmp->commandText()}.join('\n'));
    CbField->clear();
    // The field combo is filled only when the open succeeded; otherwise it stays empty and the
    // search does nothing.
    if (q_tmp->active()) {
        for (int i = 0; i < q_tmp->fieldCount(); ++i)
            CbField->addItem(q_tmp->field(i)->displayLabel());
        if (CbField->count() > 0) CbField->setCurrentIndex(0);
    }
    dbgrid1->setFocus();
}

void TF_sql::q_tmpAfterScroll() {
    const int index = CbField->currentIndex();
    // Guards against an empty combo and an index past the query's fields.
    if (CbField->count() == 0 || index < 0 || index >= q_tmp->fieldCount()) return;
    EdData->setText(q_tmp->field(index)->asString());
}

void TF_sql::EdDataEnter() {
    const int index = CbField->currentIndex();
    if (q_tmp->active() && index >= 0 && index < q_tmp->fieldCount()) {
        const QString name = q_tmp->field(index)->fieldName();
        // Sorting first makes the located record the first match in that field's order.
        q_tmp->setSort(name);
        if (q_tmp->locate(name, EdData->text().trimmed(),
                          kelu::data::LocateCaseInsensitive | kelu::data::LocatePartialKey)) {
            dbgrid1->setFocus();
            // The located record is the one picked.
            const QModelIndex row = dbgrid1->model()->index(q_tmp->currentPosition(), 0);
            dbgrid1->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect |
                                                       QItemSelectionModel::Rows);
        }
    }
    // Accepts whether or not a record was found; with no match, the earlier selection stands.
    accept();
}

void TF_sql::Button2Click() {
    accept();
}

void TF_sql::BitBtn1Click() {
    reject();
}

void TF_sql::TabSet1Change(int index) {
    // Tab 0 shows the search panel and the grid; tab 1 shows the statement.
    const bool browse = index == 0;
    Panel1->setVisible(browse);
    dbgrid1->setVisible(browse);
    memo->setVisible(!browse);
}

bool TF_sql::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            if (watched == EdData) {
                // Enter in the edit runs the search, which also accepts; the key is consumed
                // either way.
                kelu::guarded([this] { EdDataEnter(); });
                return true;
            }
            if (watched == dbgrid1) {
                // Enter in the grid accepts with the current selection and is consumed, so the
                // grid does not handle it itself.
                accept();
                return true;
            }
        }
    }
    return Tf_CompBasic::eventFilter(watched, event);
}

} // namespace kelu::client
