/*
 * Asks for a field name and a choice between two radio buttons. The caller reads etFieldName,
 * RbIlb and RbOnb after the dialog is accepted. OK accepts only when the name is not blank.
 * Neither button is checked at the start, so the caller can see both unchecked.
 */
#include "client/screens/designer/Tf_fielddefine.h"

#include "platform/gui/MessageService.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace kelu::client {

Tf_fielddefine::Tf_fielddefine(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("f_fielddefine");
    setWindowTitle("Field Define");
    etFieldName = new QLineEdit(this);
    etFieldName->setObjectName("etFieldName");
    auto* group = new QGroupBox("Condition Select", this);
    // Both buttons share the group box as parent, so auto-exclusivity lets at most one be checked.
    RbIlb = new QRadioButton("Include Button", group);
    RbIlb->setObjectName("RbIlb");
    RbOnb = new QRadioButton("OnlyButton", group);
    RbOnb->setObjectName("RbOnb");
    auto* groupLayout = new QHBoxLayout(group);
    groupLayout->addWidget(RbIlb);
    groupLayout->addWidget(RbOnb);
    BitBtn1 = new QPushButton("Ok", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn2 = new QPushButton("Cancel", this);
    BitBtn2->setObjectName("BitBtn2");

    auto* layout = new QVBoxLayout(this);
    auto* name = new QHBoxLayout;
    name->addWidget(new QLabel("FieldName:", this));
    name->addWidget(etFieldName);
    layout->addLayout(name);
    layout->addWidget(group);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    // OK goes through the check in BitBtn1Click rather than straight to accept.
    connect(BitBtn1, &QPushButton::clicked, this, &Tf_fielddefine::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);
}

void Tf_fielddefine::BitBtn1Click() {
    // A name of only blanks is refused, but an accepted name is left untrimmed for the caller to
    // read.
    if (etFieldName->text().trimmed().isEmpty()) {
        MessageService::instance().showMessage(
            QStringLiteral("FieldName Can not Isempty,pls Input FieldName...... "),
            MessageService::Warning);
        // Focus goes back to the name field so the user can type at once.
        etFieldName->setFocus();
        return;
    }
    accept();
}

} // namespace kelu::client
