#pragma once

#include <QDialog>
#include <QString>

class QKeyEvent;
class QShowEvent;

namespace kelu::data {
class Connection;
}

namespace kelu::client {

// The base of the small tool dialogs: Esc closes them (a modal one ends with
// Cancel). It translates no captions by itself; a descendant that wants its
// Sysfont captions calls ApplyCaptions from its own FormShow.
class Tf_CompBasic : public QDialog {
    Q_OBJECT
public:
    explicit Tf_CompBasic(QWidget* parent = nullptr);

    // The caption rule for this dialog under formName, run on the given
    // connection, in the language of the registry value "Language".
    void ApplyCaptions(const QString& formName, kelu::data::Connection& connection);
    static QString ReadLanguage();

protected:
    // Runs at every showing; does nothing here.
    virtual void FormShow();
    // Esc closes the dialog.
    virtual void FormKeyDown(QKeyEvent* event);

    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kelu::client
