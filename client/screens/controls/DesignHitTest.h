#pragma once

#include <QObject>
#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kelu::client {

// The answers of the window system's non-client hit test that designed
// controls give; the values are the old window system's, so stored and
// compared numbers keep their meaning.
enum HitTestArea {
    HTNOWHERE = 0,
    HTCLIENT = 1,
    HTCAPTION = 2,
    HTLEFT = 10,
    HTRIGHT = 11,
    HTTOP = 12,
    HTTOPLEFT = 13,
    HTTOPRIGHT = 14,
    HTBOTTOM = 15,
    HTBOTTOMLEFT = 16,
    HTBOTTOMRIGHT = 17,
};

// The design hit test shared by the designed controls: with the design flag
// off, parentAnswer; otherwise a five-pixel frame of edges and corners
// resizes the control, and its inside (HTCLIENT) moves it (HTCAPTION).
int DesignHitTest(const QPoint& clientPos, const QSize& size, bool designFlag, int parentAnswer);

// What the control would answer without the design test: inside is client
// area, outside is nowhere.
int PlainHitTest(const QWidget* control, const QPoint& clientPos);

// Moves and sizes a control by the mouse according to its hit test, the way
// the window system does for a window that answers with an edge or a
// caption. Installed on a control while its design flag is on.
class DesignMouseHandler : public QObject {
    Q_OBJECT
public:
    using HitTest = int (*)(const QWidget* control, const QPoint& globalPos);

    DesignMouseHandler(QWidget* control, HitTest hitTest);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* control_;
    HitTest hitTest_;
    int dragArea_ = HTNOWHERE;
    QPoint pressGlobal_;
    QRect startGeometry_;
};

} // namespace kelu::client
