/*
 * A modal dialog that asks for the caption language with three radio buttons. OK stores the chosen
 * code through WriteLanguage and accepts; Cancel rejects and stores nothing. The buttons and the
 * group box get object names so caption rows can reach them by name.
 */
#include "client/foundation/captions/TF_Language.h"

#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/gui/Application.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

// The radio buttons share one parent, so they are mutually exclusive, and none starts checked.
TF_Language::TF_Language(QWidget* parent)
    : Tf_ShowModalBasic(parent), RbSimp(new QRadioButton("Simp")),
      RbMudle(new QRadioButton("Mudle")), RbEnglish(new QRadioButton("English")),
      bbtOk(new QPushButton(QStringLiteral("確定"))),
      bbtCancel(new QPushButton(QStringLiteral("取消"))) {
    setObjectName("F_Language");
    setWindowTitle(QStringLiteral("系統語系"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(447, 321);
    RbSimp->setObjectName("RbSimp");
    RbMudle->setObjectName("RbMudle");
    RbEnglish->setObjectName("RbEnglish");
    bbtOk->setObjectName("bbtOk");
    bbtCancel->setObjectName("bbtCancel");

    auto* group = new QGroupBox(QStringLiteral("請選擇系統語系:"));
    group->setObjectName("GroupBox1");
    auto* choices = new QVBoxLayout(group);
    choices->setContentsMargins(40, 20, 40, 20);
    choices->setSpacing(18);
    for (QRadioButton* rb : {RbSimp, RbMudle, RbEnglish})
        choices->addWidget(rb);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(bbtOk);
    buttons->addWidget(bbtCancel);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 24, 24, 16);
    layout->addWidget(group, 1);
    layout->addLayout(buttons);

    // Each click handler is bound to this dialog with bind_front.
    connect(bbtOk, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_Language::bbtOkClick, this)));
    connect(bbtCancel, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_Language::bbtCancelClick, this)));
}

// With no button checked, an empty value is written, which counts as Traditional, and the dialog
// still accepts.
void TF_Language::bbtOkClick() {
    QString value;
    if (RbSimp->isChecked())
        value = "lgsimp";
    else if (RbMudle->isChecked())
        value = "lgmudle";
    else if (RbEnglish->isChecked())
        value = "lgenglish";
    WriteLanguage(value);
    accept();
}

void TF_Language::bbtCancelClick() {
    reject();
}

} // namespace kelu::client
