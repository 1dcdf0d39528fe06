#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QShowEvent;

namespace kelu::client {

// The base of the modal dialogs: at every showing its captions come from
// Sysfont under the dialog's objectName (the form name), and Esc closes it
// (ending a modal run with Cancel).
class Tf_ShowModalBasic : public QDialog {
    Q_OBJECT
public:
    explicit Tf_ShowModalBasic(QWidget* parent = nullptr);

    // The caption rule for this dialog under formName, on the shared connection.
    void ApplyCaptions(const QString& formName);

protected:
    // Runs at every showing: ApplyCaptions(objectName()).
    virtual void FormShow();
    // Esc closes the dialog.
    virtual void FormKeyDown(QKeyEvent* event);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kelu::client
