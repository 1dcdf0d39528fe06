#include "client/screens/controls/TWkbitBtn.h"

#include "client/screens/controls/DesignHitTest.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"

#include <QMouseEvent>

namespace kelu::client {

// A button keeps the style's own face; only its font colour is designed.
TWkbitBtn::TWkbitBtn(QWidget* parent)
    : QPushButton(parent), ControlLook(kColorDefault, kColorBtnText) {
    // A 17-pixel button shows "..." or "23" only with a small font and no margins.
    QFont small = font();
    small.setPixelSize(11);
    setFont(small);
    applyLook();
}

int TWkbitBtn::nonClientHitTest(const QPoint& globalPos) const {
    const QPoint p = mapFromGlobal(globalPos);
    return DesignHitTest(p, size(), designFlag_, PlainHitTest(this, p));
}

void TWkbitBtn::mousePressEvent(QMouseEvent* event) {
    kelu::guarded([&] {
        if (event->button() == Qt::RightButton) emit rightButtonPressed(this);
        QPushButton::mousePressEvent(event);
    });
}

} // namespace kelu::client

namespace kelu::client {

QString TWkbitBtn::styleSheet(const QString&, const QString& text) const {
    const QString colour = text.isEmpty() ? QStringLiteral("#000000") : text;
    return QStringLiteral("QPushButton { padding:0px; color:%1; border:1px solid #8a8a8a;"
                          " border-radius:2px; background:qlineargradient(x1:0,y1:0,x2:0,y2:1,"
                          " stop:0 #fdfdfd, stop:1 #dedede); }"
                          "QPushButton:pressed { background:#cfcfcf; }"
                          "QPushButton:disabled { color:#808080; }")
        .arg(colour);
}

} // namespace kelu::client
