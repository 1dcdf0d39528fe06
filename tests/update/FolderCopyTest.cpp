/*
 * Tests CutPathTail and CopyFolder on the UpdateFolders fixture's release and prog trees.
 * CopyFolder copies the source folder itself into the target, so release/App becomes prog/App. It
 * first writes each file under a temporary name containing "kelu-new", then renames these into
 * place, setting old files aside. The options let a test hook into the copy: staged runs after
 * each file is written and can stop or kill the copy, and rename replaces the rename step and can
 * fail any one call. Each failure must name the target path and leave the old folder as it was.
 */
#include "update/FolderCopy.h"

#include "tests/update/UpdateFolders.h"

#include <QProcess>
#include <QRegularExpression>
#include <csignal>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <unistd.h>

namespace kelu::update {
namespace {

// A trailing slash is ignored before counting: "/opt/erp/App/" with 1 gives "/opt/erp", with 0
// just loses the slash, and a path with no slash stays as it is.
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
    // The trailing slash on the source still yields prog/App, not the folder's contents copied
    // straight into prog.
    const CopyOutcome outcome = CopyFolder(folders.path("release/App/"), folders.path("prog"));
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(folders.read("prog/App/keludesk"), "new client");
    EXPECT_EQ(folders.read("prog/App/pic/logo.png"), "picture");
    // Files the source lacks stay, and no temporary file is left behind.
    EXPECT_EQ(folders.files("prog/App"),
              (QStringList{"keludesk", "pic/logo.png", "sysfile/readme.ini", "update"}));
    // The source is copied, not moved.
    EXPECT_EQ(folders.read("release/App/keludesk"), "new client");
}

TEST(CopyFolderTest, KeepsTheSourceFilesPermissions) {
    test::UpdateFolders folders;
    const QString file = folders.path("release/App/keludesk");
    // Adds execute bits that the copy must carry over.
    QFile::setPermissions(file, QFile::permissions(file) | QFile::ExeOwner | QFile::ExeGroup);
    ASSERT_TRUE(CopyFolder(folders.path("release/App"), folders.path("prog")).ok);
    EXPECT_TRUE(QFileInfo(folders.path("prog/App/keludesk")).isExecutable());
}

// A program file that is running cannot be written in place; it is replaced.
TEST(CopyFolderTest, ReplacesARunningProgram) {
    test::UpdateFolders folders;
    const QString running = folders.path("prog/App/keludesk");
    // Copies /bin/sleep over the client and runs it for 30 seconds; opening a running program for
    // writing fails on Linux, so the file must be replaced instead.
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
        // Puts a folder where the build has a file; its file "kept" must survive each failure.
        folders.write("prog/App/keludesk/kept", "kept");
        // An empty case means a null source, not the fixture's root path.
        const QString source = *c.source ? folders.path(c.source) : QString();
        const CopyOutcome outcome = CopyFolder(source, folders.path("prog"));
        EXPECT_FALSE(outcome.ok) << c.name;
        EXPECT_TRUE(outcome.error.contains(c.inError))
            << c.name << ": " << outcome.error.toStdString();
        EXPECT_EQ(folders.read("prog/App/keludesk/kept"), "kept") << c.name;
        // No temporary file may be left in the program folder.
        EXPECT_FALSE(folders.files("prog/App").join(' ').contains("kelu-new")) << c.name;
    }
}

// A build of twelve files over a program folder holding older copies of
// eight of them.
struct TwelveFiles : test::UpdateFolders {
    // Odd i goes to lib and even i to bin, so i=3 gives lib/file3; only file0 to file7 get old
    // copies.
    TwelveFiles() {
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("%1/file%2").arg(i % 2 ? "lib" : "bin").arg(i);
            write("release/App/" + name, "new");
            if (i < 8) write("prog/App/" + name, "old");
        }
    }
    // What the program folder holds: old, new, or a mix, and any temporary.
    QStringList state() const {
        // One line per file, such as "bin/file0=old", so a mix of old, new and temporary files
        // shows in one comparison.
        QStringList out;
        for (const QString& f : files("prog/App"))
            out << f + '=' + read("prog/App/" + f);
        return out;
    }
};

TEST(CopyFolderTest, AFailureBeforeTheRenamesLeavesTheOldFolderWhole) {
    const struct {
        const char* name;
        int stopAfter;     // files written when the copy stops; 0: it does not
        const char* place; // a folder where the build has a file
        const char* inError;
    } cases[] = {
        {"folder in the way", 0, "prog/App/lib/file11", "prog/App/lib/file11"},
        {"stopped half-way", 6, nullptr, nullptr},
        {"stopped at the last file", 13, nullptr, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TwelveFiles folders;
        folders.write("release/App/pic/new/logo.png", "picture");
        if (c.place) folders.write(QString(c.place) + "/kept", "kept");
        const QStringList before = folders.state();
        CopyOutcome outcome;
        try {
            // The staged hook throws after the given number of files; the exception leaves
            // CopyFolder and is caught here as a failed outcome.
            outcome = CopyFolder(folders.path("release/App"), folders.path("prog"),
                                 {.staged = [&](int n, int) {
                                     if (n == c.stopAfter) throw std::runtime_error("stopped");
                                 }});
        } catch (const std::runtime_error&) {
            outcome.error = "stopped";
        }
        EXPECT_FALSE(outcome.ok);
        if (c.inError) {
            EXPECT_TRUE(outcome.error.contains(c.inError)) << outcome.error.toStdString();
        }
        // Same old files, no new or temporary ones.
        EXPECT_EQ(folders.state(), before);
        // pic/new exists only in the build, so the folders the copy made must be removed as well.
        EXPECT_FALSE(folders.exists("prog/App/pic")) << "the folders it made are gone too";
    }
}

TEST(CopyFolderTest, ARunKilledHalfWayIsCompletedByTheNext) {
    TwelveFiles folders;
    const QStringList before = folders.state();
    const QString source = folders.path("release/App"), target = folders.path("prog");
    // The death test runs the copy in a child process, and SIGKILL after six staged files leaves
    // its temporaries on disk.
    EXPECT_EXIT(CopyFolder(source, target,
                           {.staged =
                                [](int n, int) {
                                    if (n == 6) ::kill(::getpid(), SIGKILL);
                                }}),
                testing::KilledBySignal(SIGKILL), "");
    const QStringList killed = folders.state();
    EXPECT_TRUE(killed.join(' ').contains(".kelu-new.")) << "the killed run left its files";
    for (const QString& line : before)
        EXPECT_TRUE(killed.contains(line)) << line.toStdString() << ": the old files are whole";

    // The next run must finish the job and clear the dead run's temporaries.
    ASSERT_TRUE(CopyFolder(source, target).ok);
    const QStringList after = folders.state();
    // The twelve, the build's client and picture, two files it lacks; no leftovers.
    EXPECT_EQ(after.size(), 16) << after.join(' ').toStdString();
    // The client reads "new client", so only the twelve files end in "=new".
    EXPECT_EQ(after.filter(QRegularExpression("=new$")).size(), 12);
    EXPECT_FALSE(after.join(' ').contains("kelu-new"));
}

// Every rename of the copy in turn fails: the ones done before it are undone,
// so the program folder holds exactly its old files again.
TEST(CopyFolderTest, AFailedRenameLeavesTheOldFolderWhole) {
    using Rename = std::function<void(const std::filesystem::path&, const std::filesystem::path&,
                                      std::error_code&)>;
    // Counts every rename through *count and fails only the failAt-th one; failAt 0 never matches,
    // since the first call already makes the count 1.
    auto failingAt = [](int failAt, int* count) -> Rename {
        return [=](const auto& from, const auto& to, std::error_code& ec) {
            if (++*count == failAt)
                ec = std::make_error_code(std::errc::io_error);
            else
                std::filesystem::rename(from, to, ec);
        };
    };
    // A run with no failure counts the renames, which bounds the loop below.
    int renames = 0;
    {
        TwelveFiles folders;
        folders.write("release/App/pic/new/logo.png", "picture");
        ASSERT_TRUE(CopyFolder(folders.path("release/App"), folders.path("prog"),
                               {.rename = failingAt(0, &renames)})
                        .ok);
        EXPECT_FALSE(folders.files("prog/App").join(' ').contains("kelu-"));
    }
    // Fifteen new files and nine old ones set aside first.
    ASSERT_EQ(renames, 24);
    // Fails each rename position in turn, so every point of the sequence must be undone.
    for (int failAt = 1; failAt <= renames; ++failAt) {
        SCOPED_TRACE(failAt);
        TwelveFiles folders;
        folders.write("release/App/pic/new/logo.png", "picture");
        const QStringList before = folders.state();
        int count = 0;
        const CopyOutcome outcome = CopyFolder(folders.path("release/App"), folders.path("prog"),
                                               {.rename = failingAt(failAt, &count)});
        EXPECT_FALSE(outcome.ok);
        // The error must name a path under the target folder.
        EXPECT_TRUE(outcome.error.contains(folders.path("prog/App/")))
            << outcome.error.toStdString();
        EXPECT_EQ(folders.state(), before);
        EXPECT_FALSE(folders.exists("prog/App/pic")) << "the folders it made are gone too";
    }
}

// The place that cannot be written is named, not the file being copied.
TEST(CopyFolderTest, AFolderThatCannotBeWrittenIsNamed) {
    test::UpdateFolders folders;
    folders.write("release/fd/keludesk", "new client");
    // A folder even the superuser cannot write into.
    const CopyOutcome outcome = CopyFolder(folders.path("release/fd"), "/proc/self");
    EXPECT_FALSE(outcome.ok);
    // The message must begin with the failed target file path after its prefix, and must not
    // mention the source.
    EXPECT_TRUE(outcome.error.startsWith("無法寫入 /proc/self/fd/keludesk"))
        << outcome.error.toStdString();
    EXPECT_FALSE(outcome.error.contains("release")) << outcome.error.toStdString();
}

TEST(CopyFolderTest, LongPathsAndNamesAreCopied) {
    test::UpdateFolders folders;
    // Three 60-character folder names push the full path past 200 characters.
    const QString deep = "release/App/" + QString(60, u'd') + '/' + QString(60, u'e') + '/' +
                         QString(60, u'f') + "/lib.so";
    folders.write(deep, "library");
    ASSERT_GT(folders.path(deep).size(), 200);
    // File names up to the longest one a folder takes.
    const QString longNames[] = {QString(246, u'g'), QString(250, u'h'), QString(255, u'i'),
                                 QString(85, u'名')}; // 255 bytes in UTF-8
    for (const QString& name : longNames)
        folders.write("release/App/" + name, "long");
    const CopyOutcome outcome = CopyFolder(folders.path("release/App"), folders.path("prog"));
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    EXPECT_EQ(folders.read(QString(deep).replace("release/", "prog/")), "library");
    for (const QString& name : longNames)
        EXPECT_EQ(folders.read("prog/App/" + name), "long") << name.size();
}

TEST(CopyFolderTest, SymbolicLinksAreCopiedAsLinks) {
    test::UpdateFolders folders;
    folders.write("release/App/libkelu.so.1.0", "library");
    // The link target is relative, as versioned library links usually are.
    ASSERT_EQ(::symlink("libkelu.so.1.0",
                        QFile::encodeName(folders.path("release/App/libkelu.so")).constData()),
              0);
    ASSERT_TRUE(CopyFolder(folders.path("release/App"), folders.path("prog")).ok);
    const QFileInfo link(folders.path("prog/App/libkelu.so"));
    EXPECT_TRUE(link.isSymLink());
    // symLinkTarget resolves to an absolute path, which must lie in prog/App, so the copied link
    // still points at its sibling rather than back into release.
    EXPECT_EQ(link.symLinkTarget(), folders.path("prog/App/libkelu.so.1.0"));
}

} // namespace
} // namespace kelu::update
