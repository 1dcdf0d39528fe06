#pragma once

#include <QApplication>
#include <cstddef>
#include <exception>
#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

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

    // Blocks up to this size come from the heap and are kept there when
    // freed, up to twice this much free at its top.
    static constexpr int kKeptBlockBytes = 16 << 20;

    bool notify(QObject* receiver, QEvent* event) override;

    // Installs hook (an empty one: the default, which shows the message as an
    // error); returns the hook it replaces.
    static ExceptionHook setExceptionHook(ExceptionHook hook);

    // Passes an exception to the current hook. For code that catches outside
    // the event loop's reach. A hook that throws is ignored: there is nowhere
    // left to report to, and the program must go on.
    static void handleException(std::exception_ptr error);
};

// Runs f at a Qt boundary (a slot, a lambda connected to a signal, an event
// handler): whatever it throws goes to the exception hook there, since an
// exception must never unwind through Qt's own frames.
template <class F> void guarded(F&& f) noexcept {
    try {
        std::forward<F>(f)();
    } catch (...) {
        Application::handleException(std::current_exception());
    }
}

namespace detail {

template <class F, class Tuple, std::size_t N> constexpr bool invocableWithFirst() {
    return []<std::size_t... I>(std::index_sequence<I...>) {
        return std::is_invocable_v<F&, std::tuple_element_t<I, Tuple>...>;
    }
    (std::make_index_sequence<N>{});
}

// Calls f with as many of the leading arguments as it takes, the way connect()
// lets a slot ignore trailing signal arguments.
template <class F, class Tuple, std::size_t N = std::tuple_size_v<Tuple>>
void callLeading(F& f, Tuple& args) {
    if constexpr (invocableWithFirst<F, Tuple, N>()) {
        [&]<std::size_t... I>(std::index_sequence<I...>) {
            f(std::get<I>(args)...);
        }
        (std::make_index_sequence<N>{});
    } else {
        static_assert(N > 0, "the slot cannot take the signal's arguments");
        callLeading<F, Tuple, N - 1>(f, args);
    }
}

} // namespace detail

// A functor for connect() that runs f guarded:
//   connect(button, &QPushButton::clicked, this, guardedSlot([this] { save(); }));
// f takes the signal's arguments it wants, as a connected lambda would.
template <class F> auto guardedSlot(F f) {
    return [f = std::move(f)](auto&&... args) mutable {
        guarded([&] {
            auto all = std::forward_as_tuple(std::forward<decltype(args)>(args)...);
            detail::callLeading(f, all);
        });
    };
}

} // namespace kelu
