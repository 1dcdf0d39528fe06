#pragma once

#include <QIcon>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAction;
class QLabel;

namespace kelu::client {

class Tmain;
class TWkColorButton;
class TWkControl;
class TDataSetActionTarget;

// The control panel: the MDI child that fills the main window while no
// screen is in front. On its picture stand the elliptic buttons of the
// logged-in user for one panel index (0: the start panel; 1..N: the module
// groups), each opening the screen of one menu item. It owns the shared
// action list AlMain (found by the screens by action name) and image list,
// and its first showing runs the login.
class Tpic : public QWidget {
    Q_OBJECT
public:
    explicit Tpic(Tmain& main, QWidget* parent = nullptr);
    ~Tpic() override;

    // The first showing: mode buttons, login, the user in the status bar,
    // the menus of the first module group and the start panel. Runs once
    // (the first show queues it); false when the login was not passed, and
    // the program is then ended.
    bool FormShow();

    // The buttons of the logged-in user for the panel index, in the caption
    // language; the previous buttons go first.
    void LoadPanelButtons(int index);
    // A button's place and size as stored or typed, brought within what the
    // screens show: no wider or higher than them and not beyond their edges.
    // The button's face is painted at its size, so a stored size in the
    // hundreds of thousands would not fit in memory.
    QRect FitButtonGeometry(qint64 left, qint64 top, qint64 width, qint64 height) const;
    // The panel's buttons in control order (the order they were placed).
    QList<TWkColorButton*> Buttons() const;
    // The panel's button of that name (without regard to case), or nullptr.
    TWkColorButton* FindButton(const QString& name) const;
    // The button the designer works on: the one dropped last.
    QPointer<TWkColorButton> LastDragged;

    // While the designer is open the buttons are dragged rather than clicked.
    static void SetDragAutomatic(TWkColorButton* button, bool on);
    static bool DragAutomatic(const TWkColorButton* button);

    // The designer's drops: a menu item from its tree makes a new button, a
    // button moves. A menu item whose button is on the panel already is
    // refused with an error.
    bool Image1DragOver(QObject* source) const;
    void Image1DragDrop(QObject* source, const QPoint& at);

    // The shared actions by name (without regard to case), or nullptr.
    QAction* Action(const QString& name) const;
    QList<QAction*> Actions() const;
    // The shared pictures by index (a null icon outside the list).
    QIcon Image(int index) const;
    const QList<QIcon>& imag() const { return imag_; }

    TWkControl* WkControl() const { return wkControl_; }

    void actCalcExecute();
    void actMemoExecute();
    void actInternatExecute();

    QLabel* Image1;
    QObject* AlMain;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildActions();
    void bindMainToolBar();
    TWkColorButton* newButton(const QString& name);
    void startButtonDrag(TWkColorButton* button);

    Tmain& main_;
    TWkControl* wkControl_;
    TDataSetActionTarget* actionTarget_;
    QList<QIcon> imag_;
    bool shown_ = false;
    bool firstShowQueued_ = false;
    QPoint pressAt_;
    QPointer<TWkColorButton> pressed_;
};

// The control panel that exists now (null when there is none).
extern QPointer<Tpic> pic;

// Plugs the control panel and its designer into the client's start-up and
// main window (clientHooks()).
void InstallControlPanel();

} // namespace kelu::client
