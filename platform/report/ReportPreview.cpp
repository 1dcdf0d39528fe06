#include "platform/report/ReportPreview.h"

#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace kelu::report {

bool printWithDialog(ReportEngine& engine, QWidget* parent) {
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    engine.setupPrinter(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("列印"));
    if (kelu::MessageService::instance().runDialog(dialog) != QDialog::Accepted) return false;
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    engine.print(printer, from, to);
    return true;
}

ReportPreview::ReportPreview(std::unique_ptr<ReportEngine> engine, QWidget* parent)
    : QDialog(parent), engine_(std::move(engine)),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    setObjectName("ReportPreview");
    setWindowTitle(QStringLiteral("報表預覽 - %1").arg(engine_->layout().documentName));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    engine_->setupPrinter(*printer_);

    auto* tools = new QHBoxLayout;
    auto* print = new QPushButton(QStringLiteral("列印"), this);
    print->setObjectName("btnPrint");
    zoom_ = new QComboBox(this);
    zoom_->setObjectName("cbZoom");
    zoom_->setEditable(true);
    for (int z : {25, 50, 75, 100, 125, 150, 200, 300})
        zoom_->addItem(QStringLiteral("%1%").arg(z));
    find_ = new QLineEdit(this);
    find_->setObjectName("edFind");
    find_->setPlaceholderText(QStringLiteral("尋找文字"));
    auto* findButton = new QPushButton(QStringLiteral("尋找"), this);
    findButton->setObjectName("btnFind");
    progress_ = new QProgressBar(this);
    progress_->setObjectName("pbLayout");
    progress_->setMaximumWidth(200);
    status_ = new QLabel(this);
    auto* closeButton = new QPushButton(QStringLiteral("關閉"), this);
    tools->addWidget(print);
    tools->addWidget(new QLabel(QStringLiteral("縮放："), this));
    tools->addWidget(zoom_);
    tools->addWidget(find_);
    tools->addWidget(findButton);
    tools->addStretch();
    tools->addWidget(status_);
    tools->addWidget(progress_);
    tools->addWidget(closeButton);

    auto* split = new QSplitter(this);
    pages_ = new QListWidget(split);
    pages_->setObjectName("lbPages");
    pages_->setMaximumWidth(160);
    view_ = new QPrintPreviewWidget(printer_.get(), split);
    view_->setObjectName("ppViewer");
    split->addWidget(pages_);
    split->addWidget(view_);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(split, 1);

    connect(view_, &QPrintPreviewWidget::paintRequested, this,
            guardedSlot([this](QPrinter* p) { paintPages(p); }));
    connect(print, &QPushButton::clicked, this, guardedSlot([this] { printReport(); }));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    connect(zoom_, &QComboBox::currentTextChanged, this, guardedSlot([this](const QString& t) {
                QString digits = t;
                digits.remove(u'%');
                bool ok = false;
                const int percent = digits.trimmed().toInt(&ok);
                if (ok && percent > 0) setZoomPercent(percent);
            }));
    auto doFind = guardedSlot([this] {
        if (!find_->text().isEmpty() && !findNext(find_->text()))
            kelu::MessageService::instance().showMessage(
                QStringLiteral("找不到 \"%1\"").arg(find_->text()));
    });
    connect(findButton, &QPushButton::clicked, this, doFind);
    connect(find_, &QLineEdit::returnPressed, this, doFind);
    connect(pages_, &QListWidget::currentRowChanged, this, [this](int row) {
        if (row >= 0 && row + 1 != view_->currentPage()) view_->setCurrentPage(row + 1);
    });
    connect(view_, &QPrintPreviewWidget::previewChanged, this, [this] {
        const int row = view_->currentPage() - 1;
        if (row >= 0 && row < pages_->count() && pages_->currentRow() != row)
            pages_->setCurrentRow(row);
    });

    // The first page now, the rest while idle.
    timer_ = new QTimer(this);
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, guardedSlot([this] { layoutSome(); }));
    engine_->layoutMore(1);
    refreshPageList();
    if (engine_->finished()) {
        progress_->hide();
    } else {
        progress_->setRange(0, std::max(1, engine_->rowTotal()));
        timer_->start();
    }
    zoom_->setCurrentText(QStringLiteral("100%"));
    resize(1000, 800);
}

ReportPreview::~ReportPreview() = default;

void ReportPreview::layoutSome() {
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    while (!done && clock.elapsed() < 40)
        done = engine_->layoutMore(5);
    progress_->setValue(engine_->rowsDone());
    status_->setText(QStringLiteral("已排版 %1 頁").arg(engine_->pageCount()));
    if (done) {
        timer_->stop();
        progress_->hide();
        refreshPageList();
    }
}

void ReportPreview::finishLayout() {
    if (engine_->finished()) return;
    engine_->layoutAll();
    layoutSome();
}

void ReportPreview::refreshPageList() {
    const int current = std::max(1, view_->currentPage());
    pages_->clear();
    for (int i = 1; i <= engine_->pageCount(); ++i)
        pages_->addItem(QStringLiteral("第 %1 頁").arg(i));
    status_->setText(engine_->finished()
                         ? QStringLiteral("共 %1 頁").arg(engine_->pageCount())
                         : QStringLiteral("已排版 %1 頁").arg(engine_->pageCount()));
    view_->updatePreview();
    view_->setCurrentPage(std::min(current, engine_->pageCount()));
}

void ReportPreview::paintPages(QPrinter* printer) {
    QPainter painter(printer);
    for (int i = 0; i < engine_->pageCount(); ++i) {
        if (i > 0) printer->newPage();
        engine_->drawPage(painter, i);
    }
}

bool ReportPreview::findNext(const QString& text) {
    finishLayout();
    const int n = engine_->pageCount();
    const int start = currentPage() - 1;
    for (int step = 1; step <= n; ++step) {
        const int page = (start + step) % n;
        if (engine_->pageText(page).contains(text, Qt::CaseInsensitive)) {
            view_->setCurrentPage(page + 1);
            pages_->setCurrentRow(page);
            return true;
        }
    }
    return false;
}

void ReportPreview::setZoomPercent(int percent) {
    const QString shown = QStringLiteral("%1%").arg(percent);
    if (zoom_->currentText() != shown) {
        const QSignalBlocker quiet(zoom_);
        zoom_->setCurrentText(shown);
    }
    view_->setZoomMode(QPrintPreviewWidget::CustomZoom);
    view_->setZoomFactor(percent / 100.0);
}

int ReportPreview::currentPage() const {
    return view_->currentPage();
}

void ReportPreview::printReport() {
    printWithDialog(*engine_, this);
}

} // namespace kelu::report
