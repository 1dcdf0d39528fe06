// A save of new rows that sends its commit along with them, without waiting
// for their answers: whatever the server refuses, nothing of the save stays,
// and the rows stay pending to be saved again.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/support/TestDatabase.h"

#include <functional>

using namespace kelu::data;
using namespace kelu::test;

class CommitWithRowsTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table cw_head (doc varchar(10) primary key, party varchar(10))");
        db().execute("create table cw_line (doc varchar(10), line integer, qty integer, "
                     "primary key (doc, line))");
        other = database().openSecond();
        head.setConnection(&db());
        head.setCommandText("select * from cw_head order by doc");
        lines.setConnection(&db());
        lines.setCommandText("select * from cw_line order by doc, line");
        head.open();
        lines.open();
    }
    void TearDown() override {
        head.close();
        lines.close();
        other.reset();
    }
    // A document of two lines, typed.
    void type(const char* doc) {
        head.append();
        head.fieldByName("doc")->setValue(doc);
        head.fieldByName("party")->setValue("P1");
        head.post();
        for (int line : {1, 2}) {
            lines.append();
            lines.fieldByName("doc")->setValue(doc);
            lines.fieldByName("line")->setValue(line);
            lines.fieldByName("qty")->setValue(line * 10);
            lines.post();
        }
    }
    // Saved as the document screen saves: lines, then the head, then the commit.
    void save() {
        db().beginTrans();
        try {
            DataSet::updateBatches({&lines, &head}, nullptr, true);
            db().commitTrans();
        } catch (...) {
            if (db().inTransaction()) db().rollbackTrans();
            throw;
        }
    }
    // Lines / their total quantity / heads.
    std::string stored() {
        return (other->scalar("select count(*) || '/' || coalesce(sum(qty), 0) from cw_line")
                    .toString() +
                "/" + other->scalar("select count(*) from cw_head").toString())
            .toStdString();
    }

    std::unique_ptr<Connection> other;
    DataSet head, lines;
};
INSTANTIATE_TEST_SUITE_P(Engines, CommitWithRowsTest, testing::Values(Engine::PostgreSQL),
                         engineName);

TEST_P(CommitWithRowsTest, WhatTheServerRefusesLeavesNothingStored) {
    struct Case {
        const char* what;
        const char* change; // made by another program after the tables were first saved to
        const char* undo;
        const char* error; // in the message
    } cases[] = {
        // Found out only inside the transaction: rows dropped without an
        // error would be committed with the head.
        {"a trigger that drops new lines",
         "create function cw_drop() returns trigger language plpgsql as "
         "'begin return null; end'; create trigger cw_drop before insert on cw_line "
         "for each row execute function cw_drop()",
         "drop trigger cw_drop on cw_line; drop function cw_drop()", "cw_line"},
        {"a rule that turns new lines away",
         "create rule cw_away as on insert to cw_line do instead nothing",
         "drop rule cw_away on cw_line", "cw_line"},
        // Refused by the commit itself.
        {"a check deferred to the commit",
         "create function cw_late() returns trigger language plpgsql as "
         "'begin if new.qty > 15 then raise exception ''qty too large''; end if; return null; "
         "end'; "
         "create constraint trigger cw_late after insert on cw_line deferrable initially deferred "
         "for each row execute function cw_late()",
         "drop trigger cw_late on cw_line; drop function cw_late()", "qty too large"},
    };
    int doc = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The connection learns the tables as they are before the change.
        const QByteArray first = "D" + QByteArray::number(++doc);
        type(first.constData());
        save();
        const std::string before = stored();
        other->executeScript(c.change);
        const QByteArray second = "D" + QByteArray::number(++doc);
        type(second.constData());
        QString message;
        try {
            save();
        } catch (const DataError& e) {
            message = e.message();
        }
        EXPECT_TRUE(message.contains(c.error)) << message.toStdString();
        EXPECT_EQ(stored(), before) << "nothing of the refused save stays";
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(head.pendingCount(), 1);
        EXPECT_EQ(lines.pendingCount(), 2);
        // Put right, the same rows save once.
        other->executeScript(c.undo);
        save();
        EXPECT_EQ(head.pendingCount(), 0);
        EXPECT_EQ(lines.pendingCount(), 0);
        EXPECT_EQ(other
                      ->scalar("select count(*) from cw_line where doc = :d",
                               {{"d", QString::fromLatin1(second)}})
                      .toInt(),
                  2);
    }
}

TEST_P(CommitWithRowsTest, ChangedRowsStillWaitForTheirAnswersBeforeTheCommit) {
    type("D1");
    save();
    EXPECT_EQ(stored(), "2/30/1");
    // Another user changes a line the screen shows: the screen's change of
    // it is refused, and the new line saved with it is not committed.
    other->execute("update cw_line set qty = 99 where doc = 'D1' and line = 1");
    ASSERT_TRUE(lines.locate("line", 1));
    lines.edit();
    lines.fieldByName("qty")->setValue(11);
    lines.post();
    lines.append();
    lines.fieldByName("doc")->setValue("D1");
    lines.fieldByName("line")->setValue(3);
    lines.fieldByName("qty")->setValue(30);
    lines.post();
    EXPECT_THROW(save(), ConflictError);
    EXPECT_EQ(stored(), "2/119/1");
    EXPECT_EQ(lines.pendingCount(), 2);
}

TEST_P(CommitWithRowsTest, ARollbackAfterTheCommitWentAlongKeepsTheRowsSaved) {
    // A caller that gives up after all: the commit has gone, so the rows
    // show what the server holds, and saving again stores nothing twice.
    type("D1");
    db().beginTrans();
    DataSet::updateBatches({&lines, &head}, nullptr, true);
    db().rollbackTrans();
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(stored(), "2/30/1");
    EXPECT_EQ(head.pendingCount(), 0);
    EXPECT_EQ(lines.pendingCount(), 0);
    save();
    EXPECT_EQ(stored(), "2/30/1");
}
