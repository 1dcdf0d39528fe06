// Saves inside transactions that fail, are rolled back by the engine itself,
// or save the same rows twice: rows stay pending until they are really saved,
// and a retry writes each row exactly once.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/support/TestDatabase.h"

using namespace kelu::data;
using namespace kelu::test;

class TransactionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        if (engine() == Engine::SQLite) db().execute("pragma foreign_keys = on");
        db().execute("create table head (id integer primary key, note varchar(20))");
        db().execute("create table line (id integer primary key, head_id integer references "
                     "head (id) deferrable initially deferred, qty integer)");
        // A negative quantity makes the engine end the whole transaction.
        if (engine() == Engine::SQLite) {
            db().execute("create trigger line_check before insert on line when new.qty < 0 "
                         "begin select raise(rollback, 'negative quantity'); end");
        } else {
            db().execute("create function line_check() returns trigger language plpgsql as $$ "
                         "begin if new.qty < 0 then raise exception 'negative quantity'; end if; "
                         "return new; end $$");
            db().execute("create trigger line_check before insert on line for each row execute "
                         "function line_check()");
        }
        for (DataSet* d : {&heads, &lines}) {
            d->setConnection(&db());
            d->setCommandText(d == &heads ? "select * from head order by id"
                                          : "select * from line order by id");
            d->open();
        }
    }
    void add(DataSet& d, const QVariantList& values) {
        d.append();
        for (int i = 0; i < values.size(); ++i)
            d.field(i)->setValue(values[i]);
        d.post();
    }
    int count(const char* table) {
        return db().scalar(QStringLiteral("select count(*) from %1").arg(table)).toInt();
    }
    // Saves both datasets in one transaction; false when it failed and was rolled back.
    bool saveBoth() {
        db().beginTrans();
        try {
            heads.updateBatch();
            lines.updateBatch();
            db().commitTrans();
            return true;
        } catch (const DataError&) {
            if (db().inTransaction()) db().rollbackTrans();
            return false;
        }
    }
    DataSet heads, lines;
};
KELU_INSTANTIATE_ENGINES(TransactionTest);

TEST_P(TransactionTest, AFailedTransactionLeavesEveryRowPendingForARetry) {
    struct Case {
        const char* what;
        int headId;
        int badQty;  // the engine rolls back
        int badHead; // the commit fails
    } cases[] = {
        {"engine rollback", 1, -1, 1},
        {"failed commit", 2, 1, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db().execute("delete from line");
        db().execute("delete from head");
        heads.requery();
        lines.requery();
        add(heads, {c.headId, "master"});
        add(lines, {10, c.headId, 5});
        add(lines, {11, c.badHead, c.badQty});
        EXPECT_FALSE(saveBoth());
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(heads.pendingCount(), 1);
        EXPECT_EQ(lines.pendingCount(), 2);
        EXPECT_EQ(count("head"), 0);
        // Nobody is locked out by a transaction left open.
        auto other = database().openSecond();
        other->execute("insert into head (id, note) values (500, 'other user')");
        other->execute("delete from head where id = 500");

        ASSERT_TRUE(lines.locate("id", 11));
        lines.edit();
        lines.fieldByName("head_id")->setValue(c.headId);
        lines.fieldByName("qty")->setValue(1);
        lines.post();
        EXPECT_TRUE(saveBoth());
        EXPECT_EQ(count("head"), 1);
        EXPECT_EQ(count("line"), 2);
        EXPECT_EQ(heads.pendingCount() + lines.pendingCount(), 0);
    }
}

TEST_P(TransactionTest, AFailedCommitOfTheDataSetsOwnTransactionIsReported) {
    add(lines, {1, 42, 1}); // no head 42 yet: the deferred key fails at commit
    EXPECT_THROW(lines.updateBatch(), DataError);
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(lines.pendingCount(), 1);
    db().execute("insert into head (id) values (42)");
    lines.updateBatch();
    EXPECT_EQ(count("line"), 1);
    EXPECT_EQ(lines.pendingCount(), 0);
}

TEST_P(TransactionTest, SavingTheSameRowsTwiceInOneTransaction) {
    db().execute("insert into head (id, note) values (1, 'stored')");
    heads.requery();
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "committed" : "rolled back");
        db().beginTrans();
        ASSERT_TRUE(heads.locate("id", 1));
        for (const char* note : {"first", "second"}) {
            heads.edit();
            heads.fieldByName("note")->setValue(note);
            heads.post();
            EXPECT_NO_THROW(heads.updateBatch()) << note;
        }
        add(heads, {2, "new"});
        heads.updateBatch();
        heads.edit();
        heads.fieldByName("note")->setValue("new, changed");
        heads.post();
        EXPECT_NO_THROW(heads.updateBatch()) << "updated, not inserted again";
        EXPECT_EQ(heads.pendingCount(), 0);
        if (!commit) {
            db().rollbackTrans();
            EXPECT_EQ(heads.pendingCount(), 2) << "both rows are pending again";
            EXPECT_EQ(count("head"), 1);
            heads.updateBatch();
        } else {
            db().commitTrans();
        }
        EXPECT_EQ(db().scalar("select note from head where id = 1").toString(), "second");
        EXPECT_EQ(db().scalar("select note from head where id = 2").toString(), "new, changed");
        EXPECT_EQ(count("head"), 2);
        db().execute("delete from head where id = 2");
        heads.requery();
    }
}

TEST_P(TransactionTest, AConflictInsideTheCallersTransactionUndoesOnlyTheBatch) {
    db().execute("insert into head (id, note) values (1, 'a'), (2, 'a')");
    heads.requery();
    auto editBoth = [&](const char* note) {
        for (int id : {1, 2}) {
            ASSERT_TRUE(heads.locate("id", id));
            heads.edit();
            heads.fieldByName("note")->setValue(note);
            heads.post();
        }
    };
    // The same save once, so that every statement of the next one is ready
    // and all of them go to the engine together.
    editBoth("b");
    db().beginTrans();
    heads.updateBatch();
    db().commitTrans();
    // Another user changes the first row: saving it is a conflict, found
    // after the rows behind it have gone to the engine.
    editBoth("mine");
    database().openSecond()->execute("update head set note = 'theirs' where id = 1");
    db().beginTrans();
    db().execute("insert into line (id, head_id, qty) values (7, 2, 1)");
    EXPECT_THROW(heads.updateBatch(), ConflictError);
    // The caller's own work is still there and its transaction goes on.
    EXPECT_NO_THROW(db().execute("insert into line (id, head_id, qty) values (8, 2, 1)"));
    EXPECT_NO_THROW(db().commitTrans());
    EXPECT_EQ(count("line"), 2);
    EXPECT_EQ(db().scalar("select note from head where id = 2").toString(), "b")
        << "the batch's other row is undone with it";
    EXPECT_EQ(heads.pendingCount(), 2);
}

TEST_P(TransactionTest, AStatementThatFailsInABatchIsToldAndOnlyItsBatchIsUndone) {
    // The failing batch is the transaction's first (the begin goes with
    // it), or comes after a saved one (whose savepoint's release goes with it).
    struct Case {
        const char* what;
        bool headsFirst;
    } cases[] = {{"first batch of the transaction", false}, {"batch after a saved one", true}};
    int next = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int head = ++next, taken = ++next, free = ++next;
        // Another user has stored a line under the key the second new line takes.
        database().openSecond()->execute(
            QStringLiteral("insert into line (id, qty) values (%1, 0)").arg(taken));
        add(heads, {head, "saved"});
        add(lines, {free, QVariant(), 1});
        add(lines, {taken, QVariant(), 2});
        db().beginTrans();
        if (c.headsFirst) heads.updateBatch();
        try {
            lines.updateBatch();
            ADD_FAILURE() << "the taken key was not refused";
        } catch (const ConflictError& e) {
            ADD_FAILURE() << e.message().toStdString();
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("line"))) << e.message().toStdString();
        }
        EXPECT_TRUE(db().inTransaction());
        if (!c.headsFirst) heads.updateBatch();
        db().commitTrans();
        EXPECT_EQ(
            db().scalar(QStringLiteral("select note from head where id = %1").arg(head)).toString(),
            "saved");
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from line where id in (%1, %2)")
                                  .arg(free)
                                  .arg(taken))
                      .toInt(),
                  1)
            << "the failed batch's first line is undone with it";
        EXPECT_EQ(heads.pendingCount(), 0);
        EXPECT_EQ(lines.pendingCount(), 2);
        lines.cancelBatch();
    }
}

TEST_P(TransactionTest, BatchesSavedTogetherFailAsIfSavedOneAfterAnother) {
    // A failed head undoes the lines sent behind it, which stay pending; a
    // head before failed lines stays saved. Only the failed batch is undone.
    db().execute("insert into head (id, note) values (1, 'a'), (2, 'a')");
    heads.requery();
    auto editHead = [&](int id, const char* note) {
        ASSERT_TRUE(heads.locate("id", id));
        heads.edit();
        heads.fieldByName("note")->setValue(note);
        heads.post();
    };
    // A first save of each shape, so that the next ones go to the engine whole.
    int next = 10;
    editHead(1, "b");
    editHead(2, "b");
    add(lines, {++next, 1, 1});
    db().beginTrans();
    DataSet::updateBatches({&heads, &lines});
    db().commitTrans();
    enum Fault { HeadChanged, LineChanged, HeadKeyTaken, LineKeyTaken };
    struct Case {
        const char* what;
        Fault fault;
        bool conflict;
        bool headSaved;
    } cases[] = {
        {"the head changed by another user", HeadChanged, true, false},
        {"a line changed by another user", LineChanged, true, true},
        {"a new head's key taken", HeadKeyTaken, false, false},
        {"a new line's key taken", LineKeyTaken, false, true},
    };
    auto other = database().openSecond();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int line = ++next, own = 100 + 2 * next;
        if (c.fault == LineKeyTaken)
            other->execute(QStringLiteral("insert into line (id, qty) values (%1, 0)").arg(line));
        // The head's other row is saved first in its batch, and undone with it.
        editHead(2, "mine");
        if (c.fault == HeadKeyTaken)
            add(heads, {1, "taken"});
        else
            editHead(1, "mine");
        if (c.fault == HeadChanged) other->execute("update head set note = 'theirs' where id = 1");
        if (c.fault == LineChanged) {
            ASSERT_TRUE(lines.locate("id", 11));
            lines.edit();
            lines.fieldByName("qty")->setValue(9);
            lines.post();
            other->execute("update line set qty = qty + 1 where id = 11");
        }
        add(lines, {line, 1, 5});
        db().beginTrans();
        db().execute(
            QStringLiteral("insert into line (id, head_id, qty) values (%1, 1, 1)").arg(own));
        DataSet* failing = nullptr;
        try {
            DataSet::updateBatches({&heads, &lines}, &failing);
            ADD_FAILURE() << "saved";
        } catch (const ConflictError& e) {
            EXPECT_TRUE(c.conflict) << e.message().toStdString();
        } catch (const DataError& e) {
            EXPECT_FALSE(c.conflict) << e.message().toStdString();
            EXPECT_EQ(e.message().contains(QLatin1String("line")), c.headSaved)
                << e.message().toStdString();
        }
        EXPECT_EQ(failing, c.headSaved ? &lines : &heads);
        EXPECT_EQ(heads.pendingCount() == 0, c.headSaved);
        EXPECT_GT(lines.pendingCount(), 0);
        // The caller's own work is still there and its transaction goes on.
        EXPECT_NO_THROW(db().execute(
            QStringLiteral("insert into line (id, head_id, qty) values (%1, 1, 1)").arg(own + 1)));
        EXPECT_NO_THROW(db().commitTrans());
        EXPECT_EQ(db().scalar(QStringLiteral("select count(*) from line where id in (%1, %2)")
                                  .arg(own)
                                  .arg(own + 1))
                      .toInt(),
                  2);
        EXPECT_EQ(
            db().scalar(
                    QStringLiteral("select count(*) from line where id = %1 and qty = 5").arg(line))
                .toInt(),
            0)
            << "the new line is undone";
        EXPECT_EQ(db().scalar("select note from head where id = 1").toString(),
                  c.headSaved              ? "mine"
                  : c.fault == HeadChanged ? "theirs"
                                           : "b");
        EXPECT_EQ(db().scalar("select note from head where id = 2").toString(),
                  c.headSaved ? "mine" : "b");
        db().execute("update head set note = 'b'");
        heads.cancelBatch();
        lines.cancelBatch();
        heads.requery();
        lines.requery();
    }
}
