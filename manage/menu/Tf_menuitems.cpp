/*
 * Lists the top-level menu entries, those whose prname is null or empty (coalesce maps null to
 * ''), ordered by height, and limits the navigator to moving through rows, inserting, deleting,
 * editing, posting and cancelling.
 */
#include "manage/menu/Tf_menuitems.h"

#include "manage/DataNavigator.h"

namespace kelu::manage {

Tf_menuitems::Tf_menuitems(QWidget* parent)
    : MenuItemDialog(
          "Q_menuitem",
          QStringLiteral("Select * from Sysmenu where coalesce(prname,'')='' order by height "),
          parent) {
    setObjectName("f_menuitems");
    setWindowTitle(QStringLiteral("菜單組維護"));
    DBNavigator1->setVisibleButtons(
        {kelu::client::TDataSetAction::First, kelu::client::TDataSetAction::Prior,
         kelu::client::TDataSetAction::Next, kelu::client::TDataSetAction::Last,
         kelu::client::TDataSetAction::Insert, kelu::client::TDataSetAction::Delete,
         kelu::client::TDataSetAction::Edit, kelu::client::TDataSetAction::Post,
         kelu::client::TDataSetAction::Cancel});
}

} // namespace kelu::manage
