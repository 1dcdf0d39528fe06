#include "client/foundation/captions/CaptionLanguage.h"

#include "platform/settings/Registry.h"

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
    EXPECT_EQ(currentCaptionLanguage(), CaptionLanguage::Traditional) << "missing value";
    for (const auto& c : cases) {
        ASSERT_TRUE(kelu::Registry::WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey,
                                                   "Language", c.stored));
        EXPECT_EQ(currentCaptionLanguage(), c.expected) << c.stored;
    }
    EXPECT_TRUE(isCaptionLanguageCode(" LgMudle "));
    EXPECT_FALSE(isCaptionLanguageCode("english"));
    qunsetenv("KELU_CONFIG_DIR");
}
