/*
 * Gives the designed label its starting colour, its design hit test, and a right-click signal
 * emitted before the label's own press handling, all inside the application's guard.
 */
#include "client/screens/controls/TWkLabel.h"

#include "client/screens/controls/DesignHitTest.h"
#include "platform/gui/Application.h"

#include <QMouseEvent>

namespace kelu::client {

TWkLabel::TWkLabel(QWidget* parent) : QLabel(parent), ControlLook(kColorBtnFace) {
    applyLook();
}

int TWkLabel::nonClientHitTest(const QPoint& globalPos) const {
    const QPoint p = mapFromGlobal(globalPos);
    return DesignHitTest(p, size(), designFlag_, PlainHitTest(this, p));
}

void TWkLabel::mousePressEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() == Qt::RightButton) emit rightButtonPressed(this);
        QLabel::mousePressEvent(event);
    });
}

} // namespace kelu::client
