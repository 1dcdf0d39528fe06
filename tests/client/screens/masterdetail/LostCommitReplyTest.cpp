// The link to the server breaks while a document's Save commits: the screen
// shows what the server did, asked on a new connection, and a document
// stored once is never stored again.

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "tests/client/screens/RelayedWorkstation.h"
#include "tests/support/TestApplication.h"

#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace kelu::client;
using kelu::data::CommitLostError;
using kelu::data::Connection;
using kelu::test::CommitCutRelay;

TEST(LostCommitReply, TheDocumentScreenShowsWhetherTheServerStoredTheOrder) {
    kelu::test::application();
    kelu::test::RelayedWorkstation relayed;
    if (!relayed.available()) GTEST_SKIP() << "KELU_TEST_PG is not set: no PostgreSQL for this run";
    CommitCutRelay& relay = *relayed.relay;
    kelu::test::DemoWorkstation& workstation = *relayed.workstation;
    TSysDataModule& module = *workstation.module;
    auto* browse = workstation.openBrowse("fpo", "moduleinsert", QStringLiteral("採購訂單"));
    ASSERT_TRUE(browse);
    auto stored = [&](const QString& po) {
        Connection look;
        look.open(relayed.direct());
        return look.scalar("select count(*) from pomaster where po_no = :p", {{"p", po}}).toInt();
    };

    struct Case {
        const char* what;
        CommitCutRelay::Cut cut;
        bool saved;
    } cases[] = {
        {"answer lost after the commit", CommitCutRelay::Cut::AfterCommit, true},
        {"link lost before the commit", CommitCutRelay::Cut::BeforeCommit, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        browse->TbinsertClick();
        auto* s = qobject_cast<Tf_moduleinsert*>(CurrentEntryScreen());
        ASSERT_TRUE(s);
        s->q_m->fieldByName("supp_code")->setValue("V001");
        ASSERT_TRUE(s->dbgdEnter());
        s->Q_d->append();
        s->Q_d->fieldByName("item_code")->setValue("R0001");
        s->Q_d->fieldByName("qty")->setValue(5);
        s->Q_d->post();
        const QString po = s->q_m->fieldByName("po_no")->asString();
        relay.cutAtNextCommit(c.cut);
        std::optional<CommitLostError::Outcome> error;
        try {
            s->ebpostClick();
        } catch (const CommitLostError& e) {
            error = e.outcome();
        }
        EXPECT_TRUE(relay.cutMade());
        relay.cutAtNextCommit(CommitCutRelay::Cut::None);
        EXPECT_EQ(stored(po), c.saved ? 1 : 0);
        if (c.saved) {
            EXPECT_FALSE(error.has_value());
            // Shown saved: nothing pending, out of editing.
            EXPECT_EQ(s->q_m->pendingCount() + s->Q_d->pendingCount(), 0);
            EXPECT_FALSE(s->ebpost->isEnabled());
        } else {
            EXPECT_EQ(error, CommitLostError::Outcome::NotCommitted);
            // Still pending, under its own number; the next Save stores it once.
            EXPECT_GT(s->q_m->pendingCount(), 0);
            EXPECT_EQ(s->q_m->fieldByName("po_no")->asString(), po);
            s->ebpostClick();
            EXPECT_EQ(stored(po), 1);
        }
        EXPECT_EQ(
            module.SysConnect->scalar("select count(*) from pomaster where po_no = :p", {{"p", po}})
                .toInt(),
            1)
            << "the connection works again";
    }
    EXPECT_TRUE(workstation.messages->unexpected().isEmpty())
        << workstation.messages->texts().join(" | ").toStdString();
    delete CurrentEntryScreen();
}
