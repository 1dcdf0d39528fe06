#pragma once

#include <QString>

namespace kelu::client {

// The layout cache files live in the folder SysForm beside the program, one
// per designed screen, named by its layout form name without extension.

// The folder, without a trailing separator.
QString LayoutCacheFolder();
// The cache file of a layout form name; empty when the name could leave the
// folder (separators, "." or "..", control characters) or is empty.
QString LayoutCacheFilePath(const QString& formName);
// Whether a path names a file directly inside the cache folder.
bool IsLayoutCachePath(const QString& path);

} // namespace kelu::client
