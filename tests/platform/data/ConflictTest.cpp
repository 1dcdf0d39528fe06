// Saving against a second user's changes: every written column is compared,
// and values read unchanged compare equal to what the database holds.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/Field.h"
#include "tests/support/TestDatabase.h"

using namespace kelu::data;
using namespace kelu::test;

class ConflictTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        const auto& d = db().dialect();
        db().execute("create table doc (id integer primary key, title varchar(20), body " +
                     d.textType() + ", pic " + d.blobType() + ", stamp " + d.dateTimeType() +
                     ", amount numeric(18,4))");
        other = database().openSecond();
    }
    bool postgres() const { return engine() == Engine::PostgreSQL; }
    // Opens the rows and changes one column of row id through the dataset.
    void edit(int id, const char* column, const QVariant& value) {
        ds.close();
        ds.setConnection(&db());
        ds.setCommandText("select * from doc order by id");
        ds.open();
        ASSERT_TRUE(ds.locate("id", id));
        ds.edit();
        ds.fieldByName(column)->setValue(value);
        ds.post();
    }
    QString text(const QString& sql) { return other->scalar(sql).toString(); }
    DataSet ds;
    std::unique_ptr<Connection> other;
};
KELU_INSTANTIATE_ENGINES(ConflictTest);

TEST_P(ConflictTest, AnotherUsersChangeToAnyWrittenColumnIsAConflict) {
    const QString longText = QString("長").repeated(200 * 1024);
    struct Case {
        const char* column;
        QVariant initial, theirs, mine;
    } cases[] = {
        {"title", "t", "their title", "my title"},
        {"body", "memo", "their memo", "my memo"},
        {"body", longText, longText + "!", longText + "?"},
        {"pic", QByteArray("\x01\x02", 2), QByteArray("\x01\x03", 2), QByteArray("\x09", 1)},
        {"stamp", QDateTime(QDate(2024, 3, 4), QTime(8, 9, 10)),
         QDateTime(QDate(2024, 3, 4), QTime(8, 9, 11)), QDateTime(QDate(2025, 1, 1), QTime(1, 2))},
        {"amount", 12.5, 13.5, 14.5},
    };
    int id = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.column);
        ++id;
        const QString col = QString::fromLatin1(c.column);
        db().execute("insert into doc (id, " + col + ") values (:id, :v)",
                     {{"id", id}, {"v", c.initial}});
        edit(id, c.column, c.mine);
        other->execute("update doc set " + col + " = :v where id = :id",
                       {{"id", id}, {"v", c.theirs}});
        EXPECT_THROW(ds.updateBatch(), ConflictError);
        EXPECT_EQ(ds.pendingCount(), 1);
        EXPECT_EQ(other
                      ->scalar("select count(*) from doc where id = :id and " + col + " = :v",
                               {{"id", id}, {"v", c.theirs}})
                      .toInt(),
                  1)
            << "their change stays";
    }
}

TEST_P(ConflictTest, ExactValuesReadUnchangedSaveWithoutFalseConflicts) {
    // Values stored in forms and precisions that a double or a millisecond
    // clock cannot hold, or in another text form than the program writes.
    struct Case {
        const char* stored; // SQL literal
        const char* column;
        QVariant mine;
        const char* expect; // the value as text afterwards, on PostgreSQL
        bool postgresOnly;
    } cases[] = {
        {"'2024-03-04 08:09:10.123456'", "stamp", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)),
         "2024-05-06 07:08:09", true},
        {"12345678901234.5678", "amount", "98765432109876.5432", "98765432109876.5432", true},
        // A change in the digits past a double's is a change all the same.
        {"12345678901234.5678", "amount", "12345678901234.5677", "12345678901234.5677", true},
        {"0.0001", "amount", 2.25, "2.2500", false},
        {"'2024-03-04T08:09:10'", "stamp", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), "", false},
        {"'2024-03-04 08:09'", "stamp", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), "", false},
        {"'2024-03-04 08:09:10.000'", "stamp", QDateTime(QDate(2024, 5, 6), QTime(7, 8, 9)), "",
         false},
    };
    int id = 0;
    for (const Case& c : cases) {
        if (c.postgresOnly && !postgres()) continue;
        SCOPED_TRACE(c.stored);
        ++id;
        db().execute(QStringLiteral("insert into doc (id, title, %1) values (%2, 'x', %3)")
                         .arg(c.column)
                         .arg(id)
                         .arg(c.stored));
        const QString before =
            text(QStringLiteral("select %1 from doc where id = %2").arg(c.column).arg(id));
        // Another column saved: the exact value is left as it is.
        edit(id, "title", "renamed");
        ds.updateBatch();
        EXPECT_EQ(text(QStringLiteral("select %1 from doc where id = %2").arg(c.column).arg(id)),
                  before);
        // The value itself saved: compared with what was read, it is no conflict.
        edit(id, c.column, c.mine);
        EXPECT_NO_THROW(ds.updateBatch());
        if (postgres() && *c.expect) {
            EXPECT_EQ(
                text(
                    QStringLiteral("select %1::text from doc where id = %2").arg(c.column).arg(id)),
                c.expect);
        }
    }
}

// What a screen shows of a numeric past a double's digits is what it holds,
// in a grid cell and in an edit box, before and while the record is edited.
TEST_P(ConflictTest, DigitsPastADoublesShowAsRead) {
    if (!postgres()) GTEST_SKIP() << "SQLite stores a double";
    db().execute("insert into doc (id, title, amount) values (1, 'x', 12345678901234.5678)");
    ds.setConnection(&db());
    ds.setCommandText("select * from doc order by id");
    ds.open();
    DataSetModel model;
    model.setDataSet(&ds);
    const Field* amount = ds.fieldByName("amount");
    const QModelIndex cell = model.index(0, amount->index());
    EXPECT_EQ(amount->asString(), "12345678901234.5678");
    EXPECT_EQ(model.data(cell, Qt::DisplayRole).toString(), "12345678901234.5678");
    ds.edit();
    ds.fieldByName("title")->setValue("y");
    EXPECT_EQ(amount->asString(), "12345678901234.5678");
    EXPECT_EQ(model.data(cell, Qt::DisplayRole).toString(), "12345678901234.5678");
}

TEST_P(ConflictTest, WallClockTimesReachAServerInAnotherZoneUnchanged) {
    if (postgres()) {
        db().execute("set time zone 'Asia/Taipei'");
        other->execute("set time zone 'America/New_York'");
    }
    ds.setConnection(&db());
    ds.setCommandText("select * from doc order by id");
    ds.open();
    ds.append();
    ds.fieldByName("id")->setValue(1);
    ds.fieldByName("stamp")->setValue(QDateTime(QDate(2024, 3, 4), QTime(8, 9, 10)));
    ds.post();
    ds.updateBatch();
    const char* read = postgres() ? "select to_char(stamp, 'YYYY-MM-DD HH24:MI:SS') from doc"
                                  : "select substr(stamp, 1, 19) from doc";
    EXPECT_EQ(text(read), "2024-03-04 08:09:10");
    EXPECT_EQ(other
                  ->scalar("select count(*) from doc where stamp = :s",
                           {{"s", QDateTime(QDate(2024, 3, 4), QTime(8, 9, 10))}})
                  .toInt(),
              1)
        << "bound by another connection in another zone";

    ds.requery();
    EXPECT_EQ(ds.fieldByName("stamp")->asDateTime().time(), QTime(8, 9, 10));
    ds.edit();
    ds.fieldByName("stamp")->setValue(QDateTime(QDate(2024, 3, 4), QTime(9, 0)));
    ds.post();
    EXPECT_NO_THROW(ds.updateBatch()) << "an edited time is no false conflict";
    EXPECT_EQ(text(read), "2024-03-04 09:00:00");
}

TEST_P(ConflictTest, RowsSharingAStatementEachFindOnlyTheirOwnRow) {
    // Without a key every column is compared. These rows differ only in
    // microseconds or in digits past a double's (PostgreSQL), or hold their
    // times in several text forms (SQLite); one statement serves them all.
    const auto& d = db().dialect();
    db().execute("create table loose (title varchar(20), stamp " + d.dateTimeType() +
                 ", amount numeric(18,4), n integer)");
    const QStringList rows =
        postgres() ? QStringList{"'2024-03-04 08:09:10.123456', 12345678901234.5678",
                                 "'2024-03-04 08:09:10.123457', 12345678901234.5678",
                                 "'2024-03-04 08:09:10.123456', 12345678901234.5679"}
                   : QStringList{"'2024-03-04T08:09:10', 1.5", "'2024-03-04 08:09:11.000', 1.5",
                                 "'2024-03-04 08:09', 1.5"};
    for (const QString& r : rows)
        db().execute("insert into loose values ('a', " + r + ", 0)");
    const auto stored = [this] {
        QStringList all;
        for (int k = 0; k < 3; ++k)
            all << text(QStringLiteral("select stamp || '/' || amount from loose order by 1 "
                                       "limit 1 offset %1")
                            .arg(k));
        return all;
    };
    const QStringList before = stored();
    DataSet loose;
    loose.setConnection(&db());
    loose.setCommandText("select * from loose order by stamp, amount");
    loose.open();
    for (int n = 1; !loose.eof(); ++n, loose.next()) {
        loose.edit();
        loose.fieldByName("n")->setValue(n);
        loose.post();
    }
    // Saved in a transaction that is rolled back, then saved again from the
    // originals kept before.
    db().beginTrans();
    ASSERT_NO_THROW(loose.updateBatch());
    db().rollbackTrans();
    EXPECT_EQ(loose.pendingCount(), 3);
    ASSERT_NO_THROW(loose.updateBatch());
    EXPECT_EQ(text("select count(distinct n) from loose where n > 0"), "3");
    EXPECT_EQ(stored(), before);

    // Two deletes through one statement take exactly their rows.
    loose.first();
    loose.deleteRecord();
    loose.deleteRecord();
    ASSERT_NO_THROW(loose.updateBatch());
    EXPECT_EQ(text("select count(*) from loose"), "1");
    EXPECT_EQ(text("select n from loose"), "3");
}

TEST_P(ConflictTest, DateTimesOtherProgramsWroteCompareByValueBesideOnesKeptAsText) {
    // On SQLite a date-time column may hold texts of several forms; one that
    // is kept as text (finer than milliseconds, or no date at all) must not
    // make the others compare by their text in the program's own form.
    if (postgres()) GTEST_SKIP() << "the server stores date-times as values";
    const QDateTime mine(QDate(2025, 6, 7), QTime(8, 9, 10));
    const char* forms[] = {"2024-01-02T03:04:05", "2024-01-02 03:04", "2024-01-02 03:04:05",
                           "2024-01-02 03:04:05.123456", "not a date"};
    for (const char* first : forms) {
        for (const char* edited : forms) {
            SCOPED_TRACE(std::string(first) + " / " + edited);
            db().execute("delete from doc");
            db().execute("insert into doc (id, title, stamp) values (1, 'a', :s), (2, 'b', :t)",
                         {{"s", QString::fromLatin1(first)}, {"t", QString::fromLatin1(edited)}});
            for (int id : {1, 2}) {
                edit(id, "stamp", mine);
                EXPECT_NO_THROW(ds.updateBatch()) << id;
            }
        }
    }
    // Another user's change is still found.
    db().execute("update doc set stamp = '2024-01-02T03:04:05' where id = 2");
    edit(2, "stamp", mine);
    other->execute("update doc set stamp = '2024-01-02T03:04:06' where id = 2");
    EXPECT_THROW(ds.updateBatch(), ConflictError);
}

TEST_P(ConflictTest, AChangeLandsOnlyOnTheRowThatWasRead) {
    // Line keys are given anew: the key plus the changed column does not
    // name the row that was read.
    db().execute("create table line (doc integer, line integer, item varchar(10), qty integer, "
                 "primary key (doc, line))");
    db().execute("insert into line values (1, 1, 'R0006', 2)");
    db().execute("insert into line values (1, 2, 'R0009', 2)");
    DataSet lines;
    lines.setConnection(&db());
    lines.setCommandText("select * from line order by line");
    lines.open();
    // The other workstation deletes line 1; R0009 becomes line 1.
    other->execute("delete from line where line = 1");
    other->execute("update line set line = 1 where line = 2");
    struct Case {
        const char* name;
        bool remove;
    };
    for (const Case c : {Case{"change", false}, Case{"delete", true}}) {
        SCOPED_TRACE(c.name);
        lines.first();
        if (c.remove) {
            lines.deleteRecord();
        } else {
            lines.edit();
            lines.fieldByName("qty")->setValue(99);
            lines.post();
        }
        try {
            lines.updateBatch();
            ADD_FAILURE() << "written onto another row";
        } catch (const ConflictError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("這個鍵現在是另一筆記錄")))
                << e.message().toStdString();
        }
        EXPECT_EQ(text("select item || '/' || qty from line where line = 1"), "R0009/2");
        lines.cancelBatch();
    }
    // A row gone altogether is told as deleted.
    other->execute("delete from line");
    lines.first();
    lines.edit();
    lines.fieldByName("qty")->setValue(5);
    lines.post();
    try {
        lines.updateBatch();
        ADD_FAILURE() << "no conflict";
    } catch (const ConflictError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("已被其他使用者刪除")))
            << e.message().toStdString();
    }
}

// Two users who read the same row and write the same value have each
// written over what the other did: the second is told, not silently saved.
TEST_P(ConflictTest, WritingTheValueAnotherUserWroteAlreadyIsAConflict) {
    db().execute("insert into doc (id, title, body) values (1, 'old', 'b')");
    edit(1, "title", "same");
    other->execute("update doc set title = 'same' where id = 1");
    EXPECT_THROW(ds.updateBatch(), ConflictError);
    EXPECT_EQ(ds.pendingCount(), 1);

    // A column another user changed that this save does not write is one too.
    edit(1, "title", "mine");
    other->execute("update doc set body = 'theirs' where id = 1");
    EXPECT_THROW(ds.updateBatch(), ConflictError);
    EXPECT_EQ(text("select title from doc where id = 1"), "same");
}

// Several workstations each add a line to one document and write its total
// as they read it plus their line, taking turns between read and save: a
// save over a total read before another's is refused and made again from
// the total as stored, so the total ends as the sum of the lines.
TEST_P(ConflictTest, WritersOfOneTotalLoseNoLine) {
    db().execute("create table head (doc integer primary key, total integer)");
    db().execute("create table line (doc integer, line integer, qty integer, primary key (doc, "
                 "line))");
    db().execute("insert into head values (1, 0)");
    constexpr int kWriters = 4, kRounds = 3;
    std::vector<std::unique_ptr<Connection>> users;
    struct Writer {
        DataSet head, lines;
    };
    std::vector<std::unique_ptr<Writer>> writers;
    for (int w = 0; w < kWriters; ++w) {
        users.push_back(database().openSecond());
        auto wr = std::make_unique<Writer>();
        wr->head.setConnection(users.back().get());
        wr->head.setCommandText("select * from head where doc = 1");
        wr->lines.setConnection(users.back().get());
        wr->lines.setCommandText("select * from line where doc = 1");
        writers.push_back(std::move(wr));
    }
    int nextLine = 0, refused = 0;
    for (int round = 0; round < kRounds; ++round) {
        // Everyone reads, then everyone saves.
        for (auto& wr : writers) {
            wr->head.close();
            wr->head.open();
            wr->lines.close();
            wr->lines.open();
        }
        for (int w = 0; w < kWriters; ++w) {
            Writer& wr = *writers[std::size_t(w)];
            Connection& c = *users[std::size_t(w)];
            const int qty = 1; // all write the same total: 1 more than read
            wr.lines.append();
            wr.lines.fieldByName("doc")->setValue(1);
            wr.lines.fieldByName("line")->setValue(++nextLine);
            wr.lines.fieldByName("qty")->setValue(qty);
            wr.lines.post();
            wr.head.edit();
            wr.head.fieldByName("total")->setValue(wr.head.fieldByName("total")->value().toInt() +
                                                   qty);
            wr.head.post();
            c.beginTrans();
            try {
                wr.lines.updateBatch();
                wr.head.updateBatch();
                c.commitTrans();
            } catch (const ConflictError&) {
                c.rollbackTrans();
                ++refused;
                wr.lines.cancelBatch();
                wr.head.cancelBatch();
                --nextLine;
            }
        }
    }
    EXPECT_GT(refused, 0);
    EXPECT_EQ(db().scalar("select total from head").toInt(),
              db().scalar("select coalesce(sum(qty), 0) from line").toInt());
}

TEST_P(ConflictTest, MessagesNameTheTableAsTheStatementSpellsIt) {
    db().execute("create table MixedDoc (id integer primary key, title varchar(20))");
    db().execute("insert into MixedDoc (id, title) values (1, 'a'), (2, 'b')");
    struct Case {
        const char* sql;
        const char* updateTable;
        const char* shown;
    } cases[] = {
        {"select * from MixedDoc order by id", "", "MixedDoc"},
        {"select * from mixeddoc order by id", "MixedDoc", "MixedDoc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        DataSet rows;
        rows.setConnection(&db());
        rows.setCommandText(c.sql);
        rows.setUpdateTable(c.updateTable);
        rows.open();
        rows.edit();
        rows.fieldByName("title")->setValue("mine");
        rows.post();
        other->execute("update MixedDoc set title='theirs' where id=1");
        try {
            rows.updateBatch();
            ADD_FAILURE() << "saved over another user's change";
        } catch (const ConflictError& e) {
            EXPECT_TRUE(e.message().startsWith(QString::fromLatin1(c.shown) + " 的記錄"))
                << e.message().toStdString();
        }
        other->execute("update MixedDoc set title='a' where id=1");
    }
}
