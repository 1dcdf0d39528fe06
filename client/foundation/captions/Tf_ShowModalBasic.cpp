/*
 * Implements the modal dialog base: each showing the program starts reloads the captions under the
 * dialog's objectName, and Esc with no modifier closes it while other keys fall through to
 * QDialog.
 */
#include "client/foundation/captions/Tf_ShowModalBasic.h"

#include "client/foundation/captions/Captions.h"
#include "platform/gui/Application.h"

#include <QKeyEvent>
#include <QShowEvent>

namespace kelu::client {

Tf_ShowModalBasic::Tf_ShowModalBasic(QWidget* parent) : QDialog(parent) {
    setObjectName("f_ShowModalBasic");
}

void Tf_ShowModalBasic::ApplyCaptions(const QString& formName) {
    ApplyFormCaptions(this, formName);
}

void Tf_ShowModalBasic::FormShow() {
    // Uses objectName as the form name, so a descendant that keeps the name set in the constructor
    // has its captions looked up under f_ShowModalBasic.
    ApplyCaptions(objectName());
}

void Tf_ShowModalBasic::FormKeyDown(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        close();
        return;
    }
    QDialog::keyPressEvent(event);
}

void Tf_ShowModalBasic::showEvent(QShowEvent* event) {
    kelu::guarded([&] {
        QDialog::showEvent(event);
        if (!event->spontaneous()) FormShow();
    });
}

void Tf_ShowModalBasic::keyPressEvent(QKeyEvent* event) {
    kelu::guarded([&] { FormKeyDown(event); });
}

} // namespace kelu::client
