/*
 * Checks how Registry stores string values under a root such as HKEY_CURRENT_CONFIG, with one file
 * per root inside a config folder. SetUp points ConfigFolder's environment variable at a subfolder
 * of a fresh temporary directory, and TearDown puts the variable back, so each case starts with no
 * folder and no files. The cases cover several things: odd strings come back unchanged; reads
 * create nothing; key paths and names match loosely; files and folder stay owner-only; other
 * values survive a rewrite. A failed write must return false, leave the old file, and leave no
 * temporary file.
 */
#include "platform/settings/Registry.h"

#include "platform/settings/ConfigFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelu {
namespace {

// Keeps only the permission bits, so 0100600 becomes 0600; a failed stat gives 0, which no
// expected mode equals.
mode_t mode(const QString& path) {
    struct stat info {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_mode & 0777 : 0;
}

class RegistryTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        // Both the value and whether the variable was set at all are saved, since an unset
        // variable and an empty one differ; TearDown restores whichever it was.
        saved_ = qgetenv(ConfigFolder::kEnvironmentVariable);
        hadSaved_ = qEnvironmentVariableIsSet(ConfigFolder::kEnvironmentVariable);
        qputenv(ConfigFolder::kEnvironmentVariable, folder().toUtf8());
    }
    void TearDown() override {
        if (hadSaved_)
            qputenv(ConfigFolder::kEnvironmentVariable, saved_);
        else
            qunsetenv(ConfigFolder::kEnvironmentVariable);
    }
    // A folder that does not exist yet, so that its creation can be checked.
    QString folder() const { return dir_.filePath(QStringLiteral("config")); }
    // The file backing HKEY_CURRENT_CONFIG, read directly to compare its bytes before and after a
    // read.
    static QString configFile() { return Registry::filePath(HKEY_CURRENT_CONFIG); }

private:
    // Removed with its contents when the fixture is destroyed, so no case sees another's files.
    QTemporaryDir dir_;
    QByteArray saved_;
    bool hadSaved_ = false;
};

TEST_F(RegistryTest, ValuesRoundTripUnchanged) {
    // Each value needs escaping or quoting in a text file: separators and backslashes, non-ASCII
    // text, a trailing backslash, edge spaces, quotes, real line breaks next to a literal
    // backslash-n, and a null string.
    const QString values[] = {
        QStringLiteral("Provider=SQLOLEDB.1;Password=a;b=c;Data Source=HOST\\SQLEXPRESS"),
        QStringLiteral("中文資料庫"),
        QStringLiteral("trailing backslash\\"),
        QStringLiteral("  padded  "),
        QStringLiteral("\"quoted\""),
        QStringLiteral("two\nlines\r\n"),
        QStringLiteral("\\n is not a line break"),
        QString(),
    };
    int n = 0;
    for (const QString& value : values) {
        const QString name = QStringLiteral("Value%1").arg(n++);
        ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, name, value));
    }
    n = 0;
    for (const QString& value : values) {
        const QString name = QStringLiteral("Value%1").arg(n++);
        // n has already been incremented, so the printed number is one past the index: 1 for
        // Value0.
        EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, name), value) << n;
    }
}

TEST_F(RegistryTest, ReadingMissingValueCreatesNothing) {
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName"), QString());
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_USER, kInternationalKey, "sShortDate"),
              QString());
    // Reads of missing values under either root must not even create the config folder.
    EXPECT_FALSE(QFileInfo::exists(folder()));

    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "Version", "1"));
    // The file's bytes after one write; the lambda yields an empty array if the file cannot be
    // opened.
    const QByteArray before = [] {
        QFile file(configFile());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "Language"), QString());
    QFile after(configFile());
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    // A read of a missing value under another key must not rewrite the file, not even with the
    // same values in a new layout.
    EXPECT_EQ(after.readAll(), before);
    // Writing under one root must not create the other root's file.
    EXPECT_FALSE(QFileInfo::exists(Registry::filePath(HKEY_CURRENT_USER)));
}

TEST_F(RegistryTest, KeyPathsAndNamesIgnoreCaseLeadingBackslashAndRootName) {
    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG,
                                         "\\System\\CurrentControlSet\\SERVICES\\SourDir",
                                         "SourDir", "/srv/kelu"));
    // These spellings differ in case, leading and trailing backslashes and a prefixed root name;
    // the name is also read back in lowercase.
    const char* spellings[] = {
        "System\\CurrentControlSet\\SERVICES\\SourDir",
        "system\\currentcontrolset\\services\\sourdir",
        "HKEY_CURRENT_CONFIG\\System\\CurrentControlSet\\SERVICES\\SourDir",
        "\\\\SYSTEM\\CurrentControlSet\\Services\\SOURDIR\\",
    };
    for (const char* path : spellings) {
        EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, path, "sourdir"), "/srv/kelu")
            << path;
    }
    // The roots are separate stores.
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_USER, kSourDirKey, "SourDir"), QString());

    // Writing under another spelling changes the same value.
    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, spellings[2], "SOURDIR", "/mnt"));
    // The value written through the root-prefixed spelling must be the one kSourDirKey reads.
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kSourDirKey, "SourDir"), "/mnt");
}

TEST_F(RegistryTest, FilesAndFolderAreOwnerOnlyAfterEveryWrite) {
    // Each root has its own file, so each is checked.
    for (const auto root : {HKEY_CURRENT_CONFIG, HKEY_CURRENT_USER}) {
        ASSERT_TRUE(Registry::WriteRegString(root, kErpKey, "ServerName", "Password=one"));
        EXPECT_EQ(mode(Registry::filePath(root)), 0600u);
        // Even when someone has opened the file up in between.
        ::chmod(QFile::encodeName(Registry::filePath(root)).constData(), 0644);
        ASSERT_TRUE(Registry::WriteRegString(root, kErpKey, "ServerName", "Password=two"));
        EXPECT_EQ(mode(Registry::filePath(root)), 0600u);
    }
    // The folder, created by the first write, must be 0700.
    EXPECT_EQ(mode(folder()), 0700u);
}

// Writes interleave two keys and overwrite one value; each rewrite must carry over every other key
// and name.
TEST_F(RegistryTest, OtherValuesSurviveRewrites) {
    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", "conn"));
    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "Language", "big5"));
    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "Version", "2"));
    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", "conn2"));
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName"), "conn2");
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, "Version"), "2");
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "Language"), "big5");
}

// How a write can fail: a folder we may not write into, or a full disk.
enum class Failure { ReadOnlyFolder, DiskFull };

// Runs the same case once for each way a write can fail, on the same fixture.
class RegistryWriteFailureTest : public RegistryTest,
                                 public testing::WithParamInterface<Failure> {};

TEST_P(RegistryWriteFailureTest, ReturnsFalseAndKeepsTheOldFile) {
    ASSERT_TRUE(Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", "old"));
    // 20000 characters, well over the 10000-byte file size limit set below, so the DiskFull write
    // cannot complete.
    const QString longValue(20000, u'x');

    bool written = true;
    if (GetParam() == Failure::ReadOnlyFolder) {
        // Root bypasses permission checks, so a read-only folder would not make the write fail.
        if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
        // Read and search only: no new file can be created in the folder. Write permission is
        // restored right after, so the checks below and the temporary directory's removal work.
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        written = Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", longValue);
        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
    } else {
        // Only the soft limit is lowered to 10000 bytes, so the saved value can be restored
        // afterwards.
        rlimit saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        rlimit small = saved;
        small.rlim_cur = 10000;
        // Writing past RLIMIT_FSIZE raises SIGXFSZ, which would end the test process; ignored, the
        // write fails with an error instead.
        const auto previousHandler = signal(SIGXFSZ, SIG_IGN);
        setrlimit(RLIMIT_FSIZE, &small);
        written = Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", longValue);
        setrlimit(RLIMIT_FSIZE, &saved);
        signal(SIGXFSZ, previousHandler);
    }

    EXPECT_FALSE(written);
    EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName"), "old");
    // Hidden files are listed too, so a leftover dot-named temporary would show up next to the
    // config file.
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("hkey_current_config.ini")});
}

// The name generator gives readable case names instead of parameter indices.
INSTANTIATE_TEST_SUITE_P(Failures, RegistryWriteFailureTest,
                         testing::Values(Failure::ReadOnlyFolder, Failure::DiskFull),
                         [](const testing::TestParamInfo<Failure>& info) {
                             return info.param == Failure::ReadOnlyFolder ? "ReadOnlyFolder"
                                                                          : "DiskFull";
                         });

} // namespace
} // namespace kelu
