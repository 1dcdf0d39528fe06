/*
 * Tests the menu administration screens against the fixture's demo database: the shortcut number
 * codec, the child-item and top-level item editors, the tree-and-grid menu browser and the
 * module-group editor. Each test drives an editor's query, combos and click handlers directly and
 * scripts any dialog they open through messages(). Results are checked with readBack or count on a
 * connection of their own, so a value counts only once it is in the database. SecondAdministrator
 * adds a further connection that changes rows while an editor is open. Both fixtures are
 * parameterized and instantiated at the end of the file.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "manage/menu/ShortCutValue.h"
#include "manage/menu/TF_menuBrow.h"
#include "manage/menu/TF_menuedit.h"
#include "manage/menu/Tf_menuGroup.h"
#include "manage/menu/Tf_menuitem.h"
#include "manage/menu/Tf_menuitems.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/gui/Colors.h"
#include "tests/manage/ManageFixture.h"

#include <QComboBox>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QTest>
#include <QTreeWidget>

using namespace kelu::manage;
using kelu::data::DataSet;

namespace {

// Each case encodes a modifier and key with ShortCutValue. Ctrl alone gives 16384 (0x4000) and
// Ctrl+Alt gives 49152, and the key's character code is added to that. So Ctrl+S is 16384 + 83 =
// 16467 and Ctrl+Alt+S is 49152 + 83 = 49235.
TEST(ShortCutValue, StoredNumbersBothWays) {
    const struct {
        const char* modifier;
        const char* key;
        int stored;
    } cases[] = {
        {"Ctrl", "S", 16467},
        {"Ctrl+Alt", "S", 49235},
        {"", "S", 0},
        {"Ctrl", "SA", 16467},
        {"Ctrl", "s", 16467},
        {"Ctrl", "", 16384},
        {"Ctrl+Alt", "I", 49225},
        {"Ctrl", "Z", 16474},
        {"Ctrl", "1", 16433},
        {"Ctrl+Alt", "9", 49209},
        // Keys the number cannot hold: a full-width letter (Ctrl+Alt+Shift+3
        // if stored), a Chinese character, one that names another key.
        {"Ctrl", "ｓ", -1},
        {"Ctrl+Alt", "中", -1},
        {"Ctrl", "-", -1},
        {"Ctrl", "é", -1},
        {"", "中", 0},
    };
    // Only the first character of the key counts ("SA" stores like "S"), and lower case stores as
    // upper case. An empty modifier stores 0 whatever the key, and -1 marks a key the number
    // cannot hold.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.modifier) + "+" + c.key);
        EXPECT_EQ(ShortCutValue(QString::fromUtf8(c.modifier), QString::fromUtf8(c.key)), c.stored);
    }
    // ShortCutParts goes the other way and returns false for a number the combos cannot show, such
    // as Shift+S or Ctrl+F1. A stored 0 comes back as no modifier and the key A.
    const struct {
        int stored;
        bool shown;
        const char* modifier;
        const char* key;
    } back[] = {
        {16467, true, "Ctrl", "S"},     {49235, true, "Ctrl+Alt", "S"},  {0, true, "", "A"},
        {0x2000 | 'S', false, "", "A"}, {0x4000 | 0x70, false, "", "A"}, // Shift+S, Ctrl+F1
    };
    for (const auto& c : back) {
        SCOPED_TRACE(c.stored);
        QString modifier, key;
        EXPECT_EQ(ShortCutParts(c.stored, &modifier, &key), c.shown);
        // On false the out strings are not checked, so nothing is promised about them.
        if (c.shown) {
            EXPECT_EQ(modifier, QString::fromUtf8(c.modifier));
            EXPECT_EQ(key, QString::fromUtf8(c.key));
        }
    }
}

using MenuEditors = kelu::test::ManageTest;

// Posts a new child item of parent through the child-item editor.
void addChild(Tf_menuitem& editor, const QString& name, const QString& modifier,
              const QString& key) {
    // Fills name, caption (the name plus !) and height, picks the modifier by finding its text in
    // cbbPri, types the key into cbbLast, then posts. The tests read the stored ShortCut back, so
    // it is the combos that decide that number.
    DataSet* q = editor.query;
    q->insert();
    q->fieldByName("name")->setValue(name);
    q->fieldByName("caption")->setValue(name + "!");
    q->fieldByName("height")->setValue(99);
    editor.cbbPri->setCurrentIndex(editor.cbbPri->findText(modifier));
    editor.cbbLast->setCurrentText(key);
    q->post();
}

TEST_P(MenuEditors, AChildItemGetsItsScreenNameAndShortcutAndACaptionEditKeepsIt) {
    Tf_menuitem editor;
    // SetParentName comes before FormShow. New rows take the parent as their prname, as the check
    // on sales shows below.
    editor.SetParentName("mnuBase");
    editor.FormShow();
    // The combos show the current item's stored shortcut (item: Ctrl+Alt+I).
    EXPECT_EQ(editor.cbbPri->currentText(), "Ctrl+Alt");
    addChild(editor, "sales", "Ctrl", "S");
    addChild(editor, "sales2", "Ctrl+Alt", "S");
    addChild(editor, "sales3", "", "S");
    // Reads the stored number on another connection, so it proves the row was written to the
    // database and not only posted into the dataset.
    const auto stored = [this](const char* name) {
        return readBack("select ShortCut from Sysmenu where name=:n", {{"n", name}}).toInt();
    };
    EXPECT_EQ(stored("sales"), 16467);
    EXPECT_EQ(stored("sales2"), 49235);
    EXPECT_EQ(stored("sales3"), 0);
    // A key the number cannot hold is refused with a message; nothing is stored.
    EXPECT_THROW(addChild(editor, "wide", "Ctrl", QStringLiteral("ｓ")), kelu::data::DataError);
    EXPECT_EQ(editor.query->state(), kelu::data::DataSetState::Insert);
    EXPECT_EQ(count("select count(*) from Sysmenu where name='wide'"), 0);
    editor.query->cancel();
    // The screen name is the item name with f in front, so sales gives fsales; prname is the
    // parent set above.
    EXPECT_EQ(readBack("select formname from Sysmenu where name='sales'").toString(), "fsales");
    EXPECT_EQ(readBack("select prname from Sysmenu where name='sales'").toString(), "mnuBase");

    // item is stored with Ctrl+Alt+I; only its caption changes.
    ASSERT_TRUE(editor.query->locate("name", "item"));
    EXPECT_EQ(editor.cbbPri->currentText(), "Ctrl+Alt");
    EXPECT_EQ(editor.cbbLast->currentText(), "I");
    editor.query->edit();
    editor.query->fieldByName("caption")->setValue(QStringLiteral("物料"));
    editor.query->post();
    EXPECT_EQ(stored("item"), 49225);
    EXPECT_EQ(readBack("select caption from Sysmenu where name='item'").toString(),
              QStringLiteral("物料"));

    // OK keeps an item typed but not posted yet.
    editor.query->insert();
    editor.query->fieldByName("name")->setValue("typed");
    editor.BitBtn1Click();
    EXPECT_EQ(editor.result(), QDialog::Accepted);
    EXPECT_EQ(readBack("select formname from Sysmenu where name='typed'").toString(), "ftyped");
}

TEST_P(MenuEditors, TheShortcutCombosShowTheCurrentRowsShortcut) {
    // Writes one shortcut the combos cannot show (Ctrl+F1, 0x4070) and one they can (Ctrl+7)
    // before the editor loads its rows.
    db().execute("update Sysmenu set ShortCut=:v where name='customer'", {{"v", 0x4000 | 0x70}});
    db().execute("update Sysmenu set ShortCut=:v where name='supplier'", {{"v", 0x4000 | '7'}});
    Tf_menuitem editor;
    editor.SetParentName("mnuBase");
    editor.FormShow();
    const struct {
        const char* row;
        const char* modifier;
        const char* key;
    } cases[] = {
        {"item", "Ctrl+Alt", "I"}, {"itemimg", "", "A"},      {"customer", "", ""},
        {"supplier", "Ctrl", "7"}, {"item", "Ctrl+Alt", "I"},
    };
    // Moving to each row reloads both combos, and customer's Ctrl+F1 shows as two empty combos.
    // Returning to item at the end checks that the combos are filled again after that empty
    // display.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.row);
        ASSERT_TRUE(editor.query->locate("name", c.row));
        EXPECT_EQ(editor.cbbPri->currentText(), c.modifier);
        EXPECT_EQ(editor.cbbLast->currentText(), c.key);
    }
    // A new row starts without one; cancelling it shows the current row's again.
    editor.query->insert();
    EXPECT_EQ(editor.cbbPri->currentText(), "");
    editor.query->cancel();
    EXPECT_EQ(editor.cbbPri->currentText(), "Ctrl+Alt");
    // A stored shortcut the combos cannot show survives an edit of the caption.
    ASSERT_TRUE(editor.query->locate("name", "customer"));
    editor.query->edit();
    editor.query->fieldByName("caption")->setValue("c");
    editor.query->post();
    // The combos showed nothing for customer, so writing their value back would lose Ctrl+F1. The
    // stored 0x4070 must come back unchanged after a caption edit.
    EXPECT_EQ(readBack("select ShortCut from Sysmenu where name='customer'").toInt(), 0x4070);
}

// A second expand must not add the children again, so the count stays at 7. The grid follows the
// current tree node: it lists a node's children or, for a leaf, the leaf's own row.
TEST_P(MenuEditors, TheTreeLoadsChildrenOnceAndTheGridShowsChildRowsOrTheLeafsOwnRow) {
    TF_menuedit editor;
    QTreeWidget* tree = editor.TreeView;
    ASSERT_EQ(tree->topLevelItemCount(), 5);
    QTreeWidgetItem* base = tree->topLevelItem(0);
    EXPECT_EQ(base->text(0), QStringLiteral("基本資料"));
    tree->expandItem(base);
    tree->collapseItem(base);
    tree->expandItem(base);
    EXPECT_EQ(base->childCount(), 7);

    tree->setCurrentItem(base);
    EXPECT_EQ(editor.Q_brow->recordCount(), 7) << "the node's children";
    // The columns stand in their order, ShortCut after the order column.
    const QStringList titles = {QStringLiteral("菜單名稱"),        QStringLiteral("菜單標題(繁)"),
                                QStringLiteral("菜單標題(簡)"),    QStringLiteral("排序碼"),
                                QStringLiteral("快捷鍵"),          QStringLiteral("對應窗體名稱"),
                                QStringLiteral("是否包含下級菜單")};
    // Headers are read by visual position: logicalIndex(i) maps the i-th shown column back to its
    // model column, so a moved column would change the list.
    QStringList shown;
    for (int i = 0; i < editor.Wkdbgrid1->model()->columnCount(); ++i)
        shown << editor.Wkdbgrid1->model()
                     ->headerData(editor.Wkdbgrid1->horizontalHeader()->logicalIndex(i),
                                  Qt::Horizontal)
                     .toString();
    EXPECT_EQ(shown, titles);
    tree->setCurrentItem(base->child(0));
    ASSERT_EQ(editor.Q_brow->recordCount(), 1);
    EXPECT_EQ(editor.Q_brow->fieldByName("name")->asString().trimmed(), "item");
    EXPECT_FALSE(editor.Q_brow->controlsDisabled());

    // A child added in the child-item editor shows after collapsing and expanding.
    tree->setCurrentItem(base);
    // InsertitemClick opens the child-item editor as a dialog, and the script adds unit with
    // Ctrl+U and accepts. The grid then shows 8 rows, but the tree shows 8 children only after a
    // collapse and expand.
    messages().expectDialog([](QDialog& dialog) {
        auto& items = dynamic_cast<Tf_menuitem&>(dialog);
        addChild(items, "unit", "Ctrl", "U");
        return int(QDialog::Accepted);
    });
    editor.InsertitemClick();
    EXPECT_EQ(editor.Q_brow->recordCount(), 8);
    tree->collapseItem(base);
    tree->expandItem(base);
    EXPECT_EQ(base->childCount(), 8);

    // A broken list never leaves the grid held back.
    db().execute("drop table Sysmenu");
    tree->setCurrentItem(base->child(1));
    EXPECT_FALSE(editor.Q_brow->controlsDisabled());
}

TEST_P(MenuEditors, TheTopLevelEditorRebuildsTheTree) {
    TF_menuedit editor;
    // The script posts a new top-level item in Tf_menuitems and accepts. The tree is rebuilt with
    // it as the sixth top-level node, stored with a null prname and a tag above 53.
    messages().expectDialog([](QDialog& dialog) {
        auto& items = dynamic_cast<Tf_menuitems&>(dialog);
        DataSet* q = items.query;
        q->insert();
        q->fieldByName("name")->setValue("mnuExtra");
        q->fieldByName("caption")->setValue(QStringLiteral("其他"));
        q->fieldByName("height")->setValue(9);
        q->post();
        return int(QDialog::Accepted);
    });
    editor.menuitemsClick();
    ASSERT_EQ(editor.TreeView->topLevelItemCount(), 6);
    EXPECT_EQ(editor.TreeView->topLevelItem(5)->text(0), QStringLiteral("其他"));
    EXPECT_TRUE(readBack("select prname from Sysmenu where name='mnuExtra'").isNull());
    EXPECT_GT(readBack("select tag from Sysmenu where name='mnuExtra'").toInt(), 53);

    // Removes every top-level row (null or empty prname). The tree is rebuilt even when the dialog
    // is rejected, leaving no top-level items.
    db().execute("delete from Sysmenu where coalesce(prname,'')=''");
    messages().expectDialogResult(QDialog::Rejected);
    editor.menuitemsClick();
    EXPECT_EQ(editor.TreeView->topLevelItemCount(), 0);
}

// purch has two items and empty has none. ToolButton6Click must delete the module's SysModName
// rows and its SysMenuGroup row but no other module's items, so the total drops by exactly the
// module's item count.
TEST_P(MenuEditors, DeletingAModuleRemovesItsItemsAndItselfTogether) {
    const struct {
        const char* mode;
        int items;
    } cases[] = {{"purch", 2}, {"empty", 0}};
    db().execute("insert into SysMenuGroup (Mode, GroupName, ord) values ('empty', 'e', 9)");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        Tf_menuGroup editor;
        ASSERT_TRUE(editor.Q_m->locate("Mode", c.mode));
        EXPECT_EQ(editor.q_d->recordCount(), c.items);
        const int others = count("select count(*) from SysModName");
        editor.ToolButton6Click();
        EXPECT_EQ(count("select count(*) from SysModName where mode=:m", {{"m", c.mode}}), 0);
        EXPECT_EQ(count("select count(*) from SysModName"), others - c.items);
        EXPECT_EQ(count("select count(*) from SysMenuGroup where Mode=:m", {{"m", c.mode}}), 0);
    }
}

// A second administrator working on the same database meanwhile.
class SecondAdministrator : public kelu::test::ManageTest {
protected:
    // other_ is opened only after the base SetUp has succeeded, with the demo's connection string,
    // so its changes come from a separate session.
    void SetUp() override {
        ManageTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other_.open(demo().connectionString());
    }
    kelu::data::Connection other_;
};

TEST_P(SecondAdministrator, DeletingAModuleTakesTheItemsAddedMeanwhile) {
    Tf_menuGroup editor;
    ASSERT_TRUE(editor.Q_m->locate("Mode", "purch"));
    ASSERT_EQ(editor.q_d->recordCount(), 2);
    // The editor listed two purch items; this third one is added behind its back. The delete must
    // remove it too, not only the rows the editor read.
    other_.execute("insert into SysModName (mode, menuname, line, MenuTag) "
                   "select 'purch', name, 9, tag from Sysmenu where name='mnuStock'");
    const int others = count("select count(*) from SysModName where mode<>'purch'");

    editor.ToolButton6Click();
    EXPECT_EQ(count("select count(*) from SysModName where mode='purch'"), 0)
        << "no item stays under a module that is gone";
    EXPECT_EQ(count("select count(*) from SysModName where mode<>'purch'"), others);
    EXPECT_EQ(count("select count(*) from SysMenuGroup where Mode='purch'"), 0);
}

// ToolButton9Click enters edit mode and an item is appended; in one case it is posted, in the
// other it is still being typed. The other connection then deletes the module and its items before
// ToolButton10Click saves.
TEST_P(SecondAdministrator, ItemsForAModuleDeletedMeanwhileAreRefused) {
    const struct {
        const char* name;
        bool left; // the item's row was left before the save
    } cases[] = {{"row left", true}, {"row still being typed", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString mode = c.left ? "sales" : "purch";
        Tf_menuGroup editor;
        ASSERT_TRUE(editor.Q_m->locate("Mode", mode));
        editor.ToolButton9Click();
        editor.q_d->append();
        editor.q_d->fieldByName("menuname")->setValue("mnuBase");
        editor.q_d->fieldByName("line")->setValue(1);
        if (c.left) editor.q_d->post();
        other_.execute("delete from SysModName where mode=:m", {{"m", mode}});
        other_.execute("delete from SysMenuGroup where Mode=:m", {{"m", mode}});

        // Only messages shown by the save are compared, so earlier ones do not matter. Exactly one
        // must name the module, nothing may be stored under it, and the editor stays in edit mode.
        const qsizetype told = messages().texts().size();
        editor.ToolButton10Click();
        EXPECT_EQ(messages().texts().mid(told),
                  QStringList{QStringLiteral("模組 %1 已被其他使用者刪除,菜單沒有保存:"
                                             "請關閉本畫面重新開啟,再把菜單加到現有的模組......")
                                  .arg(mode)});
        EXPECT_EQ(count("select count(*) from SysModName where mode=:m", {{"m", mode}}), 0)
            << "no item under a module that is gone";
        EXPECT_TRUE(editor.editable());
    }
}

KELU_INSTANTIATE_ENGINES(SecondAdministrator);

TEST_P(MenuEditors, ModuleSaveWritesNewItemsWithTheirModeOrNothing) {
    Tf_menuGroup editor;
    ASSERT_TRUE(editor.Q_m->locate("Mode", "sales"));
    editor.ToolButton9Click();
    EXPECT_TRUE(editor.editable());

    // Three picks: the first replaces the current item, the others add rows.
    messages().expectDialog([](QDialog& dialog) {
        // Selects the grid rows whose query name is one of the three picks; recNo() is 1-based, so
        // recNo() - 1 is the model row.
        auto& p = dynamic_cast<TF_menuBrow&>(dialog);
        auto* model = p.Wkdbgrid->model();
        for (p.Query->first(); !p.Query->eof(); p.Query->next()) {
            const QString name = p.Query->fieldByName("name")->asString().trimmed();
            if (QStringList{"mnuBase", "mnuPurch", "stkproc"}.contains(name))
                p.Wkdbgrid->selectionModel()->select(model->index(p.Query->recNo() - 1, 0),
                                                     QItemSelectionModel::Select |
                                                         QItemSelectionModel::Rows);
        }
        return int(QDialog::Accepted);
    });
    // The edit button on the first item opens the picker. The first pick replaces mnuSales in that
    // row and the two others are appended, so 2 items become 4.
    editor.q_d->first();
    editor.WkdbgriddEditButtonClick();
    editor.q_d->post();
    EXPECT_EQ(editor.q_d->recordCount(), 4) << "two items, the first replaced, two added";
    // Nothing picked: nothing changes.
    messages().expectDialogResult(QDialog::Accepted);
    editor.WkdbgriddEditButtonClick();
    EXPECT_EQ(editor.q_d->recordCount(), 4);

    // Saving ends edit mode. The join on MenuTag proves that every saved item carries the tag of
    // its Sysmenu row.
    editor.ToolButton10Click();
    EXPECT_FALSE(editor.editable());
    EXPECT_EQ(count("select count(*) from SysModName where mode='sales'"), 4);
    EXPECT_EQ(count("select count(*) from SysModName where mode='sales' and menuname='mnuSales'"),
              0);
    EXPECT_EQ(count("select count(*) from SysModName s join Sysmenu m on s.MenuTag=m.tag "
                    "where s.mode='sales'"),
              4)
        << "the client finds the items by tag";

    // A typed item gets the module's mode; a save that fails writes nothing.
    editor.ToolButton5Click();
    // ToolButton5Click started a new module, and the existing mode base makes its save fail on the
    // key. The typed item still takes mode base from the module.
    editor.Q_m->fieldByName("Mode")->setValue("base"); // a duplicate key
    editor.WkdbgriddEnter();
    editor.q_d->append();
    editor.q_d->fieldByName("menuname")->setValue("mnuStock");
    editor.q_d->fieldByName("line")->setValue(7);
    editor.q_d->post();
    EXPECT_EQ(editor.q_d->fieldByName("mode")->asString().trimmed(), "base");
    // The failing save throws, keeps edit mode, and writes neither the item nor a fifth
    // SysMenuGroup row, so module and items are saved together or not at all.
    EXPECT_ANY_THROW(editor.ToolButton10Click());
    EXPECT_TRUE(editor.editable());
    EXPECT_EQ(count("select count(*) from SysModName where menuname='mnuStock' and mode='base'"),
              0);
    EXPECT_EQ(count("select count(*) from SysMenuGroup"), 4);
}

TEST_P(MenuEditors, ANewModuleStartsWithoutItemsAndTakesItemsByTheInsertKeyOrBelowTheLast) {
    Tf_menuGroup editor;
    ASSERT_TRUE(editor.Q_m->locate("Mode", "sales"));
    ASSERT_GT(editor.q_d->recordCount(), 0);
    // In browse mode the Insert key adds no row; the caption columns are coloured sky blue.
    QTest::keyClick(editor.Wkdbgridd, Qt::Key_Insert); // read-only: nothing
    EXPECT_EQ(editor.q_d->state(), kelu::data::DataSetState::Browse);

    for (const char* caption : {"caption", "simpcap"})
        EXPECT_EQ(kelu::client::ColumnColor(editor.Wkdbgridd, caption), kelu::clSkyBlue) << caption;
    editor.ToolButton5Click();
    // A new module must show an empty item list, not the sales items still loaded.
    EXPECT_EQ(editor.q_d->recordCount(), 0) << "not the previous module's items";
    editor.Q_m->fieldByName("Mode")->setValue("newmod");
    editor.Q_m->fieldByName("GroupName")->setValue(QStringLiteral("新模組"));
    // WkdbgriddEnter starts the item grid for the new module. Each key below must leave q_d in
    // Insert so typeItem can fill it.
    editor.WkdbgriddEnter();
    const auto typeItem = [&](const char* menu, int line) {
        ASSERT_EQ(editor.q_d->state(), kelu::data::DataSetState::Insert);
        editor.q_d->fieldByName("menuname")->setValue(menu);
        editor.q_d->fieldByName("line")->setValue(line);
    };
    // Down on an empty list starts the first row, Down on the last row appends another, and Insert
    // adds one more. The save then writes one group and three items, each with a menutag.
    QTest::keyClick(editor.Wkdbgridd, Qt::Key_Down); // an empty list: the first row
    typeItem("mnuBase", 1);
    QTest::keyClick(editor.Wkdbgridd, Qt::Key_Down);
    typeItem("mnuPurch", 2);
    QTest::keyClick(editor.Wkdbgridd, Qt::Key_Insert);
    typeItem("mnuHelp", 3);
    editor.ToolButton10Click();
    EXPECT_EQ(count("select count(*) from SysMenuGroup where Mode='newmod'"), 1);
    EXPECT_EQ(count("select count(*) from SysModName where mode='newmod' and menutag is not null"),
              3);
}

// Instantiates the MenuEditors TEST_P cases above through the project's engine macro.
KELU_INSTANTIATE_ENGINES(MenuEditors);

} // namespace
