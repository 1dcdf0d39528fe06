#include "platform/data/PgCursor.h"
#include "platform/data/RecordStore.h"

#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <string>
#include <vector>

using namespace kelu::data;

namespace {
// A block of int4 columns in binary form, as the server sends them; a value
// given as nullptr is three bytes, which no int4 is.
PGresult* int4Block(int columns, const std::vector<std::vector<const int*>>& rows) {
    PGresult* r = PQmakeEmptyPGresult(nullptr, PGRES_TUPLES_OK);
    std::vector<PGresAttDesc> attrs;
    std::vector<std::string> names;
    for (int c = 0; c < columns; ++c)
        names.push_back("c" + std::to_string(c));
    for (std::string& name : names) {
        PGresAttDesc a{};
        a.name = name.data();
        a.typid = 23;
        a.typlen = 4;
        a.atttypmod = -1;
        a.format = 1;
        attrs.push_back(a);
    }
    PQsetResultAttrs(r, columns, attrs.data());
    for (int row = 0; row < int(rows.size()); ++row)
        for (int c = 0; c < columns; ++c) {
            const int* v = rows[std::size_t(row)][std::size_t(c)];
            char bytes[4] = {};
            if (v)
                for (int i = 0; i < 4; ++i)
                    bytes[i] = char(unsigned(*v) >> (24 - 8 * i));
            PQsetvalue(r, row, c, bytes, v ? 4 : 3);
        }
    return r;
}
} // namespace

// A value in a block that cannot be read fails the read; the rows before it
// stay whole and the one it is in goes, so the store takes a new row in line
// with its columns, wherever in the row or the block that value was.
TEST(PgBlockRead, AValueThatCannotBeReadKeepsTheRowsBeforeItWhole) {
    const int one = 1, two = 2, three = 3, five = 5, six = 6;
    struct Case {
        const char* what;
        std::vector<std::vector<const int*>> rows;
        std::size_t kept;
    };
    const Case cases[] = {
        {"second column of the second row", {{&one, &two}, {&three, nullptr}, {&five, &six}}, 1},
        {"first column of the second row", {{&one, &two}, {nullptr, &three}, {&five, &six}}, 1},
        {"first row", {{&one, nullptr}, {&three, &two}}, 0},
        {"last row", {{&one, &two}, {&three, &five}, {&six, nullptr}}, 2},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        std::vector<ColumnInfo> columns(2);
        for (ColumnInfo& c : columns)
            c.type = FieldType::Integer;
        RecordStore store;
        for (const ColumnInfo& c : columns)
            store.addColumn(c.type);
        PgCursor cursor(nullptr, std::string(), columns,
                        {PgColumnReader::forType(23), PgColumnReader::forType(23)}, "select");
        cursor.addBlock(int4Block(2, k.rows), true);
        EXPECT_THROW(cursor.fetch(store, -1), std::exception);
        ASSERT_EQ(store.rowCount(), k.kept);
        for (std::size_t r = 0; r < k.kept; ++r)
            for (int c = 0; c < 2; ++c)
                EXPECT_EQ(store.intAt(r, c), *k.rows[r][std::size_t(c)]);
        const std::size_t added = store.appendRow();
        ASSERT_EQ(added, k.kept);
        EXPECT_TRUE(store.isNull(added, 0));
        EXPECT_TRUE(store.isNull(added, 1));
    }
}
