#pragma once

#include <QString>
#include <QWidget>

class QCloseEvent;
class QKeyEvent;

namespace kelu::client {

// The base of the module screens. Creating one makes it the form the
// exception hook names; closing one frees it, shows the mode toolbar again
// and brings the control panel back.
class Tf_basic : public QWidget {
    Q_OBJECT
public:
    explicit Tf_basic(QWidget* parent = nullptr);

    // Captions of this screen from Sysfont under formName.
    void TranslateCaptions(const QString& formName);
    // The exception hook's work, naming this screen.
    void AppException(const QString& message);

protected:
    // Runs when the screen closes: the main window's mode toolbar shows and
    // the control panel is maximised.
    virtual void FormClose();
    // Keys of the screen; does nothing here.
    virtual void FormKeyDown(QKeyEvent* event);

    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

} // namespace kelu::client
