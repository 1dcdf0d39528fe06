#include "platform/data/OwnTransaction.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"

namespace kelu::data {

OwnTransaction::OwnTransaction(Connection& connection) : connection_(connection) {
    began_ = connection_.beginTransIfNone();
    open_ = began_;
}

OwnTransaction::~OwnTransaction() {
    if (!open_ || !connection_.inTransaction()) return;
    try {
        connection_.rollbackTrans();
    } catch (...) {
        // The error that is leaving the scope is the one to report.
    }
}

void OwnTransaction::commit() {
    if (!open_) return;
    // Settled either way: a failed commit has ended the transaction itself.
    open_ = false;
    connection_.commitTrans();
}

} // namespace kelu::data
