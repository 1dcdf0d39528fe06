#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QDialog>
#include <QMessageBox>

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

// Texts come from data and exceptions: never let Qt read them as markup.
int runBox(const QString& text, const QString& title, QMessageBox::Icon icon,
           QMessageBox::StandardButtons buttons, QMessageBox::StandardButton defaultButton) {
    QMessageBox box(icon, title.isEmpty() ? QApplication::applicationDisplayName() : title, text,
                    buttons, QApplication::activeWindow());
    box.setTextFormat(Qt::PlainText);
    if (defaultButton != QMessageBox::NoButton) box.setDefaultButton(defaultButton);
    return box.exec();
}

} // namespace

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
    return dialog.exec();
}

} // namespace kelu
