#include "client/foundation/startup/ErrorLog.h"

#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/startup/ConnectionWatch.h"
#include "client/foundation/startup/EngineMessages.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/foundation/startup/TF_err.h"
#include "platform/data/DataSet.h"
#include "platform/data/TypedValue.h"
#include "platform/gui/Application.h"
#include "platform/gui/MessageService.h"

#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QWidget>

namespace kelu::client {

namespace {

QList<QPointer<QWidget>>& forms() {
    static QList<QPointer<QWidget>> list;
    return list;
}

void setText(kelu::data::DataSet& q, const char* field, const QString& text) {
    kelu::data::Field* f = q.fieldByName(QLatin1String(field));
    f->setValue(f->size() > 0 ? text.left(f->size()) : text);
}

} // namespace

void RegisterErrorForm(QWidget* form) {
    forms().removeAll(nullptr);
    forms().append(form);
}

QWidget* CurrentErrorForm() {
    forms().removeAll(nullptr);
    return forms().isEmpty() ? nullptr : forms().last().data();
}

QList<QWidget*> RegisteredForms() {
    forms().removeAll(nullptr);
    QList<QWidget*> out;
    for (const auto& f : forms())
        out.append(f.data());
    return out;
}

void InstallClientExceptionHook() {
    Application::setExceptionHook([](const QString& message, const std::exception* e) {
        // Typed text to correct stopped what was under way: a warning, not a
        // program error.
        if (dynamic_cast<const kelu::data::ValueError*>(e)) {
            MessageService::instance().showMessage(message, MessageService::Warning);
            return;
        }
        // So is work another user's changes or locks stopped, or a commit
        // the connection took along: a refusal, not for the error log.
        if (const QString refusal = e ? RefusalText(*e) : QString(); !refusal.isNull()) {
            MessageService::instance().showMessage(refusal, MessageService::Warning);
            return;
        }
        if (IsLostConnectionText(message)) MarkConnectionLost();
        AppException(CurrentErrorForm(), UserErrorText(message));
    });
    InstallReconnectOnInput();
}

namespace {

void writeErrorRow(const TSysDataModule& module, const QString& formName, const QString& message,
                   const QString& operatorName) {
    kelu::data::DataSet log;
    log.setConnection(module.SysConnect);
    log.setCommandText("Select * From SysError Where 1=0");
    log.setUpdateTable("SysError");
    log.open();
    log.append();
    setText(log, "Error_FormName", formName);
    setText(log, "ErrorMsg", message);
    setText(log, "operator", operatorName);
    log.post();
    log.updateBatch();
}

} // namespace

void AppException(QWidget* form, const QString& message) {
    static bool reporting = false;
    TSysDataModule* module = SysDataModule();
    const QString name = form ? form->objectName() : QString();
    const QString caption = form ? form->windowTitle() : QString();
    const QString code = module ? module->userCode() : QString();
    const QString user = module ? module->userName() : QString();
    // The log row is a record for later; the user's error is shown whether
    // or not it could be written (a read-only or lost database is often the
    // very error being reported).
    try {
        if (module) writeErrorRow(*module, name + ":" + caption, message, code + ":" + user);
    } catch (...) {
    }
    // An error raised while one is on screen is logged only.
    if (reporting) return;
    reporting = true;
    struct Reset {
        ~Reset() { reporting = false; }
    } reset;
    try {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        TF_err dialog;
        dialog.Edit2->setText(name + "     " + caption);
        dialog.Edit1->setText(code + "      " + user);
        dialog.mmErr->appendPlainText(message);
        QApplication::beep();
        if (MessageService::instance().runDialog(dialog) == QDialog::Accepted)
            TerminateApplication();
    } catch (...) {
        // Nowhere left to report to: the program goes on.
    }
}

} // namespace kelu::client
