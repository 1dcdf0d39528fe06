#include "platform/data/Backend.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "tests/support/TestDatabase.h"

#include <set>

using namespace kelu::data;
using namespace kelu::test;

namespace {
constexpr int kRows = 20000;
}

// Large results are read a batch at a time; whatever else runs on the
// connection meanwhile must neither lose nor repeat a row.
class LazyReadTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table big (id integer primary key, grp integer, v varchar(10))");
        const QString n = QString::number(kRows);
        if (engine() == Engine::SQLite)
            db().execute("insert into big with recursive n(i) as (select 1 union all select i + "
                         "1 from n where i < " +
                         n + ") select i, i % 2 + 1, 'v' from n");
        else
            db().execute("insert into big select i, i % 2 + 1, 'v' from generate_series(1, " + n +
                         ") as g(i)");
    }
    // The big table's rows, in order, the first of them read.
    void openBig(DataSet& ds) {
        ds.setConnection(&db());
        ds.setCommandText("select * from big order by id");
        ds.open();
    }
    // Every id of the dataset once, in order; returns how many rows it holds.
    static int checkIds(DataSet& ds, int step = 1, int first = 1) {
        ds.fetchAll();
        std::set<qint64> seen;
        int expected = first;
        bool ordered = true;
        for (ds.first(); !ds.eof(); ds.next()) {
            const qint64 id = ds.fieldByName("id")->value().toLongLong();
            ordered = ordered && id == expected;
            expected += step;
            seen.insert(id);
        }
        EXPECT_TRUE(ordered) << "rows out of order, lost or repeated";
        EXPECT_EQ(int(seen.size()), ds.recordCount()) << "a row came twice";
        return ds.recordCount();
    }
};
KELU_INSTANTIATE_ENGINES(LazyReadTest);

TEST_P(LazyReadTest, AWriteOnTheSameConnectionReadsTheRestFirst) {
    struct Case {
        const char* name;
        std::function<void(Connection&)> write;
    };
    const std::vector<Case> cases = {
        {"through the connection",
         [](Connection& c) { c.execute("update big set v = 'w' where id = 1"); }},
        // Past the datasets' own bookkeeping: the engine itself must cope.
        {"straight to the engine",
         [](Connection& c) { c.backend().execute("update big set v = 'x' where id = 2", {}); }},
        {"a transaction begun",
         [](Connection& c) {
             c.beginTrans();
             c.execute("insert into big values (" + QString::number(kRows + 1) + ", 1, 'n')");
             c.rollbackTrans();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet ds;
        openBig(ds);
        ASSERT_TRUE(ds.canFetchMore()) << "the first rows come before the rest is read";
        EXPECT_LT(ds.fetchedCount(), kRows);
        c.write(db());
        EXPECT_EQ(checkIds(ds), kRows);
        EXPECT_FALSE(ds.canFetchMore());
    }
    EXPECT_EQ(db().scalar("select v from big where id = 1"), "w");
    EXPECT_EQ(db().scalar("select v from big where id = 2"), "x");
}

TEST_P(LazyReadTest, DetailReopensWhileALargeResultIsStillRead) {
    db().execute("create table grp (grp integer primary key)");
    db().execute("insert into grp values (1)");
    db().execute("insert into grp values (2)");
    for (bool inTransaction : {false, true}) {
        SCOPED_TRACE(inTransaction ? "in a transaction" : "outside a transaction");
        if (inTransaction) db().beginTrans();
        DataSet master;
        master.setConnection(&db());
        master.setCommandText("select * from grp order by grp");
        DataSource source(&master);
        DataSet detail;
        detail.setConnection(&db());
        detail.setCommandText("select * from big where grp = :grp order by id");
        detail.setDataSource(&source);
        master.open();
        detail.open();
        EXPECT_TRUE(detail.canFetchMore());
        master.next(); // the detail opens again with its first result half read
        EXPECT_EQ(detail.fieldByName("grp")->value().toInt(), 2);
        EXPECT_EQ(checkIds(detail, 2, 1), kRows / 2);
        master.first();
        EXPECT_TRUE(detail.canFetchMore());
        EXPECT_EQ(checkIds(detail, 2, 2), kRows / 2);
        // The large result can be the master's too.
        DataSet bigMaster;
        bigMaster.setConnection(&db());
        bigMaster.setCommandText("select * from big order by id");
        DataSource bigSource(&bigMaster);
        DataSet line;
        line.setConnection(&db());
        line.setCommandText("select * from big where id = :id");
        line.setDataSource(&bigSource);
        bigMaster.open();
        line.open();
        bigMaster.next();
        EXPECT_EQ(line.fieldByName("id")->value().toInt(), 2);
        line.close(); // the master's rows alone from here
        EXPECT_EQ(checkIds(bigMaster), kRows);
        if (inTransaction) db().commitTrans();
    }
}

// The server's text forms read into the values the program works with: no
// digit of a long numeric lost, times as the session's wall clock.
TEST_P(LazyReadTest, RowsReadWhileTheControlsAreHeldReachTheGridWhenReleased) {
    DataSet ds;
    openBig(ds);
    DataSetModel model;
    model.setDataSet(&ds);
    ASSERT_LT(model.rowCount(), kRows) << "the first block only";
    ds.disableControls();
    EXPECT_EQ(ds.recordCount(), kRows); // reads every row, the cursor stays
    ds.enableControls();
    EXPECT_EQ(model.rowCount(), kRows);
}

TEST_P(LazyReadTest, PostgreSQLValuesComeAsTheServerHoldsThem) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "PostgreSQL's own types";
    db().execute("set time zone 'Asia/Taipei'");
    const QByteArray bytes("\x00\xff\\'x", 5);
    const std::vector<std::pair<const char*, QVariant>> cases = {
        {"cast(123456789012345678.25 as numeric(20, 2))", QString("123456789012345678.25")},
        {"cast(1.5 as numeric(12, 2))", 1.5},
        {"cast(9007199254740993 as bigint)", qlonglong(9007199254740993LL)},
        {"true", true},
        {"cast('2024-02-29 23:59:58.123' as timestamp)",
         QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58, 123), Qt::UTC)},
        {"cast('2024-02-29 23:59:58+05' as timestamptz)",
         QDateTime(QDate(2024, 3, 1), QTime(2, 59, 58), Qt::UTC)},
        {"cast('2024-01-02' as date)", QDate(2024, 1, 2)},
        {"cast('08:30:15' as time)", QTime(8, 30, 15)},
        {"cast(:b as bytea)", bytes},
        {"cast('長文' as text)", QString("長文")},
        {"cast(null as integer)", QVariant()},
    };
    for (const auto& [expr, want] : cases) {
        SCOPED_TRACE(expr);
        const QVariant got = db().scalar(QString("select ") + expr, {{"b", bytes}});
        EXPECT_EQ(got.isNull(), want.isNull());
        if (!want.isNull()) {
            EXPECT_EQ(got, want) << got.toString().toStdString();
        }
    }
}

// Blocks past the first may come in another form than the first (binary
// rather than text): a value reads the same in any of them, down to the text
// kept beside a number or a time a stored word would round.
TEST_P(LazyReadTest, PostgreSQLValuesReadTheSameInEveryBlock) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "PostgreSQL's own types";
    const char* columns = "i2, i4, i8, b, f, n, d, ts, by, t, vc, bc, nm, n2, nx";
    // One row of values per pattern; rows of the table repeat them in turn.
    const std::vector<const char*> patterns = {
        "null::int2, null::int4, null::int8, null::bool, null::float8, null::numeric, "
        "null::date, null::timestamp, null::bytea, null::text, null::varchar(9), "
        "null::char(5), null::name, null::numeric(12, 2), null::numeric",
        "-32768, -2147483648, -9223372036854775808, true, 0.1, "
        "12345678901234567890.123456789, '0044-03-15 BC', '2024-02-29 12:34:56.789012', "
        "'\\x00ff10', 'é漢字', '', 'ab', 'nm', 0.10, 98765.4321",
        "32767, 2147483647, 9223372036854775807, false, 'Infinity', 'NaN', 'infinity', "
        "'-infinity', '\\x', 'x', 'y', 'abcde', '', 9999999999.99, 1.23456789012345",
        "0, 0, 0, true, 1e308, '-0.000012300', '1999-12-31', '1999-12-31 23:59:59.999999', "
        "null, 't', 'v', '', 'n', -0.01, 0.000000000000000000001",
        "1, 10000, 123456789012345, false, 5e-324, 10000, '1970-01-01', "
        "'2024-01-01 00:00:00.12', null, null, null, null, null, 0.00, -7.25",
        "-1, -10000, -1, true, -2.5, 1.5, '0001-01-01', '0001-12-31 23:59:59 BC', null, null, "
        "null, null, null, 0.05, 0.3",
        "2, 3, 4, false, 3.25, 123456789012345, '9999-12-31', '10000-01-01 00:00:00', null, "
        "null, null, null, null, -5.10, 100000000000000.5",
        "5, 6, 7, true, 0, 0, '2000-01-01', '2000-01-01 00:00:00.000001', null, null, null, "
        "null, null, 1234567890.12, 0.1234567890123456",
        "8, 9, 10, false, -0.125, '-Infinity', '2024-02-29', '2024-02-29 23:59:58', null, null, "
        "null, null, null, 1.00, 12.345",
    };
    const int count = int(patterns.size());
    QString values;
    for (int k = 0; k < count; ++k)
        values += QString(k ? " union all " : "") + "select " + QString::number(k) + ", " +
                  patterns[std::size_t(k)];
    db().execute(QString("create table vals as select g as id, p.* from generate_series(0, 2999) "
                         "g join (%1) as p(k, %2) on p.k = g % %3")
                     .arg(values, columns)
                     .arg(count));
    DataSet ds;
    ds.setConnection(&db());
    ds.setCommandText(QString("select id, %1 from vals order by id").arg(columns));
    ds.open();
    ds.fetchAll();
    ASSERT_EQ(ds.recordCount(), 3000);
    const RecordStore& store = ds.store();
    int differing = 0;
    for (std::size_t row = std::size_t(count); row < store.rowCount(); ++row) {
        const std::size_t first = row % std::size_t(count);
        for (int col = 1; col < store.columnCount(); ++col) {
            const QVariant a = store.exactValue(first, col), b = store.exactValue(row, col);
            if (a.isNull() == b.isNull() && a.typeId() == b.typeId() &&
                a.toString() == b.toString() &&
                (store.exactText(first, col) != nullptr) == (store.exactText(row, col) != nullptr))
                continue;
            if (++differing <= 5)
                ADD_FAILURE() << "row " << row << ", column " << col << ": "
                              << a.toString().toStdString() << " then "
                              << b.toString().toStdString();
        }
    }
    EXPECT_EQ(differing, 0);
}

namespace {
// Rows still held by the engine for a result being read: PostgreSQL's open
// cursors. -1 on an engine that reads beside an open statement anyway.
int rowsLeftOnServer(Connection& c, Engine engine) {
    if (engine != Engine::PostgreSQL) return -1;
    // Not counting the unnamed portal and this statement's own cursor.
    return c
        .scalar("select count(*) from pg_cursors where name <> '' and "
                "statement not like '%pg_cursors%'")
        .toInt();
}
} // namespace

// A statement run while a large result is still coming (a detail list, the
// catalogue, a faulty statement) must not first take every row of it.
TEST_P(LazyReadTest, AStatementRunWhileRowsArriveLeavesThemWhereTheyAre) {
    db().execute("create table grp (grp integer primary key)");
    db().execute("insert into grp values (1)");
    struct Case {
        const char* name;
        std::function<void(Connection&)> run;
    };
    const std::vector<Case> cases = {
        {"the catalogue",
         [](Connection& c) {
             EXPECT_FALSE(c.tables().isEmpty());
             EXPECT_TRUE(c.hasTable("grp"));
         }},
        {"a detail list",
         [](Connection& c) {
             DataSet detail;
             detail.setConnection(&c);
             detail.setCommandText("select * from big where grp = :grp order by id");
             detail.setParamValue("grp", 2);
             detail.open();
             EXPECT_EQ(detail.fieldByName("id")->value().toInt(), 1);
             EXPECT_TRUE(detail.canFetchMore());
         }},
        {"a single value",
         [](Connection& c) { EXPECT_EQ(c.scalar("select max(grp) from grp"), 1); }},
        {"a faulty statement",
         [](Connection& c) { EXPECT_THROW(c.scalar("select nosuch from grp"), DataError); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet ds;
        openBig(ds);
        ASSERT_TRUE(ds.canFetchMore());
        const int before = rowsLeftOnServer(db(), engine());
        c.run(db());
        EXPECT_LT(ds.fetchedCount(), kRows);
        if (engine() == Engine::PostgreSQL) {
            EXPECT_GE(before, 1);
            EXPECT_EQ(rowsLeftOnServer(db(), engine()), before) << "the rows were taken";
        }
        EXPECT_EQ(checkIds(ds), kRows);
    }
    // Once read, nothing stays open on the server.
    if (engine() == Engine::PostgreSQL) {
        EXPECT_EQ(rowsLeftOnServer(db(), engine()), 0);
    }
}

// Saves while a result is still coming: the caller's transactions commit and
// roll back as asked, a write outside one is committed at once (seen from
// another connection), and the result's rows all arrive.
TEST_P(LazyReadTest, TransactionsWhileRowsArrive) {
    const QString extra = QString::number(kRows + 1);
    struct Case {
        const char* name;
        std::function<void(Connection&)> run;
        bool kept;
    };
    const std::vector<Case> cases = {
        {"committed",
         [&](Connection& c) {
             c.beginTrans();
             c.execute("insert into big values (" + extra + ", 1, 'n')");
             c.commitTrans();
         },
         true},
        {"rolled back",
         [&](Connection& c) {
             c.beginTrans();
             c.execute("insert into big values (" + extra + ", 1, 'n')");
             c.rollbackTrans();
         },
         false},
        {"outside a transaction",
         [&](Connection& c) { c.execute("insert into big values (" + extra + ", 1, 'n')"); }, true},
        {"straight to the engine",
         [&](Connection& c) {
             c.backend().execute("insert into big values (" + extra + ", 1, 'n')", {});
         },
         true},
        {"a faulty statement inside the transaction first",
         [&](Connection& c) {
             c.beginTrans();
             EXPECT_THROW(c.scalar("select nosuch from big"), DataError);
             c.rollbackTrans();
             c.beginTrans();
             c.execute("insert into big values (" + extra + ", 1, 'n')");
             c.commitTrans();
         },
         true},
    };
    std::unique_ptr<Connection> other = database().openSecond();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("delete from big where id > " + QString::number(kRows));
        // One dataset, and one cursor read by hand, which no dataset finishes.
        DataSet ds;
        ds.setConnection(&db());
        ds.setCommandText("select * from big where id <= " + QString::number(kRows) +
                          " order by id");
        ds.open();
        ASSERT_TRUE(ds.canFetchMore());
        RecordStore store;
        auto cursor = db().openCursor(
            "select id from big where id <= " + QString::number(kRows) + " order by id", {});
        store.addColumn(FieldType::Integer);
        ASSERT_TRUE(cursor->fetch(store, 10));
        c.run(db());
        EXPECT_EQ(other->scalar("select count(*) from big where id = " + extra).toInt(),
                  c.kept ? 1 : 0);
        EXPECT_EQ(checkIds(ds), kRows);
        cursor->fetch(store, -1);
        ASSERT_EQ(int(store.rowCount()), kRows);
        EXPECT_EQ(store.value(kRows - 1, 0).toInt(), kRows);
    }
}

// A statement that writes (a function with its own changes, a sequence) is
// read as before: its changes are committed, once.
TEST_P(LazyReadTest, AQueryThatWritesIsRunOnce) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "functions and sequences";
    db().execute("create sequence kept_seq");
    DataSet ds;
    ds.setConnection(&db());
    ds.setCommandText("select nextval('kept_seq') as n, id from big where id <= 3 order by id");
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.fieldByName("n")->value().toInt(), 1);
    std::unique_ptr<Connection> other = database().openSecond();
    EXPECT_EQ(other->scalar("select last_value from kept_seq").toInt(), 3);
}

// The server ends the connection while rows are still coming: reading on
// says so, the rows already read stay, and the loss is seen.
TEST_P(LazyReadTest, AConnectionLostWhileRowsArriveIsToldAndKeepsWhatCame) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "a server that can end the connection";
    DataSet ds;
    openBig(ds);
    ASSERT_TRUE(ds.canFetchMore());
    const int pid = db().scalar("select pg_backend_pid()").toInt();
    std::unique_ptr<Connection> other = database().openSecond();
    other->scalar("select pg_terminate_backend(:pid)", {{"pid", pid}});
    const int shown = ds.fetchedCount();
    EXPECT_THROW(ds.fetchAll(), DataError);
    EXPECT_GE(ds.fetchedCount(), shown);
    EXPECT_EQ(ds.fetchedCount(), int(ds.store().rowCount())) << "rows read but not shown";
    ds.first();
    EXPECT_EQ(ds.fieldByName("id")->value().toInt(), 1);
    EXPECT_TRUE(db().backend().dropped());
}

// A result that fails half way inside the caller's transaction (a division
// by zero in a later row) does not keep the rollback from ending it.
TEST_P(LazyReadTest, ARollbackEndsTheTransactionWhenItsRowsFailHalfWay) {
    const QString extra = QString::number(kRows + 1);
    std::unique_ptr<Connection> other = database().openSecond();
    db().beginTrans();
    db().execute("insert into big values (" + extra + ", 1, 'n')");
    DataSet ds;
    ds.setConnection(&db());
    ds.setCommandText("select id, 1 / (id - 15000) as q from big order by id");
    ds.open();
    EXPECT_NO_THROW(db().rollbackTrans());
    EXPECT_FALSE(db().inTransaction());
    EXPECT_EQ(other->scalar("select count(*) from big where id = " + extra).toInt(), 0);
    EXPECT_EQ(db().scalar("select count(*) from big").toInt(), kRows);
}

namespace {
// A statement whose rows fail from the 1300th on, after the first blocks
// have been read: a division by zero on PostgreSQL, an overflow on SQLite.
QString failingHalfWay(Engine engine) {
    return engine == Engine::PostgreSQL
               ? "select id, 1 / (id - 1300) as q from big order by id"
               : "select id, case when id >= 1300 then abs(-9223372036854775807 - 1) else 0 end "
                 "as q from big order by id";
}
// The failing statement in one dataset, the big table's rows in the other.
void failingAndGood(Connection& db, Engine engine, DataSet& failing, DataSet& good) {
    failing.setConnection(&db);
    failing.setCommandText(failingHalfWay(engine));
    good.setConnection(&db);
    good.setCommandText("select * from big where id <= " + QString::number(kRows) + " order by id");
}
} // namespace

// Rows that fail half way are that dataset's own failure: statements run
// meanwhile (a save inside the caller's transaction, one outside any) work,
// the transaction commits, other results read on, and the failing dataset
// says why it is not complete.
TEST_P(LazyReadTest, RowsFailingHalfWayAreTheirOwnDataSetsFailure) {
    std::unique_ptr<Connection> other = database().openSecond();
    const struct {
        const char* name;
        bool transaction;
        bool failingFirst; // opened before the result that reads well
    } cases[] = {
        {"inside the caller's transaction, failing result first", true, true},
        {"inside the caller's transaction, failing result last", true, false},
        {"outside a transaction, failing result first", false, true},
        {"outside a transaction, failing result last", false, false},
    };
    int extra = kRows;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = QString::number(++extra), after = QString::number(++extra);
        if (c.transaction) db().beginTrans();
        db().execute("insert into big values (" + before + ", 1, 'n')");
        DataSet failing, good;
        failingAndGood(db(), engine(), failing, good);
        int told = 0;
        QObject::connect(&failing, &DataSet::readFailed, [&](const QString&) { ++told; });
        (c.failingFirst ? failing : good).open();
        (c.failingFirst ? good : failing).open();
        ASSERT_TRUE(failing.canFetchMore()) << "the first rows come at once";
        EXPECT_NO_THROW(db().execute("insert into big values (" + after + ", 1, 'n')"));
        if (c.transaction) {
            EXPECT_NO_THROW(db().commitTrans());
        }
        EXPECT_FALSE(db().inTransaction());
        EXPECT_EQ(
            other->scalar("select count(*) from big where id in (" + before + ", " + after + ")")
                .toInt(),
            2);
        EXPECT_EQ(checkIds(good), kRows);
        EXPECT_TRUE(good.readError().isEmpty());
        EXPECT_EQ(told, 1);
        EXPECT_FALSE(failing.readError().isEmpty());
        EXPECT_LT(failing.fetchedCount(), 1300);
        EXPECT_THROW(failing.fetchAll(), DataError) << "shown as complete";
        EXPECT_NO_THROW(db().execute("update big set v = 'w' where id = 1"));
    }
}

// A screen's statement whose function writes at a row past the first
// block: the statement runs once, its write is kept, and every row comes.
TEST_P(LazyReadTest, AFunctionThatWritesPastTheFirstBlockRunsOnceAndItsWriteIsKept) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "functions that write";
    db().execute("create table noted (n integer)");
    db().execute("create function note_at(n integer) returns integer language plpgsql volatile "
                 "as $$ begin if n = 1300 then insert into noted values (n); end if; return n; "
                 "end $$");
    std::unique_ptr<Connection> other = database().openSecond();
    const struct {
        const char* name;
        bool transaction;
    } runs[] = {{"first run", false}, {"run again", false}, {"in the caller's transaction", true}};
    int run = 0;
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        ++run;
        if (r.transaction) db().beginTrans();
        DataSet ds;
        ds.setConnection(&db());
        ds.setCommandText("select id, note_at(id) as r from big where id <= 2000 order by id");
        ds.open();
        EXPECT_EQ(ds.fieldByName("r")->value().toInt(), 1);
        EXPECT_NO_THROW(ds.fetchAll());
        EXPECT_TRUE(ds.readError().isEmpty()) << ds.readError().toStdString();
        EXPECT_EQ(checkIds(ds), 2000);
        if (r.transaction) db().commitTrans();
        EXPECT_EQ(other->scalar("select count(*) from noted").toInt(), run);
    }
}

// A result whose cursor went with another's failure is read again whole:
// rows changed meanwhile by another program are taken only where none
// had been handed on yet, and otherwise the result is told incomplete
// rather than made of two readings.
TEST_P(LazyReadTest, AResultReadAgainAfterAnothersFailureIsNotMadeOfTwoReadings) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "cursors read in blocks";
    std::unique_ptr<Connection> other = database().openSecond();
    const struct {
        const char* name;
        int changed; // the id another program changes meanwhile
        int read;    // rows read before
        bool complete;
    } cases[] = {
        {"a row not yet handed on changed", 5000, 0, true},
        {"a row handed on changed", 5, 0, false},
        // Rows handed on from blocks fetched ahead, in another form than
        // the statement run again gives them.
        {"rows of blocks fetched ahead handed on, none changed", 9000, 3000, true},
        {"a row of a block fetched ahead handed on changed", 2500, 3000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet failing, good;
        failingAndGood(db(), engine(), failing, good);
        failing.open();
        good.open();
        if (c.read) good.fetchMore(c.read);
        ASSERT_LT(good.fetchedCount(), 5000);
        other->execute("update big set v = 'c' where id = " + QString::number(c.changed));
        db().execute("update big set grp = grp where id = 1"); // the failure is met
        EXPECT_FALSE(failing.readError().isEmpty());
        if (c.complete) {
            EXPECT_EQ(checkIds(good), kRows);
            EXPECT_TRUE(good.readError().isEmpty()) << good.readError().toStdString();
            ASSERT_TRUE(good.locate("id", c.changed));
            EXPECT_EQ(good.fieldByName("v")->asString(), "c");
        } else {
            EXPECT_THROW(good.fetchAll(), DataError);
            EXPECT_LT(good.fetchedCount(), kRows);
            ASSERT_TRUE(good.locate("id", c.changed));
            EXPECT_EQ(good.fieldByName("v")->asString(), "v") << "as first read";
        }
        other->execute("update big set v = 'v' where id = " + QString::number(c.changed));
    }
}

// Past the first block, further blocks are on their way before they are
// asked for. Whatever runs on the connection meanwhile (the catalogue, a
// detail list, a faulty statement, a save, another result failing half way)
// finds it free, and every row of the result still arrives once, in order.
TEST_P(LazyReadTest, StatementsRunWhileBlocksAreOnTheirWayLoseNoRow) {
    const QString extra = QString::number(kRows + 1);
    struct Case {
        const char* name;
        std::function<void(Connection&)> run;
        bool readsTheRest = false; // a save reads the rest first
    };
    const std::vector<Case> cases = {
        {"the catalogue", [](Connection& c) { EXPECT_TRUE(c.hasTable("big")); }},
        {"a detail list",
         [](Connection& c) {
             DataSet detail;
             detail.setConnection(&c);
             detail.setCommandText("select * from big where grp = 2 order by id");
             detail.open();
             EXPECT_EQ(checkIds(detail, 2), kRows / 2);
         }},
        {"a faulty statement",
         [](Connection& c) { EXPECT_THROW(c.scalar("select nosuch from big"), DataError); }},
        {"a save in a transaction",
         [&](Connection& c) {
             c.beginTrans();
             c.execute("insert into big values (" + extra + ", 1, 'n')");
             c.execute("delete from big where id = " + extra);
             c.commitTrans();
         },
         true},
        {"another result failing half way",
         [&](Connection& c) {
             DataSet failing;
             failing.setConnection(&c);
             failing.setCommandText(failingHalfWay(engine()));
             failing.open();
             EXPECT_THROW(failing.fetchAll(), DataError);
             EXPECT_EQ(c.scalar("select count(*) from big").toInt(), kRows);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DataSet ds;
        openBig(ds);
        ds.fetchMore(600);
        ASSERT_TRUE(ds.canFetchMore());
        c.run(db());
        if (!c.readsTheRest) {
            EXPECT_LT(ds.fetchedCount(), kRows);
        }
        EXPECT_EQ(checkIds(ds), kRows);
        EXPECT_TRUE(ds.readError().isEmpty()) << ds.readError().toStdString();
    }
}

// Rows failing in a block fetched ahead: the failure is the dataset's own,
// the rows before it are kept, and the connection and the caller's
// transaction go on.
TEST_P(LazyReadTest, RowsFailingInABlockFetchedAheadLeaveTheConnectionUsable) {
    std::unique_ptr<Connection> other = database().openSecond();
    for (const bool transaction : {true, false}) {
        SCOPED_TRACE(transaction ? "inside a transaction" : "outside one");
        const QString id = QString::number(kRows + (transaction ? 1 : 2));
        if (transaction) db().beginTrans();
        DataSet failing;
        failing.setConnection(&db());
        failing.setCommandText(failingHalfWay(engine()));
        failing.open();
        failing.fetchMore(300);
        EXPECT_THROW(failing.fetchAll(), DataError);
        EXPECT_GE(failing.fetchedCount(), 350);
        EXPECT_LT(failing.fetchedCount(), 1300);
        EXPECT_NO_THROW(db().execute("insert into big values (" + id + ", 1, 'n')"));
        if (transaction) {
            EXPECT_NO_THROW(db().commitTrans());
        }
        EXPECT_EQ(other->scalar("select count(*) from big where id = " + id).toInt(), 1);
        DataSet again;
        again.setConnection(&db());
        again.setCommandText("select * from big where id <= " + QString::number(kRows) +
                             " order by id");
        again.open();
        EXPECT_EQ(checkIds(again), kRows);
    }
}
