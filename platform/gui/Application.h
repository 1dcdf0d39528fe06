#pragma once

#include <QApplication>
#include <exception>
#include <functional>

namespace kelu {

// The application object of every program. No exception may leave an event
// handler through Qt, so notify() catches them all and hands each to the
// current exception hook.
class Application : public QApplication {
    Q_OBJECT

public:
    // e is null when what was thrown is not a std::exception.
    using ExceptionHook = std::function<void(const QString& message, const std::exception* e)>;

    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs hook (an empty one: the default, which shows the message as an
    // error); returns the hook it replaces.
    static ExceptionHook setExceptionHook(ExceptionHook hook);

    // Passes an exception to the current hook. For code that catches outside
    // the event loop's reach. A hook that throws is ignored: there is nowhere
    // left to report to, and the program must go on.
    static void handleException(std::exception_ptr error);
};

} // namespace kelu
