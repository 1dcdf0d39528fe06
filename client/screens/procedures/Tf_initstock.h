#pragma once

#include <QDialog>

class QFrame;
class QPlainTextEdit;
class QPushButton;

namespace kelu::client {

class TDsFieldpanel;

// Stock initialisation of one warehouse through the procedure iniistock.
class Tf_initstock : public QDialog {
    Q_OBJECT
public:
    explicit Tf_initstock(QWidget* parent = nullptr);

    TDsFieldpanel* Dsfloca;
    QPlainTextEdit* Memo1;
    QFrame* Panel1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn2;

public slots:
    void BitBtn1Click();
    void BitBtn2Click();
};

} // namespace kelu::client
