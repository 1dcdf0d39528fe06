#pragma once

#include "platform/gui/ScriptedMessageService.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace kelu::test {

// Messages shown as a message box shows them: it takes the focus while it
// is open and gives it back when it closes.
class FocusTakingMessages : public kelu::ScriptedMessageService {
public:
    void showMessage(const QString& text, Icon icon, const QString& title) override {
        ScriptedMessageService::showMessage(text, icon, title);
        QWidget* owner = QApplication::activeWindow();
        QWidget box;
        box.setFocusPolicy(Qt::StrongFocus);
        box.show();
        box.activateWindow();
        if (QTest::qWaitForWindowActive(&box)) box.setFocus();
        QApplication::processEvents();
        box.close();
        if (owner) {
            owner->activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(owner));
        }
    }
};

} // namespace kelu::test
