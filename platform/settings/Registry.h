#pragma once

#include <QLatin1String>
#include <QString>

namespace kelu {

// The keys the programs share. Written without the leading backslash; the
// registry ignores it either way.
inline constexpr QLatin1String kErpKey{"System\\CurrentControlSet\\SERVICES\\Erp"};
inline constexpr QLatin1String kLanguageKey{"System\\CurrentControlSet\\SERVICES\\Language"};
inline constexpr QLatin1String kSourDirKey{"System\\CurrentControlSet\\SERVICES\\SourDir"};
inline constexpr QLatin1String kInternationalKey{"Control Panel\\International"};

// The per-machine and per-user settings the programs keep between runs. Each
// root is one INI file in the configuration folder; a key path is a section,
// a value name a key in it. Key paths and value names are matched without
// regard to case, a leading backslash and a leading root name (for example
// "HKEY_CURRENT_CONFIG\") are ignored.
//
// Both files are owner-only (0600): the connection string with its password
// lives in one of them, and which one is the caller's business.
class Registry {
public:
    enum class Root { CurrentConfig, CurrentUser };

    // Empty when the value (or the file) is missing; reading creates nothing.
    static QString ReadRegString(Root root, const QString& keyPath, const QString& valueName);
    // False when the value could not be stored; the previous file is then kept.
    static bool WriteRegString(Root root, const QString& keyPath, const QString& valueName,
                               const QString& value);

    // Where a root's file is (or would be).
    static QString filePath(Root root);
    // The key path as it is kept in the file.
    static QString normalizeKeyPath(Root root, const QString& keyPath);
};

inline constexpr Registry::Root HKEY_CURRENT_CONFIG = Registry::Root::CurrentConfig;
inline constexpr Registry::Root HKEY_CURRENT_USER = Registry::Root::CurrentUser;

} // namespace kelu
