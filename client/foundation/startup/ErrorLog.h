#pragma once

#include <QList>
#include <QString>

class QWidget;

namespace kelu::client {

// The forms that installed themselves as the exception hook, in the order
// they were created. The hook names the one created last that still exists
// (a form that is gone no longer answers for errors).
void RegisterErrorForm(QWidget* form);
QWidget* CurrentErrorForm();
// Every registered form still alive, oldest first.
QList<QWidget*> RegisteredForms();

// Makes the client's hook the application's exception hook.
void InstallClientExceptionHook();

// The hook's work for one error, named after form: writes a SysError row
// (the screen as name ":" caption, the message, the operator as code ":"
// name) and shows TF_err; its "退出系統" ends the program. The dialog is
// shown also when the row cannot be written; an error raised while one is
// on screen is logged without a second dialog. Nothing here throws.
void AppException(QWidget* form, const QString& message);

} // namespace kelu::client
