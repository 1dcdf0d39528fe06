#pragma once

#include <QPointer>
#include <QWidget>
#include <chrono>

class QLabel;
class QProgressBar;

namespace kelu::client {

// The splash window: a picture with the logo and the maker's name over it
// and a progress bar along the bottom; it stays on top while the client
// starts.
class TF_flash : public QWidget {
    Q_OBJECT
public:
    explicit TF_flash(QWidget* parent = nullptr);

    QProgressBar* ProgressBar() const { return progressBar_; }

private:
    QLabel* image1_;
    QProgressBar* progressBar_;
};

// The current splash window (null when there is none).
extern QPointer<TF_flash> F_flash;

// Shows the splash window (creating it when there is none) and fills its
// progress bar over duration, blocking: the client does nothing else then.
void ShowSplash(std::chrono::milliseconds duration = std::chrono::milliseconds(1000));

} // namespace kelu::client
