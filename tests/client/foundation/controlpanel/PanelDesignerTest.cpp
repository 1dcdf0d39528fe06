/*
 * Drives the panel designer dialog TF_PicDes against a Tpic panel whose buttons are stored in
 * SysConBtn per user and panel index. Each test opens a designer on the clerk's purchase panel,
 * changes buttons through the calls the dialog's widgets use, saves, and compares the rows
 * storedRows reports for each user. The calls run in a set order: Image1DragDrop makes a button
 * LastDragged and loads its place into the spin edits, BitBtn1Click applies the edits to it,
 * BitBtn3Click writes the panel, and BitBtn2Click ends designing. A new Tpic loading the same
 * index stands for the next start.
 */
#include "platform/data/DataError.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/client/foundation/controlpanel/ControlPanelFixture.h"

#include <QFileDialog>
#include <QImage>
#include <QLineEdit>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTreeWidget>

using namespace kelu::client;
using kelu::ScriptedMessageService;

namespace {

// Each test starts from three rows on index 3: two clerk buttons, one enabled and one not, and an
// admin button that a save of the clerk's panel must leave as it is. Rectangles are left, top,
// width and height, in the order the stored rows show them.
class PanelDesigner : public kelu::test::ControlPanelTest {
protected:
    // The clerk's purchase panel (index 3): one button he may use, one he may not.
    void SetUp() override {
        ControlPanelTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Clears index 3 for every user, so only the rows added below exist when the panel loads.
        db().execute("delete from SysConBtn where CurIndex=3");
        addButton("clerk", 3, "po", "採購訂單", "采购订单", {40, 40, 140, 60}, "True");
        addButton("clerk", 3, "poop", "採購審核", "采购审核", {210, 40, 140, 60}, "False");
        addButton("admin", 3, "po", "採購", "采购", {5, 5, 100, 40}, "True");
        openUser("clerk");
        // The mode chooses the module whose menu fills the designer's tree; the tests expect the
        // purchase module as its first node.
        main().SetMode("purch");
        // Loads only the opened user's rows, so the admin button never appears on this panel.
        panel().LoadPanelButtons(3);
    }
    TF_PicDes* openDesigner(int index) {
        // The designer is a child of the panel, so deleting the panel also deletes it.
        auto* designer = new TF_PicDes(panel());
        // The index given here is the one the designer saves to, even after the panel loads
        // another index.
        designer->OpenPanel(index);
        designer->show();
        return designer;
    }
    static QStringList texts(const QList<QTreeWidgetItem*>& nodes) {
        QStringList shown;
        for (const QTreeWidgetItem* n : nodes)
            shown.append(n->text(0));
        return shown;
    }
    static QTreeWidgetItem* node(TF_PicDes& designer, const QString& text) {
        const auto found =
            designer.TreeView->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        return found.isEmpty() ? nullptr : found.first();
    }
};

} // namespace

TEST_P(PanelDesigner, ASavedArrangementComesBackAtTheNextStart) {
    TF_PicDes* designer = openDesigner(3);
    // While designing, every button is enabled and dragged automatically, the one the clerk may
    // not use included.
    for (TWkColorButton* b : panel().Buttons()) {
        EXPECT_TRUE(b->isEnabled()) << "every button can be moved while designing";
        EXPECT_TRUE(Tpic::DragAutomatic(b));
    }

    // The menu items of the current module; children drop their code.
    QTreeWidget& tree = *designer->TreeView;
    EXPECT_EQ(texts({tree.topLevelItem(0), tree.topLevelItem(1)}),
              (QStringList{QStringLiteral("採購管理"), QStringLiteral("說明")}));
    // Changing the caption before the node is expanded shows that children are read on expanding:
    // the expected text is the new caption without its leading code word.
    db().execute("update Sysmenu set caption='P02 採購訂單審核' where name='poop'");
    tree.expandItem(tree.topLevelItem(0));
    QTreeWidgetItem* purchase = tree.topLevelItem(0);
    ASSERT_EQ(purchase->childCount(), 2);
    EXPECT_EQ(texts({purchase->child(0), purchase->child(1)}),
              (QStringList{QStringLiteral("採購訂單"), QStringLiteral("採購訂單審核")}));
    // NodeData carries the clerk's right to each item, which becomes the enabled flag of a button
    // dropped from that node.
    EXPECT_TRUE(TF_PicDes::NodeData(purchase->child(0)).enabled);
    EXPECT_FALSE(TF_PicDes::NodeData(purchase->child(1)).enabled) << "the clerk may not approve";

    // Move po and give it a new caption and size.
    designer->Edit1->setText(QStringLiteral("採購單"));
    // The drop makes po LastDragged and fills the spin edits from its new left, 300, and its old
    // height, 60.
    panel().Image1DragDrop(panel().FindButton("po"), {300, 200});
    EXPECT_EQ(panel().LastDragged, panel().FindButton("po"));
    EXPECT_EQ(designer->SpinEditlef->value(), 300);
    EXPECT_EQ(designer->SpinEdithei->value(), 60);
    designer->SpinEditwid->setValue(150);
    designer->SpinEdithei->setValue(70);
    // Applies the typed caption and the new size to po; captions set in the designer come back
    // from storedRows with a trailing slash, unchanged ones without.
    designer->BitBtn1Click();

    // Delete poop, then drop it anew from the tree with a picture.
    panel().Image1DragDrop(panel().FindButton("poop"), {0, 0});
    // Deletes the LastDragged button and clears LastDragged, so nothing is applied to a deleted
    // button afterwards.
    designer->BitBtn4Click();
    EXPECT_FALSE(panel().FindButton("poop"));
    EXPECT_FALSE(panel().LastDragged);
    tree.setCurrentItem(purchase->child(1));
    EXPECT_EQ(designer->Edit1->text(), QStringLiteral("採購訂單審核"));
    // Dropping the tree adds a button for its current node at the drop point, 120 by 50, enabled
    // as the node's right says, as the stored row shows.
    panel().Image1DragDrop(designer->TreeView, {20, 30});
    EXPECT_THROW(panel().Image1DragDrop(designer->TreeView, {90, 90}), std::exception)
        << "a menu item's button is on the panel only once";
    QTemporaryDir dir;
    QImage glyph(16, 12, QImage::Format_RGB32);
    glyph.fill(Qt::darkGreen);
    ASSERT_TRUE(glyph.save(dir.filePath("glyph.bmp"), "BMP"));
    ScriptedMessageService messages;
    // Answers the file dialog that BitBtn5Click opens by choosing the 16 by 12 bitmap, which
    // becomes the LastDragged button's glyph.
    messages.expectDialog([&](QDialog& dialog) {
        auto& chooser = static_cast<QFileDialog&>(dialog);
        chooser.selectFile(dir.filePath("glyph.bmp"));
        return int(QDialog::Accepted);
    });
    designer->BitBtn5Click();
    EXPECT_EQ(messages.pending(), 0);

    designer->BitBtn3Click();
    EXPECT_EQ(storedRows("clerk", 3),
              (QStringList{QStringLiteral("po 採購單/ 300 200 150 70 True"),
                           QStringLiteral("poop 採購訂單審核/ 20 30 120 50 False")}));
    EXPECT_EQ(storedRows("admin", 3), QStringList{QStringLiteral("po 採購 5 5 100 40 True")})
        << "another user's buttons stay";

    designer->BitBtn2Click();
    // Ending the design gives each button back its stored enabled flag and turns automatic
    // dragging off.
    EXPECT_FALSE(panel().FindButton("poop")->isEnabled()) << "closing gives the rights back";
    EXPECT_FALSE(Tpic::DragAutomatic(panel().FindButton("po")));

    // The next start.
    delete panel_.data();
    panel_ = new Tpic(main());
    panel().LoadPanelButtons(3);
    EXPECT_EQ(layout(), (QStringList{QStringLiteral("po 300,200 150x70 on 採購單"),
                                     QStringLiteral("poop 20,30 120x50 off 採購訂單審核")}));
    EXPECT_EQ(panel().FindButton("poop")->glyph().size(), QSize(16, 12));
    EXPECT_TRUE(messages.unexpected().isEmpty());
}

TEST_P(PanelDesigner, AFailedSaveKeepsTheOldButtons) {
    const QStringList before = storedRows("clerk", 3);
    TF_PicDes* designer = openDesigner(3);
    panel().FindButton("po")->move(400, 400);
    // A second button of the same name cannot be stored: the insert fails
    // after the old rows were deleted.
    auto* twin = new TWkColorButton(&panel());
    twin->setObjectName("po");

    EXPECT_THROW(designer->BitBtn3Click(), kelu::data::DataError);
    EXPECT_EQ(storedRows("clerk", 3), before);
    EXPECT_FALSE(db().inTransaction());

    delete twin;
    // With the twin gone the same designer saves again, and captions it never changed are stored
    // without the slash.
    designer->BitBtn3Click();
    EXPECT_EQ(storedRows("clerk", 3),
              (QStringList{QStringLiteral("po 採購訂單 400 400 140 60 True"),
                           QStringLiteral("poop 採購審核 210 40 140 60 False")}))
        << "the save can be tried again, and keeps the captions it did not change";
}

TEST_P(PanelDesigner, MovingAButtonKeepsItsCaptionUnlessTheUserGaveOne) {
    TF_PicDes* designer = openDesigner(3);
    // Moved and resized with nothing chosen or typed: the caption stays.
    panel().Image1DragDrop(panel().FindButton("po"), {300, 200});
    designer->SpinEditwid->setValue(150);
    designer->BitBtn1Click();
    EXPECT_EQ(panel().FindButton("po")->captionText(), QStringLiteral("採購訂單\n"));
    designer->BitBtn3Click();
    EXPECT_EQ(storedRows("clerk", 3),
              (QStringList{QStringLiteral("po 採購訂單 300 200 150 60 True"),
                           QStringLiteral("poop 採購審核 210 40 140 60 False")}));

    // A typed caption goes to the next button moved, and to that one only.
    designer->Edit1->setText(QStringLiteral("採購單"));
    // The typed caption goes to po, the next button moved after typing, so dropping poop and
    // applying leaves poop's caption alone.
    panel().Image1DragDrop(panel().FindButton("po"), {310, 200});
    panel().Image1DragDrop(panel().FindButton("poop"), {20, 20});
    designer->BitBtn1Click();
    EXPECT_EQ(panel().FindButton("poop")->captionText(), QStringLiteral("採購審核\n"));
    // A node chosen in the tree names the button applied next.
    QTreeWidget& tree = *designer->TreeView;
    tree.expandItem(tree.topLevelItem(0));
    // A chosen node names the next button applied, here the LastDragged poop.
    tree.setCurrentItem(tree.topLevelItem(0)->child(1));
    designer->BitBtn1Click();
    designer->BitBtn3Click();
    EXPECT_EQ(storedRows("clerk", 3),
              (QStringList{QStringLiteral("po 採購單/ 310 200 150 60 True"),
                           QStringLiteral("poop 採購訂單審核/ 20 20 140 60 False")}));
}

TEST_P(PanelDesigner, ADesignerKeepsThePanelIndexItWasOpenedFor) {
    TF_PicDes* designer = openDesigner(3);
    db().execute("delete from SysConBtn where usercode='clerk' and CurIndex=1");
    addButton("clerk", 1, "bom", "產品結構", "产品结构", {40, 40, 140, 60}, "True");
    panel().LoadPanelButtons(1);
    // The save writes the panel's current buttons, bom here, under the index the designer was
    // opened for, and leaves index 1 as it was.
    designer->BitBtn3Click();
    EXPECT_EQ(storedRows("clerk", 3),
              QStringList{QStringLiteral("bom 產品結構/ 40 40 140 60 True")});
    EXPECT_EQ(storedRows("clerk", 1),
              QStringList{QStringLiteral("bom 產品結構 40 40 140 60 True")});
    EXPECT_EQ(designer->PanelIndex(), 3);
}

TEST_P(PanelDesigner, ASaveKeepsTheCaptionsOfTheOtherLanguage) {
    struct Case {
        const char* language;
        QString typed;                   // the new caption of po
        QString traditional, simplified; // po's stored captions afterwards
    };
    // Per language the typed caption replaces the traditional caption, the simplified one, or in
    // English neither.
    const Case cases[] = {
        {"lgsimp", QStringLiteral("采购单"), QStringLiteral("採購訂單"),
         QStringLiteral("采购单\n")},
        {"lgmudle", QStringLiteral("採購單"), QStringLiteral("採購單\n"),
         QStringLiteral("采购订单")},
        {"lgenglish", QStringLiteral("purchase"), QStringLiteral("採購訂單"),
         QStringLiteral("采购订单")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        db().execute("delete from SysConBtn where CurIndex=3");
        addButton("clerk", 3, "po", "採購訂單", "采购订单", {40, 40, 140, 60}, "True");
        addButton("clerk", 3, "poop", "採購審核", "采购审核", {210, 40, 140, 60}, "False");
        // The language is read when the panel loads, so it is written before LoadPanelButtons.
        WriteLanguage(c.language);
        panel().LoadPanelButtons(3);
        TF_PicDes* designer = openDesigner(3);
        panel().FindButton("po")->setCaptionText(c.typed);
        designer->BitBtn3Click();
        designer->BitBtn2Click();
        delete designer;

        // A plain query shows the stored columns themselves, including the trailing newline of a
        // typed caption.
        kelu::data::DataSet q;
        q.setConnection(&db());
        q.setCommandText("select MenuName, MenuCaption, simpmcaption from SysConBtn "
                         "where usercode='clerk' and CurIndex=3 order by MenuName");
        q.open();
        ASSERT_EQ(q.recordCount(), 2);
        EXPECT_EQ(q.fieldByName("MenuCaption")->asString(), c.traditional);
        EXPECT_EQ(q.fieldByName("simpmcaption")->asString(), c.simplified);
        q.next();
        EXPECT_EQ(q.fieldByName("MenuCaption")->asString(), QStringLiteral("採購審核"))
            << "an unchanged caption is stored as it was";
        EXPECT_EQ(q.fieldByName("simpmcaption")->asString(), QStringLiteral("采购审核"));
    }
}

// Runs each parameterized test of the fixture for every engine the macro lists.
KELU_INSTANTIATE_ENGINES(PanelDesigner);
