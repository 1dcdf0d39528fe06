// The link to the server breaks while a delete, a line delete or a status
// change commits: the user is warned in the words of what they did, told
// whether it was done, and no system error is raised.

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/screens/approval/TF_OpNa.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/Field.h"
#include "tests/client/screens/RelayedWorkstation.h"
#include "tests/support/TestApplication.h"

#include <QItemSelectionModel>
#include <QTest>
#include <QToolButton>
#include <functional>
#include <gtest/gtest.h>

using namespace kelu::client;
using kelu::data::Connection;
using kelu::test::CommitCutRelay;

// The five cases share one workstation and run in the order listed. The approval case expects
// order 24000012 to keep status NA after its cut, and the last case then expects that same order
// to be gone after a cut made once the commit was through.
TEST(LostCommitActions, EachActionTellsWhatBecameOfItInItsOwnWords) {
    kelu::test::application();
    kelu::test::RelayedWorkstation relayed;
    if (!relayed.available()) GTEST_SKIP() << "KELU_TEST_PG is not set: no PostgreSQL for this run";
    CommitCutRelay& relay = *relayed.relay;
    kelu::test::DemoWorkstation& workstation = *relayed.workstation;
    kelu::ScriptedMessageService& messages = *workstation.messages;
    // Checks go over this second connection, which is opened on relayed.direct() rather than
    // through the relay. Each case's stored answer can therefore be read even after the relay has
    // cut the link or, in the last case, stays unreachable.
    Connection look;
    look.open(relayed.direct());
    // Answers are trimmed before they are compared with each case's stored text.
    auto value = [&](const QString& sql) { return look.scalar(sql).toString().trimmed(); };

    TF_insert* browse = workstation.openBrowse("fpo", "moduleinsert", QStringLiteral("採購訂單"));
    ASSERT_TRUE(browse);
    OpenFormDefinition("fpoop", "opna");
    OpenApprovalScreen("fpoop", QStringLiteral("採購訂單審核"));
    // The approval screen is the newest MDI subwindow in creation order, so it is taken from the
    // end of that list.
    auto* approval = qobject_cast<TF_OpNa*>(
        workstation.main->mdiArea->subWindowList(QMdiArea::CreationOrder).last()->widget());
    ASSERT_TRUE(approval);
    // Moves the approval dataset to the order and selects the matching grid row. recNo counts from
    // 1 and model rows count from 0, so record 3 becomes row 2.
    auto selectOrder = [&](const QString& po) {
        ASSERT_TRUE(approval->q_brow->locate("po_no", po));
        const QModelIndex row = approval->db->model()->index(approval->q_brow->recNo() - 1, 0);
        approval->db->selectionModel()->select(row, QItemSelectionModel::ClearAndSelect |
                                                        QItemSelectionModel::Rows);
    };
    // The yes answer is queued before the click because the scripted message service answers the
    // delete question from its queue.
    auto deleteInBrowse = [&](const QString& po) {
        ASSERT_TRUE(browse->q_brow->locate("po_no", po));
        messages.expectQuestion(true);
        browse->ebdelete->click();
    };

    // Describes one lost commit: where the relay cuts, whether the server then stays unreachable,
    // the user action, and how its outcome is checked.
    struct Case {
        const char* name;
        CommitCutRelay::Cut cut;
        bool thenUnreachable;
        std::function<void()> act;
        const char* told;   // how the warning begins
        const char* check;  // a statement on the server ...
        const char* stored; // ... and its answer afterwards
    };
    const Case cases[] = {
        {"delete in the browse screen", CommitCutRelay::Cut::BeforeCommit, false,
         [&] { deleteInBrowse("24000001"); },
         "刪除時與資料庫伺服器的連線中斷了，這張單據沒有刪除：請重新查詢後再刪除一次。",
         "select count(*) from pomaster where po_no='24000001'", "1"},
        {"Shift+Del of a line", CommitCutRelay::Cut::BeforeCommit, false,
         [&] {
             // Opens the order in the entry screen, enters its detail grid on the first line and
             // deletes that line with Shift+Del after a queued yes. Cancel and hide then take the
             // screen out of edit so that state does not carry into the next case.
             ASSERT_TRUE(browse->q_brow->locate("po_no", QString("24000008")));
             browse->TbeditClick();
             auto* entry = qobject_cast<Tf_moduleinsert*>(CurrentEntryScreen());
             ASSERT_TRUE(entry);
             ASSERT_TRUE(entry->dbgdEnter());
             entry->Q_d->first();
             messages.expectQuestion(true);
             QTest::keyClick(entry->Dbgd, Qt::Key_Delete, Qt::ShiftModifier);
             entry->tbcancelClick();
             entry->hide();
         },
         "刪除明細行時與資料庫伺服器的連線中斷了，這一行沒有刪除：請重新查詢後再刪除明細行一次"
         "。",
         "select count(*) from podetail where po_no='24000008'", "2"},
        {"批準", CommitCutRelay::Cut::BeforeCommit, false,
         [&] {
             selectOrder("24000012");
             approval->TbOp->click();
         },
         "批準時與資料庫伺服器的連線中斷了，單據沒有批準：請重新查詢後再批準一次。",
         "select status from pomaster where po_no='24000012'", "NA"},
        {"取消", CommitCutRelay::Cut::BeforeCommit, false,
         [&] {
             selectOrder("24000002");
             approval->TbNa->click();
         },
         "取消批準時與資料庫伺服器的連線中斷了，單據的批準沒有取消：請重新查詢後再取消批準一次"
         "。",
         "select status from pomaster where po_no='24000002'", "OP"},
        // The server goes away with the answer: last, it stays away.
        {"delete, the server gone", CommitCutRelay::Cut::AfterCommit, true,
         [&] { deleteInBrowse("24000012"); },
         "刪除時與資料庫伺服器的連線中斷了，現在也連不上伺服器，無法確定這張單據是否已經刪除",
         "select count(*) from pomaster where po_no='24000012'", "0"},
    };
    // Order 24000008 starts with two lines, so two lines after the cut show that the line delete
    // was not carried out.
    ASSERT_EQ(value("select count(*) from podetail where po_no='24000008'"), "2");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the messages this case adds, from index shown on, are examined.
        const int shown = int(messages.messages().size());
        // Arms a cut for the commit that the action makes.
        relay.cutAtNextCommit(c.cut, c.thenUnreachable);
        c.act();
        // Proves that the action reached a commit and that the relay cut it there.
        EXPECT_TRUE(relay.cutMade());
        // The cut is disarmed at once so the next case's setup is not cut.
        relay.cutAtNextCommit(CommitCutRelay::Cut::None);
        const auto said = messages.messages().mid(shown);
        ASSERT_FALSE(said.isEmpty());
        // The last message must be a warning whose text begins with the case's words and does not
        // speak of saving.
        EXPECT_EQ(said.last().icon, kelu::MessageService::Warning);
        EXPECT_TRUE(said.last().text.startsWith(QString::fromUtf8(c.told)))
            << said.last().text.toStdString();
        EXPECT_FALSE(said.last().text.contains(QStringLiteral("保存")));
        EXPECT_EQ(value(QLatin1String(c.check)), QLatin1String(c.stored));
        EXPECT_TRUE(messages.unexpected().isEmpty()) << "no system error";
    }
    // The entry screen that the line-delete case left hidden is deleted here.
    delete CurrentEntryScreen();
}
