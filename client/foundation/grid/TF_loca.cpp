/*
 * Builds a record-locator dialog over the DataSet given by SetDataSet: a field combo filled with
 * the fields' display labels, an editable value combo, a sort switch with an ascending or
 * descending choice, and the record count. FormShow applies captions and fills in the count when
 * the dialog is shown. Enter moves focus from the field to the value and then to OK. OK can sort
 * by the chosen field, then locates the first record whose field equals the typed value, ignoring
 * case. On success it beeps, shows a message and accepts; otherwise the dialog stays open.
 */
#include "client/foundation/grid/TF_loca.h"

#include "platform/data/Connection.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

using kelu::data::DataSet;

TF_loca::TF_loca(QWidget* owner) : Tf_CompBasic(owner) {
    setObjectName("F_loca");
    setWindowTitle(QStringLiteral("數據定位器"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    Label1 = new QLabel(QStringLiteral("字段名稱 :"), this);
    Label1->setObjectName("Label1");
    cbname = new QComboBox(this);
    cbname->setObjectName("cbname");
    Label2 = new QLabel(QStringLiteral("查找內容 :"), this);
    Label2->setObjectName("Label2");
    cbvalue = new QComboBox(this);
    cbvalue->setObjectName("cbvalue");
    // Editable so any value can be typed, not only the listed items.
    cbvalue->setEditable(true);
    ckbSort = new QCheckBox(QStringLiteral("排序(是/否)"), this);
    ckbSort->setObjectName("ckbSort");
    ckbSort->setChecked(true);
    rgSort = new QGroupBox(QStringLiteral("排序定義"), this);
    rgSort->setObjectName("rgSort");
    rbAscending = new QRadioButton(QStringLiteral("升序"), rgSort);
    rbDescending = new QRadioButton(QStringLiteral("降序"), rgSort);
    rbAscending->setChecked(true);
    auto* sortLayout = new QHBoxLayout(rgSort);
    sortLayout->addWidget(rbAscending);
    sortLayout->addWidget(rbDescending);
    Label3 = new QLabel(QStringLiteral("當前表單記綠數為："), this);
    Label3->setObjectName("Label3");
    Label4 = new QLabel(this);
    Label4->setObjectName("Label4");
    Button1 = new QPushButton(QStringLiteral("確定"), this);
    Button1->setObjectName("Button1");
    Button2 = new QPushButton(QStringLiteral("退出"), this);
    Button2->setObjectName("Button2");
    for (QPushButton* b : {Button1, Button2})
        b->setAutoDefault(false);

    auto* grid = new QGridLayout;
    grid->addWidget(Label1, 0, 0);
    grid->addWidget(cbname, 0, 1);
    grid->addWidget(Label2, 1, 0);
    grid->addWidget(cbvalue, 1, 1);
    grid->addWidget(ckbSort, 2, 0);
    grid->addWidget(rgSort, 2, 1);
    grid->addWidget(Label3, 3, 0);
    grid->addWidget(Label4, 3, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(Button1, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_loca::Button1Click, this)));
    connect(Button2, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_loca::Button2Click, this)));
    cbname->installEventFilter(this);
    cbvalue->installEventFilter(this);
    setFocusProxy(cbname);
}

void TF_loca::SetDataSet(DataSet* dataSet) {
    find_ = dataSet;
    cbname->clear();
    if (!dataSet) return;
    // Items are added in field order, so combo index i is field i; Button1Click relies on this.
    for (int i = 0; i < dataSet->fieldCount(); ++i)
        cbname->addItem(dataSet->field(i)->displayLabel());
    // The first field is preselected so OK has a field even when the combo is never touched.
    if (cbname->count() > 0) cbname->setCurrentIndex(0);
}

void TF_loca::FormShow() {
    // find_ is a QPointer, so a dataset destroyed since SetDataSet reads as null here and in
    // Button1Click.
    if (!find_) return;
    kelu::data::Connection* c = find_->connection();
    // Captions are applied only when the connection is open and has a Sysfont table; otherwise the
    // built-in texts stay.
    if (c && c->isOpen() && c->hasTable("Sysfont")) ApplyCaptions(objectName(), *c);
    // The count is taken when the dialog is shown and is not refreshed afterwards.
    Label4->setText(QString::number(find_->recordCount()));
    cbname->setFocus();
}

bool TF_loca::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Enter steps focus from field to value to OK without accepting; it is consumed so the
            // combos do not act on it themselves.
            if (watched == cbname) {
                cbvalue->setFocus();
                return true;
            }
            if (watched == cbvalue) {
                Button1->setFocus();
                return true;
            }
        }
    }
    return Tf_CompBasic::eventFilter(watched, event);
}

void TF_loca::Button1Click() {
    if (!find_ || !find_->active()) return;
    const int index = cbname->currentIndex();
    // Guards against an empty combo (index -1) and against a field list that changed since
    // SetDataSet.
    if (index < 0 || index >= find_->fieldCount()) return;
    const QString name = find_->field(index)->fieldName();
    // The sort is set before locate, so the record found is the first match in that order.
    if (ckbSort->isChecked()) find_->setSort(name + (rbAscending->isChecked() ? " ASC " : " DESC"));
    // The typed text is compared with the field's values on the client; it
    // never becomes part of a statement.
    if (find_->locate(name, cbvalue->currentText(), kelu::data::LocateCaseInsensitive)) {
        QApplication::beep();
        kelu::MessageService::instance().showMessage(
            QStringLiteral("已經成功的定位到你要的記錄......"));
        // Accepts only on success; a failed locate leaves the dialog open, with no message, for
        // another try.
        accept();
    }
}

void TF_loca::Button2Click() {
    reject();
}

} // namespace kelu::client
