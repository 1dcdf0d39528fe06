/*
 * Judges from the master's status field whether its current record is approved; a closed dataset,
 * or one without a status field, counts as not approved.
 */
#include "client/screens/masterdetail/DocumentRules.h"

#include "platform/data/DataSet.h"
#include "platform/data/Field.h"

namespace kelu::client {

bool IsApprovedDocument(const kelu::data::DataSet& master) {
    if (!master.active()) return false;
    const kelu::data::Field* status = master.findField("status");
    if (!status) return false;
    const QString s = status->asString().trimmed();
    return s == QLatin1String("OP") || s == QLatin1String("FP");
}

} // namespace kelu::client
