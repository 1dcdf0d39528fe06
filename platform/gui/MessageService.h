#pragma once

#include <QString>

class QDialog;
class QFontMetrics;

namespace kelu {

// Every message box, question and modal dialog of the programs goes through
// the current service, so that tests can answer them from a script instead of
// waiting on a window nobody will click.
class MessageService {
public:
    enum Icon { NoIcon, Information, Warning, Critical, Question };
    enum Choice { Yes, No, Cancel };

    virtual ~MessageService();

    virtual void showMessage(const QString& text, Icon icon = Information,
                             const QString& title = {}) = 0;
    // True for OK / Yes.
    virtual bool askOkCancel(const QString& text, const QString& title = {}) = 0;
    virtual bool askYesNo(const QString& text, const QString& title = {}) = 0;
    virtual Choice askYesNoCancel(const QString& text, const QString& title = {}) = 0;
    // Shows the dialog modally; returns its result code.
    virtual int runDialog(QDialog& dialog) = 0;

    // The service installed last, or the one showing real windows.
    static MessageService& instance();
    // Installs service (nullptr: the real one again); returns the one it replaces,
    // nullptr when that was the real one.
    static MessageService* setInstance(MessageService* service);
};

// Real message boxes and QDialog::exec().
class WidgetMessageService : public MessageService {
public:
    void showMessage(const QString& text, Icon icon = Information,
                     const QString& title = {}) override;
    bool askOkCancel(const QString& text, const QString& title = {}) override;
    bool askYesNo(const QString& text, const QString& title = {}) override;
    Choice askYesNoCancel(const QString& text, const QString& title = {}) override;
    int runDialog(QDialog& dialog) override;

    // A line too wide for a message box broken after its punctuation, so
    // that the box never wraps a phrase in the middle; a phrase wider than
    // width alone keeps its own line.
    static QString phraseLines(const QString& text, const QFontMetrics& metrics, int width);
};

} // namespace kelu
