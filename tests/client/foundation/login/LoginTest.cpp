/*
 * Drives the TF_login dialog through its widgets against a demo database, under each engine the
 * fixture is instantiated with. The fixture points the config directory and the executable
 * directory at temporary folders, so the INI file the dialog reads and writes lasts only for one
 * test. It also prepares userLib_, the user query the dialog opens on success. Tests type into the
 * code combo and password box, press buttons, and check LoginResult, FailCount, the stored
 * usermask and the texts ScriptedMessageService collected. The second half reaches the
 * password-change dialog through BtMoMask and scripts it with expectDialog.
 */
#include "client/foundation/controlpanel/TWkColorButton.h"
#include "client/foundation/login/PasswordHash.h"
#include "client/foundation/login/TF_login.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "db/DemoDatabase.h"
#include "platform/data/DataSet.h"
#include "platform/gui/ScriptedMessageService.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDatabase.h"

#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

using namespace kelu::client;
using kelu::ScriptedMessageService;

namespace {

// Text expected after each failed login attempt, and after a change request whose code and
// password don't match.
const QString kWrong = QStringLiteral("密碼錯誤,請重新輸入.....");
// Expected once, after the fifth failure, right after kWrong and before the dialog closes.
const QString kNoRight = QStringLiteral("你沒有操作此系統的權限,請聯系系統管理員或者供應商.....");

// Fixture shared by every test: it owns the temporary folders and the user query handed to each
// TF_login it builds.
class LoginTest : public kelu::test::EngineTest {
protected:
    void SetUp() override {
        // The application object is created before the base fixture and any widget; when the base
        // fixture skips the test, nothing else is prepared.
        kelu::test::application();
        EngineTest::SetUp();
        if (IsSkipped()) return;
        // Both directories point at this test's temporary folders, so sysfile/readme.ini under
        // exeDir_ starts absent and nothing leaks between tests.
        qputenv("KELU_CONFIG_DIR", config_.path().toUtf8());
        SetExeDirForTesting(exeDir_.path());
        kelu::db::createDemoDatabase(db());
        userLib_.setConnection(&db());
        // The dialog binds :usercode; because of the join with kluserline, a user without
        // kluserline rows yields an open but empty result.
        userLib_.setCommandText(
            "select d.username,d.dept_code,dl.* from kluser d ,kluserline dl where "
            "d.usercode=dl.usercode\nand d.usercode=:usercode");
    }
    void TearDown() override {
        // Clears both overrides so that later code sees the normal locations again.
        SetExeDirForTesting({});
        qunsetenv("KELU_CONFIG_DIR");
    }

    // Reads usermask straight from the table, bypassing the dialog, to see whether a login or a
    // change rewrote it.
    QString storedMask(const QString& code) {
        return db()
            .scalar("select usermask from kluser where usercode = :c", {{"c", code}})
            .toString();
    }

    // Types into the dialog like a user and presses OK.
    static void attempt(TF_login& login, const QString& code, const QString& password) {
        // Setting the edit text instead of picking an item lets tests type codes that are not
        // listed, or that carry blanks or another case.
        login.findChild<QComboBox*>("cbcode")->setEditText(code);
        login.findChild<QLineEdit*>("mask")->setText(password);
        login.findChild<QPushButton*>("Button1")->click();
    }

    // config_ and exeDir_ are removed with the fixture; userLib_ is the query the dialog opens for
    // the user who logs in.
    QTemporaryDir config_;
    QTemporaryDir exeDir_;
    kelu::data::DataSet userLib_;
};

} // namespace

TEST_P(LoginTest, TheListOfUsersReadsTheirCodesOnly) {
    // A kluser whose every other column fails when it is read: the list
    // still fills, so it reads nothing else (passwords least of all).
    const QString failing = engine() == kelu::test::Engine::SQLite
                                ? "abs(-9223372036854775807 - 1 - (length(usercode) - "
                                  "length(usercode)))"
                                : "1 / (length(usercode) - length(usercode))";
    // Renaming the table and putting a view under its old name keeps the name the dialog queries
    // while replacing every column but usercode.
    db().execute("alter table kluser rename to kluser_stored");
    // length(usercode) - length(usercode) is always 0 but is worked out per row, so only reading a
    // column raises the error: on SQLite, abs of the smallest 64-bit integer overflows, and
    // elsewhere the division by zero fails.
    db().execute(QStringLiteral("create view kluser as select usercode, %1 as username, %1 as "
                                "dept_code, %1 as usermask from kluser_stored")
                     .arg(failing));
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    auto* codes = login.findChild<QComboBox*>("cbcode");
    QStringList listed;
    for (int i = 0; i < codes->count(); ++i)
        listed << codes->itemText(i).trimmed();
    // Items are trimmed before comparing, so padding in the stored codes does not matter here.
    EXPECT_EQ(listed, (QStringList{"admin", "clerk"}));
    EXPECT_TRUE(messages.texts().isEmpty()) << messages.texts().join('|').toStdString();
    // Puts the table back under its own name for the rest of the fixture's work.
    db().execute("drop view kluser");
    db().execute("alter table kluser_stored rename to kluser");
}

TEST_P(LoginTest, BlanksAroundTheTextsAreTrimmedAndTheTypedCodeIsRemembered) {
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    // With no INI file, the preselected code is admin.
    EXPECT_EQ(login.findChild<QComboBox*>("cbcode")->currentText(), "admin") << "no INI file";
    EXPECT_EQ(login.findChild<QLineEdit*>("mask")->echoMode(), QLineEdit::Password);
    EXPECT_EQ(login.LoginResult(), "false");
    login.show();

    // Both texts carry blanks, and the login still succeeds because code and password are trimmed
    // before they are checked.
    attempt(login, "  clerk ", " 1234  ");
    EXPECT_EQ(login.result(), QDialog::Accepted);
    EXPECT_EQ(login.LoginResult(), "true");
    EXPECT_TRUE(messages.texts().isEmpty());
    // The user query is open for the trimmed code.
    ASSERT_TRUE(userLib_.active());
    EXPECT_GT(userLib_.recordCount(), 0);
    // The query was opened for the trimmed code clerk, which gives this user name.
    EXPECT_EQ(userLib_.fieldByName("username")->asString().trimmed(), "王小明");
    // The INI file keeps the code as it was typed.
    EXPECT_EQ(
        kelu::IniFile::ReadIniString(exeDir_.path() + "/sysfile/readme.ini", "kelu", "loginname"),
        "  clerk ");
    // ReadLoginName reads the same INI value, untrimmed.
    EXPECT_EQ(ReadLoginName(), "  clerk ");
    // A new dialog preselects the remembered code exactly as it was stored.
    TF_login next(db(), userLib_);
    EXPECT_EQ(next.findChild<QComboBox*>("cbcode")->currentText(), "  clerk ");
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST_P(LoginTest, LegacyPasswordIsReplacedByItsHashAtTheFirstLogin) {
    ScriptedMessageService messages;
    // clerk starts with a plain-text legacy mask.
    ASSERT_EQ(storedMask("clerk"), "1234");
    {
        // The inner scope destroys the first dialog before the table is read again.
        TF_login login(db(), userLib_);
        login.show();
        attempt(login, "clerk", "1234");
        ASSERT_EQ(login.LoginResult(), "true");
    }
    const QString stored = storedMask("clerk");
    // The argon2 prefix shows the plain text was replaced by a hash.
    EXPECT_TRUE(stored.startsWith("$argon2")) << stored.toStdString();
    EXPECT_TRUE(PasswordHash::verify("1234", stored));
    EXPECT_EQ(storedMask("admin"), "admin") << "other users keep their value";

    TF_login again(db(), userLib_);
    again.show();
    // A wrong password against the hash fails and counts as one failure; the right one then
    // succeeds in the same dialog.
    attempt(again, "clerk", "12345");
    EXPECT_EQ(again.LoginResult(), "false");
    attempt(again, "clerk", "1234");
    EXPECT_EQ(again.LoginResult(), "true");
    EXPECT_EQ(storedMask("clerk"), stored) << "a hash is not rewritten";
}

TEST_P(LoginTest, LegacyPasswordsWithBlanksAroundThemLogInAsTheyWereMeantToBeTyped) {
    ScriptedMessageService messages;
    // Each case stores a padded legacy mask and types a password; outer blanks are dropped from
    // both before comparing and inner blanks are kept, so " 12 34" accepts "12 34", but " 1234"
    // refuses "12 34" and "123".
    struct Case {
        const char *stored, *typed;
        bool in;
    } cases[] = {
        {" 1234", "1234", true},   {"  1234  ", " 1234 ", true}, {"1234 ", "1234", true},
        {" 12 34", "12 34", true}, {" 1234", "123", false},      {" 1234", "12 34", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.stored) + "|" + c.typed);
        // Reset on every pass, because a successful login replaces the legacy mask with a hash.
        db().execute("update kluser set usermask = :m where usercode = 'clerk'", {{"m", c.stored}});
        TF_login login(db(), userLib_);
        login.show();
        attempt(login, "clerk", c.typed);
        EXPECT_EQ(login.LoginResult(), c.in ? "true" : "false");
    }
}

TEST_P(LoginTest, TheDecoyHashIsMadeAtStartUpNotAtTheFirstFailure) {
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    // Made in the background once the login window exists, before anyone types.
    for (int i = 0; i < 500 && !PasswordHash::decoyReady(); ++i)
        QThread::msleep(20);
    // Polls for at most 500 × 20 ms = 10 s with no login attempted, so a ready decoy can only come
    // from building the dialog.
    EXPECT_TRUE(PasswordHash::decoyReady());
}

TEST_P(LoginTest, FifthFailureClosesTheDialog) {
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    login.show();
    // Wrong password, unknown code, other case, partial code: all the same failure.
    const std::pair<QString, QString> tries[] = {
        {"admin", "wrong"}, {"nobody", "admin"}, {"ADMIN", "admin"}, {"adm", "admin"}};
    // Codes must match exactly: another case or a prefix of a code fails like an unknown user, and
    // each of the four gives the same single message.
    for (const auto& [code, password] : tries)
        attempt(login, code, password);
    EXPECT_TRUE(login.isVisible());
    EXPECT_EQ(login.FailCount(), 4);
    EXPECT_EQ(messages.texts(), QStringList(4, kWrong));

    // A known user with a wrong password is the fifth failure.
    attempt(login, "clerk", "admin");
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.result(), QDialog::Rejected);
    EXPECT_EQ(login.LoginResult(), "false");
    EXPECT_EQ(messages.texts().mid(4), QStringList({kWrong, kNoRight}));
    // Nothing was written to the INI file, so the default seen without one is returned.
    EXPECT_EQ(ReadLoginName(), "admin") << "nothing remembered";
    EXPECT_EQ(storedMask("admin"), "admin");
}

TEST_P(LoginTest, EscDoesNothingAndEnterMovesOn) {
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    login.show();
    login.activateWindow();
    // The window must be active for the focus checks and key clicks below to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&login));
    auto* code = login.findChild<QComboBox*>("cbcode");
    auto* mask = login.findChild<QLineEdit*>("mask");
    auto* ok = login.findChild<QPushButton*>("Button1");
    EXPECT_TRUE(mask->hasFocus()) << "the password box has the focus first";

    // Escape leaves the dialog open.
    QTest::keyClick(&login, Qt::Key_Escape);
    EXPECT_TRUE(login.isVisible());

    code->setFocus();
    // Sends Return to whichever widget actually holds focus after setFocus, which for the editable
    // combo can be its inner line edit.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_TRUE(mask->hasFocus());
    mask->setText("admin");
    QTest::keyClick(mask, Qt::Key_Return);
    EXPECT_TRUE(ok->hasFocus());
    EXPECT_TRUE(login.isVisible()) << "Enter only moves to OK";
    EXPECT_EQ(login.LoginResult(), "false");
    EXPECT_TRUE(messages.texts().isEmpty());

    // Button2 closes the dialog without logging in.
    login.findChild<QPushButton*>("Button2")->click();
    EXPECT_FALSE(login.isVisible());
    EXPECT_EQ(login.LoginResult(), "false");
}

TEST_P(LoginTest, RememberedNameComesFromTheIniFile) {
    const QString ini = exeDir_.path() + "/sysfile/readme.ini";
    // The sysfile folder does not exist in a fresh exeDir_.
    QDir().mkpath(exeDir_.path() + "/sysfile");
    // An empty file, another section or another key leave the default admin; section and key names
    // match regardless of case, as KELU and LoginName show.
    struct Case {
        const char* content;
        const char* shown;
    } cases[] = {
        {"", "admin"},
        {"[other]\nloginname=clerk\n", "admin"},
        {"[kelu]\nsomething=else\n", "admin"},
        {"[KELU]\nLoginName=clerk\n", "clerk"},
    };
    for (const auto& c : cases) {
        QFile file(ini);
        // Truncate keeps the previous case's text from lingering.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(c.content);
        file.close();
        TF_login login(db(), userLib_);
        EXPECT_EQ(login.findChild<QComboBox*>("cbcode")->currentText(), c.shown) << c.content;
    }
    // The INI value only chooses the preselected code; the list still comes from the table.
    TF_login login(db(), userLib_);
    auto* code = login.findChild<QComboBox*>("cbcode");
    QStringList listed;
    for (int i = 0; i < code->count(); ++i)
        listed << code->itemText(i);
    EXPECT_EQ(listed, QStringList({"admin", "clerk"}));
}

TEST_P(LoginTest, UserWithoutRightsRowsLogsInWithAnEmptyUserQuery) {
    ScriptedMessageService messages;
    // guest has no kluserline rows.
    db().execute("insert into kluser (usercode, username, dept_code, usermask) "
                 "values ('guest', 'Guest', 'IT', 'pw')");
    TF_login login(db(), userLib_);
    login.show();
    attempt(login, "guest", "pw");
    EXPECT_EQ(login.LoginResult(), "true");
    ASSERT_TRUE(userLib_.active());
    // The query is open even though it found no rows.
    EXPECT_EQ(userLib_.recordCount(), 0);
}

TEST_P(LoginTest, UserWithoutPasswordCannotLogIn) {
    ScriptedMessageService messages;
    // With a NULL mask, even an empty typed password is refused, with the usual single message.
    db().execute("insert into kluser (usercode, username, usermask) values ('ghost', 'G', NULL)");
    TF_login login(db(), userLib_);
    login.show();
    attempt(login, "ghost", "");
    EXPECT_EQ(login.LoginResult(), "false");
    EXPECT_EQ(messages.texts(), QStringList({kWrong}));
}

TEST_P(LoginTest, UnreadableUserListStillOpensTheDialog) {
    ScriptedMessageService messages;
    db().execute("drop table kluserline");
    db().execute("drop table kluser");
    // With both tables gone, the dialog still builds, reports one message and lists nothing.
    TF_login login(db(), userLib_);
    EXPECT_EQ(messages.texts(),
              QStringList({QStringLiteral("系統俠登陸失敗,不能連接服務器,請聯系系統管員")}));
    EXPECT_EQ(login.findChild<QComboBox*>("cbcode")->count(), 0);
    EXPECT_TRUE(login.findChild<QComboBox*>("cbcode")->currentText().isEmpty());
}

// ---- the password change, reached from the login dialog

namespace {

// Opens the change dialog from an open login, fills the two boxes and presses
// OK; returns whether the dialog stayed open. beforeOk runs once it is loaded.
bool changeThrough(TF_login& login, ScriptedMessageService& messages, const QString& newMask,
                   const QString& confirmation, std::function<void()> beforeOk = {}) {
    bool stillOpen = false;
    // The handler registered with expectDialog receives the change dialog, checks that both
    // new-password boxes hide their text, then fills the boxes and presses OK from inside; the
    // Rejected it returns keeps the login dialog from seeing an acceptance.
    messages.expectDialog([&](QDialog& dialog) {
        EXPECT_EQ(dialog.objectName(), "F_MoMask");
        EXPECT_EQ(dialog.findChild<QLineEdit*>("MeNewmask")->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog.findChild<QLineEdit*>("MeNewSenMas")->echoMode(), QLineEdit::Password);
        if (beforeOk) beforeOk();
        dialog.findChild<QLineEdit*>("MeNewmask")->setText(newMask);
        dialog.findChild<QLineEdit*>("MeNewSenMas")->setText(confirmation);
        dialog.findChild<QPushButton*>("BtOk")->click();
        // Still visible after OK means the dialog refused the input.
        stillOpen = dialog.isVisible();
        return int(QDialog::Rejected);
    });
    login.findChild<TWkColorButton*>("BtMoMask")->click();
    // No handler is left over, so the change dialog was really opened.
    EXPECT_EQ(messages.pending(), 0);
    return stillOpen;
}

} // namespace

TEST_P(LoginTest, PasswordChangeButtonComparesTheTextsAsTyped) {
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    login.show();
    // The leading blank is kept here, unlike in a login attempt, so the code does not match and
    // the change dialog never opens.
    login.findChild<QComboBox*>("cbcode")->setEditText(" clerk");
    login.findChild<QLineEdit*>("mask")->setText("1234");
    login.findChild<TWkColorButton*>("BtMoMask")->click();
    EXPECT_EQ(messages.texts(), QStringList({kWrong}));
    // A refused change request is not counted as a failed login.
    EXPECT_EQ(login.FailCount(), 0) << "not an attempt";
    EXPECT_TRUE(login.isVisible());
}

TEST_P(LoginTest, PasswordChangeShowsNameAndCodeButNeverThePassword) {
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    login.show();
    login.findChild<QComboBox*>("cbcode")->setEditText("clerk");
    login.findChild<QLineEdit*>("mask")->setText("1234");
    messages.expectDialog([](QDialog& dialog) {
        EXPECT_EQ(dialog.findChild<QLineEdit*>("EdUsername")->text(), "王小明");
        // The second box shows the code, not the password, and cannot be edited.
        EXPECT_EQ(dialog.findChild<QLineEdit*>("EdOldmask")->text(), "clerk");
        EXPECT_TRUE(dialog.findChild<QLineEdit*>("EdOldmask")->isReadOnly());
        QTest::keyClick(&dialog, Qt::Key_Escape);
        EXPECT_TRUE(dialog.isVisible()) << "no cancel key";
        dialog.findChild<QPushButton*>("BtCancel")->click();
        EXPECT_FALSE(dialog.isVisible());
        return int(QDialog::Rejected);
    });
    login.findChild<TWkColorButton*>("BtMoMask")->click();
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_EQ(storedMask("clerk"), "1234");
}

TEST_P(LoginTest, PasswordChangePaths) {
    const QString mismatch =
        QStringLiteral("錯誤,新密碼與確認新密碼的內容不一至,密碼不能修改......");
    const QString done = QStringLiteral("密碼修改成功......");
    struct Case {
        const char* name;
        QString newMask, confirmation;
        QString shown;
        bool stillOpen;
        const char* nowVerifies; // nullptr: the legacy "1234" stays as it was
    } cases[] = {
        {"mismatch", "abcd", "abce", mismatch, true, nullptr},
        {"equal to the stored one", "1234", "1234", done, false, nullptr},
        {"new", "5678", "5678", done, false, "5678"},
        {"empty", "", "", done, false, ""},
        {"blanks around", " 77 ", " 77 ", done, false, "77"},
    };
    for (const auto& c : cases) {
        // Each case gets its own message service and resets clerk's legacy mask, because a
        // successful change replaces it with a hash.
        ScriptedMessageService messages;
        db().execute("update kluser set usermask = '1234' where usercode = 'clerk'");
        TF_login login(db(), userLib_);
        login.show();
        login.findChild<QComboBox*>("cbcode")->setEditText("clerk");
        login.findChild<QLineEdit*>("mask")->setText("1234");
        EXPECT_EQ(changeThrough(login, messages, c.newMask, c.confirmation), c.stillOpen) << c.name;
        // The recorded texts list the change dialog's object name first, then the message it
        // showed.
        EXPECT_EQ(messages.texts(), QStringList({"F_MoMask", c.shown})) << c.name;
        // In the mismatch case and when the new password equals the stored one, nothing is
        // written, so the plain legacy mask remains.
        if (!c.nowVerifies) {
            EXPECT_EQ(storedMask("clerk"), "1234") << c.name;
            continue;
        }
        // Empty and padded new passwords are hashed too; " 77 " is trimmed to 77 before hashing.
        EXPECT_TRUE(PasswordHash::isHash(storedMask("clerk"))) << c.name;
        EXPECT_TRUE(PasswordHash::verify(c.nowVerifies, storedMask("clerk"))) << c.name;
        // The new password counts at once, in the same dialog; the former one no longer.
        attempt(login, "clerk", "1234");
        EXPECT_EQ(login.LoginResult(), "false") << c.name;
        attempt(login, "clerk", c.nowVerifies);
        EXPECT_EQ(login.LoginResult(), "true") << c.name;
    }
}

TEST_P(LoginTest, PasswordChangeThatCannotBeWrittenKeepsTheDialogOpen) {
    ScriptedMessageService messages;
    TF_login login(db(), userLib_);
    login.show();
    login.findChild<QComboBox*>("cbcode")->setEditText("clerk");
    login.findChild<QLineEdit*>("mask")->setText("1234");
    // The row goes away while the dialog is open: the update writes nothing.
    const bool stillOpen = changeThrough(login, messages, "9999", "9999", [this] {
        db().execute("delete from kluser where usercode = 'clerk'");
    });
    EXPECT_TRUE(stillOpen);
    // The dialog reports that nothing was changed and stays open.
    EXPECT_EQ(messages.texts(), QStringList({"F_MoMask", QStringLiteral("密碼沒有被修改......")}));
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

// Instantiates the TEST_P cases of LoginTest; engine() tells each run which database engine it
// uses.
KELU_INSTANTIATE_ENGINES(LoginTest);
