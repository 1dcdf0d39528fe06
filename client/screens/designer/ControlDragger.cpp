/*
 * Moves attached widgets with the mouse by filtering their events. A left press records the grab
 * offset, moves past the start-drag distance move the control or its float window, and the release
 * docks it on the surface or floats it in a new tool window. Floating is not stored but worked
 * out: a control floats when its parent is a window other than the surface. Each press on a docked
 * control records its position in a dynamic property, which redock uses to put the control back.
 * Controls are held by QPointer, so destroyed ones read as null.
 */
#include "client/screens/designer/ControlDragger.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QWidget>

namespace kelu::client {

namespace {
// Dynamic property holding a control's last docked position, written at each left press while it
// is docked.
constexpr char kDockPos[] = "keluDockPos";
}

ControlDragger::ControlDragger(QWidget* surface, QWidget* dropArea, QMenu* controlMenu,
                               QObject* parent)
    : QObject(parent), surface_(surface), dropArea_(dropArea), controlMenu_(controlMenu) {}

ControlDragger::~ControlDragger() {
    // Only controls still alive are reached, since QPointer reads null for destroyed ones.
    for (const QPointer<QWidget>& c : attached_)
        if (c) c->removeEventFilter(this);
}

void ControlDragger::attach(QWidget* control) {
    // A second attach of the same control is ignored, so the filter is installed once.
    if (!control || attached_.contains(control)) return;
    attached_.append(control);
    control->installEventFilter(this);
}

void ControlDragger::detach(QWidget* control) {
    if (!control) return;
    control->removeEventFilter(this);
    attached_.removeAll(control);
    // Clearing dragging_ stops a later move or release from acting on a control that is no longer
    // filtered.
    if (dragging_ == control) dragging_ = nullptr;
}

bool ControlDragger::isFloating(const QWidget* control) const {
    return control && control->parentWidget() && control->parentWidget() != surface_ &&
           control->parentWidget()->isWindow();
}

void ControlDragger::floatAt(QWidget* control, const QPoint& globalTopLeft) {
    if (isFloating(control)) {
        control->parentWidget()->move(globalTopLeft);
        return;
    }
    // The window belongs to the surface, so it goes with the designed screen.
    auto* window = new QWidget(surface_, Qt::Tool);
    window->setObjectName("floatWindow");
    control->setParent(window);
    // The control sits at the window's origin and the window takes the control's size, so the
    // window shows exactly the control.
    control->move(0, 0);
    window->resize(control->size());
    window->move(globalTopLeft);
    control->show();
    window->show();
}

void ControlDragger::dockAt(QWidget* control, const QPoint& globalTopLeft) {
    const QPoint local = surface_->mapFromGlobal(globalTopLeft);
    QWidget* window = isFloating(control) ? control->parentWidget() : nullptr;
    if (window) control->setParent(surface_);
    // Negative coordinates are clamped to zero, so a drop above or left of the surface lands on
    // its edge; for example, local (-5, 30) becomes (0, 30).
    control->move(local.x() < 0 ? 0 : local.x(), local.y() < 0 ? 0 : local.y());
    control->show();
    // deleteLater is used because this runs inside the release event of a control that was just a
    // child of that window.
    if (window) window->deleteLater();
}

void ControlDragger::redock(QWidget* control) {
    if (!isFloating(control)) return;
    QWidget* window = control->parentWidget();
    // Uses the position recorded at the last press while the control was docked; with no such
    // property, toPoint gives (0, 0).
    const QPoint pos = control->property(kDockPos).toPoint();
    control->setParent(surface_);
    control->move(pos);
    control->show();
    // The window is hidden at once, though it is freed only later.
    window->hide();
    window->deleteLater();
}

void ControlDragger::redockAll() {
    for (const QPointer<QWidget>& c : QList<QPointer<QWidget>>(attached_))
        if (c) redock(c);
}

void ControlDragger::dropEmptyWindows() {
    for (QObject* o : surface_->children()) {
        auto* w = qobject_cast<QWidget*>(o);
        // Only windows created by floatAt, found by their object name, that no longer hold any
        // widget are freed.
        if (w && w->isWindow() && w->objectName() == QLatin1String("floatWindow") &&
            w->findChildren<QWidget*>().isEmpty())
            w->deleteLater();
    }
}

bool ControlDragger::eventFilter(QObject* watched, QEvent* event) {
    auto* control = qobject_cast<QWidget*>(watched);
    // Events of objects that are not attached pass through untouched.
    if (!control || !attached_.contains(control)) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::RightButton) {
            // The press selects only when a selected callback exists and any selectable callback
            // allows it; returning false still lets the control receive the press.
            if (selected && (!selectable || selectable(control))) selected(control);
            return false;
        }
        if (e->button() != Qt::LeftButton) return false;
        dragging_ = control;
        // Where a control that ends up floating goes back on "Design".
        if (!isFloating(control)) control->setProperty(kDockPos, control->pos());
        // grabOffset_ is the press point inside the control, so top-left = cursor - grabOffset_
        // keeps that spot under the cursor; pressed at (10, 5), a cursor at (300, 200) puts the
        // top-left at (290, 195).
        grabOffset_ = e->position().toPoint();
        pressGlobal_ = e->globalPosition().toPoint();
        moved_ = false;
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (dragging_ != control) return false;
        const QPoint global = e->globalPosition().toPoint();
        // Moves are swallowed until the cursor has travelled the start-drag distance, measured as
        // Manhattan length, so a plain click does not nudge the control.
        if (!moved_ &&
            (global - pressGlobal_).manhattanLength() < QApplication::startDragDistance())
            return true;
        moved_ = true;
        const QPoint topLeft = global - grabOffset_;
        // A floating control moves its window in global coordinates; a docked one is moved in its
        // parent's coordinates.
        if (isFloating(control))
            control->parentWidget()->move(topLeft);
        else
            control->move(control->parentWidget()->mapFromGlobal(topLeft));
        return true;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton || dragging_ != control) return false;
        dragging_ = nullptr;
        // A click without a move neither docks nor floats the control, and dragEnded is not
        // called.
        if (!moved_) return true;
        const QPoint global = e->globalPosition().toPoint();
        // The cursor's position, not the control's rectangle, decides whether the drop lands in
        // the drop area.
        if (dropArea_->rect().contains(dropArea_->mapFromGlobal(global)))
            dockAt(control, global - grabOffset_);
        else
            floatAt(control, global - grabOffset_);
        if (dragEnded) dragEnded(control);
        return true;
    }
    // Double-clicks are swallowed, so attached controls do not act on them.
    case QEvent::MouseButtonDblClick:
        return true;
    case QEvent::ContextMenu:
        // The control menu opens at the event's global position, and the control's own context
        // menu is suppressed.
        controlMenu_->popup(static_cast<QContextMenuEvent*>(event)->globalPos());
        return true;
    default:
        return false;
    }
}

} // namespace kelu::client
