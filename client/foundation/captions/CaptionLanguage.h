#pragma once

#include <QString>

namespace kelu::client {

// The caption language of every reader of captions: registry value
// "Language", compared lower-cased; empty or missing counts as Traditional.
enum class CaptionLanguage { Traditional, Simplified, English };

CaptionLanguage currentCaptionLanguage();
// The stored codes: "lgmudle", "lgsimp", "lgenglish".
QString captionLanguageCode(CaptionLanguage language);
// True for the three codes in any case, and for an empty value.
bool isCaptionLanguageCode(const QString& value);
CaptionLanguage captionLanguageFromCode(const QString& value);

} // namespace kelu::client
