/*
 * Resolves key clashes between the shared actions, meaning those whose parent is named "AlMain",
 * and a focused screen's own actions, through one application-wide event filter. On a
 * ShortcutOverride the filter looks for a screen action on that key and claims the key only when a
 * shared action also uses it. It remembers that action, and the KeyPress with the same key that
 * follows triggers it. InstallScreenKeys creates the filter once, owned by the application.
 */
#include "client/screens/actions/ScreenKeys.h"

#include "platform/gui/Application.h"

#include <QAction>
#include <QApplication>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace kelu::client {

namespace {

// An action with no parent is never shared.
bool isShared(const QAction* action) {
    const QObject* list = action->parent();
    return list && list->objectName() == QLatin1String("AlMain");
}

// The screen's own action on this key for a key press on `focus`, or nullptr.
QAction* ownAction(QWidget* focus, const QKeySequence& key) {
    const QWidget* window = focus->window();
    // Walks from the focused widget up its parents and stops at its window. Widget-with-children
    // shortcuts match at any level, widget shortcuts only on the focused widget, and other
    // contexts are passed over.
    for (QWidget* w = focus; w; w = w->parentWidget()) {
        for (QAction* a : w->actions()) {
            if (isShared(a) || a->shortcut() != key) continue;
            const Qt::ShortcutContext context = a->shortcutContext();
            if (context == Qt::WidgetWithChildrenShortcut ||
                (context == Qt::WidgetShortcut && w == focus))
                return a;
        }
        if (w == window) break;
    }
    return nullptr;
}

// Looks only at actions attached directly to top-level widgets.
bool sharedActionUses(const QKeySequence& key) {
    for (QWidget* top : QApplication::topLevelWidgets())
        for (QAction* a : top->actions())
            if (isShared(a) && a->shortcut() == key) return true;
    return false;
}

class ScreenKeys : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const QEvent::Type type = event->type();
        if (type != QEvent::ShortcutOverride && type != QEvent::KeyPress) return false;
        auto* focus = qobject_cast<QWidget*>(watched);
        if (!focus) return false;
        auto* keyEvent = static_cast<QKeyEvent*>(event);
        const QKeySequence key(keyEvent->keyCombination());
        if (type == QEvent::ShortcutOverride) {
            // Cleared on every override, so a claim left from an earlier key can never fire later.
            pending_ = nullptr;
            QAction* own = ownAction(focus, key);
            if (!own || !sharedActionUses(key)) return false;
            // Taken: the key now arrives as a key press, below.
            pending_ = own;
            pendingKey_ = key;
            // Accepting the override makes Qt deliver the key as a KeyPress instead of resolving
            // it as a shortcut.
            event->accept();
            return true;
        }
        if (!pending_ || pendingKey_ != key) return false;
        // Held through a QPointer, since the action may be deleted in between. A disabled or
        // hidden action still takes the key, so the shared action does not fire.
        QPointer<QAction> own = pending_;
        pending_ = nullptr;
        if (own && own->isEnabled() && own->isVisible()) kelu::guarded([&] { own->trigger(); });
        return true;
    }

private:
    QPointer<QAction> pending_;
    QKeySequence pendingKey_;
};

} // namespace

void InstallScreenKeys() {
    // Installs only once per application and does nothing before qApp exists.
    static QPointer<ScreenKeys> keys;
    if (keys || !qApp) return;
    keys = new ScreenKeys(qApp);
    qApp->installEventFilter(keys);
}

} // namespace kelu::client
