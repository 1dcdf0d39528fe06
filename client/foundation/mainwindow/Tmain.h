#pragma once

#include <QComboBox>
#include <QMainWindow>
#include <QPointer>
#include <QString>

class QAction;
class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QMenu;
class QMenuBar;
class QTimer;
class QToolBar;
class QToolButton;

namespace kelu::client {

// The window switcher: a drop-down list that refills itself as it opens.
class TWindowSwitcher : public QComboBox {
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    void showPopup() override;
signals:
    void dropDown();
};

// The client's main window: MDI frame with the menus built from Sysmenu and
// Sysmodname, the mode toolbar, the bottom toolbar with the window switcher,
// and the status bar with the user, the clock and the record count.
class Tmain : public QMainWindow {
    Q_OBJECT
public:
    explicit Tmain(QWidget* parent = nullptr);
    ~Tmain() override;

    // The program's main window, or nullptr.
    static Tmain* instance();

    // The start-up check: connection, version, top-level menus, captions.
    // False: the program ends (the control panel is not created).
    bool InitSystem();

    // The menus: the top level of the current mode before the login, the
    // whole tree with the user's rights after it.
    void BuildTopMenu();
    void BuildMenus();

    void SetMode(const QString& mode) { mode_ = mode; }
    const QString& Mode() const { return mode_; }
    void SetGroupIndex(int index) { groupIndex_ = index; }
    int GroupIndex() const { return groupIndex_; }
    // Handed to the dispatcher; nothing sets it.
    QString Extra;

    // A mode button of cb (its objectName is the mode, its data the group
    // index); anything else is ignored.
    void CBOldClick(QAction* button);
    // A leaf menu item (its data is the Sysmenu tag).
    void MenuItemClick(QAction* item);
    // A control-panel button: opens form "f" + its name when the user has the
    // right to it now.
    void ConButtonClick(const QString& buttonName, const QString& caption);
    void ConButtonClick(QWidget* button);

    void LbformDropDown();
    void LbformChange(int index);
    void ToolButton6Click(); // regional settings
    void ToolButton3Click(); // control-panel designer

    // The open screen named formName or "d" + formName, walking the screens
    // from the newest; stay-on-top windows met on the way are closed.
    QWidget* FindOpenScreen(const QString& formName);

    // Adds a screen to the MDI area and shows it.
    QMdiSubWindow* addScreen(QWidget* screen);
    // The control panel ("pic"), shrunk at each dispatch and brought back
    // when a screen closes.
    void setControlPanel(QWidget* panel);
    QWidget* controlPanel() const { return pic_; }
    void shrinkControlPanel();
    void maximizeControlPanel();
    // Lets a control-panel action drive a bottom-toolbar button.
    void bindToolButton(const QString& name, QAction* action);

    // Status panels 0-4; panel 4 shows the record count.
    QLabel* StatusPanel(int index) const;
    void ShowRecordCount(int count);

    QMenuBar* mm;
    QToolBar* cb;
    QToolBar* ToolBar1;
    TWindowSwitcher* Lbform;
    QMdiArea* mdiArea;
    QTimer* clock;

protected:
    void closeEvent(QCloseEvent* event) override;
    // Hints are not written into the status bar: panel 0 keeps the user.
    bool event(QEvent* event) override;

private:
    void AppIdle();
    void buildToolBar();
    void buildStatusBar();
    void openScreenFor(const QString& formName, const QString& caption, bool fromPanel);
    struct MenuBuild;
    void addSubMenus(QMenu* parent, MenuBuild& build);
    void styleMenus();

    QString mode_;
    int groupIndex_ = 0;
    QPointer<QWidget> pic_;
    QList<QLabel*> panels_;
};

// One kluserline row of the user for the form: the right to open it.
bool HasFormRight(const QString& userCode, const QString& formName);
// The form name of a Sysmenu item, trimmed; empty when there is none.
QString GetMenuFormName(int tag);
// Opens the form definition and the screen of the form type (nothing for a
// type without a screen). True when a screen factory ran.
bool OpenFormByType(const QString& formName, const QString& formType, const QString& caption,
                    const QString& extra);
// Shows a screen as an MDI child of the main window (a window of its own
// when there is none).
void ShowMdiScreen(QWidget* screen);

} // namespace kelu::client
