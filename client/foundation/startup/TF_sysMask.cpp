/*
 * Prompts for the administrator password held in column admin of sysinf, and can remember a hash
 * of that value so the next prompt needs only OK. FormCreate reads the remembered hash and shows a
 * placeholder for it. Editing the box drops the placeholder and forces capitals. BtOkClick
 * re-reads sysinf on each press, checks the entry through matches, and counts failures until the
 * fifth rejects the dialog. On success the hash is written, or cleared, according to the check
 * box; CheckAdminPassword runs the whole prompt modally.
 */
#include "client/foundation/startup/TF_sysMask.h"

#include "client/foundation/login/PasswordHash.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysRoutines.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>
#include <functional>

namespace kelu::client {

namespace {

// What the remembered hash stands for: the administrator value as stored,
// a legacy plain value in the form it is compared in.
QString rememberedForm(const QString& stored) {
    // A hash is kept exactly; a plain value is upper-cased because the box only ever holds
    // capitals.
    const QString v = stored.trimmed();
    return PasswordHash::isHash(v) ? v : v.toUpper();
}

// Shown in place of the remembered password, which is not kept anywhere.
const QString kRememberedPlaceholder = QStringLiteral("********");

// What was typed into shown, which now reads edited: the placeholder stands
// for no characters, so typing replaces it instead of adding to it.
QString typedOver(const QString& shown, const QString& edited) {
    // Length of the common front. With shown "********" and edited "**x******", front stops at 2.
    qsizetype front = 0;
    while (front < edited.size() && front < shown.size() && edited[front] == shown[front])
        ++front;
    // The common back is bounded by what remains after the front, so no character counts for both.
    // In the example back stops at 6, leaving edited.mid(2, 1) = "x".
    qsizetype back = 0;
    while (back < edited.size() - front && back < shown.size() - front &&
           edited[edited.size() - 1 - back] == shown[shown.size() - 1 - back])
        ++back;
    return edited.mid(front, edited.size() - front - back);
}

} // namespace

TF_sysMask::TF_sysMask(kelu::data::Connection& connection, QWidget* parent)
    : Tf_CompBasic(parent), SysMe(new QLineEdit),
      CheckBox1(new QCheckBox(QStringLiteral("記住密碼"))),
      BtOk(new QPushButton(QStringLiteral("確定"))),
      BtCancel(new QPushButton(QStringLiteral("退出"))), Q_sysinfo(new kelu::data::DataSet(this)) {
    setObjectName("F_sysMask");
    setWindowTitle(QStringLiteral("系統管理"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    SysMe->setObjectName("SysMe");
    SysMe->setEchoMode(QLineEdit::Password);
    SysMe->setStyleSheet(QStringLiteral("background-color: %1;").arg(clInfoBk.name()));
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setChecked(true);
    BtOk->setObjectName("BtOk");
    BtCancel->setObjectName("BtCancel");
    BtOk->setDefault(true);
    Q_sysinfo->setObjectName("Q_sysinfo");
    Q_sysinfo->setConnection(&connection);
    Q_sysinfo->setCommandText("Select * From sysinf");

    auto* tabs = new QTabWidget;
    tabs->setObjectName("PageControl1");
    auto* page = new QWidget;
    page->setObjectName("TabSheet1");
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->addWidget(new QLabel(QStringLiteral("請輸入以下信運行此功能：")));
    auto* row = new QHBoxLayout;
    row->addWidget(new QLabel(QStringLiteral("請輸入密碼：")));
    row->addWidget(SysMe, 1);
    pageLayout->addLayout(row);
    pageLayout->addWidget(CheckBox1);
    tabs->addTab(page, QStringLiteral("系統管理"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(BtOk);
    buttons->addWidget(BtCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs);
    layout->addLayout(buttons);
    resize(360, 200);

    // Upper-case entry, as the mask of the box always had.
    connect(SysMe, &QLineEdit::textEdited, this, guardedSlot([this](QString text) {
                // The first edit after a remembered entry keeps only the typed characters and
                // stops using the remembered hash.
                if (useRemembered_) {
                    useRemembered_ = false;
                    text = typedOver(kRememberedPlaceholder, text);
                    SysMe->setText(text);
                }
                // The cursor position is saved because setText moves it to the end.
                const QString upper = text.toUpper();
                if (upper != text) {
                    const int cursor = SysMe->cursorPosition();
                    SysMe->setText(upper);
                    SysMe->setCursorPosition(cursor);
                }
            }));
    connect(BtOk, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_sysMask::BtOkClick, this)));
    connect(BtCancel, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_sysMask::BtCancelClick, this)));
    FormCreate();
}

void TF_sysMask::FormCreate() {
    // Each showing starts with a fresh count of failed tries.
    count_ = 0;
    remembered_ = ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "UserMask");
    // Only a hash counts: anything else was not written by this prompt.
    useRemembered_ = PasswordHash::isHash(remembered_);
    SysMe->setText(useRemembered_ ? kRememberedPlaceholder : QString());
    // The box has the cursor, what it shows selected.
    SysMe->setFocus();
    SysMe->selectAll();
}

bool TF_sysMask::matches(const QString& entered, const QString& stored) const {
    // The untouched placeholder passes only if the remembered hash verifies against the current
    // admin value, so changing that value makes the remembered entry fail.
    if (useRemembered_ && entered == kRememberedPlaceholder)
        return PasswordHash::verify(rememberedForm(stored), remembered_);
    // The box holds capitals, so the entry is also tried lowered against the hash.
    if (PasswordHash::isHash(stored))
        return PasswordHash::verify(entered, stored) ||
               PasswordHash::verify(entered.toLower(), stored);
    // Legacy plain value: the capital entry is compared with the trimmed, upper-cased stored text.
    return entered == rememberedForm(stored);
}

void TF_sysMask::BtOkClick() {
    // Closed and reopened so that each press reads the current admin value.
    Q_sysinfo->close();
    OpenOrExecute(*Q_sysinfo);
    QString stored;
    // With no row, or a null admin, stored stays empty.
    if (Q_sysinfo->active() && !Q_sysinfo->eof()) {
        const auto* admin = Q_sysinfo->findField("admin");
        if (admin && !admin->isNull()) stored = admin->asString();
    }
    if (!matches(SysMe->text(), stored)) {
        ++count_;
        // The fifth failure rejects the dialog; earlier ones warn and put the focus back for
        // another try.
        if (count_ >= 5) {
            MessageService::instance().showMessage(
                QStringLiteral("你沒有系統管理員權限，不能運行此功能"), MessageService::Warning);
            reject();
        } else {
            MessageService::instance().showMessage(QStringLiteral("密碼輸入錯誤,請重新輸入......"),
                                                   MessageService::Warning);
            SysMe->setFocus();
        }
        return;
    }
    // Accepted before the setting is written; an unchecked box writes an empty text, which clears
    // any remembered hash.
    accept();
    WriteRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "UserMask",
                   CheckBox1->isChecked() ? PasswordHash::hash(rememberedForm(stored)) : QString());
}

void TF_sysMask::BtCancelClick() {
    reject();
}

// The dialog lives on the stack, and only an Accepted result from runDialog counts.
bool CheckAdminPassword(kelu::data::Connection& connection) {
    TF_sysMask dialog(connection);
    return MessageService::instance().runDialog(dialog) == QDialog::Accepted;
}

} // namespace kelu::client
