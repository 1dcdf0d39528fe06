#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

namespace kelu::client {

// The regional settings: date and time formats with their samples, the
// caption language and the designer switch. OK writes the formats to the
// user's regional settings and to the Language key.
class Tf_Arear : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit Tf_Arear(QWidget* parent = nullptr);

    QTabWidget* PageControl1;
    QLineEdit* edtSimExp;
    QComboBox* cmbSimDate;
    QComboBox* cmbSimComp;
    QLineEdit* edtComExp;
    QComboBox* cmbComDate;
    QLineEdit* EditExp;
    QComboBox* cmbTime;
    QComboBox* cmbComp;
    QComboBox* cmbMf;
    QComboBox* cmbAf;
    QComboBox* cmbLang;
    QLabel* lablangDesc;
    QCheckBox* cbUser;
    QPushButton* bitApl;
    QPushButton* btbOk;
    QPushButton* btbCancel;

    void FormCreate();
    void bitAplClick();
    void cmbLangChange(int index);
    void btbOkClick();
    void btbCancelClick();

private:
    void refreshSamples();
};

} // namespace kelu::client
