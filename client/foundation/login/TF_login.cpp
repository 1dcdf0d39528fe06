/*
 * Runs the login dialog: it builds the form over a picture, fills the user-code list from table
 * kluser, and checks each attempt against the stored password. The constructor wires the OK, exit
 * and password-change buttons to their handlers and filters Return in the two fields; FormCreate
 * then fills the list and restores the saved login name. Button1Click opens the shared user query
 * for the trimmed code before checking, counts failures, and rejects the dialog on the fifth.
 * BtMoMaskClick checks the untrimmed texts and only then opens the password-change dialog for that
 * user.
 */
#include "client/foundation/login/TF_login.h"

#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/login/DialogPictures.h"
#include "client/foundation/login/PasswordHash.h"
#include "client/foundation/login/TF_MoMask.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

namespace kelu::client {

// Set by the constructor; as a QPointer it turns null once the dialog is deleted.
QPointer<TF_login> F_login;

namespace {

constexpr int kWidth = 367;
constexpr int kHeight = 229;

const QString kWrongPassword = QStringLiteral("密碼錯誤,請重新輸入.....");

QLabel* makeLabel(QWidget* parent, const char* name, const QString& text, const QRect& geometry) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(QLatin1String(name));
    label->setGeometry(geometry);
    label->setAttribute(Qt::WA_TranslucentBackground);
    return label;
}

// Throws when the data module is missing, so the parent-only constructor fails before its body
// runs instead of working on no query.
kelu::data::DataSet& sharedUserLib() {
    TSysDataModule* module = SysDataModule();
    if (module == nullptr)
        throw kelu::data::DataError(QStringLiteral("程式還沒有連接資料庫：請重新啟動程式。"));
    return *module->Q_UserLib;
}

} // namespace

TF_login::TF_login(QWidget* parent) : TF_login(SysConnect(), sharedUserLib(), parent) {}

TF_login::TF_login(kelu::data::Connection& connection, kelu::data::DataSet& userLib,
                   QWidget* parent)
    : Tf_ShowModalBasic(parent), connection_(connection), userLib_(userLib) {
    PasswordHash::prepare();
    setObjectName(QStringLiteral("F_login"));
    setWindowTitle(QStringLiteral("系統登陸"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setFixedSize(kWidth, kHeight);
    setStyleSheet(
        QStringLiteral(
            "QComboBox, QLineEdit { background: %1; border: 1px solid #7f96b2;"
            " border-radius: 2px; padding: 2px 4px; }"
            "QComboBox:focus, QLineEdit:focus { border-color: #2f6fb8; }"
            "QComboBox::drop-down { border-left: 1px solid #b4c4d8; width: 16px; }"
            "QPushButton { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff,"
            " stop:1 #e2e9f1); border: 1px solid #6f8399; border-radius: 3px; padding: 3px 14px; }"
            "QPushButton:hover, QPushButton:focus { background: #fff7d6; border-color: #c08a1e; }"
            "QPushButton:pressed { background: #f0dca0; }")
            .arg(kelu::clInfoBk.name()));

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setGeometry(0, 0, kWidth, kHeight);
    image1_->setScaledContents(true);
    image1_->setPixmap(LoginPicture(QSize(kWidth, kHeight)));

    auto* welcome =
        makeLabel(this, "Label5", QStringLiteral("歡迎使用本系統"), QRect(0, 14, kWidth, 40));
    QFont welcomeFont = welcome->font();
    welcomeFont.setPixelSize(24);
    welcomeFont.setBold(true);
    welcome->setFont(welcomeFont);
    welcome->setAlignment(Qt::AlignCenter);
    welcome->setStyleSheet(QStringLiteral("color: #e01b1b;"));

    makeLabel(this, "Label1", QStringLiteral("用戶編號:"), QRect(62, 72, 80, 26));
    makeLabel(this, "Label3", QStringLiteral("密       碼:"), QRect(62, 110, 80, 26));

    cbcode_ = new QComboBox(this);
    cbcode_->setObjectName(QStringLiteral("cbcode"));
    cbcode_->setEditable(true);
    cbcode_->setInsertPolicy(QComboBox::NoInsert);
    cbcode_->setGeometry(146, 72, 160, 26);

    mask_ = new QLineEdit(this);
    mask_->setObjectName(QStringLiteral("mask"));
    mask_->setEchoMode(QLineEdit::Password);
    mask_->setGeometry(146, 110, 160, 26);

    button1_ = new QPushButton(QStringLiteral("確定"), this);
    button1_->setObjectName(QStringLiteral("Button1"));
    button1_->setToolTip(QStringLiteral("確            定"));
    button1_->setGeometry(146, 158, 76, 28);
    button2_ = new QPushButton(QStringLiteral("退出"), this);
    button2_->setObjectName(QStringLiteral("Button2"));
    button2_->setGeometry(230, 158, 76, 28);

    btMoMask_ = new TWkColorButton(this);
    btMoMask_->setObjectName(QStringLiteral("BtMoMask"));
    // Pinned to the bottom-left corner, 10 px in from both edges.
    btMoMask_->setGeometry(10, kHeight - 24 - 10, 60, 24);
    btMoMask_->setColor(kelu::clWhite);
    QPalette red = btMoMask_->palette();
    red.setColor(QPalette::ButtonText, QColor(255, 0, 0));
    btMoMask_->setPalette(red);
    QFont small = btMoMask_->font();
    small.setPixelSize(11);
    btMoMask_->setFont(small);
    btMoMask_->setCaption({QStringLiteral("修改密碼")});
    // Captioned from Sysfont as the dialog's other buttons are.
    btMoMask_->setProperty("captionClass", "TButton");

    connect(button1_, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_login::Button1Click, this)));
    connect(button2_, &QPushButton::clicked, this,
            guardedSlot(std::bind_front(&TF_login::Button2Click, this)));
    connect(btMoMask_, &TWkColorButton::clicked, this,
            guardedSlot(std::bind_front(&TF_login::BtMoMaskClick, this)));
    // An editable combo takes typing in its inner line edit, so both the combo and that line edit
    // are watched; see eventFilter.
    cbcode_->installEventFilter(this);
    if (cbcode_->lineEdit() != nullptr) cbcode_->lineEdit()->installEventFilter(this);
    mask_->installEventFilter(this);

    setTabOrder(cbcode_, mask_);
    setTabOrder(mask_, button1_);
    setTabOrder(button1_, button2_);
    // Focus starts on the password because FormCreate puts the saved login name into the code
    // field.
    mask_->setFocus();

    F_login = this;
    FormCreate();
}

TF_login::~TF_login() = default;

void TF_login::FormCreate() {
    // Reset here as well as in the member initialisers, so the dialog starts with no failures and
    // no success.
    failCount_ = 0;
    loginResult_ = QStringLiteral("false");
    try {
        kelu::data::DataSet q_log;
        q_log.setConnection(&connection_);
        // Only the codes: the list needs nothing else, least of all the passwords.
        q_log.setCommandText(QStringLiteral("select usercode from kluser order by usercode"));
        q_log.open();
        for (q_log.first(); !q_log.eof(); q_log.next())
            cbcode_->addItem(q_log.fieldByName(QStringLiteral("usercode"))->asString());
        // The combo is editable, so the saved name shows even when it is not among the listed
        // codes.
        cbcode_->setEditText(ReadLoginName());
    } catch (const kelu::data::DataError&) {
        MessageService::instance().showMessage(
            QStringLiteral("系統俠登陸失敗,不能連接服務器,請聯系系統管員"),
            MessageService::Warning);
    }
}

void TF_login::OpenUserLib(const QString& code) {
    // Closed first so that the new usercode parameter takes effect on the next open.
    userLib_.close();
    userLib_.setParamValue(QStringLiteral("usercode"), code);
    try {
        userLib_.open();
    } catch (const kelu::data::NoResultSetError&) {
        // It ran once already, as the command it turned out to be.
    } catch (const kelu::data::DataError&) {
        // Any other data error runs the same text and parameters directly on the connection. An
        // error from that call propagates to the caller.
        connection_.execute(userLib_.commandText(), userLib_.parameters());
    }
}

void TF_login::Button1Click() {
    const QString code = cbcode_->currentText().trimmed();
    const QString password = mask_->text().trimmed();
    OpenUserLib(code);
    // The query is opened for the trimmed code before the check. On failure it stays open for a
    // code that did not pass.
    if (const auto user = CheckKlUser(connection_, code, password)) {
        UpgradeLegacyPassword(connection_, *user, password);
        loginResult_ = QStringLiteral("true");
        // The untrimmed text is what gets saved, so any surrounding spaces come back as the edit
        // text on the next start.
        WriteLoginName(cbcode_->currentText());
        accept();
        return;
    }
    MessageService::instance().showMessage(kWrongPassword, MessageService::Warning);
    mask_->setFocus();
    ++failCount_;
    loginResult_ = QStringLiteral("false");
    // Equality test: the fifth failure shows this warning after the wrong-password one and then
    // rejects the dialog.
    if (failCount_ == 5) {
        MessageService::instance().showMessage(
            QStringLiteral("你沒有操作此系統的權限,請聯系系統管理員或者供應商....."),
            MessageService::Warning);
        reject();
    }
}

void TF_login::Button2Click() {
    loginResult_ = QStringLiteral("false");
    reject();
}

void TF_login::BtMoMaskClick() {
    // Here the texts count exactly as typed.
    const auto user = CheckKlUser(connection_, cbcode_->currentText(), mask_->text());
    // A code or password with leading or trailing spaces can pass at login yet fail here.
    if (!user) {
        MessageService::instance().showMessage(kWrongPassword, MessageService::Warning);
        return;
    }
    TF_MoMask dialog(connection_, this);
    // Loaded with the stored code from the checked row, not the typed text. A DataError from
    // LoadUser leaves this handler before the dialog shows.
    dialog.LoadUser(user->usercode);
    MessageService::instance().runDialog(dialog);
}

void TF_login::FormKeyDown(QKeyEvent* event) {
    // The login has no cancel key: Esc does nothing.
    event->accept();
}

bool TF_login::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            // Return in the code field moves focus to the password. The key is consumed, so
            // neither the field nor the base filter sees it.
            if (watched == cbcode_ || watched == cbcode_->lineEdit()) {
                mask_->setFocus();
                return true;
            }
            if (watched == mask_) {
                button1_->setFocus(); // moves on; does not press it
                return true;
            }
        }
    }
    // Other events, other keys and other watched objects go on to the base filter.
    return Tf_ShowModalBasic::eventFilter(watched, event);
}

} // namespace kelu::client
