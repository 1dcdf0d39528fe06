/*
 * Answers message-service calls from a queue for tests. Construction installs the object as the
 * current service and destruction reinstates the one it replaced, so nested instances must end in
 * reverse order. Each question or dialog call records its Entry, then take pops the front answer
 * only if its kind matches; otherwise the ask goes to unexpected_ and an exception is thrown.
 * Plain messages are only recorded and use no answer.
 */
#include "platform/gui/ScriptedMessageService.h"

#include <QDialog>

namespace kelu {

namespace {

QString kindName(ScriptedMessageService::Kind kind) {
    switch (kind) {
    case ScriptedMessageService::Kind::Message:
        return QStringLiteral("message");
    case ScriptedMessageService::Kind::OkCancel:
        return QStringLiteral("OK/Cancel question");
    case ScriptedMessageService::Kind::YesNo:
        return QStringLiteral("Yes/No question");
    case ScriptedMessageService::Kind::YesNoCancel:
        return QStringLiteral("Yes/No/Cancel question");
    case ScriptedMessageService::Kind::Dialog:
        return QStringLiteral("dialog");
    }
    return {};
}

} // namespace

// previous_ is whatever setInstance returns, nullptr when the real service was current.
ScriptedMessageService::ScriptedMessageService() : previous_(MessageService::setInstance(this)) {}

ScriptedMessageService::~ScriptedMessageService() {
    MessageService::setInstance(previous_);
}

void ScriptedMessageService::expectQuestion(bool answer) {
    script_.push_back(Answer{AnswerKind::Question, answer, Cancel, {}, {}});
}

void ScriptedMessageService::expectQuestion(std::function<bool()> answer) {
    script_.push_back(Answer{AnswerKind::Question, false, Cancel, {}, std::move(answer)});
}

void ScriptedMessageService::expectChoice(Choice answer) {
    script_.push_back(Answer{AnswerKind::Choice, false, answer, {}, {}});
}

void ScriptedMessageService::expectDialog(DialogHandler handler) {
    script_.push_back(Answer{AnswerKind::Dialog, false, Cancel, std::move(handler), {}});
}

void ScriptedMessageService::expectDialogResult(int result) {
    expectDialog([result](QDialog&) { return result; });
}

QStringList ScriptedMessageService::texts() const {
    QStringList out;
    for (const Entry& entry : messages_)
        out.append(entry.text);
    return out;
}

ScriptedMessageService::Answer ScriptedMessageService::take(AnswerKind wanted, const Entry& asked) {
    messages_.append(asked);
    // The ask is recorded before the check, so messages() lists it even when it was unexpected.
    // Only the answer kind is compared: one Question answer serves either askOkCancel or askYesNo.
    if (script_.empty() || script_.front().kind != wanted) {
        const QString what = kindName(asked.kind) + QStringLiteral(": ") + asked.text;
        unexpected_.append(what);
        throw UnexpectedInteraction("unexpected " + what.toStdString());
    }
    Answer answer = std::move(script_.front());
    script_.pop_front();
    return answer;
}

void ScriptedMessageService::showMessage(const QString& text, Icon icon, const QString& title) {
    messages_.append(Entry{Kind::Message, text, title, icon});
}

bool ScriptedMessageService::answerQuestion(const Entry& asked) {
    const Answer a = take(AnswerKind::Question, asked);
    // A callback, when given, wins over the stored bool and runs only at the moment the question
    // is asked.
    return a.ask ? a.ask() : a.question;
}

bool ScriptedMessageService::askOkCancel(const QString& text, const QString& title) {
    return answerQuestion(Entry{Kind::OkCancel, text, title, Question});
}

bool ScriptedMessageService::askYesNo(const QString& text, const QString& title) {
    return answerQuestion(Entry{Kind::YesNo, text, title, Question});
}

MessageService::Choice ScriptedMessageService::askYesNoCancel(const QString& text,
                                                              const QString& title) {
    return take(AnswerKind::Choice, Entry{Kind::YesNoCancel, text, title, Question}).choice;
}

int ScriptedMessageService::runDialog(QDialog& dialog) {
    const Answer answer =
        take(AnswerKind::Dialog, Entry{Kind::Dialog, dialog.objectName(), dialog.windowTitle()});
    // The result is reset so that a handler which closes the dialog itself leaves its own result,
    // not one from an earlier run.
    dialog.setResult(0);
    dialog.show();
    int code = 0;
    try {
        code = answer.dialog(dialog);
    } catch (...) {
        // Hidden before rethrowing, so a failing handler leaves no shown window behind.
        dialog.hide();
        throw;
    }
    // The handler's return value is used only while the dialog is still open.
    if (dialog.isVisible()) dialog.done(code);
    return dialog.result();
}

} // namespace kelu
