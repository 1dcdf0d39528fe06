// The one guard for a unit of work that stands or falls as one.
#include "platform/data/OwnTransaction.h"

#include "platform/data/DataError.h"
#include "tests/support/TestDatabase.h"

using namespace kelu::data;
using namespace kelu::test;

// Each test starts from an empty single-column table t.
class OwnTransactionTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        db().execute("create table t (n integer)");
    }
    int rows() { return db().scalar("select count(*) from t").toInt(); }
};
KELU_INSTANTIATE_ENGINES(OwnTransactionTest);

TEST_P(OwnTransactionTest, CommitsItsWorkAndRollsBackAFailureWithTheFirstError) {
    // InOwnTransaction opens a transaction when none is open and commits it when the lambda
    // returns.
    InOwnTransaction(db(), [&] { db().execute("insert into t values (1)"); });
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(db().inTransaction());

    try {
        // The lambda's own DataError reaches the caller with its message intact, and row 2 is
        // rolled back, so the count stays at 1.
        InOwnTransaction(db(), [&] {
            db().execute("insert into t values (2)");
            throw DataError("the first error");
        });
        ADD_FAILURE() << "no error";
    } catch (const DataError& e) {
        EXPECT_EQ(e.message(), "the first error");
    }
    EXPECT_EQ(rows(), 1);
    EXPECT_FALSE(db().inTransaction());

    // Leaving the scope without a commit rolls back too.
    {
        // began() is true because no transaction was open; leaving the scope without commit()
        // rolls back row 3.
        OwnTransaction t(db());
        EXPECT_TRUE(t.began());
        db().execute("insert into t values (3)");
    }
    EXPECT_EQ(rows(), 1);
}

TEST_P(OwnTransactionTest, InsideTheCallersTransactionTheCallerDecides) {
    db().beginTrans();
    {
        OwnTransaction t(db());
        // Inside the caller's transaction began() is false, and commit() leaves that transaction
        // open.
        EXPECT_FALSE(t.began());
        db().execute("insert into t values (1)");
        t.commit();
        EXPECT_TRUE(db().inTransaction());
    }
    try {
        InOwnTransaction(db(), [&] { throw DataError("inner"); });
    } catch (const DataError&) {
    }
    EXPECT_TRUE(db().inTransaction()) << "an inner failure leaves the caller's transaction";
    // The caller's rollback also removes row 1, written through the inner guard, giving 0 rows.
    db().rollbackTrans();
    EXPECT_EQ(rows(), 0);
}
