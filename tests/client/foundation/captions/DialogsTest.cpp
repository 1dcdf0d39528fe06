/*
 * Drives the client's dialogs through ScriptedMessageService, which answers each expected dialog
 * either with a scripted callback or with a fixed result. Each test runs once for each database
 * engine. The fixture connects the module after the shared setup. The tests then check the
 * administrator prompt, the language and regional settings dialogs, captions from Sysfont, the
 * filter builder and the caption harvester, mostly by reading back what reached the settings or
 * the database.
 */
#include "client/foundation/captions/CaptionLanguage.h"
#include "client/foundation/captions/Captions.h"
#include "client/foundation/captions/TF_Language.h"
#include "client/foundation/captions/TWkChiComp.h"
#include "client/foundation/captions/Tf_Arear.h"
#include "client/foundation/captions/Tf_CompBasic.h"
#include "client/foundation/dataset/TF_fielter.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/login/PasswordHash.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/foundation/startup/SysRoutines.h"
#include "client/foundation/startup/TF_sysMask.h"
#include "platform/data/DataError.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/client/foundation/ClientFixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QTest>

using namespace kelu::client;
using kelu::ScriptedMessageService;

namespace {

// These are the exact texts the prompt shows after a wrong entry, and after the last wrong try.
const QString kWrong = QStringLiteral("密碼輸入錯誤,請重新輸入......");
const QString kRefused = QStringLiteral("你沒有系統管理員權限，不能運行此功能");

class Dialogs : public kelu::test::ClientTest {
protected:
    void SetUp() override {
        ClientTest::SetUp();
        // A skipped or failed shared setup can leave module_ null, so the fixture connects only
        // when the test will go on.
        if (IsSkipped() || HasFatalFailure()) return;
        connectModule();
    }
    static QString language(const char* name) {
        // Reads values the dialogs store under kLanguageKey in the CurrentConfig file, such as the
        // remembered administrator entry "UserMask".
        return ReadRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, name);
    }
    // The administrator prompt answered by typing each entry and pressing OK.
    bool askAdmin(ScriptedMessageService& messages, const QStringList& entries,
                  bool remember = true) {
        // The callback presses OK once for each entry, but only while the prompt is still visible,
        // so entries after the one that closes it are never typed. "<as shown>" presses OK with
        // whatever the field already holds, such as a remembered entry. remember sets CheckBox1
        // before the first press.
        messages.expectDialog([entries, remember](QDialog& dialog) {
            auto& d = dynamic_cast<TF_sysMask&>(dialog);
            d.CheckBox1->setChecked(remember);
            for (const QString& entry : entries) {
                if (!d.isVisible()) break;
                if (entry != "<as shown>") {
                    d.SysMe->clear();
                    QTest::keyClicks(d.SysMe, entry);
                }
                d.BtOk->click();
            }
            return 0;
        });
        // The scripted callback runs while CheckAdminPassword shows the prompt, and the result is
        // that call's answer.
        return CheckAdminPassword(*module().SysConnect);
    }
};

TEST_P(Dialogs, TheAdministratorHasFiveTries) {
    ScriptedMessageService messages;
    // After five wrong entries the prompt closes with kRefused, so the sixth entry, "admin", is
    // never typed, and nothing is remembered.
    EXPECT_FALSE(askAdmin(messages, {"a", "b", "c", "d", "e", "admin"}));
    EXPECT_EQ(messages.texts().mid(1), (QStringList{kWrong, kWrong, kWrong, kWrong, kRefused}));
    EXPECT_EQ(language("UserMask"), "");
}

TEST_P(Dialogs, TheAdministratorPasswordIsTypedInCapitalsAndRememberedOnlyAsAHash) {
    // The stored password has surrounding blanks and mixed case, yet the typed "admin" still
    // passes, as the next line checks.
    ExecSysSql("update SysInf set admin=' Admin  '");
    ScriptedMessageService messages;
    EXPECT_TRUE(askAdmin(messages, {"admin"})) << "typed in capitals, stored value trimmed";
    const QString remembered = language("UserMask");
    // What is remembered is a hash, and it contains no form of the password in any case.
    EXPECT_TRUE(PasswordHash::isHash(remembered)) << remembered.toStdString();
    EXPECT_FALSE(remembered.contains("ADMIN", Qt::CaseInsensitive));

    // The remembered entry fills the field, so pressing OK alone passes. Passing again with the
    // box unchecked erases the remembered value.
    EXPECT_TRUE(askAdmin(messages, {"<as shown>"})) << "the remembered entry passes at once";
    EXPECT_TRUE(askAdmin(messages, {"<as shown>"}, false));
    EXPECT_EQ(language("UserMask"), "") << "unchecked: nothing remembered";

    EXPECT_TRUE(askAdmin(messages, {"ADMIN"}));
    // The remembered entry belongs to the old password, so all five presses of it fail once the
    // password has changed.
    ExecSysSql("update SysInf set admin='other'");
    EXPECT_FALSE(
        askAdmin(messages, {"<as shown>", "<as shown>", "<as shown>", "<as shown>", "<as shown>"}))
        << "a changed password is not passed by the old memory";
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST_P(Dialogs, TheAdministratorPromptHasTheCursorAndTypingReplacesTheRememberedEntry) {
    ScriptedMessageService messages;
    // From this call on, each prompt opens with the remembered entry already in the field.
    ASSERT_TRUE(askAdmin(messages, {"admin"})); // remembered from now on
    for (const char* typed : {"admin", "xadmin"}) {
        SCOPED_TRACE(typed);
        messages.expectDialog([typed](QDialog& dialog) {
            auto& d = dynamic_cast<TF_sysMask&>(dialog);
            EXPECT_EQ(d.focusWidget(), d.SysMe);
            // The field is not cleared first, yet afterwards it holds only the typed text in
            // capitals. Typing therefore replaces the remembered entry instead of adding to it, so
            // "xadmin" fails.
            QTest::keyClicks(d.SysMe, QString::fromLatin1(typed)); // no clearing first
            EXPECT_EQ(d.SysMe->text(), QString::fromLatin1(typed).toUpper());
            d.BtOk->click();
            return 0;
        });
        EXPECT_EQ(CheckAdminPassword(*module().SysConnect), QLatin1String(typed) == "admin");
    }
    // Typed into the middle of the remembered entry, or erasing it, alike.
    messages.expectDialog([](QDialog& dialog) {
        auto& d = dynamic_cast<TF_sysMask&>(dialog);
        // A single Backspace in the middle of the remembered entry empties the whole field instead
        // of removing one character.
        d.SysMe->setCursorPosition(3);
        QTest::keyClick(d.SysMe, Qt::Key_Backspace);
        EXPECT_EQ(d.SysMe->text(), "");
        QTest::keyClicks(d.SysMe, "admin");
        d.BtOk->click();
        return 0;
    });
    EXPECT_TRUE(CheckAdminPassword(*module().SysConnect));
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST_P(Dialogs, AHashedAdministratorPasswordIsVerified) {
    // The column holds a PasswordHash of "SECRET". Entries are taken in capitals, so typing
    // "secret" still matches.
    SysConnect().execute("update SysInf set admin=:h", {{"h", PasswordHash::hash("SECRET")}});
    ScriptedMessageService messages;
    // One wrong entry and four empty ones use up all five tries.
    EXPECT_FALSE(askAdmin(messages, {"wrong", "", "", "", ""}));
    EXPECT_TRUE(askAdmin(messages, {"secret"}));
    EXPECT_TRUE(askAdmin(messages, {"<as shown>"}));
}

TEST_P(Dialogs, NoAdministratorPasswordAcceptsAnEmptyEntry) {
    // With no password stored, an empty entry passes.
    ExecSysSql("update SysInf set admin=null");
    ScriptedMessageService messages;
    EXPECT_TRUE(askAdmin(messages, {""}));
}

TEST_P(Dialogs, TheLanguageDialogWritesTheChoiceOrNothingOnCancel) {
    struct Case {
        const char* choose; // radio button, "" for none, "cancel"
        const char* stored;
    } cases[] = {{"RbSimp", "lgsimp"},       {"", ""},
                 {"RbEnglish", "lgenglish"}, {"cancel", "lgenglish"},
                 {"RbMudle", "lgmudle"},     {"esc", "lgmudle"}};
    for (const auto& c : cases) {
        ScriptedMessageService messages;
        messages.expectDialog([&c](QDialog& dialog) {
            auto& d = dynamic_cast<TF_Language&>(dialog);
            const QString choose = c.choose;
            if (choose == "cancel") {
                d.bbtCancel->click();
            } else if (choose == "esc") {
                QTest::keyClick(&d, Qt::Key_Escape);
            } else {
                if (!choose.isEmpty()) d.findChild<QRadioButton*>(choose)->setChecked(true);
                d.bbtOk->click();
            }
            return 0;
        });
        TF_Language dialog;
        const int result = kelu::MessageService::instance().runDialog(dialog);
        // Only OK counts as accepted; both Cancel and Esc reject.
        EXPECT_EQ(result == QDialog::Accepted,
                  QString(c.choose) != "cancel" && QString(c.choose) != "esc")
            << c.choose;
        EXPECT_EQ(GetLanguage(), c.stored) << c.choose;
    }
}

TEST_P(Dialogs, ModalDialogsTakeTheirCaptionsAtEveryShowing) {
    // In Sysfont, fieldcaption gives the Traditional caption and SimpCap the Simplified one. The
    // row whose fieldname is the form's own name supplies the window title.
    ExecSysSql(
        "insert into Sysfont (formname,tablename,fieldname,fieldcaption,SimpCap) values "
        "('F_Language','','bbtOk','好','好的'),('F_Language','','F_Language','語系','语系')");
    ScriptedMessageService messages;
    // Two fixed results are queued, one for each runDialog call below.
    messages.expectDialogResult(QDialog::Rejected);
    messages.expectDialogResult(QDialog::Rejected);
    TF_Language dialog;
    kelu::MessageService::instance().runDialog(dialog);
    EXPECT_EQ(dialog.bbtOk->text(), QStringLiteral("好"));
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("語系"));
    WriteLanguage("lgsimp");
    // The same dialog object, shown again after the language changes, picks up the Simplified
    // caption.
    kelu::MessageService::instance().runDialog(dialog);
    EXPECT_EQ(dialog.bbtOk->text(), QStringLiteral("好的"));
}

TEST_P(Dialogs, ToolDialogsCloseOnEscAndTranslateOnlyWhenAsked) {
    ExecSysSql("insert into Sysfont (formname,tablename,fieldname,fieldcaption) values "
               "('f_tool','','btGo','執行')");
    Tf_CompBasic dialog;
    // This button is added after construction, so it keeps "Go" until ApplyCaptions is called
    // explicitly with the form name "f_tool".
    auto* go = new QPushButton("Go", &dialog);
    go->setObjectName("btGo");
    dialog.show();
    EXPECT_EQ(go->text(), "Go");
    dialog.ApplyCaptions("f_tool", *module().SysConnect);
    EXPECT_EQ(go->text(), QStringLiteral("執行"));
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
}

// "(", ")", "AND" and "OR" are the same in every language.
TEST_P(Dialogs, TheFilterBuilderSpeaksTheChosenLanguage) {
    // The filter builder is given an open dataset on the item table.
    TWkADOQuery items;
    items.setConnection(module().SysConnect);
    items.setCommandText("select * from item");
    items.open();
    const struct {
        const char* language;
        QString title, field, group, preview;
    } cases[] = {
        {"lgsimp", QStringLiteral("数据过滤器"), QStringLiteral("字段选择："),
         QStringLiteral("组合条件预览"), QStringLiteral("预览")},
        {"lgmudle", QStringLiteral("數據過濾器"), QStringLiteral("字段選擇："),
         QStringLiteral("組合條件預覽"), QStringLiteral("預纜")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.language);
        // The language is written before each dialog is built, so each dialog's captions come from
        // the language in effect.
        WriteLanguage(c.language);
        ScriptedMessageService messages;
        messages.expectDialogResult(QDialog::Rejected);
        TF_fielter dialog;
        dialog.SetDataSet(&items);
        kelu::MessageService::instance().runDialog(dialog);
        EXPECT_EQ(dialog.windowTitle(), c.title);
        EXPECT_EQ(dialog.Label1->text(), c.field);
        EXPECT_EQ(dialog.GroupBox2->title(), c.group);
        EXPECT_EQ(dialog.BitBtn9->text(), c.preview);
        EXPECT_EQ(dialog.BitBtn10->text(), "AND");
    }
}

TEST_P(Dialogs, RegionalSettingsWriteBothPlacesAndRefuseAnUnknownLanguage) {
    ScriptedMessageService messages;
    Tf_Arear dialog;
    // These are the defaults a fresh dialog opens with when no regional values have been stored.
    EXPECT_EQ(dialog.cmbSimDate->currentText(), "yyyy/mm/dd");
    EXPECT_EQ(dialog.cmbLang->currentText(), "lgmudle");
    EXPECT_EQ(dialog.lablangDesc->text(), QStringLiteral("繁體中文: 標題以繁體中文顯示"));
    EXPECT_EQ(dialog.edtSimExp->text(), QDate::currentDate().toString("yyyy/MM/dd"));
    EXPECT_FALSE(dialog.cbUser->isChecked());

    // Index 0 is Simplified, as the changed description shows.
    dialog.cmbLang->setCurrentIndex(0);
    EXPECT_EQ(dialog.lablangDesc->text(), QStringLiteral("簡體中文: 標題以簡體中文顯示"));
    // Typed text outside the three codes is refused on OK. A message is shown and nothing is
    // written.
    dialog.cmbLang->setEditText("klingon");
    dialog.btbOk->click();
    EXPECT_EQ(messages.texts().value(0),
              QStringLiteral("系統語系只能是 lgSimp、lgmudle 或 lgEnglish,請重新選擇......"));
    EXPECT_EQ(language("sShortDate"), "") << "a refused OK writes nothing";

    dialog.cmbLang->setEditText("lgEnglish");
    // Index 2 gives "yyyy-mm-dd", as it is read back below.
    dialog.cmbSimDate->setCurrentIndex(2);
    dialog.cmbTime->setEditText("tt h:mm:ss");
    dialog.cbUser->setChecked(true);
    dialog.btbOk->click();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    // The same four values are stored in two places: under kInternationalKey in CurrentUser and
    // under kLanguageKey in CurrentConfig. s1159 and sLongDate are stored even though this test
    // never changes them.
    for (auto root : {kelu::HKEY_CURRENT_USER, kelu::HKEY_CURRENT_CONFIG}) {
        const QString key = root == kelu::HKEY_CURRENT_USER ? QString(kelu::kInternationalKey)
                                                            : QString(kelu::kLanguageKey);
        EXPECT_EQ(ReadRegString(root, key, "sShortDate"), "yyyy-mm-dd");
        EXPECT_EQ(ReadRegString(root, key, "sTimeFormat"), "tt h:mm:ss");
        EXPECT_EQ(ReadRegString(root, key, "s1159"), QStringLiteral("上午"));
        EXPECT_EQ(ReadRegString(root, key, "sLongDate"), QStringLiteral("yyyy'年'MM'月'dd'日'"));
    }
    EXPECT_EQ(GetLanguage(), "lgEnglish");
    // The checkbox is stored as "Y" under "cbuser", and a new dialog opens with it checked.
    EXPECT_EQ(language("cbuser"), "Y");

    Tf_Arear again;
    // The date box opens at its design value, not at the stored one. EditExp shows a time of the
    // form hh:mm:ss.
    EXPECT_EQ(again.cmbSimDate->currentText(), "yyyy/mm/dd") << "boxes start at the design choice";
    EXPECT_TRUE(again.cbUser->isChecked());
    EXPECT_TRUE(
        QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(again.EditExp->text()).hasMatch())
        << again.EditExp->text().toStdString();
}

TEST_P(Dialogs, RegionalSettingsOpenOnTheLanguageInUse) {
    struct Case {
        const char* stored; // the Language value before the dialog opens
        const char* shown;  // the choice it opens on, written back by OK
        CaptionLanguage after;
    };
    // A stored value in any case opens on the list's own spelling, and an empty value opens on
    // lgmudle. OK writes that choice back, so the language afterwards matches it.
    const Case cases[] = {
        {"lgsimp", "lgSimp", CaptionLanguage::Simplified},
        {"LGENGLISH", "lgEnglish", CaptionLanguage::English},
        {"lgmudle", "lgmudle", CaptionLanguage::Traditional},
        {"", "lgmudle", CaptionLanguage::Traditional},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteLanguage(c.stored);
        Tf_Arear dialog;
        EXPECT_EQ(dialog.cmbLang->currentText(), c.shown);
        // The description is the f_Arear caption named "lang" followed by the choice's index.
        EXPECT_EQ(
            dialog.lablangDesc->text(),
            GetFieldCaption("f_Arear", "lang" + QString::number(dialog.cmbLang->currentIndex())))
            << "the choice it opens on is explained";
        // Only the date format is changed.
        dialog.cmbSimDate->setCurrentIndex(2);
        dialog.btbOk->click();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(currentCaptionLanguage(), c.after);
    }
}

TEST_P(Dialogs, TheCaptionHarvesterWritesEachCaptionOnce) {
    // Label1 already has a row, which the harvester is expected to overwrite.
    ExecSysSql("insert into Sysfont (formname,tablename,fieldname,fieldcaption) values "
               "('f_harvest','Label1','Label1','舊')");
    QWidget form;
    form.setObjectName("f_harvest");
    auto* label = new QLabel(QStringLiteral("新標題"), &form);
    label->setObjectName("Label1");
    auto* button = new QPushButton(QStringLiteral("確定"), &form);
    button->setObjectName("btOk");
    auto* edit = new QLineEdit("not a caption", &form);
    edit->setObjectName("Edit1");
    TWkChiComp harvester(&form);
    harvester.setConnect(module().SysConnect);
    EXPECT_EQ(harvester.formname(), "f_harvest");
    // Activation writes the texts of the form's label and button to Sysfont: Label1's existing row
    // is overwritten, btOk is added and the line edit is left out, two rows in all.
    harvester.setActive(true);
    auto caption = [](const char* field) {
        return SysConnect()
            .scalar("select fieldcaption from Sysfont where formname='f_harvest' and "
                    "fieldname=:f",
                    {{"f", QString(field)}})
            .toString();
    };
    EXPECT_EQ(caption("Label1"), QStringLiteral("新標題"));
    EXPECT_EQ(caption("btOk"), QStringLiteral("確定"));
    EXPECT_EQ(
        SysConnect().scalar("select count(*) from Sysfont where formname='f_harvest'").toInt(), 2);
    label->setText("later");
    harvester.setActive(false);
    // The same instance, deactivated and activated again, does not write a second time.
    harvester.setActive(true);
    EXPECT_EQ(caption("Label1"), QStringLiteral("新標題")) << "once per instance";

    TWkChiComp wrongTable(&form);
    wrongTable.setConnect(module().SysConnect);
    // A table name with a statement appended makes activation throw DataError, and Sysfont still
    // exists afterwards.
    wrongTable.setFontname("Sysfont; drop table Sysfont");
    EXPECT_THROW(wrongTable.setActive(true), kelu::data::DataError);
    EXPECT_TRUE(SysConnect().hasTable("Sysfont"));
}

// Runs each Dialogs test once for each database engine.
KELU_INSTANTIATE_ENGINES(Dialogs);

} // namespace
