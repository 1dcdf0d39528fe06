#pragma once

#include "client/foundation/captions/Tf_ShowModalBasic.h"

#include <QPointer>

class QFrame;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// The report manager: print, preview or design a report template over the
// datasets the calling screen hands it.
class TF_Report : public Tf_ShowModalBasic {
    Q_OBJECT
public:
    explicit TF_Report(QWidget* parent = nullptr);

    void SetMasterData(kelu::data::DataSet* ds) { master_ = ds; }
    void SetDetailData(kelu::data::DataSet* ds) { detail_ = ds; }
    void SetReportCaption(const QString& caption) { caption_ = caption; }
    // The template file last chosen in the open dialog.
    const QString& FileName() const { return fileName_; }

    QTabWidget* PageControl1;
    QWidget* TabSheet1;
    QRadioButton* RBPr;
    QRadioButton* RbPv;
    QRadioButton* RbDes;
    QLabel* Label1;
    QLineEdit* Edit;
    QPushButton* BitBtn;
    QFrame* Panel1;
    QPushButton* BitBtn2;
    QPushButton* BitBtn3;

public slots:
    void BitBtnClick();
    void BitBtn2Click();
    void BitBtn3Click();
    void RBPrClick();
    void RbPvClick();
    void RbDesClick();

private:
    QPointer<kelu::data::DataSet> master_;
    QPointer<kelu::data::DataSet> detail_;
    QString caption_;
    QString fileName_;
};

// Opens the report manager for one modal use (what every print button does).
void ShowReportManager(kelu::data::DataSet* master, kelu::data::DataSet* detail,
                       const QString& caption);

} // namespace kelu::client
