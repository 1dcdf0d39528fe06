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

// The first result read after another program rebuilt the table comes under
// the table's columns as they are now, each value under its own name.
TEST_P(TableChangeTest, AResultReadAfterTheTableChangedShowsEachValueUnderItsOwnName) {
    struct Case {
        const char* name;
        QStringList change; // run by the other program
        QString expected;   // name=value in the order of the result's columns
    } cases[] = {
        {"columns reordered",
         {"drop table t", "create table t (note varchar(20), qty integer, id integer primary key)",
          "insert into t (id, qty, note) values (1, 11, 'first')"},
         "note=first qty=11 id=1"},
        {"column added",
         {"alter table t add column extra varchar(10)", "update t set extra = 'e'"},
         "id=1 qty=11 note=first extra=e"},
        {"column dropped", {"alter table t drop column qty"}, "id=1 note=first"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("create table t (id integer primary key, qty integer, note varchar(20))");
        db().execute("insert into t (id, qty, note) values (1, 11, 'first')");
        ds.setConnection(&db());
        ds.setCommandText("select * from t");
        ds.open(); // the table as it was, known to this connection
        ds.close();
        for (const QString& s : c.change)
            other->execute(s);
        ds.open();
        QStringList shown;
        for (int i = 0; i < ds.fieldCount(); ++i)
            shown << ds.field(i)->fieldName() + '=' + ds.field(i)->asString();
        EXPECT_EQ(shown.join(' ').toStdString(), c.expected.toStdString());
        ds.close();
        db().execute("drop table t");
    }
}

namespace {
struct AfterChange {
    const char* name;
    const char* change; // run by the other program
    std::function<void(DataSet&)> edit;
    const char* check; // a single value read afterwards
    QVariant expected;
    bool postgresOnly;
};
} // namespace

// A dataset opened after another program changed the table (a column added
// or renamed, the key renamed, the key widened) saves to the table as it is
// now, with no program restart.
TEST_P(TableChangeTest, ADataSetOpenedAfterTheChangeSavesToTheTableAsItIsNow) {
    auto setAt = [](const char* code, const char* field, const char* value) {
        return [=](DataSet& d) {
            ASSERT_TRUE(d.locate("code", code));
            d.edit();
            d.fieldByName(field)->setValue(value);
            d.post();
        };
    };
    const AfterChange cases[] = {
        {"column added", "alter table t add column extra varchar(20)", setAt("a", "extra", "new"),
         "select extra from t where code = 'a'", "new", false},
        {"column renamed", "alter table t rename column name to label", setAt("a", "label", "mine"),
         "select label from t where code = 'a'", "mine", false},
        {"key renamed", "alter table t rename column id to ident", setAt("a", "name", "mine"),
         "select name from t where code = 'a'", "mine", false},
        {"key widened", "alter table t alter column id type bigint",
         [](DataSet& d) {
             d.append();
             d.fieldByName("id")->setValue(qlonglong(3000000000LL));
             d.fieldByName("code")->setValue("c");
             d.fieldByName("name")->setValue("new");
             d.post();
         },
         "select code from t where id = 3000000000", "c", true},
    };
    for (const AfterChange& c : cases) {
        if (c.postgresOnly && engine() != Engine::PostgreSQL) continue;
        SCOPED_TRACE(c.name);
        db().execute("create table t (id integer primary key, code varchar(10), name varchar(20))");
        saveOnce("t");
        other->execute("insert into t (id, code, name) values (1, 'a', 'x')");
        other->execute(c.change);
        open("t");
        c.edit(ds);
        EXPECT_NO_THROW(ds.updateBatch());
        EXPECT_EQ(ds.pendingCount(), 0);
        EXPECT_EQ(other->scalar(c.check).toString().toStdString(),
                  c.expected.toString().toStdString());
        ds.close();
        db().execute("drop table t");
    }
}

// A dataset opened before a column it read was renamed cannot tell where its
// values now belong: the save says so and writes nothing.
TEST_P(TableChangeTest, ADataSetOpenedBeforeAColumnWasRenamedIsToldAndWritesNothing) {
    const struct {
        const char* name;
        const char* change;
        const char* gone;
    } cases[] = {
        {"column renamed", "alter table t rename column name to label", "name"},
        {"key renamed", "alter table t rename column id to ident", "id"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("create table t (id integer primary key, code varchar(10), name varchar(20))");
        saveOnce("t");
        db().execute("insert into t (id, code, name) values (1, 'a', 'x')");
        open("t");
        ASSERT_TRUE(ds.locate("code", "a"));
        ds.edit();
        ds.fieldByName("name")->setValue("mine");
        ds.post();
        ds.append();
        ds.fieldByName("id")->setValue(2);
        ds.fieldByName("code")->setValue("b");
        ds.post();
        other->execute(c.change);
        try {
            ds.updateBatch();
            ADD_FAILURE() << "saved to columns that are gone";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("請刷新後再改")))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.gone)) << e.message().toStdString();
        }
        EXPECT_EQ(ds.pendingCount(), 2);
        EXPECT_EQ(other->scalar("select count(*) from t").toInt(), 2);
        EXPECT_EQ(other
                      ->scalar("select count(*) from t where code = 'a' and " +
                               QString(c.gone == QString("name") ? "label" : "name") + " = 'x'")
                      .toInt(),
                  1);
        ds.close();
        db().execute("drop table t");
    }
}

// A statement the connection ran before another program changed its table
// runs after the change as written: nothing the engine kept of its first
// run (its parameters' types, its result's columns) stands in the way.
TEST_P(TableChangeTest, AStatementRunBeforeTheChangeRunsAfterIt) {
    db().execute("create table t (id integer primary key, code varchar(10), name varchar(20))");
    const QString insert = "insert into t (id, code) values (:id, :code)";
    const QString select = "select * from t where id = :id";
    db().execute(insert, {{"id", 1}, {"code", "a"}});
    db().execute(select, {{"id", 1}});
    other->execute("alter table t add column extra varchar(10)");
    if (engine() == Engine::PostgreSQL) other->execute("alter table t alter column id type bigint");
    const qlonglong big = engine() == Engine::PostgreSQL ? 3000000000LL : 2;
    EXPECT_NO_THROW(db().execute(insert, {{"id", big}, {"code", "b"}}));
    EXPECT_NO_THROW(db().execute(select, {{"id", 1}}));
    EXPECT_EQ(other->scalar("select code from t where id = :id", {{"id", big}}).toString(), "b");
}

// A key widened after the dataset was opened takes a value only the wider
// type holds: the values read still belong where they were read from.
TEST_P(TableChangeTest, ADataSetOpenedBeforeTheKeyWasWidenedSavesAWiderValue) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "SQLite's integers are all wide";
    db().execute("create table t (id integer primary key, code varchar(10), name varchar(20))");
    saveOnce("t");
    open("t");
    ds.append();
    ds.fieldByName("id")->setValue(qlonglong(3000000000LL));
    ds.fieldByName("code")->setValue("c");
    ds.fieldByName("name")->setValue("wide");
    ds.post();
    other->execute("alter table t alter column id type bigint");
    EXPECT_NO_THROW(ds.updateBatch());
    EXPECT_EQ(ds.pendingCount(), 0);
    EXPECT_EQ(other->scalar("select code from t where id = 3000000000").toString(), "c");
}
