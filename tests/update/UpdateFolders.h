#pragma once

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryDir>

namespace kelu::update::test {

// A workstation's program folder "prog/App" and a newer build in
// "release/App", inside a temporary folder that also holds the settings.
class UpdateFolders {
public:
    UpdateFolders() {
        write("prog/App/keludesk", "old client");
        write("prog/App/update", "updater");
        write("prog/App/sysfile/readme.ini", "[kelu]\nloginname=clerk\n");
        write("release/App/keludesk", "new client");
        write("release/App/pic/logo.png", "picture");
    }

    QString path(const QString& relative) const { return dir_.filePath(relative); }
    QString programDir() const { return path("prog/App"); }
    QString read(const QString& relative) const {
        QFile file(path(relative));
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }
    void write(const QString& relative, const QByteArray& content) const {
        QDir().mkpath(QFileInfo(path(relative)).path());
        QFile file(path(relative));
        file.open(QIODevice::WriteOnly | QIODevice::Truncate);
        file.write(content);
    }
    bool exists(const QString& relative) const { return QFileInfo::exists(path(relative)); }
    // Every file under a folder, relative to it, hidden ones included.
    QStringList files(const QString& relative) const {
        QStringList out;
        const QDir root(path(relative));
        QDirIterator it(root.path(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            out.append(root.relativeFilePath(it.next()));
        out.sort();
        return out;
    }

private:
    QTemporaryDir dir_;
};

} // namespace kelu::update::test
