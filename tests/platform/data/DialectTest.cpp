/*
 * Checks, for each provider, that a dialect's null-to-zero expression wrapped as a computed select
 * item matches that engine's SQL.
 */
#include "platform/data/Dialect.h"

#include "tests/support/QtPrinters.h"

#include <gtest/gtest.h>

using namespace kelu::data;

TEST(Dialect, ComputedFieldsAndTheNullToZeroFormPerProvider) {
    struct Case {
        Provider provider;
        const char* item;
    } cases[] = {{Provider::SQLite, "coalesce(qty,0)*2 as amount"},
                 {Provider::PostgreSQL, "coalesce(qty,0)*2 as amount"},
                 {Provider::SqlServer, "amount=isnull(qty,0)*2"}};
    for (const Case& c : cases) {
        const auto d = Dialect::create(c.provider);
        // The multiplier is appended to ifNull's text before computedField adds the alias, so SQL
        // Server puts the name first.
        EXPECT_EQ(d->computedField("amount", d->ifNull("qty", "0") + "*2"), c.item);
    }
}
