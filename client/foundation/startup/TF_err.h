#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelu::client {

// The error dialog of the exception hook: the screen, the operator and the
// message. "退出系統" (OK) tells the caller to end the program, "關閉"
// returns to it.
class TF_err : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit TF_err(QWidget* parent = nullptr);

    QLineEdit* Edit2;      // the screen
    QLineEdit* Edit1;      // the operator
    QPlainTextEdit* mmErr; // the message
    QPushButton* ok;
    QPushButton* cancel;
};

} // namespace kelu::client
