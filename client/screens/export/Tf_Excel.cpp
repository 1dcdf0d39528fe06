/*
 * Dialog that asks for a workbook path and exports the rows of a screen's dataset there.
 * SetDataSet must come first: it stores the dataset and fills in a proposed path, which the "..."
 * button can replace through a save dialog. FormShow applies captions once the dataset's
 * connection is open, and Demo shows or hides a panel listing the computed fields that the export
 * leaves out. OK runs ExportToExcel, which builds the rows and columns, writes the workbook under
 * a progress dialog and closes the dialog only when the file was written. On a cancel or a caught
 * error the dialog stays open.
 */
#include "client/screens/export/Tf_Excel.h"

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/screens/export/ExcelExport.h"
#include "client/screens/toolbar/ScreenSupport.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressDialog>
#include <QPushButton>
#include <QVBoxLayout>

namespace kelu::client {

namespace {

// A caption as a file name: characters no file name may hold on any of the
// workstations' systems become "_", so the proposed name can be written.
QString FileNameOfCaption(const QString& caption) {
    // Trimmed first, so blanks around the caption do not reach the file name. An empty or
    // all-blank caption gives an empty name.
    QString name = caption.trimmed();
    // Example: "Sales: 2/3" becomes "Sales_ 2_3". Control characters below 0x20 are replaced as
    // well.
    for (QChar& c : name)
        if (c.unicode() < 0x20 || QStringView(u"\\/:*?\"<>|").contains(c)) c = u'_';
    return name;
}

// Base is the palette role for the background of editable text, so this colours the field itself
// and not the area around it.
void moneyGreen(QWidget* w) {
    QPalette p = w->palette();
    p.setColor(QPalette::Base, clMoneyGreen);
    w->setPalette(p);
}

constexpr int kPanelHeight = 88;

} // namespace

Tf_Excel::Tf_Excel(QWidget* parent) : Tf_CompBasic(parent) {
    setObjectName("f_Excel");
    setWindowTitle("Please Input FileName");
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowCloseButtonHint);

    auto* label = new QLabel(QStringLiteral("請輸入欲導出的文件名稱:"), this);
    label->setObjectName("Label1");
    Edit = new QLineEdit(this);
    Edit->setObjectName("Edit");
    Edit->setMinimumWidth(360);
    moneyGreen(Edit);
    auto button = [this](const char* name, const QString& caption) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(QLatin1String(name));
        // With auto-default off, a button that merely has focus does not become the default, so
        // Enter does not press it.
        b->setAutoDefault(false);
        return b;
    };
    BitBtn3 = button("BitBtn3", "...");
    BitBtn3->setFixedWidth(28);
    BitBtn1 = button("BitBtn1", "OK");
    BitBtn2 = button("BitBtn2", "CANCEL");
    BitBtn4 = button("BitBtn4", "Demo");

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    // 88 - 8 gives a fixed panel height of 80 pixels.
    Panel1->setFixedHeight(kPanelHeight - 8);
    auto* note = new QLabel(QStringLiteral("備註:以下用戶自定義字段不能轉出到Excel"), Panel1);
    note->setObjectName("Label2");
    Memo = new QPlainTextEdit(Panel1);
    Memo->setObjectName("Memo");
    Memo->setReadOnly(true);
    moneyGreen(Memo);
    auto* panel = new QVBoxLayout(Panel1);
    panel->setContentsMargins(0, 0, 0, 0);
    panel->addWidget(note);
    panel->addWidget(Memo);
    // Stays hidden until Demo is pressed.
    Panel1->hide();

    auto* grid = new QGridLayout;
    grid->addWidget(label, 0, 0, 1, 4);
    grid->addWidget(Edit, 1, 0, 1, 3);
    grid->addWidget(BitBtn3, 1, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn4);
    buttons->addStretch();
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    layout->addWidget(Panel1);
    // With a fixed size constraint the window follows the layout's size hint, so showing or hiding
    // Panel1 grows or shrinks the dialog.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BitBtn3, &QPushButton::clicked, this, guardedSlot([this] { BitBtn3Click(); }));
    connect(BitBtn4, &QPushButton::clicked, this, guardedSlot([this] { BitBtn4Click(); }));
    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guardedSlot([this] { BitBtn2Click(); }));
}

void Tf_Excel::SetDataSet(TWkADOQuery* dataSet) {
    // Worked out again on every call, so each dataset proposes a path in the current program
    // folder.
    exportFolder_ = GetExeDir() + "/Excel";
    dataSet_ = dataSet;
    // Cleared first so a path proposed for an earlier dataset never stays. With a null dataset, or
    // a parent that is not a widget, the edit stays empty and ExportToExcel asks for a name.
    Edit->clear();
    if (auto* form = qobject_cast<QWidget*>(dataSet ? dataSet->parent() : nullptr))
        Edit->setText(exportFolder_ + '/' + FileNameOfCaption(form->windowTitle()) + ".xlsx");
}

void Tf_Excel::FormShow() {
    // Captions are applied only over an open connection, and the call goes through guarded.
    if (dataSet_ && dataSet_->connection() && dataSet_->connection()->isOpen())
        guarded([this] { ApplyCaptions(objectName(), *dataSet_->connection()); });
}

void Tf_Excel::BitBtn3Click() {
    QFileDialog dialog(this);
    dialog.setObjectName("SaveDialog");
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setNameFilter("Excel files (*.xlsx)");
    // The dialog opens on the path already typed or proposed.
    dialog.selectFile(Edit->text());
    if (MessageService::instance().runDialog(dialog) != QDialog::Accepted) return;
    const QStringList files = dialog.selectedFiles();
    if (files.isEmpty()) return;
    QString name = files.first();
    // ".xlsx" is added only when the chosen name has no dot. Example: "report" becomes
    // "report.xlsx", while "report.v2" is kept as it is.
    if (!QFileInfo(name).fileName().contains('.')) name += ".xlsx";
    Edit->setText(name);
}

void Tf_Excel::BitBtn4Click() {
    // Read before the memo is refilled, so each press flips the panel. The list is rebuilt from
    // CustomFieldList on every press, one field per line.
    const bool show = Panel1->isHidden();
    Memo->setPlainText(dataSet_ ? dataSet_->CustomFieldList().join('\n') : QString());
    Panel1->setVisible(show);
}

void Tf_Excel::BitBtn1Click() {
    // When the export fails or is cancelled the dialog stays open, so the user can change the name
    // and try again.
    if (ExportToExcel()) accept();
}

bool Tf_Excel::ExportToExcel() {
    auto& messages = MessageService::instance();
    const QString path = Edit->text().trimmed();
    if (path.isEmpty()) {
        messages.showMessage(QStringLiteral("請輸入欲導出的文件名稱......"));
        Edit->setFocus();
        return false;
    }
    // A dataset with no connection or a blank statement has nothing to read, so the check comes
    // before any work is done.
    if (!dataSet_ || !dataSet_->connection() || dataSet_->commandText().trimmed().isEmpty()) {
        messages.showMessage(QStringLiteral("這個畫面沒有可以導出的資料......"));
        return false;
    }
    // Covers reading the rows as well, because ExportRows may read the dataset again before
    // anything is written.
    WaitCursor wait;
    try {
        // A failure while reading throws DataError, which is handled below.
        const ExportRows rows(*dataSet_);
        const std::vector<ExportColumn> columns = ExportColumns(*dataSet_);
        QProgressDialog progress(QStringLiteral("正在導出到 Excel......"), QStringLiteral("取消"),
                                 0, rows.count(), this);
        progress.setObjectName("ExportProgress");
        progress.setWindowModality(Qt::WindowModal);
        // The progress window appears only when the export is expected to run past 800 ms.
        progress.setMinimumDuration(800);
        const ExportResult result =
            WriteWorkbook(rows, columns, path, "SheetName", [&progress](int written) {
                progress.setValue(written);
                return !progress.wasCanceled();
            });
        return result == ExportResult::Written;
    } catch (const ExportError& e) {
        // The ExportError text is already meant for the user, so it is shown unchanged.
        messages.showMessage(QString::fromStdString(e.what()), MessageService::Warning);
    } catch (const kelu::data::DataError& e) {
        messages.showMessage(QStringLiteral("讀取畫面資料失敗,沒有導出:\n%1").arg(e.message()),
                             MessageService::Warning);
    }
    // Reached only after one of the caught errors has been reported.
    return false;
}

void Tf_Excel::BitBtn2Click() {
    reject();
}

} // namespace kelu::client
