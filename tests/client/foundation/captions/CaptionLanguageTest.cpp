/*
 * Checks that the caption language comes from the "Language" value under kLanguageKey, with case
 * ignored and Traditional as the fallback, and that Qt's own texts follow it. Each test points
 * KELU_CONFIG_DIR at a temporary folder of its own and unsets the variable when it finishes.
 */
#include "client/foundation/captions/CaptionLanguage.h"

#include "client/foundation/captions/QtTranslations.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/settings/Registry.h"
#include "tests/support/TestApplication.h"

#include <QDialogButtonBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelu::client;

TEST(CaptionLanguage, ReadsTheRegistryValueWithoutRegardToCase) {
    QTemporaryDir dir;
    qputenv("KELU_CONFIG_DIR", dir.path().toUtf8());
    struct Case {
        const char* stored;
        CaptionLanguage expected;
    } cases[] = {
        {"", CaptionLanguage::Traditional},      {"lgmudle", CaptionLanguage::Traditional},
        {"lgSimp", CaptionLanguage::Simplified}, {"LGSIMP", CaptionLanguage::Simplified},
        {"lgEnglish", CaptionLanguage::English}, {"klingon", CaptionLanguage::Traditional},
    };
    // Nothing has been written yet, so the file is missing, and a missing value falls back to
    // Traditional.
    EXPECT_EQ(currentCaptionLanguage(), CaptionLanguage::Traditional) << "missing value";
    for (const auto& c : cases) {
        ASSERT_TRUE(kelu::Registry::WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey,
                                                   "Language", c.stored));
        // Cases run in order, each overwriting the same value. Unknown text such as "klingon", and
        // the empty value, both fall back to Traditional.
        EXPECT_EQ(currentCaptionLanguage(), c.expected) << c.stored;
    }
    // The code check ignores blanks and case, but it accepts only the codes themselves; a bare
    // language name such as "english" is refused.
    EXPECT_TRUE(isCaptionLanguageCode(" LgMudle "));
    EXPECT_FALSE(isCaptionLanguageCode("english"));
    qunsetenv("KELU_CONFIG_DIR");
}

TEST(CaptionLanguage, QtsOwnTextsFollowTheCaptionLanguage) {
    kelu::test::application();
    QTemporaryDir dir;
    qputenv("KELU_CONFIG_DIR", dir.path().toUtf8());
    struct Case {
        const char* stored;
        const char* loaded;
        const char* cancel; // a standard button as Qt's dialogs show it
        const char* yes;
    } cases[] = {
        {"lgmudle", "qtbase_zh_TW", "取消", "是(Y)"},
        {"lgsimp", "qtbase_zh_CN", "取消", "是(Y)"},
        {"lgenglish", "", "Cancel", "Yes"},
        {"", "qtbase_zh_TW", "取消", "是(Y)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        WriteLanguage(c.stored);
        // ApplyQtTranslations returns the name of the qtbase catalog it loaded, or an empty string
        // for English, where Qt's built-in texts remain.
        EXPECT_EQ(ApplyQtTranslations(), QString::fromUtf8(c.loaded));
        // The box is built after the catalog is applied, so its standard buttons carry the
        // translated texts. Removing '&' ignores mnemonic markers.
        QDialogButtonBox box(QDialogButtonBox::Cancel | QDialogButtonBox::Yes);
        EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text().remove('&'),
                  QString::fromUtf8(c.cancel));
        EXPECT_EQ(box.button(QDialogButtonBox::Yes)->text().remove('&'), QString::fromUtf8(c.yes));
    }
    WriteLanguage("lgenglish");
    qunsetenv("KELU_CONFIG_DIR");
}
