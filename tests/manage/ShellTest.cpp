/*
 * Tests the tool's main window and simple editors on the fixture's demo database. The connection
 * test drops the fixture's data module and builds its own for each recorded ServerName. The other
 * tests drive Tf_main's click handlers and the caption editor's query, with questions answered
 * through the scripted message service. Results are checked with the fixture's readBack and count
 * on a connection of their own.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "manage/TF_language.h"
#include "manage/Tf_main.h"
#include "manage/form/TF_sqledit.h"
#include "manage/form/Tf_form.h"
#include "manage/menu/Tf_menuGroup.h"
#include "platform/data/DataSet.h"
#include "platform/settings/Registry.h"
#include "tests/manage/ManageFixture.h"

#include <QCoreApplication>
#include <QEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>

using namespace kelu::manage;
using kelu::HKEY_CURRENT_CONFIG;
using kelu::kErpKey;
using kelu::Registry;
using kelu::ScriptedMessageService;

namespace {

using ManageShell = kelu::test::ManageTest;

// Each case records a ServerName that cannot work: none, blank or broken. DataModuleCreate must
// fail, leave the connection closed, show kConnectFailed once and leave the recorded value as it
// was.
TEST_P(ManageShell, WithoutAWorkingRecordedConnectionTheToolSaysSoAndDoesNotConnect) {
    const struct {
        const char* what;
        QString recorded;
    } cases[] = {
        {"never recorded", QString()},
        {"blank", QStringLiteral("   ")},
        {"wrong database", demo().brokenConnectionString()},
    };
    // The fixture's module is already connected; it is dropped so that only each case's own module
    // is tested.
    manage_.reset();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Registry::WriteRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName", c.recorded);
        ScriptedMessageService messages;
        Tdm_ManageDataModule module;
        EXPECT_FALSE(module.DataModuleCreate());
        EXPECT_FALSE(module.ManageConnec->isOpen());
        EXPECT_EQ(messages.texts(), QStringList{Tdm_ManageDataModule::kConnectFailed});
        EXPECT_EQ(Registry::ReadRegString(HKEY_CURRENT_CONFIG, kErpKey, "ServerName"), c.recorded)
            << "the tool never records a string";
    }
}

TEST_P(ManageShell, ACaptionRowIsInTheDatabaseAsSoonAsItIsPosted) {
    {
        // This editor is destroyed before the read, so the caption must be written on post, not on
        // close.
        TF_language editor;
        auto* q = editor.Query;
        q->insert();
        q->fieldByName("formname")->setValue("ftest");
        q->fieldByName("tablename")->setValue("q_m");
        q->fieldByName("fieldname")->setValue("code");
        q->fieldByName("fieldcaption")->setValue(QStringLiteral("編號"));
        q->post();
    }
    EXPECT_EQ(readBack("select fieldcaption from Sysfont where formname='ftest'").toString(),
              QStringLiteral("編號"));

    TF_language editor;
    ASSERT_TRUE(editor.Query->locate("formname", "ftest"));
    editor.Query->edit();
    editor.Query->fieldByName("SimpCap")->setValue(QStringLiteral("编号"));
    editor.Query->post();
    EXPECT_EQ(readBack("select SimpCap from Sysfont where formname='ftest'").toString(),
              QStringLiteral("编号"));
    editor.Query->deleteRecord();
    EXPECT_EQ(count("select count(*) from Sysfont where formname='ftest'"), 0);

    // A duplicate key is refused and stays on screen to be mended.
    editor.Query->first();
    // Copies the key of the first row into a new row. Post throws, and the dataset is left in Edit
    // with the typed values, so the row can be corrected and posted again.
    const QString form = editor.Query->fieldByName("formname")->asString();
    const QString table = editor.Query->fieldByName("tablename")->asString();
    const QString field = editor.Query->fieldByName("fieldname")->asString();
    editor.Query->insert();
    editor.Query->fieldByName("formname")->setValue(form);
    editor.Query->fieldByName("tablename")->setValue(table);
    editor.Query->fieldByName("fieldname")->setValue(field);
    EXPECT_ANY_THROW(editor.Query->post());
    EXPECT_EQ(editor.Query->state(), kelu::data::DataSetState::Edit);
    EXPECT_EQ(editor.Query->fieldByName("fieldname")->asString(), field);
}

// FormClick twice opens two screen-definition editors, six children in all. A No to the exit
// question keeps every window; a Yes hides the main window, and the last message carries the
// tool's prompt title.
TEST_P(ManageShell, EditorsOpenAsChildrenAndExitAsksFirst) {
    Tf_main main;
    main.FormClick();
    main.FormClick();
    main.languageClick();
    main.MenuClick();
    main.MenuGroupClick();
    main.SqlClick();
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 6) << "two screen-definition editors";
    messages().expectQuestion(false);
    main.ExitClick();
    EXPECT_EQ(main.mdiArea()->subWindowList().size(), 6);
    main.show();
    messages().expectQuestion(true);
    main.ExitClick();
    EXPECT_FALSE(main.isVisible());
    EXPECT_EQ(messages().messages().last().title, QStringLiteral("系統提示!"));
}

// Each case opens one editor into an empty MDI area and triggers its exit action. Deferred deletes
// and other posted events are run three times before checking that the subwindow list is empty
// again.
TEST_P(ManageShell, AnEditorsExitButtonFreesItsWindow) {
    Tf_main main;
    main.show();
    const struct {
        const char* what;
        std::function<void()> open;
        std::function<void(QWidget*)> exit;
    } cases[] = {
        {"screen definitions", [&] { main.FormClick(); },
         [](QWidget* w) { static_cast<Tf_form*>(w)->tbexit->trigger(); }},
        {"SQL texts", [&] { main.SqlClick(); },
         [](QWidget* w) { static_cast<TF_sqledit*>(w)->tbexit->trigger(); }},
        {"module groups", [&] { main.MenuGroupClick(); },
         [](QWidget* w) { static_cast<Tf_menuGroup*>(w)->ToolButton7->trigger(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.open();
        ASSERT_EQ(main.mdiArea()->subWindowList().size(), 1);
        c.exit(main.mdiArea()->subWindowList().first()->widget());
        for (int pass = 0; pass < 3; ++pass) {
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            QCoreApplication::processEvents();
        }
        EXPECT_TRUE(main.mdiArea()->subWindowList().isEmpty()) << "no empty window stays";
    }
}

// Instantiates the ManageShell TEST_P cases above through the project's engine macro.
KELU_INSTANTIATE_ENGINES(ManageShell);

} // namespace
