#pragma once

#include "manage/form/TF_formbasic.h"

namespace kelu::manage {

// The screen-definition editor: the menu items on the left, the form rows of
// the current item's screen on the right, written in one batch by the save
// button.
class Tf_form : public TF_formbasic {
    Q_OBJECT
public:
    explicit Tf_form(QWidget* parent = nullptr);

    kelu::client::TWkdbgrid* DBGrid1;

    void FormCreate();
    void TbrefreshClick();
    void TbeditClick();
    void ebpostClick();
    void tbcancelClick();
    void q_dBeforePost();
    void dbgdEditButtonClick();

    // The sqlid picker works only while this is open.
    bool PickerOpen() const { return pickerOpen_; }

    static const QStringList kFormTypes;
    static const QStringList kControlNames;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool pickerOpen_ = true;
};

} // namespace kelu::manage
