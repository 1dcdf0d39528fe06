/*
 * Adds a picture page to the single-record entry screen. Q_d reads the row of table image whose
 * imageno matches the master record, DBImage shows its image column, and five buttons choose,
 * save, delete, export or stretch the picture. OpenImageForm must run after construction: it sets
 * up the form and links Q_d to ds_m so the parameter follows q_m. Saving and deleting go through
 * DocumentWriter, with DocumentParts naming Q_d, table image and key imageno.
 */
#include "client/screens/masterdetail/Tf_imagemange.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/controls/TWkdbimage.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QVBoxLayout>

namespace kelu::client {

using kelu::data::DataSet;
using kelu::data::DataSetState;

namespace {

// Both file dialogs offer only .bmp files.
const QString kFilter = QStringLiteral("BMP圖片 (*.bmp)");

} // namespace

Tf_imagemange::Tf_imagemange(QWidget* parent) : TF_singinsert(parent) {
    setObjectName("f_imagemange");
    PageControl1->setTabText(0, QStringLiteral("數據編輯"));
    PageControl1->tabBar()->show();
    TabSheet2 = new QWidget;
    TabSheet2->setObjectName("TabSheet2");
    PageControl1->addTab(TabSheet2, QStringLiteral("圖片管理"));

    Q_d = new TWkADOQuery(this);
    Q_d->setObjectName("Q_d");
    if (TSysDataModule* dm = SysDataModule()) Q_d->setConnection(dm->SysConnect);
    Q_d->setUpdateTable("image");
    // One picture per number: the row of the current record's imageno.
    Q_d->setCommandText("select imageno,image from image where imageno=:imageno");
    // A new picture row takes the record's number.
    Q_d->onNewRecord = [this](DataSet& d) {
        // The number is read from q_m at the moment the row is created; an empty master imageno
        // gives the new row an empty imageno.
        if (kelu::data::Field* f = d.findField("imageno")) f->setValue(imageNo());
    };
    ds_d = new kelu::data::DataSource(Q_d, this);
    ds_d->setObjectName("ds_d");

    DBImage = new TWkdbimage(TabSheet2);
    DBImage->setObjectName("DBImage");
    DBImage->setDataSource(ds_d);
    DBImage->setDataField("image");
    DBImage->setAutoFillBackground(true);
    QPalette info = DBImage->palette();
    info.setColor(QPalette::Window, clInfoBk);
    DBImage->setPalette(info);
    Panel1 = new QWidget(TabSheet2);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(41);
    auto* buttons = new QHBoxLayout(Panel1);
    // Each button is 75 by 25, placed left to right in creation order, with a stretch after the
    // last one.
    auto button = [&](const char* name, const QString& caption, void (Tf_imagemange::*handler)()) {
        auto* b = new QPushButton(caption, Panel1);
        b->setObjectName(QLatin1String(name));
        b->setFixedSize(75, 25);
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this,
                guardedSlot([this, handler] { (this->*handler)(); }));
        return b;
    };
    BitBtn1 = button("BitBtn1", QStringLiteral("圖片刪除"), &Tf_imagemange::BitBtn1Click);
    BitBtn2 = button("BitBtn2", QStringLiteral("圖片導出"), &Tf_imagemange::BitBtn2Click);
    BitBtn3 = button("BitBtn3", QStringLiteral("圖片選擇"), &Tf_imagemange::BitBtn3Click);
    BitBtn4 = button("BitBtn4", QStringLiteral("保存圖片"), &Tf_imagemange::BitBtn4Click);
    BitBtn5 = button("BitBtn5", QStringLiteral("放大"), &Tf_imagemange::BitBtn5Click);
    buttons->addStretch(1);
    auto* page = new QVBoxLayout(TabSheet2);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(DBImage, 1);
    page->addWidget(Panel1);
}

QString Tf_imagemange::imageNo() const {
    // Empty when q_m is closed or has no imageno field.
    const kelu::data::Field* f = q_m->active() ? q_m->findField("imageno") : nullptr;
    return f ? f->asString().trimmed() : QString();
}

void Tf_imagemange::OpenImageForm(const QString& formName, const QString& caption) {
    SetupForm(formName, caption);
    // Follows the record: the parameter imageno takes the master's field.
    Q_d->setDataSource(ds_m);
    // Closing and reopening makes the parameter take the current master row even when Q_d was
    // already open.
    Q_d->close();
    Q_d->open();
}

void Tf_imagemange::BitBtn3Click() {
    QFileDialog dialog(this, QString(), QString(), kFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (kelu::MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QString file = dialog.selectedFiles().value(0);
    // A cancelled or empty choice, or a closed Q_d, leaves the record untouched.
    if (file.isEmpty() || !Q_d->active()) return;
    // With no picture row yet, a new row is inserted (onNewRecord stamps imageno); otherwise the
    // existing row goes into edit before the file is loaded into it.
    if (Q_d->isEmpty())
        Q_d->insert();
    else
        Q_d->edit();
    DBImage->LoadFromFile(file);
}

void Tf_imagemange::BitBtn4Click() {
    // A picture row with an empty key is never written; the user gets a warning instead.
    if (imageNo().isEmpty()) {
        kelu::MessageService::instance().showMessage(
            QStringLiteral("圖片編號不能為空,圖片不能保存......"), kelu::MessageService::Warning);
        return;
    }
    // Nothing is saved while Q_d is closed.
    if (Q_d->active()) ShowDocumentOutcome(DocumentWriter(pictureRow()).save());
}

void Tf_imagemange::BitBtn1Click() {
    // The confirmation is not asked when no picture row is shown.
    if (!Q_d->active() || Q_d->isEmpty()) return;
    if (!kelu::MessageService::instance().askYesNo(QStringLiteral("確定要刪除當前圖片嗎?"))) return;
    ShowDocumentOutcome(DocumentWriter(pictureRow()).remove());
    // The page shows the picture as stored now: none after a delete, nor one
    // another user deleted first.
    Q_d->requery();
}

DocumentParts Tf_imagemange::pictureRow() const {
    // The picture row is a record of its own, saved and deleted the same way.
    DocumentParts parts;
    parts.master = Q_d;
    parts.table = QStringLiteral("image");
    parts.keyFields = QStringLiteral("imageno");
    return parts;
}

void Tf_imagemange::BitBtn2Click() {
    QFileDialog dialog(this, QString(), QString(), kFilter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (kelu::MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QString file = dialog.selectedFiles().value(0);
    // The file is written under the chosen name with ".BMP" appended. A failed write is reported
    // as a warning naming that full path.
    if (!file.isEmpty() && !DBImage->SaveToFile(file + ".BMP"))
        kelu::MessageService::instance().showMessage(
            QStringLiteral("無法寫入檔案 %1").arg(file + ".BMP"), kelu::MessageService::Warning);
}

void Tf_imagemange::BitBtn5Click() {
    // The caption is picked from the stretch state before it flips.
    BitBtn5->setText(DBImage->stretch() ? QStringLiteral("放大") : QStringLiteral("宿小"));
    DBImage->setStretch(!DBImage->stretch());
}

} // namespace kelu::client
