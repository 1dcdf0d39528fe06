#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

class QLineEdit;
class QPushButton;
class QRadioButton;

namespace kelu::client {

// Asks for the field whose controls INSERT adds, and which of them.
class Tf_fielddefine : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit Tf_fielddefine(QWidget* parent = nullptr);

    QLineEdit* etFieldName;
    QRadioButton* RbIlb; // Include Button
    QRadioButton* RbOnb; // OnlyButton
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

    void BitBtn1Click();
};

} // namespace kelu::client
