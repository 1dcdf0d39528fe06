// After a save the rows hold what the engine stored, and every stored value
// is found again by the value read, whatever its type.
#include "platform/data/DataError.h"
#include "tests/platform/data/Fixtures.h"

#include <gtest/gtest.h>

using namespace kelu::data;
using namespace kelu::test;

namespace {

class StoredValuesTest : public EngineTest {
protected:
    bool postgres() const { return engine() == Engine::PostgreSQL; }
    void openRows(const QString& sql) {
        ds.close();
        ds.setConnection(&db());
        ds.setCommandText(sql);
        ds.open();
    }
    QString text(const QString& sql) { return db().scalar(sql).toString(); }
    DataSet ds;
};
KELU_INSTANTIATE_ENGINES(StoredValuesTest);

} // namespace

// Defaults, rounding, generated keys and columns and triggers: a row saved
// and then changed again by the same user saves without a conflict, and
// shows what is stored meanwhile.
TEST_P(StoredValuesTest, ASavedRowHoldsWhatTheTableStored) {
    const QString key = postgres() ? "id integer generated always as identity primary key"
                                   : "id integer primary key";
    db().execute("create table line (" + key +
                 ", price numeric(12,2), state varchar(10) default 'AUTO', qty numeric(12,3) "
                 "default 1, total numeric(14,3) generated always as (price * qty) stored, "
                 "remark varchar(20), stamp " +
                 (postgres() ? QString("timestamp(0)") : QString("datetime")) +
                 ", touched integer)");
    if (postgres()) {
        db().execute("create function touch() returns trigger language plpgsql as "
                     "$$ begin new.touched := coalesce(new.touched, 0) + 1; return new; end $$");
        db().execute("create trigger touch before insert or update on line for each row "
                     "execute function touch()");
    } else {
        db().execute("create trigger touch after insert on line begin update line set touched "
                     "= coalesce(touched, 0) + 1 where id = new.id; end");
    }
    openRows("select * from line order by id");
    ds.append();
    ds.fieldByName("price")->setValue(10.555);
    ds.fieldByName("stamp")->setValue(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5, 678)));
    ds.post();
    ds.updateBatch();

    ASSERT_FALSE(ds.fieldByName("id")->isNull());
    const int id = ds.fieldByName("id")->value().toInt();
    EXPECT_EQ(ds.fieldByName("state")->value().toString(), "AUTO");
    EXPECT_EQ(ds.fieldByName("qty")->value().toDouble(), 1.0);
    EXPECT_EQ(ds.fieldByName("touched")->value().toInt(), 1);
    if (postgres()) {
        EXPECT_EQ(ds.fieldByName("price")->value().toDouble(), 10.56);
        EXPECT_EQ(ds.fieldByName("total")->value().toDouble(), 10.56);
        EXPECT_EQ(ds.fieldByName("stamp")->value().toDateTime().time(), QTime(3, 4, 6));
    } else {
        EXPECT_EQ(ds.fieldByName("total")->value().toDouble(), 10.555);
    }

    // The same user changes the row again, and again, then deletes it.
    for (const char* remark : {"first", "second"}) {
        SCOPED_TRACE(remark);
        ds.edit();
        ds.fieldByName("remark")->setValue(QString::fromLatin1(remark));
        ds.post();
        ASSERT_NO_THROW(ds.updateBatch());
        EXPECT_EQ(text(QStringLiteral("select remark from line where id = %1").arg(id)), remark);
    }
    ds.edit();
    ds.fieldByName("qty")->setValue(2);
    ds.post();
    ASSERT_NO_THROW(ds.updateBatch());
    EXPECT_EQ(ds.fieldByName("total")->value().toDouble(), postgres() ? 21.12 : 21.11);
    ds.deleteRecord();
    ASSERT_NO_THROW(ds.updateBatch());
    EXPECT_EQ(text("select count(*) from line"), "0");
}

// A save inside a transaction that then rolls back leaves to the table again
// what the table filled in: the row saves once more, with a key of its own.
TEST_P(StoredValuesTest, WhatTheTableFilledInGoesBackWithARollback) {
    const QString key = postgres() ? "id integer generated always as identity primary key"
                                   : "id integer primary key";
    db().execute("create table line (" + key +
                 ", state varchar(10) default 'AUTO', note varchar(10))");
    openRows("select * from line order by id");
    ds.append();
    ds.fieldByName("note")->setValue("a");
    ds.post();
    db().beginTrans();
    ds.updateBatch();
    EXPECT_FALSE(ds.fieldByName("id")->isNull());
    db().rollbackTrans();
    EXPECT_TRUE(ds.fieldByName("id")->isNull());
    EXPECT_TRUE(ds.fieldByName("state")->isNull());
    EXPECT_EQ(ds.fieldByName("note")->value().toString(), "a");
    ASSERT_NO_THROW(ds.updateBatch());
    EXPECT_EQ(text("select count(*) from line where state = 'AUTO' and note = 'a'"), "1");
}

// Values of types the engine's "=" cannot find plainly: an unchanged row
// saves, a changed one is a conflict, and neither ends in a server error.
TEST_P(StoredValuesTest, EveryColumnTypeFindsItsRowAgain) {
    struct Case {
        const char* type;
        const char* stored;
        const char* changed; // written meanwhile by another user
    };
    std::vector<Case> cases;
    if (postgres()) {
        db().execute("set time zone 'Europe/Berlin'");
        cases = {
            {"json", "'{\"a\": [1, 2]}'", "'{\"a\": [1, 3]}'"},
            {"xml", "'<a>1</a>'", "'<a>2</a>'"},
            {"point", "'(1,2)'", "'(1,3)'"},
            {"box", "'(0,0),(2,2)'", "'(1,1),(3,3)'"},
            {"timetz", "'10:00:00+05'", "'10:01:00+05'"},
            // The hour repeated when the clocks go back: the same wall clock twice.
            {"timestamptz", "'2026-10-25 02:30:00+02'", "'2026-10-25 02:31:00+02'"},
            {"timestamptz", "'2026-10-25 02:30:00+01'", "'2026-10-25 02:40:00+01'"},
            {"citext", "'Abc'", "'ABC'"},
            {"time", "'10:00:00.5'", "'10:00:00.6'"},
        };
    } else {
        cases = {
            {"datetime", "1700000000", "1700000001"},
            {"datetime", "2460000.5", "2460000.25"},
            {"date", "'2024-01-02 00:00:00'", "'2024-01-02'"},
            {"datetime", "'2024-01-02T03:04:05'", "'2024-01-02 03:04:05'"},
            {"time", "'10:00:00.500'", "'10:00:00.5'"},
            {"varchar(10)", "x'00ff41'", "'A'"},
            {"text", "x'41'", "'A'"},
        };
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.type) + " " + c.stored);
        db().execute("drop table if exists odd");
        db().execute(QStringLiteral("create table odd (id integer primary key, v %1, note "
                                    "varchar(10))")
                         .arg(QString::fromLatin1(c.type)));
        db().execute(QStringLiteral("insert into odd values (1, %1, 'a'), (2, %1, 'b')")
                         .arg(QString::fromLatin1(c.stored)));
        openRows("select * from odd order by id");
        ds.edit();
        ds.fieldByName("note")->setValue("c");
        ds.post();
        ds.next();
        ds.deleteRecord();
        ASSERT_NO_THROW(ds.updateBatch());
        EXPECT_EQ(text("select note from odd where id = 1"), "c");
        EXPECT_EQ(text("select count(*) from odd"), "1");

        auto other = database().openSecond();
        if (postgres()) other->execute("set time zone 'Europe/Berlin'");
        ds.first();
        ds.edit();
        ds.fieldByName("note")->setValue("d");
        ds.post();
        other->execute(QStringLiteral("update odd set v = %1 where id = 1")
                           .arg(QString::fromLatin1(c.changed)));
        EXPECT_THROW(ds.updateBatch(), ConflictError);
        EXPECT_EQ(text("select note from odd where id = 1"), "c");
        ds.cancelBatch();
        ds.close();
    }
}

// A trigger run after the write changes the row again: the save reads it
// once more, so the row saves again without a conflict.
TEST_P(StoredValuesTest, ARowATriggerWroteAgainSavesAgain) {
    db().execute("create table stamped (id integer primary key, note varchar(20), mark "
                 "varchar(10))");
    if (postgres()) {
        db().execute("create function mark() returns trigger language plpgsql as $$ begin "
                     "update stamped set mark = 'after' where id = new.id; return null; end $$");
        db().execute("create trigger mark after insert on stamped for each row execute "
                     "function mark()");
    } else {
        db().execute("create trigger mark after insert on stamped begin update stamped set mark "
                     "= 'after' where id = new.id; end");
    }
    openRows("select * from stamped order by id");
    ds.append();
    ds.fieldByName("id")->setValue(1);
    ds.fieldByName("note")->setValue("first");
    ds.post();
    ds.updateBatch();
    EXPECT_EQ(ds.fieldByName("mark")->value().toString(), "after");
    ds.edit();
    ds.fieldByName("note")->setValue("second");
    ds.post();
    ASSERT_NO_THROW(ds.updateBatch());
    EXPECT_EQ(text("select note from stamped where id = 1"), "second");
}

// A table and columns whose names need quotes, text columns of both kinds.
TEST_P(StoredValuesTest, ATableWhoseNameNeedsQuotesHoldsWhatItStored) {
    db().execute("create table \"Odd Lines\" (id integer primary key, \"Note Text\" varchar(10) "
                 "default 'AUTO', body text)");
    openRows("select * from \"Odd Lines\" order by id");
    ds.append();
    ds.fieldByName("id")->setValue(1);
    ds.fieldByName("body")->setValue("first");
    ds.post();
    ds.updateBatch();
    EXPECT_EQ(ds.fieldByName("Note Text")->value().toString(), "AUTO");
    ds.edit();
    ds.fieldByName("body")->setValue("second");
    ds.post();
    ASSERT_NO_THROW(ds.updateBatch());
    EXPECT_EQ(text("select body from \"Odd Lines\" where id = 1"), "second");
    // Another user's change is still found.
    auto other = database().openSecond();
    other->execute("update \"Odd Lines\" set \"Note Text\" = 'THEIRS'");
    ds.edit();
    ds.fieldByName("body")->setValue("third");
    ds.post();
    EXPECT_THROW(ds.updateBatch(), ConflictError);
}

// Rows saved again and again (a screen kept open all day) take no new room
// for the texts the engine gives back unchanged.
TEST_P(StoredValuesTest, SavingAgainTakesNoRoomForTextsThatStayTheSame) {
    db().execute("create table note (id integer primary key, remark varchar(200), qty integer)");
    openRows("select * from note order by id");
    const QString remark(150, QLatin1Char('x'));
    for (int id = 1; id <= 200; ++id) {
        ds.append();
        ds.fieldByName("id")->setValue(id);
        ds.fieldByName("remark")->setValue(remark);
        ds.fieldByName("qty")->setValue(0);
        ds.post();
    }
    ds.updateBatch();
    const std::size_t held = ds.store().memoryBytes();
    for (int round = 1; round <= 10; ++round) {
        for (ds.first(); !ds.eof(); ds.next()) {
            ds.edit();
            ds.fieldByName("qty")->setValue(round);
            ds.post();
        }
        ds.updateBatch();
    }
    EXPECT_EQ(ds.store().memoryBytes(), held);
    EXPECT_EQ(text("select sum(qty) from note"), "2000");
    ds.first();
    EXPECT_EQ(ds.fieldByName("remark")->value().toString(), remark);
}
