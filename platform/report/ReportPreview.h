#pragma once

#include "platform/report/ReportEngine.h"

#include <QDialog>
#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QProgressBar;
class QTimer;

namespace kelu::report {

// Asks for a printer (the default one preselected) through the message
// service and prints the report on it; a user without a printer picks
// "print to file" there. True when it printed.
bool printWithDialog(ReportEngine& engine, QWidget* parent = nullptr);

class PageListModel;
class ReportPageView;

// The preview window: pages as they will print, zoom by percentage, a list
// of pages, text search and printing. The first page shows at once; the
// rest are counted while the program is idle, with a progress bar.
class ReportPreview : public QDialog {
    Q_OBJECT
public:
    explicit ReportPreview(std::unique_ptr<ReportEngine> engine, QWidget* parent = nullptr);
    ~ReportPreview() override;

    ReportEngine& engine() { return *engine_; }
    ReportPageView* view() const { return view_; }
    QListView* pageList() const { return pages_; }
    QComboBox* zoom() const { return zoom_; }
    QLineEdit* findText() const { return find_; }
    QProgressBar* progress() const { return progress_; }

    // Counts every page that is left at once (tests, printing).
    void finishLayout();
    // The next page after the current one holding text (without regard to
    // case), wrapping around; it becomes current. False when none has it.
    bool findNext(const QString& text);
    void setZoomPercent(int percent);
    int currentPage() const; // 1-based

public slots:
    void printReport();

private:
    void layoutSome();
    void showCount();

    std::unique_ptr<ReportEngine> engine_;
    ReportPageView* view_;
    PageListModel* model_;
    QListView* pages_;
    QComboBox* zoom_;
    QLineEdit* find_;
    QProgressBar* progress_;
    QLabel* status_;
    QTimer* timer_;
};

} // namespace kelu::report
