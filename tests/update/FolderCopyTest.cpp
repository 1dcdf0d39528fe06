#include "update/FolderCopy.h"

#include "tests/update/UpdateFolders.h"

#include <QProcess>
#include <gtest/gtest.h>
#include <unistd.h>

namespace kelu::update {
namespace {

TEST(CutPathTailTest, DropsTheLastPartsOfAPath) {
    const struct {
        const char* path;
        int n;
        const char* expected;
    } cases[] = {
        {"/opt/erp/App/", 1, "/opt/erp"},
        {"/opt/erp/App/", 0, "/opt/erp/App"},
        {"/opt/erp/App", 1, "/opt"},
        {"/App/", 1, ""},
        {"/", 1, ""},
        {"App", 1, "App"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CutPathTail(c.path, c.n), QString(c.expected)) << c.path << ' ' << c.n;
}

TEST(CopyFolderTest, CopiesTheFolderItselfReplacingFilesAndKeepingOthers) {
    test::UpdateFolders folders;
    const CopyOutcome outcome = CopyFolder(folders.path("release/App/"), folders.path("prog"));
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(folders.read("prog/App/keludesk"), "new client");
    EXPECT_EQ(folders.read("prog/App/pic/logo.png"), "picture");
    // Files the source lacks stay, and no temporary file is left behind.
    EXPECT_EQ(folders.files("prog/App"),
              (QStringList{"keludesk", "pic/logo.png", "sysfile/readme.ini", "update"}));
    EXPECT_EQ(folders.read("release/App/keludesk"), "new client");
}

TEST(CopyFolderTest, KeepsTheSourceFilesPermissions) {
    test::UpdateFolders folders;
    const QString file = folders.path("release/App/keludesk");
    QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeGroup);
    ASSERT_TRUE(CopyFolder(folders.path("release/App"), folders.path("prog")).ok);
    EXPECT_TRUE(QFileInfo(folders.path("prog/App/keludesk")).isExecutable());
}

// A program file that is running cannot be written in place; it is replaced.
TEST(CopyFolderTest, ReplacesARunningProgram) {
    test::UpdateFolders folders;
    const QString running = folders.path("prog/App/keludesk");
    QFile::remove(running);
    ASSERT_TRUE(QFile::copy("/bin/sleep", running));
    QProcess process;
    process.start(running, {"30"});
    ASSERT_TRUE(process.waitForStarted());

    const CopyOutcome outcome = CopyFolder(folders.path("release/App"), folders.path("prog"));
    process.kill();
    process.waitForFinished();
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(folders.read("prog/App/keludesk"), "new client");
}

TEST(CopyFolderTest, FailuresNameWhatFailedAndLeaveNoHalfFile) {
    const struct {
        const char* name;
        const char* source;
        const char* inError;
    } cases[] = {
        {"missing source", "release/Gone", "release/Gone"},
        {"empty source", "", "不存在"},
        // A folder where the new build has a file cannot be replaced.
        {"folder in the way", "release/App", "prog/App/keludesk"},
    };
    for (const auto& c : cases) {
        test::UpdateFolders folders;
        QFile::remove(folders.path("prog/App/keludesk"));
        folders.write("prog/App/keludesk/kept", "kept");
        const QString source = *c.source ? folders.path(c.source) : QString();
        const CopyOutcome outcome = CopyFolder(source, folders.path("prog"));
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_TRUE(outcome.error.contains(c.inError))
            << c.name << ": " << outcome.error.toStdString();
        EXPECT_EQ(folders.read("prog/App/keludesk/kept"), "kept") << c.name;
        EXPECT_FALSE(folders.files("prog/App").join(' ').contains("kelu-new")) << c.name;
    }
}

TEST(CopyFolderTest, LongPathsAreCopied) {
    test::UpdateFolders folders;
    const QString deep = "release/App/" + QString(60, u'd') + '/' + QString(60, u'e') + '/' +
                         QString(60, u'f') + "/lib.so";
    folders.write(deep, "library");
    ASSERT_GT(folders.path(deep).size(), 200);
    ASSERT_TRUE(CopyFolder(folders.path("release/App"), folders.path("prog")).ok);
    EXPECT_EQ(folders.read(QString(deep).replace("release/", "prog/")), "library");
}

TEST(CopyFolderTest, SymbolicLinksAreCopiedAsLinks) {
    test::UpdateFolders folders;
    folders.write("release/App/libkelu.so.1.0", "library");
    ASSERT_EQ(::symlink("libkelu.so.1.0",
                        QFile::encodeName(folders.path("release/App/libkelu.so")).constData()),
              0);
    ASSERT_TRUE(CopyFolder(folders.path("release/App"), folders.path("prog")).ok);
    const QFileInfo link(folders.path("prog/App/libkelu.so"));
    EXPECT_TRUE(link.isSymLink());
    EXPECT_EQ(link.symLinkTarget(), folders.path("prog/App/libkelu.so.1.0"));
}

} // namespace
} // namespace kelu::update
