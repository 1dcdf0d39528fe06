// A connection that breaks while its commit is under way: the save tells
// what really happened on the server, found out on a new connection, and
// never stores a document twice because an answer got lost.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/support/CommitCutRelay.h"
#include "tests/support/TestDatabase.h"

#include <optional>

using namespace kelu::data;
using namespace kelu::test;

class LostCommitTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table head (id integer primary key, note varchar(20))");
        schema = db().scalar("select current_schema()").toString();
        relay = std::make_unique<CommitCutRelay>(database().serverPort());
        linked = database().openThrough(relay->port());
        heads.setConnection(linked.get());
        heads.setCommandText("select * from head order by id");
        heads.open();
    }
    void TearDown() override {
        heads.close();
        linked.reset();
        relay.reset();
    }
    int stored() { return db().scalar("select count(*) from head").toInt(); }
    // Saves the pending rows as the screens do: their own transaction,
    // rolled back on failure.
    // withRows: the commit may go along with the new rows, unanswered.
    void save(bool withRows = false) {
        const bool began = linked->beginTransIfNone();
        try {
            if (withRows)
                DataSet::updateBatches({&heads}, nullptr, began);
            else
                heads.updateBatch();
            if (began) linked->commitTrans();
        } catch (...) {
            if (began && linked->inTransaction()) linked->rollbackTrans();
            throw;
        }
    }
    // One new row, typed over an empty table on a working connection.
    void typeNewRow() {
        db().execute("delete from head");
        if (!linked->isOpen()) linked->open(linked->settings());
        findTablesAgain();
        heads.requery();
        heads.append();
        heads.fieldByName("id")->setValue(1);
        heads.fieldByName("note")->setValue("order");
        heads.post();
    }
    // A new connection knows nothing of the session's settings.
    // Read, not written: a write would first ask about a commit whose fate
    // is not known, and the save is where that is to be seen.
    void findTablesAgain() {
        linked->scalar("select set_config('search_path', :p, false)", {{"p", schema + ", public"}});
    }

    QString schema;
    std::unique_ptr<CommitCutRelay> relay;
    std::unique_ptr<Connection> linked;
    DataSet heads;
};
INSTANTIATE_TEST_SUITE_P(Engines, LostCommitTest, testing::Values(Engine::PostgreSQL), engineName);

TEST_P(LostCommitTest, TheSaveTellsWhetherTheServerCommitted) {
    using Outcome = CommitLostError::Outcome;
    struct Case {
        const char* what;
        CommitCutRelay::Cut cut;
        bool unreachable;
        std::optional<Outcome> error; // none: reported saved
        int storedAfter;
    } cases[] = {
        {"answer lost after the commit", CommitCutRelay::Cut::AfterCommit, false, std::nullopt, 1},
        {"link lost before the commit", CommitCutRelay::Cut::BeforeCommit, false,
         Outcome::NotCommitted, 0},
        {"server unreachable afterwards", CommitCutRelay::Cut::AfterCommit, true, Outcome::NotKnown,
         1},
    };
    for (const bool withRows : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            SCOPED_TRACE(withRows ? "commit sent with the rows" : "commit after the answers");
            typeNewRow();
            relay->cutAtNextCommit(c.cut, c.unreachable);
            std::optional<Outcome> error;
            QString message;
            try {
                save(withRows);
            } catch (const CommitLostError& e) {
                error = e.outcome();
                message = e.message();
            }
            EXPECT_TRUE(relay->cutMade());
            EXPECT_EQ(relay->cutCommitWasPipelined(), withRows);
            EXPECT_EQ(error, c.error) << message.toStdString();
            EXPECT_EQ(stored(), c.storedAfter);
            EXPECT_FALSE(linked->inTransaction());
            relay->cutAtNextCommit(CommitCutRelay::Cut::None);
            if (!error) {
                // Saved: nothing is pending, and saving again stores nothing twice.
                EXPECT_EQ(heads.pendingCount(), 0);
                findTablesAgain();
                save();
                EXPECT_EQ(stored(), 1);
            } else if (*error == Outcome::NotCommitted) {
                // Not saved: the row is pending still, and the next save stores it once.
                EXPECT_EQ(heads.pendingCount(), 1);
                findTablesAgain();
                save();
                EXPECT_EQ(stored(), 1);
                EXPECT_EQ(heads.pendingCount(), 0);
            } else {
                // Unknown: said so, with the row kept for the user to check.
                EXPECT_EQ(heads.pendingCount(), 1);
                EXPECT_TRUE(message.contains("無法確定")) << message.toStdString();
            }
        }
}

TEST_P(LostCommitTest, AFateNotKnownIsAskedOfTheServerAtTheNextSave) {
    // The answer to the commit is lost, or the commit never arrives, and the
    // server stays away past the lookup's wait. When it is back the next
    // save asks it about that very transaction: a row stored is not stored
    // twice, one not stored is stored now, and a later change still goes.
    struct Case {
        const char* what;
        CommitCutRelay::Cut cut;
        bool typedSince; // the note changed again while the fate was unknown
        bool alone;      // saved again by the dataset alone, in a transaction of its own
    } cases[] = {
        {"stored, nothing typed since", CommitCutRelay::Cut::AfterCommit, false, false},
        {"stored, the note typed again", CommitCutRelay::Cut::AfterCommit, true, false},
        {"stored, saved again alone", CommitCutRelay::Cut::AfterCommit, false, true},
        {"not stored", CommitCutRelay::Cut::BeforeCommit, false, false},
        {"not stored, saved again alone", CommitCutRelay::Cut::BeforeCommit, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay->reachAgain();
        typeNewRow();
        relay->cutAtNextCommit(c.cut, true);
        try {
            save();
            ADD_FAILURE() << "reported saved";
        } catch (const CommitLostError& e) {
            EXPECT_EQ(e.outcome(), CommitLostError::Outcome::NotKnown);
        }
        EXPECT_EQ(heads.pendingCount(), 1);
        if (c.typedSince) {
            heads.edit();
            heads.fieldByName("note")->setValue("order 2");
            heads.post();
        }
        relay->reachAgain();
        linked->open(linked->settings());
        findTablesAgain();
        c.alone ? heads.updateBatch() : save();
        EXPECT_EQ(stored(), 1);
        EXPECT_EQ(db().scalar("select note from head").toString(),
                  c.typedSince ? "order 2" : "order");
        EXPECT_EQ(heads.pendingCount(), 0);
        // Nothing is asked twice: the following save is an ordinary one.
        heads.edit();
        heads.fieldByName("note")->setValue("later");
        heads.post();
        save();
        EXPECT_EQ(db().scalar("select note from head").toString(), "later");
        EXPECT_EQ(stored(), 1);
    }
}

TEST_P(LostCommitTest, WhileTheServerCannotTellNothingIsWritten) {
    typeNewRow();
    relay->cutAtNextCommit(CommitCutRelay::Cut::AfterCommit, true);
    EXPECT_THROW(save(), CommitLostError);
    relay->reachAgain();
    linked->open(linked->settings());
    // The link that asks breaks (the server restarting once more): the
    // save is refused, and neither a second row nor any statement goes.
    relay->breakLookups(1);
    try {
        save();
        ADD_FAILURE() << "saved without an answer";
    } catch (const CommitLostError& e) {
        EXPECT_EQ(e.outcome(), CommitLostError::Outcome::NotKnown);
        EXPECT_TRUE(e.message().contains("什麼都沒有寫入")) << e.message().toStdString();
    }
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(heads.pendingCount(), 1);
    EXPECT_FALSE(linked->inTransaction());
    linked->open(linked->settings());
    findTablesAgain();
    save();
    EXPECT_EQ(stored(), 1);
    EXPECT_EQ(heads.pendingCount(), 0);
}

TEST_P(LostCommitTest, TheLookupAsksAgainWhenARestartEndsItsNewLink) {
    for (const auto cut : {CommitCutRelay::Cut::AfterCommit, CommitCutRelay::Cut::BeforeCommit}) {
        const bool committed = cut == CommitCutRelay::Cut::AfterCommit;
        SCOPED_TRACE(committed ? "committed" : "not committed");
        typeNewRow();
        relay->cutAtNextCommit(cut);
        relay->breakLookups(1);
        std::optional<CommitLostError::Outcome> error;
        try {
            save();
        } catch (const CommitLostError& e) {
            error = e.outcome();
        }
        EXPECT_EQ(error,
                  committed ? std::nullopt : std::optional(CommitLostError::Outcome::NotCommitted));
        EXPECT_EQ(stored(), committed ? 1 : 0);
        EXPECT_EQ(heads.pendingCount(), committed ? 0 : 1);
        if (!committed) heads.cancelBatch();
    }
}

// While a commit's fate is not known, a new row shows what the server holds
// should it have landed (rounded, filled in by the table); once the server
// tells, the row saves on from there: no conflict with itself, and a row
// never stored is stored with what the table fills in again.
TEST_P(LostCommitTest, ARowWhoseFateWasNotKnownSavesOnFromWhatTheServerHolds) {
    db().execute("create table tally (id serial primary key, qty numeric(12,2), state "
                 "varchar(10) default 'AUTO', note varchar(20))");
    struct Case {
        const char* what;
        CommitCutRelay::Cut cut;
        bool alone; // saved by the dataset in a transaction of its own
    } cases[] = {
        {"stored", CommitCutRelay::Cut::AfterCommit, false},
        {"stored, saved alone", CommitCutRelay::Cut::AfterCommit, true},
        {"not stored", CommitCutRelay::Cut::BeforeCommit, false},
        {"not stored, saved alone", CommitCutRelay::Cut::BeforeCommit, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        relay->reachAgain();
        db().execute("delete from tally");
        if (!linked->isOpen()) linked->open(linked->settings());
        findTablesAgain();
        DataSet rows;
        rows.setConnection(linked.get());
        rows.setCommandText("select * from tally order by id");
        rows.open();
        rows.append();
        rows.fieldByName("qty")->setValue(1.234);
        rows.fieldByName("note")->setValue("typed");
        rows.post();
        auto saveRows = [&] {
            if (c.alone) {
                rows.updateBatch();
                return;
            }
            linked->beginTrans();
            try {
                rows.updateBatch();
                linked->commitTrans();
            } catch (...) {
                if (linked->inTransaction()) linked->rollbackTrans();
                throw;
            }
        };
        relay->cutAtNextCommit(c.cut, true);
        EXPECT_THROW(saveRows(), CommitLostError);
        EXPECT_EQ(rows.pendingCount(), 1);
        EXPECT_EQ(rows.fieldByName("qty")->value().toDouble(), 1.23);

        relay->reachAgain();
        linked->open(linked->settings());
        findTablesAgain();
        saveRows();
        EXPECT_EQ(rows.pendingCount(), 0);
        EXPECT_EQ(
            db().scalar("select count(*) from tally where state = 'AUTO' and qty = 1.23").toInt(),
            1);
        EXPECT_EQ(rows.fieldByName("state")->value().toString(), "AUTO");
        EXPECT_EQ(rows.fieldByName("id")->value(), db().scalar("select id from tally"));
        rows.edit();
        rows.fieldByName("note")->setValue("later");
        rows.post();
        ASSERT_NO_THROW(saveRows());
        EXPECT_EQ(db().scalar("select note from tally").toString(), "later");
        EXPECT_EQ(db().scalar("select count(*) from tally").toInt(), 1);
    }
}
