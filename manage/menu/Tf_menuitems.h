#pragma once

#include "manage/menu/MenuItemDialog.h"

namespace kelu::manage {

// The top-level menu items: no parent, no screen and no shortcut.
class Tf_menuitems : public MenuItemDialog {
    Q_OBJECT
public:
    explicit Tf_menuitems(QWidget* parent = nullptr);
    // Opens the list (the menu manager does so before showing it).
    void OpenQuery() { openQuery(); }
};

} // namespace kelu::manage
