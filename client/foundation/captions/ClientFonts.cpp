/*
 * Builds the screen font: Qt tries the families in list order, so the first installed Ming or CJK
 * face is used, at the given pixel size.
 */
#include "client/foundation/captions/ClientFonts.h"

#include <QStringList>

namespace kelu::client {

QFont MingFont(int pixelSize) {
    QFont font;
    font.setFamilies({QStringLiteral("PMingLiU"), QStringLiteral("新細明體"),
                      QStringLiteral("Noto Serif CJK TC"), QStringLiteral("Noto Sans CJK TC"),
                      QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Droid Sans Fallback")});
    font.setPixelSize(pixelSize);
    return font;
}

} // namespace kelu::client
