#pragma once

// Helpers of the designer tests: the administrator prompt and the Align
// dialog answered, and a control dragged with the left mouse button.

#include "client/foundation/startup/TF_sysMask.h"
#include "client/screens/designer/Tf_Align.h"
#include "platform/gui/ScriptedMessageService.h"

#include <QColorDialog>
#include <QCoreApplication>
#include <QFontDialog>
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

// Answers the Align dialog as a user would: its colour, font colour and font
// buttons, each answered in its own dialog, then OK.
inline void answerAlign(ScriptedMessageService& messages, const QColor& color,
                        const QColor& fontColor, const QFont& font) {
    messages.expectDialog([](QDialog& dialog) {
        auto& d = dynamic_cast<kelu::client::Tf_Align&>(dialog);
        for (QPushButton* b : {d.BitBtn4, d.BitBtn3, d.BitBtn5})
            b->click();
        d.BitBtn1->click();
        return QDialog::Accepted;
    });
    for (const QColor& c : {color, fontColor})
        messages.expectDialog([c](QDialog& dialog) {
            dynamic_cast<QColorDialog&>(dialog).setCurrentColor(c);
            return QDialog::Accepted;
        });
    messages.expectDialog([font](QDialog& dialog) {
        dynamic_cast<QFontDialog&>(dialog).setCurrentFont(font);
        return QDialog::Accepted;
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
