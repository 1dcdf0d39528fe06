/*
 * Runs Connection against the engines the fixture instantiates, covering parameters bound by name,
 * the rule that only one transaction is active at a time, catalogue lookups that ignore case,
 * refusals to open, the PostgreSQL table list, and presentTables. Each parameterized test works on
 * the database EngineTest provides through db(). The one plain test builds its own Connection and
 * never opens it successfully.
 */
#include "platform/data/DataError.h"
#include "tests/platform/data/Fixtures.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>

using namespace kelu::data;
using namespace kelu::test;

class ConnectionTest : public EngineTest {};
KELU_INSTANTIATE_ENGINES(ConnectionTest);

TEST_P(ConnectionTest, BindsHostileTextAsValues) {
    createItems(db(), 0);
    const QString hostile = "x'); drop table item; --";
    // The hostile text goes in as a bound value. Reading it back unchanged, with the item table
    // still present, shows it never ran as SQL.
    db().execute("insert into item (item_code, item_name) values (:c, :n)",
                 {{"c", "Q1"}, {"n", hostile}});
    EXPECT_EQ(db().scalar("select item_name from item where item_code = :c", {{"c", "Q1"}}),
              hostile);
    EXPECT_TRUE(db().hasTable("item"));
    // A named parameter with no value supplied is an error, not a null.
    EXPECT_THROW(db().execute("select * from item where item_code = :missing"), DataError);
}

TEST_P(ConnectionTest, TransactionsBeginOnlyWhenNoneIsActive) {
    createItems(db(), 1);
    // The first call starts a transaction and answers true. The second finds one active and
    // answers false, and a plain beginTrans then throws.
    EXPECT_TRUE(db().beginTransIfNone());
    EXPECT_FALSE(db().beginTransIfNone());
    EXPECT_THROW(db().beginTrans(), DataError);
    db().execute("delete from item");
    db().rollbackTrans();
    EXPECT_FALSE(db().inTransaction());
    // The rollback undid the delete, so the one fixture row is still there.
    EXPECT_EQ(db().scalar("select count(*) from item").toInt(), 1);
    // The transaction was already rolled back, so there is nothing to commit.
    EXPECT_THROW(db().commitTrans(), DataError);
}

TEST_P(ConnectionTest, CatalogueIgnoresCase) {
    createItems(db(), 0);
    EXPECT_EQ(db().canonicalTable("ITEM"), "item");
    EXPECT_EQ(db().primaryKey("Item"), QStringList{"item_code"});
    // note has no primary key, so the answer is an empty list rather than an error.
    EXPECT_TRUE(db().primaryKey("note").isEmpty());
    // Columns come back in their declared order.
    EXPECT_EQ(db().columns("NOTE"), QStringList({"line", "body"}));
    EXPECT_TRUE(db().canonicalTable("nosuch").isEmpty());
}

TEST(Connection, RefusesWhatCannotBeOpened) {
    QTemporaryDir dir;
    Connection c;
    // A mistyped SQLite path is an error, not a new empty database.
    const QString missing = dir.filePath("missing.db");
    EXPECT_THROW(c.open("Provider=SQLite;Data Source=" + missing), DataError);
    // The failed open must not leave a file behind.
    EXPECT_FALSE(QFile::exists(missing));
    EXPECT_THROW(c.open("Provider=Nope;Data Source=x"), DataError);
    try {
        // Port 1 is expected to refuse, so open fails. The error text must not carry the password
        // from the connection string.
        c.open("Provider=PostgreSQL;Password=TopSecret;User ID=nobody;Initial Catalog=x;"
               "Data Source=127.0.0.1,1");
        FAIL() << "connected to a closed port";
    } catch (const DataError& e) {
        EXPECT_FALSE(e.message().contains("TopSecret"));
    }
    // After a failed open the connection stays closed, and executing on it throws.
    EXPECT_FALSE(c.isOpen());
    EXPECT_THROW(c.execute("select 1"), DataError);
}

TEST_P(ConnectionTest, TheTableListHoldsTheBaseTablesOnTheSearchPathInNameOrder) {
    if (engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite has no schemas or views of this kind";
    // A schema named after the current one plus _off is not on the search path, so its table must
    // not be listed.
    const QString off = db().scalar("select current_schema()").toString() + "_off";
    db().executeScript("create table zeta (id integer); create table \"Alpha\" (id integer); "
                       "create view v_x as select 1 as id; "
                       "create table part_p (id integer) partition by range (id); "
                       "create table part_p1 partition of part_p for values from (0) to (9); "
                       "create temporary table tmp_x (id integer); create schema " +
                       off + "; create table " + off + ".hidden_t (id integer)");
    const QStringList expected{"Alpha", "part_p", "part_p1", "zeta"};
    // Views, temporary tables and tables off the search path are left out. A partitioned table and
    // its partition both count as base tables.
    EXPECT_EQ(db().tables(), expected);
    // As the standard view lists them.
    EXPECT_EQ(db().scalar("select string_agg(table_name, ',' order by table_name) from "
                          "information_schema.tables where table_type = 'BASE TABLE' and "
                          "table_schema = any (current_schemas(false))")
                  .toString(),
              expected.join(','));
    // Dropping the extra schema with cascade removes its table too.
    db().execute("drop schema " + off + " cascade");
}

// Whether a screen's own tables exist is asked name by name: the answer is
// what a statement naming each one would find, whatever else is listed.
TEST_P(ConnectionTest, PresentTablesAreTheOnesAStatementNamingThemFinds) {
    // On PostgreSQL the unquoted SysFont is stored folded. The unquoted "SYSFONT" folds the same
    // way, so it is found.
    db().executeScript("create table SysFont (id integer); create table zeta (id integer)");
    QStringList names{"zeta", "nosuch", "SYSFONT"};
    // Only the names found are returned, in the order they were asked.
    QStringList expected{"zeta", "SYSFONT"};
    if (engine() == Engine::PostgreSQL) {
        const QString off = db().scalar("select current_schema()").toString() + "_off";
        db().executeScript("create view v_x as select 1 as id; create table \"Quoted\" (id "
                           "integer); create temporary table tmp_x (id integer); create schema " +
                           off + "; create table " + off + ".hidden_t (id integer)");
        // Unquoted, "Quoted" is folded to quoted, which no statement finds.
        names << "v_x"
              << "Quoted"
              << "tmp_x"
              << "hidden_t";
        expected << "v_x"
                 << "tmp_x";
        // v_x and tmp_x are found as a statement would find them. hidden_t is off the search path,
        // and "Quoted" can only be reached quoted, so both are dropped.
        EXPECT_EQ(db().presentTables(names), expected);
        db().execute("drop schema " + off + " cascade");
        return;
    }
    EXPECT_EQ(db().presentTables(names), expected);
}
