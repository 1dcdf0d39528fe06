/*
 * Base widget for module screens. Constructing one registers it as the form that errors are
 * reported against and installs the exception hook. Close and key events run through guarded
 * wrappers that call the virtual FormClose and FormKeyDown, which subclasses override.
 */
#include "client/foundation/mainwindow/Tf_basic.h"

#include "client/foundation/captions/Captions.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/ErrorLog.h"
#include "platform/gui/Application.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QToolBar>

namespace kelu::client {

Tf_basic::Tf_basic(QWidget* parent) : QWidget(parent) {
    setObjectName("f_basic");
    // The screen is deleted once it closes, so anything holding a pointer to it must hold a
    // QPointer or drop the pointer.
    setAttribute(Qt::WA_DeleteOnClose);
    RegisterErrorForm(this);
    InstallClientExceptionHook();
}

void Tf_basic::TranslateCaptions(const QString& formName) {
    ApplyFormCaptions(this, formName);
}

void Tf_basic::AppException(const QString& message) {
    kelu::client::AppException(this, message);
}

void Tf_basic::FormClose() {
    if (Tmain* main = Tmain::instance()) {
        main->cb->setVisible(true);
        main->maximizeControlPanel();
    }
}

void Tf_basic::FormKeyDown(QKeyEvent* event) {
    QWidget::keyPressEvent(event);
}

void Tf_basic::closeEvent(QCloseEvent* event) {
    kelu::guarded([&] {
        QWidget::closeEvent(event);
        // FormClose runs only for an accepted close; an ignored close leaves the mode toolbar and
        // the control panel as they are.
        if (event->isAccepted()) FormClose();
    });
}

void Tf_basic::keyPressEvent(QKeyEvent* event) {
    kelu::guarded([&] { FormKeyDown(event); });
}

} // namespace kelu::client
