#pragma once

#include <QByteArray>
#include <QString>

namespace kelu::report {

// The largest picture a template takes, and the largest template file.
constexpr qint64 MaxPictureBytes = 16 * 1024 * 1024;
constexpr qint64 MaxTemplateBytes = 64 * 1024 * 1024;

// Reads a whole regular file of at most maxBytes. Anything else (a device, a
// pipe, a folder, a larger file) is refused at once, without reading or
// waiting: false, with a message for the user in *error naming the file.
bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);

} // namespace kelu::report
