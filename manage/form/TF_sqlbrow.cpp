/*
 * A modal picker over the sql table: q_sql is opened read-only in the constructor and shown
 * through a DataSetModel in a grid that selects whole rows. Selecting a row moves q_sql's current
 * row, so after an accepted close the caller reads the chosen text's fields straight from q_sql,
 * as Tf_form does for the id.
 */
#include "manage/form/TF_sqlbrow.h"

#include "manage/ManageSupport.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/gui/Application.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

namespace kelu::manage {

TF_sqlbrow::TF_sqlbrow(QWidget* parent)
    : QDialog(parent),
      q_sql(MakePlainQuery(this, "q_sql", QStringLiteral("select * from sql order by id"))),
      model(new kelu::data::DataSetModel(this)), DBGrid1(new QTableView(this)),
      BitBtn1(new QPushButton(QStringLiteral("退出"), this)),
      BitBtn2(new QPushButton(QStringLiteral("確定"), this)) {
    setObjectName("F_sqlbrow");
    setWindowTitle(QStringLiteral("SQL語句瀏覽器"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    // Nothing is written from here; the grid also takes no edits and selects one whole row at a
    // time.
    q_sql->setReadOnly(true);
    LabelFields(*q_sql, {{"id", "SQL編號"}, {"sql", "SQL語句"}});
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setStretchLastSection(true);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2->setObjectName("BitBtn2");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addLayout(buttons);
    resize(640, 420);

    q_sql->open();
    model->setDataSet(q_sql);
    DBGrid1->setModel(model);
    ShowOnOneLine(DBGrid1, "sql");
    // The view's current row is the list's current row.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guardedSlot([this](const QModelIndex& current) {
                // An invalid index, as when the selection is cleared, leaves the current row where
                // it is.
                if (current.isValid()) model->setCurrentRow(current.row());
            }));
    // 確定 and a double-click accept, while 退出 rejects; the caller checks for Accepted before it
    // reads q_sql.
    connect(BitBtn2, &QPushButton::clicked, this, [this] { done(QDialog::Accepted); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    connect(DBGrid1, &QTableView::doubleClicked, this, [this] { done(QDialog::Accepted); });
}

} // namespace kelu::manage
