// Saving to a table another workstation changed after this connection first
// looked it up: the save follows the table as it is now, or fails with a
// true error and loses nothing.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/support/TestDatabase.h"

#include <functional>

using namespace kelu::data;
using namespace kelu::test;

class TableChangeTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        other = database().openSecond();
    }
    // The connection learns the table by saving a row to it.
    void saveOnce(const QString& table) {
        DataSet first;
        first.setConnection(&db());
        first.setCommandText("select * from " + table);
        first.open();
        first.append();
        first.fieldByName("id")->setValue(99);
        first.fieldByName("code")->setValue("z");
        first.fieldByName("name")->setValue("first");
        first.post();
        first.updateBatch();
    }
    void open(const QString& table) {
        ds.setConnection(&db());
        ds.setCommandText("select * from " + table + " order by code");
        ds.open();
    }
    QString rows(const QString& table) {
        DataSet all;
        all.setConnection(other.get());
        all.setCommandText("select id, code, name from " + table + " order by code");
        all.open();
        QStringList out;
        for (; !all.eof(); all.next())
            out << all.field(0)->asString() + ',' + all.field(1)->asString() + ',' +
                       all.field(2)->asString();
        return out.join(';');
    }
    DataSet ds;
    std::unique_ptr<Connection> other;
};
KELU_INSTANTIATE_ENGINES(TableChangeTest);

TEST_P(TableChangeTest, SaveFollowsTheTableAsItIsNow) {
    struct Case {
        const char* name;
        QString before, after; // create statements
        QString table;         // as the statements name it afterwards
        std::function<void(DataSet&)> change;
        QString expected;
    } cases[] = {
        {"key moved, delete",
         "create table t (id integer primary key, code varchar(10), name varchar(20))",
         "create table t (id integer, code varchar(10) primary key, name varchar(20))", "t",
         [](DataSet& d) {
             ASSERT_TRUE(d.locate("code", "a"));
             d.deleteRecord();
         },
         "1,b,x"},
        {"key moved, update",
         "create table t (id integer primary key, code varchar(10), name varchar(20))",
         "create table t (id integer, code varchar(10) primary key, name varchar(20))", "t",
         [](DataSet& d) {
             ASSERT_TRUE(d.locate("code", "a"));
             d.edit();
             d.fieldByName("name")->setValue("mine");
             d.post();
         },
         "1,a,mine;1,b,x"},
        {"name spelt otherwise, insert",
         "create table \"Tc\" (id integer primary key, code varchar(10), name varchar(20))",
         "create table tc (id integer, code varchar(10) primary key, name varchar(20))", "tc",
         [](DataSet& d) {
             d.append();
             d.fieldByName("id")->setValue(2);
             d.fieldByName("code")->setValue("c");
             d.fieldByName("name")->setValue("new");
             d.post();
         },
         "1,a,x;1,b,x;2,c,new"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ds.close();
        db().execute(c.before);
        const QString quoted = c.before.section(' ', 2, 2);
        saveOnce(quoted);
        other->execute("drop table " + quoted);
        other->execute(c.after);
        other->execute("insert into " + c.table + " (id, code, name) values (1, 'a', 'x')");
        other->execute("insert into " + c.table + " (id, code, name) values (1, 'b', 'x')");
        open(c.table);
        c.change(ds);
        EXPECT_NO_THROW(ds.updateBatch());
        EXPECT_EQ(ds.pendingCount(), 0);
        EXPECT_EQ(rows(c.table), c.expected);
        ds.close();
        db().execute("drop table " + c.table);
    }
}

TEST_P(TableChangeTest, TableGoneIsATrueErrorAndLosesNothing) {
    db().execute("create table t (id integer primary key, code varchar(10), name varchar(20))");
    saveOnce("t");
    open("t");
    ds.append();
    ds.fieldByName("id")->setValue(1);
    ds.fieldByName("code")->setValue("a");
    ds.post();
    other->execute("drop table t");
    try {
        ds.updateBatch();
        ADD_FAILURE() << "saved to a table that is gone";
    } catch (const DataError& e) {
        EXPECT_TRUE(e.message().contains('t')) << e.message().toStdString();
    }
    EXPECT_EQ(ds.pendingCount(), 1);
    EXPECT_EQ(ds.fieldByName("code")->asString(), "a");
}

TEST_P(TableChangeTest, InsideTheCallersTransactionTheFailedTryIsUndoneAndTheRestKept) {
    db().execute(
        "create table \"Tc\" (id integer primary key, code varchar(10), name varchar(20))");
    saveOnce("\"Tc\"");
    other->execute("drop table \"Tc\"");
    other->execute("create table tc (id integer, code varchar(10) primary key, name varchar(20))");
    db().execute("create table keep (n integer)");
    open("tc");
    ds.append();
    ds.fieldByName("id")->setValue(2);
    ds.fieldByName("code")->setValue("c");
    ds.post();
    db().beginTrans();
    db().execute("insert into keep (n) values (1)");
    // The first try names the table as it was spelt and fails at once; the
    // caller's transaction must still be usable and hold its own row.
    EXPECT_NO_THROW(ds.updateBatch());
    EXPECT_NO_THROW(db().execute("insert into keep (n) values (2)"));
    db().commitTrans();
    EXPECT_EQ(rows("tc"), "2,c,");
    EXPECT_EQ(other->scalar("select count(*) from keep").toInt(), 2);
}
