#pragma once

#include "client/foundation/mainwindow/Tf_basic.h"

#include <QDate>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kelu::data {
class DataSource;
}

namespace kelu::client {

class TWkADOQuery;
class TWkdbgrid;

// Month-end closing: shows the last closing, takes a later closing date and
// after a confirmation runs the procedure prMonCalc with it.
class Tf_mondend : public Tf_basic {
    Q_OBJECT
public:
    explicit Tf_mondend(QWidget* parent = nullptr);

    // Opens the last month-end line.
    void FormCreate();

    QFrame* Panel1;
    QLabel* Label1;
    QLineEdit* Eddate;
    QToolButton* SpeedButton1;
    QPushButton* BitBtn1;
    QPushButton* BitBtn3;
    QPushButton* BitBtn2;
    TWkdbgrid* Wkdbgrid1;
    kelu::data::DataSource* dsmondendline;
    TWkADOQuery* qmondendline;

public slots:
    void SpeedButton1Click();
    void BitBtn1Click();
    void BitBtn3Click();
    void BitBtn2Click();

private:
    void reopenLine();
    // The date of the latest closing as stored now.
    QDate storedLastClosing();
};

// The text of a date in the regional short date format, and back; a text
// that is not a date in that format gives an invalid date.
QString DateToStr(const QDate& date);
QDate StrToDate(const QString& text);

} // namespace kelu::client
