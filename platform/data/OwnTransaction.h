#pragma once

#include <type_traits>
#include <utility>

namespace kelu::data {

class Connection;

// A unit of work that must stand or fall as one: it begins a transaction
// unless the caller's is active (then the caller's decides). Leaving the
// scope without commit() rolls back what this guard began; a failing
// rollback is swallowed there, so the error that left the scope is the one
// reported.
class OwnTransaction {
public:
    explicit OwnTransaction(Connection& connection);
    ~OwnTransaction();
    OwnTransaction(const OwnTransaction&) = delete;
    OwnTransaction& operator=(const OwnTransaction&) = delete;

    // Commits what this guard began; does nothing inside the caller's.
    void commit();
    // Whether this guard began the transaction.
    bool began() const { return began_; }

private:
    Connection& connection_;
    bool began_ = false;
    bool open_ = false;
};

// Runs work inside an OwnTransaction and commits it.
template <class F> decltype(auto) InOwnTransaction(Connection& connection, F&& work) {
    OwnTransaction transaction(connection);
    if constexpr (std::is_void_v<decltype(std::forward<F>(work)())>) {
        std::forward<F>(work)();
        transaction.commit();
    } else {
        auto result = std::forward<F>(work)();
        transaction.commit();
        return result;
    }
}

} // namespace kelu::data
