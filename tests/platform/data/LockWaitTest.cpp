// A save that meets a row another session holds gives up after a few
// seconds with an error that names the lock, and keeps what was typed.
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "tests/support/TestDatabase.h"

#include <chrono>
#include <future>

using namespace kelu::data;
using namespace kelu::test;

class LockWaitTest : public EngineTest {};
KELU_INSTANTIATE_ENGINES(LockWaitTest);

TEST_P(LockWaitTest, ASaveWaitingForAnotherSessionsRowGivesUpAndKeepsTheTypedValues) {
    db().execute("create table head (id integer primary key, note varchar(20))");
    db().execute("insert into head (id, note) values (1, 'stored')");
    DataSet heads;
    heads.setConnection(&db());
    heads.setCommandText("select * from head order by id");
    heads.open();
    heads.edit();
    heads.fieldByName("note")->setValue("typed");
    heads.post();

    auto other = database().openSecond();
    other->beginTrans();
    other->execute("update head set note = 'held' where id = 1");
    // The save runs beside the test, which ends the other session's hold
    // should it wait without limit, so that the test fails instead of hanging.
    auto saving = std::async(std::launch::async, [&]() -> QString {
        try {
            db().beginTrans();
            heads.updateBatch();
            db().commitTrans();
            return {};
        } catch (const DataError& e) {
            if (db().inTransaction()) db().rollbackTrans();
            return e.message();
        }
    });
    const bool gaveUp = saving.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
    other->rollbackTrans();
    const QString error = saving.get();
    ASSERT_TRUE(gaveUp) << "the save waited for the lock without limit";
    EXPECT_TRUE(error.contains("lock timeout") || error.contains("database is locked"))
        << error.toStdString();
    EXPECT_EQ(heads.pendingCount(), 1);
    EXPECT_EQ(heads.fieldByName("note")->asString(), "typed");
    EXPECT_EQ(db().scalar("select note from head where id = 1").toString(), "stored");
    heads.updateBatch();
    EXPECT_EQ(db().scalar("select note from head where id = 1").toString(), "typed");
}
