/*
 * Tests the SQL text helpers. They turn :name parameters into ? placeholders, split scripts into
 * statements, and find keywords at the statement's own level, each while ignoring quotes, comments
 * and similar text.
 */
#include "platform/data/SqlText.h"

#include <gtest/gtest.h>

using namespace kelu::data;

// Colons inside quotes, comments, :: casts and [a:b] are not parameters. A dotted name is taken
// whole, and a name used twice is listed twice, once per placeholder.
TEST(SqlText, ParametersBecomePositional) {
    struct Case {
        const char* sql;
        const char* positional;
        QStringList names;
    } cases[] = {
        {"select * from t where a=:a and b = :B",
         "select * from t where a=? and b = ?",
         {"a", "B"}},
        {"select ':x', \":y\" from t -- :z\nwhere c=:c /* :w */",
         "select ':x', \":y\" from t -- :z\nwhere c=? /* :w */",
         {"c"}},
        {"select a::int from t where d=:d.item_code",
         "select a::int from t where d=?",
         {"d.item_code"}},
        {"select '12:30' from t where x=:x and y=:x",
         "select '12:30' from t where x=? and y=?",
         {"x", "x"}},
        {"select [a:b] from t", "select [a:b] from t", {}},
    };
    for (const auto& c : cases) {
        const auto p = sqltext::toPositional(c.sql);
        EXPECT_EQ(p.sql, c.positional) << c.sql;
        EXPECT_EQ(p.names, c.names) << c.sql;
    }
    // Unlike the positional list, names come out once each, matched without case: :a and :A give
    // only "a".
    EXPECT_EQ(sqltext::parameterNames("x=:a and y=:A and z=:b"), QStringList({"a", "b"}));
}

TEST(SqlText, SplitsScriptsOutsideQuotesCommentsAndBodies) {
    const QString script = "create table a(x text default ';');\n"
                           "-- a comment; still a comment\n"
                           "insert into a values ('x;y');\n"
                           "create function f() returns int as $$ begin return 1; end $$ "
                           "language plpgsql;\n"
                           "/* trailing; */";
    // Semicolons inside a quoted default, a comment, a string or a $$ body do not split. The
    // trailing comment after the last semicolon makes no part of its own.
    const QStringList parts = sqltext::splitStatements(script);
    ASSERT_EQ(parts.size(), 3);
    EXPECT_TRUE(parts[1].endsWith("insert into a values ('x;y')"));
    EXPECT_TRUE(parts[2].contains("return 1; end $$"));
}

TEST(SqlText, KeywordsMatchWholeWordsOutsideQuotes) {
    struct Case {
        const char* sql;
        const char* keyword;
        int at;
    } cases[] = {
        {"select fromdate, x from Orders", "from", 19},
        {"select 'from' as f from t", "from", 19},
        {"select primary_flag from t prim id", "prim", 27},
        {"select a from t", "where", -1},
        {"SELECT a FROM t", "from", 9},
        {"select a, \"order\" from t order by a", "order", 25},
        // A subquery's keywords are not the statement's.
        {"select (select 1 from u) from t", "from", 25},
        {"select a from t where b in (select c from d where e = 1)", "where", 16},
        {"select a from (select b from c order by b) x", "order", -1},
    };
    // The position is a 0-based index, -1 if not found: in the first case, "select fromdate, x "
    // is 19 characters. Words inside parentheses are skipped.
    for (const auto& c : cases)
        EXPECT_EQ(sqltext::findKeyword(c.sql, c.keyword), c.at) << c.sql;
    // Leading whitespace and line comments are skipped, and the keyword must end at a word
    // boundary.
    EXPECT_TRUE(sqltext::startsWithKeyword("  -- note\n select 1", "select"));
    EXPECT_FALSE(sqltext::startsWithKeyword("selection", "select"));
}
