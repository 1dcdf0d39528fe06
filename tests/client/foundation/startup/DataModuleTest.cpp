/*
 * Drives the data module's start-up connection through scripted dialogs, once for each engine the
 * fixture instantiates. Each start-up test primes the registry (nothing recorded, a broken string,
 * or a good one) and queues answers for the connection dialog and the language dialog. It then
 * calls ConnectDatabase and reads back what was recorded under the ERP, language and international
 * keys. The last two tests use a module that is already connected. They check that menu and panel
 * queries choose captions by the recorded language, and that UserErrorText puts a sentence in
 * front of engine errors.
 */
#include "client/foundation/captions/TF_Language.h"
#include "client/foundation/startup/EngineMessages.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/Tf_failed.h"
#include "platform/data/ConnectionString.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/client/foundation/ClientFixture.h"

#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>

using namespace kelu::client;
using kelu::ScriptedMessageService;
using kelu::data::ConnectionString;

namespace {

// Texts the connection dialog reports after its test button: the failure text, then the success
// text. Expectations compare the last scripted message against them.
const QString kFailed = QStringLiteral("系統登陸失敗......");
const QString kConnected = QStringLiteral("系統登陸成功......");

// Fixture whose helpers fill the Tf_failed dialog and read back what start-up wrote to the
// registry, so a test can script the dialogs before ConnectDatabase runs.
class DataModule : public kelu::test::ClientTest {
protected:
    // Types a connection string into the dialog like a user.
    static void type(Tf_failed& d, const QString& text) {
        // The string is parsed once and split across the dialog's fields, so the dialog has to
        // rebuild it from the parts. The provider combo is searched by the enum value stored as
        // item data; findData gives -1 when no item carries it, and index -1 clears the selection.
        const ConnectionString cs = ConnectionString::parse(text);
        d.cbProvider->setCurrentIndex(d.cbProvider->findData(int(cs.provider)));
        d.Edit1->setText(cs.dataSource);
        d.Edit2->setText(cs.initialCatalog);
        d.Edit3->setText(cs.userId);
        d.Edit4->setText(cs.password);
    }
    // Reads a value recorded under the ERP key of HKEY_CURRENT_CONFIG; ServerName is where the
    // accepted connection string ends up.
    static QString recorded(const char* name) {
        return ReadRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, name);
    }
    // The dialog answered like a user: a wrong string first, then the right one.
    void expectConnectionDialog(ScriptedMessageService& messages) {
        // Queues one answer for the next dialog the module opens, and 0 is the result handed back.
        // The lambda holds the service by reference, so the service must outlive the
        // ConnectDatabase call that consumes it.
        messages.expectDialog([this, &messages](QDialog& dialog) {
            auto& d = dynamic_cast<Tf_failed&>(dialog);
            // Read before any click, so the failed attempt can be compared with whatever was
            // there, whether empty or a recorded string.
            const QString before = recorded("ServerName");
            EXPECT_EQ(d.windowTitle(), "INPUT CONNECT DATABASE PARAMETER");
            EXPECT_EQ(d.Edit4->echoMode(), QLineEdit::Password);
            type(d, demo().brokenConnectionString());
            // BitBtn3 tests the typed string. After the broken string, BitBtn1, which accepts the
            // dialog, must stay disabled.
            d.BitBtn3->click();
            EXPECT_EQ(messages.texts().last(), kFailed);
            EXPECT_FALSE(d.BitBtn1->isEnabled());
            EXPECT_EQ(recorded("ServerName"), before) << "a failed test records nothing";
            // Only a successful test enables BitBtn1, and only the accepted string is recorded;
            // the first test checks this through ServerName.
            type(d, demo().connectionString());
            d.BitBtn3->click();
            EXPECT_EQ(messages.texts().last(), kConnected);
            EXPECT_TRUE(d.BitBtn1->isEnabled());
            d.BitBtn1->click();
            return 0;
        });
    }
    // Records regional values under the language key, plus a user date separator. This lets the
    // tests see whether start-up copies them to the user's international key. sDate is not
    // recorded under the language key, which is the case where the user's own value must survive.
    void recordRegional() {
        WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, "sShortDate", "yyyy-mm-dd");
        WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, "s1159", "AM");
        WriteRegString(kelu::HKEY_CURRENT_USER, kelu::kInternationalKey, "sDate", ".");
    }
    static QString userRegional(const char* name) {
        return ReadRegString(kelu::HKEY_CURRENT_USER, kelu::kInternationalKey, name);
    }
};

// On a first start nothing is recorded for the server, so the connection dialog is the only
// prompt. After the second typed string, the system queries are open, the menu group is in mode
// 'base', no regional values have been copied and no language is set.
TEST_P(DataModule, FirstStartAsksForTheConnectionAndNothingElse) {
    recordRegional();
    ScriptedMessageService messages;
    expectConnectionDialog(messages);
    EXPECT_TRUE(module().ConnectDatabase());
    EXPECT_TRUE(messages.unexpected().isEmpty()) << messages.unexpected().join("\n").toStdString();
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_EQ(recorded("ServerName"), demo().connectionString()) << "the second string only";
    EXPECT_TRUE(module().SysConnect->isOpen());
    EXPECT_TRUE(module().Q_SysInf->active() && module().q_menugroup->active() &&
                module().Q_SysFactory->active());
    EXPECT_EQ(module().q_menugroup->fieldByName("Mode")->asString(), "base");
    EXPECT_EQ(userRegional("sShortDate"), "") << "no regional copy on this path";
    EXPECT_EQ(GetLanguage(), "") << "and no language prompt";
    EXPECT_EQ(QFile::permissions(kelu::Registry::filePath(kelu::HKEY_CURRENT_CONFIG)) & 0077,
              QFile::Permissions())
        << "the file with the password is the owner's alone";
}

// The recorded string fails and sends start-up to the dialog, where the helper's broken string
// fails a second time. After the dialog is accepted, the language dialog follows; the RbSimp
// choice is recorded as 'lgsimp' and the recorded regional values are copied to the user's key.
TEST_P(DataModule, ARecordedStringThatFailsTwiceShowsTheDialogThenLanguageAndRegionalCopy) {
    recordRegional();
    WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "ServerName",
                   demo().brokenConnectionString());
    ScriptedMessageService messages;
    expectConnectionDialog(messages);
    // Queued after the connection dialog's answer. Answers are consumed in order, so the language
    // dialog is expected second.
    messages.expectDialog([](QDialog& dialog) {
        auto& d = dynamic_cast<TF_Language&>(dialog);
        d.RbSimp->setChecked(true);
        d.bbtOk->click();
        return 0;
    });
    EXPECT_TRUE(module().ConnectDatabase());
    EXPECT_TRUE(messages.unexpected().isEmpty()) << messages.unexpected().join("\n").toStdString();
    EXPECT_EQ(messages.pending(), 0);
    EXPECT_EQ(GetLanguage(), "lgsimp");
    EXPECT_EQ(userRegional("sShortDate"), "yyyy-mm-dd");
    EXPECT_EQ(userRegional("s1159"), "AM");
    EXPECT_EQ(userRegional("sDate"), ".") << "an empty recorded value leaves the user's own";
}

// With a working recorded string and a recorded language, ConnectDatabase is expected to show no
// message at all and to have Q_SysInf open on the demo's version row.
TEST_P(DataModule, AGoodRecordedStringConnectsSilently) {
    recordDemo();
    WriteLanguage("lgmudle");
    ScriptedMessageService messages;
    EXPECT_TRUE(module().ConnectDatabase());
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(module().Q_SysInf->fieldByName("version")->asString().trimmed(), "1.0.0");
}

// Cancelling with BitBtn2 makes ConnectDatabase return false, and ServerName stays empty because
// no string was ever accepted.
TEST_P(DataModule, CancellingTheDialogEndsTheStartUp) {
    ScriptedMessageService messages;
    messages.expectDialog([](QDialog& dialog) {
        dynamic_cast<Tf_failed&>(dialog).BitBtn2->click();
        return 0;
    });
    EXPECT_FALSE(module().ConnectDatabase());
    EXPECT_EQ(recorded("ServerName"), "");
}

// Three recorded languages on one connection: an empty value and 'lgSimp' each select their own
// caption column, while 'LGENGLISH' gives the names themselves, as the button's menuname 'po'
// shows. Both queries are prepared again on each pass so they take the value written just before.
TEST_P(DataModule, MenuAndPanelQueriesFollowTheCaptionLanguage) {
    connectModule();
    struct Case {
        const char* language;
        QString menu;
        QString button;
    } cases[] = {
        {"", QStringLiteral("基本資料"), QStringLiteral("採購訂單")},
        {"lgSimp", QStringLiteral("基本资料"), QStringLiteral("采购订单")},
        {"LGENGLISH", "mnuBase", "po"},
    };
    for (const auto& c : cases) {
        WriteLanguage(c.language);
        module().PrepareMenuQuery();
        module().Q_menu->setParamValue("mode", "base");
        module().Q_menu->open();
        EXPECT_EQ(module().Q_menu->fieldByName("caption")->asString(), c.menu) << c.language;
        module().PrepareConBtnQuery();
        module().Q_SysConBtn->setParamValue("CurIndex", 0);
        module().Q_SysConBtn->setParamValue("usercode", "admin");
        module().Q_SysConBtn->setSort("menuname");
        module().Q_SysConBtn->open();
        // An ASSERT, because reading menucaption without a located row would check the wrong
        // record.
        ASSERT_TRUE(module().Q_SysConBtn->locate("menuname", "po"));
        EXPECT_EQ(module().Q_SysConBtn->fieldByName("menucaption")->asString(), c.button)
            << c.language;
    }
}

// Each statement breaks a rule of the item table. The engine's exception text goes through
// UserErrorText, which is expected to put an actionable sentence in front while keeping the
// engine's text at the end. Texts already in the system's own wording pass through unchanged, and
// a dropped connection gets its own sentence.
TEST_P(DataModule, EngineErrorsComeWithASentenceTheUserCanActOn) {
    connectModule();
    struct Case {
        const char* statement;
        const char* sentence; // how the shown text begins
        bool sqliteToo;       // SQLite does not enforce declared lengths
    } cases[] = {
        {"insert into item (item_code,item_name) values ('F1001','twin')", "已有相同編號", true},
        {"insert into item (item_code,item_name) values (NULL,'none')", "有必須填寫的欄位", true},
        {"insert into item (item_code,item_name) values ('ABCDEFGHIJKLMNOPQRSTUVWXYZ','long')",
         "輸入的值超出", false},
    };
    for (const Case& c : cases) {
        // Cases flagged as not for SQLite are skipped there rather than failing on a statement
        // that runs.
        if (engine() == kelu::test::Engine::SQLite && !c.sqliteToo) continue;
        SCOPED_TRACE(c.statement);
        try {
            module().SysConnect->execute(c.statement);
            // Reached only when the statement succeeded, which no case may do.
            ADD_FAILURE() << "the statement ran";
        } catch (const std::exception& e) {
            const QString engineText = QString::fromUtf8(e.what());
            const QString shown = UserErrorText(engineText);
            EXPECT_TRUE(shown.startsWith(QString::fromUtf8(c.sentence))) << shown.toStdString();
            EXPECT_TRUE(shown.endsWith(engineText)) << "the engine's text follows";
        }
    }
    EXPECT_EQ(UserErrorText("字段：物料編號的內容不能為空,請輸入"),
              QStringLiteral("字段：物料編號的內容不能為空,請輸入"))
        << "the system's own texts stand as they are";
    EXPECT_TRUE(UserErrorText("server closed the connection unexpectedly")
                    .startsWith(QStringLiteral("與資料庫伺服器的連線已中斷")));
}

// Instantiates every test of the fixture once per engine.
KELU_INSTANTIATE_ENGINES(DataModule);

} // namespace
