#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"
#include "platform/data/Connection.h"

#include <QPointer>

class QLabel;
class QPushButton;
class QToolBar;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {

class TWkdbgrid;

// The stored layout rows of one designed surface, editable in a grid; each
// change is written at once.
class Tf_ShowResult : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit Tf_ShowResult(QWidget* parent = nullptr);
    ~Tf_ShowResult() override;

    void SetConnection(kelu::data::Connection* connection) { connection_ = connection; }
    void SetFormName(const QString& name) { formName_ = name; }
    void SetParentName(const QString& name) { parentName_ = name; }

    QToolBar* DBNavigator1; // first, prior, next, last, insert, delete, edit, post, cancel, refresh
    kelu::data::DataSet* Q_showresult;
    kelu::data::DataSource* ds_showresult;
    TWkdbgrid* dbgd_showresult;
    QPushButton* BitBtn1;

protected:
    void FormShow() override;

private:
    QPointer<kelu::data::Connection> connection_;
    QString formName_, parentName_;
};

} // namespace kelu::client
