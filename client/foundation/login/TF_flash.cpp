/*
 * Builds the splash window and fills its progress bar on a blocking, time-driven loop. The
 * constructor lays out a picture with two caption labels drawn over it and a bar below, then
 * centres the window. ShowSplash creates one instance on first use, keeps it in F_flash, and moves
 * the bar from zero to full by wall-clock time without returning to the event loop.
 */
#include "client/foundation/login/TF_flash.h"

#include "client/foundation/login/DialogPictures.h"
#include "platform/gui/Application.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QThread>
#include <QVBoxLayout>

namespace kelu::client {

// A QPointer, so it turns null by itself once the window is deleted, and ShowSplash then builds a
// new one.
QPointer<TF_flash> F_flash;

namespace {

constexpr int kWidth = 423;
constexpr int kHeight = 251;
constexpr int kBarHeight = 19;
constexpr int kBarMaximum = 1290000;

} // namespace

TF_flash::TF_flash(QWidget* parent)
    : QWidget(parent,
              Qt::Tool | Qt::WindowStaysOnTopHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("F_flash"));
    setWindowTitle(QStringLiteral("科祿進銷存管理系統"));
    setFixedSize(kWidth, kHeight);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    image1_ = new QLabel(this);
    image1_->setObjectName(QStringLiteral("Image1"));
    image1_->setPixmap(SplashPicture(QSize(kWidth, kHeight - kBarHeight)));
    image1_->setScaledContents(true);
    layout->addWidget(image1_, 1);

    auto* logo = new QLabel(QStringLiteral("KELU ERP"), image1_);
    logo->setObjectName(QStringLiteral("Label1"));
    QFont logoFont = logo->font();
    logoFont.setPixelSize(22);
    logoFont.setBold(true);
    logoFont.setItalic(true);
    logo->setFont(logoFont);
    logo->setStyleSheet(QStringLiteral("color: #e0241b; background: transparent;"));
    logo->move(14, 10);
    logo->adjustSize();

    auto* maker = new QLabel(QStringLiteral("科祿資訊系統 製作"), image1_);
    maker->setObjectName(QStringLiteral("Label2"));
    QFont makerFont = maker->font();
    makerFont.setPixelSize(13);
    maker->setFont(makerFont);
    maker->setStyleSheet(QStringLiteral("color: #f2f6ff; background: transparent;"));
    maker->adjustSize();
    // Placed after adjustSize so its measured size is known: bottom-right of the picture, 12 px in
    // from the right and 8 px above the bar.
    maker->move(kWidth - maker->width() - 12, kHeight - kBarHeight - maker->height() - 8);

    progressBar_ = new QProgressBar(this);
    progressBar_->setObjectName(QStringLiteral("ProgressBar"));
    progressBar_->setRange(0, kBarMaximum);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->setFixedHeight(kBarHeight);
    progressBar_->setStyleSheet(
        QStringLiteral("QProgressBar { border: none; background: #0b1f40; }"
                       "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1,"
                       " stop:0 #7fd4ff, stop:1 #1f7fc8); }"));
    layout->addWidget(progressBar_);

    // Centred on the primary screen's usable area; with no screen the window is not moved.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void ShowSplash(std::chrono::milliseconds duration) {
    // Created once and reused by later calls. The quit hook deletes through the pointer, which is
    // null if the window is already gone, and deleting null does nothing.
    if (F_flash.isNull()) {
        F_flash = new TF_flash();
        // Owned by the application: freed at the end of the run at the latest.
        QObject::connect(qApp, &QCoreApplication::aboutToQuit,
                         guardedSlot([] { delete F_flash.data(); }));
    }
    TF_flash* splash = F_flash.data();
    splash->show();
    splash->repaint();

    // The client processes no events for this time; the bar is painted
    // directly as it moves on.
    QProgressBar* bar = splash->ProgressBar();
    // At least 1 ms, so a zero or negative duration cannot divide by zero; such a call just fills
    // the bar below.
    const qint64 total = qMax<qint64>(1, duration.count());
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < total) {
        // Computed in 64 bits because maximum × elapsed overflows int after about 1665 ms. For
        // example, 500 ms into 1000 gives 1290000 × 500 / 1000 = 645000.
        const int position = int(qint64(bar->maximum()) * clock.elapsed() / total);
        if (position > bar->value()) {
            bar->setValue(position);
            bar->repaint();
        }
        QThread::msleep(15);
    }
    // The loop can end short of the last step; this leaves the bar full.
    bar->setValue(bar->maximum());
    bar->repaint();
}

} // namespace kelu::client
