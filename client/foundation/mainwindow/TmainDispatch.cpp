/*
 * Opens module screens from menu items and control-panel buttons, and keeps the MDI area, the mode
 * toolbar and the control panel in step. A request first looks for a screen already open under the
 * form name and brings that screen forward. Otherwise openScreenFor looks up the form type in
 * q_form and passes it to OpenFormByType, which runs the screen factory registered for the type.
 * Screens added through addScreen are freed together with their MDI frames, and the control panel
 * returns when the last other screen is gone. The window switcher lists the MDI frames in creation
 * order.
 */
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/ErrorLog.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QAction>
#include <QApplication>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QRegularExpression>
#include <QToolBar>

namespace kelu::client {

namespace {

QMdiSubWindow* subWindowOf(QWidget* w) {
    // The walk goes up through the parents, so a widget nested inside a screen still finds its MDI
    // frame; a window outside the MDI area gives nullptr.
    for (QWidget* p = w; p; p = p->parentWidget())
        if (auto* sub = qobject_cast<QMdiSubWindow*>(p)) return sub;
    return nullptr;
}

bool isStayOnTop(QWidget* w) {
    return w->isWindow() && w->isVisible() && (w->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The form type of a form name from q_form (read at start-up); empty when
// the name has no row.
bool findFormType(const QString& formName, QString* type) {
    kelu::data::DataSet* q = SysDataModule()->q_form;
    if (!q->active()) q->open();
    const auto* name = q->fieldByName("name");
    const auto* typeField = q->fieldByName("type");
    // All rows are fetched so that fetchedCount covers the whole result. Names are compared
    // trimmed and in any case, and the first matching row wins.
    q->fetchAll();
    for (int pos = 0; pos < q->fetchedCount(); ++pos) {
        if (q->valueAt(pos, name->index())
                .toString()
                .trimmed()
                .compare(formName, Qt::CaseInsensitive) == 0) {
            QString t = q->valueAt(pos, typeField->index()).toString();
            // Only trailing whitespace is cut from the type, whereas the name is trimmed at both
            // ends.
            while (!t.isEmpty() && t.back().isSpace())
                t.chop(1);
            *type = t;
            return true;
        }
    }
    return false;
}

// A panel button's caption lines as one window title: Chinese lines run on,
// other words keep a blank between them.
QString ScreenTitleOf(const QString& caption) {
    QString title;
    for (const QString& line : caption.split(QRegularExpression("[\\r\\n]+"), Qt::SkipEmptyParts)) {
        const QString part = line.trimmed();
        if (part.isEmpty()) continue;
        // A blank goes in only when either side of the join is below U+2E80, where the CJK blocks
        // begin. Example: the lines "Stock" and "List" give "Stock List", while two CJK lines are
        // joined with nothing between them.
        if (!title.isEmpty() &&
            (title.back().unicode() < 0x2e80 || part.front().unicode() < 0x2e80))
            title += QLatin1Char(' ');
        title += part;
    }
    return title;
}

// The panel and the module-group buttons come back when no screen but the
// panel is open.
void showPanelWhenNoScreenIsOpen(Tmain& main) {
    QWidget* panel = main.controlPanel();
    if (!panel) return;
    // Any frame other than the panel's keeps the panel shrunk and the mode toolbar as it is.
    for (QMdiSubWindow* sub : main.mdiArea->subWindowList())
        if (sub->widget() != panel) return;
    main.cb->show();
    main.maximizeControlPanel();
}

bool opensNothingAndKeepsThePanel(const QString& type) {
    // These types open no MDI screen, so the mode toolbar stays shown for them.
    return type == "help" || type == "about" || type == "CalcPrice";
}

} // namespace

QWidget* Tmain::FindOpenScreen(const QString& formName) {
    const QList<QWidget*> forms = RegisteredForms();
    for (auto it = forms.crbegin(); it != forms.crend(); ++it) {
        QWidget* form = *it;
        if (form == this) continue;
        // A stay-on-top window is closed and never returned, even when its name matches.
        if (isStayOnTop(form)) {
            form->close();
            continue;
        }
        // Example: the form name fX matches a form named fX or dfX.
        if (form->objectName() == formName || form->objectName() == "d" + formName) return form;
    }
    return nullptr;
}

QMdiSubWindow* Tmain::addScreen(QWidget* screen) {
    QMdiSubWindow* sub = mdiArea->addSubWindow(screen);
    sub->setWindowIcon(windowIcon());
    // A screen that closes itself (exit button, Esc) is freed; its frame
    // goes with it, so that no empty window stays in the switcher.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    // Queued: when the frame itself is being freed (its close box) the
    // pointer is null by then.
    connect(screen, &QObject::destroyed, this,
            guardedSlot([this, sub = QPointer<QMdiSubWindow>(sub)] {
                // The frame may already be gone by the time this queued call runs. When no frame
                // is active after it goes, the control panel is maximised again.
                if (!sub) return;
                sub->hide();
                delete sub.data();
                if (pic_ && !mdiArea->activeSubWindow()) maximizeControlPanel();
            }),
            Qt::QueuedConnection);
    screen->show();
    // The new frame is made active, so the new screen is on top.
    mdiArea->setActiveSubWindow(sub);
    return sub;
}

void Tmain::setControlPanel(QWidget* panel) {
    pic_ = panel;
}

void Tmain::shrinkControlPanel() {
    if (!pic_) return;
    // The panel is hidden rather than closed, so maximizeControlPanel can show the same panel
    // again.
    if (QMdiSubWindow* sub = subWindowOf(pic_))
        sub->hide();
    else
        pic_->hide();
}

void Tmain::maximizeControlPanel() {
    if (!pic_) return;
    QWidget* w = subWindowOf(pic_);
    if (!w) w = pic_;
    w->showMaximized();
    // Only a frame is made active; a panel that is not inside the MDI area is just maximised.
    if (auto* sub = qobject_cast<QMdiSubWindow*>(w)) mdiArea->setActiveSubWindow(sub);
}

void Tmain::MenuItemClick(QAction* item) {
    if (!item) return;
    // The panel is shrunk before the lookup, even when the lookup fails; in that case
    // openScreenFor brings the panel back.
    shrinkControlPanel();
    const QString formName = GetMenuFormName(item->data().toInt());
    if (QWidget* open = FindOpenScreen(formName)) {
        if (QMdiSubWindow* sub = subWindowOf(open)) {
            // A menu pick shows an open screen maximised, whereas a panel button below shows it at
            // its current size.
            sub->showMaximized();
            mdiArea->setActiveSubWindow(sub);
        } else {
            open->showMaximized();
        }
        cb->hide();
        return;
    }
    openScreenFor(formName, item->text(), false);
}

void Tmain::ConButtonClick(QWidget* button) {
    if (!button) return;
    ConButtonClick(button->objectName(), button->property("text").toString());
}

void Tmain::ConButtonClick(const QString& buttonName, const QString& caption) {
    const QString formName = "f" + buttonName;
    // A stored button may outlive the right it was laid out with.
    if (!HasFormRight(SysDataModule()->userCode(), formName)) {
        MessageService::instance().showMessage(QStringLiteral("你沒有使用此功能的權限......"),
                                               MessageService::Warning);
        return;
    }
    shrinkControlPanel();
    if (QWidget* open = FindOpenScreen(formName)) {
        if (QMdiSubWindow* sub = subWindowOf(open)) {
            sub->show();
            mdiArea->setActiveSubWindow(sub);
        } else {
            open->show();
            open->raise();
        }
        cb->hide();
        return;
    }
    // A caption that spans several lines becomes a single-line window title.
    openScreenFor(formName, ScreenTitleOf(caption), true);
}

void Tmain::openScreenFor(const QString& formName, const QString& caption, bool fromPanel) {
    QString type;
    // An unknown form name shows a warning and restores the mode toolbar, and also the panel when
    // nothing else is open.
    if (!findFormType(formName, &type)) {
        MessageService::instance().showMessage("not form type", MessageService::Warning);
        cb->show();
        showPanelWhenNoScreenIsOpen(*this);
        return;
    }
    if (opensNothingAndKeepsThePanel(type)) {
        // For these types, a menu pick closes the active screen unless that screen is the control
        // panel (named pic, in any case); a panel button leaves all screens open.
        if (!fromPanel) {
            QMdiSubWindow* active = mdiArea->activeSubWindow();
            if (active && active->widget() &&
                active->widget()->objectName().toLower() != QLatin1String("pic"))
                active->close();
        }
        cb->show();
    } else {
        // Any other type gets a screen of its own, so the mode toolbar hides.
        cb->hide();
    }
    try {
        OpenFormByType(formName, type, caption, Extra);
    } catch (...) {
        // The panel is restored before the exception travels on, so a failed open does not leave
        // the main window empty.
        showPanelWhenNoScreenIsOpen(*this);
        throw;
    }
    // A modal screen (stock initialisation, the about box) has closed by
    // now, and help opens nothing: the main window must not stay grey.
    showPanelWhenNoScreenIsOpen(*this);
}

void Tmain::LbformDropDown() {
    // The list is rebuilt each time it opens, so item i is the i-th frame in the creation order
    // that LbformChange uses. The first item is always the one selected.
    Lbform->clear();
    for (QMdiSubWindow* sub : mdiArea->subWindowList(QMdiArea::CreationOrder))
        Lbform->addItem(sub->windowTitle());
    Lbform->setCurrentIndex(0);
}

void Tmain::LbformChange(int index) {
    // Stay-on-top windows are closed before switching, even when the index is out of range.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (isStayOnTop(w)) w->close();
    const QList<QMdiSubWindow*> subs = mdiArea->subWindowList(QMdiArea::CreationOrder);
    if (index < 0 || index >= subs.size()) return;
    QMdiSubWindow* sub = subs[index];
    // Choosing the frame that is already active and visible does nothing.
    if (sub == mdiArea->activeSubWindow() && sub->isVisible()) return;
    // The mode toolbar shows only when the chosen frame holds the control panel, matched against
    // the exact objectName pic.
    cb->setVisible(sub->widget() && sub->widget()->objectName() == "pic");
    sub->showMaximized();
    mdiArea->setActiveSubWindow(sub);
}

bool OpenFormByType(const QString& formName, const QString& formType, const QString& caption,
                    const QString& extra) {
    // The form definition is opened even when no factory is registered for the type; in that case
    // the function returns false.
    OpenFormDefinition(formName, formType);
    const ScreenFactory* factory = ScreenRegistry::find(formType);
    if (!factory) return false;
    (*factory)(ScreenRequest{formName, formType, caption, extra});
    return true;
}

void ShowMdiScreen(QWidget* screen) {
    // Without a main window the screen is shown as a window of its own.
    if (Tmain* main = Tmain::instance())
        main->addScreen(screen);
    else
        screen->show();
}

} // namespace kelu::client
