#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"
#include "platform/data/DataSet.h"

class QCheckBox;
class QLineEdit;
class QPushButton;

namespace kelu::client {

// The administrator-password prompt: five tries per showing. The password is
// column admin of SysInf: a password hash, or a legacy plain value compared
// trimmed and in capitals. "記住密碼" remembers a salted hash of the
// administrator value in "UserMask" (never the password itself), so that the
// next prompt passes at once while that value stays the same.
class TF_sysMask : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit TF_sysMask(kelu::data::Connection& connection, QWidget* parent = nullptr);

    QLineEdit* SysMe;
    QCheckBox* CheckBox1;
    QPushButton* BtOk;
    QPushButton* BtCancel;
    kelu::data::DataSet* Q_sysinfo;

    int FailCount() const { return count_; }

    void FormCreate();
    void BtOkClick();
    void BtCancelClick();

private:
    bool matches(const QString& entered, const QString& stored) const;

    int count_ = 0;
    QString remembered_;         // the "UserMask" hash read at creation
    bool useRemembered_ = false; // the box still holds the remembered entry
};

// Shows the prompt modally on the given connection; true only when it ended
// with OK.
bool CheckAdminPassword(kelu::data::Connection& connection);

} // namespace kelu::client
