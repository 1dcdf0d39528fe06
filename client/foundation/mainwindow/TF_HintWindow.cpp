/*
 * Sets the look of every tooltip in the application. The palette and a bold 17-point font go to
 * QToolTip, and a matching QToolTip rule is added to the application's style sheet so that styled
 * tooltips get the same colours, border and padding.
 */
#include "client/foundation/mainwindow/TF_HintWindow.h"

#include "client/foundation/captions/ClientFonts.h"

#include <QApplication>
#include <QPalette>
#include <QToolTip>

namespace kelu::client {

void TF_HintWindow::Install(QApplication& app) {
    QPalette palette = QToolTip::palette();
    palette.setColor(QPalette::ToolTipBase, QColor(0, 255, 255));
    palette.setColor(QPalette::ToolTipText, Qt::red);
    QToolTip::setPalette(palette);
    QFont font = MingFont(17);
    font.setBold(true);
    QToolTip::setFont(font);
    // The rule is appended to the sheet, so rules already on the application are kept; calling
    // Install twice appends the rule twice.
    app.setStyleSheet(app.styleSheet() +
                      "QToolTip { background-color: #00ffff; color: #ff0000; font-weight: bold;"
                      " border: 1px solid #008080; border-radius: 16px;"
                      " padding: 9px 30px 9px 30px; }");
}

} // namespace kelu::client
