/*
 * Helpers the data screens share to build tool rows, tie buttons and popup items to the control
 * panel's named actions, step a dataset, and keep the main window's record count in step with the
 * screen in front. Actions are looked up by searching the control panel's children at the moment
 * of linking, so a control linked while no panel or action exists stays disabled. Other helpers
 * close stay-on-top windows before a screen closes and hold the one report opener that printing
 * goes through.
 */
#include "client/screens/toolbar/ScreenSupport.h"

#include "client/foundation/mainwindow/Tmain.h"
#include "client/screens/entry/Tf_singbasic.h"
#include "client/screens/toolbar/ScreenIcons.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

namespace kelu::client {

QToolButton* MakeToolButton(QWidget* bar, const char* name, const QString& caption,
                            const QString& hint, const QString& icon, const QSize& size) {
    auto* b = new QToolButton(bar);
    b->setObjectName(QLatin1String(name));
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    // Pictures are drawn at 32 pixels and shown here at 18.
    b->setIcon(ScreenIcon(icon));
    b->setIconSize(QSize(18, 18));
    // At least the row's button size; wider when the caption (its own or a
    // translated one) needs it, so that no text touches the edges.
    b->setMinimumSize(size);
    b->setMaximumHeight(size.height());
    // With a fixed policy the button keeps its size hint but never drops below the row size, and
    // the maximum height keeps every button of a row equally tall.
    b->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

ToolRow::ToolRow(QWidget* owner, QSize buttonSize) : size_(buttonSize) {
    frame_ = new QFrame(owner);
    frame_->setObjectName("ToolBar1");
    frame_->setFrameShape(QFrame::StyledPanel);
    layout_ = new QHBoxLayout(frame_);
    layout_->setContentsMargins(2, 1, 2, 1);
    layout_->setSpacing(0);
}

QToolButton* ToolRow::add(const char* name, const QString& caption, const QString& hint,
                          const QString& icon) {
    QToolButton* b = MakeToolButton(frame_, name, caption, hint, icon, size_);
    layout_->addWidget(b);
    return b;
}

void ToolRow::separator() {
    auto* line = new QFrame(frame_);
    line->setFrameShape(QFrame::VLine);
    line->setFrameShadow(QFrame::Sunken);
    // The layout has no spacing of its own, so the line gets three pixels on each side from these
    // spacings.
    layout_->addSpacing(3);
    layout_->addWidget(line);
    layout_->addSpacing(3);
}

QAction* SharedAction(const QString& name) {
    Tmain* main = Tmain::instance();
    QWidget* panel = main ? main->controlPanel() : nullptr;
    if (!panel) return nullptr;
    // findChildren searches the whole tree under the panel, and the first action whose object name
    // matches without regard to case wins, so "ACOP" finds "acOp".
    for (QAction* a : panel->findChildren<QAction*>())
        if (a->objectName().compare(name, Qt::CaseInsensitive) == 0) return a;
    return nullptr;
}

bool LinkSharedAction(QToolButton* button, const QString& actionName) {
    QAction* action = SharedAction(actionName);
    if (!action) {
        button->setEnabled(false);
        return false;
    }
    // The caption and icon are read before linking and set again afterwards, so the button keeps
    // its own rather than the action's.
    const QString caption = button->text();
    const QIcon icon = button->icon();
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    // From here on the button follows the action's enabled state, starting from the state the
    // action has now.
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    button->setEnabled(action->isEnabled());
    button->setText(caption);
    button->setIcon(icon);
    return true;
}

QAction* AddSharedItem(QMenu* popup, QObject* owner, const char* name, const char* actionName,
                       const QString& caption) {
    auto* item = new QAction(caption, owner);
    item->setObjectName(QLatin1String(name));
    // The caption passed in is used only when there is no shared action. When there is one, the
    // item shows that action's text and shortcut instead.
    if (QAction* shared = SharedAction(QLatin1String(actionName))) {
        item->setText(shared->text());
        item->setShortcut(shared->shortcut());
        item->setShortcutVisibleInContextMenu(true);
        item->setEnabled(shared->isEnabled());
        QObject::connect(shared, &QAction::enabledChanged, item, &QAction::setEnabled);
        QObject::connect(item, &QAction::triggered, shared, &QAction::trigger);
    } else {
        item->setEnabled(false);
    }
    popup->addAction(item);
    return item;
}

void ConnectNavigation(QToolButton* first, QToolButton* prior, QToolButton* next, QToolButton* last,
                       kelu::data::DataSet* dataSet) {
    using kelu::data::DataSet;
    const std::pair<QToolButton*, void (DataSet::*)()> steps[] = {{first, &DataSet::first},
                                                                  {prior, &DataSet::prior},
                                                                  {next, &DataSet::next},
                                                                  {last, &DataSet::last}};
    // The dataset is each connection's context, so the links end when it is destroyed. A click
    // while the dataset is closed does nothing.
    for (const auto& [button, step] : steps)
        QObject::connect(button, &QToolButton::clicked, dataSet,
                         kelu::guardedSlot([dataSet, step = step] {
                             if (dataSet->active()) (dataSet->*step)();
                         }));
}

void ShowScreenMaximized(QWidget* screen) {
    ShowMdiScreen(screen);
    // When the screen sits in an MDI sub-window, that sub-window is maximised; otherwise the
    // screen itself is.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget()))
        sub->showMaximized();
    else
        screen->showMaximized();
}

// Each instance pushes one override cursor and its destructor pops it, so nested instances unwind
// in order.
WaitCursor::WaitCursor() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
}

WaitCursor::~WaitCursor() {
    QApplication::restoreOverrideCursor();
}

bool TakeSharedCaption(QToolButton* button, const QString& actionName) {
    const QAction* action = SharedAction(actionName);
    if (!action) return false;
    button->setText(action->text());
    button->setToolTip(action->toolTip());
    return true;
}

void TakeNavigationCaptions(QToolButton* first, QToolButton* prior, QToolButton* next,
                            QToolButton* last) {
    TakeSharedCaption(first, "first");
    TakeSharedCaption(prior, "prior");
    TakeSharedCaption(next, "next");
    TakeSharedCaption(last, "last");
}

void ShowRecordCountInStatus(int count) {
    if (Tmain* main = Tmain::instance()) main->ShowRecordCount(count);
}

bool ScreenInFront(const QWidget* screen) {
    auto* sub = qobject_cast<QMdiSubWindow*>(screen->parentWidget());
    QMdiArea* area = sub ? sub->mdiArea() : nullptr;
    if (!area) return true;
    // By the stack, not by activation: while an entry screen or a dialog is
    // the active window, the screen in front still owns the count.
    const QList<QMdiSubWindow*> stack = area->subWindowList(QMdiArea::StackingOrder);
    // The stacking list ends with the topmost window, so walking it from the end finds the highest
    // visible sub-window. For example, with A, B hidden and C, only C counts as in front. With no
    // visible sub-window at all, the screen counts as in front.
    for (auto it = stack.crbegin(); it != stack.crend(); ++it)
        if ((*it)->isVisible()) return *it == sub;
    return true;
}

void ShowRecordCountOf(const QWidget* screen, int count) {
    if (ScreenInFront(screen)) ShowRecordCountInStatus(count);
}

void FollowRecordCount(kelu::data::DataSet* ds, QWidget* screen) {
    // A list closed (read again and failed) shows no rows: nor does its count.
    auto show = kelu::guardedSlot(
        [ds, screen] { ShowRecordCountOf(screen, ds->active() ? ds->fetchedCount() : 0); });
    // Both signals take the screen as context, so the count stops following the dataset once the
    // screen is destroyed.
    QObject::connect(ds, &kelu::data::DataSet::rowsFetched, screen, show);
    // Rows read while the controls were held (an entry screen reading the
    // list again and finding its record) are told with the reset that follows.
    QObject::connect(ds, &kelu::data::DataSet::layoutReset, screen, show);
}

void CountRowsInStatus(QWidget* screen, kelu::data::DataSet* dataSet) {
    QObject::connect(dataSet, &kelu::data::DataSet::layoutReset, screen, [dataSet] {
        kelu::guarded(
            [dataSet] { ShowRecordCountInStatus(dataSet->active() ? dataSet->recordCount() : 0); });
    });
    // This link has no context object, so it runs when the screen is destroyed and writes 0 even
    // if another screen is in front.
    QObject::connect(screen, &QObject::destroyed, [] { ShowRecordCountInStatus(0); });
}

void CloseStayOnTopWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* w = *it;
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) w->close();
    }
}

bool CloseStayOnTopWindowsFirst() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        // Closing may delete the window, so a guarded pointer tells whether it still exists.
        QPointer<QWidget> w = *it;
        if (!w->isVisible() || !(w->windowFlags() & Qt::WindowStaysOnTopHint)) continue;
        // A refused close may leave an entry screen that saved and stayed open. With no unsaved
        // changes left it is closed once more, and a window still showing stops the walk with
        // false, leaving the windows before it in the list open.
        if (w->close() || !w) continue;
        auto* entry = qobject_cast<Tf_singbasic*>(w.data());
        if (entry && !entry->HasUnsavedChanges()) entry->close();
        if (w && w->isVisible()) return false;
    }
    return true;
}

namespace {
ReportOpener& reportOpener() {
    // Empty until SetReportOpener installs one; OpenReport checks it before each call.
    static ReportOpener opener;
    return opener;
}
} // namespace

void SetReportOpener(ReportOpener opener) {
    reportOpener() = std::move(opener);
}

void OpenReport(kelu::data::DataSet* master, kelu::data::DataSet* detail, const QString& caption) {
    if (reportOpener()) reportOpener()(master, detail, caption);
}

} // namespace kelu::client
