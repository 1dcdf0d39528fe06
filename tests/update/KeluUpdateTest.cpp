/*
 * Drives the update window through its buttons against a program folder and a newer build in a
 * temporary folder, then checks the files, the saved source folder and the messages shown.
 * ScriptedMessageService replaces message boxes and dialogs: it records the texts shown and
 * answers the dialogs scripted for it, in order. SetUp points the settings folder at the fixture's
 * own temporary folder through an environment variable, and TearDown clears it, so a saved source
 * folder never carries from one test to the next.
 */
#include "platform/gui/ScriptedMessageService.h"
#include "platform/settings/ConfigFolder.h"
#include "platform/settings/Registry.h"
#include "tests/support/TestApplication.h"
#include "tests/update/UpdateFolders.h"
#include "update/Tf_KeluUpdate.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

namespace kelu::update {
namespace {

class KeluUpdateTest : public testing::Test {
protected:
    void SetUp() override {
        kelu::test::application();
        // The settings land under "config" in folders_, and this stays so for the whole test,
        // including the cases of the table test that build their own folders.
        qputenv(ConfigFolder::kEnvironmentVariable, folders_.path("config").toUtf8());
    }
    void TearDown() override { qunsetenv(ConfigFolder::kEnvironmentVariable); }

    static QString savedSourceDir() {
        // Reads the same key and value name that Tf_KeluUpdate::ReadSourceDir reads.
        return Registry::ReadRegString(HKEY_CURRENT_CONFIG, kSourDirKey, "SourDir");
    }

    test::UpdateFolders folders_;
};

// Each case builds its own folders, so a copy in one case cannot change what the next one sees.
TEST_F(KeluUpdateTest, OkCopiesTheChosenFolderOnlyWhenItIsNamedAsTheProgramFolder) {
    const struct {
        const char* name;
        const char* source; // relative to the temporary folder
        bool remember;
        bool updated;
        const char* message; // start of the message shown, empty for none
    } cases[] = {
        {"same name", "release/App", true, true, ""},
        {"same name, trailing slash", "release/App/", true, true, ""},
        {"another name", "release/NewApp", true, false,
         "選擇的資料夾「NewApp」與程式資料夾「App」"},
        {"missing folder", "release/Gone/App", true, false, "系統更新失敗......"},
        {"not remembered", "release/App", false, true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Only this case's files are new; the settings folder is the fixture's, shared by all the
        // cases.
        test::UpdateFolders folders;
        folders.write("release/NewApp/keludesk", "new client");
        // Reset for each case, because a case with remember checked overwrites the value the next
        // case starts from.
        Registry::WriteRegString(HKEY_CURRENT_CONFIG, kSourDirKey, "SourDir", "/before");
        ScriptedMessageService messages;

        Tf_KeluUpdate dialog(folders.programDir());
        dialog.show();
        // The constructor fills the edit from the saved source folder.
        EXPECT_EQ(dialog.Edit->text(), "/before");
        const QString source = folders.path(c.source);
        dialog.Edit->setText(source);
        dialog.CheckBox1->setChecked(c.remember);
        // For "missing folder" the source is not a folder, so the name check is skipped and
        // CopyFolder reports the failure, which OkClick puts after its failure prefix.
        QTest::mouseClick(dialog.Ok, Qt::LeftButton);

        EXPECT_EQ(dialog.Updated(), c.updated);
        EXPECT_EQ(dialog.isVisible(), !c.updated);
        // For "another name" the warning stops the copy, so the old client stays.
        EXPECT_EQ(folders.read("prog/App/keludesk"), c.updated ? "new client" : "old client");
        // The build lacks sysfile, and files the source lacks are kept.
        EXPECT_TRUE(folders.exists("prog/App/sysfile/readme.ini"));
        EXPECT_FALSE(folders.exists("prog/NewApp"));
        // The source is saved whenever the box is checked, even when nothing was copied.
        EXPECT_EQ(savedSourceDir(), c.remember ? source : QString("/before"));
        if (*c.message) {
            ASSERT_EQ(messages.texts().size(), 1);
            EXPECT_TRUE(messages.texts().first().startsWith(QString::fromUtf8(c.message)))
                << messages.texts().first().toStdString();
        } else {
            EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
        }
    }
}

// The copy runs while the window goes on drawing itself: its timers fire
// during the copy, and the bar counts the files written.
TEST_F(KeluUpdateTest, TheCopyShowsItsProgressAndLeavesTheWindowResponsive) {
    // Twenty files plus keludesk and pic/logo.png from UpdateFolders give 22 files to count.
    for (int i = 0; i < 20; ++i)
        folders_.write(QStringLiteral("release/App/lib/file%1").arg(i), "new");
    ScriptedMessageService messages;
    Tf_KeluUpdate dialog(folders_.programDir());
    dialog.show();
    dialog.Edit->setText(folders_.path("release/App"));
    bool copying = false, windowServed = false;
    QList<int> counted;
    QObject::connect(dialog.Progress, &QProgressBar::valueChanged, [&](int v) {
        if (copying) counted << v;
    });
    // The timer can only fire when an event loop runs. The click returns only after the copy, so
    // the flag reads true only if copyWithProgress's own loop served it while the copy was
    // running.
    QTimer::singleShot(0, &dialog, [&] { windowServed = copying; });
    copying = true;
    QTest::mouseClick(dialog.Ok, Qt::LeftButton);
    copying = false;
    EXPECT_TRUE(dialog.Updated());
    EXPECT_TRUE(windowServed) << "the window's events ran during the copy";
    ASSERT_FALSE(counted.isEmpty());
    // The last count arrives through a queued call; OkClick flushes it before returning.
    EXPECT_EQ(counted.last(), 22);
    EXPECT_EQ(dialog.Progress->maximum(), 22);
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
}

TEST_F(KeluUpdateTest, AFailedCopyCanBeTriedAgain) {
    ScriptedMessageService messages;
    Tf_KeluUpdate dialog(folders_.programDir());
    dialog.show();
    // "later/App" does not exist yet, so the first copy fails, and the box, checked by default,
    // still saves the path.
    dialog.Edit->setText(folders_.path("later/App"));
    dialog.OkClick();
    EXPECT_FALSE(dialog.Updated());
    EXPECT_EQ(Tf_KeluUpdate::ReadSourceDir(), folders_.path("later/App"));

    folders_.write("later/App/keludesk", "newer client");
    dialog.OkClick();
    EXPECT_TRUE(dialog.Updated());
    EXPECT_EQ(folders_.read("prog/App/keludesk"), "newer client");
    // Only the first, failed, attempt showed a message.
    EXPECT_EQ(messages.texts().size(), 1);
}

TEST_F(KeluUpdateTest, TheNoteTogglesTheDialogsHeight) {
    Tf_KeluUpdate dialog(folders_.programDir());
    dialog.show();
    // Both heights are the window's fixed sizes: kHeight without the note and kHeightWithNote with
    // it.
    EXPECT_EQ(dialog.height(), 238);
    EXPECT_FALSE(dialog.Memo->isVisible());
    EXPECT_TRUE(dialog.Memo->toPlainText().contains("SERVICES\\SourDir'."));

    QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(dialog.height(), 325);
    EXPECT_TRUE(dialog.Memo->isVisible());
    // The note starts at 238 - 12 = 226 and is 87 high, so its bottom is 312, below the Ok
    // button's bottom at 160 + 32 - 1 = 191.
    EXPECT_LE(dialog.Memo->geometry().bottom(), 325);
    EXPECT_GE(dialog.Memo->geometry().top(), dialog.Ok->geometry().bottom());

    QTest::mouseClick(dialog.BitBtn2, Qt::LeftButton);
    EXPECT_EQ(dialog.height(), 238);
    EXPECT_FALSE(dialog.Memo->isVisible());
}

TEST_F(KeluUpdateTest, TheChooserStartsAtTheSavedFolderAndFillsTheEdit) {
    Registry::WriteRegString(HKEY_CURRENT_CONFIG, kSourDirKey, "SourDir", folders_.path("release"));
    ScriptedMessageService messages;
    QString startedAt;
    messages.expectDialog([&](QDialog& dialog) {
        auto& chooser = dynamic_cast<QFileDialog&>(dialog);
        startedAt = chooser.directory().absolutePath();
        chooser.selectFile(folders_.path("release/App"));
        return int(QDialog::Accepted);
    });
    // Scripts the second dialog run: it is cancelled.
    messages.expectDialogResult(QDialog::Rejected);

    Tf_KeluUpdate dialog(folders_.programDir());
    // The chooser starts at the folder read when the window was built, not at the edited text.
    dialog.Edit->setText("/typed/elsewhere");
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(startedAt, folders_.path("release"));
    EXPECT_EQ(dialog.Edit->text(), folders_.path("release/App"));

    // Cancelled: the edit keeps what it had.
    QTest::mouseClick(dialog.BitBtn1, Qt::LeftButton);
    EXPECT_EQ(dialog.Edit->text(), folders_.path("release/App"));
    EXPECT_EQ(messages.pending(), 0);
    // Both scripted dialogs were used, and no other dialog was run.
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST_F(KeluUpdateTest, ExitClosesWithoutCopyingOrSaving) {
    Tf_KeluUpdate dialog(folders_.programDir());
    dialog.show();
    dialog.Edit->setText(folders_.path("release/App"));
    QTest::mouseClick(dialog.Exit, Qt::LeftButton);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(folders_.read("prog/App/keludesk"), "old client");
    // The box is checked, but nothing is saved because OkClick never ran.
    EXPECT_EQ(Tf_KeluUpdate::ReadSourceDir(), QString());
}

} // namespace
} // namespace kelu::update
