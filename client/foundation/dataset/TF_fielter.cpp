/*
 * Builds the filter dialog. A field, an operator and a value become one condition line, kept in
 * two parallel lists: a caption for the preview and a condition that runs. Parentheses, AND and OR
 * are appended as lines of their own, and the last line can be removed. Preview and OK join the
 * conditions into the dataset's client-side filter. Saving a default checks the same text, then
 * writes it with the base statement into SysDefSql under the dataset's user and SqlId. The import
 * button reopens the dataset on its statement from the Sql table. Every action returns early until
 * SetDataSet has given a dataset.
 */
#include "client/foundation/dataset/TF_fielter.h"

#include "client/foundation/dataset/FilterCondition.h"
#include "client/foundation/dataset/FilterExpression.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/SysRoutines.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/SqlText.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QComboBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

using kelu::MessageService;
using kelu::data::Connection;
using kelu::data::DataError;
using kelu::data::DataSet;

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QLatin1String(name));
    // Enter moves between the boxes; it must not press a default button.
    b->setAutoDefault(false);
    return b;
}

// Both Return and keypad Enter count, and only on key press; every other event is passed on
// unchanged.
bool isEnter(QEvent* event) {
    if (event->type() != QEvent::KeyPress) return false;
    const int key = static_cast<QKeyEvent*>(event)->key();
    return key == Qt::Key_Return || key == Qt::Key_Enter;
}

} // namespace

TF_fielter::TF_fielter(QWidget* owner) : Tf_CompBasic(owner) {
    setObjectName("F_fielter");
    setWindowTitle(QStringLiteral("數據過濾器"));
    setWindowFlags(Qt::Dialog | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    QFont f = font();
    f.setFamily(QStringLiteral("新細明體"));
    setFont(f);

    auto* top = new QHBoxLayout;
    Label1 = new QLabel(QStringLiteral("字段選擇："), this);
    Label1->setObjectName("Label1");
    Cbfield = new QComboBox(this);
    Cbfield->setObjectName("Cbfield");
    Label2 = new QLabel(QStringLiteral("條件選擇："), this);
    Label2->setObjectName("Label2");
    Cbcon = new QComboBox(this);
    Cbcon->setObjectName("Cbcon");
    // The chosen operator is later handed to buildConditionLine by its text, not by its index in
    // this list.
    Cbcon->addItems(filterOperators());
    Cbcon->setCurrentIndex(0);
    Label3 = new QLabel(QStringLiteral("數值:"), this);
    Label3->setObjectName("Label3");
    Cbdata = new QLineEdit(this);
    Cbdata->setObjectName("Cbdata");
    for (QWidget* w :
         std::initializer_list<QWidget*>{Label1, Cbfield, Label2, Cbcon, Label3, Cbdata})
        top->addWidget(w);

    GroupBox1 = new QGroupBox(QStringLiteral("操作選項"), this);
    GroupBox1->setObjectName("GroupBox1");
    auto* ops = new QHBoxLayout(GroupBox1);
    BitBtn3 = button(GroupBox1, "BitBtn3", QStringLiteral("新增"));
    BitBtn6 = button(GroupBox1, "BitBtn6", QStringLiteral("刪除"));
    BitBtn7 = button(GroupBox1, "BitBtn7", QStringLiteral("("));
    BitBtn8 = button(GroupBox1, "BitBtn8", QStringLiteral(")"));
    BitBtn10 = button(GroupBox1, "BitBtn10", QStringLiteral("AND"));
    BitBtn11 = button(GroupBox1, "BitBtn11", QStringLiteral("OR"));
    for (QWidget* w :
         std::initializer_list<QWidget*>{BitBtn3, BitBtn6, BitBtn7, BitBtn8, BitBtn10, BitBtn11})
        ops->addWidget(w);

    GroupBox2 = new QGroupBox(QStringLiteral("組合條件預覽"), this);
    GroupBox2->setObjectName("GroupBox2");
    // Their titles are captions of this dialog like those of its labels.
    for (QGroupBox* group : {GroupBox1, GroupBox2})
        group->setProperty("captionClass", "TPanel");
    auto* preview = new QVBoxLayout(GroupBox2);
    mcon = new QPlainTextEdit(GroupBox2);
    mcon->setObjectName("mcon");
    // mcon shows the captions. memCon holds the runnable conditions and stays hidden. Both are
    // read-only, so lines change only through the buttons.
    mcon->setReadOnly(true);
    memCon = new QPlainTextEdit(GroupBox2);
    memCon->setObjectName("memCon");
    memCon->setReadOnly(true);
    memCon->hide();
    preview->addWidget(mcon);
    preview->addWidget(memCon);

    auto* bottom = new QHBoxLayout;
    BitBtn5 = button(this, "BitBtn5", QStringLiteral("設為默認值"));
    BitBtn4 = button(this, "BitBtn4", QStringLiteral("導入系統值"));
    BitBtn9 = button(this, "BitBtn9", QStringLiteral("預纜"));
    BitBtn1 = button(this, "BitBtn1", QStringLiteral("確定"));
    BitBtn2 = button(this, "BitBtn2", QStringLiteral("退出"));
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn5, BitBtn4, BitBtn9, BitBtn1, BitBtn2})
        bottom->addWidget(w);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(GroupBox1);
    layout->addWidget(GroupBox2, 1);
    layout->addLayout(bottom);

    // Each button's clicked signal runs its handler through guardedSlot, bound to this dialog.
    connect(BitBtn1, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn1Click, this)));
    connect(BitBtn2, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn2Click, this)));
    connect(BitBtn3, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn3Click, this)));
    connect(BitBtn4, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn4Click, this)));
    connect(BitBtn5, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn5Click, this)));
    connect(BitBtn6, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn6Click, this)));
    connect(BitBtn7, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn7Click, this)));
    connect(BitBtn8, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn8Click, this)));
    connect(BitBtn9, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn9Click, this)));
    connect(BitBtn10, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn10Click, this)));
    connect(BitBtn11, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_fielter::BitBtn11Click, this)));
    // With these four watched, Enter walks Cbfield, Cbcon, Cbdata and then the add button, and
    // goes from mcon to OK.
    for (QWidget* w : std::initializer_list<QWidget*>{Cbfield, Cbcon, Cbdata, mcon})
        w->installEventFilter(this);
}

void TF_fielter::SetDataSet(TWkADOQuery* dataSet) {
    // A null argument keeps the previous dataset and leaves the field list as it was.
    if (!dataSet) return;
    filter_ = dataSet;
    Cbfield->clear();
    // Items follow field order, so a combo index is a field index; BitBtn3Click uses it as one.
    for (int i = 0; i < dataSet->fieldCount(); ++i)
        Cbfield->addItem(dataSet->field(i)->displayLabel());
    if (Cbfield->count() > 0) Cbfield->setCurrentIndex(0);
}

void TF_fielter::FormShow() {
    Connection* c = filter_ ? filter_->connection() : nullptr;
    // Captions are applied only when the connection is open and has a Sysfont table; otherwise the
    // built-in texts stay.
    if (c && c->isOpen() && c->hasTable("Sysfont")) ApplyCaptions(objectName(), *c);
}

void TF_fielter::FormKeyDown(QKeyEvent* event) {
    // Escape is consumed and closes the dialog as the exit button does, with reject.
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        BitBtn2Click();
        return;
    }
    Tf_CompBasic::FormKeyDown(event);
}

bool TF_fielter::eventFilter(QObject* watched, QEvent* event) {
    if (isEnter(event)) {
        QWidget* next = watched == Cbfield  ? static_cast<QWidget*>(Cbcon)
                        : watched == Cbcon  ? static_cast<QWidget*>(Cbdata)
                        : watched == Cbdata ? static_cast<QWidget*>(BitBtn3)
                        : watched == mcon   ? static_cast<QWidget*>(BitBtn1)
                                            : nullptr;
        if (next) {
            next->setFocus();
            // Returning true swallows Enter, so the watched widget never sees it; other widgets
            // and keys go to the base class.
            return true;
        }
    }
    return Tf_CompBasic::eventFilter(watched, event);
}

// captions_ and conditions_ always grow and shrink together, so index i in both is the same line.
void TF_fielter::appendLine(const QString& caption, const QString& condition) {
    captions_ << caption;
    conditions_ << condition;
    showLines();
}

void TF_fielter::showLines() {
    mcon->setPlainText(captions_.join('\n'));
    memCon->setPlainText(conditions_.join('\n'));
}

void TF_fielter::BitBtn3Click() {
    if (!filter_) return;
    const int index = Cbfield->currentIndex();
    // The index is checked against the dataset itself, whose fields may differ from the list
    // filled by SetDataSet.
    if (index < 0 || index >= filter_->fieldCount()) return;
    // Without an open connection the condition is written in the SQLite dialect. The fallback
    // object is created even when it goes unused.
    const auto fallback = kelu::data::Dialect::create(kelu::data::Provider::SQLite);
    const Connection* c = filter_->connection();
    const kelu::data::Dialect& dialect = c && c->isOpen() ? c->dialect() : *fallback;
    ConditionLine line;
    QString error;
    // On failure nothing is appended, and the reason buildConditionLine wrote into error is shown
    // as a warning.
    if (!buildConditionLine(*filter_->field(index), Cbfield->currentText(), Cbcon->currentText(),
                            Cbdata->text(), dialect, &line, &error)) {
        MessageService::instance().showMessage(error, MessageService::Warning);
        return;
    }
    appendLine(line.caption, line.condition);
    // Focus moves to the preview, so a further Enter goes on to OK.
    mcon->setFocus();
}

void TF_fielter::BitBtn6Click() {
    // On an empty list nothing happens; otherwise one caption and its condition are dropped as a
    // pair.
    if (captions_.isEmpty()) return;
    captions_.removeLast();
    conditions_.removeLast();
    showLines();
}

void TF_fielter::BitBtn7Click() {
    appendLine("(", "(");
}

void TF_fielter::BitBtn8Click() {
    appendLine(")", ")");
}

void TF_fielter::BitBtn10Click() {
    appendLine(" AND ", " AND ");
}

void TF_fielter::BitBtn11Click() {
    appendLine(" OR", " OR ");
}

bool TF_fielter::applyFilter() {
    if (!filter_) return false;
    // The caption text is set before the condition is tried, so it stays set even when setFilter
    // refuses the condition.
    filter_->setNewFielterText(joinLines(captions_));
    try {
        // setFilter parses the text and checks the field names before changing anything. On a
        // DataError the previous filter stays, setFiltered is not reached and false is returned.
        filter_->setFilter(joinLines(conditions_));
        filter_->setFiltered(true);
    } catch (const DataError& e) {
        MessageService::instance().showMessage(e.message(), MessageService::Warning);
        return false;
    }
    return true;
}

void TF_fielter::BitBtn9Click() {
    applyFilter();
}

void TF_fielter::BitBtn1Click() {
    // OK closes the dialog only once the filter is accepted; preview applies the filter and leaves
    // the dialog open.
    if (applyFilter()) accept();
}

void TF_fielter::BitBtn2Click() {
    reject();
}

void TF_fielter::BitBtn5Click() {
    if (!filter_) return;
    // The user code is trimmed before it is checked and stored; SqlId is used as the dataset holds
    // it.
    const QString user = filter_->CurUser().trimmed();
    if (user.isEmpty() || filter_->SqlId().isEmpty()) {
        MessageService::instance().showMessage(
            "do can not set default sql ,please set dataset.CurUser and dataset.SqlId Property",
            MessageService::Warning);
        return;
    }
    // A condition that preview and OK refuse is not stored as the default
    // either: the screen would fail at its next opening.
    try {
        // The same parse and field check as setFilter, so a text refused there is refused here
        // too; field names are checked only while the dataset is active.
        const FilterExpression condition = FilterExpression::parse(joinLines(conditions_));
        for (const QString& name : condition.fieldNames())
            if (filter_->active() && !filter_->findField(name))
                throw DataError(QStringLiteral("找不到欄位「%1」：請檢查畫面定義。").arg(name));
    } catch (const DataError& e) {
        MessageService::instance().showMessage(e.message(), MessageService::Warning);
        return;
    }
    // A separate dataset on the same connection reads this user's row for this SqlId. An empty
    // result appends a row; otherwise the first row is edited, so this dialog adds no second row
    // for the pair.
    DataSet q;
    q.setConnection(filter_->connection());
    q.setCommandText("select * from SysDefSql where usercode=:usercode and sqlid=:sqlid");
    q.setUpdateTable("SysDefSql");
    q.setParamValue("usercode", user);
    q.setParamValue("sqlid", filter_->SqlId());
    q.open();
    if (q.isEmpty()) {
        q.append();
    } else {
        q.first();
        q.edit();
    }
    // Built on the statement without the computed columns: the next open
    // splices them in again.
    q.fieldByName("usercode")->setValue(user);
    q.fieldByName("sqlid")->setValue(filter_->SqlId());
    // BaseCommandText leaves out the spliced computed columns. The statement is passed through
    // spellNulCharacters, as applySavedDefaultSql does on reading it back.
    q.fieldByName("defsql")->setValue(spellNulCharacters(
        buildDefaultStatement(filter_->BaseCommandText(), joinLines(conditions_)),
        filter_->connection()->dialect()));
    q.fieldByName("deffielter")->setValue(joinLines(captions_));
    q.post();
    // The dialog closes only after updateBatch; a DataError from open, post or updateBatch is not
    // caught in this method.
    q.updateBatch();
    accept();
}

void TF_fielter::BitBtn4Click() {
    if (!filter_) return;
    if (!MessageService::instance().askYesNo(QStringLiteral(
            "請注意,運行此命令將會降低系統運行速度.是否繼續?(建議自定義默認設定)......")))
        return;
    // The dataset is closed before its statement is replaced; it is reopened at the end.
    filter_->close();
    QString s;
    if (Connection* c = filter_->connection(); c && c->isOpen()) {
        DataSet q;
        q.setConnection(c);
        q.setCommandText("select * from Sql where id=:id");
        bool numeric = false;
        // A numeric SqlId is passed as an integer, e.g. " 12 " as 12; any other id is passed as
        // its untrimmed text.
        const int id = filter_->SqlId().trimmed().toInt(&numeric);
        q.setParamValue("id", numeric ? QVariant(id) : QVariant(filter_->SqlId()));
        OpenOrExecute(q);
        // s stays empty when the connection is closed, the query fails to open or no row is found.
        if (q.active() && !q.isEmpty()) s = SqlBeforePrim(q.fieldByName("sql")->asString());
    }
    // Text from into onward is cut off, as parseLookupInto does for its statement part.
    const int into = kelu::data::sqltext::findKeyword(s, "into");
    if (into >= 0) s = s.left(into);
    filter_->setCommandText(s);
    // Marks the dataset as not running on its default statement, and resets both filter captions
    // to the same text.
    filter_->setIsNotDef(true);
    filter_->setFielterText(QStringLiteral("全部"));
    filter_->setNewFielterText(QStringLiteral("全部"));
    try {
        filter_->open();
    } catch (const DataError&) {
        // As the screen's own open: a statement that cannot open leaves it closed.
    }
}

} // namespace kelu::client
