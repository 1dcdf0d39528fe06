#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

class QPushButton;
class QRadioButton;

namespace kelu::client {

// Asks for the caption language when none is recorded. OK records
// "lgsimp", "lgmudle", "lgenglish", or an empty value when nothing is chosen
// (which counts as "lgmudle").
class TF_Language : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit TF_Language(QWidget* parent = nullptr);

    QRadioButton* RbSimp;
    QRadioButton* RbMudle;
    QRadioButton* RbEnglish;
    QPushButton* bbtOk;
    QPushButton* bbtCancel;

    void bbtOkClick();
    void bbtCancelClick();
};

} // namespace kelu::client
