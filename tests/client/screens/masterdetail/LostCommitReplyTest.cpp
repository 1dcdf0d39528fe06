// The link to the server breaks while a document's Save commits: the screen
// shows what the server did, asked on a new connection, and a document
// stored once is never stored again.

#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/startup/ConnectionWatch.h"
#include "client/foundation/startup/SysDataModule.h"
#include "client/screens/browse/TF_insert.h"
#include "client/screens/masterdetail/Tf_moduleinsert.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "platform/data/Field.h"
#include "tests/client/screens/DemoWorkstation.h"
#include "tests/support/CommitCutRelay.h"
#include "tests/support/TestApplication.h"

#include <QLabel>
#include <QRandomGenerator>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace kelu::client;
using kelu::data::CommitLostError;
using kelu::data::Connection;
using kelu::data::ConnectionString;
using kelu::test::CommitCutRelay;

namespace {

// A database of its own, reached through a relay that cuts at a commit: a
// new connection starts without a test's schema path.
class RelayedDatabase {
public:
    RelayedDatabase()
        : shared_(ConnectionString::parse(qEnvironmentVariable("KELU_TEST_PG"))),
          name_(QStringLiteral("kelu_lost_%1").arg(QRandomGenerator::global()->generate(), 0, 16)) {
        admin_.open(shared_);
        admin_.execute("create database " + name_);
        const int serverPort = shared_.dataSource.section(',', 1).trimmed().toInt();
        relay = std::make_unique<CommitCutRelay>(serverPort > 0 ? serverPort : 5432);
    }
    ~RelayedDatabase() {
        relay.reset();
        admin_.execute("drop database " + name_ + " with (force)");
    }
    ConnectionString linked() const {
        ConnectionString cs = shared_;
        cs.initialCatalog = name_;
        cs.dataSource = QStringLiteral("127.0.0.1,%1").arg(relay->port());
        return cs;
    }
    // Orders stored under a number, as seen past the relay.
    int stored(const QString& po) {
        Connection look;
        ConnectionString direct = shared_;
        direct.initialCatalog = name_;
        look.open(direct);
        return look.scalar("select count(*) from pomaster where po_no = :p", {{"p", po}}).toInt();
    }

    std::unique_ptr<CommitCutRelay> relay;

private:
    ConnectionString shared_;
    QString name_;
    Connection admin_;
};

// A new order with one line typed on the entry screen the browse opens.
Tf_moduleinsert* typeNewOrder(TF_insert& browse, const QVariant& price) {
    browse.TbinsertClick();
    auto* s = qobject_cast<Tf_moduleinsert*>(CurrentEntryScreen());
    if (!s) return nullptr;
    s->q_m->fieldByName("supp_code")->setValue("V001");
    if (!s->dbgdEnter()) return nullptr;
    s->Q_d->append();
    s->Q_d->fieldByName("item_code")->setValue("R0001");
    s->Q_d->fieldByName("qty")->setValue(5);
    s->Q_d->fieldByName("price")->setValue(price);
    s->Q_d->post();
    return s;
}

// The purchase orders' browse on a workstation of that database.
class LostCommitReply : public testing::Test {
protected:
    void SetUp() override {
        kelu::test::application();
        if (qEnvironmentVariableIsEmpty("KELU_TEST_PG"))
            GTEST_SKIP() << "KELU_TEST_PG is not set: no PostgreSQL for this run";
        database = std::make_unique<RelayedDatabase>();
        workstation = std::make_unique<kelu::test::DemoWorkstation>(database->linked());
        InstallReconnectOnInput();
        browse = workstation->openBrowse("fpo", "moduleinsert", QStringLiteral("採購訂單"));
        ASSERT_TRUE(browse);
    }
    void TearDown() override {
        delete CurrentEntryScreen();
        if (workstation) {
            EXPECT_TRUE(workstation->messages->unexpected().isEmpty())
                << workstation->messages->texts().join(" | ").toStdString();
        }
        workstation.reset();
        database.reset();
    }
    // What was told since the count of texts given.
    QStringList toldSince(int told) const { return workstation->messages->texts().mid(told); }

    std::unique_ptr<RelayedDatabase> database;
    std::unique_ptr<kelu::test::DemoWorkstation> workstation;
    TF_insert* browse = nullptr;
};

} // namespace

TEST_F(LostCommitReply, TheDocumentScreenShowsWhetherTheServerStoredTheOrder) {
    CommitCutRelay& relay = *database->relay;
    TSysDataModule& module = *workstation->module;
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
        Tf_moduleinsert* s = typeNewOrder(*browse, 1);
        ASSERT_TRUE(s);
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
        EXPECT_EQ(database->stored(po), c.saved ? 1 : 0);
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
            EXPECT_EQ(database->stored(po), 1);
        }
        EXPECT_EQ(
            module.SysConnect->scalar("select count(*) from pomaster where po_no = :p", {{"p", po}})
                .toInt(),
            1)
            << "the connection works again";
    }
}

TEST_F(LostCommitReply, AnOrderTheServerStoredStaysShownSavedWhenTheServerGoesAwayRightAfter) {
    const int listed = browse->q_brow->recordCount();
    ASSERT_GT(listed, 0);
    Tf_moduleinsert* s = typeNewOrder(*browse, 2.345);
    ASSERT_TRUE(s);
    const QString po = s->q_m->fieldByName("po_no")->asString();
    // The answer to the commit is lost; the lookup finds it committed,
    // and then the server goes away before anything is read again.
    database->relay->cutAtNextCommit(CommitCutRelay::Cut::AfterCommit);
    database->relay->goAwayAfterLookup();
    s->ebpost->click();
    EXPECT_EQ(database->stored(po), 1);
    // Shown saved, out of editing, and the user is told so.
    EXPECT_FALSE(s->ebpost->isEnabled());
    EXPECT_TRUE(s->Tbinsert->isEnabled());
    EXPECT_EQ(s->q_m->pendingCount() + s->Q_d->pendingCount(), 0);
    EXPECT_TRUE(workstation->messages->texts().join('\n').contains(QStringLiteral("已經保存")))
        << workstation->messages->texts().join(" | ").toStdString();
    // The list behind keeps what it showed, under its own count.
    EXPECT_TRUE(browse->q_brow->active());
    EXPECT_EQ(browse->q_brow->recordCount(), listed);
    EXPECT_EQ(workstation->main->StatusPanel(4)->text().section(' ', -1),
              QString::number(browse->q_brow->recordCount()));

    // The server is back: the first 刷新 reads the list again.
    database->relay->reachAgain();
    const int told = workstation->messages->texts().size();
    delete CurrentEntryScreen();
    QTest::mouseClick(browse->Tbrefresh, Qt::LeftButton);
    EXPECT_EQ(toldSince(told), QStringList());
    EXPECT_TRUE(browse->q_brow->active());
    EXPECT_TRUE(browse->q_brow->locate("po_no", po));
}

TEST_F(LostCommitReply, AfterAnOutageTheFirstRefreshReadsAgainAndTheSaveAsksTheServer) {
    struct Case {
        const char* what;
        bool triedMeanwhile; // a key pressed while the server was away tried in vain
    } cases[] = {{"nothing tried meanwhile", false}, {"a try failed meanwhile", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int orders = browse->q_brow->recordCount();
        Tf_moduleinsert* s = typeNewOrder(*browse, 2.345);
        ASSERT_TRUE(s);
        const QString po = s->q_m->fieldByName("po_no")->asString();
        // The answer is lost and the server stays away past the lookup.
        database->relay->cutAtNextCommit(CommitCutRelay::Cut::AfterCommit, true);
        EXPECT_THROW(s->ebpostClick(), CommitLostError);
        if (c.triedMeanwhile) {
            EXPECT_FALSE(ReconnectIfLost());
        }
        database->relay->reachAgain();
        const int told = workstation->messages->texts().size();
        // The list moves only once the entry screen's typed order is saved:
        // the save asks the server first, which stored it already.
        workstation->messages->expectChoice(kelu::MessageService::Yes);
        QTest::mouseClick(browse->Tbrefresh, Qt::LeftButton);
        EXPECT_EQ(toldSince(told), QStringList{QStringLiteral("數據已經修改,是否保存?")});
        EXPECT_TRUE(browse->q_brow->active());
        EXPECT_EQ(browse->q_brow->recordCount(), orders + 1);
        // The order typed is the one the server stored: 保存 writes nothing more.
        s->ebpost->click();
        EXPECT_EQ(toldSince(told), QStringList{QStringLiteral("數據已經修改,是否保存?")});
        EXPECT_FALSE(s->ebpost->isEnabled());
        EXPECT_EQ(s->q_m->pendingCount() + s->Q_d->pendingCount(), 0);
        EXPECT_EQ(database->stored(po), 1);
        EXPECT_EQ(workstation->module->SysConnect->scalar("select count(*) from pomaster").toInt(),
                  orders + 1);
        delete CurrentEntryScreen();
    }
}
