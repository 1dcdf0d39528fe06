/*
 * Tests MessageService and its two implementations. ScriptedMessageService installs itself as
 * MessageService::instance() while it lives, records every message, and answers questions and
 * dialogs from a queue filled beforehand; with no fitting answer queued, it throws
 * UnexpectedInteraction. WidgetMessageService shows real dialogs, which whenShown and endWhenShown
 * end by a polling timer after recording their flags, parent and focus. Also checks where
 * phraseLines breaks wide text.
 */
#include "platform/gui/ScriptedMessageService.h"
#include "tests/support/TestApplication.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace kelu {
namespace {

using Kind = ScriptedMessageService::Kind;

class MessageServiceTest : public testing::Test {
protected:
    void SetUp() override { test::application(); }
};

// Nested scripted services stack: each replaces the instance while it lives and restores the one
// before it on destruction.
TEST_F(MessageServiceTest, ScriptedServiceInstallsItselfWhileItLives) {
    MessageService* const real = &MessageService::instance();
    {
        ScriptedMessageService outer;
        EXPECT_EQ(&MessageService::instance(), &outer);
        {
            ScriptedMessageService inner;
            EXPECT_EQ(&MessageService::instance(), &inner);
        }
        EXPECT_EQ(&MessageService::instance(), &outer);
    }
    EXPECT_EQ(&MessageService::instance(), real);
}

// Answers are queued in the order the questions will come; each ask takes the next one, and
// messages() keeps every call with its kind.
TEST_F(MessageServiceTest, RecordsEverythingAndAnswersInOrder) {
    ScriptedMessageService messages;
    messages.expectQuestion(true);
    messages.expectQuestion(false);
    messages.expectChoice(MessageService::Cancel);

    MessageService& service = MessageService::instance();
    service.showMessage("saved", MessageService::Information, "Stock");
    EXPECT_TRUE(service.askOkCancel("delete row?"));
    EXPECT_FALSE(service.askYesNo("close?"));
    EXPECT_EQ(service.askYesNoCancel("save changes?"), MessageService::Cancel);

    EXPECT_EQ(messages.texts(), (QStringList{"saved", "delete row?", "close?", "save changes?"}));
    const QList<Kind> kinds{Kind::Message, Kind::OkCancel, Kind::YesNo, Kind::YesNoCancel};
    for (int i = 0; i < kinds.size(); ++i)
        EXPECT_EQ(messages.messages()[i].kind, kinds[i]) << i;
    EXPECT_EQ(messages.messages()[0].title, "Stock");
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// With nothing queued, an ask throws at once instead of blocking on a box that no one would
// answer.
TEST_F(MessageServiceTest, UnscriptedAskThrowsInsteadOfWaiting) {
    ScriptedMessageService messages;
    EXPECT_THROW(MessageService::instance().askYesNo("really?"),
                 ScriptedMessageService::UnexpectedInteraction);

    // An answer of the wrong kind is not used up.
    messages.expectChoice(MessageService::Yes);
    EXPECT_THROW(MessageService::instance().askOkCancel("go on?"),
                 ScriptedMessageService::UnexpectedInteraction);
    QDialog dialog;
    EXPECT_THROW(MessageService::instance().runDialog(dialog),
                 ScriptedMessageService::UnexpectedInteraction);
    // The unscripted dialog is never shown.
    EXPECT_FALSE(dialog.isVisible());

    EXPECT_EQ(messages.unexpected().size(), 3);
    EXPECT_TRUE(messages.unexpected()[0].contains("really?"));
    // The queued Choice was not taken by the OkCancel question or by the dialog, so it is still
    // pending.
    EXPECT_EQ(messages.pending(), 1);
}

TEST_F(MessageServiceTest, DialogHandlerFillsTheDialogWithoutExec) {
    ScriptedMessageService messages;
    QDialog dialog;
    dialog.setObjectName("f_login");
    auto* code = new QLineEdit(&dialog);
    code->setObjectName("cbcode");
    bool shownToHandler = false;
    // The handler runs while the dialog is visible and fills it; its return value becomes
    // runDialog's result.
    messages.expectDialog([&](QDialog& d) {
        shownToHandler = d.isVisible();
        d.findChild<QLineEdit*>("cbcode")->setText("admin");
        return int(QDialog::Accepted);
    });
    messages.expectDialog([](QDialog& d) {
        // The dialog's own reject wins over the handler's return, so runDialog reports Rejected.
        d.reject(); // as a user pressing Esc
        return int(QDialog::Accepted);
    });
    // Answers a dialog with a bare result code and no handler.
    messages.expectDialogResult(7);
    QSignalSpy accepted(&dialog, &QDialog::accepted);

    EXPECT_EQ(MessageService::instance().runDialog(dialog), QDialog::Accepted);
    EXPECT_TRUE(shownToHandler);
    EXPECT_EQ(code->text(), "admin");
    EXPECT_EQ(accepted.count(), 1);
    EXPECT_FALSE(dialog.isVisible());

    EXPECT_EQ(MessageService::instance().runDialog(dialog), QDialog::Rejected);
    EXPECT_EQ(MessageService::instance().runDialog(dialog), 7);
    // For dialogs, the object name is what gets recorded as the text.
    EXPECT_EQ(messages.texts(), (QStringList{"f_login", "f_login", "f_login"}));
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST_F(MessageServiceTest, WideTextsBreakAfterTheirPunctuationNeverInAPhrase) {
    const QFontMetrics m(QApplication::font());
    const QString question =
        QStringLiteral("請注意,運行此命令將會降低系統運行速度.是否繼續?(建議自定義默認設定)......");
    // The width of the first sentence up to its full stop; the second case allows 2 pixels more,
    // so the line must break right after that stop.
    const int first = m.horizontalAdvance(QStringLiteral("請注意,運行此命令將會降低系統運行速度."));
    const struct {
        QString text;
        int width;
        QStringList lines;
    } cases[] = {
        {question, m.horizontalAdvance(question), {question}},
        {question,
         first + 2,
         {QStringLiteral("請注意,運行此命令將會降低系統運行速度."),
          QStringLiteral("是否繼續?(建議自定義默認設定)......")}},
        // A phrase wider than the box keeps its line; a line break stays.
        {QStringLiteral("一二三四五六七八九十,甲乙\n丙丁"),
         m.horizontalAdvance(QStringLiteral("一二三")),
         {QStringLiteral("一二三四五六七八九十,"), QStringLiteral("甲乙"), QStringLiteral("丙丁")}},
        {"Delete it? (yes, no)",
         m.horizontalAdvance("Delete it? (yes,"),
         {"Delete it? (yes,", " no)"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(WidgetMessageService::phraseLines(c.text, m, c.width).split('\n'), c.lines)
            << c.text.toStdString();
}

// Real dialogs, ended by a timer the moment they are up; what they were like
// then is recorded.
struct ShownDialog {
    bool stayOnTop = false;
    QWidget* parent = nullptr;
    bool active = false; // it has the keyboard
};

// Acts on the first dialog up, the moment it is.
void whenShown(std::function<void(QDialog*)> act) {
    // Polls every 5 ms for the first visible top-level QDialog, since the dialog is opened by a
    // blocking call made after the timer is started.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act = std::move(act)] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* d = qobject_cast<QDialog*>(w);
            if (!d || !d->isVisible()) continue;
            poll->stop(); // act may wait in an event loop of its own
            poll->deleteLater();
            act(d);
            return;
        }
    });
    poll->start(5);
}

void endWhenShown(ShownDialog* seen) {
    whenShown([seen](QDialog* d) {
        // Records the stay-on-top flag and parent at the moment the dialog is up, then waits up to
        // 2 seconds for it to take the keyboard before ending it.
        seen->stayOnTop = d->windowFlags() & Qt::WindowStaysOnTopHint;
        seen->parent = d->parentWidget();
        seen->active = QTest::qWaitForWindowActive(d, 2000);
        d->done(QDialog::Rejected);
    });
}

TEST_F(MessageServiceTest, RealDialogsOpenInFrontOfStayOnTopWindows) {
    WidgetMessageService real;
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.resize(200, 100);
    // With the stay-on-top window shown, both the message box and a parentless dialog must carry
    // the stay-on-top flag; with it hidden, neither may.
    for (const bool shown : {true, false}) {
        SCOPED_TRACE(shown ? "a stay-on-top window is up" : "none is up");
        onTop.setVisible(shown);
        ShownDialog box, dialog;
        endWhenShown(&box);
        real.showMessage("message");
        EXPECT_EQ(box.stayOnTop, shown);
        QDialog parentless;
        endWhenShown(&dialog);
        real.runDialog(parentless);
        EXPECT_EQ(dialog.stayOnTop, shown);
    }
    // A message with no active window belongs to the stay-on-top window.
    onTop.show();
    ShownDialog box;
    endWhenShown(&box);
    real.askYesNo("question");
    // The parent is checked only when no window is active, the case the comment above describes.
    if (!QApplication::activeWindow()) {
        EXPECT_EQ(box.parent, &onTop);
    }
}

// A window of the program is active beneath a stay-on-top one (the browse
// screen's tool bar clicked while an entry screen is up): the question that
// follows belongs to the stay-on-top window, so that it opens over it, and
// it takes the keyboard.
TEST_F(MessageServiceTest, AQuestionOpensOverTheStayOnTopWindowAndTakesTheKeyboard) {
    WidgetMessageService real;
    QWidget main;
    main.resize(400, 300);
    main.show();
    QWidget onTop(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    onTop.resize(200, 100);
    onTop.show();
    // The main window is made active while the stay-on-top window is up, which is the case where a
    // question could open behind the stay-on-top window.
    main.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&main));
    ShownDialog box;
    endWhenShown(&box);
    real.askYesNo("數據已經修改,是否保存?");
    EXPECT_EQ(box.parent, &onTop);
    EXPECT_TRUE(box.stayOnTop);
    EXPECT_TRUE(box.active);
    ShownDialog dialog;
    QDialog parentless;
    endWhenShown(&dialog);
    real.runDialog(parentless);
    EXPECT_TRUE(dialog.stayOnTop);
    EXPECT_TRUE(dialog.active);
}

// Escape, or the box closed from its title bar, never answers No where No
// drops typed changes: with a Cancel button it answers Cancel.
TEST_F(MessageServiceTest, EscapeOrClosingTheBoxAnswersCancelWhereThereIsOne) {
    WidgetMessageService real;
    // Each pass ends the box its own way; both must answer Cancel.
    for (const bool escape : {true, false}) {
        SCOPED_TRACE(escape ? "Escape" : "closed");
        whenShown([escape](QDialog* d) {
            if (escape)
                QTest::keyClick(d, Qt::Key_Escape);
            else
                d->close();
        });
        EXPECT_EQ(real.askYesNoCancel("數據已經修改,是否保存?"), MessageService::Cancel);
    }
}

} // namespace
} // namespace kelu
