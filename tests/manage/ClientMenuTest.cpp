/*
 * Checks end to end that a menu item entered in the management tool's child-item editor shows in
 * the client's main menu. The editor posts a row under mnuBase whose shortcut comes from two combo
 * boxes. A rights row for clerk is then inserted. Tmain initialises and rebuilds its menus for
 * each opened user, and the leaf action named after the item is inspected for caption, shortcut
 * and enabled state.
 */
#include "client/foundation/mainwindow/ClientHooks.h"
#include "client/foundation/mainwindow/ScreenRegistry.h"
#include "client/foundation/mainwindow/Tmain.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "manage/menu/Tf_menuitem.h"
#include "platform/data/DataSet.h"
#include "tests/manage/ManageFixture.h"

#include <QComboBox>
#include <QMenu>
#include <QMenuBar>

using namespace kelu::client;
using kelu::data::DataSet;

namespace {

using ClientMenu = kelu::test::ManageTest;

// What the tool defines is what the client shows: a child item added in the
// child-item editor appears in the client's menu with its shortcut, enabled
// only for a user with the right to its screen.
TEST_P(ClientMenu, AnItemAddedInTheToolShowsInTheClientsMenuWithItsShortcutAndRight) {
    {
        kelu::manage::Tf_menuitem editor;
        editor.SetParentName("mnuBase");
        editor.FormShow();
        DataSet* q = editor.query;
        q->insert();
        q->fieldByName("name")->setValue("unitdef");
        q->fieldByName("caption")->setValue(QStringLiteral("單位資料"));
        q->fieldByName("height")->setValue(8);
        q->fieldByName("HasChild")->setValue("0");
        // The prefix and key combos combine into the stored shortcut: "Ctrl" and "U" give Ctrl+U.
        editor.cbbPri->setCurrentText("Ctrl");
        editor.cbbLast->setCurrentText("U");
        q->post();
    }
    // Only clerk receives a rights row for funitdef, the screen name "f" plus the item name, so
    // admin's action is expected to be disabled.
    db().execute("insert into kluserline (usercode, formname, forcaption) values "
                 "('clerk', 'funitdef', 'x')");

    WriteLanguage("lgmudle");
    Tmain main;
    ASSERT_TRUE(main.InitSystem());
    // Skips actions that carry a submenu, so the leaf item is returned; a null pointer means it
    // was not built.
    const auto findItem = [&main] {
        for (QAction* a : main.mm->findChildren<QAction*>("unitdef"))
            if (!a->menu()) return a;
        return static_cast<QAction*>(nullptr);
    };
    const struct {
        const char* user;
        bool enabled;
    } users[] = {{"clerk", true}, {"admin", false}};
    for (const auto& u : users) {
        SCOPED_TRACE(u.user);
        openUser(u.user);
        // Menus are rebuilt after each openUser, so the enabled state reflects that user's rights.
        main.BuildMenus();
        QAction* item = findItem();
        ASSERT_NE(item, nullptr);
        EXPECT_EQ(item->text(), QStringLiteral("單位資料"));
        EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+U"));
        EXPECT_EQ(item->isEnabled(), u.enabled);
    }
    // Resets the global client hooks so that later tests start from their defaults.
    clientHooks() = {};
}

KELU_INSTANTIATE_ENGINES(ClientMenu);

} // namespace
