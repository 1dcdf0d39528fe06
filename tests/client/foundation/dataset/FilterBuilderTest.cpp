/*
 * Tests the filter dialog TF_fielter, which builds condition lines over a TWkADOQuery, previews
 * them as the query's client filter and saves them as the user's default statement in SysDefSql;
 * it also tests the free helpers buildDefaultStatement, FilterExpression::parse and likeMatches.
 * The fixture fills a people table with names holding quotes, separators and comments, and opens
 * the query with a user and SqlId so saving a default is allowed. As the tests use them, BitBtn3
 * adds a line, BitBtn6 removes the last, BitBtn7 and BitBtn8 open and close a parenthesis,
 * BitBtn11 and BitBtn10 add OR and AND, BitBtn9 previews, BitBtn5 saves the default, BitBtn1
 * accepts and BitBtn4 reloads.
 */
#include "client/foundation/dataset/FilterCondition.h"
#include "client/foundation/dataset/FilterExpression.h"
#include "client/foundation/dataset/TF_fielter.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "platform/data/DataError.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDatabase.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelu::client;
using kelu::ScriptedMessageService;
using kelu::data::Param;

namespace {

// Each value must find exactly its own row through an equality line, both in the preview and after
// reopening with the saved default.
const QStringList kHostileNames{"O'Brien",      "a; drop table people; --",
                                "x' or '1'='1", "/* c */ plain",
                                "O''Brien",     "back\\slash'"};

class FilterBuilderTest : public kelu::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Points KELU_CONFIG_DIR at a temporary directory for the test; TearDown unsets it.
        qputenv("KELU_CONFIG_DIR", config_.path().toUtf8());
        db().execute("create table people (id integer not null primary key, name varchar(40), "
                     "qty integer, born date)");
        int id = 1;
        // Rows get ids 1 to 8 in this order, qty = id % 3 and born on day id of January 2024; the
        // last two are plain and Plainly, ids 7 and 8, qty 1 and 2.
        for (const QString& name : kHostileNames + QStringList{"plain", "Plainly"}) {
            db().execute("insert into people values (:i, :n, :q, :b)",
                         {Param("i", id), Param("n", name), Param("q", id % 3),
                          Param("b", QDate(2024, 1, id))});
            ++id;
        }
        query_.setConnection(&db());
        query_.setCommandText("select id, name, qty, born from people order by id");
        query_.setUserName("clerk");
        // A padded user name is still accepted as set; a blank one refuses the save, as
        // SaveAsDefaultNeedsUserAndSqlId shows.
        query_.setCurUser(" clerk ");
        query_.setSqlId("7");
        query_.open();
        dialog_.SetDataSet(&query_);
    }
    void TearDown() override { qunsetenv("KELU_CONFIG_DIR"); }

    void addLine(const QString& field, const QString& op, const QString& value) {
        // The field is chosen by its position in the dataset, which is also its index in the field
        // combo.
        dialog_.Cbfield->setCurrentIndex(query_.fieldByName(field)->index());
        dialog_.Cbcon->setCurrentText(op);
        dialog_.Cbdata->setText(value);
        dialog_.BitBtn3Click();
    }
    QStringList names() {
        QStringList out;
        for (query_.first(); !query_.eof(); query_.next())
            out << query_.fieldByName("name")->asString();
        return out;
    }

    // Widgets below need the application first.
    bool appReady_ = (kelu::test::application(), true);
    QTemporaryDir config_;
    ScriptedMessageService messages_;
    TWkADOQuery query_;
    // Destroyed before query_, since members are destroyed in reverse order.
    TF_fielter dialog_;
};

TEST_P(FilterBuilderTest, HostileValuesFindExactlyTheirRowsOnScreenAndWhenSaved) {
    for (const QString& hostile : kHostileNames) {
        SCOPED_TRACE(hostile.toStdString());
        // A new dialog per value, so no line from the previous round is in the condition.
        TF_fielter dialog;
        query_.setFiltered(false);
        if (!query_.active()) query_.open();
        dialog.SetDataSet(&query_);
        // Index 1 is the name column of the fixture's statement.
        dialog.Cbfield->setCurrentIndex(1);
        dialog.Cbcon->setCurrentText("=");
        dialog.Cbdata->setText(hostile);
        dialog.BitBtn3Click();
        dialog.BitBtn9Click(); // preview
        EXPECT_EQ(names(), QStringList{hostile});

        dialog.BitBtn5Click(); // save as default
        // Reopening runs the saved default, so the second check reads the rows the stored
        // statement finds.
        query_.close();
        query_.setFiltered(false);
        query_.open();
        EXPECT_EQ(names(), QStringList{hostile}) << query_.commandText().toStdString();
        query_.close();
        // Restores the plain statement and drops the default so the next value starts from all
        // rows.
        query_.setCommandText("select id, name, qty, born from people order by id");
        db().execute("delete from SysDefSql");
    }
    EXPECT_EQ(db().scalar("select count(*) from people").toInt(), 8);
    EXPECT_TRUE(messages_.messages().isEmpty()) << messages_.texts().join('|').toStdString();
}

TEST_P(FilterBuilderTest, ConditionLinesInBothForms) {
    // On PostgreSQL each like line carries an empty escape clause, so a backslash in a pattern
    // matches itself.
    const QString esc = engine() == kelu::test::Engine::PostgreSQL ? " escape ''" : "";
    struct Case {
        const char *field, *op, *value;
        // An empty condition marks a line that must be refused with one message and no new line.
        QString caption, condition; // empty condition: refused with a message
    } cases[] = {
        {"name", "like", "%a%", "name like %a%", "name like '%a%'" + esc},
        {"name", "not like", "O'%", "name not like O'%", "name not like 'O''%'" + esc},
        {"qty", ">=", " 2 ", "qty >=  2 ", "qty >= 2"},
        {"qty", "in", "1, 2,", "qty in 1, 2,", "qty in (1, 2)"},
        {"name", "not in", "plain,O'Brien", "name not in plain,O'Brien",
         "name not in ('plain', 'O''Brien')"},
        {"born", "<", "2024/01/03", "born < 2024/01/03", "born < '2024-01-03'"},
        {"qty", "=", "1; drop table people", "", ""},
        {"qty", "=", "", "", ""},
        {"born", "=", "yesterday", "", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value);
        const int lines = int(dialog_.conditionLines().size());
        const int shown = int(messages_.messages().size());
        addLine(c.field, c.op, c.value);
        if (c.condition.isEmpty()) {
            EXPECT_EQ(int(dialog_.conditionLines().size()), lines);
            EXPECT_EQ(int(messages_.messages().size()), shown + 1);
            continue;
        }
        ASSERT_EQ(int(dialog_.conditionLines().size()), lines + 1);
        EXPECT_EQ(dialog_.captionLines().last(), c.caption);
        EXPECT_EQ(dialog_.conditionLines().last(), c.condition);
    }
    // The text box shows the caption lines joined by newlines, refused lines never among them.
    EXPECT_EQ(dialog_.mcon->toPlainText(), dialog_.captionLines().join('\n'));
}

TEST_P(FilterBuilderTest, LikeMeansTheSameOnTheServerAndInTheClientsFilter) {
    // Only % and _ are special; a backslash is a backslash.
    for (const char* pattern : {"back\\%", "%\\s%", "%h'"}) {
        SCOPED_TRACE(pattern);
        addLine("name", "like", pattern);
        dialog_.BitBtn9Click();
        // Each pattern finds only the backslash row, through the client filter and through the
        // server statement built from the same lines.
        const QStringList client = names();
        EXPECT_EQ(client, QStringList{"back\\slash'"});
        kelu::data::DataSet server;
        server.setConnection(&db());
        server.setCommandText(buildDefaultStatement("select name from people order by id",
                                                    joinLines(dialog_.conditionLines())));
        server.open();
        QStringList rows;
        for (server.first(); !server.eof(); server.next())
            rows << server.fieldValue("name").toString();
        EXPECT_EQ(rows, client);
        // Removing the line leaves the dialog empty for the next pattern.
        dialog_.BitBtn6Click();
    }
}

TEST_P(FilterBuilderTest, ParenthesesAndOrLinesMakeOneCondition) {
    const QString esc = engine() == kelu::test::Engine::PostgreSQL ? " escape ''" : "";
    dialog_.BitBtn7Click();
    addLine("name", "like", "plain%");
    dialog_.BitBtn11Click();
    addLine("name", "=", "O'Brien");
    dialog_.BitBtn8Click();
    dialog_.BitBtn10Click();
    addLine("qty", "<>", "0");
    EXPECT_EQ(dialog_.captionLines(), QStringList({"(", "name like plain%", " OR", "name = O'Brien",
                                                   ")", " AND ", "qty <> 0"}));
    dialog_.BitBtn6Click(); // remove the last line
    addLine("qty", "=", "1");
    dialog_.BitBtn9Click();
    // The filter puts each line, operators included, on its own line with a trailing newline.
    EXPECT_EQ(query_.Filter(),
              "(\nname like 'plain%'" + esc + "\n OR \nname = 'O''Brien'\n)\n AND \nqty = 1\n");
    EXPECT_EQ(query_.NewFielterText(), joinLines(dialog_.captionLines()));
    // "plain" is row 7 (qty 1), "Plainly" row 8 (qty 2), O'Brien row 1 (qty 1).
    EXPECT_EQ(names(), QStringList({"O'Brien", "plain"}));

    dialog_.BitBtn2Click(); // exit keeps the previewed filter
    EXPECT_TRUE(query_.filtered());
    EXPECT_EQ(query_.recordCount(), 2);
}

TEST_P(FilterBuilderTest, UnbalancedConditionIsReportedAndLeavesTheDialogOpen) {
    dialog_.BitBtn7Click();
    addLine("qty", "=", "1");
    const int before = int(messages_.messages().size());
    // An opening parenthesis never closed is reported and the dialog is not accepted.
    dialog_.BitBtn1Click();
    EXPECT_EQ(int(messages_.messages().size()), before + 1);
    EXPECT_NE(dialog_.result(), QDialog::Accepted);

    // The same unbalanced condition is also refused as a default, so SysDefSql stays empty.
    dialog_.BitBtn5Click(); // nor is it stored as the default
    EXPECT_EQ(int(messages_.messages().size()), before + 2);
    EXPECT_EQ(db().scalar("select count(*) from SysDefSql").toInt(), 0);
    EXPECT_NE(dialog_.result(), QDialog::Accepted);
}

TEST_P(FilterBuilderTest, SaveAsDefaultNeedsUserAndSqlId) {
    // A CurUser of only spaces counts as none, so the save is refused with the message below.
    query_.setCurUser("  ");
    dialog_.BitBtn5Click();
    ASSERT_EQ(messages_.messages().size(), 1);
    EXPECT_EQ(messages_.texts().first(),
              "do can not set default sql ,please set dataset.CurUser and dataset.SqlId Property");
    EXPECT_EQ(db().scalar("select count(*) from SysDefSql").toInt(), 0);
}

TEST_P(FilterBuilderTest, ReloadRunsTheScreenStatementAndIgnoresTheSavedDefault) {
    db().execute("create table sql (id integer not null primary key, sql text)");
    // The statement for SqlId 7 in the sql table; the expected command text after reloading ends
    // just before its word prim.
    db().execute("insert into sql values (7, 'select id, name from people where qty = 1 "
                 "prim id')");
    addLine("qty", "=", "2");
    dialog_.BitBtn5Click();
    query_.close();
    query_.open();
    // The saved qty = 2 default finds ids 2, 5 and 8.
    EXPECT_EQ(query_.recordCount(), 3) << "the saved default";

    messages_.expectQuestion(false);
    // Declining the question leaves the query as it was.
    dialog_.BitBtn4Click();
    EXPECT_EQ(query_.recordCount(), 3);

    messages_.expectQuestion(true);
    dialog_.BitBtn4Click();
    EXPECT_EQ(query_.commandText(), "select id, name from people where qty = 1 ");
    EXPECT_TRUE(query_.IsNotDef());
    EXPECT_EQ(query_.FielterText(), QStringLiteral("全部"));
    EXPECT_EQ(query_.NewFielterText(), QStringLiteral("全部"));
    EXPECT_EQ(query_.recordCount(), 3); // rows 1, 4, 7
    query_.close();
    query_.open();
    // IsNotDef keeps the default out of later opens: two fields means the reloaded statement ran,
    // not the saved one.
    EXPECT_EQ(query_.fieldCount(), 2) << "the saved default stays ignored";
    // The reload leaves the dialog's lines as they were.
    EXPECT_EQ(dialog_.conditionLines().size(), 1);
    EXPECT_TRUE(messages_.unexpected().isEmpty());
}

TEST_P(FilterBuilderTest, AValueHoldingNulFindsItsRowOrIsRefusedNeverCut) {
    const QString withNul = QStringLiteral("pla") + QChar(0) + QStringLiteral("in");
    // PostgreSQL text cannot hold a NUL, so the line is refused with a message naming it.
    if (engine() == kelu::test::Engine::PostgreSQL) {
        // Such a text cannot be in a PostgreSQL table: the line is refused.
        addLine("name", "=", withNul);
        EXPECT_TRUE(dialog_.conditionLines().isEmpty());
        ASSERT_EQ(messages_.texts().size(), 1);
        EXPECT_TRUE(messages_.texts().first().contains("NUL"));
        return;
    }
    db().execute("insert into people values (99, :n, 0, null)", {Param("n", withNul)});
    query_.close();
    // On other engines each operator must find the NUL row whole, in the preview and through the
    // saved default.
    for (const char* op : {"=", "like", "in"}) {
        SCOPED_TRACE(op);
        TF_fielter dialog;
        query_.setFiltered(false);
        if (!query_.active()) query_.open();
        dialog.SetDataSet(&query_);
        dialog.Cbfield->setCurrentIndex(1);
        dialog.Cbcon->setCurrentText(op);
        dialog.Cbdata->setText(withNul);
        dialog.BitBtn3Click();
        dialog.BitBtn9Click(); // preview
        EXPECT_EQ(names(), QStringList{withNul});
        dialog.BitBtn5Click(); // save as default: the next opening runs it
        query_.close();
        query_.setFiltered(false);
        query_.open();
        EXPECT_EQ(names(), QStringList{withNul}) << query_.commandText().toStdString();
        query_.close();
        query_.setCommandText("select id, name, qty, born from people order by id");
        db().execute("delete from SysDefSql");
    }
    EXPECT_TRUE(messages_.messages().isEmpty()) << messages_.texts().join('|').toStdString();
}

TEST_P(FilterBuilderTest, ASavedDefaultHoldingARawNulIsSpelledAsTheEngineReadsIt) {
    // A default kept by an earlier build, or written by another program,
    // holds the NUL itself inside its quoted value.
    if (engine() == kelu::test::Engine::PostgreSQL)
        GTEST_SKIP() << "PostgreSQL text cannot hold a NUL";
    // A stored default whose quoted value holds a raw NUL must still open and find its row without
    // a message.
    const QString withNul = QStringLiteral("nul") + QChar(0) + QStringLiteral("byte");
    db().execute("insert into people values (99, :n, 0, null)", {Param("n", withNul)});
    db().execute("insert into SysDefSql (usercode, sqlid, defsql, deffielter) values "
                 "('clerk', '7', :s, 'name = nul')",
                 {Param("s", "select id, name, qty, born from people  Where name = '" + withNul +
                                 "'\n order by id")});
    query_.close();
    ASSERT_NO_THROW(query_.open());
    EXPECT_EQ(names(), QStringList{withNul});
    EXPECT_TRUE(messages_.messages().isEmpty()) << messages_.texts().join('|').toStdString();
}

KELU_INSTANTIATE_ENGINES(FilterBuilderTest);

// The condition is ANDed in parentheses with an existing where, or added with a new Where ahead of
// group by and order by; an empty condition keeps the statement's own clause.
TEST(DefaultStatement, AddsTheConditionAheadOfGroupAndOrder) {
    struct Case {
        QString sql, condition, expected;
    } cases[] = {
        {"select * from Orders where fromdate > 1 order by name", "a = 1\n",
         "select * from Orders  where (fromdate > 1) and (a = 1\n) order by name"},
        {"select * from Orders where fromdate > 1 order by name", "",
         "select * from Orders  where fromdate > 1  order by name"},
        {"select name, count(*) from people group by name", "a = 1\n",
         "select name, count(*) from people  Where a = 1\n group by name"},
        {"select a, wherefrom from t", "a = 'where'\n",
         "select a, wherefrom from t Where a = 'where'\n "},
        // Subqueries keep their own clauses.
        {"select * from t where a in (select b from u where c = 1) order by a", "d = 2\n",
         "select * from t  where (a in (select b from u where c = 1)) and (d = 2\n) order by a"},
        {"select * from (select a from u where b = 1 group by a) x", "a = 2\n",
         "select * from (select a from u where b = 1 group by a) x Where a = 2\n "},
    };
    for (const auto& c : cases)
        EXPECT_EQ(buildDefaultStatement(c.sql, c.condition), c.expected);
}

TEST(FilterExpressionText, ReadsWhatTheBuilderWritesAndRefusesTheRest) {
    // Accepts the forms the builder writes: quoted and bracketed names, N strings, number lists,
    // nested parentheses with OR and AND lines, NULL and an empty text.
    for (const char* ok : {"name = 'a'\n", "\"odd name\" <> N'x'", "[b] in (1, 2.5, -3)",
                           "(a = 1\n OR b like '%x_'\n)\n AND c not in ('q')", "x = NULL", ""})
        EXPECT_NO_THROW(FilterExpression::parse(ok)) << ok;
    // Refuses unbalanced parentheses, an open string, unknown operators, a semicolon and a field
    // without operator.
    for (const char* bad :
         {"(a = 1", "a = 1)", "a = 'x", "a == 1", "a = 1; drop", "a", "a not = 1"})
        EXPECT_THROW(FilterExpression::parse(bad), kelu::data::DataError) << bad;
}

TEST(FilterExpressionText, LikeMatchesWithoutRegardToCase) {
    struct Case {
        const char *text, *pattern;
        // Matching ignores case; _ stands for one character and % for any run, so a % in the
        // pattern also covers a literal % in the text, and an empty pattern matches only an empty
        // text.
        bool match;
    } cases[] = {{"Plainly", "plain%", true}, {"plain", "%AIN", true}, {"plain", "p_ain", true},
                 {"plain", "p_in", false},    {"a%b", "a%b", true},    {"", "%", true},
                 {"abc", "", false}};
    for (const auto& c : cases)
        EXPECT_EQ(likeMatches(c.text, c.pattern), c.match) << c.text << " " << c.pattern;
}

} // namespace
