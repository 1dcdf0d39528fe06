#pragma once

#include "client/screens/entry/Tf_singbasic.h"

namespace kelu::client {

// The approval screen's detail view: one document in the designed entry box,
// with buttons that approve, cancel or audit it. Closing only hides it.
class TF_opdet : public Tf_singbasic {
    Q_OBJECT
public:
    explicit TF_opdet(QWidget* parent = nullptr);

    void OpenDetailForm(const QString& formName, const QString& caption);
    void LoadLayoutFile();
    void LoadFormProperty();

    // Writes the status into the record; false after a message when it could not.
    bool SetStatus(const QString& status);
    void TbnextClick();    // 批准
    void tblastClick();    // 取消
    void TbrefreshClick(); // 審核: reads the record again first
    void TbeditClick() override;
    void tbcancelClick() override;
    void ebpostClick() override;

    const QString& StatusField() const { return statusField_; }

private:
    QString statusField_;
};

} // namespace kelu::client
