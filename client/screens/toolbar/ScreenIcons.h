#pragma once

#include <QIcon>
#include <QString>

namespace kelu::client {

// The pictures of the screens' toolbar buttons, drawn at run time: first,
// prior, next, last, refresh, insert, edit, delete, save, cancel, detail,
// property, print, exit, approve, unapprove, audit, field, table.
QIcon ScreenIcon(const QString& name);

} // namespace kelu::client
