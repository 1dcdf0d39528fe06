/*
 * Checks IniFile reading and writing of single keys. A missing file reads as an empty string, and
 * the first write creates its folder. Section and key names match without regard to case. A
 * hand-written file with a byte order mark, CRLF endings, comments and padding is read, then
 * rewritten in a normalised form. A lock file left behind by a dead writer does not stop
 * IniDocument::update. Each test gets its own temporary folder from the fixture.
 */
#include "platform/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelu {
namespace {

class IniFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
    // The sysfile subfolder does not exist at first, so the first write must create it.
    QString loginIni() const { return dir_.filePath(QStringLiteral("sysfile/readme.ini")); }
    QTemporaryDir dir_;
};

TEST_F(IniFileTest, LoginNameRoundTripsAndCreatesSysfileFolder) {
    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "kelu", "loginname"), QString());
    EXPECT_FALSE(QDir(dir_.filePath("sysfile")).exists());

    ASSERT_TRUE(IniFile::WriteIniString(loginIni(), "kelu", "loginname", "王小明"));
    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "kelu", "loginname"), "王小明");
    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "KELU", "LoginName"), "王小明");

    ASSERT_TRUE(IniFile::WriteIniString(loginIni(), "kelu", "loginname", "admin"));
    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "kelu", "loginname"), "admin");
}

TEST_F(IniFileTest, HandWrittenFileIsReadAndKeptOnRewrite) {
    const QByteArray handWritten = "\xEF\xBB\xBF; last login\r\n"
                                   "[Kelu]\r\n"
                                   "  LoginName = boss \r\n"
                                   "\r\n"
                                   "[other]\r\n"
                                   "path=C:\\data\r\n";
    QDir().mkpath(dir_.filePath("sysfile"));
    QFile file(loginIni());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(handWritten);
    file.close();

    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "kelu", "loginname"), "boss");
    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "other", "path"), "C:\\data");

    ASSERT_TRUE(IniFile::WriteIniString(loginIni(), "kelu", "theme", "dark"));
    ASSERT_TRUE(IniFile::WriteIniString(loginIni(), "new", "a=b", "c;d"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // The rewrite drops the byte order mark and CRs and trims spaces around name and value,
    // keeping the file's section and key spelling. It adds theme at the end of its section, before
    // the blank line. It doubles a backslash in a value, escapes an equals sign in a name with a
    // backslash, and leaves a semicolon in a value as is.
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "; last login\n"
                                                 "[Kelu]\n"
                                                 "LoginName=boss\n"
                                                 "theme=dark\n"
                                                 "\n"
                                                 "[other]\n"
                                                 "path=C:\\\\data\n"
                                                 "\n"
                                                 "[new]\n"
                                                 "a\\=b=c;d\n");
    // The escaped name reads back as a=b.
    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "new", "a=b"), "c;d");
}

// Two stale lock files are written by hand before an update, one empty and one naming a process
// that is gone. Each update must succeed and its value must read back. Then a child takes an flock
// on the lock file and is killed; the kernel drops the flock with the process, so a later update
// must proceed even though the file remains.
TEST_F(IniFileTest, ALockLeftByAWriterThatDiedBlocksNoLaterWrite) {
    const QString ini = dir_.filePath("settings.ini");
    const QByteArray lockPath = QFile::encodeName(ini + ".lock");
    struct Case {
        const char* what;
        QByteArray content; // what the dead writer left in the lock file
    } cases[] = {
        {"an empty lock file", ""},
        {"a lock naming a process that is gone", "999999\nkelu\nhost\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile left(ini + ".lock");
        ASSERT_TRUE(left.open(QIODevice::WriteOnly | QIODevice::Truncate));
        left.write(c.content);
        left.close();
        EXPECT_TRUE(IniDocument::update(ini, "s", "k", c.what, false));
        EXPECT_EQ(IniFile::ReadIniString(ini, "s", "k"), c.what);
    }

    // A writer killed while it holds the lock.
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child signals through the pipe only after it holds the exclusive lock, then waits
        // until killed.
        const int fd = ::open(lockPath.constData(), O_RDWR | O_CREAT, 0600);
        ::flock(fd, LOCK_EX);
        (void)::write(ready[1], "x", 1);
        ::pause();
        ::_exit(0);
    }
    char byte;
    // Blocking on this read makes sure the child holds the lock before it is killed.
    ASSERT_EQ(::read(ready[0], &byte, 1), 1);
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_TRUE(IniDocument::update(ini, "s", "k", "after the kill", false));
    EXPECT_EQ(IniFile::ReadIniString(ini, "s", "k"), "after the kill");
}

} // namespace
} // namespace kelu
