#pragma once

#include "platform/settings/Registry.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace kelu::client {

// The program's folder, without a trailing separator.
QString GetExeDir();
// Tests point the program folder elsewhere (empty: the real one again).
void SetExeDirForTesting(const QString& dir);

// Settings values; a missing value reads as empty.
QString ReadRegString(Registry::Root root, const QString& key, const QString& name);
bool WriteRegString(Registry::Root root, const QString& key, const QString& name,
                    const QString& value);

// "Language" of the Language key; may be empty.
QString GetLanguage();
void WriteLanguage(const QString& value);

// True when the recorded "Version" equals dbVersion exactly; otherwise records
// dbVersion and returns false.
bool IsSameVersion(const QString& dbVersion);

// The last login name in sysfile/readme.ini beside the program; "admin" when
// none is recorded.
QString ReadLoginName();
void WriteLoginName(const QString& name);
QString LoginIniPath();

// Starts a program detached from this one; false when it could not start.
// Tests replace the starter.
using ProgramStarter = std::function<bool(const QString& program, const QStringList& args)>;
bool StartProgram(const QString& program, const QStringList& args = {});
ProgramStarter SetProgramStarterForTesting(ProgramStarter starter);

} // namespace kelu::client
