/*
 * Builds the change-password dialog in code with fixed geometry: a top panel with a padlock, a
 * heading, two read-only boxes for the user and two masked boxes for the new password, and a
 * bottom panel with OK and exit buttons. LoadUser must run before OK, because BtOkClick writes
 * through the row it keeps; with no row it reports that nothing was changed. OK writes the hash
 * through StoreKlUserPassword, and Escape does not close the dialog.
 */
#include "client/foundation/login/TF_MoMask.h"

#include "client/foundation/login/DialogPictures.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFrame>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace kelu::client {

namespace {

// Dialog size in pixels; the bottom panel takes the last 56 rows of the 292.
constexpr int kWidth = 367;
constexpr int kHeight = 292;
constexpr int kBottomHeight = 56;

QString colorName(const QColor& c) {
    return c.name();
}

// Boxes start at x = 150, just right of the captions, which run from 44 to 148.
QLineEdit* makeBox(QWidget* parent, const char* name, int y, bool password) {
    auto* box = new QLineEdit(parent);
    box->setObjectName(QLatin1String(name));
    box->setGeometry(150, y, 170, 24);
    if (password) box->setEchoMode(QLineEdit::Password);
    return box;
}

QLabel* makeCaption(QWidget* parent, const char* name, const QString& text, int y) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(44, y, 104, 24);
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

TF_MoMask::TF_MoMask(kelu::data::Connection& connection, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      connection_(connection) {
    setObjectName(QStringLiteral("F_MoMask"));
    setWindowTitle(QStringLiteral("密碼保護"));
    setFixedSize(kWidth, kHeight);
    // The three %-placeholders take the panel backgrounds and the box background from the
    // platform's named colours.
    setStyleSheet(
        QStringLiteral(
            "QFrame#Panel1 { background: %1; border-bottom: 1px solid #7d9cc0; }"
            "QFrame#Panel2 { background: %2; }"
            "QLineEdit { background: %3; border: 1px solid #8aa0b8; padding: 1px 4px; }"
            "QLineEdit[readOnly=\"true\"] { border: none; }"
            "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,"
            " stop:1 #e4eaf0); border: 1px solid #6f8399; border-radius: 3px; padding: 3px 14px; }"
            "QPushButton:hover { background: #fff7d6; border-color: #c08a1e; }"
            "QPushButton:pressed { background: #f0dca0; }")
            .arg(colorName(kelu::clSkyBlue), colorName(kelu::clMoneyGreen),
                 colorName(kelu::clInfoBk)));

    auto* upper = new QFrame(this);
    upper->setObjectName(QStringLiteral("Panel1"));
    upper->setGeometry(0, 0, kWidth, kHeight - kBottomHeight);

    auto* picture = new QLabel(upper);
    picture->setObjectName(QStringLiteral("Image1"));
    picture->setPixmap(PadlockPicture(32));
    picture->setGeometry(18, 12, 32, 32);

    auto* heading = new QLabel(QStringLiteral("請輸入以下信息來修改密碼"), upper);
    heading->setObjectName(QStringLiteral("Label5"));
    heading->setStyleSheet(QStringLiteral("color: #d01010; font-weight: bold;"));
    heading->setGeometry(60, 16, 280, 24);

    makeCaption(upper, "Label1", QStringLiteral("用 戶 名 稱："), 62);
    makeCaption(upper, "Label2", QStringLiteral("原   密    碼："), 102);
    makeCaption(upper, "Label3", QStringLiteral("新   密    碼："), 142);
    makeCaption(upper, "Label4", QStringLiteral("確認新密碼："), 182);
    edUsername_ = makeBox(upper, "EdUsername", 62, false);
    edOldmask_ = makeBox(upper, "EdOldmask", 102, false);
    meNewmask_ = makeBox(upper, "MeNewmask", 142, true);
    meNewSenMas_ = makeBox(upper, "MeNewSenMas", 182, true);
    // The two top boxes only display; taking them out of the focus chain lets Tab move only
    // between the new-password boxes and the buttons.
    for (QLineEdit* box : {edUsername_, edOldmask_}) {
        box->setReadOnly(true);
        box->setFrame(false);
        box->setFocusPolicy(Qt::NoFocus);
    }

    auto* lower = new QFrame(this);
    lower->setObjectName(QStringLiteral("Panel2"));
    lower->setGeometry(0, kHeight - kBottomHeight, kWidth, kBottomHeight);
    btOk_ = new QPushButton(QStringLiteral("確定"), lower);
    btOk_->setObjectName(QStringLiteral("BtOk"));
    btOk_->setGeometry(92, 14, 84, 28);
    btCancel_ = new QPushButton(QStringLiteral("退出"), lower);
    btCancel_->setObjectName(QStringLiteral("BtCancel"));
    btCancel_->setGeometry(192, 14, 84, 28);
    // With neither button auto-default, QDialog's default-button handling does not press a focused
    // button on Enter.
    for (QPushButton* button : {btOk_, btCancel_})
        button->setAutoDefault(false);
    connect(btOk_, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_MoMask::BtOkClick, this)));
    connect(btCancel_, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_MoMask::BtCancelClick, this)));

    meNewmask_->setFocus();
}

void TF_MoMask::LoadUser(const QString& userCode) {
    // Can throw the data layer's errors; an unknown code leaves user_ empty and both boxes blank.
    user_ = FindKlUser(connection_, userCode);
    edUsername_->setText(user_ ? user_->username.trimmed() : QString());
    // The box beside "original password" shows the code, never the password.
    edOldmask_->setText(user_ ? user_->usercode.trimmed() : QString());
}

void TF_MoMask::BtOkClick() {
    MessageService& messages = MessageService::instance();
    const QString newMask = meNewmask_->text();
    const QString confirmation = meNewSenMas_->text();
    // On a mismatch the dialog stays open with what was typed.
    if (newMask != confirmation) {
        messages.showMessage(
            QStringLiteral("錯誤,新密碼與確認新密碼的內容不一至,密碼不能修改......"),
            MessageService::Warning);
        return;
    }
    // The login compares the password without its surrounding blanks, so
    // that is the password kept: a hash of blanks would never match again.
    const QString chosen = confirmation.trimmed();
    // A choice equal to what is already stored writes nothing and is still reported as a success.
    const bool unchanged =
        user_ && !user_->usermaskNull && PasswordHash::verify(chosen, user_->usermask);
    if (!unchanged) {
        bool written = false;
        try {
            // With no loaded user the short-circuit skips the write, so the attempt fails; hashing
            // or database exceptions are turned into the same failure message.
            written = user_ && StoreKlUserPassword(connection_, user_->usercode, chosen);
        } catch (const std::exception&) {
            written = false;
        }
        if (!written) {
            messages.showMessage(QStringLiteral("密碼沒有被修改......"), MessageService::Warning);
            return;
        }
    }
    messages.showMessage(QStringLiteral("密碼修改成功......"));
    accept();
}

void TF_MoMask::BtCancelClick() {
    reject();
}

void TF_MoMask::keyPressEvent(QKeyEvent* event) {
    kelu::guarded([&] {
        // Like the form it stands for, the dialog has no cancel key.
        if (event->key() == Qt::Key_Escape) {
            // Accepting Escape here keeps QDialog from treating it as reject; every other key goes
            // to QDialog's normal handling.
            event->accept();
            return;
        }
        QDialog::keyPressEvent(event);
    });
}

} // namespace kelu::client
