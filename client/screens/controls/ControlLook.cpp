/*
 * Builds a style sheet from a control's stored colours and border choice, and sets it on the
 * widget the subclass names through lookWidget.
 */
#include "client/screens/controls/ControlLook.h"

#include "platform/gui/Colors.h"

#include <QWidget>

namespace kelu::client {

namespace {

QString cssColor(TColor value) {
    const QColor c = kelu::fromWinColor(quint32(value));
    // An invalid colour gives empty text, which styleSheet leaves out, so the style's own colour
    // shows for that part.
    if (!c.isValid()) return {};
    if (c.alpha() == 0) return QStringLiteral("transparent");
    return c.name();
}

} // namespace

QString ControlLook::styleSheet(const QString& background, const QString& text) const {
    QString sheet;
    if (!background.isEmpty()) sheet += QStringLiteral("background-color:%1;").arg(background);
    if (!text.isEmpty()) sheet += QStringLiteral("color:%1;").arg(text);
    if (hasBorder())
        sheet += flat_ ? QStringLiteral("border:1px solid #7a7a7a;")
                       : QStringLiteral("border:2px inset #a0a0a0;");
    return sheet;
}

void ControlLook::applyLook() {
    QWidget* w = lookWidget();
    if (!w) return;
    // Runs after each colour or flatness setter; a null look widget leaves the current sheet
    // untouched.
    w->setStyleSheet(styleSheet(cssColor(color_), cssColor(fontColor_)));
}

} // namespace kelu::client
