/*
 * Keeps one hook table per process; TerminateApplication uses its terminate hook, or else leaves
 * the event loop with code 0.
 */
#include "client/foundation/mainwindow/ClientHooks.h"

#include <QCoreApplication>

namespace kelu::client {

ClientHooks& clientHooks() {
    static ClientHooks hooks;
    return hooks;
}

void TerminateApplication() {
    if (clientHooks().terminate)
        clientHooks().terminate();
    else
        QCoreApplication::exit(0);
}

} // namespace kelu::client
