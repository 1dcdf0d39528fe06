// Batches longer than the engine sends at once, failing in the middle: the
// first failure is the one reported, nothing of the batch is saved, every row
// stays pending, and the connection and the caller's transaction go on.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/support/TestDatabase.h"

using namespace kelu::data;
using namespace kelu::test;

namespace {

// Every case edits all 2100 rows; the failing rows 10, 1500, 2050 and 2100 sit at the start, the
// middle, past 2048 and at the very end of the batch.
constexpr int kRows = 2100;

// One way the batch breaks, run once without and once inside the caller's transaction.
struct Failure {
    const char* name;
    int row;              // the row that fails
    // An empty string, seen as its first character being '\0', means no second session runs
    // anything; otherwise "%1" is filled with the row's id through QString::arg.
    const char* byOthers; // what another user does first, "%1" the row's id; empty: none
    // True expects a ConflictError naming "id=<row>"; false makes editAll give that row qty -1, so
    // the table's check refuses it and a DataError mentioning "check" is expected.
    bool conflict;        // a conflict rather than the engine refusing the row
};

const Failure kFailures[] = {
    {"changed by another user early", 10, "update big set name = 'theirs' where id = %1", true},
    {"changed by another user late", 2050, "update big set name = 'theirs' where id = %1", true},
    {"deleted by another user last", kRows, "delete from big where id = %1", true},
    {"refused by the engine in the middle", 1500, "", false},
};

} // namespace

class LongBatchTest : public EngineTest {
protected:
    // Returns early when the engine is skipped or set-up already failed, so no table is made on a
    // connection that is not there.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table big (id integer primary key, name varchar(20), qty integer "
                     "check (qty >= 0))");
        db().execute("create table other (id integer primary key, note varchar(20))");
        db().execute("insert into other (id, note) values (1, 'before')");
        fill();
    }
    // Empties and refills big with rows 1..kRows, named "old <i>" with qty i, by a recursive query
    // on SQLite and generate_series elsewhere; every case calls it, so the other session's edits
    // and deletes from the previous case are undone.
    void fill() {
        const QString n = QString::number(kRows);
        db().execute("delete from big");
        db().execute(engine() == Engine::SQLite
                         ? "insert into big with recursive n(i) as (select 1 union all select i "
                           "+ 1 from n where i < " +
                               n + ") select i, 'old ' || i, i from n"
                         : "insert into big select i, 'old ' || i, i from generate_series(1, " + n +
                               ") as g(i)");
    }
    // Every row renamed; the failing row given a quantity the table refuses.
    void editAll(DataSet& ds, int refused) {
        ds.setConnection(&db());
        ds.setCommandText("select * from big order by id");
        ds.open();
        // Field pointers are looked up once and reused for every row of the loop.
        Field* name = ds.fieldByName("name");
        Field* qty = ds.fieldByName("qty");
        for (ds.first(); !ds.eof(); ds.next()) {
            const qint64 id = ds.fieldByName("id")->asInteger();
            ds.edit();
            name->setValue(QStringLiteral("new %1").arg(id));
            // Ids start at 1, so refused = 0 leaves every quantity valid and only names change.
            if (id == refused) qty->setValue(-1);
            ds.post();
        }
    }
    // Counts rows named "new…", that is the rows of this batch that reached the table; after
    // fill() it is 0.
    int renamed() { return db().scalar("select count(*) from big where name like 'new%'").toInt(); }
};
KELU_INSTANTIATE_ENGINES(LongBatchTest);

TEST_P(LongBatchTest, TheFirstFailureStopsTheWholeBatch) {
    for (const Failure& f : kFailures) {
        for (const bool callers : {false, true}) {
            SCOPED_TRACE(std::string(f.name) + (callers ? " in the caller's transaction" : ""));
            fill();
            DataSet ds;
            // Conflict cases pass 0, so the only failure is the one the other session causes.
            editAll(ds, f.conflict ? 0 : f.row);
            if (*f.byOthers)
                database().openSecond()->execute(QString::fromLatin1(f.byOthers).arg(f.row));
            if (callers) {
                db().beginTrans();
                db().execute("update other set note = 'kept' where id = 1");
            }
            try {
                ds.updateBatch();
                ADD_FAILURE() << "the batch was saved";
            } catch (const ConflictError& e) {
                EXPECT_TRUE(f.conflict) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains(QStringLiteral("id=%1").arg(f.row)))
                    << e.message().toStdString();
            } catch (const DataError& e) {
                EXPECT_FALSE(f.conflict) << e.message().toStdString();
                EXPECT_TRUE(e.message().contains("check", Qt::CaseInsensitive))
                    << e.message().toStdString();
            }
            // Every edited row, including those before the failing one, is still pending.
            EXPECT_EQ(ds.pendingCount(), kRows);
            EXPECT_EQ(db().inTransaction(), callers);
            // Committing the caller's transaction shows that the batch left nothing in it to save,
            // while the caller's update to other still lands.
            if (callers) db().commitTrans();
            EXPECT_EQ(renamed(), 0) << "nothing of the batch is saved";
            EXPECT_EQ(db().scalar("select note from other where id = 1").toString(),
                      callers ? "kept" : "before")
                << "the caller's own work survives the failed batch";
            // Puts the note back so the next case starts from "before".
            db().execute("update other set note = 'before' where id = 1");
        }
    }
}

// After the failed batch, row 1500 is given qty 0 and a row 2101 is added; the second save must
// store all 2100 renames once plus the new row, 2101 rows in all.
TEST_P(LongBatchTest, ARetryAfterTheFailureSavesEveryRowOnce) {
    DataSet ds;
    editAll(ds, 1500);
    EXPECT_THROW(ds.updateBatch(), DataError);
    ASSERT_TRUE(ds.locate("id", 1500));
    ds.edit();
    ds.fieldByName("qty")->setValue(0);
    ds.post();
    ds.append();
    ds.fieldByName("id")->setValue(kRows + 1);
    // Named "added", not "new…", so renamed() still expects exactly kRows.
    ds.fieldByName("name")->setValue("added");
    ds.post();
    ds.updateBatch();
    EXPECT_EQ(ds.pendingCount(), 0);
    EXPECT_EQ(renamed(), kRows);
    EXPECT_EQ(db().scalar("select count(*) from big").toInt(), kRows + 1);
    EXPECT_EQ(db().scalar("select qty from big where id = 1500").toInt(), 0);
}
