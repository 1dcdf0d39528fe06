#pragma once

// Helpers of the designer tests: the administrator prompt answered, and a
// control dragged with the left mouse button.

#include "client/foundation/startup/TF_sysMask.h"
#include "platform/gui/ScriptedMessageService.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>
#include <QWidget>

namespace kelu::test {

inline void answerAdminPrompt(ScriptedMessageService& messages, const QString& password) {
    messages.expectDialog([password](QDialog& dialog) {
        auto& d = dynamic_cast<kelu::client::TF_sysMask&>(dialog);
        d.SysMe->clear();
        QTest::keyClicks(d.SysMe, password);
        d.BtOk->click();
        if (d.isVisible()) d.reject(); // a wrong password is not retried
        return QDialog::Rejected;
    });
}

// Presses at the control's centre, moves by way of a midpoint and releases
// with the control's top left at the global point given.
inline void dragTo(QWidget* control, const QPoint& globalTopLeft) {
    const QPoint grab(control->width() / 2, control->height() / 2);
    const QPoint from = control->mapToGlobal(grab);
    const QPoint to = globalTopLeft + grab;
    auto send = [control](QEvent::Type type, const QPoint& global, Qt::MouseButtons buttons) {
        QMouseEvent e(type, QPointF(control->mapFromGlobal(global)), QPointF(global),
                      Qt::LeftButton, buttons, Qt::NoModifier);
        QCoreApplication::sendEvent(control, &e);
    };
    send(QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(QEvent::MouseMove, (from + to) / 2, Qt::LeftButton);
    send(QEvent::MouseMove, to, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, to, Qt::NoButton);
}

inline void rightPress(QWidget* control) {
    QTest::mousePress(control, Qt::RightButton, Qt::NoModifier, control->rect().center());
    QTest::mouseRelease(control, Qt::RightButton, Qt::NoModifier, control->rect().center());
}

} // namespace kelu::test
