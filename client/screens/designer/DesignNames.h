#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kelu::client {

// Whether the names of the controls INSERT is about to add for a typed field
// name are usable: the field name must be a plain identifier and no control
// of the surface may have one of the names yet. Shows the message that says
// why not.
bool CheckNewControlNames(const QString& fieldName, const QStringList& names,
                          const std::function<bool(const QString&)>& taken);

} // namespace kelu::client
