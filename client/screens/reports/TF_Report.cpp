/*
 * The report manager dialog: the user picks print, preview or design and, for the first two, a
 * template file. Confirming hands the caption and the master and detail datasets to the shared
 * report host. It then either opens the designer on the host's current layout or loads the chosen
 * template and previews or prints it. ShowReportManager builds the dialog from the caller's
 * datasets and runs it.
 */
#include "client/screens/reports/TF_Report.h"

#include "client/screens/reports/TF_DesReport.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"
#include "platform/report/ReportDesigner.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelu::client {

TF_Report::TF_Report(QWidget* parent) : Tf_ShowModalBasic(parent) {
    setObjectName("F_Report");
    setWindowTitle(QStringLiteral("報表管理器"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);
    resize(426, 330);

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName("PageControl1");
    TabSheet1 = new QWidget;
    TabSheet1->setObjectName("TabSheet1");
    PageControl1->addTab(TabSheet1, QStringLiteral("報表選項"));
    RBPr = new QRadioButton(QStringLiteral("報表列印"), TabSheet1);
    RBPr->setObjectName("RBPr");
    // Print is the preselected mode, so the file row starts enabled.
    RBPr->setChecked(true);
    RbPv = new QRadioButton(QStringLiteral("報表預覽"), TabSheet1);
    RbPv->setObjectName("RbPv");
    RbDes = new QRadioButton(QStringLiteral("報表設計"), TabSheet1);
    RbDes->setObjectName("RbDes");
    Label1 = new QLabel(QStringLiteral("請選擇報表名稱："), TabSheet1);
    Label1->setObjectName("Label1");
    Edit = new QLineEdit(TabSheet1);
    Edit->setObjectName("Edit");
    // It only shows the chosen file: what counts is the file the dialog gave.
    Edit->setReadOnly(true);
    Edit->setFixedWidth(265);
    QPalette info = Edit->palette();
    info.setColor(QPalette::Base, clInfoBk);
    Edit->setPalette(info);
    BitBtn = new QPushButton(QStringLiteral("…"), TabSheet1);
    BitBtn->setObjectName("BitBtn");
    BitBtn->setFixedSize(21, 20);
    BitBtn->setAutoDefault(false);

    auto* page = new QVBoxLayout(TabSheet1);
    for (QWidget* w : {static_cast<QWidget*>(RBPr), static_cast<QWidget*>(RbPv),
                       static_cast<QWidget*>(RbDes), static_cast<QWidget*>(Label1)})
        page->addWidget(w);
    auto* fileRow = new QHBoxLayout;
    fileRow->addWidget(Edit);
    fileRow->addWidget(BitBtn);
    fileRow->addStretch();
    page->addLayout(fileRow);
    page->addStretch();

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setAutoFillBackground(true);
    QPalette green = Panel1->palette();
    green.setColor(QPalette::Window, clMoneyGreen);
    Panel1->setPalette(green);
    BitBtn2 = new QPushButton(QStringLiteral("確定"), Panel1);
    BitBtn2->setObjectName("BitBtn2");
    BitBtn3 = new QPushButton(QStringLiteral("退出"), Panel1);
    BitBtn3->setObjectName("BitBtn3");
    BitBtn3->setAutoDefault(false);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->addStretch();
    buttons->addWidget(BitBtn2);
    buttons->addWidget(BitBtn3);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(PageControl1, 1);
    layout->addWidget(Panel1);

    connect(BitBtn, &QPushButton::clicked, this, guardedSlot([this] { BitBtnClick(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guardedSlot([this] { BitBtn2Click(); }));
    connect(BitBtn3, &QPushButton::clicked, this, guardedSlot([this] { BitBtn3Click(); }));
    connect(RBPr, &QRadioButton::clicked, this, guardedSlot([this] { RBPrClick(); }));
    connect(RbPv, &QRadioButton::clicked, this, guardedSlot([this] { RbPvClick(); }));
    connect(RbDes, &QRadioButton::clicked, this, guardedSlot([this] { RbDesClick(); }));
}

void TF_Report::BitBtnClick() {
    // The dialog starts where the templates are kept: the file chosen last,
    // or the program folder's reports/.
    const QString start = !fileName_.isEmpty() ? fileName_ : ReportTemplateFolder();
    const QString file =
        kelu::report::ChooseTemplateFile(this, kelu::report::TemplateFileMode::Open, start);
    // Only a file actually chosen replaces fileName_; cancelling keeps the previous choice and the
    // text shown.
    if (file.isEmpty()) return;
    fileName_ = file;
    Edit->setText(fileName_);
}

void TF_Report::RBPrClick() {
    Edit->setEnabled(true);
    BitBtn->setEnabled(true);
}

void TF_Report::RbPvClick() {
    // Preview needs a template just as print does, so it enables the same file row.
    RBPrClick();
}

void TF_Report::RbDesClick() {
    // Design works on the host's current layout, so the file choice is disabled; fileName_ stays
    // as it was.
    Edit->setEnabled(false);
    BitBtn->setEnabled(false);
}

void TF_Report::BitBtn2Click() {
    TF_DesReport* host = F_DesReport();
    host->SetCaption(caption_);
    host->Ds_Master->setDataSet(master_);
    // A detail dataset without rows hands the master to the main pipeline.
    kelu::data::DataSet* detail = detail_;
    // For example, a detail set that is missing, closed, or open with no rows makes both Ds_Master
    // and Ds_detail read master_.
    if (!detail || !detail->active() || detail->isEmpty()) detail = master_;
    host->Ds_detail->setDataSet(detail);

    // Design ignores any chosen file: it opens on the layout the host kept from the last load or
    // design, and the dialog closes once the designer is done.
    if (RbDes->isChecked()) {
        host->Design();
        accept();
        return;
    }
    // Print and preview need a file; without one the dialog stays open with focus on the chooser
    // button.
    if (fileName_.isEmpty()) {
        kelu::MessageService::instance().showMessage(QStringLiteral("請先選擇報表......"));
        BitBtn->setFocus();
        return;
    }
    // Should loading throw, the accept below is not reached and the dialog stays open.
    host->LoadTemplate(fileName_);
    if (RbPv->isChecked())
        host->Preview();
    else
        host->Print();
    // The dialog is accepted whether or not printing went ahead; Print's result is not looked at.
    accept();
}

void TF_Report::BitBtn3Click() {
    reject();
}

void ShowReportManager(kelu::data::DataSet* master, kelu::data::DataSet* detail,
                       const QString& caption) {
    TF_Report dialog;
    // With both datasets given, master becomes the master data; a lone master is passed only as
    // the detail data, and no master data is set.
    if (master && detail) dialog.SetMasterData(master);
    dialog.SetDetailData(detail ? detail : master);
    dialog.SetReportCaption(caption);
    kelu::MessageService::instance().runDialog(dialog);
}

} // namespace kelu::client
