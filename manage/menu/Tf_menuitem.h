#pragma once

#include "manage/menu/MenuItemDialog.h"

class QComboBox;

namespace kelu::manage {

// The child items of one menu item. Each gets the screen name "f" + its
// name and the shortcut the two combo boxes show.
class Tf_menuitem : public MenuItemDialog {
    Q_OBJECT
public:
    explicit Tf_menuitem(QWidget* parent = nullptr);

    void SetParentName(const QString& name) { parentName_ = name; }
    const QString& ParentName() const { return parentName_; }

    QComboBox* cbbPri;  // "", Ctrl, Ctrl+Alt
    QComboBox* cbbLast; // the key

    void FormShow();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void QueryMenuItemNewRecord();
    void QueryMenuItemBeforePost();
    // Shows the current item's stored shortcut in the combos.
    void showShortCut();

    QString parentName_;
    bool loading_ = false;
    bool shortCutTouched_ = false;
};

} // namespace kelu::manage
