/*
 * Wraps a stored procedure call: its name, its connection and the parameter list read from the
 * server, which execProc sends back with their values.
 */
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"

#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/ProcedureCall.h"

namespace kelu::client {

using kelu::data::DataError;

TWkAdoStoredProc::TWkAdoStoredProc(QObject* owner) : QObject(owner) {
    if (owner) fontName_ = owner->objectName();
}

kelu::data::Param* TWkAdoStoredProc::findParam(const QString& name) {
    for (kelu::data::Param& p : params_)
        if (p.name.compare(name.trimmed(), Qt::CaseInsensitive) == 0) return &p;
    return nullptr;
}

void TWkAdoStoredProc::refreshParameters() {
    if (!connection_) throw DataError(QStringLiteral("The procedure has no connection."));
    // The old list is replaced, so Param pointers taken from it must be bound again, as the
    // panel's SetActive does.
    params_ = kelu::data::ProcedureParameterList(*connection_, commandText_);
}

void TWkAdoStoredProc::execProc() {
    if (!connection_) throw DataError(QStringLiteral("The procedure has no connection."));
    kelu::data::ExecuteProcedure(*connection_, commandText_, params_);
}

} // namespace kelu::client
