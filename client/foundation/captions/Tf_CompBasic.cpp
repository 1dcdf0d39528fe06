/*
 * Implements the base of the small tool dialogs: Esc with no modifier closes the dialog, other
 * keys go to QDialog's own handling, and each showing the program starts calls FormShow, which is
 * empty here.
 */
#include "client/foundation/captions/Tf_CompBasic.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "platform/gui/Application.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace kelu::client {

Tf_CompBasic::Tf_CompBasic(QWidget* parent) : QDialog(parent) {
    setObjectName("f_CompBasic");
}

void Tf_CompBasic::ApplyCaptions(const QString& formName, kelu::data::Connection& connection) {
    ApplyFormCaptions(this, formName, connection);
}

QString Tf_CompBasic::ReadLanguage() {
    return GetLanguage();
}

void Tf_CompBasic::FormShow() {}

void Tf_CompBasic::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tf_CompBasic::showEvent(QShowEvent* event) {
    kelu::guarded([&] {
        QDialog::showEvent(event);
        // Spontaneous show events, sent by the window system when for example a minimised window
        // is restored, skip FormShow.
        if (!event->spontaneous()) FormShow();
    });
}

void Tf_CompBasic::keyPressEvent(QKeyEvent* event) {
    kelu::guarded([&] { FormKeyDown(event); });
}

} // namespace kelu::client
