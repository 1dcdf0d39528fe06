#pragma once

#include "client/foundation/captions/Tf_CompBasic.h"

#include <QPointer>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// The record locator: finds the first record whose chosen field equals the
// typed value (without regard to case), sorting by that field first when
// asked.
class TF_loca : public Tf_CompBasic {
    Q_OBJECT
public:
    explicit TF_loca(QWidget* owner = nullptr);

    void SetDataSet(kelu::data::DataSet* dataSet);
    kelu::data::DataSet* Q_find() const { return find_; }

    QLabel* Label1;
    QComboBox* cbname;
    QLabel* Label2; // 查找內容 :
    QComboBox* cbvalue;
    QCheckBox* ckbSort;
    QGroupBox* rgSort;
    QRadioButton* rbAscending;
    QRadioButton* rbDescending;
    QLabel* Label3; // 當前表單記綠數為：
    QLabel* Label4; // the record count
    QPushButton* Button1;
    QPushButton* Button2;

public slots:
    void Button1Click();
    void Button2Click();

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<kelu::data::DataSet> find_;
};

} // namespace kelu::client
