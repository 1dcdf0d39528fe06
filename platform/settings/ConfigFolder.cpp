#include "platform/settings/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

namespace kelu {

QString ConfigFolder::path() {
    const QString fromEnvironment = qEnvironmentVariable(kEnvironmentVariable);
    if (!fromEnvironment.isEmpty()) return QDir::cleanPath(fromEnvironment);
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
           QStringLiteral("/kelu");
}

QString ConfigFolder::ensure() {
    const QString folder = path();
    if (QFileInfo(folder).isDir()) return folder;
    if (!QDir().mkpath(folder)) return {};
    // Only a folder we made ourselves is narrowed; one the user points us at is
    // theirs to manage.
    QFile::setPermissions(folder,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    return folder;
}

} // namespace kelu
