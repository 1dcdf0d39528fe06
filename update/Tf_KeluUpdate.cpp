/*
 * Builds a fixed-size window that copies a chosen build folder over the folder the program runs
 * from. Ok checks that the chosen folder has the program folder's name, then copyWithProgress runs
 * CopyFolder on a worker thread. While the copy runs, a nested event loop keeps the window
 * painting, the worker's staged callbacks post progress to the bar, the controls are disabled and
 * closeEvent refuses to close. The source folder is read from the registry when the window is
 * built and written back after each Ok when "remember" is checked. The note button toggles a
 * read-only memo and the window's height.
 */
#include "update/Tf_KeluUpdate.h"

#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/MessageService.h"
#include "platform/settings/Registry.h"
#include "update/FolderCopy.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>
#include <exception>

namespace kelu::update {

namespace {

constexpr int kWidth = 440;

// Keeps a lone "/" and strips the rest, so "/opt/erp/App//" gives "/opt/erp/App", whose file name
// is "App" rather than empty.
QString withoutTrailingSlash(QString dir) {
    while (dir.size() > 1 && dir.endsWith(u'/'))
        dir.chop(1);
    return dir;
}

void setColor(QWidget* widget, QPalette::ColorRole role, const QColor& color) {
    QPalette palette = widget->palette();
    palette.setColor(role, color);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

} // namespace

Tf_KeluUpdate::Tf_KeluUpdate(const QString& programDir, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      programDir_(withoutTrailingSlash(programDir.isEmpty() ? QCoreApplication::applicationDirPath()
                                                            : programDir)) {
    setObjectName("f_KeluUpdate");
    setWindowTitle(QStringLiteral("系統更新程式"));
    // Runs before setFixedSize; the memo's place and height come from kHeight and kHeightWithNote.
    buildControls();
    setFixedSize(kWidth, kHeight);
    // Read once. The chooser starts here even after the user types another path.
    sourceDir_ = ReadSourceDir();
    Edit->setText(sourceDir_);
    Ok->setFocus();
}

void Tf_KeluUpdate::buildControls() {
    auto* label = new QLabel(QStringLiteral("請選擇更新源資料庫:"), this);
    label->setGeometry(24, 20, 300, 22);

    Edit = new QLineEdit(this);
    Edit->setObjectName("Edit");
    Edit->setGeometry(24, 46, 350, 26);
    setColor(Edit, QPalette::Base, clInfoBk);

    BitBtn1 = new QPushButton("...", this);
    BitBtn1->setObjectName("BitBtn1");
    BitBtn1->setGeometry(380, 46, 36, 26);

    CheckBox1 = new QCheckBox(QStringLiteral("記住路徑"), this);
    CheckBox1->setObjectName("CheckBox1");
    CheckBox1->setGeometry(24, 86, 200, 22);
    CheckBox1->setChecked(true);

    Progress = new QProgressBar(this);
    Progress->setObjectName("Progress");
    Progress->setGeometry(24, 122, kWidth - 48, 24);
    Progress->setFormat(QStringLiteral("已複製 %v / %m 個檔案"));
    Progress->hide();

    const struct {
        QPushButton** button;
        const char* name;
        QString text;
        int x;
    } buttons[] = {{&Ok, "Ok", QStringLiteral("確定"), 60},
                   {&Exit, "Exit", QStringLiteral("退出"), 172},
                   {&BitBtn2, "BitBtn2", QStringLiteral("備註"), 284}};
    for (const auto& b : buttons) {
        *b.button = new QPushButton(b.text, this);
        (*b.button)->setObjectName(b.name);
        (*b.button)->setGeometry(b.x, 160, 96, 32);
        // Enter presses the focused button, as Space does.
        (*b.button)->setAutoDefault(true);
    }

    Memo = new QPlainTextEdit(this);
    Memo->setObjectName("Memo");
    // Placed just below the buttons, at kHeight - 12, with the height the window gains when the
    // note is shown.
    Memo->setGeometry(24, kHeight - 12, kWidth - 48, kHeightWithNote - kHeight);
    Memo->setReadOnly(true);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColor(Memo, QPalette::Base, clMoneyGreen);
    const QString indent(4, u' ');
    Memo->setPlainText(
        QStringList{indent + QStringLiteral("備註:"), indent + QStringLiteral("1.註冊表位置為:"),
                    indent + QStringLiteral("'HKEY_CURRENT_CONFIG\\System\\CurrentControlSet\\"),
                    indent + QStringLiteral("SERVICES\\SourDir'."),
                    indent + QStringLiteral("2.選擇資料庫名稱與執行文件的資料庫名稱一定要一樣.")}
            .join(u'\n'));
    Memo->hide();

    connect(BitBtn1, &QPushButton::clicked, this, guardedSlot([this] { BitBtn1Click(); }));
    connect(Ok, &QPushButton::clicked, this, guardedSlot([this] { OkClick(); }));
    connect(Exit, &QPushButton::clicked, this, guardedSlot([this] { ExitClick(); }));
    connect(BitBtn2, &QPushButton::clicked, this, guardedSlot([this] { BitBtn2Click(); }));
}

QString Tf_KeluUpdate::ReadSourceDir() {
    return Registry::ReadRegString(HKEY_CURRENT_CONFIG, kSourDirKey, "SourDir");
}

void Tf_KeluUpdate::BitBtn1Click() {
    QFileDialog chooser(this, QStringLiteral("請選擇更新源資料庫"), sourceDir_);
    chooser.setObjectName("SourceDirChooser");
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // The dialog is run through MessageService instead of exec, so a replaced service can answer
    // it.
    if (MessageService::instance().runDialog(chooser) != QDialog::Accepted) return;
    const QStringList chosen = chooser.selectedFiles();
    if (!chosen.isEmpty()) Edit->setText(QDir::toNativeSeparators(chosen.first()));
}

void Tf_KeluUpdate::OkClick() {
    const QString source = Edit->text();
    // cleanPath drops a trailing slash, so "…/App/" still gives the name "App".
    const QString sourceName = QFileInfo(QDir::cleanPath(source)).fileName();
    const QString programName = QFileInfo(programDir_).fileName();
    // A source that is not an existing folder skips this check, and CopyFolder reports it instead.
    if (QFileInfo(source).isDir() && sourceName != programName) {
        // A folder of another name would land beside the program folder and
        // update nothing.
        MessageService::instance().showMessage(
            QStringLiteral("選擇的資料夾「%1」與程式資料夾「%2」名稱不同,沒有複製任何檔案。"
                           "請選擇名稱為「%2」的資料夾......")
                .arg(sourceName, programName),
            MessageService::Warning, windowTitle());
    } else {
        // "/opt/erp/App" + "/" cut by 1 drops the empty last part and "App", giving "/opt/erp";
        // CopyFolder adds the source's name back, filling "/opt/erp/App".
        const CopyOutcome outcome = copyWithProgress(source, CutPathTail(programDir_ + u'/', 1));
        if (outcome.ok)
            updated_ = true;
        else
            MessageService::instance().showMessage(QStringLiteral("系統更新失敗......\n") +
                                                       outcome.error,
                                                   MessageService::Critical, windowTitle());
    }
    // Saved after either branch, whether or not the copy worked.
    if (CheckBox1->isChecked())
        Registry::WriteRegString(HKEY_CURRENT_CONFIG, kSourDirKey, "SourDir", source);
    // updated_ is never reset, so it stays true once any attempt succeeds.
    if (updated_) close();
}

CopyOutcome Tf_KeluUpdate::copyWithProgress(const QString& source, const QString& target) {
    // The copy of a large build takes a while: it runs on its own thread
    // while this one keeps the window drawn and its bar moving.
    copying_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{Edit, BitBtn1, CheckBox1, Ok, Exit, BitBtn2})
        w->setEnabled(false);
    // Range 0 to 0 shows a busy bar until the first staged report sets the real maximum.
    Progress->setRange(0, 0);
    Progress->setValue(0);
    Progress->show();
    // The queued lambda checks the QPointer and does nothing if the bar has been deleted.
    QPointer<QProgressBar> bar = Progress;
    CopyOutcome outcome;
    // The lambda captures outcome, source and target by reference; this function does not return
    // until the thread has ended.
    QThread* worker = QThread::create([&] {
        try {
            outcome = CopyFolder(source, target, {.staged = [bar](int done, int total) {
                                     QMetaObject::invokeMethod(
                                         bar,
                                         [bar, done, total] {
                                             if (!bar) return;
                                             bar->setMaximum(total);
                                             bar->setValue(done);
                                         },
                                         Qt::QueuedConnection);
                                 }});
        } catch (const std::exception& e) {
            // Nothing may leave a thread: the failure is the copy's outcome.
            outcome = {false, QString::fromLocal8Bit(e.what())};
        }
    });
    QEventLoop wait;
    connect(worker, &QThread::finished, &wait, &QEventLoop::quit);
    worker->start();
    // Returns when the thread emits finished, which can happen before the thread has fully
    // stopped.
    wait.exec(); // the controls are disabled and closing is refused meanwhile
    // Waits for the thread to stop entirely before deleting it.
    worker->wait();
    delete worker;
    // The last staged report may still be queued. Delivering it now makes the bar show, for
    // example, 22 of 22 before the window closes.
    QCoreApplication::sendPostedEvents(Progress); // the count of the last file
    copying_ = false;
    for (QWidget* w : std::initializer_list<QWidget*>{Edit, BitBtn1, CheckBox1, Ok, Exit, BitBtn2})
        w->setEnabled(true);
    // On success the bar stays visible, and OkClick closes the window.
    if (!outcome.ok) Progress->hide();
    return outcome;
}

void Tf_KeluUpdate::closeEvent(QCloseEvent* event) {
    // Half a copy is undone only by the copy itself.
    if (copying_)
        event->ignore();
    else
        QWidget::closeEvent(event);
}

void Tf_KeluUpdate::ExitClick() {
    close();
}

void Tf_KeluUpdate::BitBtn2Click() {
    // The new height is picked from the memo's current state before it is toggled: a hidden memo
    // gives kHeightWithNote and is then shown.
    setFixedHeight(Memo->isVisible() ? kHeight : kHeightWithNote);
    Memo->setVisible(!Memo->isVisible());
}

} // namespace kelu::update
