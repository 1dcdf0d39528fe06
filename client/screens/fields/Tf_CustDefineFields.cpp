/*
 * Edits one user's computed columns for one screen statement and stores them in
 * SysCustDefineField. The caller must set the query, form and table names, user and statement id
 * before showing; FormShow then lists the statement's numeric fields and loads the stored
 * definitions. Double-clicking a field and clicking operators grow two expressions side by side:
 * the one shown in MmPre uses display labels, and nameExpression_ uses field names. Add, Modi,
 * Delete and the arrows keep lbdf and the three definition lists aligned index for index. OK
 * replaces the stored set in one transaction and writes a read-only Sysfont caption row for each
 * column.
 */
#include "client/screens/fields/Tf_CustDefineFields.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "platform/data/OwnTransaction.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace kelu::client {

using kelu::data::Connection;
using kelu::data::DataSet;
using kelu::data::FieldType;
using kelu::data::Param;

namespace {

// True only for a letter or underscore followed by letters, digits or underscores: "net_2" and
// "_a" pass, while "2net", "net-2" and "" fail. QChar::isLetter accepts any Unicode letter, not
// only ASCII ones.
bool isPlainIdentifier(const QString& s) {
    if (s.isEmpty() || !(s[0].isLetter() || s[0] == '_')) return false;
    for (QChar c : s)
        if (!(c.isLetterOrNumber() || c == '_')) return false;
    return true;
}

// Gives an input or list widget the cream background through its palette's Base role.
void cream(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, clCream);
    w->setPalette(p);
}

// The expression part of "name=expression"; expressions hold no "=".
QString afterEquals(const QString& s) {
    // With no "=" the whole text comes back: "amt=isnull(qty,0)" gives "isnull(qty,0)", and
    // "isnull(qty,0)" stays as it is.
    const int eq = s.indexOf('=');
    return eq < 0 ? s : s.mid(eq + 1);
}

} // namespace

Tf_CustDefineFields::Tf_CustDefineFields(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("f_CustDefineFields");
    setWindowTitle(QStringLiteral("用戶自定義字段"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(520, 420);

    // Sets the Qt object name and hands the same widget back, so creating and naming fit in one
    // expression.
    auto named = [this](auto* w, const char* name) {
        w->setObjectName(QLatin1String(name));
        return w;
    };
    // Buttons are not auto-default, so pressing Enter in a name box does not click one of them.
    auto button = [&](const char* name, const QString& caption) {
        auto* b = named(new QPushButton(caption, this), name);
        b->setAutoDefault(false);
        return b;
    };
    edegname = named(new QLineEdit(this), "edegname");
    edchname = named(new QLineEdit(this), "edchname");
    lbsf = named(new QListWidget(this), "lbsf");
    lbdf = named(new QListWidget(this), "lbdf");
    MmPre = named(new QPlainTextEdit(this), "MmPre");
    MmPre->setReadOnly(true);
    MmPre->setMaximumHeight(64);
    // The five widgets the user types into or picks from get the cream background.
    for (QWidget* w :
         {static_cast<QWidget*>(edegname), static_cast<QWidget*>(edchname),
          static_cast<QWidget*>(lbsf), static_cast<QWidget*>(lbdf), static_cast<QWidget*>(MmPre)})
        cream(w);
    SpeedButton1 = named(new QToolButton(this), "SpeedButton1");
    SpeedButton1->setArrowType(Qt::UpArrow);
    SpeedButton2 = named(new QToolButton(this), "SpeedButton2");
    SpeedButton2->setArrowType(Qt::DownArrow);
    btbadd = button("btbadd", "+");
    btbdesc = button("btbdesc", "-");
    btbmul = button("btbmul", "*");
    btbdiv = button("btbdiv", "/");
    btblefbrack = button("btblefbrack", "(");
    btbregbrack = button("btbregbrack", ")");
    BitBtn3 = button("BitBtn3", "Delete");
    Btnedit = button("Btnedit", "Modi");
    BtnAdd = button("BtnAdd", "Add");
    BtnDelete = button("BtnDelete", "Delete");
    BitBtn1 = button("BitBtn1", "Ok");
    BitBtn2 = button("BitBtn2", "Cancel");

    auto* names = new QGridLayout;
    names->addWidget(named(new QLabel("ELName:", this), "Label1"), 0, 0);
    names->addWidget(edegname, 0, 1);
    names->addWidget(named(new QLabel("ChName:", this), "Label2"), 0, 2);
    names->addWidget(edchname, 0, 3);

    auto* source = new QVBoxLayout;
    source->addWidget(named(new QLabel("Select  Fields", this), "Label3"));
    source->addWidget(lbsf);
    auto* moves = new QVBoxLayout;
    moves->addStretch();
    moves->addWidget(SpeedButton1);
    moves->addWidget(SpeedButton2);
    moves->addStretch();
    auto* defined = new QVBoxLayout;
    defined->addWidget(named(new QLabel("Defined Fields", this), "Label4"));
    defined->addWidget(lbdf);
    auto* lists = new QHBoxLayout;
    lists->addLayout(source, 1);
    lists->addLayout(moves);
    lists->addLayout(defined, 1);

    auto* operators = new QHBoxLayout;
    for (QPushButton* b : {btbadd, btbdesc, btbmul, btbdiv, btblefbrack, btbregbrack}) {
        b->setFixedWidth(32);
        operators->addWidget(b);
    }
    operators->addWidget(BitBtn3);
    operators->addStretch();
    operators->addWidget(Btnedit);
    operators->addWidget(BtnAdd);
    operators->addWidget(BtnDelete);

    auto* closing = new QHBoxLayout;
    closing->addStretch();
    closing->addWidget(BitBtn1);
    closing->addWidget(BitBtn2);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(names);
    layout->addLayout(lists, 1);
    layout->addLayout(operators);
    layout->addWidget(MmPre);
    layout->addLayout(closing);

    // Each operator button is passed to OperatorClick, which appends that button's own caption.
    for (QPushButton* b : {btbadd, btbdesc, btbmul, btbdiv, btblefbrack, btbregbrack})
        connect(b, &QPushButton::clicked, this, guardedSlot([this, b] { OperatorClick(b); }));
    connect(lbsf, &QListWidget::itemDoubleClicked, this, guardedSlot([this] { lbsfDblClick(); }));
    connect(lbdf, &QListWidget::itemClicked, this, guardedSlot([this] { lbdfClick(); }));
    // Every remaining button runs its member handler through guardedSlot, as the operator and list
    // signals do.
    const std::pair<QAbstractButton*, void (Tf_CustDefineFields::*)()> clicks[] = {
        {BitBtn3, &Tf_CustDefineFields::BitBtn3Click},
        {Btnedit, &Tf_CustDefineFields::BtneditClick},
        {BtnAdd, &Tf_CustDefineFields::BtnAddClick},
        {BtnDelete, &Tf_CustDefineFields::BtnDeleteClick},
        {SpeedButton1, &Tf_CustDefineFields::SpeedButton1Click},
        {SpeedButton2, &Tf_CustDefineFields::SpeedButton2Click},
        {BitBtn1, &Tf_CustDefineFields::BitBtn1Click},
        {BitBtn2, &Tf_CustDefineFields::BitBtn2Click}};
    for (const auto& [b, handler] : clicks)
        connect(b, &QAbstractButton::clicked, this,
                guardedSlot([this, handler] { (this->*handler)(); }));
}

// Every setter must have run before the dialog shows: a query on an open connection, non-empty
// form and table names, a user that is not blank, and a statement id other than the -1 default.
bool Tf_CustDefineFields::inputsGiven() const {
    return query_ && query_->connection() && query_->connection()->isOpen() &&
           !formName_.isEmpty() && !tableName_.isEmpty() && !curUser_.trimmed().isEmpty() &&
           sqlId_ != -1;
}

void Tf_CustDefineFields::FormShow() {
    // Without these inputs nothing is loaded and both lists stay empty.
    if (!inputsGiven()) {
        MessageService::instance().showMessage(
            "query or query.connection or formname or tablename or curuser can not isempty ,pls "
            "intput.....");
        return;
    }
    // Called from the show event: a missing table must not unwind through Qt.
    guarded([this] {
        FillSourceFields();
        LoadDefinedFields();
        ApplyCaptions(objectName(), *query_->connection());
    });
}

// Names on the left of each CustomFieldList entry are lower-cased and skipped, so a computed
// column is never offered as a source, and only Integer and Float fields remain. For an entry
// "Amt=isnull(qty,0)*2" the numeric field amt is left out. sourceNames_ holds the field name of
// each lbsf row at the same index, while the row itself shows the display label.
void Tf_CustDefineFields::FillSourceFields() {
    lbsf->clear();
    sourceNames_.clear();
    QStringList computed;
    for (const QString& d : query_->CustomFieldList())
        computed << d.left(d.indexOf('=')).trimmed().toLower();
    for (int i = 0; i < query_->fieldCount(); ++i) {
        const kelu::data::Field* f = query_->field(i);
        if (f->dataType() != FieldType::Integer && f->dataType() != FieldType::Float) continue;
        if (computed.contains(f->fieldName().toLower())) continue;
        lbsf->addItem(f->displayLabel());
        sourceNames_ << f->fieldName();
    }
}

// Rows come in id order, which is the order OK inserted them. Each row adds one lbdf caption and
// one entry to each of the three lists, so all four stay aligned.
void Tf_CustDefineFields::LoadDefinedFields() {
    lbdf->clear();
    englishDefinitions_.clear();
    captionDefinitions_.clear();
    columnNames_.clear();
    DataSet q;
    q.setConnection(query_->connection());
    q.setCommandText("select * from SysCustDefineField where usercode=:usercode and sqlid=:sqlid "
                     "order by id");
    q.setParamValue("usercode", curUser_.trimmed());
    q.setParamValue("sqlid", sqlId_);
    q.open();
    for (q.first(); !q.eof(); q.next()) {
        lbdf->addItem(q.fieldValue("CustorStrCap").toString().trimmed());
        englishDefinitions_ << q.fieldValue("CustorEhStr").toString().trimmed();
        captionDefinitions_ << q.fieldValue("CustorChStr").toString().trimmed();
        columnNames_ << q.fieldValue("CustorStr").toString().trimmed();
    }
}

void Tf_CustDefineFields::setShownExpression(const QString& text) {
    MmPre->setPlainText(text);
}

// Appends one field wrapped in isnull so that a null counts as 0: the shown text gets the label
// and nameExpression_ gets the field name, e.g. "isnull(數量,0)" beside "isnull(qty,0)". No operator
// is inserted between two fields.
void Tf_CustDefineFields::lbsfDblClick() {
    const int i = lbsf->currentRow();
    if (i < 0 || i >= sourceNames_.size()) return;
    const QString label = lbsf->item(i)->text();
    setShownExpression(MmPre->toPlainText().trimmed() + "isnull(" + label + ",0)");
    nameExpression_ = nameExpression_.trimmed() + "isnull(" + sourceNames_[i] + ",0)";
}

void Tf_CustDefineFields::OperatorClick(QPushButton* button) {
    const QString op = button->text();
    // A closing bracket cannot start an expression; no other check on brackets or operator order
    // is made.
    if (op == ")" && MmPre->toPlainText().trimmed().isEmpty()) return;
    setShownExpression(MmPre->toPlainText().trimmed() + op);
    nameExpression_ = nameExpression_.trimmed() + op;
}

// Clears both expressions together so they keep the same shape.
void Tf_CustDefineFields::BitBtn3Click() {
    MmPre->clear();
    nameExpression_.clear();
}

void Tf_CustDefineFields::BtnAddClick() {
    addDefinition();
}

// Returns false with a message, changing nothing, when a name is blank, repeats an existing one,
// or is not a plain identifier; otherwise it appends one definition at the end of the list and
// returns true.
bool Tf_CustDefineFields::addDefinition() {
    auto& messages = MessageService::instance();
    if (edegname->text().isEmpty() || edchname->text().isEmpty()) {
        messages.showMessage("EnglishName or ChinaName Can not Empty,pls input....");
        edegname->setFocus();
        return false;
    }
    const QString name = edegname->text().trimmed();
    const QString caption = edchname->text().trimmed();
    if (name.isEmpty() || caption.isEmpty()) {
        messages.showMessage("EnglishName or ChinaName Can not Empty,pls input....");
        edegname->setFocus();
        return false;
    }
    // A name the statement gives already would overwrite that field's caption row.
    bool repeated = false;
    // A name matching a statement field counts as repeated only when that field is not one of the
    // statement's computed columns, so a computed column may be defined again under its own name.
    if (const kelu::data::Field* f = query_ ? query_->findField(name) : nullptr) {
        repeated = true;
        for (const QString& d : query_->CustomFieldList())
            if (d.left(d.indexOf('=')).trimmed().compare(f->fieldName(), Qt::CaseInsensitive) == 0)
                repeated = false;
    }
    // The name is also repeated when it matches a defined column name, and so is the caption when
    // it matches a defined caption, case ignored; lbdf and columnNames_ share indexes.
    for (int i = 0; i < columnNames_.size(); ++i)
        repeated = repeated || columnNames_[i].trimmed().compare(name, Qt::CaseInsensitive) == 0 ||
                   lbdf->item(i)->text().compare(caption, Qt::CaseInsensitive) == 0;
    if (repeated) {
        messages.showMessage("Repeat EnglistName or ChinaName,Pls Input Again...... ");
        edegname->setFocus();
        return false;
    }
    // The name becomes a column name in the statement.
    if (!isPlainIdentifier(name)) {
        messages.showMessage(QStringLiteral("字段名稱只能由字母、數字和下劃線組成,且不能以數字開頭,"
                                            "請重新輸入......"));
        edegname->setFocus();
        return false;
    }
    // After a computed field was selected the expressions still carry its name.
    lbdf->addItem(caption);
    // With nameExpression_ "isnull(qty,0)*isnull(price,0)" and name "amt" the entry is
    // "amt=isnull(qty,0)*isnull(price,0)". The caption entry pairs the caption with the shown
    // expression the same way, and GetDefinedFieldsText joins these name entries.
    englishDefinitions_ << name + '=' + afterEquals(nameExpression_).trimmed();
    captionDefinitions_ << caption + '=' + afterEquals(MmPre->toPlainText()).trimmed();
    columnNames_ << edegname->text();
    return true;
}

void Tf_CustDefineFields::removeDefinition(int index) {
    // takeItem removes the item from the list and hands it back, so it is deleted here; the same
    // index then leaves each of the three lists.
    delete lbdf->takeItem(index);
    englishDefinitions_.removeAt(index);
    captionDefinitions_.removeAt(index);
    columnNames_.removeAt(index);
}

// Loads the picked definition for editing. Both expressions keep their "name=" prefixes, which
// addDefinition and BtneditClick strip with afterEquals.
void Tf_CustDefineFields::lbdfClick() {
    const int i = lbdf->currentRow();
    if (i < 0) return;
    setShownExpression(captionDefinitions_[i]);
    nameExpression_ = englishDefinitions_[i];
    edegname->setText(columnNames_[i]);
    edchname->setText(lbdf->item(i)->text());
}

// Removing the row first keeps its own name and caption out of the repeat check. The re-added
// definition goes to the end of the list, not back to its old place, and when addDefinition
// refuses the input the removed row stays removed.
void Tf_CustDefineFields::BtneditClick() {
    const int i = lbdf->currentRow();
    if (i < 0) return;
    removeDefinition(i);
    setShownExpression(afterEquals(MmPre->toPlainText()));
    nameExpression_ = afterEquals(nameExpression_);
    addDefinition();
}

void Tf_CustDefineFields::BtnDeleteClick() {
    const int i = lbdf->currentRow();
    if (i < 0) return;
    MmPre->clear();
    removeDefinition(i);
}

// takeItem and insertItem move the same item, QList::move shifts each list's entry the same way,
// and the row stays selected so repeated clicks keep moving it.
void Tf_CustDefineFields::moveDefinition(int from, int to) {
    lbdf->insertItem(to, lbdf->takeItem(from));
    englishDefinitions_.move(from, to);
    captionDefinitions_.move(from, to);
    columnNames_.move(from, to);
    lbdf->setCurrentRow(to);
}

void Tf_CustDefineFields::SpeedButton1Click() {
    const int i = lbdf->currentRow();
    // The top row cannot move up, and nothing happens without a selection.
    if (i > 0) moveDefinition(i, i - 1);
}

void Tf_CustDefineFields::SpeedButton2Click() {
    const int i = lbdf->currentRow();
    // The last row cannot move down, and nothing happens without a selection.
    if (i >= 0 && i < lbdf->count() - 1) moveDefinition(i, i + 1);
}

void Tf_CustDefineFields::BitBtn1Click() {
    // Missing inputs return silently here; FormShow has already reported them.
    if (!inputsGiven()) return;
    // The screen closes and reopens its dataset after OK: unsaved edits would be lost.
    if (query_->editing() || query_->pendingCount() > 0) {
        MessageService::instance().showMessage(
            QStringLiteral("畫面上還有未保存的修改,請先保存或放棄後再定義字段......"));
        return;
    }
    // accept is reached only when writeDefinitions returns; if it throws, the dialog stays open.
    writeDefinitions();
    accept();
}

void Tf_CustDefineFields::writeDefinitions() {
    Connection& c = *query_->connection();
    const QString user = curUser_.trimmed();
    // Delete and insert as one: a failure keeps the old set.
    kelu::data::InOwnTransaction(c, [&] {
        c.execute("delete from SysCustDefineField where usercode=:usercode and sqlid=:sqlid",
                  {Param("usercode", user), Param("sqlid", sqlId_)});
        // One row per definition: CustorStr holds the column name, CustorChStr the caption
        // expression, CustorEhStr the name expression and CustorStrCap the caption.
        // LoadDefinitions reads them back into the same lists.
        for (int i = 0; i < englishDefinitions_.size(); ++i)
            c.execute("insert into SysCustDefineField (usercode,sqlid,CustorStr,CustorChStr,"
                      "CustorEhStr,CustorStrCap) values (:usercode,:sqlid,:str,:ch,:eh,:cap)",
                      {Param("usercode", user), Param("sqlid", sqlId_),
                       Param("str", columnNames_[i]), Param("ch", captionDefinitions_[i]),
                       Param("eh", englishDefinitions_[i]), Param("cap", lbdf->item(i)->text())});
        for (int i = 0; i < englishDefinitions_.size(); ++i) {
            const kelu::data::Params p{Param("formname", formName_), Param("tablename", tableName_),
                                       Param("fieldname", columnNames_[i]),
                                       Param("caption", lbdf->item(i)->text())};
            // Sets the column's Sysfont caption and marks it read-only; when no row matched, the
            // same parameters insert one. Sysfont rows of removed definitions are left as they
            // are.
            if (c.execute("update Sysfont set fieldcaption=:caption,readonly='Y' where "
                          "formname=:formname and tablename=:tablename and fieldname=:fieldname",
                          p) == 0)
                c.execute(
                    "insert into Sysfont (formname,tablename,fieldname,fieldcaption,readonly) "
                    "values (:formname,:tablename,:fieldname,:caption,'Y')",
                    p);
        }
    });
    // Reached only when InOwnTransaction returns without throwing, just as Tf_field calls it after
    // each Sysfont post.
    ForgetCaptions();
}

void Tf_CustDefineFields::BitBtn2Click() {
    reject();
}

} // namespace kelu::client
