/*
 * These tests cover the design mode of the TWkscrollbox entry box over a query of the item table.
 * Design mode is entered with the admin password. Controls are dragged, inserted, deleted and
 * aligned, and the layout is saved to SysCustForm and to a cache file. The fixture builds a box
 * for form "dtest" bound to the query through source. A test calls activate and then design before
 * using the design commands. reopened builds a second box on another parent with the same form
 * name and cache file, so it reads what the first box saved, either from the file or from the
 * table. Each case runs once per engine.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/designer/ControlDragger.h"
#include "client/screens/designer/DesignColors.h"
#include "client/screens/designer/Tf_Align.h"
#include "client/screens/designer/Tf_ShowResult.h"
#include "client/screens/designer/Tf_fielddefine.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "tests/client/screens/ScreenFixture.h"
#include "tests/client/screens/designer/DesignSupport.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>

using namespace kelu::client;
using kelu::data::DataError;
using kelu::data::DataSource;
using kelu::test::answerAdminPrompt;
using kelu::test::dragTo;

namespace {

class BoxDesignerTest : public kelu::test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // Returns early when the base fixture skipped or failed, so no query is opened without a
        // database.
        if (IsSkipped() || HasFatalFailure()) return;
        host.resize(760, 400);
        box = makeBox(&host);
        query.setConnection(&db());
        source.setDataSet(&query);
        query.setCommandText("select item_code,item_name,unit,remark from item order by item_code");
        query.open();
        host.show();
    }
    // SetUp and reopened both build their box here, so the two boxes share the form name,
    // connection, data source and cache file path.
    TWkscrollbox* makeBox(QWidget* parent) {
        auto* b = new TWkscrollbox(parent);
        b->setObjectName("dbgm");
        b->setGeometry(0, 0, 760, 400);
        b->setFormname("dtest");
        b->setConnect(&db());
        b->setDatasource(&source);
        b->setFileneme(LayoutCacheFilePath("dtest"));
        return b;
    }
    // The box shrinks to its controls; the tests drop within a larger one.
    void activate() {
        box->setActive(true);
        box->resize(760, 400);
    }
    // The prompt answer must be queued before DesignClick, because the password dialog opens
    // inside that call.
    void design() {
        answerAdminPrompt(*messages_, "admin");
        box->DesignClick();
        ASSERT_TRUE(box->IsDesigning());
    }
    void insert(const QString& name, int choice) { // 0 neither, 1 Include Button, 2 OnlyButton
        // The script fills the name, picks the button option and presses BitBtn1 itself, then
        // returns Rejected. The insert therefore comes from BitBtn1Click, not from the dialog
        // result.
        messages_->expectDialog([name, choice](QDialog& dialog) {
            auto& d = dynamic_cast<Tf_fielddefine&>(dialog);
            d.etFieldName->setText(name);
            if (choice == 1) d.RbIlb->setChecked(true);
            if (choice == 2) d.RbOnb->setChecked(true);
            d.BitBtn1Click();
            return QDialog::Rejected;
        });
        box->InsertClick();
    }
    // The saved layout in a new box: from the cache file, or from the table
    // with the file removed; nullptr when nothing was loaded.
    TWkscrollbox* reopened(QWidget* parent, bool fromFile) {
        // Removing the file leaves the table as the only place to load from.
        if (!fromFile) QFile::remove(LayoutCacheFilePath("dtest"));
        TWkscrollbox* b = makeBox(parent);
        return (fromFile ? b->LoadLayoutFromFile(LayoutCacheFilePath("dtest"))
                         : b->LoadLayout(TWkscrollbox::FromTable))
                   ? b
                   : nullptr;
    }
    // dragTo takes a global top-left, so surface coordinates are mapped first.
    QPoint inBox(int x, int y) const { return box->surface()->mapToGlobal(QPoint(x, y)); }

    QWidget host;
    TWkscrollbox* box = nullptr;
    TWkADOQuery query;
    DataSource source;
};

TEST_P(BoxDesignerTest, DesignDragAndSaveShowTheMovedControlAtTheNextOpening) {
    activate();
    // Without the password nothing changes.
    answerAdminPrompt(*messages_, "wrong");
    box->DesignClick();
    EXPECT_FALSE(box->IsDesigning());
    EXPECT_EQ(box->boxColor(), kColorBtnFace);

    design();
    // In design mode the box turns silver and its labels turn teal.
    EXPECT_EQ(box->boxColor(), kColorSilver);
    EXPECT_EQ(qobject_cast<TWkLabel*>(box->findControl("Lbitem_name"))->color(), kColorTeal);

    // One edit is dragged within the box, one out of it (it floats and is
    // docked back where it stood when the layout is saved).
    QWidget* name = box->findControl("deitem_name");
    // dragTo keeps the grab offset, so the top-left lands exactly at (400,200) of the surface.
    dragTo(name, inBox(400, 200));
    EXPECT_EQ(name->pos(), QPoint(400, 200));
    QWidget* remark = box->findControl("deremark");
    const QPoint remarkPos = remark->pos();
    // The point (900,600) of host lies outside the 760x400 host, so the control is left floating.
    dragTo(remark, host.mapToGlobal(QPoint(900, 600)));
    EXPECT_TRUE(box->dragger()->isFloating(remark));

    // Save ends design mode and restores the colours. It docks the floating control back at its
    // old place, writes cttop 200 for the moved edit, writes one row for the docked one, and
    // writes the cache file.
    box->SaveClick();
    EXPECT_FALSE(box->IsDesigning());
    EXPECT_EQ(box->boxColor(), kColorBtnFace);
    EXPECT_EQ(qobject_cast<TWkLabel*>(box->findControl("Lbitem_name"))->color(), kColorBtnFace);
    EXPECT_EQ(remark->parentWidget(), box->surface());
    EXPECT_EQ(remark->pos(), remarkPos);
    EXPECT_EQ(scalar("select cttop from SysCustForm where controlname='deitem_name'"), "200");
    EXPECT_EQ(scalar("select count(*) from SysCustForm where controlname='deremark'"), "1");
    ASSERT_TRUE(QFile::exists(LayoutCacheFilePath("dtest")));

    // Not designing, SAVE stores nothing but rewrites the file from the table.
    db().execute("update SysCustForm set ctleft=300 where controlname='deitem_name'");
    box->findControl("deitem_name")->move(5, 5);
    box->SaveClick();
    for (bool fromFile : {true, false}) {
        QWidget other;
        TWkscrollbox* again = reopened(&other, fromFile);
        ASSERT_TRUE(again) << fromFile;
        EXPECT_EQ(again->findControl("deitem_name")->pos(), QPoint(300, 200)) << fromFile;
    }

    // A failed save keeps the old rows and the old file.
    box->SaveClick();
    QFile::copy(LayoutCacheFilePath("dtest"), programDir() + "/before");
    design();
    // The two label names differ only in letter case. The save throws DataError, and both the
    // table row and the cache file stay as they were.
    for (const char* clash : {"LbClash", "lbclash"})
        (new TWkLabel(box->surface()))->setObjectName(clash);
    EXPECT_THROW(box->SaveClick(), DataError);
    EXPECT_EQ(scalar("select ctleft from SysCustForm where controlname='deitem_name'"), "300");
    QFile a(LayoutCacheFilePath("dtest")), b(programDir() + "/before");
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    EXPECT_EQ(a.readAll(), b.readAll());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(BoxDesignerTest, InsertPlacesTheNewControlsAndDeleteTakesTheirCompanions) {
    activate();
    // INSERT does nothing outside design mode.
    box->InsertClick();
    design();
    insert("f0", 0);
    // h is the height of an inserted edit and is used in the expected rectangles. The label is 63
    // wide at x 0 and the edit is 110 wide at x 64, so the button sits at x 174 (64+110). The
    // button is always 17x22.
    const int h = box->findControl("def0")->height();
    ASSERT_GT(h, 0);
    struct Case {
        const char* field;
        int choice;
        QList<QPair<QString, QRect>> made;
    } cases[] = {
        {"f1",
         1,
         {{"lbf1", {0, h, 63, h}}, {"def1", {64, h, 110, h}}, {"btnf1", {174, h, 17, 22}}}},
        {"f2", 0, {{"lbf2", {0, h, 63, h}}, {"def2", {64, h, 110, h}}}},
        {"f3", 2, {{"btnf3", {0, 22, 17, 22}}}},
    };
    for (const Case& c : cases) {
        insert(c.field, c.choice);
        for (const auto& [name, rect] : c.made) {
            QWidget* w = box->findControl(name);
            ASSERT_TRUE(w) << name.toStdString();
            EXPECT_EQ(w->geometry(), rect) << name.toStdString();
        }
        // Choice 0 makes no button, and choice 2 makes no edit.
        EXPECT_EQ(box->findControl(QString("btn") + c.field) != nullptr, c.choice != 0);
        EXPECT_EQ(box->findControl(QString("de") + c.field) != nullptr, c.choice != 2);
    }
    auto* edit = qobject_cast<TWkdbedit*>(box->findControl("def1"));
    auto* button = qobject_cast<TWkbitBtn*>(box->findControl("btnf1"));
    // A new edit starts in cream, and a new button's font starts in red. These are marker colours
    // until the first drag.
    EXPECT_EQ(edit->color(), kColorCream);
    EXPECT_EQ(button->fontColor(), kColorRed);

    // Names that cannot be control names, or are taken, make nothing.
    const int before = box->controls().size();
    // " f4" has a leading space and "a-b" a hyphen. "f1" is already taken, and so is "F2", despite
    // the different case. Each of the four shows one message containing 控件 and adds no control.
    for (const char* bad : {" f4", "a-b", "f1", "F2"})
        insert(bad, 1);
    EXPECT_EQ(box->controls().size(), before);
    EXPECT_EQ(messages_->texts().filter("控件").size(), 4);

    // An inserted control is selected by its first drag, which also ends its marker colour.
    kelu::test::rightPress(edit);
    EXPECT_NE(box->selectedControl(), edit);
    dragTo(edit, inBox(300, 150));
    EXPECT_EQ(box->selectedControl(), edit);
    EXPECT_EQ(edit->color(), kColorWindow);
    // Deleting the edit also removes its label and button.
    box->DeleteClick();
    EXPECT_EQ(box->findControl("lbf1"), nullptr);
    EXPECT_EQ(box->findControl("btnf1"), nullptr);
    EXPECT_EQ(box->findControl("def1"), nullptr);

    // Deleting a label of the default layout takes its edit ("Lb" counts as "lb").
    kelu::test::rightPress(box->findControl("Lbunit"));
    box->DeleteClick();
    EXPECT_EQ(box->findControl("deunit"), nullptr);
    EXPECT_EQ(box->findControl("Lbunit"), nullptr);
    EXPECT_TRUE(box->findControl("deremark"));

    // Align sets the bounds and, for an edit, colours and password character.
    kelu::test::rightPress(box->findControl("deremark"));
    // The Align script sets the bounds and the sample colours. For the password text "#x", only
    // its first character '#' ends up in the edit.
    messages_->expectDialog([](QDialog& dialog) {
        auto& d = dynamic_cast<Tf_Align&>(dialog);
        d.speleft->setValue(11);
        d.speTop->setValue(12);
        d.spwidth->setValue(130);
        d.speheig->setValue(30);
        d.etPWC->setText("#x");
        d.setSample(kColorTeal, kColorRed);
        return QDialog::Accepted;
    });
    box->AlignClick();
    auto* remark = qobject_cast<TWkdbedit*>(box->findControl("deremark"));
    EXPECT_EQ(remark->geometry(), QRect(11, 12, 130, 30));
    EXPECT_EQ(remark->passwordChar(), '#');
    EXPECT_EQ(remark->color(), kColorTeal);

    // INPUTSYSVALUE rebuilds the default layout; RESET after a load reads the table.
    box->InputSysValueClick();
    EXPECT_TRUE(box->findControl("deunit"));
    // Nothing has been saved for "dtest" in this case, so loading from the table fails. Reset then
    // reads the empty table and leaves no controls.
    EXPECT_FALSE(box->LoadLayout(TWkscrollbox::FromTable));
    box->ResetClick();
    EXPECT_TRUE(box->controls().isEmpty());
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(BoxDesignerTest, AlignGivesALabelTheChosenColoursKeptBySaving) {
    activate();
    design();
    auto* label = qobject_cast<TWkLabel*>(box->findControl("Lbitem_name"));
    const QFont before = label->font();
    QFont big = before;
    big.setPointSize(20);
    kelu::test::rightPress(label);
    // QColor(0x11,0x22,0x33) is expected back as TColor 0x332211, with the red byte low and the
    // blue byte high. Pure blue (0,0,255) becomes 0xFF0000.
    kelu::test::answerAlign(*messages_, QColor(0x11, 0x22, 0x33), QColor(0, 0, 255), big);
    box->AlignClick();
    EXPECT_EQ(label->color(), TColor(0x332211));
    EXPECT_EQ(label->fontColor(), TColor(0xFF0000));
    EXPECT_EQ(label->font(), before); // the entry box takes only the colours
    box->SaveClick();
    // The colours must come back through both the file and the table.
    for (bool fromFile : {true, false}) {
        QWidget other;
        TWkscrollbox* again = reopened(&other, fromFile);
        ASSERT_TRUE(again) << fromFile;
        auto* shown = qobject_cast<TWkLabel*>(again->findControl("Lbitem_name"));
        ASSERT_TRUE(shown);
        EXPECT_EQ(shown->color(), TColor(0x332211)) << fromFile;
        EXPECT_EQ(shown->fontColor(), TColor(0xFF0000)) << fromFile;
    }
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(BoxDesignerTest, LongFieldNamesSharingTheirStartKeepTheirControlsAndButtons) {
    query.close();
    // The aliases make three field names share the 21-letter start "customer_address_line". With
    // prefixes the names reach 24 or 25 characters, but the saved names are at most 20. The
    // distinct-name count shows that the cut names stay unique.
    query.setCommandText("select item_code, item_name as customer_address_line1, "
                         "remark as customer_address_line2, createdate as delivery_confirmed_date "
                         "from item order by item_code");
    query.open();
    // A "field=sql" entry gives customer_address_line1 a lookup.
    const QStringList lookups{"customer_address_line1=select item_code from item"};
    box->SetLookupSqls(&lookups);
    activate();
    design();
    box->SaveClick();
    ASSERT_FALSE(box->IsDesigning());
    EXPECT_EQ(scalar("select count(distinct lower(controlname)) from SysCustForm "
                     "where formname='dtest'"),
              QString::number(box->controls().size()));
    EXPECT_EQ(scalar("select max(length(controlname)) from SysCustForm where formname='dtest'"),
              "20");

    // A layout written before: its cut names are unique and lead to their fields too.
    db().execute("delete from SysCustForm where controlname like '%~%'");

    const QStringList names{"Lbcustomer_address_line1",   "decustomer_address_line1",
                            "btncustomer_address_line1",  "Lbdelivery_confirmed_date",
                            "btndelivery_confirmed_date", "dedelivery_confirmed_date"};
    for (bool fromFile : {true, false}) {
        QWidget other;
        other.resize(760, 400);
        TWkscrollbox* again = reopened(&other, fromFile);
        ASSERT_TRUE(again) << fromFile;
        again->SetLookupSqls(&lookups);
        other.show();
        for (const QString& name : names)
            EXPECT_TRUE(again->findControl(name)) << name.toStdString() << fromFile;
        // The file still has the second field of the shared start.
        for (const char* second : {"Lbcustomer_address_line2", "decustomer_address_line2"})
            EXPECT_EQ(again->findControl(second) != nullptr, fromFile) << second << fromFile;

        // The "..." button and F9 open the lookup, the date button the picker.
        int browsers = 0, pickers = 0;
        // Dialogs are counted by type. The lookup button and F9 each open TF_sql, and the date
        // button opens TF_date, so three are queued before the clicks.
        auto count = [&](QDialog& d) {
            if (dynamic_cast<TF_sql*>(&d)) ++browsers;
            if (dynamic_cast<TF_date*>(&d)) ++pickers;
            return QDialog::Rejected;
        };
        auto* lookup = qobject_cast<TWkbitBtn*>(again->findControl("btncustomer_address_line1"));
        auto* date = qobject_cast<TWkbitBtn*>(again->findControl("btndelivery_confirmed_date"));
        QWidget* edit = again->findControl("decustomer_address_line1");
        ASSERT_TRUE(lookup && date && edit) << fromFile;
        for (int i = 0; i < 3; ++i)
            messages_->expectDialog(count);
        lookup->click();
        date->click();
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_F9);
        EXPECT_EQ(browsers, 2) << fromFile;
        EXPECT_EQ(pickers, 1) << fromFile;
        EXPECT_EQ(messages_->pending(), 0) << fromFile;
    }
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(BoxDesignerTest, ShowResultStoresTheRowsAndListsThemWithoutTouchingTheFile) {
    activate();
    design();
    messages_->expectDialog([](QDialog& dialog) {
        auto& d = dynamic_cast<Tf_ShowResult&>(dialog);
        // The grid lists the 8 saved rows for "dtest", with FormName hidden.
        EXPECT_EQ(d.Q_showresult->recordCount(), 8);
        EXPECT_FALSE(d.Q_showresult->findField("FormName")->visible());
        // An edit made in the grid goes to the table at once.
        EXPECT_TRUE(d.Q_showresult->locate("controlname", QString("deunit")));
        d.Q_showresult->edit();
        d.Q_showresult->fieldByName("ctleft")->setValue(333);
        // The post action writes the edited ctleft to the table at once. ShowResultClick then
        // leaves design mode and writes no cache file.
        d.findChild<QAction*>("nbPost")->trigger();
        return QDialog::Rejected;
    });
    box->ShowResultClick();
    EXPECT_FALSE(box->IsDesigning());
    EXPECT_FALSE(QFile::exists(LayoutCacheFilePath("dtest")));
    EXPECT_EQ(scalar("select count(*) from SysCustForm where formname='dtest'"), "8");
    EXPECT_EQ(scalar("select ctleft from SysCustForm where controlname='deunit'"), "333");
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

} // namespace

// Runs every BoxDesignerTest case once for each engine.
KELU_INSTANTIATE_ENGINES(BoxDesignerTest);
