#include "client/screens/toolbar/ScreenSupport.h"

#include "client/foundation/mainwindow/Tmain.h"
#include "client/screens/toolbar/ScreenIcons.h"

#include <QAction>
#include <QApplication>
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
    b->setIcon(ScreenIcon(icon));
    b->setIconSize(QSize(18, 18));
    // At least the row's button size; wider when the caption (its own or a
    // translated one) needs it, so that no text touches the edges.
    b->setMinimumSize(size);
    b->setMaximumHeight(size.height());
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
    layout_->addSpacing(3);
    layout_->addWidget(line);
    layout_->addSpacing(3);
}

QAction* SharedAction(const QString& name) {
    Tmain* main = Tmain::instance();
    QWidget* panel = main ? main->controlPanel() : nullptr;
    if (!panel) return nullptr;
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
    const QString caption = button->text();
    const QIcon icon = button->icon();
    QObject::connect(button, &QToolButton::clicked, action, &QAction::trigger);
    QObject::connect(action, &QAction::enabledChanged, button, &QWidget::setEnabled);
    button->setEnabled(action->isEnabled());
    button->setText(caption);
    button->setIcon(icon);
    return true;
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

void CloseStayOnTopWindows() {
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it) {
        QWidget* w = *it;
        if (w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint)) w->close();
    }
}

namespace {
ReportOpener& reportOpener() {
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
