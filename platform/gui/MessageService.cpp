#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QFontMetrics>
#include <QMessageBox>
#include <QTimer>
#include <QWidget>

namespace kelu {

namespace {

MessageService* current = nullptr;

QMessageBox::Icon toBoxIcon(MessageService::Icon icon) {
    switch (icon) {
    case MessageService::NoIcon:
        return QMessageBox::NoIcon;
    case MessageService::Information:
        return QMessageBox::Information;
    case MessageService::Warning:
        return QMessageBox::Warning;
    case MessageService::Critical:
        return QMessageBox::Critical;
    case MessageService::Question:
        return QMessageBox::Question;
    }
    return QMessageBox::NoIcon;
}

bool stayOnTop(const QWidget* w) {
    return w->isVisible() && (w->windowType() == Qt::Window || w->windowType() == Qt::Dialog) &&
           (w->windowFlags() & Qt::WindowStaysOnTopHint);
}

// The window that asks: the dialog already open in front, else a stay-on-top
// window (the active one, or the one shown last), else the active window. A
// box belonging to a window beneath a stay-on-top one opens behind that one
// where the window manager stacks a dialog with its parent, holding the
// keyboard unseen.
QWidget* askingWindow() {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    QWidget* active = QApplication::activeWindow();
    if (active && stayOnTop(active)) return active;
    const QWidgetList windows = QApplication::topLevelWidgets();
    for (auto it = windows.crbegin(); it != windows.crend(); ++it)
        if (stayOnTop(*it)) return *it;
    return active;
}

// Up in front and with the keyboard once the dialog's own loop runs, so
// that it is painted and seen before anyone types into it.
void bringToFront(QWidget& dialog) {
    QTimer::singleShot(0, &dialog, [&dialog] {
        dialog.raise();
        dialog.activateWindow();
    });
}

// While a stay-on-top window is shown, a dialog must be one too, or it opens
// behind it and the user has to move the window to find it.
void keepInFront(QWidget& dialog) {
    if (dialog.isVisible() || (dialog.windowFlags() & Qt::WindowStaysOnTopHint)) return;
    for (const QWidget* w : QApplication::topLevelWidgets()) {
        if (w == &dialog || !w->isVisible() || !(w->windowFlags() & Qt::WindowStaysOnTopHint))
            continue;
        dialog.setWindowFlags(dialog.windowFlags() | Qt::WindowStaysOnTopHint);
        return;
    }
}

// Texts come from data and exceptions: never let Qt read them as markup.
int runBox(const QString& text, const QString& title, QMessageBox::Icon icon,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationDisplayName() : title, text,
                    buttons, askingWindow());
    keepInFront(box);
    bringToFront(box);
    box.setTextFormat(Qt::PlainText);
    // Qt wraps a wide text at about 500 pixels, anywhere in Chinese text.
    box.setText(WidgetMessageService::phraseLines(text, QFontMetrics(box.font()), 420));
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

QString WidgetMessageService::phraseLines(const QString& text, const QFontMetrics& metrics,
                                          int width) {
    static const QString marks = QStringLiteral(",.;:?!)，。；：？！）、");
    QStringList out;
    for (const QString& line : text.split('\n')) {
        if (metrics.horizontalAdvance(line) <= width) {
            out << line;
            continue;
        }
        // Phrases end after a run of punctuation.
        QStringList phrases;
        int start = 0;
        for (int i = 0; i < line.size(); ++i)
            if (marks.contains(line[i]) && (i + 1 == line.size() || !marks.contains(line[i + 1]))) {
                phrases << line.mid(start, i + 1 - start);
                start = i + 1;
            }
        if (start < line.size()) phrases << line.mid(start);
        QString current;
        for (const QString& p : phrases) {
            if (!current.isEmpty() && metrics.horizontalAdvance(current + p) > width) {
                out << current;
                current.clear();
            }
            current += p;
        }
        out << current;
    }
    return out.join('\n');
}

MessageService::~MessageService() = default;

MessageService& MessageService::instance() {
    static WidgetMessageService widgets;
    return current ? *current : widgets;
}

MessageService* MessageService::setInstance(MessageService* service) {
    MessageService* previous = current;
    current = service;
    return previous;
}

void WidgetMessageService::showMessage(const QString& text, Icon icon, const QString& title) {
    runBox(text, title, toBoxIcon(icon), QMessageBox::Ok, QMessageBox::Ok);
}

bool WidgetMessageService::askOkCancel(const QString& text, const QString& title) {
    return runBox(text, title, QMessageBox::Question, QMessageBox::Ok | QMessageBox::Cancel,
                  QMessageBox::Ok) == QMessageBox::Ok;
}

bool WidgetMessageService::askYesNo(const QString& text, const QString& title) {
    return runBox(text, title, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No,
                  QMessageBox::Yes) == QMessageBox::Yes;
}

MessageService::Choice WidgetMessageService::askYesNoCancel(const QString& text,
                                                            const QString& title) {
    switch (runBox(text, title, QMessageBox::Question,
                   QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes:
        return Yes;
    case QMessageBox::No:
        return No;
    default:
        return Cancel;
    }
}

int WidgetMessageService::runDialog(QDialog& dialog) {
    keepInFront(dialog);
    bringToFront(dialog);
    return dialog.exec();
}

} // namespace kelu
