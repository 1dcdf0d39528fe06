#pragma once

#include <QFrame>
#include <QHBoxLayout>
#include <QSize>
#include <QString>
#include <functional>

class QAction;
class QMenu;
class QToolButton;
class QWidget;

namespace kelu::data {
class DataSet;
}

namespace kelu::client {

// A toolbar button of the data screens: caption under a drawn picture.
// The screens' tool bars: a framed row of tool buttons and separators.
class ToolRow {
public:
    ToolRow(QWidget* owner, QSize buttonSize);
    QFrame* frame() const { return frame_; }
    QToolButton* add(const char* name, const QString& caption, const QString& hint,
                     const QString& icon);
    void separator();
    QHBoxLayout* layout() const { return layout_; }

private:
    QFrame* frame_;
    QHBoxLayout* layout_;
    QSize size_;
};

QToolButton* MakeToolButton(QWidget* bar, const char* name, const QString& caption,
                            const QString& hint, const QString& icon, const QSize& size);

// A shared action of the control panel by name ("acOp", "acFind"), or nullptr
// while there is no control panel or it has no such action.
QAction* SharedAction(const QString& name);
// Lets a button act through the shared action of that name; without one the
// button is disabled, since it would do nothing.
bool LinkSharedAction(QToolButton* button, const QString& actionName);

// A popup item that runs the shared action of that name, with its caption,
// shortcut (shown) and enabled state; without the action it stays off.
QAction* AddSharedItem(QMenu* popup, QObject* owner, const char* name, const char* actionName,
                       const QString& caption);

// First, prior, next and last move the dataset while it is open.
void ConnectNavigation(QToolButton* first, QToolButton* prior, QToolButton* next, QToolButton* last,
                       kelu::data::DataSet* dataSet);

// Shows a screen as a maximised MDI child of the main window.
void ShowScreenMaximized(QWidget* screen);

// The wait cursor for as long as it lives.
struct WaitCursor {
    WaitCursor();
    ~WaitCursor();
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

// A button that stands for a shared action shows that action's caption and
// hint (the control panel's, translated with it); without the action it
// keeps its own. Returns whether it took them.
bool TakeSharedCaption(QToolButton* button, const QString& actionName);
// The four navigation buttons and the shared "first", "prior", "next", "last".
void TakeNavigationCaptions(QToolButton* first, QToolButton* prior, QToolButton* next,
                            QToolButton* last);

// Writes "當前記錄數: n" into the main window's status bar, when there is one.
void ShowRecordCountInStatus(int count);
// Whether the screen is the one in front of the main window's screens,
// whichever window of the program is active; one outside it counts as in front.
bool ScreenInFront(const QWidget* screen);
// The count of a screen's rows, written only by the screen in front.
void ShowRecordCountOf(const QWidget* screen, int count);
// Keeps that count with a screen's dataset while its rows arrive (they are
// read while the program is idle): the rows read so far, exact once reading
// ends. Only the screen in front writes it.
void FollowRecordCount(kelu::data::DataSet* ds, QWidget* screen);
// The status bar counts the dataset's rows whenever it is opened, read again
// or closed, and shows 0 once the screen is gone.
void CountRowsInStatus(QWidget* screen, kelu::data::DataSet* dataSet);

// Closes every visible stay-on-top window of the program, newest first.
void CloseStayOnTopWindows();
// The same before a screen starts to close, so that the questions of entry
// screens holding edits are answered while every screen still stands. An
// entry screen whose Yes saved stays open by its own rule; it is closed
// again, now without changes. False when one keeps changes it could not save.
bool CloseStayOnTopWindowsFirst();

// The report dialog: master (may be null) and detail data and the screen's
// caption. The report part installs it; without it printing does nothing.
using ReportOpener = std::function<void(kelu::data::DataSet* master, kelu::data::DataSet* detail,
                                        const QString& caption)>;
void SetReportOpener(ReportOpener opener);
void OpenReport(kelu::data::DataSet* master, kelu::data::DataSet* detail, const QString& caption);

} // namespace kelu::client
