#pragma once

#include <QPixmap>
#include <QSize>

namespace kelu::client {

// The artwork of the splash window and the small start-up dialogs, drawn
// rather than shipped as files so that nothing can go missing beside the
// program.
QPixmap SplashPicture(const QSize& size);
QPixmap LoginPicture(const QSize& size);
QPixmap AboutPicture(const QSize& size);
// A small padlock for the password dialog's heading.
QPixmap PadlockPicture(int side);

} // namespace kelu::client
