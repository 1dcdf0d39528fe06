#pragma once

#include "platform/data/Connection.h"

#include <QList>
#include <QMenuBar>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QToolBar>
#include <functional>

class QAction;

namespace kelu::client {

// Builds the module-group buttons of the main window's mode toolbar from
// table SysMenuGroup. The buttons stand in ord order from left to right; the
// leftmost of N carries the panel index (data) N, the rightmost 1. Each
// button's picture is pic/<n>.bmp beside the program (the existing files
// fill the picture list in turn); a button without one gets a plain tile.
class TWkControl : public QObject {
    Q_OBJECT
public:
    explicit TWkControl(QObject* owner = nullptr);
    ~TWkControl() override;

    QMenuBar* menu() const { return menu_; }
    // Writing null is ignored.
    void setMenu(QMenuBar* menu);
    // The bar that receives the buttons. A click on one reaches its
    // actionTriggered handler (the main window's mode change).
    QToolBar* ControlBar() const { return controlBar_; }
    void setControlBar(QToolBar* bar) { controlBar_ = bar; }
    kelu::data::Connection* Connect() const { return connect_; }
    void setConnect(kelu::data::Connection* connection) { connect_ = connection; }
    // Kept only; the buttons follow the caption language of the settings.
    QString Language;
    // Never fired.
    std::function<void(QObject*)> OnBtnClick;

    // Reads SysMenuGroup in the caption language and adds one button per row.
    void BuildGroupButtons();
    // The click of a module-group button: handed to the bar's click handler.
    void GroupButtonClick(QAction* button);

    // The caption language as stored (empty when missing).
    QString ReadLanguage() const;
    // pic/1.bmp .. pic/<count>.bmp, the existing ones in turn.
    void LoadGroupImages(int count);
    // The picture list; a button's picture index may lie beyond it.
    const QList<QPixmap>& Images() const { return images_; }

private:
    QPointer<QMenuBar> menu_;
    QPointer<QToolBar> controlBar_;
    QPointer<kelu::data::Connection> connect_;
    QList<QPixmap> images_;
};

} // namespace kelu::client
