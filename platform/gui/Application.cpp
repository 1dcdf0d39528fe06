#include "platform/gui/Application.h"

#include "platform/gui/MessageService.h"

#include <malloc.h>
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

// Freed memory stays with the program for its next use. By default the
// allocator gives the top of the heap back as soon as a block is freed
// there: a save of a long document, whose typed lines fill the heap, then
// has SQLite's statement journal (a 64 KiB block taken and freed for every
// line) shrink and grow the heap each line, with fresh page faults each time.
void keepFreedMemory() {
#ifdef __GLIBC__
    mallopt(M_MMAP_THRESHOLD, Application::kKeptBlockBytes);
    mallopt(M_TRIM_THRESHOLD, 2 * Application::kKeptBlockBytes);
#endif
}

} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    keepFreedMemory();
}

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
