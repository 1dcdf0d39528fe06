#include "platform/settings/IniFile.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelu {

namespace {

// Long enough for another program to finish its own small rewrite.
constexpr int kLockWaitMs = 5000;

// The writers' lock: an advisory lock on a file beside the settings file.
// The kernel drops it when its holder ends, however it ends, so a write
// killed half-way never blocks the next one, and a live writer always does.
// The holder removes the file before letting go; whoever waited on the
// removed file tries again on the path's new one.
class WriteLock {
public:
    explicit WriteLock(QString path) : path_(QFile::encodeName(path)) {}
    ~WriteLock() {
        if (fd_ < 0) return;
        ::unlink(path_.constData());
        ::flock(fd_, LOCK_UN);
        ::close(fd_);
    }
    WriteLock(const WriteLock&) = delete;
    WriteLock& operator=(const WriteLock&) = delete;

    bool tryLock(int waitMs) {
        QElapsedTimer waited;
        waited.start();
        for (;;) {
            const int fd =
                ::open(path_.constData(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
            if (fd < 0) return false;
            if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
                struct stat held, named;
                if (::fstat(fd, &held) == 0 && ::stat(path_.constData(), &named) == 0 &&
                    held.st_dev == named.st_dev && held.st_ino == named.st_ino) {
                    fd_ = fd;
                    return true;
                }
                ::close(fd); // the file was removed meanwhile: take the new one
                continue;
            }
            const int why = errno;
            ::close(fd);
            if (why != EWOULDBLOCK && why != EINTR) return false;
            if (waited.elapsed() >= waitMs) return false;
            ::usleep(20000);
        }
    }

private:
    QByteArray path_;
    int fd_ = -1;
};

bool sameName(const QString& a, const QString& b) {
    return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
}

bool isCommentOrBlank(const QString& trimmed) {
    return trimmed.isEmpty() || trimmed.startsWith(u';') || trimmed.startsWith(u'#');
}

// Position of the first '=' not escaped by a backslash, or -1.
qsizetype separatorIndex(const QString& line) {
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == u'\\')
            ++i;
        else if (line[i] == u'=')
            return i;
    }
    return -1;
}

QString unescapeKey(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[++i];
        out += next == u'n' ? QChar(u'\n') : next == u'r' ? QChar(u'\r') : next;
    }
    return out;
}

QString escapeKey(const QString& key) {
    QString out;
    if (key.startsWith(u';') || key.startsWith(u'#') || key.startsWith(u'[')) out += u'\\';
    for (const QChar c : key) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'=')
            out += u"\\=";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else
            out += c;
    }
    return out;
}

bool isQuoted(const QString& text) {
    return text.size() >= 2 && text.startsWith(u'"') && text.endsWith(u'"');
}

// Unknown escapes stay as written, so a hand-typed "C:\data" reads back as is.
QString unescapeValue(QString text) {
    if (isQuoted(text)) text = text.mid(1, text.size() - 2);
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const QChar next = text[i + 1];
        if (next == u'\\')
            out += u'\\';
        else if (next == u'n')
            out += u'\n';
        else if (next == u'r')
            out += u'\r';
        else {
            out += text[i];
            continue;
        }
        ++i;
    }
    return out;
}

QString escapeValue(const QString& value) {
    QString out;
    out.reserve(value.size());
    for (const QChar c : value) {
        if (c == u'\\')
            out += u"\\\\";
        else if (c == u'\n')
            out += u"\\n";
        else if (c == u'\r')
            out += u"\\r";
        else
            out += c;
    }
    const bool needsQuotes =
        !out.isEmpty() && (out.front().isSpace() || out.back().isSpace() || isQuoted(out));
    return needsQuotes ? u'"' + out + u'"' : out;
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& utf8) {
    IniDocument doc;
    doc.sections_.append(Section{});
    QString text = QString::fromUtf8(utf8);
    if (text.startsWith(QChar(0xFEFF))) text.remove(0, 1);
    QStringList lines = text.split(u'\n');
    if (!lines.isEmpty() && lines.back().isEmpty()) lines.removeLast();

    for (QString line : lines) {
        if (line.endsWith(u'\r')) line.chop(1);
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.endsWith(u']')) {
            doc.sections_.append(Section{trimmed.mid(1, trimmed.size() - 2).trimmed(), true, {}});
            continue;
        }
        const qsizetype separator = isCommentOrBlank(trimmed) ? -1 : separatorIndex(trimmed);
        Line entry;
        if (separator < 0) {
            entry.raw = line;
        } else {
            entry.isEntry = true;
            entry.key = unescapeKey(trimmed.left(separator).trimmed());
            entry.value = unescapeValue(trimmed.mid(separator + 1).trimmed());
        }
        doc.sections_.back().lines.append(entry);
    }
    return doc;
}

QByteArray IniDocument::toUtf8() const {
    QString out;
    for (const Section& section : sections_) {
        if (section.hasHeader) out += u'[' + section.name + QStringLiteral("]\n");
        for (const Line& line : section.lines) {
            out += line.isEntry ? escapeKey(line.key) + u'=' + escapeValue(line.value) : line.raw;
            out += u'\n';
        }
    }
    return out.toUtf8();
}

qsizetype IniDocument::findSection(const QString& name) const {
    for (qsizetype i = 0; i < sections_.size(); ++i)
        if (sameName(sections_[i].name, name)) return i;
    return -1;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const {
    const qsizetype found = findSection(section);
    if (found < 0) return std::nullopt;
    for (const Line& line : sections_[found].lines)
        if (line.isEntry && sameName(line.key, key)) return line.value;
    return std::nullopt;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value) {
    if (sections_.isEmpty()) sections_.append(Section{});
    qsizetype index = findSection(section);
    if (index < 0) {
        // Keep a blank line between sections, as people write them by hand.
        QList<Line>& previous = sections_.back().lines;
        if (!previous.isEmpty() && !(!previous.back().isEntry && previous.back().raw.isEmpty()))
            previous.append(Line{});
        sections_.append(Section{section.trimmed(), true, {}});
        index = sections_.size() - 1;
    }
    Section* target = &sections_[index];
    for (Line& line : target->lines) {
        if (line.isEntry && sameName(line.key, key)) {
            line.value = value;
            return;
        }
    }
    // New keys go after the section's last entry, ahead of the blank lines and
    // comments that lead into the next section.
    qsizetype at = target->lines.size();
    while (at > 0 && !target->lines[at - 1].isEntry)
        --at;
    if (at == 0) at = target->lines.size();
    target->lines.insert(at, Line{true, key, value, {}});
}

std::optional<IniDocument> IniDocument::load(const QString& path) {
    QFile file(path);
    if (!file.exists()) return parse({});
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError) return std::nullopt;
    return parse(data);
}

bool IniDocument::update(const QString& path, const QString& section, const QString& key,
                         const QString& value, bool ownerOnly) {
    // A line break would split the header and silently move the value.
    if (section.contains(u'\n') || section.contains(u'\r')) return false;

    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder)) return false;

    WriteLock lock(path + QStringLiteral(".lock"));
    if (!lock.tryLock(kLockWaitMs)) return false;

    // An unreadable file is not an empty one: rewriting it would lose its values.
    std::optional<IniDocument> doc = load(path);
    if (!doc) return false;
    doc->setValue(section, key, value);

    QSaveFile out(path);
    out.setDirectWriteFallback(false);
    if (!out.open(QIODevice::WriteOnly)) return false;
    // Narrowed on the temporary file, before anything secret is written to it.
    if (ownerOnly && ::fchmod(out.handle(), S_IRUSR | S_IWUSR) != 0) {
        out.cancelWriting();
        return false;
    }
    const QByteArray data = doc->toUtf8();
    if (out.write(data) != data.size()) {
        out.cancelWriting();
        return false;
    }
    return out.commit();
}

QString IniFile::ReadIniString(const QString& path, const QString& section, const QString& key) {
    const std::optional<IniDocument> doc = IniDocument::load(path);
    if (!doc) return {};
    return doc->value(section, key).value_or(QString());
}

bool IniFile::WriteIniString(const QString& path, const QString& section, const QString& key,
                             const QString& value) {
    return IniDocument::update(path, section, key, value, false);
}

} // namespace kelu
