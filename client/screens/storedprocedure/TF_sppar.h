#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

#include <QPointer>

class QPlainTextEdit;
class QPushButton;
class QTabBar;

namespace kelu::data {
class DataSet;
class DataSource;
} // namespace kelu::data

namespace kelu::client {

class TWkAdoStoredProc;
class TWkdbgrid;

// The captions, read-only marks and edit masks of a procedure's parameters
// (its Sysfont rows), kept in a batch until REPLACE writes them.
class TF_sppar : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit TF_sppar(QWidget* parent = nullptr);
    ~TF_sppar() override;

    void SetProc(TWkAdoStoredProc* proc);
    void LoadParamCaptions();
    void TabSet1Change(int index);
    void BitBtn1Click(); // REPLACE
    void BitBtn2Click(); // close

    kelu::data::DataSet* q_field;
    kelu::data::DataSource* ds_field;
    TWkdbgrid* DBGrid1;
    QPlainTextEdit* MmSql;
    QTabBar* TabSet1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

private:
    void q_fieldBeforePost();

    QPointer<TWkAdoStoredProc> proc_;
};

} // namespace kelu::client
