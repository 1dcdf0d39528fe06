/*
 * Tests stored routines on each engine the fixture runs. SetUp makes the item rows, then either a
 * SQLite sysproc table holding each routine's parameter list and body as text, or real plpgsql
 * functions of the same names on PostgreSQL. The tests then read declared parameters and run
 * routines in two ways: through a DataSet named by the routine, or through ProcedureParameterList
 * followed by ExecuteProcedure. Each is checked by reading item quantities directly; the tests
 * expect A001 to start at 1.5 and A002 at 3.
 */
#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/ProcedureCall.h"
#include "tests/platform/data/Fixtures.h"
#include "tests/support/TestDatabase.h"

using namespace kelu::data;
using namespace kelu::test;

class ProcedureTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped engine or a failed base setup must not go on to create routines against a
        // database that is not there.
        if (IsSkipped() || HasFatalFailure()) return;
        createItems(db(), 3);
        if (engine() == Engine::SQLite) {
            // The nocase primary key makes SQLite compare routine names without regard to case, so
            // a second row spelled 'PRBUMP' would clash with 'prBump'.
            db().execute("create table sysproc (name varchar(60) primary key collate nocase, "
                         "params text, body text)");
            // The body's :step and :item_code match the declared parameter names. It is two
            // statements, and the row of the final select is what the test at 126 reads back as
            // the procedure's result.
            db().execute("insert into sysproc values ('prBump', 'item_code varchar(20), step "
                         "float', :b)",
                         {{"b", "update item set qty = qty + :step where item_code = :item_code; "
                                "select item_code, qty from item where item_code = :item_code"}});
            // The update succeeds and the insert into a missing table fails, so the test at 137
            // can see whether the first statement's change survives the failure.
            db().execute("insert into sysproc values ('prFail', 'step float', :b)",
                         {{"b", "update item set qty = :step; insert into nosuch values (1)"}});
        } else {
            // Unquoted names are lowercased here, so the functions are stored as prbump and
            // prfail. Columns are qualified with i and the parameter with prbump., because a bare
            // item_code would be ambiguous between the column and the parameter.
            db().executeScript(
                "create function prbump(item_code varchar, step float) returns table "
                "(code varchar, qty float) as $$ begin update item i set qty = i.qty + step "
                "where i.item_code = prbump.item_code; return query select i.item_code, i.qty "
                "from item i where i.item_code = prbump.item_code; end $$ language plpgsql;"
                "create function prfail(step float) returns void as $$ begin update item set "
                "qty = step; insert into nosuch values (1); end $$ language plpgsql;");
        }
    }
};
KELU_INSTANTIATE_ENGINES(ProcedureTest);

TEST_P(ProcedureTest, RunsByNameWithNamedParameters) {
    // The leading @ and the changed case still resolve. This call yields two entries, while
    // ProcedureParameterList at 150 yields three.
    const Params declared = db().procedureParameters("@PrBump");
    ASSERT_EQ(declared.size(), 2);
    EXPECT_EQ(declared[0].name.toLower(), "item_code");
    EXPECT_EQ(declared[1].type, FieldType::Float);

    DataSet proc;
    proc.setConnection(&db());
    proc.setProcedureName("prBump");
    proc.refreshParameters();
    proc.setParamValue("@item_code", "A002");
    proc.setParamValue("step", 10);
    proc.open();
    ASSERT_EQ(proc.recordCount(), 1);
    // A002 starts at 3, and a step of 10 gives 13.
    EXPECT_DOUBLE_EQ(proc.fieldByName("qty")->asFloat(), 13.0);
}

TEST_P(ProcedureTest, AFailingProcedureChangesNothingAndSaysWhy) {
    DataSet proc;
    proc.setConnection(&db());
    proc.setProcedureName("prFail");
    proc.refreshParameters();
    proc.setParamValue("step", 0);
    EXPECT_THROW(proc.open(), DataError);
    // prFail first sets every qty to 0; A001 still at 1.5 shows that the failed call's update did
    // not stay.
    EXPECT_DOUBLE_EQ(db().scalar("select qty from item where item_code='A001'").toDouble(), 1.5);
    EXPECT_FALSE(db().hasProcedure("nosuch"));
    // An unknown name throws DataError here, where hasProcedure just answers false.
    EXPECT_THROW(db().procedureParameters("nosuch"), DataError);
}

TEST_P(ProcedureTest, ScreensSeeTheReturnValueFirstAndNamesWithTheirAt) {
    // With @RETURN_VALUE at index 0, the inputs start at index 1, which is why values are set at
    // indices 1 and 2 below.
    Params list = ProcedureParameterList(db(), "prBump");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[0].name, "@RETURN_VALUE");
    EXPECT_EQ(list[0].direction, ParamDirection::ReturnValue);
    EXPECT_EQ(list[1].name.toLower(), "@item_code");
    EXPECT_EQ(list[1].type, FieldType::String);
    EXPECT_EQ(list[1].direction, ParamDirection::Input);
    EXPECT_EQ(list[2].type, FieldType::Float);
    list[1].value = "A002";
    list[2].value = 2.0;
    ExecuteProcedure(db(), "prBump", list);
    // 3 + 2 = 5.
    EXPECT_DOUBLE_EQ(db().scalar("select qty from item where item_code='A002'").toDouble(), 5.0);

    Params failing = ProcedureParameterList(db(), "prFail");
    // Index 1 is step, since index 0 holds the return value.
    failing[1].value = 0;
    EXPECT_THROW(ExecuteProcedure(db(), "prFail", failing), DataError);
    EXPECT_THROW(ProcedureParameterList(db(), "nosuch"), DataError);
}

TEST_P(ProcedureTest, APostgresProcedureGivesItsInoutAndOutValuesAsItsRow) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "PostgreSQL's procedures";
    // step is doubled in place (2 becomes 4), and qty receives A002's new quantity (3 + 2 = 5).
    db().execute("create procedure prtally(item_code varchar, inout step float, out qty float) "
                 "language plpgsql as $$ begin update item i set qty = i.qty + step where "
                 "i.item_code = prtally.item_code; step := step * 2; select i.qty into "
                 "prtally.qty from item i where i.item_code = prtally.item_code; end $$");
    const Params list = ProcedureParameterList(db(), "PrTally");
    ASSERT_EQ(list.size(), 3);
    EXPECT_EQ(list[2].name, "@step");
    EXPECT_EQ(list[2].direction, ParamDirection::InputOutput);

    DataSet proc;
    proc.setConnection(&db());
    proc.setProcedureName("PrTally");
    proc.refreshParameters();
    proc.setParamValue("item_code", "A002");
    proc.setParamValue("step", 2);
    proc.open();
    ASSERT_EQ(proc.recordCount(), 1);
    // The inout and out values come back as fields of the single result row.
    EXPECT_DOUBLE_EQ(proc.fieldByName("step")->asFloat(), 4.0);
    EXPECT_DOUBLE_EQ(proc.fieldByName("qty")->asFloat(), 5.0);
}

// A definition may name a routine with its schema, as a site keeps routines
// of its own apart; without one, only the schemas on the search path count.
TEST_P(ProcedureTest, APostgresRoutineNamedWithItsSchemaIsFoundThere) {
    if (engine() != Engine::PostgreSQL) GTEST_SKIP() << "PostgreSQL's schemas";
    const QString own = db().scalar("select current_schema()").toString();
    const QString apart = own + "_apart";
    // The destructor drops the schema, with cascade also removing the function inside it. It runs
    // even when an ASSERT below leaves the test early.
    struct DropApart {
        Connection& c;
        QString schema;
        ~DropApart() { c.execute("drop schema if exists " + schema + " cascade"); }
    } drop{db(), apart};
    db().execute("create schema " + apart);
    db().execute("create function " + apart +
                 ".prapart(item_code varchar, step float) returns void language sql as $$ "
                 "update item set qty = qty + step where item_code = prapart.item_code $$");

    const struct {
        QString typed;
        double qtyAfter; // of A002, which starts at 3 and gains 2 a run
    } cases[] = {
        {own + ".prBump", 5.0}, {own.toUpper() + ".PRBUMP", 7.0}, {apart + ".PrApart", 9.0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        Params list = ProcedureParameterList(db(), c.typed);
        // The list has the same layout as prBump's at 151.
        ASSERT_EQ(list.size(), 3);
        list[1].value = "A002";
        list[2].value = 2.0;
        ExecuteProcedure(db(), c.typed, list);
        EXPECT_DOUBLE_EQ(db().scalar("select qty from item where item_code='A002'").toDouble(),
                         c.qtyAfter);
    }
    EXPECT_TRUE(db().hasProcedure(apart + ".prApart"));
    // Off the search path, the bare name reaches nothing.
    EXPECT_FALSE(db().hasProcedure("prApart"));
    EXPECT_THROW(ProcedureParameterList(db(), "prApart"), DataError);
    // A schema that does not exist fails the same way as an unknown routine.
    EXPECT_THROW(ProcedureParameterList(db(), "nosuchschema.prBump"), DataError);
}
