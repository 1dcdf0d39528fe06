#pragma once

#include "client/foundation/login/PasswordHash.h"

#include <QDialog>
#include <optional>

class QLineEdit;
class QPushButton;

namespace kelu::data {
class Connection;
}

namespace kelu::client {

// The password change of one user, reached from the login dialog once the
// user has given his code and current password.
class TF_MoMask : public QDialog {
    Q_OBJECT
public:
    explicit TF_MoMask(kelu::data::Connection& connection, QWidget* parent = nullptr);

    // Reads the user of that stored code and shows his name and code; the
    // stored password is never shown. Throws DataError.
    void LoadUser(const QString& userCode);

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    void BtOkClick();
    void BtCancelClick();

    kelu::data::Connection& connection_;
    std::optional<KlUserRow> user_;
    QLineEdit* edUsername_;
    QLineEdit* edOldmask_;
    QLineEdit* meNewmask_;
    QLineEdit* meNewSenMas_;
    QPushButton* btOk_;
    QPushButton* btCancel_;
};

} // namespace kelu::client
