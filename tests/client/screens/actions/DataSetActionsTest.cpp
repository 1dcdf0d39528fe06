/*
 * Tests the data-set actions of the control panel against the demo database: approval, refresh,
 * the detail and picture viewers, computed fields, the caption editor and the main tool bar
 * buttons. Each test builds TWkADOQuery data sets, often an entry query driven by a browse list
 * through a DataSource. It calls UpdateTarget, which sets isEnabled, before or instead of
 * ExecuteTarget. Approval actions look for the rights of an ApprovalRightsHolder that parents the
 * data set. Dialogs and messages go through the fixture's scripted service, and clientHooks
 * entries stand in for the screens library's dialogs.
 */
#include "client/screens/actions/DataSetActions.h"

#include "client/foundation/controlpanel/PanelActions.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/screens/actions/TF_Image.h"
#include "client/screens/actions/Tf_linkform.h"
#include "client/screens/approval/ApprovalRights.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/entry/Tf_singbasic.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "tests/client/screens/approval/ApprovalFixture.h"

#include <QFileDialog>
#include <QImageReader>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>
#include <QToolButton>
#include <optional>
#include <vector>

using namespace kelu::client;
using kelu::data::DataSet;
using kelu::data::DataSource;

namespace {

// Stands for the screen that shows a document, with the rights it grants.
struct RightsHolder : QObject, ApprovalRightsHolder {
    // Rights default to all, so a holder built with no argument lets every approval action through
    // once it parents a data set.
    explicit RightsHolder(ApprovalRights given = ApprovalRights::all()) : rights(given) {}
    ApprovalRights approvalRights() const override { return rights; }
    ApprovalRights rights;
};

class DataSetActionsTest : public kelu::test::PanelScreenTest {
protected:
    // The query is opened with no parent, so approval rights cannot be found for it until it is
    // given one.
    std::unique_ptr<TWkADOQuery> query(const QString& sql) {
        auto q = std::make_unique<TWkADOQuery>();
        q->setConnection(&db());
        q->setCommandText(sql);
        q->open();
        return q;
    }
    // Approval actions stamp today's date, formatted like the dates in the document strings.
    QString today() const { return QDate::currentDate().toString("yyyy-MM-dd"); }
};

// Each case points the entry at one document of the list, runs one action and reads the row back
// as status|opdate|fpdate. Approving writes OP with today's approval date, and cancelling writes
// NA with no approval date but keeps the audit date. Auditing writes FP with today's audit date
// and keeps the approval date. The list then moves to the next document, except at 24000020, the
// last, where it stays.
TEST_P(DataSetActionsTest, ApprovalActionsWriteStatusAndDatesThenMoveTheListOn) {
    struct Case {
        const char* name;
        int kind; // 0 OP, 1 NA, 2 FP
        const char* document;
        QString expected; // status|opdate|fpdate
        const char* listAfter;
    };
    const QString t = today();
    const Case cases[] = {
        {"approve the third of twelve", 0, "24000003", "OP|" + t + "|", "24000004"},
        {"cancel keeps the audit date", 1, "24000004", "NA||2024-02-08", "24000005"},
        {"audit keeps the approval date", 2, "24000002", "FP|2024-02-04|" + t, "24000003"},
        {"the last stays the last", 0, "24000020", "OP|" + t + "|", "24000020"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto list = query("select po_no,status from pomaster order by po_no");
        DataSource source(list.get());
        ASSERT_TRUE(list->locate("po_no", QString(c.document)));
        RightsHolder screen;
        TWkADOQuery entry(&screen);
        entry.setConnection(&db());
        entry.setCommandText("select * from pomaster where po_no=:po_no");
        // The entry's :po_no parameter follows the list's current row through the data source.
        entry.setDataSource(&source);
        entry.open();
        std::unique_ptr<TApprovalAction> action;
        if (c.kind == 0) action = std::make_unique<TOpaction>(nullptr);
        if (c.kind == 1) action = std::make_unique<TNaaction>(nullptr);
        if (c.kind == 2) action = std::make_unique<TFpaction>(nullptr);
        // UpdateTarget comes first; it is what enables the action for this entry.
        action->UpdateTarget(&entry);
        ASSERT_TRUE(action->isEnabled());
        action->ExecuteTarget(&entry);
        EXPECT_EQ(document(c.document), c.expected);
        EXPECT_EQ(list->fieldByName("po_no")->asString(), c.listAfter);
        entry.setDataSource(nullptr);
    }
    EXPECT_TRUE(messages_->texts().isEmpty());
}

// Within the action's interval, only the first of several fast clicks writes. So 24000003 is
// approved once, 24000004 keeps its row, and the entry has already moved on to 24000004. Once the
// interval has passed, an audit click is taken: 24000004 becomes FP with today's audit date and
// the entry moves to 24000005.
TEST_P(DataSetActionsTest, ASecondClickBeforeTheNextDocumentShowsChangesNothing) {
    auto list = query("select po_no,status from pomaster order by po_no");
    DataSource source(list.get());
    ASSERT_TRUE(list->locate("po_no", QString("24000003")));
    RightsHolder screen;
    TWkADOQuery entry(&screen);
    entry.setConnection(&db());
    entry.setCommandText("select * from pomaster where po_no=:po_no");
    entry.setDataSource(&source);
    entry.open();
    TOpaction op(nullptr);
    TFpaction fp(nullptr);
    const QString t = today();
    // Snapshot of the next document, so the fast clicks can be shown to leave it unchanged.
    const QString next = document("24000004");
    // The two clicks of a double click, then an audit click just as fast.
    op.ExecuteTarget(&entry);
    op.ExecuteTarget(&entry);
    fp.ExecuteTarget(&entry);
    EXPECT_EQ(document("24000003"), "OP|" + t + "|");
    EXPECT_EQ(document("24000004"), next) << "the next document is untouched";
    EXPECT_EQ(entry.fieldByName("po_no")->asString(), "24000004");
    // Once the interval has passed the click is the user's next one: clicked
    // until it is taken.
    EXPECT_TRUE(QTest::qWaitFor([&] {
        fp.ExecuteTarget(&entry);
        // 24000004 is audited already: taken once its audit date is today's.
        return document("24000004").endsWith("|" + t);
    }));
    EXPECT_TRUE(document("24000004").startsWith("FP|")) << document("24000004").toStdString();
    EXPECT_TRUE(document("24000004").endsWith("|" + t));
    EXPECT_EQ(entry.fieldByName("po_no")->asString(), "24000005");
    entry.setDataSource(nullptr);
}

// With no target, or with an empty, editing or status-less data set, the action is disabled, and
// even a direct ExecuteTarget writes nothing. A status column from a joined table does enable it.
// Executing it then shows one message naming status, leaves the document NA with no dates and
// leaves no pending change.
TEST_P(DataSetActionsTest, ApprovalActionsAreDisabledWhereTheyCannotActAndRefuseAJoinedStatus) {
    TOpaction op(nullptr);
    op.UpdateTarget(nullptr);
    EXPECT_FALSE(op.isEnabled());
    struct Case {
        const char* name;
        const char* sql;
        bool edit;
    };
    const Case cases[] = {
        {"empty", "select * from pomaster where po_no='none'", false},
        {"editing", "select * from pomaster order by po_no", true},
        {"no status field", "select po_no,remark from pomaster", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto q = query(c.sql);
        if (c.edit) q->edit();
        op.UpdateTarget(q.get());
        EXPECT_FALSE(op.isEnabled());
        op.ExecuteTarget(q.get()); // not even a direct call writes
        if (c.edit) q->cancel();
    }
    // The status of a joined table is not the saved table's: said, not dropped.
    RightsHolder screen;
    auto joined = query("select d.po_no,d.line,m.status from podetail d join pomaster m on "
                        "m.po_no=d.po_no where d.po_no='24000001' order by d.line");
    // Parented to a holder with every right, so the right check passes and only the joined status
    // stops the write.
    joined->setParent(&screen);
    op.UpdateTarget(joined.get());
    ASSERT_TRUE(op.isEnabled());
    op.ExecuteTarget(joined.get());
    ASSERT_EQ(messages_->texts().size(), 1);
    EXPECT_TRUE(messages_->texts().first().contains("status"));
    EXPECT_EQ(document("24000001"), "NA||");
    EXPECT_EQ(joined->pendingCount(), 0);
}

// Each action needs its own right from the screen that parents the entry: approve for OP, cancel
// for NA, audit for FP. The document first gets the status the action starts from: OP before a
// cancel, NA otherwise. A refused action leaves the row as it was and adds exactly one message. A
// granted action writes the status and adds none. A data set with no parent screen is refused the
// approve right.
TEST_P(DataSetActionsTest, ApprovalActionsAskForTheRightOfTheScreenShowingTheDocument) {
    struct Case {
        const char* name;
        std::optional<ApprovalRights> rights; // none: no screen grants any
        int kind;                             // 0 OP, 1 NA, 2 FP
        bool written;
        const char* said;
    };
    const Case cases[] = {
        {"approve with the approve right", ApprovalRights{true, false, false}, 0, true, nullptr},
        {"approve with the cancel right only", ApprovalRights{false, true, false}, 0, false,
         "你沒有批準單據的權限......"},
        {"cancel with the approve right only", ApprovalRights{true, false, false}, 1, false,
         "你沒有取消單據的批準的權限......"},
        {"cancel with the cancel right", ApprovalRights{false, true, false}, 1, true, nullptr},
        {"audit without its right", ApprovalRights{true, true, false}, 2, false,
         "你沒有審核單據的權限......"},
        {"no screen behind the dataset", std::nullopt, 0, false, "你沒有批準單據的權限......"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("update pomaster set status=:s where po_no='24000001'",
                     {{"s", c.kind == 1 ? "OP" : "NA"}});
        const QString before = document("24000001");
        // The holder is built in every case but becomes the entry's parent only when the case has
        // rights.
        RightsHolder screen(c.rights.value_or(ApprovalRights{}));
        TWkADOQuery entry(c.rights ? &screen : nullptr);
        entry.setConnection(&db());
        entry.setCommandText("select * from pomaster where po_no='24000001'");
        entry.open();
        std::unique_ptr<TApprovalAction> action;
        if (c.kind == 0) action = std::make_unique<TOpaction>(nullptr);
        if (c.kind == 1) action = std::make_unique<TNaaction>(nullptr);
        if (c.kind == 2) action = std::make_unique<TFpaction>(nullptr);
        // Counted before the action, so only the messages it shows are compared.
        const int shown = int(messages_->texts().size());
        action->ExecuteTarget(&entry);
        const QString status = document("24000001").section('|', 0, 0);
        if (c.written) {
            EXPECT_EQ(status, c.kind == 0 ? "OP" : "NA");
            EXPECT_EQ(int(messages_->texts().size()), shown);
        } else {
            EXPECT_EQ(document("24000001"), before);
            ASSERT_EQ(int(messages_->texts().size()), shown + 1);
            EXPECT_EQ(messages_->texts().last(), QString::fromUtf8(c.said));
        }
    }
}

// Refresh re-reads the changed remark and returns to record 7, where 24000007 sits in po_no order.
// It is disabled while the data set is being edited. On a closed data set it is enabled again and
// reopens it.
TEST_P(DataSetActionsTest, RefreshRereadsAndReturnsToTheSameRecord) {
    auto q = query("select po_no,remark from pomaster order by po_no");
    ASSERT_TRUE(q->locate("po_no", QString("24000007")));
    db().execute("update pomaster set remark='changed elsewhere' where po_no='24000007'");
    Trefrishaction refresh(nullptr);
    refresh.UpdateTarget(q.get());
    ASSERT_TRUE(refresh.isEnabled());
    refresh.ExecuteTarget(q.get());
    EXPECT_EQ(q->recNo(), 7);
    EXPECT_EQ(q->fieldByName("remark")->asString(), "changed elsewhere");
    q->edit();
    refresh.UpdateTarget(q.get());
    EXPECT_FALSE(refresh.isEnabled());
    q->cancel();
    q->close(); // as a refresh that failed leaves it
    refresh.UpdateTarget(q.get());
    ASSERT_TRUE(refresh.isEnabled());
    refresh.ExecuteTarget(q.get());
    EXPECT_TRUE(q->active());
}

// The detail action opens the item's link statement in Tf_linkform. An item with podetail rows
// shows as many rows as the count query gives. An item without rows, or a link statement that
// fails, still opens the viewer with none. The viewer's BitBtn1 follows whether a caption editor
// hook is set. Clearing the link statement disables the action.
TEST_P(DataSetActionsTest, DetailViewerShowsTheCurrentRecordsRowsOrNone) {
    auto items = query("select item_code,item_name from item order by item_code");
    items->setLinkSql("select d.po_no,d.qty from podetail d where d.item_code=:item_code");
    struct Case {
        const char* name;
        QString item;
        QString linkSql;
        bool rows;
    };
    // Items picked from the data: the smallest code that has podetail rows and the smallest that
    // has none.
    const QString rowsOf = scalar("select min(item_code) from podetail");
    const QString noRows = scalar(
        "select min(item_code) from item where item_code not in (select item_code from podetail)");
    const Case cases[] = {
        {"with rows", rowsOf, items->LinkSql(), true},
        {"without rows", noRows, items->LinkSql(), false},
        {"a statement that fails", rowsOf, "select nothing from nowhere", false},
    };
    TshowDetailData action(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        items->setLinkSql(c.linkSql);
        ASSERT_TRUE(items->locate("item_code", c.item));
        action.UpdateTarget(items.get());
        ASSERT_TRUE(action.isEnabled());
        int shown = -1;
        messages_->expectDialog([&](QDialog& d) {
            auto& viewer = dynamic_cast<Tf_linkform&>(d);
            // Q_d can be closed when its statement failed, so its count is read only while it is
            // active.
            shown = viewer.Q_d->active() ? viewer.Q_d->recordCount() : 0;
            EXPECT_EQ(viewer.BitBtn1->isEnabled(), bool(clientHooks().editFieldCaptions));
            return QDialog::Rejected;
        });
        action.ExecuteTarget(items.get());
        EXPECT_EQ(shown > 0, c.rows);
        if (c.rows) {
            EXPECT_EQ(QString::number(shown),
                      scalar("select count(*) from podetail where item_code=:i", {{"i", c.item}}));
        }
    }
    items->setLinkSql(QString());
    action.UpdateTarget(items.get());
    EXPECT_FALSE(action.isEnabled());
}

// The picture action is disabled until setImageField names a field. The viewer's BitBtn1 toggles
// stretching along with its caption. Button2Click saves through a file dialog, and a BMP of the
// picture's size is expected at the chosen name with '.BMP' appended. A field that does not exist
// gives one message and opens no dialog.
TEST_P(DataSetActionsTest, PictureViewerZoomsAndExportsAReadableBitmap) {
    auto items =
        query("select item_code,imageno from item where imageno is not null order by item_code");
    ASSERT_FALSE(items->isEmpty());
    Tshowimageaction action(nullptr);
    action.UpdateTarget(items.get());
    EXPECT_FALSE(action.isEnabled()); // no picture field named
    items->setImageField("imageno");
    action.UpdateTarget(items.get());
    ASSERT_TRUE(action.isEnabled());
    // The viewer dialog is answered Rejected, yet Viewer() still gives it back for the checks that
    // follow.
    messages_->expectDialogResult(QDialog::Rejected);
    action.ExecuteTarget(items.get());
    TF_Image* viewer = action.Viewer();
    ASSERT_TRUE(viewer);
    const QPixmap picture = viewer->Picture();
    ASSERT_FALSE(picture.isNull());

    // The first click turns stretching off and the second turns it on again; caption and Stretch
    // alternate together.
    viewer->BitBtn1Click();
    EXPECT_EQ(viewer->BitBtn1->text(), "放大");
    EXPECT_FALSE(viewer->Stretch());
    viewer->BitBtn1Click();
    EXPECT_EQ(viewer->BitBtn1->text(), "宿小");
    EXPECT_TRUE(viewer->Stretch());

    QTemporaryDir dir;
    const QString chosen = dir.filePath("picture.bmp");
    messages_->expectDialog([&](QDialog& d) {
        dynamic_cast<QFileDialog&>(d).selectFile(chosen);
        return QDialog::Accepted;
    });
    viewer->Button2Click();
    QImageReader reader(chosen + ".BMP");
    EXPECT_EQ(reader.format(), "bmp");
    const QImage written = reader.read();
    EXPECT_EQ(written.size(), picture.size());

    items->setImageField("nosuchfield");
    action.ExecuteTarget(items.get());
    EXPECT_EQ(messages_->texts().last(), "沒有可以顯示的圖片......");
    EXPECT_EQ(messages_->pending(), 0);
}

// The computed-field action is disabled while no editor hook is set. An sqlid that is not a number
// gives one message before the editor is asked. With sqlid 180, the editor's stored 'twice=qty*2'
// row reopens the data set with a twice field. The first row reads 800, twice its qty of 400.
TEST_P(DataSetActionsTest, ComputedFieldsReopenTheDatasetWithWhatTheEditorStored) {
    auto q = query("select po_no,line,qty from podetail order by po_no,line");
    q->setBeWhere("select po_no,line,qty from podetail order by po_no,line");
    q->setCurUser("admin");
    q->setUserName("admin");
    q->setSqlId("x1");
    TcustDeffield action(nullptr);
    clientHooks().editComputedFields = nullptr;
    action.UpdateTarget(q.get());
    EXPECT_FALSE(action.isEnabled()); // no editor plugged in
    int asked = 0;
    clientHooks().editComputedFields = [&](TWkADOQuery&) -> std::optional<QString> {
        ++asked;
        // The hook stores the row itself, for admin and statement 180, before returning the
        // expression.
        db().execute("insert into SysCustDefineField (id,usercode,sqlid,CustorStr,CustorEhStr) "
                     "values (1,'admin',180,'twice','twice=qty*2')");
        return QStringLiteral("twice=qty*2");
    };
    action.UpdateTarget(q.get());
    ASSERT_TRUE(action.isEnabled());
    action.ExecuteTarget(q.get()); // a statement number that is not a number
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(messages_->texts().size(), 1);
    q->setSqlId("180");
    action.ExecuteTarget(q.get());
    EXPECT_EQ(asked, 1);
    ASSERT_TRUE(q->active());
    ASSERT_TRUE(q->findField("twice"));
    EXPECT_EQ(q->fieldByName("twice")->asInteger(), 800);
}

// The cbuser value under the language key decides the editor's mode. 'N' opens the restricted
// editor without asking. 'Y', empty and lower-case 'n' ask for the password first: 'Y' accepted
// opens the full editor, and a rejected password opens nothing.
TEST_P(DataSetActionsTest, CaptionEditorOpensRestrictedOrInFullAfterThePassword) {
    auto q = query("select po_no,status from pomaster order by po_no");
    // Not QList<bool>: its compare hands memcmp a null pointer for an empty list.
    std::vector<bool> opened;
    clientHooks().editFieldCaptions = [&](TWkADOQuery&, bool full) { opened.push_back(full); };
    struct Case {
        const char* cbuser;
        int password; // -1: not asked; else the dialog's result
        std::vector<bool> expected;
    };
    const Case cases[] = {
        {"N", -1, {false}},
        {"Y", QDialog::Accepted, {true}},
        {"", QDialog::Rejected, {}},
        {"n", QDialog::Rejected, {}},
    };
    Tklaction action(nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cbuser);
        opened.clear();
        WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, "cbuser", c.cbuser);
        if (c.password >= 0) messages_->expectDialogResult(c.password);
        action.UpdateTarget(q.get());
        ASSERT_TRUE(action.isEnabled());
        action.ExecuteTarget(q.get());
        EXPECT_EQ(opened, c.expected);
        // A queued password answer must have been consumed, so the dialog appeared in exactly
        // those cases.
        EXPECT_EQ(messages_->pending(), 0);
    }
}

// The main tool bar follows the focused TWkadbgrid: focus alone enables find, and each action's
// UpdateTarget then decides its own button. With the hooks cleared, the caption, export and
// computed-field buttons stay off, and the detail button also needs a link statement. With all
// hooks and a link statement set, all six are on; closing the data set turns all six off.
TEST_P(DataSetActionsTest, MainToolBarActionsFollowTheFocusedGridAndTheHooks) {
    auto q = query("select po_no,status from pomaster order by po_no");
    DataSource source(q.get());
    TWkdbgrid grid;
    grid.setDataSource(&source);
    grid.show();
    grid.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&grid));
    grid.setFocus();
    // findChild gives nullptr for an unknown name, so every name used here must be a button of
    // ToolBar1.
    auto button = [&](const char* name) {
        return main->ToolBar1->findChild<QToolButton*>(QLatin1String(name))->isEnabled();
    };
    // As before the screens library plugs its dialogs in.
    clientHooks().editFieldCaptions = nullptr;
    clientHooks().exportToExcel = nullptr;
    clientHooks().editComputedFields = nullptr;
    auto update = [&] {
        for (QAction* a : panel->Actions())
            if (auto* action = qobject_cast<TDataSetAction*>(a)) action->UpdateTarget(q.get());
    };
    // Lets the focus change reach the tool bar before its buttons are read.
    QApplication::processEvents();
    EXPECT_TRUE(button("ToolButton1")); // the focus alone enables it
    update();
    EXPECT_TRUE(button("ToolButton1"));  // acFind
    EXPECT_TRUE(button("ToolButton5"));  // acFielter
    EXPECT_FALSE(button("ToolButton4")); // showDetailData: no detail statement
    EXPECT_FALSE(button("ToolButton2")); // acField: no caption editor
    EXPECT_FALSE(button("ToolButton7")); // ExportExcel: no export dialog
    EXPECT_FALSE(button("ToolButton8")); // custDeffield: no computed-field editor
    clientHooks().editFieldCaptions = [](TWkADOQuery&, bool) {};
    clientHooks().exportToExcel = [](TWkADOQuery&) {};
    clientHooks().editComputedFields = [](TWkADOQuery&) { return std::optional<QString>(); };
    q->setLinkSql("select * from podetail where po_no=:po_no");
    update();
    for (const char* b :
         {"ToolButton1", "ToolButton2", "ToolButton4", "ToolButton5", "ToolButton7", "ToolButton8"})
        EXPECT_TRUE(button(b)) << b;
    q->close();
    update();
    for (const char* b :
         {"ToolButton1", "ToolButton2", "ToolButton4", "ToolButton5", "ToolButton7", "ToolButton8"})
        EXPECT_FALSE(button(b)) << b;
    EXPECT_EQ(panel->Action("acOp")->property("category").toString(), "CustDataSet");
    EXPECT_EQ(panel->Action("custDeffield")->shortcut(), QKeySequence("Ctrl+N"));
}

// Closing an entry screen opened from the browse list gives the focus back to the main window. The
// focused data set is then the list's q_brow without a click in it, and the find button is
// enabled.
TEST_P(DataSetActionsTest, MainToolBarActsOnTheBrowseListOnceItsEntryScreenCloses) {
    OpenFormDefinition("fitem", "singinsert");
    OpenBrowseScreen("fitem", "singinsert", "items");
    const auto subs = main->mdiArea->subWindowList(QMdiArea::CreationOrder);
    ASSERT_FALSE(subs.isEmpty());
    auto* browse = qobject_cast<TF_insert*>(subs.last()->widget());
    ASSERT_TRUE(browse);
    auto find = [&] { return main->ToolBar1->findChild<QToolButton*>("ToolButton1"); };
    browse->TbeditClick();
    Tf_singbasic* entry = CurrentEntryScreen();
    ASSERT_TRUE(entry);
    entry->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(entry));

    entry->close();
    ASSERT_TRUE(QTest::qWaitForWindowActive(main.get()));
    QApplication::processEvents();
    EXPECT_EQ(FocusedDataSet(), browse->q_brow) << "no click in the list first";
    EXPECT_TRUE(find()->isEnabled());
    delete entry;
}

// Instantiates every DataSetActionsTest once per engine.
KELU_INSTANTIATE_ENGINES(DataSetActionsTest);

} // namespace
