#pragma once

#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QSize>
#include <QString>

namespace kelu::client {

// The control panel's artwork, drawn rather than shipped as files so that
// nothing can go missing beside the program.

// The panel's background: a factory landscape under a deep blue sky.
QPixmap ControlPanelBackground(const QSize& size);

// The shared image list: one picture per index the actions, the toolbars and
// the menus refer to (33 entries; indexes without a picture are null icons).
QList<QIcon> ControlPanelImages();
// One picture of that list; a null icon for an index without one.
QIcon ControlPanelImage(int index);

// A module-group button's picture when pic/<n>.bmp is missing: a coloured
// tile with the first character of the group's caption.
QPixmap PlainGroupPicture(const QString& caption, int index, int side = 24);

} // namespace kelu::client
