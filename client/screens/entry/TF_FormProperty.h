/*
 * Declares the options dialog. Its four flags default to false, true, true, false, and they change
 * only through the setters or the OK slot. The boxes and buttons are public members, so callers
 * can reach them directly.
 */
#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

class QCheckBox;
class QPushButton;
class QTabWidget;

namespace kelu::client {

// The screen options dialog of the single-record screens.
class TF_FormProperty : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit TF_FormProperty(QWidget* parent = nullptr);

    bool SaveAfPrint() const { return saveAfPrint_; }
    bool SaveAfRef() const { return saveAfRef_; }
    bool DeleAfRef() const { return deleAfRef_; }
    bool ShowWarningForm() const { return inShowForm_; }
    // Each stores the value and ticks or clears its box.
    void SetSaveAfPrint(bool on);
    void SetSaveAfRef(bool on);
    void SetDeleAfRef(bool on);
    void SetShowWarningForm(bool on);

    QTabWidget* PageControl1;
    QCheckBox* CheckBoxSaveAfPrint;
    QCheckBox* CheckBoxSaveAfRef;
    QCheckBox* CheckBoxDeleteRef;
    QCheckBox* CheckBoxShowWringFotm;
    QCheckBox* CheckBoxIsNotSave;
    QPushButton* BitBtnOk;
    QPushButton* BitBtnExit;

public slots:
    void BitBtnOkClick();
    void BitBtnExitClick();

protected:
    void FormShow() override;

private:
    // These defaults must match the initial ticks set in the constructor.
    bool saveAfPrint_ = false;
    bool saveAfRef_ = true;
    bool deleAfRef_ = true;
    bool inShowForm_ = false;
};

} // namespace kelu::client
