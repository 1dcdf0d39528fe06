#pragma once

#include <QMainWindow>

class QAction;
class QMdiArea;
class QMenu;

namespace kelu::client {
class TDataSetAction;
class TDataSetActionTarget;
} // namespace kelu::client

namespace kelu::manage {

// The tool's main window: the editors open as child windows in its area,
// any number of them and several of one kind.
class Tf_main : public QMainWindow {
    Q_OBJECT
public:
    explicit Tf_main(QWidget* parent = nullptr);
    ~Tf_main() override;

    QMdiArea* mdiArea() const { return area_; }

    QMenu* Tools;
    QMenu* SysTem;
    QAction* Menu;
    QAction* Sql;
    QAction* MenuGroup;
    QAction* Form;
    QAction* language;
    QAction* About;
    QAction* Exit;

    // The action list: navigation of the focused list, find and filter.
    kelu::client::TDataSetAction* DataSetFirst;
    kelu::client::TDataSetAction* DataSetPrior;
    kelu::client::TDataSetAction* DataSetNext;
    kelu::client::TDataSetAction* DataSetLast;
    kelu::client::TDataSetAction* Fielteraction;
    kelu::client::TDataSetAction* Findaction;

    void MenuClick();
    void SqlClick();
    void MenuGroupClick();
    void FormClick();
    void languageClick();
    void AboutClick();
    void ExitClick();

private:
    QMdiArea* area_;
    kelu::client::TDataSetActionTarget* target_;
};

// The main window while one exists.
Tf_main* MainWindow();

} // namespace kelu::manage
