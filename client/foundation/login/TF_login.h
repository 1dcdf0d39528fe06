#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

#include <QPointer>
#include <QString>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace kelu::data {
class Connection;
class DataSet;
} // namespace kelu::data

namespace kelu::client {

class TWkColorButton;

// The login: a user code (picked or typed) and a password checked against
// table kluser. Five failed attempts close it as cancelled; Esc does nothing.
// After it closes, LoginResult() is "true" exactly when a check succeeded,
// and the user query is then open for the trimmed code.
class TF_login : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    // On the shared data module's connection and user query Q_UserLib.
    explicit TF_login(QWidget* parent = nullptr);
    // On the given connection; userLib is the user query to open at each
    // attempt (parameter usercode).
    TF_login(kelu::data::Connection& connection, kelu::data::DataSet& userLib,
             QWidget* parent = nullptr);
    ~TF_login() override;

    const QString& LoginResult() const { return loginResult_; }
    int FailCount() const { return failCount_; }

protected:
    void FormKeyDown(QKeyEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void FormCreate();
    void Button1Click();
    void Button2Click();
    void BtMoMaskClick();
    void OpenUserLib(const QString& code);

    kelu::data::Connection& connection_;
    kelu::data::DataSet& userLib_;
    QString loginResult_ = QStringLiteral("false");
    int failCount_ = 0;

    QLabel* image1_;
    QComboBox* cbcode_;
    QLineEdit* mask_;
    QPushButton* button1_;
    QPushButton* button2_;
    TWkColorButton* btMoMask_;
};

// The login dialog that exists now (null when there is none).
extern QPointer<TF_login> F_login;

} // namespace kelu::client
