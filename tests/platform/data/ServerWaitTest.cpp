// How often a save stops to wait for the server: what can travel with the
// statements (the begin and the transaction's id, a finished batch's
// savepoint release) does, a batch's statements go in one pipeline, and a
// document's batches saved together share one.
// Every statement is prepared by a first save of the same shape.
#include "platform/data/DataSet.h"
#include "tests/support/TestDatabase.h"
#include "tests/support/WaitCountingRelay.h"

using namespace kelu::data;
using namespace kelu::test;

// Two DataSets are opened through a relay connection, so that every round trip they make is
// counted. db() is used only for building the tables and for the final counts.
class ServerWaitTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table head (doc_no integer primary key, party varchar(20))");
        db().execute("create table line (doc_no integer, line integer, qty integer, "
                     "primary key (doc_no, line))");
        relay = std::make_unique<WaitCountingRelay>(database().serverPort());
        linked = database().openThrough(relay->port());
        for (DataSet* d : {&heads, &lines}) {
            d->setConnection(linked.get());
            d->setCommandText(d == &heads ? "select * from head order by doc_no"
                                          : "select * from line order by doc_no, line");
            d->open();
        }
    }
    // The sets hold a plain pointer to linked, so they are closed before it is reset, and the
    // relay outlives the connection that goes through it.
    void TearDown() override {
        heads.close();
        lines.close();
        linked.reset();
        relay.reset();
    }
    // The line keys (doc, 1..lineCount) differ for every document number, so repeated calls never
    // collide.
    void typeDocument(int doc, int lineCount) {
        heads.append();
        heads.field(0)->setValue(doc);
        heads.field(1)->setValue("V001");
        heads.post();
        for (int i = 1; i <= lineCount; ++i) {
            lines.append();
            lines.field(0)->setValue(doc);
            lines.field(1)->setValue(i);
            lines.field(2)->setValue(i % 7);
            lines.post();
        }
    }
    std::unique_ptr<WaitCountingRelay> relay;
    std::unique_ptr<Connection> linked;
    DataSet heads, lines;
};
// Only PostgreSQL is run.
INSTANTIATE_TEST_SUITE_P(Engines, ServerWaitTest, testing::Values(Engine::PostgreSQL), engineName);

TEST_P(ServerWaitTest, ADocumentWaitsOnceForItsBatchesAndOnceForTheCommit) {
    struct Case {
        const char* what;
        int lines;
    };
    const Case cases[] = {{"a few lines", 5}, {"more lines than one pipeline used to hold", 4500}};
    int doc = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Round 0 is left unchecked; only the second save of the same shape is counted.
        for (int round = 0; round < 2; ++round) {
            typeDocument(++doc, c.lines);
            // This drains the waits left by earlier work, so that the check below sees only the
            // save.
            relay->takeWaits();
            linked->beginTrans();
            DataSet::updateBatches({&heads, &lines});
            linked->commitTrans();
            if (round == 1) {
                // There is one wait for both sets' batches and one for the commit, even at 4500
                // lines.
                EXPECT_EQ(relay->takeWaits(), 2);
            }
        }
    }
    EXPECT_EQ(db().scalar("select count(*) from line").toInt(), 2 * 5 + 2 * 4500);
}

TEST_P(ServerWaitTest, ASaveInItsOwnTransactionWaitsForItsBatchAndItsCommit) {
    for (int doc = 1; doc <= 2; ++doc) {
        typeDocument(doc, 3000);
        relay->takeWaits();
        // Only lines are saved here, with no enclosing transaction; the posted head rows are left
        // unsaved.
        lines.updateBatch();
        if (doc == 2) {
            EXPECT_EQ(relay->takeWaits(), 2);
        }
    }
    // Two documents of 3000 lines each.
    EXPECT_EQ(db().scalar("select count(*) from line").toInt(), 6000);
}
