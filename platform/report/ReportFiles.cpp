/*
 * Reads a regular file whole into memory under a size limit, using POSIX calls so that a pipe,
 * device or folder is spotted by fstat before anything is read. Every failure returns false and
 * leaves a message naming the path in *error.
 */
#include "platform/report/ReportFiles.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelu::report {

bool ReadWholeFile(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error) {
    auto fail = [&](const QString& why) {
        *error = QStringLiteral("無法讀取 %1: %2").arg(path, why);
        return false;
    };
    // Without O_NONBLOCK, opening a pipe waits for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    struct Closer {
        int fd;
        // Closes the descriptor on every return path, including each early fail.
        ~Closer() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
    if (!S_ISREG(info.st_mode)) return fail(QStringLiteral("這不是一般的檔案"));
    const auto tooLarge = [&] {
        return fail(QStringLiteral("檔案超過 %1 MB").arg(maxBytes / (1024 * 1024)));
    };
    if (info.st_size > maxBytes) return tooLarge();
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The file may grow while it is read: one byte past the limit tells.
    QByteArray out(qsizetype(info.st_size) + 1, Qt::Uninitialized);
    qint64 have = 0;
    while (true) {
        // The buffer starts one byte larger than the file's size. If the file was still full at
        // that size and more than maxBytes are in hand, it grew past the limit. Otherwise the
        // buffer grows to at most maxBytes + 1, so one extra byte still reveals an overrun: a
        // 10-byte file starts at 11 and then grows to min(maxBytes + 1, 4118).
        if (have == out.size()) {
            if (have > maxBytes) return tooLarge();
            out.resize(qsizetype(std::min<qint64>(maxBytes + 1, have * 2 + 4096)));
        }
        const ssize_t n = ::read(fd, out.data() + have, std::size_t(out.size() - have));
        // A read interrupted by a signal has read nothing, so it is simply retried.
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return fail(QString::fromLocal8Bit(std::strerror(errno)));
        if (n == 0) break;
        have += n;
    }
    if (have > maxBytes) return tooLarge();
    out.truncate(qsizetype(have));
    *bytes = std::move(out);
    return true;
}

} // namespace kelu::report
