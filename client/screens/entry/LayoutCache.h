#pragma once

#include <QString>
#include <QStringList>
#include <functional>

namespace kelu::data {
class Connection;
class DataSet;
} // namespace kelu::data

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

// Replaces the SysCustForm rows of one designed surface: the old rows are
// deleted and writeRows appends the new ones, all in one transaction, so a
// failure leaves the old rows.
void ReplaceLayoutRows(kelu::data::Connection& connection, const QString& formName,
                       const QString& parentName,
                       const std::function<void(kelu::data::DataSet& rows)>& writeRows);
// The stored names of a surface's controls, in their order. The column keeps
// 20 characters: a longer name is cut, and a cut that another name already
// takes (without regard to case) ends in "~" and a number instead. Shorter
// names stay as they are, so two equal ones still clash.
QStringList StoredControlNames(const QStringList& names);
// The control's name back from a stored one and the field of its row: a cut
// name (one of 20 characters, with or without the "~" ending) that begins a
// prefix followed by the field name gives that whole name; others stay as
// stored.
QString ControlNameFromStored(const QString& stored, const QString& fieldName);
// Writes the cache file of a layout form name (every surface of it) from the
// table; the old file is replaced only once the new one is complete. Throws
// DataError for a path outside the cache folder.
void WriteLayoutCacheFile(kelu::data::Connection& connection, const QString& formName,
                          const QString& path);

} // namespace kelu::client
