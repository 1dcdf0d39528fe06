#include "platform/gui/Application.h"

#include "platform/gui/MessageService.h"

#include <utility>

namespace kelu {

namespace {

Application::ExceptionHook& currentHook() {
    static Application::ExceptionHook hook;
    return hook;
}

void showError(const QString& message, const std::exception*) {
    MessageService::instance().showMessage(message, MessageService::Critical);
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        handleException(std::current_exception());
        return false;
    }
}

Application::ExceptionHook Application::setExceptionHook(ExceptionHook hook) {
    return std::exchange(currentHook(), std::move(hook));
}

void Application::handleException(std::exception_ptr error) {
    if (!error) return;
    // A copy, so that a hook replacing itself while it runs stays alive.
    const ExceptionHook hook = currentHook() ? currentHook() : ExceptionHook(showError);
    try {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& e) {
            hook(QString::fromUtf8(e.what()), &e);
        } catch (...) {
            hook(QStringLiteral("發生未知的錯誤。"), nullptr);
        }
    } catch (...) {
    }
}

} // namespace kelu
