/*
 * Gathers the client's workstation settings: the program folder, values in the settings store, the
 * last login name in an ini file beside the program, and starting other programs. Two
 * function-local statics let tests replace the program folder and the program starter. Both are
 * read on every call, so a replacement takes effect at once.
 */
#include "client/foundation/startup/SettingsRoutines.h"

#include "client/foundation/captions/QtTranslations.h"
#include "platform/settings/IniFile.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>

namespace kelu::client {

namespace {

QString& exeDirOverride() {
    static QString dir;
    return dir;
}

ProgramStarter& programStarter() {
    static ProgramStarter starter;
    return starter;
}

} // namespace

QString GetExeDir() {
    QString dir = exeDirOverride();
    if (dir.isEmpty()) dir = QCoreApplication::applicationDirPath();
    // Removes trailing separators but keeps at least one character: "app//" becomes "app", while a
    // lone "/" stays as it is.
    while (dir.size() > 1 && (dir.endsWith('/') || dir.endsWith('\\')))
        dir.chop(1);
    return dir;
}

void SetExeDirForTesting(const QString& dir) {
    exeDirOverride() = dir;
}

QString ReadRegString(Registry::Root root, const QString& key, const QString& name) {
    return Registry::ReadRegString(root, key, name);
}

bool WriteRegString(Registry::Root root, const QString& key, const QString& name,
                    const QString& value) {
    return Registry::WriteRegString(root, key, name, value);
}

QString GetLanguage() {
    return ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "Language");
}

void WriteLanguage(const QString& value) {
    WriteRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "Language", value);
    // Translations are applied again only once a QCoreApplication exists. Before that, the value
    // is only stored.
    if (QCoreApplication::instance()) ApplyQtTranslations();
}

// The comparison also writes the value. A first call with a new version returns false, and a
// second call with the same string returns true.
bool IsSameVersion(const QString& dbVersion) {
    if (ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, "Version") == dbVersion) return true;
    WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "Version", dbVersion);
    return false;
}

QString LoginIniPath() {
    return GetExeDir() + "/sysfile/readme.ini";
}

QString ReadLoginName() {
    const QString name = IniFile::ReadIniString(LoginIniPath(), "kelu", "loginname");
    // An empty or missing entry reads as "admin".
    return name.isEmpty() ? QStringLiteral("admin") : name;
}

void WriteLoginName(const QString& name) {
    // Who logs in here is the workstation user's business alone.
    IniDocument::update(LoginIniPath(), "kelu", "loginname", name, true);
}

bool StartProgram(const QString& program, const QStringList& args) {
    // A test starter replaces both the check and the start completely.
    if (programStarter()) return programStarter()(program, args);
    const QFileInfo file(program);
    // Only an existing executable file is started. It runs with its own folder as the working
    // directory.
    if (!file.isFile() || !file.isExecutable()) return false;
    return QProcess::startDetached(file.absoluteFilePath(), args, file.absolutePath());
}

ProgramStarter SetProgramStarterForTesting(ProgramStarter starter) {
    // Returns the previous starter, so a test can put it back.
    return std::exchange(programStarter(), std::move(starter));
}

} // namespace kelu::client
