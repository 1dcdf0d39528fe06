#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

#include <QDateTime>

class QCalendarWidget;
class QLabel;
class QPushButton;
class QToolButton;

namespace kelu::client {

// The date picker: a month calendar with year and month steps; after OK the
// caller reads SelectedDate.
class TF_date : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit TF_date(QWidget* owner = nullptr);

    QDateTime SelectedDate;

    QCalendarWidget* cal;
    QLabel* padate;
    QToolButton* SpeedButton1; // year back
    QToolButton* SpeedButton2; // month back
    QToolButton* SpeedButton3; // month forward
    QToolButton* SpeedButton4; // year forward
    QPushButton* button1;      // 確定
    QPushButton* Button2;      // 退出

public slots:
    void calClick();
    void Button1Click();
    void Button2Click();
    void SpeedButton1Click();
    void SpeedButton2Click();
    void SpeedButton3Click();
    void SpeedButton4Click();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void step(int years, int months);
    void takeCalendarDate();
};

} // namespace kelu::client
