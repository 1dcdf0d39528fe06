/*
 * Edits the Sysfont rows that hold the caption, width, read-only flag, visibility and edit mask
 * for each field of one form and table. OpenDefinition binds a TWkADOQuery and loads its rows into
 * q_field. When there are none, it seeds one row per dataset field; each post stamps the form and
 * table names and calls ForgetCaptions. The grid edits q_field through DataSetModel and
 * FieldGridDelegate, which allows only the width unless EnableFullEdit ran. Replace writes the
 * pending rows as one batch, and preview copies the row settings onto the bound dataset's fields.
 * The second tab shows the statement id and SQL.
 */
#include "client/screens/fields/Tf_field.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QTabBar>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace kelu::client {

using kelu::data::Connection;
using kelu::data::DataSet;
using kelu::data::Field;

namespace {

// The grid's columns in their order, with their titles.
struct Column {
    const char* name;
    const char* title;
};
// This order serves both as the select list in OpenDefinition and as the grid's column order; each
// title becomes that column's display label.
constexpr Column kColumns[] = {
    {"formname", "窗體名稱"},     {"tablename", "表單名稱"},    {"fieldname", "字段名稱"},
    {"fieldcaption", "繁體中文"}, {"VisibleWidth", "顯示寬度"}, {"SimpCap", "簡體中文"},
    {"readonly", "只讀否"},       {"visible", "可視否"},        {"EditMask", "編輯掩碼"}};

// Pixel cap on a column after it is sized to its contents.
constexpr int kMaxColumnWidth = 320;

// Edits only what the mode allows; the two flags pick "Y" or "N".
class FieldGridDelegate : public QStyledItemDelegate {
public:
    // The form is the QObject parent, so the delegate is deleted with it; the const_cast is there
    // only because a parent must be non-const.
    FieldGridDelegate(const Tf_field& form, kelu::data::DataSetModel& model)
        : QStyledItemDelegate(const_cast<Tf_field*>(&form)), form_(form), model_(model) {}

    // Returning nullptr leaves a cell read-only. Without full edit only VisibleWidth opens an
    // editor. The readonly and visible cells get a combo limited to "Y" and "N"; every other cell
    // gets the default editor.
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        const Field* f = model_.fieldAt(index.column());
        if (!f) return nullptr;
        const QString name = f->fieldName();
        if (!form_.fullEdit() && name.compare("VisibleWidth", Qt::CaseInsensitive) != 0)
            return nullptr;
        if (name.compare("readonly", Qt::CaseInsensitive) == 0 ||
            name.compare("visible", Qt::CaseInsensitive) == 0) {
            auto* box = new QComboBox(parent);
            box->addItems({"Y", "N"});
            return box;
        }
        return QStyledItemDelegate::createEditor(parent, option, index);
    }

private:
    const Tf_field& form_;
    kelu::data::DataSetModel& model_;
};

// " y " and "Y" count as yes; null, empty and "N" do not.
bool isYes(const QVariant& v) {
    return v.toString().trimmed().toUpper() == "Y";
}

// Runs a statement that may not give rows: opening it, else executing it.
void runSql(DataSet& q) {
    try {
        q.open();
    } catch (const kelu::data::DataError&) {
        q.connection()->execute(q.commandText(), q.parameters());
    }
}

} // namespace

Tf_field::Tf_field(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("f_field");
    setWindowTitle(QStringLiteral("字段定義器"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(640, 400);

    q_field = new DataSet(this);
    q_field->setObjectName("q_field");
    q_field->setUpdateTable("Sysfont");
    // Every posted row, whether seeded or typed in the grid, gets the bound form and table names,
    // so the user never enters them.
    q_field->beforePost = [this](DataSet& ds) {
        ds.fieldByName("formname")->setValue(formName_);
        ds.fieldByName("tablename")->setValue(tableName_);
    };
    q_field->afterPost = [](DataSet&) { ForgetCaptions(); };
    q_cap = new DataSet(this);
    q_cap->setObjectName("q_cap");
    // Looks up a field name's captions under any form or table; SeedFieldRows takes the first row
    // found.
    q_cap->setCommandText("select fieldname,fieldcaption\nfrom Sysfont\nwhere  "
                          "fieldname=:fieldname\ngroup by fieldname,fieldcaption");

    model_ = new kelu::data::DataSetModel(this);
    model_->setDataSet(q_field);
    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName("DBGrid1");
    DBGrid1->setModel(model_);
    DBGrid1->setItemDelegate(new FieldGridDelegate(*this, *model_));
    DBGrid1->verticalHeader()->setDefaultSectionSize(20);
    // The filter catches Ctrl+Delete before the grid handles it.
    DBGrid1->installEventFilter(this);
    QPalette info = DBGrid1->palette();
    info.setColor(QPalette::Base, clInfoBk);
    DBGrid1->setPalette(info);
    // Keeps the dataset's current record on the row that is current in the grid.
    connect(DBGrid1->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guardedSlot([this](const QModelIndex& current) {
                if (current.isValid()) model_->setCurrentRow(current.row());
            }));

    MmSql = new QPlainTextEdit(this);
    MmSql->setObjectName("MmSql");
    MmSql->setReadOnly(true);
    // Shown only on the second tab.
    MmSql->hide();
    TabSet1 = new QTabBar(this);
    TabSet1->setObjectName("TabSet1");
    TabSet1->setShape(QTabBar::RoundedSouth);
    TabSet1->addTab(QStringLiteral("字段編輯器"));
    TabSet1->addTab(QStringLiteral("Sql瀏覽器"));
    cbreadonly = new QCheckBox("ALL READONLY", this);
    cbreadonly->setObjectName("cbreadonly");
    cbvisible = new QCheckBox("ALL NOT VISIBLE", this);
    cbvisible->setObjectName("cbvisible");
    Button2 = new QPushButton("replace", this);
    Button2->setObjectName("Button2");
    BitBtn1 = new QPushButton(QStringLiteral("預覽"), this);
    BitBtn1->setObjectName("BitBtn1");
    Button1 = new QPushButton(QStringLiteral("關閉"), this);
    Button1->setObjectName("Button1");
    for (QPushButton* b : {Button2, BitBtn1, Button1})
        b->setAutoDefault(false);

    auto* boxes = new QHBoxLayout;
    boxes->addWidget(cbreadonly);
    boxes->addWidget(cbvisible);
    boxes->addStretch();
    boxes->addWidget(Button2);
    boxes->addWidget(BitBtn1);
    boxes->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1, 1);
    layout->addWidget(MmSql, 1);
    layout->addLayout(boxes);
    layout->addWidget(TabSet1);

    connect(TabSet1, &QTabBar::currentChanged, this,
            guardedSlot([this](int i) { TabSet1Change(i); }));
    // clicked passes the box's new state: ticking ALL READONLY writes "Y" into every row's
    // readonly, and unticking writes "N".
    connect(cbreadonly, &QCheckBox::clicked, this,
            guardedSlot([this](bool on) { SetFlagOnAllRows("readonly", on); }));
    connect(cbvisible, &QCheckBox::clicked, this,
            guardedSlot([this](bool on) { SetFlagOnAllRows("visible", on); }));
    connect(Button2, &QPushButton::clicked, this, guardedSlot([this] { Button2Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    connect(Button1, &QPushButton::clicked, this, guardedSlot([this] { Button1Click(); }));
}

Tf_field::~Tf_field() = default;

// Read by the delegate each time an editor opens and by Ctrl+Delete, so it may be called before or
// after OpenDefinition.
void Tf_field::EnableFullEdit() {
    fullEdit_ = true;
}

// Must run before the dialog shows, since FormShow applies captions only once a dataset is bound.
// The dataset's FontName serves as the form name.
void Tf_field::OpenDefinition(TWkADOQuery& dataSet) {
    dataSet_ = &dataSet;
    q_field->setConnection(dataSet.connection());
    q_cap->setConnection(dataSet.connection());
    formName_ = dataSet.FontName();
    tableName_ = dataSet.TableName();
    MmSql->setPlainText(
        QStringList{"SqlId:", dataSet.SqlId(), "Sql:", dataSet.commandText()}.join('\n'));
    // Closed before its statement and parameters change.
    q_field->close();
    QStringList names;
    for (const Column& c : kColumns)
        names << QLatin1String(c.name);
    q_field->setCommandText("select " + names.join(',') +
                            " from Sysfont where formname=:formname and tablename=:tablename");
    q_field->setParamValue("formname", formName_);
    q_field->setParamValue("tablename", tableName_);
    runSql(*q_field);
    // If the statement could not be opened, the grid stays empty and nothing is seeded.
    if (!q_field->active()) return;
    labelGridColumns();
    SeedFieldRows();
    // Refreshed after labelling and seeding, so that the grid's columns follow the new titles and
    // the hidden column.
    model_->refreshColumns();
    // Every column as wide as its longest text, so that field names show
    // whole; a long caption or mask stops at a width that keeps the grid
    // readable.
    DBGrid1->resizeColumnsToContents();
    // A column measured at 450 pixels is cut to 320; one at 80 stays 80.
    for (int c = 0; c < model_->columnCount(); ++c)
        DBGrid1->setColumnWidth(c, std::min(DBGrid1->columnWidth(c), kMaxColumnWidth));
}

void Tf_field::labelGridColumns() {
    for (const Column& c : kColumns)
        if (Field* f = q_field->findField(QLatin1String(c.name)))
            f->setDisplayLabel(QString::fromUtf8(c.title));
    // Every row shares the one table name, so that column is hidden while the form name stays
    // shown.
    if (Field* f = q_field->findField("tablename")) f->setVisible(false);
}

void Tf_field::SeedFieldRows() {
    // Seeds only a form and table with no Sysfont rows yet; an existing set is never extended with
    // new fields.
    if (!dataSet_ || !q_field->active() || !q_field->isEmpty()) return;
    for (int i = 0; i < dataSet_->fieldCount(); ++i) {
        const Field* source = dataSet_->field(i);
        // Each row gets the field's name and display width, plus a caption when any Sysfont row
        // for that field name has one. post fires beforePost, so the row also carries the form and
        // table names.
        q_field->append();
        q_field->fieldByName("fieldname")->setValue(source->fieldName());
        q_field->fieldByName("VisibleWidth")->setValue(source->displayWidth());
        q_cap->close();
        q_cap->setParamValue("fieldname", source->fieldName());
        runSql(*q_cap);
        if (q_cap->active() && !q_cap->isEmpty()) {
            q_cap->first();
            q_field->fieldByName("fieldcaption")->setValue(q_cap->fieldValue("fieldcaption"));
        }
        q_field->post();
    }
    // The grid starts on the first seeded row.
    q_field->first();
}

void Tf_field::FormShow() {
    // Captions apply only when OpenDefinition has bound a dataset with a connection.
    if (dataSet_ && dataSet_->connection())
        guarded([this] { ApplyCaptions(objectName(), *dataSet_->connection()); });
}

void Tf_field::FormKeyDown(QKeyEvent* event) {
    // Esc does not close the editor: pending rows would go without a word.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    // Other keys get the dialog's normal handling.
    QDialog::keyPressEvent(event);
}

bool Tf_field::eventFilter(QObject* watched, QEvent* event) {
    if (watched == DBGrid1 && event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Delete && (key->modifiers() & Qt::ControlModifier)) {
            // The key is consumed even when nothing is deleted: without full edit, on an empty
            // set, or when the user cancels the question.
            guarded([&] {
                if (!fullEdit_ || !q_field->active() || q_field->isEmpty()) return;
                if (MessageService::instance().askOkCancel(QStringLiteral("刪除記錄?")))
                    q_field->deleteRecord();
            });
            return true;
        }
    }
    return Tf_CompBasic::eventFilter(watched, event);
}

// Posts the row being edited, so that loops, the batch and the preview read its values.
void Tf_field::postPending() {
    if (q_field->editing()) q_field->post();
}

void Tf_field::SetFlagOnAllRows(const QString& name, bool ticked) {
    if (!q_field->active()) return;
    postPending();
    // Controls stay disabled while every row is rewritten. The Enable guard turns them back on
    // when the loop ends or a post throws, and the cursor is left past the last row.
    q_field->disableControls();
    struct Enable {
        DataSet& ds;
        ~Enable() { ds.enableControls(); }
    } enable{*q_field};
    for (q_field->first(); !q_field->eof(); q_field->next()) {
        q_field->edit();
        q_field->fieldByName(name)->setValue(ticked ? "Y" : "N");
        q_field->post();
    }
}

// Tab 0 shows the grid and its two check boxes; tab 1 shows only the SQL text.
void Tf_field::TabSet1Change(int index) {
    const bool grid = index == 0;
    cbreadonly->setVisible(grid);
    cbvisible->setVisible(grid);
    DBGrid1->setVisible(grid);
    MmSql->setVisible(!grid);
}

void Tf_field::Button2Click() {
    if (!q_field->active()) return;
    postPending();
    // The batch is one transaction: a failure writes none of the rows.
    q_field->updateBatch();
}

void Tf_field::BitBtn1Click() {
    if (!dataSet_ || !q_field->active()) return;
    postPending();
    // Column indexes are looked up once by name and then used for every row.
    const int rows = q_field->fetchedCount();
    const auto column = [this](const char* name) { return q_field->fieldByName(name)->index(); };
    const int name = column("fieldname"), readOnly = column("readonly"),
              caption = column("fieldcaption"), visible = column("visible"),
              mask = column("EditMask"), width = column("VisibleWidth");
    for (int i = 0; i < dataSet_->fieldCount(); ++i) {
        Field* f = dataSet_->field(i);
        int row = 0;
        // Linear search for the row whose trimmed fieldname matches the dataset field, case
        // ignored. A field without a row is left unchanged.
        while (row < rows && q_field->valueAt(row, name).toString().trimmed().compare(
                                 f->fieldName(), Qt::CaseInsensitive) != 0)
            ++row;
        if (row == rows) continue;
        // Null cells leave that property as it was. "Y" in readonly makes the field read-only,
        // while "Y" in visible hides it, which is the value the ALL NOT VISIBLE box writes.
        if (!q_field->isNullAt(row, readOnly))
            f->setReadOnly(isYes(q_field->valueAt(row, readOnly)));
        if (!q_field->isNullAt(row, caption))
            f->setDisplayLabel(q_field->valueAt(row, caption).toString().trimmed());
        if (!q_field->isNullAt(row, visible)) f->setVisible(!isYes(q_field->valueAt(row, visible)));
        if (!q_field->isNullAt(row, mask))
            f->setEditMask(q_field->valueAt(row, mask).toString().trimmed());
        if (!q_field->isNullAt(row, width))
            f->setDisplayWidth(q_field->valueAt(row, width).toInt());
    }
    // One signal is emitted after all fields have changed.
    emit dataSet_->layoutReset();
}

void Tf_field::Button1Click() {
    reject();
}

} // namespace kelu::client
