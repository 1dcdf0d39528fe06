/*
 * Tests how Application passes exceptions to a settable hook. The exceptions come from event
 * handlers, from slots wrapped by guardedSlot, and from direct handleException calls; with no
 * hook, they are shown as a critical message. A Thrower object throws whatever its onEvent is set
 * to when it handles a user event. The fixture collects hook reports and clears the hook in
 * TearDown so no test leaves its hook behind. A last test checks through mallinfo2 that a freed
 * block stays in the program's heap.
 */
#include "platform/gui/ScriptedMessageService.h"
#include "tests/support/TestApplication.h"

#include <QEvent>
#include <QObject>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <malloc.h>
#include <stdexcept>
#include <vector>

namespace kelu {
namespace {

// Throws from its event handler whatever the test sets.
class Thrower : public QObject {
public:
    std::function<void()> onEvent;
    // Counted before onEvent runs, so it shows delivery even when the handler throws.
    int handled = 0;

protected:
    bool event(QEvent* e) override {
        // Events other than QEvent::User keep QObject's handling, so only the posted test events
        // reach onEvent.
        if (e->type() != QEvent::User) return QObject::event(e);
        ++handled;
        if (onEvent) onEvent();
        return true;
    }
};

struct Reported {
    QString message;
    bool hadException;
};

class ApplicationTest : public testing::Test {
protected:
    void SetUp() override { test::application(); }
    // Clearing the hook keeps one test's hook from catching another test's exceptions.
    void TearDown() override { Application::setExceptionHook({}); }

    // Posts one event to the thrower and runs the loop once.
    void deliver() {
        // Qt takes ownership of a posted event; processEvents delivers it at once, so the throw
        // happens inside this call.
        QCoreApplication::postEvent(&thrower, new QEvent(QEvent::User));
        QCoreApplication::processEvents();
    }

    void collectReports() {
        // Records the message and whether a std::exception came with it, which is false for thrown
        // values of other types.
        Application::setExceptionHook([this](const QString& message, const std::exception* e) {
            reported.push_back({message, e != nullptr});
        });
    }

    Thrower thrower;
    std::vector<Reported> reported;
};

TEST_F(ApplicationTest, ExceptionFromEventHandlerReachesTheHook) {
    collectReports();
    thrower.onEvent = [] { throw std::runtime_error("磁碟已滿"); };
    deliver();
    // A thrown int has no std::exception, yet the hook must still get a non-empty message.
    thrower.onEvent = [] { throw 42; };
    deliver();

    ASSERT_EQ(reported.size(), 2u);
    EXPECT_EQ(reported[0].message, "磁碟已滿");
    EXPECT_TRUE(reported[0].hadException);
    EXPECT_FALSE(reported[1].message.isEmpty());
    EXPECT_FALSE(reported[1].hadException);
    EXPECT_EQ(thrower.handled, 2);
}

TEST_F(ApplicationTest, WithoutHookTheMessageIsShownAsAnError) {
    // The scripted service installs itself while it lives, so the critical message lands in its
    // record instead of a real box.
    ScriptedMessageService messages;
    thrower.onEvent = [] { throw std::runtime_error("no connection"); };
    deliver();

    ASSERT_EQ(messages.messages().size(), 1);
    EXPECT_EQ(messages.messages()[0].text, "no connection");
    EXPECT_EQ(messages.messages()[0].icon, MessageService::Critical);
}

TEST_F(ApplicationTest, ThrowingHookIsIgnoredAndTheProgramGoesOn) {
    int calls = 0;
    // The hook throws on each report; the second delivery and the third, quiet one show the loop
    // goes on, giving 2 hook calls and 3 handled events.
    Application::setExceptionHook([&calls](const QString&, const std::exception*) {
        ++calls;
        throw std::logic_error("hook failed");
    });
    thrower.onEvent = [] { throw std::runtime_error("first"); };
    deliver();
    deliver();
    thrower.onEvent = nullptr;
    deliver();

    EXPECT_EQ(calls, 2);
    EXPECT_EQ(thrower.handled, 3);
}

TEST_F(ApplicationTest, SetExceptionHookReturnsThePreviousHook) {
    int first = 0;
    // TearDown cleared the hook, so the first call returns an empty hook.
    EXPECT_FALSE(Application::setExceptionHook(
        [&first](const QString&, const std::exception*) { ++first; }));
    const Application::ExceptionHook previous =
        Application::setExceptionHook([](const QString&, const std::exception*) {});
    ASSERT_TRUE(previous);
    previous("x", nullptr);
    EXPECT_EQ(first, 1);
}

TEST_F(ApplicationTest, HandleExceptionServesCallersOutsideTheEventLoop) {
    collectReports();
    Application::handleException(std::make_exception_ptr(std::out_of_range("row 7")));
    // A null exception pointer produces no report, so only the out_of_range message is collected.
    Application::handleException(nullptr);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].message, "row 7");
}

// A direct connection runs the slot inside the emitter's frame; the guard
// must stop the exception there, and the slot must see the signal's values.
TEST_F(ApplicationTest, GuardedSlotReportsInsteadOfUnwindingThroughTheSignal) {
    collectReports();
    QObject sender;
    QString seen;
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     guardedSlot([&seen](const QString& name) {
                         seen = name;
                         throw std::runtime_error("寫入失敗");
                     }));
    int bare = 0;
    // Connected after the throwing slot; that it still runs shows the exception stopped inside the
    // guard instead of aborting the signal's emission.
    QObject::connect(&sender, &QObject::objectNameChanged, &sender,
                     guardedSlot([&bare] { ++bare; }));
    sender.setObjectName("Q_brow");
    EXPECT_EQ(seen, "Q_brow");
    EXPECT_EQ(bare, 1);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0].message, "寫入失敗");
}

// A block the program frees comes from its heap and stays there for the next
// use: given back at once, a long document's save shrank and grew the heap
// for every line, with fresh page faults each time.
TEST_F(ApplicationTest, FreedMemoryStaysWithTheProgram) {
    // A quarter of kKeptBlockBytes should come from the heap arena (arena), not from a separate
    // mapping (hblkhd). The volatile pointer and memset keep the allocation and its pages from
    // being optimised away.
    const std::size_t size = Application::kKeptBlockBytes / 4;
    const struct mallinfo2 before = mallinfo2();
    char* volatile block = static_cast<char*>(std::malloc(size));
    std::memset(block, 1, size);
    const struct mallinfo2 held = mallinfo2();
    std::free(block);
    const struct mallinfo2 after = mallinfo2();
    EXPECT_EQ(held.hblkhd, before.hblkhd) << "the block was mapped apart from the heap";
    EXPECT_GE(after.arena, held.arena) << "the heap was given back when the block was freed";
}

} // namespace
} // namespace kelu
