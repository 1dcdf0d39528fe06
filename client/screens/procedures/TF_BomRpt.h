#pragma once

#include "client/screens/procedures/Tf_calcbasic.h"

class QPushButton;

namespace kelu::client {

class TDsFieldpanel;

// The bill-of-materials report: explodes one parent item with the
// procedure PrGetChItem and shows the result query.
class TF_BomRpt : public Tf_calcbasic {
    Q_OBJECT
public:
    explicit TF_BomRpt(QWidget* parent = nullptr);

    TDsFieldpanel* DfpItem;
    QPushButton* BitExcu;
    QPushButton* BitBtn3;
    QPushButton* BitPrint;
    QPushButton* BitBtn1;

public slots:
    void BitExcuClick();
    void BitBtn3Click();
    void BitPrintClick();
    void BitBtn1Click();
};

} // namespace kelu::client
