/*
 * Tests the batch-update mode of DataSet against the item and note tables from OpenItemsTest.
 * Posted edits, deletes and inserts wait in the dataset until updateBatch writes them, and
 * pendingCount tells how many wait. The cases cover conflicts with a second connection,
 * transactions begun by the caller, tables without a key, joined and computed columns,
 * cancelBatch, generated keys and rows a trigger skips. The helpers read through db(), so they see
 * what the batch wrote on that connection.
 */
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/platform/data/Fixtures.h"
#include "tests/support/TestDatabase.h"

using namespace kelu::data;
using namespace kelu::test;

class BatchUpdateTest : public OpenItemsTest {
protected:
    // Queries the table directly rather than the dataset, so the result is what is in the
    // database.
    QString name(const char* code) {
        return db()
            .scalar("select item_name from item where item_code = :c", {{"c", code}})
            .toString();
    }
    int count() { return db().scalar("select count(*) from item").toInt(); }
    // Posts the change into ds only; nothing reaches the table until updateBatch.
    void editName(const char* code, const QString& value) {
        ASSERT_TRUE(ds.locate("item_code", code));
        ds.edit();
        ds.fieldByName("item_name")->setValue(value);
        ds.post();
    }
};
KELU_INSTANTIATE_ENGINES(BatchUpdateTest);

TEST_P(BatchUpdateTest, WritesDeletesUpdatesAndInserts) {
    // The quote, semicolon and comment marks must come back as one literal value.
    editName("A001", "O'Brien; --");
    ASSERT_TRUE(ds.locate("item_code", "A002"));
    ds.deleteRecord();
    ds.append();
    ds.fieldByName("item_code")->setValue("A009");
    ds.fieldByName("item_name")->setValue("新品");
    ds.post();
    EXPECT_EQ(count(), 3) << "nothing is written before UpdateBatch";
    ds.updateBatch();
    EXPECT_EQ(ds.pendingCount(), 0);
    EXPECT_EQ(name("A001"), "O'Brien; --");
    EXPECT_EQ(name("A009"), "新品");
    EXPECT_EQ(count(), 3);
    EXPECT_TRUE(db().scalar("select count(*) from item where item_code='A002'").toInt() == 0);
    // Saved rows are ordinary rows again: a second batch writes nothing.
    ds.updateBatch();
    EXPECT_EQ(count(), 3);
}

// Every save reads its rows back. Values that come back as they were
// keep their place in the store: a long document saved again and again
// would otherwise take room for all its lines' texts at each save.
TEST_P(BatchUpdateTest, ValuesThatComeBackAsSavedKeepTheirPlaceInTheStore) {
    // Records the row's bookmark and column indexes so the store can be read at that row before
    // and after each save.
    ASSERT_TRUE(ds.locate("item_code", "A001"));
    const std::size_t row = std::size_t(ds.bookmark());
    const int code = ds.fieldByName("item_code")->index();
    const int nameColumn = ds.fieldByName("item_name")->index();
    for (const char* value : {"first", "second"}) {
        SCOPED_TRACE(value);
        editName("A001", value);
        // textAt gives a view into the dataset's store. Its data pointer must stay the same after
        // the save, for the unchanged code and the changed name alike, on the first save and the
        // second.
        const char* codeAt = ds.store().textAt(row, code).data();
        const char* nameAt = ds.store().textAt(row, nameColumn).data();
        ds.updateBatch();
        EXPECT_EQ(name("A001"), value);
        EXPECT_EQ(ds.store().textAt(row, code).data(), codeAt);
        EXPECT_EQ(ds.store().textAt(row, nameColumn).data(), nameAt);
        EXPECT_EQ(ds.fieldByName("item_name")->asString(), value);
    }
}

// The other connection changes A001's name first, and the batch holds A002 as well. The conflict
// must undo the A002 write, name A001, keep both changes pending and leave no transaction open.
TEST_P(BatchUpdateTest, AnotherUsersChangeToTheSameColumnIsAConflict) {
    auto other = database().openSecond();
    other->execute("update item set item_name = 'theirs' where item_code = 'A001'");
    editName("A002", "mine 2");
    editName("A001", "mine 1");
    try {
        ds.updateBatch();
        FAIL() << "no conflict reported";
    } catch (const ConflictError& e) {
        EXPECT_TRUE(e.message().contains("A001")) << e.message().toStdString();
    }
    EXPECT_EQ(name("A002"), "Item 2") << "nothing of the failed batch is saved";
    EXPECT_EQ(name("A001"), "theirs");
    EXPECT_EQ(ds.pendingCount(), 2) << "the user's changes stay pending";
    EXPECT_FALSE(db().inTransaction());
}

TEST_P(BatchUpdateTest, ChangesToOtherColumnsSinceTheRowWasReadAreAConflict) {
    // The row is matched on everything read from it: the key alone may name
    // another row by now, so a row that is not as read is not written.
    auto other = database().openSecond();
    // Only qty changes on the other connection while the name is edited here. Because the row is
    // matched on all the values read, the write finds no row and throws ConflictError, leaving qty
    // 99 and the name unchanged.
    other->execute("update item set qty = 99 where item_code = 'A001'");
    editName("A001", "mine");
    EXPECT_THROW(ds.updateBatch(), ConflictError);
    EXPECT_EQ(name("A001"), "Item 1");
    EXPECT_DOUBLE_EQ(db().scalar("select qty from item where item_code='A001'").toDouble(), 99);
    EXPECT_EQ(ds.pendingCount(), 1);
}

TEST_P(BatchUpdateTest, ADeletedRowIsAConflictForUpdateAndDelete) {
    auto other = database().openSecond();
    // Both rows are gone. The update of A001 and, after cancelBatch, the delete of A002 must each
    // find no row.
    other->execute("delete from item where item_code in ('A001', 'A002')");
    editName("A001", "gone");
    EXPECT_THROW(ds.updateBatch(), ConflictError);
    ds.cancelBatch();
    ASSERT_TRUE(ds.locate("item_code", "A002"));
    ds.deleteRecord();
    EXPECT_THROW(ds.updateBatch(), ConflictError);
}

// updateBatch inside the caller's transaction clears the pending count, but the rollback makes the
// row pending again. So the same batch can be written again and committed.
TEST_P(BatchUpdateTest, RollbackOfTheCallersTransactionKeepsRowsPendingForARetry) {
    editName("A001", "master and detail");
    db().beginTrans();
    ds.updateBatch();
    EXPECT_EQ(ds.pendingCount(), 0);
    db().rollbackTrans();
    EXPECT_EQ(name("A001"), "Item 1");
    EXPECT_EQ(ds.pendingCount(), 1);

    db().beginTrans();
    ds.updateBatch();
    db().commitTrans();
    EXPECT_EQ(name("A001"), "master and detail");
    EXPECT_EQ(ds.pendingCount(), 0);
}

// A dataset opened again inside a transaction starts afresh: how its rows
// stood before an earlier save is none of the rows it reads now, and a
// later rollback gives back the rows as read since.
TEST_P(BatchUpdateTest, ARollbackAfterTheDataSetWasOpenedAgainKeepsTheRowsAsReadAgain) {
    // Close and open inside the transaction drop the dataset's state from before the first save.
    // After the second rollback only the edit to second is pending, and writing it again finds the
    // row as committed, first.
    db().beginTrans();
    editName("A001", "first");
    ds.updateBatch();
    ds.close();
    ds.open();
    db().commitTrans();
    EXPECT_EQ(name("A001"), "first");

    db().beginTrans();
    editName("A001", "second");
    ds.updateBatch();
    db().rollbackTrans();
    EXPECT_EQ(ds.pendingCount(), 1);
    ds.updateBatch();
    EXPECT_EQ(name("A001"), "second");
    EXPECT_EQ(ds.pendingCount(), 0);
}

// The duplicate A001 insert fails, yet the caller's transaction stays open. Its earlier qty update
// is committed, and the insert stays pending.
TEST_P(BatchUpdateTest, AFailedBatchInsideATransactionLeavesItUsable) {
    ds.append();
    ds.fieldByName("item_code")->setValue("A001"); // duplicate key
    ds.post();
    db().beginTrans();
    db().execute("update item set qty = 0 where item_code = 'A003'");
    EXPECT_THROW(ds.updateBatch(), DataError);
    EXPECT_TRUE(db().inTransaction());
    db().commitTrans();
    EXPECT_DOUBLE_EQ(db().scalar("select qty from item where item_code='A003'").toDouble(), 0);
    EXPECT_EQ(ds.pendingCount(), 1);
}

TEST_P(BatchUpdateTest, TablesWithoutAKeyCompareWholeRows) {
    DataSet notes;
    notes.setConnection(&db());
    notes.setCommandText("select * from note order by line");
    notes.open();
    notes.setRecNo(2);
    notes.edit();
    notes.fieldByName("body")->setValue("changed");
    notes.post();
    notes.last();
    notes.deleteRecord();
    notes.updateBatch();
    EXPECT_EQ(db().scalar("select body from note where line = 2"), "changed");
    EXPECT_EQ(db().scalar("select count(*) from note").toInt(), 2);

    // Two identical rows: a delete would touch both, so it is refused.
    db().execute("insert into note values (7, 'same')");
    db().execute("insert into note values (7, 'same')");
    notes.requery();
    ASSERT_TRUE(notes.locate("line", 7));
    notes.deleteRecord();
    EXPECT_THROW(notes.updateBatch(), ConflictError);
    EXPECT_EQ(db().scalar("select count(*) from note where line = 7").toInt(), 2);
}

TEST_P(BatchUpdateTest, JoinedAndComputedColumnsAreNeverWritten) {
    DataSet joined;
    joined.setConnection(&db());
    // Only item columns are written. body comes from the joined note and twice is computed, so
    // their edits are dropped while item_name is saved.
    joined.setCommandText("select i.item_code, i.item_name, n.body, i.qty * 2 as twice from item i "
                          "join note n on n.line = 1 order by i.item_code");
    joined.open();
    joined.edit();
    joined.fieldByName("item_name")->setValue("joined edit");
    joined.fieldByName("body")->setValue("not written");
    joined.fieldByName("twice")->setValue(1000);
    joined.post();
    joined.updateBatch();
    EXPECT_EQ(name("A001"), "joined edit");
    EXPECT_EQ(db().scalar("select body from note where line = 1"), "note 1");
}

TEST_P(BatchUpdateTest, CancelBatchRestoresEverything) {
    editName("A001", "x");
    ds.setRecNo(2);
    ds.deleteRecord();
    ds.append();
    ds.fieldByName("item_code")->setValue("A010");
    ds.post();
    ds.cancelBatch();
    EXPECT_EQ(ds.pendingCount(), 0);
    EXPECT_EQ(ds.recordCount(), 3);
    ASSERT_TRUE(ds.locate("item_code", "A001"));
    EXPECT_EQ(ds.fieldValue("item_name"), "Item 1");
    EXPECT_TRUE(ds.locate("item_code", "A002"));
    EXPECT_FALSE(ds.locate("item_code", "A010"));
}

TEST_P(BatchUpdateTest, GeneratedKeysComeBackIntoTheRow) {
    // SQLite gets an integer primary key, other engines a serial one. After the save the second
    // new row holds the id 2 read back, and the later edit finds the row by that key.
    db().execute(engine() == Engine::SQLite
                     ? "create table doc (id integer primary key, title varchar(20))"
                     : "create table doc (id serial primary key, title varchar(20))");
    DataSet docs;
    docs.setConnection(&db());
    docs.setCommandText("select * from doc");
    docs.open();
    for (const char* t : {"first", "second"}) {
        docs.append();
        docs.fieldByName("title")->setValue(t);
        docs.post();
    }
    docs.updateBatch();
    docs.last();
    EXPECT_EQ(docs.fieldValue("id").toInt(), 2);
    docs.edit();
    docs.fieldByName("title")->setValue("renamed");
    docs.post();
    docs.updateBatch();
    EXPECT_EQ(db().scalar("select title from doc where id = 2"), "renamed");
}

TEST_P(BatchUpdateTest, AnUnknownUpdateTableIsAClearError) {
    // An update table that does not exist makes updateBatch throw DataError, and the edit stays
    // pending. Naming ITEM in upper case then writes it.
    ds.setUpdateTable("nosuch");
    editName("A001", "x");
    EXPECT_THROW(ds.updateBatch(), DataError);
    ds.setUpdateTable("ITEM");
    ds.updateBatch();
    EXPECT_EQ(name("A001"), "x");
}

// A new row the table passes over without an error (a trigger that returns
// nothing) is no other user's doing: the refusal says what happened to it.
TEST_P(BatchUpdateTest, ANewRowTheTablePassesOverIsToldAsNotWritten) {
    // A before-insert trigger skips A777 on either engine, so the insert raises no error yet
    // writes no row. The message must name the key and say it was not written, without blaming
    // another user.
    if (engine() == Engine::SQLite)
        db().execute("create trigger item_skip before insert on item when new.item_code = 'A777' "
                     "begin select raise(ignore); end");
    else
        db().executeScript(
            "create function item_skip() returns trigger language plpgsql as 'begin if "
            "new.item_code = ''A777'' then return null; end if; return new; end'; "
            "create trigger item_skip before insert on item for each row execute function "
            "item_skip()");
    ds.append();
    ds.fieldByName("item_code")->setValue("A777");
    ds.fieldByName("item_name")->setValue("skipped");
    ds.post();
    QString message;
    try {
        ds.updateBatch();
    } catch (const ConflictError& e) {
        message = e.message();
    }
    EXPECT_TRUE(message.contains("item_code=A777")) << message.toStdString();
    EXPECT_TRUE(message.contains("沒有寫入")) << message.toStdString();
    EXPECT_FALSE(message.contains("其他使用者")) << message.toStdString();
    EXPECT_EQ(count(), 3);
    EXPECT_EQ(ds.pendingCount(), 1);
}
