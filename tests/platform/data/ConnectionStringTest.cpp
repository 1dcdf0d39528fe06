/*
 * Checks ConnectionString in both directions: toString writes the fields in a fixed key order, and
 * parse reads such text back into provider, password, user, catalogue, source and any unknown
 * keys. Round trips must restore each field and reproduce the same text. Malformed input must
 * raise DataError, and redacted must give a form without the password.
 */
#include "platform/data/ConnectionString.h"

#include "platform/data/DataError.h"

#include <gtest/gtest.h>

using namespace kelu::data;

TEST(ConnectionString, BuildsTheStoredLayout) {
    ConnectionString cs;
    cs.provider = Provider::SqlServer;
    cs.password = "pw";
    cs.userId = "sa";
    cs.initialCatalog = "kelu";
    cs.dataSource = "server1";
    // Persist Security Info=True is written even though no field set it. The keys follow a fixed
    // order, whatever order the fields were assigned in.
    EXPECT_EQ(cs.toString(), "Provider=SQLOLEDB.1;Password=pw;Persist Security Info=True;"
                             "User ID=sa;Initial Catalog=kelu;Data Source=server1");
}

TEST(ConnectionString, RoundTripsAwkwardValues) {
    // Each value is either empty or holds a character that a plain split on ";" or "=", a quote,
    // or a trim would damage.
    const QString passwords[] = {"",     "plain",    "semi;colon", "quote\"d",
                                 "it's", " spaced ", "中文密碼",   "a=b"};
    for (const QString& pw : passwords) {
        ConnectionString cs;
        cs.provider = Provider::PostgreSQL;
        cs.password = pw;
        cs.userId = "user;x";
        cs.initialCatalog = "db";
        cs.dataSource = "127.0.0.1,5432";
        const ConnectionString back = ConnectionString::parse(cs.toString());
        EXPECT_EQ(back.password, pw);
        EXPECT_EQ(back.userId, cs.userId);
        EXPECT_EQ(back.dataSource, cs.dataSource);
        EXPECT_EQ(back.provider, Provider::PostgreSQL);
        // Writing the parsed copy must give identical text, so toString is stable after one round
        // trip.
        EXPECT_EQ(back.toString(), cs.toString());
    }
}

TEST(ConnectionString, ParsesKeysWithoutRegardToCaseAndKeepsUnknownOnes) {
    const auto cs = ConnectionString::parse(
        "provider=sqloledb.1;PASSWORD=x;user id=sa;initial catalog=erp;data source=srv;"
        "Application Name=kelu");
    EXPECT_EQ(cs.provider, Provider::SqlServer);
    EXPECT_EQ(cs.password, "x");
    EXPECT_EQ(cs.initialCatalog, "erp");
    // Application Name is the only key not recognised, so it lands in extra. The next check
    // requires it to be written back after the known keys.
    ASSERT_EQ(cs.extra.size(), 1);
    EXPECT_TRUE(
        ConnectionString::parse(cs.toString()).toString().endsWith("Application Name=kelu"));
}

TEST(ConnectionString, RefusesMalformedStrings) {
    const char* bad[] = {
        "",                                              // no provider
        "Password=x;User ID=sa",                         // no provider
        "Provider=Oracle;Data Source=x",                 // unknown provider
        "Provider=SQLite;Data Source",                   // no "="
        "Provider=SQLite;Password=\"open;Data Source=x", // unclosed quote
        "Provider=SQLite;=x",                            // empty key
    };
    // The streamed text names the failing input in the output.
    for (const char* text : bad)
        EXPECT_THROW(ConnectionString::parse(text), DataError) << text;
}

TEST(ConnectionString, RedactedHidesThePassword) {
    const auto cs = ConnectionString::parse(
        "Provider=PostgreSQL;Password=s3cret;Persist Security Info=True;User ID=u;"
        "Initial Catalog=d;Data Source=h");
    EXPECT_FALSE(cs.redacted().contains("s3cret"));
    EXPECT_TRUE(cs.redacted().contains("User ID=u"));
}
