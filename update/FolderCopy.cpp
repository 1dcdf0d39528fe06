#include "update/FolderCopy.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace kelu::update {

namespace {

// Temporary names are short whatever the length of the file's own name, and
// a run recognises the leftovers of a killed one by them: new files before
// they take their places, old ones set aside until the copy is done.
constexpr std::string_view TemporaryPrefix = ".kelu-new.";
constexpr std::string_view SetAsidePrefix = ".kelu-old.";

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

CopyOutcome failure(const QString& what, const fs::path& path, int error) {
    return failure(what, path, std::error_code(error, std::generic_category()));
}

bool isTemporary(const fs::path& path) {
    const std::string name = path.filename().string();
    return name.starts_with(TemporaryPrefix) || name.starts_with(SetAsidePrefix);
}

// What the copy has written so far. Whatever was not renamed into place when
// it goes away is removed again: the temporary files, then the folders it
// made, deepest first (only while they are empty).
struct Staging {
    struct File {
        fs::path temporary;
        fs::path place;
        fs::path setAside; // where the old file waits; empty: there was none
    };
    std::vector<File> files;
    std::size_t renamed = 0;
    std::vector<fs::path> madeFolders;
    bool done = false;

    ~Staging() {
        std::error_code ignored;
        for (std::size_t i = renamed; i < files.size(); ++i)
            fs::remove(files[i].temporary, ignored);
        if (done) return;
        for (auto it = madeFolders.rbegin(); it != madeFolders.rend(); ++it)
            fs::remove(*it, ignored);
    }

    fs::path nextTemporary(const fs::path& place) const {
        return place.parent_path() / (std::string(TemporaryPrefix) + std::to_string(files.size()));
    }
};

// Closes a descriptor on every way out.
struct Descriptor {
    int fd = -1;
    ~Descriptor() {
        if (fd >= 0) ::close(fd);
    }
};

// Writes the whole file to its temporary name; a read error names the source
// file, a write error the place in the program folder.
CopyOutcome stageFile(const fs::path& from, const fs::path& temporary, const fs::path& place) {
    Descriptor in{::open(from.c_str(), O_RDONLY | O_CLOEXEC)};
    struct stat info {};
    if (in.fd < 0 || ::fstat(in.fd, &info) != 0) return failure("無法讀取", from, errno);
    Descriptor out{::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600)};
    if (out.fd < 0) return failure("無法寫入", place, errno);
    std::vector<char> buffer(1 << 20);
    while (true) {
        const ssize_t got = ::read(in.fd, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return failure("無法讀取", from, errno);
        if (got == 0) break;
        for (ssize_t written = 0; written < got;) {
            const ssize_t n = ::write(out.fd, buffer.data() + written, std::size_t(got - written));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return failure("無法寫入", place, errno);
            written += n;
        }
    }
    // On disk before it is renamed, so even a power cut leaves a whole file.
    if (::fchmod(out.fd, info.st_mode & 07777) != 0 || ::fsync(out.fd) != 0)
        return failure("無法寫入", place, errno);
    const int fd = out.fd;
    out.fd = -1;
    if (::close(fd) != 0) return failure("無法寫入", place, errno);
    return {true, {}};
}

// Makes the folder and those above it that are missing, noting each one made.
CopyOutcome makeFolders(const fs::path& folder, Staging& staging) {
    std::vector<fs::path> missing;
    std::error_code ec;
    for (fs::path p = folder; !p.empty() && !fs::exists(fs::symlink_status(p, ec));
         p = p.parent_path()) {
        missing.push_back(p);
        if (p == p.parent_path()) break;
    }
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        if (!fs::create_directory(*it, ec) && ec) return failure("無法建立資料夾", *it, ec);
        staging.madeFolders.push_back(*it);
    }
    if (!fs::is_directory(folder, ec))
        return {false, QStringLiteral("無法以資料夾取代檔案 %1").arg(fromPath(folder))};
    return {true, {}};
}

// Temporary files a killed run left behind in the program folder.
void removeLeftovers(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) return;
    std::vector<fs::path> leftovers;
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (!it->is_directory(ec) && isTemporary(it->path())) leftovers.push_back(it->path());
    for (const auto& p : leftovers)
        fs::remove(p, ec);
}

// Sets each old file aside and renames the new one into its place. On a
// failure the steps done are undone in reverse, so the folder is as before.
CopyOutcome putInPlace(Staging& staging, const CopySteps& steps) {
    auto rename = [&](const fs::path& from, const fs::path& to, std::error_code& ec) {
        ec.clear();
        if (steps.rename)
            steps.rename(from, to, ec);
        else
            fs::rename(from, to, ec);
    };
    std::error_code ec;
    CopyOutcome failed;
    std::size_t i = 0;
    for (; i < staging.files.size(); ++i) {
        auto& file = staging.files[i];
        if (fs::exists(fs::symlink_status(file.place, ec))) {
            const fs::path aside =
                file.place.parent_path() / (std::string(SetAsidePrefix) + std::to_string(i));
            rename(file.place, aside, ec);
            if (ec) {
                failed = failure(QStringLiteral("無法取代"), file.place, ec);
                break;
            }
            file.setAside = aside;
        }
        rename(file.temporary, file.place, ec);
        if (ec) {
            failed = failure(QStringLiteral("無法寫入"), file.place, ec);
            break;
        }
        staging.renamed = i + 1;
    }
    if (i == staging.files.size()) {
        staging.done = true;
        for (const auto& file : staging.files)
            if (!file.setAside.empty()) fs::remove(file.setAside, ec);
        return {true, {}};
    }

    // Back as it was: the file that failed first, then those before it.
    QStringList notRestored;
    for (std::size_t j = i + 1; j-- > 0;) {
        const auto& file = staging.files[j];
        if (j < staging.renamed && file.setAside.empty()) {
            fs::remove(file.place, ec);
            if (ec) notRestored << fromPath(file.place);
        } else if (!file.setAside.empty()) {
            // Renaming the old file back also removes the new one.
            rename(file.setAside, file.place, ec);
            if (ec)
                notRestored << fromPath(file.place) + QStringLiteral(" (舊檔在 ") +
                                   fromPath(file.setAside) + u')';
        }
    }
    staging.renamed = 0;
    if (!notRestored.isEmpty())
        failed.error +=
            QStringLiteral("\n以下檔案無法還原，程式資料夾可能不完整:\n") + notRestored.join(u'\n');
    return failed;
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

CopyOutcome CopyFolder(const QString& source, const QString& target, const CopySteps& steps) {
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

    const int total = int(std::count_if(entries.begin(), entries.end(), [&](const auto& e) {
        const bool link = e.is_symlink(ec);
        return (link || e.is_regular_file(ec)) && !isTemporary(e.path());
    }));
    removeLeftovers(into);
    Staging staging;
    if (CopyOutcome made = makeFolders(into, staging); !made.ok) return made;
    for (const fs::directory_entry& entry : entries) {
        const fs::path to = into / entry.path().lexically_relative(from);
        const bool link = entry.is_symlink(ec);
        if (entry.is_directory(ec) && !link) {
            if (CopyOutcome made = makeFolders(to, staging); !made.ok) return made;
            continue;
        }
        if (!link && !entry.is_regular_file(ec)) continue; // devices, pipes, sockets
        if (isTemporary(to)) continue;
        if (fs::is_directory(fs::symlink_status(to, ec)))
            return {false, QStringLiteral("無法以檔案取代資料夾 %1").arg(fromPath(to))};
        const fs::path temporary = staging.nextTemporary(to);
        staging.files.push_back({temporary, to, {}});
        if (link) {
            fs::copy_symlink(entry.path(), temporary, ec);
            if (ec) return failure(QStringLiteral("無法寫入"), to, ec);
        } else if (CopyOutcome copied = stageFile(entry.path(), temporary, to); !copied.ok) {
            return copied;
        }
        if (steps.staged) steps.staged(int(staging.files.size()), total);
    }

    // Every new file is whole; now they take their places.
    return putInPlace(staging, steps);
}

} // namespace kelu::update
