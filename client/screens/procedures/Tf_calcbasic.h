#pragma once

#include "client/foundation/mainwindow/Tf_basic.h"

class QFrame;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

class TWkADOQuery;
class TWkdbgrid;

// The base of the calculation screens: inputs in the top strip, the result
// query below, whose statement is the definition row of control q_calcshow.
class Tf_calcbasic : public Tf_basic {
    Q_OBJECT
public:
    explicit Tf_calcbasic(QWidget* parent = nullptr);

    void SetFormName(const QString& v) { formName_ = v; }
    void SetFormType(const QString& v) { formType_ = v; }
    void SetUserCode(const QString& v) { userCode_ = v; }

    // The statement of a control's definition row (exact match), or an
    // empty text after the message "窗體參數錯誤,請檢查......".
    QString GetControlSql(const QString& control);
    // Opens Q_show with the definition's statement; errors in opening are
    // ignored. The dispatcher calls it once the definition is open.
    void FormCreate();

    QFrame* Panel1;
    TWkdbgrid* Db_show;
    kelu::data::DataSource* Ds_show;
    TWkADOQuery* Q_show;

protected:
    // Reads Q_show again with the display held.
    void ReopenShow();

private:
    QString formName_, formType_, userCode_;
};

} // namespace kelu::client
