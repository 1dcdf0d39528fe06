#pragma once

#include "platform/gui/MessageService.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <stdexcept>

namespace kelu {

// The message service for tests. It installs itself while it lives (and puts
// the previous service back afterwards), records every message, question and
// dialog, and answers questions and dialogs from a queue filled in advance,
// in order. It never opens a window of its own and never calls exec().
//
// When something asks and the next queued answer is missing or of another
// kind, the ask is recorded in unexpected() and UnexpectedInteraction is
// thrown, so the test fails instead of hanging. The exception may be caught
// on its way (for instance by the application's exception hook), so tests
// finish with EXPECT_TRUE(messages.unexpected().isEmpty()) and, when every
// answer should have been used, EXPECT_EQ(messages.pending(), 0).
class ScriptedMessageService : public MessageService {
public:
    enum class Kind { Message, OkCancel, YesNo, YesNoCancel, Dialog };

    struct Entry {
        Kind kind;
        QString text; // for a dialog: its object name
        QString title;
        Icon icon = NoIcon;
    };

    class UnexpectedInteraction : public std::logic_error {
    public:
        using std::logic_error::logic_error;
    };

    using DialogHandler = std::function<int(QDialog&)>;

    ScriptedMessageService();
    ~ScriptedMessageService() override;
    ScriptedMessageService(const ScriptedMessageService&) = delete;
    ScriptedMessageService& operator=(const ScriptedMessageService&) = delete;

    // Answers the next askOkCancel / askYesNo (true: OK / Yes).
    void expectQuestion(bool answer);
    // The same with what answer returns, called while the question is open
    // (what another workstation does meanwhile).
    void expectQuestion(std::function<bool()> answer);
    // Answers the next askYesNoCancel.
    void expectChoice(Choice answer);
    // Handles the next runDialog. The dialog is shown (not exec'd) first, so
    // its show handlers run; the handler may fill its widgets or click its
    // buttons like a user. If the dialog is still open when the handler
    // returns, it is closed with done(returned code). runDialog returns the
    // dialog's result.
    void expectDialog(DialogHandler handler);
    // The next runDialog ends with this result code, widgets untouched.
    void expectDialogResult(int result);

    const QList<Entry>& messages() const { return messages_; }
    // The texts of everything shown or asked, in order.
    QStringList texts() const;
    const QStringList& unexpected() const { return unexpected_; }
    // Queued answers not yet used.
    int pending() const { return static_cast<int>(script_.size()); }

    void showMessage(const QString& text, Icon icon = Information,
                     const QString& title = {}) override;
    bool askOkCancel(const QString& text, const QString& title = {}) override;
    bool askYesNo(const QString& text, const QString& title = {}) override;
    Choice askYesNoCancel(const QString& text, const QString& title = {}) override;
    int runDialog(QDialog& dialog) override;

private:
    enum class AnswerKind { Question, Choice, Dialog };
    struct Answer {
        AnswerKind kind;
        bool question = false;
        Choice choice = Cancel;
        DialogHandler dialog;
        std::function<bool()> ask;
    };

    Answer take(AnswerKind wanted, const Entry& asked);
    bool answerQuestion(const Entry& asked);

    MessageService* previous_;
    std::deque<Answer> script_;
    QList<Entry> messages_;
    QStringList unexpected_;
};

} // namespace kelu
