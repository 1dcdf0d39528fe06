#include "client/screens/entry/LayoutCache.h"

#include "client/foundation/startup/SettingsRoutines.h"

#include <QDir>
#include <QFileInfo>

namespace kelu::client {

namespace {

bool isPlainFileName(const QString& name) {
    if (name.isEmpty() || name == "." || name == "..") return false;
    for (const QChar c : name)
        if (c == '/' || c == '\\' || c.unicode() < 0x20 || c == ':') return false;
    return true;
}

} // namespace

QString LayoutCacheFolder() {
    return GetExeDir() + "/SysForm";
}

QString LayoutCacheFilePath(const QString& formName) {
    if (!isPlainFileName(formName)) return {};
    return LayoutCacheFolder() + '/' + formName;
}

bool IsLayoutCachePath(const QString& path) {
    if (path.isEmpty()) return false;
    const QFileInfo info(path);
    return isPlainFileName(info.fileName()) &&
           QDir::cleanPath(info.absolutePath()) ==
               QDir::cleanPath(QFileInfo(LayoutCacheFolder()).absoluteFilePath());
}

} // namespace kelu::client
