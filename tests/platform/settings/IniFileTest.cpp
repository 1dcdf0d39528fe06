#include "platform/settings/IniFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kelu {
namespace {

class IniFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }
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
    EXPECT_EQ(IniFile::ReadIniString(loginIni(), "new", "a=b"), "c;d");
}

} // namespace
} // namespace kelu
