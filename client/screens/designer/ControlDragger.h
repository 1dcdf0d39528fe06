#pragma once

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QRect>
#include <functional>

class QMenu;
class QWidget;

namespace kelu::client {

// Moves the controls of a designed surface with the mouse: a left-button
// drag moves a control; dropped over the drop area it docks there at the
// drop place, dropped elsewhere it floats in a small window of its own until
// it is docked again. A right-button press selects it and its context menu
// is the control menu.
class ControlDragger : public QObject {
    Q_OBJECT
public:
    // surface: the parent of docked controls; dropArea: where a drop docks.
    ControlDragger(QWidget* surface, QWidget* dropArea, QMenu* controlMenu, QObject* parent);
    ~ControlDragger() override;

    // Called with the control at the end of each drag, wherever it ended.
    std::function<void(QWidget*)> dragEnded;
    // Called with the control a right-button press selects.
    std::function<void(QWidget*)> selected;
    // Whether a right-button press selects this control.
    std::function<bool(QWidget*)> selectable;

    void attach(QWidget* control);
    void detach(QWidget* control);
    // Every control this dragger moves, floating ones included.
    const QList<QPointer<QWidget>>& attached() const { return attached_; }
    bool isFloating(const QWidget* control) const;
    // Puts a floating control back on the surface where it was last docked.
    void redock(QWidget* control);
    void redockAll();
    // Frees the windows of floating controls whose control is gone.
    void dropEmptyWindows();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void floatAt(QWidget* control, const QPoint& globalTopLeft);
    void dockAt(QWidget* control, const QPoint& globalTopLeft);

    QWidget* surface_;
    QWidget* dropArea_;
    QMenu* controlMenu_;
    QList<QPointer<QWidget>> attached_;
    QPointer<QWidget> dragging_;
    QPoint grabOffset_;
    QPoint pressGlobal_;
    bool moved_ = false;
    QRect lastDocked_; // where the dragged control stood on the surface
};

} // namespace kelu::client
