/*
 * Keeps each registry root as its own INI file in the configuration folder, with the key path as
 * the section and the value name as the key. Reads go through IniFile and create nothing. Writes
 * first make sure the folder exists, then go through IniDocument::update with owner-only
 * permissions.
 */
#include "platform/settings/Registry.h"

#include "platform/settings/ConfigFolder.h"
#include "platform/settings/IniFile.h"

#include <QStringList>

namespace kelu {

namespace {

// The root's name serves twice: lowercased, it is the file's base name, and normalizeKeyPath
// strips it from the front of a key path. Any root other than CurrentConfig counts as CurrentUser.
QString rootName(Registry::Root root) {
    return root == Registry::Root::CurrentConfig ? QStringLiteral("HKEY_CURRENT_CONFIG")
                                                 : QStringLiteral("HKEY_CURRENT_USER");
}

} // namespace

QString Registry::filePath(Root root) {
    // For example, CurrentConfig gives "<config folder>/hkey_current_config.ini".
    return ConfigFolder::path() + u'/' + rootName(root).toLower() + QStringLiteral(".ini");
}

QString Registry::normalizeKeyPath(Root root, const QString& keyPath) {
    // Splitting with SkipEmptyParts drops leading, trailing and doubled backslashes, so
    // "\System\\Erp\" gives the parts "System" and "Erp".
    QStringList parts = keyPath.split(u'\\', Qt::SkipEmptyParts);
    for (QString& part : parts)
        part = part.trimmed();
    parts.removeAll(QString());
    // Only this call's own root is stripped, and only as the first part. Under CurrentConfig, a
    // path starting "HKEY_CURRENT_USER\" keeps that part in its section name.
    if (!parts.isEmpty() && parts.front().compare(rootName(root), Qt::CaseInsensitive) == 0)
        parts.removeFirst();
    return parts.join(u'\\');
}

QString Registry::ReadRegString(Root root, const QString& keyPath, const QString& valueName) {
    return IniFile::ReadIniString(filePath(root), normalizeKeyPath(root, keyPath), valueName);
}

bool Registry::WriteRegString(Root root, const QString& keyPath, const QString& valueName,
                              const QString& value) {
    // When the folder cannot be created, nothing is written and the call returns false. The final
    // true passed to update asks for an owner-only file.
    if (ConfigFolder::ensure().isEmpty()) return false;
    return IniDocument::update(filePath(root), normalizeKeyPath(root, keyPath), valueName, value,
                               true);
}

} // namespace kelu
