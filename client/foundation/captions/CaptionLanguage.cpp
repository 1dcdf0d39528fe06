/*
 * Converts between CaptionLanguage and the code stored for it. Reading trims and lowercases the
 * code, and anything but the simplified or English code gives Traditional. Writing gives each
 * value's code, and the check accepts the three codes or an empty value.
 */
#include "client/foundation/captions/CaptionLanguage.h"

#include "platform/settings/Registry.h"

namespace kelu::client {

CaptionLanguage captionLanguageFromCode(const QString& value) {
    const QString v = value.trimmed().toLower();
    if (v == QLatin1String("lgsimp")) return CaptionLanguage::Simplified;
    if (v == QLatin1String("lgenglish")) return CaptionLanguage::English;
    // "lgmudle", empty, or a hand-edited value the dialogs would have refused.
    return CaptionLanguage::Traditional;
}

CaptionLanguage currentCaptionLanguage() {
    // Reads the Language value under kLanguageKey in HKEY_CURRENT_CONFIG, so an empty value gives
    // Traditional.
    return captionLanguageFromCode(
        Registry::ReadRegString(HKEY_CURRENT_CONFIG, kLanguageKey, "Language"));
}

QString captionLanguageCode(CaptionLanguage language) {
    switch (language) {
    case CaptionLanguage::Traditional:
        return "lgmudle";
    case CaptionLanguage::Simplified:
        return "lgsimp";
    case CaptionLanguage::English:
        return "lgenglish";
    }
    // Reached only by a value outside the three enumerators.
    return "lgmudle";
}

// Empty passes, matching captionLanguageFromCode, which reads empty as Traditional. " LgSimp "
// also passes after trimming and lowercasing.
bool isCaptionLanguageCode(const QString& value) {
    const QString v = value.trimmed().toLower();
    return v.isEmpty() || v == QLatin1String("lgmudle") || v == QLatin1String("lgsimp") ||
           v == QLatin1String("lgenglish");
}

} // namespace kelu::client
