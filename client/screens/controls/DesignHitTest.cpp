/*
 * Gives designed controls a design-mode hit test and a mouse handler that acts on it.
 * DesignHitTest maps a point in the control to an edge, corner or caption answer within a
 * five-pixel frame, and PlainHitTest is the answer a control gives otherwise. DesignMouseHandler
 * is an event filter on the control. On a press it asks the control's hit test and records the
 * area, the press point and the geometry. On each move it rebuilds the geometry from those start
 * values and the mouse offset, until the button is released.
 */
#include "client/screens/controls/DesignHitTest.h"

#include <QEvent>
#include <QMouseEvent>
#include <QWidget>

namespace kelu::client {

namespace {
constexpr int kEdge = 5;
}

// Example on a 100x20 control: (2,10) gives HTLEFT, (97,18) gives HTBOTTOMRIGHT, and (50,10) keeps
// parentAnswer. If parentAnswer is HTCLIENT it becomes HTCAPTION, so dragging the inside moves the
// control.
int DesignHitTest(const QPoint& p, const QSize& size, bool designFlag, int parentAnswer) {
    if (!designFlag) return parentAnswer;
    const int x = p.x(), y = p.y(), w = size.width(), h = size.height();
    int answer;
    // The left-hand rules come first, so narrow controls answer with the left side.
    if (x < kEdge && y < kEdge)
        answer = HTTOPLEFT;
    else if (x > w - kEdge && y < kEdge)
        answer = HTTOPRIGHT;
    else if (x > w - kEdge && y > h - kEdge)
        answer = HTBOTTOMRIGHT;
    else if (x < kEdge && y > h - kEdge)
        answer = HTBOTTOMLEFT;
    else if (x < kEdge)
        answer = HTLEFT;
    else if (y < kEdge)
        answer = HTTOP;
    else if (x > w - kEdge)
        answer = HTRIGHT;
    else if (y > h - kEdge)
        answer = HTBOTTOM;
    else
        answer = parentAnswer;
    return answer == HTCLIENT ? HTCAPTION : answer;
}

int PlainHitTest(const QWidget* control, const QPoint& clientPos) {
    return control->rect().contains(clientPos) ? HTCLIENT : HTNOWHERE;
}

DesignMouseHandler::DesignMouseHandler(QWidget* control, HitTest hitTest)
    : QObject(control), control_(control), hitTest_(hitTest) {
    // Tracking delivers moves with no button down, so the cursor can show the area before any
    // press.
    control->setMouseTracking(true);
}

namespace {

Qt::CursorShape cursorFor(int area) {
    switch (area) {
    case HTLEFT:
    case HTRIGHT:
        return Qt::SizeHorCursor;
    case HTTOP:
    case HTBOTTOM:
        return Qt::SizeVerCursor;
    case HTTOPLEFT:
    case HTBOTTOMRIGHT:
        return Qt::SizeFDiagCursor;
    case HTTOPRIGHT:
    case HTBOTTOMLEFT:
        return Qt::SizeBDiagCursor;
    case HTCAPTION:
        return Qt::SizeAllCursor;
    default:
        return Qt::ArrowCursor;
    }
}

} // namespace

bool DesignMouseHandler::eventFilter(QObject* watched, QEvent* event) {
    if (watched != control_) return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() != Qt::LeftButton) return false;
        // The hit test gets the global position and maps it itself; client and nowhere answers
        // pass the press on to the control as usual.
        const int area = hitTest_(control_, e->globalPosition().toPoint());
        if (area == HTCLIENT || area == HTNOWHERE) return false;
        dragArea_ = area;
        pressGlobal_ = e->globalPosition().toPoint();
        startGeometry_ = control_->geometry();
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint global = e->globalPosition().toPoint();
        if (dragArea_ == HTNOWHERE) {
            control_->setCursor(cursorFor(hitTest_(control_, global)));
            return false;
        }
        // The geometry is rebuilt from the start geometry and the total offset on each move, not
        // stepped from the last one, so missed move events leave no drift.
        const QPoint d = global - pressGlobal_;
        QRect g = startGeometry_;
        switch (dragArea_) {
        case HTCAPTION:
            g.translate(d);
            break;
        case HTLEFT:
            g.setLeft(g.left() + d.x());
            break;
        case HTRIGHT:
            g.setRight(g.right() + d.x());
            break;
        case HTTOP:
            g.setTop(g.top() + d.y());
            break;
        case HTBOTTOM:
            g.setBottom(g.bottom() + d.y());
            break;
        case HTTOPLEFT:
            g.setTopLeft(g.topLeft() + d);
            break;
        case HTTOPRIGHT:
            g.setTopRight(g.topRight() + d);
            break;
        case HTBOTTOMLEFT:
            g.setBottomLeft(g.bottomLeft() + d);
            break;
        case HTBOTTOMRIGHT:
            g.setBottomRight(g.bottomRight() + d);
            break;
        default:
            break;
        }
        // Keeps at least one pixel in each direction when an edge is dragged past the opposite
        // one.
        if (g.width() < 1) g.setWidth(1);
        if (g.height() < 1) g.setHeight(1);
        control_->setGeometry(g);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (dragArea_ == HTNOWHERE) return false;
        dragArea_ = HTNOWHERE;
        return true;
    default:
        return false;
    }
}

} // namespace kelu::client
