#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

class QPushButton;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

class TWkADOQuery;
class TWkdbgrid;

// The detail viewer: the rows of a dataset's detail statement (LinkSql) for
// its current record, read-only.
class Tf_linkform : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit Tf_linkform(QWidget* parent = nullptr);
    ~Tf_linkform() override;

    // Opens Q_d with the master's LinkSql, its parameters from the master's
    // current record; a statement that cannot be opened leaves the grid empty.
    void ShowDetailOf(TWkADOQuery& master);

    void BitBtn1Click(); // FieldDefine: the caption editor, restricted
    void BitBtn2Click(); // CANCEL

    TWkdbgrid* Wkdbgrid;
    QPushButton* BitBtn2;
    QPushButton* BitBtn1;
    TWkADOQuery* Q_d;
    kelu::data::DataSource* DataSource;
    kelu::data::DataSource* ds_m;

protected:
    void FormShow() override;
};

} // namespace kelu::client
