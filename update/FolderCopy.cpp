#include "update/FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

namespace kelu::update {

namespace {

fs::path toPath(const QString& path) {
    return fs::path(QFile::encodeName(path).toStdString());
}

QString fromPath(const fs::path& path) {
    return QFile::decodeName(QByteArray::fromStdString(path.string()));
}

CopyOutcome failure(const QString& what, const fs::path& path, const std::error_code& ec) {
    return {false, QStringLiteral("%1 %2:%3")
                       .arg(what, fromPath(path), QString::fromLocal8Bit(ec.message().c_str()))};
}

// Leftovers of an interrupted run share this name, so the next run simply
// writes over them.
fs::path temporaryBeside(const fs::path& place) {
    return place.parent_path() / ("." + place.filename().string() + ".kelu-new");
}

CopyOutcome replaceFile(const fs::directory_entry& from, const fs::path& to) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(to, ec)))
        return {false, QStringLiteral("無法以檔案取代資料夾 %1").arg(fromPath(to))};
    const fs::path temporary = temporaryBeside(to);
    fs::remove(temporary, ec);
    if (from.is_symlink(ec))
        fs::copy_symlink(from.path(), temporary, ec);
    else
        fs::copy_file(from.path(), temporary, fs::copy_options::overwrite_existing, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return failure(QStringLiteral("無法複製"), from.path(), ec);
    }
    fs::rename(temporary, to, ec);
    if (ec) {
        std::error_code ignored;
        fs::remove(temporary, ignored);
        return failure(QStringLiteral("無法寫入"), to, ec);
    }
    return {true, {}};
}

} // namespace

QString CutPathTail(const QString& path, int n) {
    QString rest = path;
    for (int i = 0; i <= n; ++i) {
        const qsizetype slash = rest.lastIndexOf(u'/');
        if (slash < 0) break;
        rest.truncate(slash);
    }
    return rest;
}

CopyOutcome CopyFolder(const QString& source, const QString& target) {
    const QString cleanSource = QDir::cleanPath(source);
    const fs::path from = toPath(cleanSource);
    std::error_code ec;
    if (source.isEmpty() || !fs::is_directory(from, ec))
        return {false, QStringLiteral("來源資料夾 %1 不存在").arg(source)};
    const fs::path into = toPath(QDir::cleanPath(target)) / from.filename();

    // Listed in full before anything is written, so a source that lies inside
    // the target never sees its own copies.
    std::vector<fs::directory_entry> entries;
    for (fs::recursive_directory_iterator it(from, ec), end; !ec && it != end; it.increment(ec))
        entries.push_back(*it);
    if (ec) return failure(QStringLiteral("無法讀取"), from, ec);

    fs::create_directories(into, ec);
    if (ec) return failure(QStringLiteral("無法建立資料夾"), into, ec);
    for (const fs::directory_entry& entry : entries) {
        const fs::path to = into / entry.path().lexically_relative(from);
        if (entry.is_directory(ec) && !entry.is_symlink(ec)) {
            fs::create_directories(to, ec);
            if (ec) return failure(QStringLiteral("無法建立資料夾"), to, ec);
        } else if (entry.is_regular_file(ec) || entry.is_symlink(ec)) {
            if (CopyOutcome outcome = replaceFile(entry, to); !outcome.ok) return outcome;
        }
    }
    return {true, {}};
}

} // namespace kelu::update
