/*
 * Builds a modal options dialog: four tick boxes on one tab page, and a green bottom strip with a
 * fifth box and the OK and Exit buttons. A caller presets the four stored flags through the
 * setters, shows the dialog, then reads the getters. OK copies the four boxes back into the stored
 * flags and accepts. Exit rejects without copying, so after a cancel the getters still return what
 * was set before. The fifth box in the bottom strip is not read by any method here.
 */
#include "client/screens/entry/TF_FormProperty.h"

#include "client/foundation/captions/ClientFonts.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

namespace {

// Makes a check box owned by parent, with the given object name and initial tick; the caller still
// has to place it in a layout.
QCheckBox* option(QWidget* parent, const char* name, const QString& caption, bool ticked) {
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QLatin1String(name));
    box->setChecked(ticked);
    return box;
}

} // namespace

TF_FormProperty::TF_FormProperty(QWidget* parent) : Tf_ShowModalBasic(parent) {
    setObjectName("F_FormProperty");
    setWindowTitle(QStringLiteral("窗體屬性設定"));
    // Giving the flags explicitly replaces the default set, so the dialog has a title, a system
    // menu and a close button but no minimize or maximize buttons.
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    setFont(MingFont(13));
    resize(404, 260);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    // The page is created without a parent; addTab makes the tab widget its owner.
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    PageControl1->addTab(page, QStringLiteral("屬性選項"));
    // These initial ticks (false, true, true, false) match the default stored flags in the header,
    // so a dialog shown without any setter calls agrees with its getters.
    CheckBoxSaveAfPrint = option(page, "CheckBoxSaveAfPrint", QStringLiteral("保存後列印"), false);
    CheckBoxSaveAfRef = option(page, "CheckBoxSaveAfRef", QStringLiteral("保存後刷新"), true);
    CheckBoxDeleteRef = option(page, "CheckBoxDeleteRef", QStringLiteral("刪除後刷新"), true);
    CheckBoxShowWringFotm =
        option(page, "CheckBoxShowWringFotm", QStringLiteral("是否顯示警示窗體"), false);
    auto* options = new QVBoxLayout(page);
    options->setContentsMargins(24, 16, 24, 16);
    // The order of addWidget is the order of the boxes from top to bottom.
    for (QCheckBox* b :
         {CheckBoxSaveAfPrint, CheckBoxSaveAfRef, CheckBoxDeleteRef, CheckBoxShowWringFotm})
        options->addWidget(b);
    // The stretch takes the spare height, so the boxes stay together at the top of the page.
    options->addStretch(1);

    auto* bottom = new QFrame(this);
    bottom->setObjectName("Panel1");
    bottom->setAutoFillBackground(true);
    // The palette colour is only painted because autoFillBackground is on; without it the strip
    // would not show clMoneyGreen.
    QPalette p = bottom->palette();
    p.setColor(QPalette::Window, clMoneyGreen);
    bottom->setPalette(p);
    CheckBoxIsNotSave = option(bottom, "CheckBoxIsNotSave", QStringLiteral("保存設定"), true);
    BitBtnOk = new QPushButton(QStringLiteral("確定"), bottom);
    BitBtnOk->setObjectName("BitBtnOk");
    BitBtnExit = new QPushButton(QStringLiteral("退出"), bottom);
    BitBtnExit->setObjectName("BitBtnExit");
    auto* buttons = new QHBoxLayout(bottom);
    buttons->setContentsMargins(8, 4, 8, 4);
    buttons->addWidget(CheckBoxIsNotSave);
    buttons->addStretch(1);
    buttons->addWidget(BitBtnOk);
    buttons->addWidget(BitBtnExit);

    auto* layout = new QVBoxLayout(this);
    // A zero bottom margin lets the strip reach the dialog's lower edge.
    layout->setContentsMargins(4, 4, 4, 0);
    // Stretch 1 gives all extra height to the tab widget; the strip keeps its own height.
    layout->addWidget(PageControl1, 1);
    layout->addWidget(bottom);

    connect(BitBtnOk, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_FormProperty::BitBtnOkClick, this)));
    connect(BitBtnExit, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_FormProperty::BitBtnExitClick, this)));
}

// Each setter changes the stored flag and the box together, so both agree until the user changes a
// box.
void TF_FormProperty::SetSaveAfPrint(bool on) {
    saveAfPrint_ = on;
    CheckBoxSaveAfPrint->setChecked(on);
}

void TF_FormProperty::SetSaveAfRef(bool on) {
    saveAfRef_ = on;
    CheckBoxSaveAfRef->setChecked(on);
}

void TF_FormProperty::SetDeleAfRef(bool on) {
    deleAfRef_ = on;
    CheckBoxDeleteRef->setChecked(on);
}

void TF_FormProperty::SetShowWarningForm(bool on) {
    inShowForm_ = on;
    CheckBoxShowWringFotm->setChecked(on);
}

// The getters only reflect the user's ticks after this has run; all four boxes are read here, then
// the dialog accepts.
void TF_FormProperty::BitBtnOkClick() {
    saveAfPrint_ = CheckBoxSaveAfPrint->isChecked();
    saveAfRef_ = CheckBoxSaveAfRef->isChecked();
    deleAfRef_ = CheckBoxDeleteRef->isChecked();
    inShowForm_ = CheckBoxShowWringFotm->isChecked();
    accept();
}

// The stored flags are left as they were.
void TF_FormProperty::BitBtnExitClick() {
    reject();
}

// Captions are applied under the key "FormProperty" each time the form is shown.
void TF_FormProperty::FormShow() {
    ApplyCaptions("FormProperty");
}

} // namespace kelu::client
