#pragma once

#include "client/foundation/captions/CaptionLanguage.h"

#include <QString>

namespace kelu::client {

// Qt's own texts (standard dialog buttons, file and colour dialogs, the
// context menus of edit boxes) in the caption language: Traditional or
// Simplified Chinese from the translations Debian installs with Qt, Qt's
// English in field-name mode. Replaces what an earlier call installed.
// Returns the name of the translation loaded; empty when none is (English,
// or the translation files are missing).
QString ApplyQtTranslations(CaptionLanguage language);
// For the language stored in the settings.
QString ApplyQtTranslations();

} // namespace kelu::client
