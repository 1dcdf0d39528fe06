#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

class QFrame;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;

namespace kelu::client {

class TWkADOQuery;

// Exports the rows of a screen's dataset into a new Excel workbook: the
// visible columns under their captions, the user's computed columns left out.
class Tf_Excel : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit Tf_Excel(QWidget* parent = nullptr);

    // Remembers the dataset and proposes <program folder>/Excel/<screen caption>.xlsx.
    void SetDataSet(TWkADOQuery* dataSet);
    const QString& exportFolder() const { return exportFolder_; }

    void BitBtn3Click();
    void BitBtn4Click();
    void BitBtn1Click();
    void BitBtn2Click();
    // Writes the workbook named in the edit; false after telling the user why.
    bool ExportToExcel();

    QLineEdit* Edit;
    QPushButton* BitBtn3;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn4;
    QFrame* Panel1;
    QPlainTextEdit* Memo;

protected:
    void FormShow() override;

private:
    TWkADOQuery* dataSet_ = nullptr;
    QString exportFolder_;
};

} // namespace kelu::client
