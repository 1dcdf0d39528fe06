/*
 * Shows a report engine's pages in a dialog that owns the engine, with a zoom box, a page list,
 * text search and printing. The constructor builds the widgets, lays out the first page at once,
 * and starts a zero-interval timer whose layoutSome() keeps laying out in short slices while the
 * event loop is idle. After every layout step, showCount() pushes the page count into the
 * PageListModel, the page view, the progress bar and the status label, and stops the timer once
 * the engine is finished. The page list and the view follow each other through two connections
 * that act only when the other side differs, so neither sets off the other again. findNext() lays
 * out the whole report before it searches.
 */
#include "platform/report/ReportPreview.h"

#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"
#include "platform/report/ReportPageView.h"

#include <QAbstractListModel>
#include <QComboBox>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTimer>
#include <QVBoxLayout>

namespace kelu::report {

// The engine sets up the printer before the dialog opens, so the dialog shows the engine's
// settings on the default printer.
bool printWithDialog(ReportEngine& engine, QWidget* parent) {
    QPrinter printer(QPrinterInfo::defaultPrinter(), QPrinter::HighResolution);
    engine.setupPrinter(printer);
    QPrintDialog dialog(&printer, parent);
    dialog.setWindowTitle(QStringLiteral("列印"));
    // Cancelling returns false and prints nothing.
    if (kelu::MessageService::instance().runDialog(dialog) != QDialog::Accepted) return false;
    // from and to stay 0 unless the user picked a page range in the dialog.
    int from = 0, to = 0;
    if (printer.printRange() == QPrinter::PageRange) {
        from = printer.fromPage();
        to = printer.toPage();
    }
    engine.print(printer, from, to);
    return true;
}

// "第 n 页" for each page counted so far, without an item per page.
class PageListModel : public QAbstractListModel {
public:
    using QAbstractListModel::QAbstractListModel;
    // The list is flat: a valid parent index has no rows.
    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : count_;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid()) return {};
        // The label is built when asked for, so row 0 reads as page 1 and no per-page storage is
        // kept.
        return QStringLiteral("第 %1 頁").arg(index.row() + 1);
    }
    // The count only grows; an equal or smaller count is ignored. Example: with count_ 3,
    // setCount(5) inserts rows 3 and 4.
    void setCount(int count) {
        if (count <= count_) return;
        beginInsertRows({}, count_, count - 1);
        count_ = count;
        endInsertRows();
    }

private:
    int count_ = 0;
};

ReportPreview::ReportPreview(std::unique_ptr<ReportEngine> engine, QWidget* parent)
    : QDialog(parent), engine_(std::move(engine)) {
    setObjectName("ReportPreview");
    setWindowTitle(QStringLiteral("報表預覽 - %1").arg(engine_->layout().documentName));
    setWindowFlags(Qt::Window | Qt::WindowMinMaxButtonsHint | Qt::WindowCloseButtonHint);
    // Closing the dialog deletes it, and with it the engine it owns.
    setAttribute(Qt::WA_DeleteOnClose);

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
    pages_ = new QListView(split);
    pages_->setObjectName("lbPages");
    pages_->setMaximumWidth(160);
    pages_->setUniformItemSizes(true);
    model_ = new PageListModel(pages_);
    pages_->setModel(model_);
    view_ = new ReportPageView(*engine_, split);
    view_->setObjectName("ppViewer");
    split->addWidget(pages_);
    split->addWidget(view_);
    split->setStretchFactor(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(tools);
    layout->addWidget(split, 1);

    connect(print, &QPushButton::clicked, this, guardedSlot([this] { printReport(); }));
    connect(closeButton, &QPushButton::clicked, this, &QDialog::close);
    // Typed or picked text has its percent sign removed before parsing, so "150%" and " 150 " both
    // give 150. Non-numbers and values outside 1 to 1000 are ignored and the zoom stays as it was.
    connect(zoom_, &QComboBox::currentTextChanged, this, guardedSlot([this](const QString& t) {
                QString digits = t;
                digits.remove(u'%');
                bool ok = false;
                const int percent = digits.trimmed().toInt(&ok);
                if (ok && percent > 0 && percent <= 1000) setZoomPercent(percent);
            }));
    auto doFind = guardedSlot([this] {
        // An empty search box does nothing; only a search that finds nothing shows a message.
        if (!find_->text().isEmpty() && !findNext(find_->text()))
            kelu::MessageService::instance().showMessage(
                QStringLiteral("找不到 \"%1\"").arg(find_->text()));
    });
    connect(findButton, &QPushButton::clicked, this, doFind);
    connect(find_, &QLineEdit::returnPressed, this, doFind);
    connect(pages_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            guardedSlot([this](const QModelIndex& index) {
                // The page list's row r is page r + 1; the check keeps a row change caused by the
                // view from setting the same page again.
                if (index.isValid() && index.row() + 1 != view_->currentPage())
                    view_->setCurrentPage(index.row() + 1);
            }));
    connect(view_, &ReportPageView::currentPageChanged, this, guardedSlot([this](int page) {
                // No list row exists yet for a page past the rows counted so far, and then the
                // list is left as it is.
                const QModelIndex index = model_->index(page - 1);
                if (index.isValid() && pages_->currentIndex() != index)
                    pages_->setCurrentIndex(index);
            }));

    // The first page now, the count of the rest while idle.
    timer_ = new QTimer(this);
    // A zero interval fires whenever the event loop has no other work, so layout runs between user
    // events.
    timer_->setInterval(0);
    connect(timer_, &QTimer::timeout, this, guardedSlot([this] { layoutSome(); }));
    // One page is laid out before the dialog shows. If that ends the report, the progress bar is
    // hidden and the timer never starts.
    engine_->layoutMore(1);
    showCount();
    pages_->setCurrentIndex(model_->index(0));
    if (engine_->finished())
        progress_->hide();
    else
        timer_->start();
    // Setting the text goes through the currentTextChanged handler above, which applies 100%.
    zoom_->setCurrentText(QStringLiteral("100%"));
    resize(1000, 800);
}

ReportPreview::~ReportPreview() = default;

// Calls layoutMore(20) again and again until it reports done or about 30 ms have passed, so each
// timer tick stays short and the window keeps responding.
void ReportPreview::layoutSome() {
    QElapsedTimer clock;
    clock.start();
    bool done = false;
    while (!done && clock.elapsed() < 30)
        done = engine_->layoutMore(20);
    showCount();
}

void ReportPreview::finishLayout() {
    engine_->layoutAll();
    showCount();
}

// Runs after every layout step. The progress range uses at least 1, so a report with no rows gets
// 0..1 and not 0..0, which QProgressBar would draw as a busy indicator.
void ReportPreview::showCount() {
    const bool done = engine_->finished();
    model_->setCount(engine_->pageCount());
    view_->pagesChanged();
    progress_->setRange(0, std::max(1, engine_->rowTotal()));
    progress_->setValue(engine_->rowsDone());
    status_->setText(done ? QStringLiteral("共 %1 頁").arg(engine_->pageCount())
                          : QStringLiteral("已排版 %1 頁").arg(engine_->pageCount()));
    // Once the engine is finished, the idle timer stops and the progress bar goes away.
    if (done) {
        timer_->stop();
        progress_->hide();
    }
}

// Every page must be laid out before its text can be searched, so this finishes the layout first.
bool ReportPreview::findNext(const QString& text) {
    finishLayout();
    const int n = engine_->pageCount();
    const int start = currentPage() - 1;
    // The search starts on the page after the current one and checks the current page last.
    // Example: with 5 pages and page 4 current, start is 3, and 0-based pages 4, 0, 1, 2, 3 are
    // checked, that is pages 5, 1, 2, 3, 4.
    for (int step = 1; step <= n; ++step) {
        const int page = (start + step) % n;
        if (engine_->pageText(page).contains(text, Qt::CaseInsensitive)) {
            view_->setCurrentPage(page + 1);
            return true;
        }
    }
    return false;
}

void ReportPreview::setZoomPercent(int percent) {
    const QString shown = QStringLiteral("%1%").arg(percent);
    if (zoom_->currentText() != shown) {
        // The blocker keeps this text change from reaching the currentTextChanged handler, which
        // would call this method again.
        const QSignalBlocker quiet(zoom_);
        zoom_->setCurrentText(shown);
    }
    view_->setZoom(percent / 100.0);
}

int ReportPreview::currentPage() const {
    return view_->currentPage();
}

void ReportPreview::printReport() {
    printWithDialog(*engine_, this);
}

} // namespace kelu::report
