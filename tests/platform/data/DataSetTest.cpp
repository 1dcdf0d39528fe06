/*
 * Exercises DataSet on each engine the fixture instantiates. It covers typed fields with their
 * base columns, navigation and bookmarks, on-demand reading, locate, client-side filter and sort,
 * editing events, change notices, master and detail, large values, file save and load, and
 * refusals. SetUp fills item with five rows, A001 to A005, and attaches ds to the database.
 * Changes made through ds stay pending until updateBatch writes them, so many checks read back
 * through db() to see what was actually stored.
 */
#include "platform/data/DataSet.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "tests/platform/data/Fixtures.h"
#include "tests/support/TestDatabase.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <iterator>
#include <optional>
#include <set>
#include <vector>

using namespace kelu::data;
using namespace kelu::test;

class DataSetTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // A skipped engine or a failed base setup leaves no database, so the fixture rows must not
        // be created.
        if (IsSkipped() || HasFatalFailure()) return;
        createItems(db(), 5);
        ds.setConnection(&db());
    }
    QStringList codes() {
        QStringList out;
        // Collects the codes in the current sort and filter order and leaves the cursor at eof.
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldValue("item_code").toString();
        return out;
    }
    DataSet ds;
};
KELU_INSTANTIATE_ENGINES(DataSetTest);

TEST_P(DataSetTest, OpensWithTypedFieldsAndBaseColumns) {
    ds.setCommandText("select i.item_code, i.item_name as name, i.qty, i.created, i.qty * 2 as "
                      "twice from item i order by i.item_code");
    ds.open();
    ASSERT_EQ(ds.fieldCount(), 5);
    // Field lookup ignores case, so the alias name is found as NAME.
    Field* name = ds.findField("NAME");
    ASSERT_NE(name, nullptr);
    EXPECT_EQ(name->dataType(), FieldType::String);
    EXPECT_EQ(name->size(), 40);
    // An aliased column still reports its table and column, while the computed twice reports no
    // table.
    EXPECT_EQ(name->baseTable(), "item");
    EXPECT_EQ(name->baseColumn(), "item_name");
    EXPECT_EQ(ds.fieldByName("qty")->dataType(), FieldType::Float);
    EXPECT_EQ(ds.fieldByName("created")->dataType(), FieldType::DateTime);
    EXPECT_EQ(ds.fieldByName("created")->asDateTime(), QDateTime(QDate(2024, 1, 1), QTime(8, 30)));
    EXPECT_TRUE(ds.fieldByName("twice")->baseTable().isEmpty());
    // twice is qty * 2 on the first record, so A001 holds qty 1.5.
    EXPECT_DOUBLE_EQ(ds.fieldByName("twice")->asFloat(), 3.0);
    EXPECT_THROW(ds.fieldByName("nosuch"), DataError);
}

TEST_P(DataSetTest, NavigatesWithBofEofRecNoAndBookmarks) {
    ds.setCommandText("select * from item order by item_code");
    ds.open();
    // Open lands on the first record, where bof is true and recNo is 1.
    EXPECT_TRUE(ds.bof());
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(codes(), QStringList({"A001", "A002", "A003", "A004", "A005"}));
    EXPECT_TRUE(ds.eof());
    ds.last();
    EXPECT_EQ(ds.recNo(), 5);
    ds.prior();
    const Bookmark b = ds.bookmark();
    ds.first();
    // prior on the first record sets bof instead of moving.
    ds.prior();
    EXPECT_TRUE(ds.bof());
    ds.gotoBookmark(b);
    EXPECT_EQ(ds.fieldValue("item_code"), "A004");
    // From A004 at recNo 4, moving back two returns the count actually moved, -2, and lands on
    // recNo 2.
    EXPECT_EQ(ds.moveBy(-2), -2);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST_P(DataSetTest, ReadsLargeResultsOnDemand) {
    db().execute("create table big (id integer primary key, v varchar(10))");
    db().beginTrans();
    for (int i = 0; i < 2500; ++i)
        db().execute("insert into big values (:i, :v)", {{"i", i}, {"v", QString::number(i)}});
    db().commitTrans();
    ds.setCommandText("select * from big order by id");
    ds.open();
    // fetchedCount counts only the rows read so far, which after open may be fewer than all.
    EXPECT_LE(ds.fetchedCount(), 2500);
    int seen = 0;
    for (ds.first(); !ds.eof(); ds.next())
        ++seen;
    EXPECT_EQ(seen, 2500);
    ds.close();
    ds.open();
    ds.setRecNo(1500);
    // setRecNo is 1-based and ids start at 0, so record 1500 holds id 1499. recordCount still
    // counts all 2500.
    EXPECT_EQ(ds.fieldValue("id").toInt(), 1499);
    EXPECT_EQ(ds.recordCount(), 2500);
    ds.close();
    ds.setMaxRecords(10);
    ds.open();
    // maxRecords caps what open reads, so only 10 records exist.
    EXPECT_EQ(ds.recordCount(), 10);
}

TEST_P(DataSetTest, LocateHonoursCaseAndPartialOptions) {
    ds.setCommandText("select * from item order by item_code");
    ds.open();
    // Without options a value must equal the whole field, so "Item" fails until LocatePartialKey
    // allows a prefix. A field list separated by ";" pairs each name with one value. A text that
    // is no number finds nothing for qty instead of throwing.
    struct Case {
        const char* fields;
        QVariantList values;
        LocateOptions options;
        const char* found; // nullptr: not found
    } cases[] = {
        {"item_name", {"Item 3"}, 0, "A003"},
        {"item_name", {"item 3"}, 0, nullptr},
        {"item_name", {"item 3"}, LocateCaseInsensitive, "A003"},
        {"item_name", {"Item"}, 0, nullptr},
        {"item_name", {"ITEM"}, LocateCaseInsensitive | LocatePartialKey, "A001"},
        {"item_code;qty", {"A004", 6.0}, 0, "A004"},
        {"item_code;qty", {"A004", 1.0}, 0, nullptr},
        {"qty", {"7.5"}, 0, "A005"},
        {"qty", {"not a number"}, 0, nullptr},
        {"created", {QDateTime(QDate(2024, 1, 2), QTime(8, 30))}, 0, "A002"},
        {"note", {QVariant()}, 0, "A001"},
    };
    for (const auto& c : cases) {
        // Each case starts from the last record, so a failed locate can be seen to leave recNo at
        // 5.
        ds.last();
        const bool found = ds.locate(c.fields, c.values, c.options);
        EXPECT_EQ(found, c.found != nullptr)
            << c.fields << " " << c.values[0].toString().toStdString();
        if (found)
            EXPECT_EQ(ds.fieldValue("item_code"), c.found);
        else
            EXPECT_EQ(ds.recNo(), 5) << "a failed locate moved the cursor";
    }
}

TEST_P(DataSetTest, LocateTrimmedIgnoresTheBlanksOfFixedWidthKeys) {
    db().execute("create table padded (code char(10), name varchar(20))");
    // Stored padded on every engine, as a server pads a char column.
    db().execute("insert into padded values ('K1        ', 'one'), ('k2        ', 'two'), "
                 "('Ω3        ', 'three')");
    ds.setCommandText("select * from padded order by name");
    ds.open();
    // LocateTrimmed drops trailing blanks, so "K1   " matches, but a leading blank still counts,
    // so " K1" does not. Case folding reaches beyond ASCII, as the ω case shows. In name order,
    // "k" as a case-sensitive prefix first matches k2, the row named two.
    struct Case {
        QVariant value;
        LocateOptions options;
        const char* found; // nullptr: not found
    } cases[] = {
        {"K1", 0, nullptr},
        {"K1", LocateTrimmed, "one"},
        {"K1   ", LocateTrimmed, "one"},
        {"K2", LocateTrimmed, nullptr},
        {"K2", LocateTrimmed | LocateCaseInsensitive, "two"},
        {"ω3", LocateTrimmed | LocateCaseInsensitive, "three"},
        {"k", LocateTrimmed | LocatePartialKey, "two"},
        {" K1", LocateTrimmed, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value.toString().toStdString() + " " + std::to_string(c.options));
        ds.first();
        const bool found = ds.locate("code", c.value, c.options);
        EXPECT_EQ(found, c.found != nullptr);
        if (found && c.found) {
            EXPECT_EQ(ds.fieldValue("name").toString(), c.found);
        }
    }
}

TEST_P(DataSetTest, FiltersAndSortsOnTheClient) {
    ds.setCommandText("select * from item");
    ds.open();
    // qty rises with the code in the fixture, so sorting it descending reverses the codes.
    ds.setSort("qty desc");
    EXPECT_EQ(codes(), QStringList({"A005", "A004", "A003", "A002", "A001"}));
    ds.setFilterFunction([](DataSet& d) { return d.fieldByName("qty")->asFloat() > 3; });
    // The filter is applied only while filtered is on. Here it keeps qty above 3, which is A003 to
    // A005, still in sort order.
    ds.setFiltered(true);
    EXPECT_EQ(codes(), QStringList({"A005", "A004", "A003"}));
    EXPECT_EQ(ds.recordCount(), 3);
    ds.setSort("");
    ds.setFiltered(false);
    EXPECT_EQ(ds.recordCount(), 5);
    // An unknown sort field throws and leaves all five records in place.
    EXPECT_THROW(ds.setSort("nosuch"), DataError);
    EXPECT_EQ(ds.recordCount(), 5);
}

TEST_P(DataSetTest, RowsAFilterHidesAreChangedAndSavedLikeShownOnes) {
    ds.setCommandText("select * from item order by item_code");
    ds.open();
    ds.setFilterFunction([](DataSet& d) { return d.fieldByName("qty")->asFloat() > 3; });
    ds.setFiltered(true);
    ASSERT_TRUE(ds.locate("item_code", "A005"));
    // A005 passes the filter and is deleted, leaving A003 and A004 visible.
    ds.deleteRecord();
    // Rows in the order read: A001 to A004, A005 deleted.
    const std::vector<std::uint32_t> rows = ds.liveRows();
    ASSERT_EQ(rows, std::vector<std::uint32_t>({0, 1, 2, 3}));
    const int qty = ds.fieldByName("qty")->index();
    const std::uint64_t before = ds.revision();
    // A001 becomes 50, which counts as a change. A004 already holds 6, so setting 6 leaves it
    // unmodified.
    ds.setValuesOfRows(qty, {{rows[0], 50}, {rows[3], 6}});
    EXPECT_NE(ds.revision(), before) << "A001 changed";
    EXPECT_EQ(ds.updateStatusOfRow(rows[0]), UpdateStatus::Modified);
    EXPECT_EQ(ds.updateStatusOfRow(rows[3]), UpdateStatus::Unmodified) << "A004 held 6 already";
    const std::uint64_t after = ds.revision();
    // Row 4 is the deleted A005, so the whole call throws and A002 does not get 70 either.
    EXPECT_THROW(ds.setValuesOfRows(qty, {{rows[1], 70}, {4, 80}}), DataError) << "A005 is gone";
    EXPECT_EQ(ds.revision(), after) << "nothing changed";
    // A row given twice ends with the later value, as if given one after the other.
    ds.setValuesOfRows(qty, {{rows[1], 70}, {rows[1], 3}, {rows[2], 9}, {rows[2], 8}});
    // updateBatch writes the hidden A001 and A002 as well as A003, and carries out the delete of
    // A005.
    ds.updateBatch();
    EXPECT_EQ(db().scalar("select qty from item where item_code='A001'").toDouble(), 50);
    EXPECT_EQ(db().scalar("select qty from item where item_code='A002'").toDouble(), 3);
    EXPECT_EQ(db().scalar("select qty from item where item_code='A003'").toDouble(), 8);
    EXPECT_EQ(db().scalar("select count(*) from item").toInt(), 4);
}

TEST_P(DataSetTest, SortsNumbersWithNullsFirstAndEqualValuesInTheirOrder) {
    db().execute("create table nums (id integer, n integer, f float)");
    db().execute("insert into nums values (1, 3, 2.5), (2, null, null), (3, 1, 0.5), "
                 "(4, 3, 2.5), (5, null, null), (6, -2, -1)");
    ds.setCommandText("select * from nums order by id");
    ds.open();
    auto ids = [&] {
        QStringList out;
        for (ds.first(); !ds.eof(); ds.next())
            out << ds.fieldValue("id").toString();
        return out.join(',');
    };
    // Worked for n ascending: the two nulls (ids 2 and 5) come first, then -2 (6), then 1 (3),
    // then the two 3s (1 and 4) in read order. Descending puts the nulls last, yet equal values
    // keep their read order, so 1 stays before 4.
    const std::pair<const char*, const char*> cases[] = {
        {"n", "2,5,6,3,1,4"},      {"n desc", "1,4,3,6,2,5"},          {"f", "2,5,6,3,1,4"},
        {"f desc", "1,4,3,6,2,5"}, {"n desc, id desc", "4,1,3,6,5,2"},
    };
    for (const auto& [sort, expected] : cases) {
        ds.setSort(sort);
        EXPECT_EQ(ids(), expected) << sort;
    }
}

// Enough rows that a sort cannot get by on comparisons alone, and texts
// that only differ past long shared beginnings, end where others go on,
// repeat, or hold bytes above ASCII: every sort, single or on two keys,
// over all rows and over a few, gives the order of a plain stable sort of
// the values inserted (texts in byte order, nulls first ascending).
TEST_P(DataSetTest, SortsManyRowsAsAPlainStableSortWould) {
    db().execute("create table sorted (id integer, t varchar(40), n bigint, f float)");
    struct Row {
        int id;
        std::optional<QByteArray> t;
        std::optional<qint64> n;
        std::optional<double> f;
    };
    // Some stems are prefixes of others or differ only in a trailing character, and one holds
    // bytes above ASCII.
    const char* stems[] = {"Shared beginning of texts ", "Shared beginning of texts", "", "a",
                           "Shared beginning of text",   "\xc3\xa9t\xc3\xa9",         "z"};
    std::vector<Row> rows;
    std::uint32_t seed = 7;
    // The fixed seed gives the same rows on every run. The comma expression stores the new seed
    // and yields a number from 0 to 999.
    auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 8) % 1000; };
    for (int id = 1; id <= 1500; ++id) {
        Row r{id, {}, {}, {}};
        // About one row in 13 gets a null text. A present text often gets a number up to 39
        // appended, so texts repeat and some end where others go on.
        if (next() % 13) {
            QByteArray t = stems[next() % 7];
            if (next() % 3) t += QByteArray::number(next() % 40);
            r.t = t;
        }
        const qint64 big[] = {-(qint64(1) << 40), -3, 0, 5, qint64(1) << 40};
        // Integers sit near minus and plus 2^40, or near small values, offset by 0 to 3, so both
        // ties and wide values occur.
        if (next() % 11) r.n = big[next() % 5] + qint64(next() % 4);
        const double floats[] = {-2.5, -0.0, 0.0, 1e-9, 3.25, 1e300, -1e300};
        // Both -0.0 and 0.0 occur, and under < they compare equal, so the expected order treats
        // them as ties.
        if (next() % 9) r.f = floats[next() % 7];
        rows.push_back(r);
    }
    // The 1500 rows go in as 30 statements of 50 rows each, with four values bound by position per
    // row.
    for (std::size_t first = 0; first < rows.size(); first += 50) {
        QString sql = "insert into sorted (id, t, n, f) values ";
        QVariantList values;
        for (std::size_t i = first; i < first + 50; ++i) {
            sql += i == first ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
            const Row& r = rows[i];
            values << r.id << (r.t ? QVariant(QString::fromUtf8(*r.t)) : QVariant())
                   << (r.n ? QVariant(*r.n) : QVariant()) << (r.f ? QVariant(*r.f) : QVariant());
        }
        db().executePositional(sql, values);
    }
    ds.setCommandText("select * from sorted order by id");
    ds.open();
    // fetchAll reads every row first, so each sort sees all 1500.
    ds.fetchAll();
    // -1, 0, 1 with nulls first, as the dataset's order has them ascending.
    auto compare = [](const auto& a, const auto& b) {
        // A missing value ranks below any present one, and two missing values tie.
        if (!a || !b) return a.has_value() == b.has_value() ? 0 : (a ? 1 : -1);
        return *a < *b ? -1 : (*b < *a ? 1 : 0);
    };
    auto column = [&](const Row& a, const Row& b, char c) {
        // Texts compare as their raw UTF-8 bytes, which gives the byte order the dataset is
        // expected to match.
        return c == 't' ? compare(a.t, b.t) : c == 'n' ? compare(a.n, b.n) : compare(a.f, b.f);
    };
    struct Case {
        const char* sort;
        std::vector<std::pair<char, bool>> keys; // column, descending
    };
    const Case cases[] = {
        {"t", {{'t', false}}},
        {"t desc", {{'t', true}}},
        {"n", {{'n', false}}},
        {"n desc", {{'n', true}}},
        {"f", {{'f', false}}},
        {"f desc", {{'f', true}}},
        {"t desc, n", {{'t', true}, {'n', false}}},
        {"f, t desc", {{'f', false}, {'t', true}}},
    };
    // All rows; a few; those whose texts share a long beginning.
    const std::function<bool(const Row&)> subsets[] = {
        [](const Row&) { return true; },
        [](const Row& r) { return r.id <= 100; },
        [](const Row& r) { return r.t && r.t->startsWith("Shared beginning of text"); },
    };
    for (const auto& subset : subsets) {
        std::vector<Row> kept;
        std::copy_if(rows.begin(), rows.end(), std::back_inserter(kept), subset);
        const std::set<int> ids = [&] {
            std::set<int> out;
            for (const Row& r : kept)
                out.insert(r.id);
            return out;
        }();
        // The filter keeps only the rows whose id belongs to the current subset.
        ds.setFilterFunction(
            [&ids](DataSet& d) { return ids.count(d.fieldByName("id")->asInteger()) > 0; });
        ds.setFiltered(true);
        for (const Case& c : cases) {
            std::vector<Row> expected = kept;
            // For each case the first key that differs decides the order, reversed when
            // descending. Full ties keep their id order, as stable_sort guarantees.
            std::stable_sort(expected.begin(), expected.end(), [&](const Row& a, const Row& b) {
                for (const auto& [col, desc] : c.keys) {
                    const int r = column(a, b, col);
                    if (r != 0) return desc ? r > 0 : r < 0;
                }
                return false;
            });
            ds.setSort(c.sort);
            // The filter must have kept exactly the subset's rows before the order is compared.
            ASSERT_EQ(ds.recordCount(), int(kept.size()));
            int wrong = -1;
            // Column 0 is id. The loop stops at the first position whose id differs from the
            // expected one, and -1 means every position matched.
            for (int p = 0; p < int(kept.size()) && wrong < 0; ++p)
                if (ds.valueAt(p, 0).toInt() != expected[std::size_t(p)].id) wrong = p;
            EXPECT_EQ(wrong, -1) << c.sort << " over " << kept.size() << " rows";
        }
    }
}

TEST_P(DataSetTest, ANewRecordIsToldOnceWithTheDefaultsItWasGiven) {
    ds.setCommandText("select * from item order by item_code");
    // onNewRecord sets defaults on each new record.
    ds.onNewRecord = [](DataSet& d) {
        d.fieldByName("qty")->setValue(1);
        d.fieldByName("item_name")->setValue("new");
    };
    ds.open();
    QStringList told;
    QObject::connect(&ds, &DataSet::recordChanged, [&](int position) {
        told << QStringLiteral("%1:%2").arg(position).arg(ds.fieldValue("item_name").toString());
    });
    ds.append();
    // A single notice arrives once the defaults are in place, at position 5 after the five rows.
    EXPECT_EQ(told, QStringList{"5:new"});
    ds.fieldByName("item_code")->setValue("N01");
    EXPECT_EQ(told.size(), 2) << "a value typed in is told as it comes";
    ds.cancel();
}

TEST_P(DataSetTest, EditingFiresEventsInOrderAndKeepsChangesPending) {
    ds.setCommandText("select * from item order by item_code");
    QStringList events;
    ds.beforeInsert = [&](DataSet&) { events << "beforeInsert"; };
    ds.onNewRecord = [&](DataSet& d) {
        events << "newRecord";
        d.fieldByName("qty")->setValue(1);
    };
    ds.afterInsert = [&](DataSet&) { events << "afterInsert"; };
    ds.beforePost = [&](DataSet&) { events << "beforePost"; };
    ds.afterPost = [&](DataSet&) { events << "afterPost"; };
    ds.beforeDelete = [&](DataSet&) { events << "beforeDelete"; };
    ds.afterDelete = [&](DataSet&) { events << "afterDelete"; };
    ds.open();
    ds.setRecNo(2);
    ds.insert();
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    // Values set in onNewRecord do not count as modifications.
    EXPECT_FALSE(ds.modified()) << "defaults from OnNewRecord are not changes";
    ds.fieldByName("item_code")->setValue("N01");
    ds.post();
    // The posted record stays at recNo 2, where it was inserted.
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(ds.fieldValue("qty").toDouble(), 1.0);
    ds.deleteRecord();
    EXPECT_EQ(events, QStringList({"beforeInsert", "newRecord", "afterInsert", "beforePost",
                                   "afterPost", "beforeDelete", "afterDelete"}));
    // The record was inserted and deleted before any save, so the two cancel out.
    EXPECT_EQ(ds.pendingCount(), 0) << "an inserted row deleted again leaves nothing to save";

    ds.first();
    ds.edit();
    ds.fieldByName("item_name")->setValue("Changed");
    // oldValue keeps the value as read until the change is saved.
    EXPECT_EQ(ds.fieldByName("item_name")->oldValue(), "Item 1");
    ds.next(); // moving posts the edit
    EXPECT_EQ(ds.pendingCount(), 1);
    // Moving the cursor returned the dataset to browse state, so setting a value without edit
    // throws.
    EXPECT_THROW(ds.fieldByName("item_name")->setValue("x"), DataError);
    ds.edit();
    // qty is a Float field, so a text that is no number is refused.
    EXPECT_THROW(ds.fieldByName("qty")->setValue("abc"), DataError);
    ds.cancel();
    // No updateBatch ran, so the database still holds the old name.
    EXPECT_EQ(db().scalar("select item_name from item where item_code='A001'"), "Item 1");
}

// The dataset stays silent while nothing listens; whoever connects later, in
// any of Qt's ways, hears every change from then on.
TEST_P(DataSetTest, ListenersConnectedLaterHearEveryChange) {
    // Connecting by functor, by signature strings and by metaobject index are each checked on a
    // fresh dataset.
    struct Way {
        const char* name;
        std::function<QMetaObject::Connection(DataSet&, QTimer&)> connect;
    } ways[] = {
        {"functor",
         [](DataSet& d, QTimer& t) {
             return QObject::connect(&d, &DataSet::recordChanged, &t, [&t] { t.start(); });
         }},
        {"signature",
         [](DataSet& d, QTimer& t) {
             return QObject::connect(&d, SIGNAL(recordChanged(int)), &t, SLOT(start()));
         }},
        {"index",
         [](DataSet& d, QTimer& t) {
             return QMetaObject::connect(&d, d.metaObject()->indexOfSignal("recordChanged(int)"),
                                         &t, t.metaObject()->indexOfSlot("start()"));
         }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        DataSet quiet;
        quiet.setConnection(&db());
        quiet.setCommandText("select * from item order by item_code");
        quiet.open();
        // The dataset is edited and posted before anyone listens; a listener connected afterwards
        // must still hear the next change.
        quiet.edit();
        quiet.fieldByName("qty")->setValue(9);
        quiet.post();
        QTimer heard; // started by the signal
        ASSERT_TRUE(way.connect(quiet, heard));
        quiet.edit();
        quiet.fieldByName("qty")->setValue(10);
        // An active timer means recordChanged reached the listener.
        EXPECT_TRUE(heard.isActive());
        quiet.cancel();
    }
    ds.setCommandText("select * from item order by item_code");
    ds.open();
    QStringList events;
    QObject::connect(&ds, &DataSet::stateChanged, &ds,
                     [&](DataSetState s) { events << QStringLiteral("state %1").arg(int(s)); });
    QObject::connect(&ds, &DataSet::recordChanged, &ds,
                     [&](int p) { events << QStringLiteral("record %1").arg(p); });
    QObject::connect(&ds, &DataSet::layoutReset, &ds, [&] { events << "layout"; });
    QObject::connect(&ds, &DataSet::currentChanged, &ds,
                     [&](int p) { events << QStringLiteral("current %1").arg(p); });
    ds.append();
    ds.fieldByName("item_code")->setValue("N01");
    ds.post();
    ds.edit();
    ds.fieldByName("qty")->setValue(3);
    ds.post();
    ds.first();
    // Append changes state and tells record 5, and the typed code tells it again. Post changes
    // state, resets the layout and reports current 5. Edit changes state and the typed qty is
    // told. This second post changes state and tells record 5 without a layout reset. first
    // reports current 0.
    EXPECT_EQ(events,
              QStringList({"state 3", "record 5", "record 5", "state 1", "layout", "current 5",
                           "state 2", "record 5", "state 1", "record 5", "current 0"}));
}

TEST_P(DataSetTest, DetailFollowsTheMasterRecord) {
    db().execute("create table line (item_code varchar(20), seq integer, primary key (item_code, "
                 "seq))");
    // seq is one more than the rows already in line, so A001 gets 1 and 2, and A002 gets 3.
    for (const char* code : {"A001", "A001", "A002"})
        db().execute("insert into line values (:c, (select count(*) from line) + 1)",
                     {{"c", code}});
    ds.setCommandText("select * from item order by item_code");
    DataSource masterSource(&ds);
    DataSet detail;
    detail.setConnection(&db());
    // :item_code takes its value from the master field of that name through masterSource.
    detail.setCommandText("select * from line where item_code = :item_code");
    detail.setDataSource(&masterSource);
    ds.open();
    detail.open();
    EXPECT_EQ(detail.recordCount(), 2);
    ds.next();
    EXPECT_EQ(detail.recordCount(), 1);
    ds.next();
    EXPECT_EQ(detail.recordCount(), 0);
    // While controls are disabled the detail keeps its rows; enableControls brings it up to date
    // with the master record.
    ds.disableControls();
    ds.first();
    EXPECT_EQ(detail.recordCount(), 0) << "held back while controls are disabled";
    ds.enableControls();
    EXPECT_EQ(detail.recordCount(), 2);
}

TEST_P(DataSetTest, StoresPicturesAndLongText) {
    QByteArray picture(70000, '\0');
    for (int i = 0; i < picture.size(); ++i)
        picture[i] = char(i * 7);
    // The text is 1,200,000 characters long, none of them ASCII.
    const QString longText = QString("長文").repeated(600000);
    ds.setCommandText("select * from item where item_code = 'A001'");
    ds.open();
    ds.edit();
    ds.fieldByName("picture")->setValue(picture);
    ds.fieldByName("note")->setValue(longText);
    ds.updateBatch();
    // requery reads from the database again, so the checks see what was stored.
    ds.requery();
    EXPECT_EQ(ds.fieldByName("picture")->asBytes(), picture);
    EXPECT_EQ(ds.fieldByName("note")->asString(), longText);
}

TEST_P(DataSetTest, OpeningACommandRunsItOnceAndSaysSo) {
    ds.setCommandText("update item set qty = qty + 1 where item_code = 'A001'");
    // An update yields no result set: open runs it once, throws NoResultSetError and leaves the
    // dataset closed.
    EXPECT_THROW(ds.open(), NoResultSetError);
    EXPECT_FALSE(ds.active());
    // A001's qty of 1.5 became 2.5, so the statement ran exactly once.
    EXPECT_DOUBLE_EQ(db().scalar("select qty from item where item_code='A001'").toDouble(), 2.5);
    ds.setCommandText("select * from nosuchtable");
    EXPECT_THROW(ds.open(), DataError);
    EXPECT_FALSE(ds.active());
}

TEST(DataSetReading, ReadsTheRestWhileIdleSoOtherUsersCanWrite) {
    ensureCoreApplication();
    TestDatabase tdb(Engine::SQLite);
    auto& db = tdb.connection();
    db.execute("create table big (id integer primary key, v varchar(10))");
    db.execute("insert into big with recursive n(i) as (select 1 union all select i + 1 from n "
               "where i < 50000) select i, 'v' from n");
    DataSet ds;
    ds.setConnection(&db);
    ds.setCommandText("select * from big");
    ds.open();
    // Open returns after reading part of the 50000 rows, and the rest is read while the event loop
    // is idle.
    EXPECT_LT(ds.fetchedCount(), 50000);
    for (int i = 0; i < 100 && ds.canFetchMore(); ++i)
        QCoreApplication::processEvents();
    EXPECT_FALSE(ds.canFetchMore());
    EXPECT_EQ(ds.fetchedCount(), 50000);
    // With the result still open its read lock would hold this writer off.
    auto other = tdb.openSecond();
    // One row updated shows that the second connection could write.
    EXPECT_EQ(other->execute("update big set v = 'w' where id = 1"), 1);
}

TEST_P(DataSetTest, TextsOfAnyLengthAreReadSavedAndFiled) {
    // Lengths around the text blocks' sizes, each between short texts.
    const std::size_t lengths[] = {64 * 1024 + 1, 200 * 1024, (std::size_t(2) << 20) - 2,
                                   (std::size_t(2) << 20) + 5};
    for (std::size_t length : lengths) {
        SCOPED_TRACE(length);
        // The final "z" makes a text that was cut or shifted compare unequal.
        const QString text = QString(QChar('x')).repeated(qsizetype(length - 1)) + "z";
        db().execute("delete from item");
        db().execute("insert into item (item_code, note) values ('A1', 'short')");
        db().execute("insert into item (item_code, note) values ('A2', :t)", {{"t", text}});
        db().execute("insert into item (item_code, note) values ('A3', 'after')");
        ds.close();
        ds.setCommandText("select item_code, note from item order by item_code");
        ds.open();
        // The long note sits between two short ones, so reading it must not spill into A3.
        ds.setRecNo(2);
        EXPECT_EQ(ds.fieldByName("note")->asString(), text);
        ds.setRecNo(3);
        EXPECT_EQ(ds.fieldByName("note")->asString(), "after");

        const QString changed = "y" + text;
        ds.edit();
        ds.fieldByName("note")->setValue(changed);
        ds.updateBatch();
        // The cursor was left on A3, so A3 is the record edited.
        EXPECT_EQ(db().scalar("select note from item where item_code = 'A3'").toString(), changed);

        QTemporaryDir dir;
        ds.saveToFile(dir.filePath("rows"));
        DataSet back;
        // back is never given a connection, so everything it holds comes from the file.
        back.loadFromFile(dir.filePath("rows"));
        back.setRecNo(2);
        EXPECT_EQ(back.fieldByName("note")->asString(), text);
        back.setRecNo(3);
        EXPECT_EQ(back.fieldByName("note")->asString(), changed);
    }
}

TEST_P(DataSetTest, OrdinaryStringTypesAreOneLineAndDeclaredLongTextIsNot) {
    // text and varchar without a length are the usual string types on these
    // engines; long text is a declared clob, memo, longtext (a domain on
    // PostgreSQL).
    const bool pg = engine() == Engine::PostgreSQL;
    if (pg) {
        db().execute("create domain memo as text");
        db().execute("create domain longtext as text");
    }
    // On PostgreSQL, memo and longtext are the domains created above; SQLite takes the declared
    // type names as written.
    db().execute(pg ? "create table kinds (t text, v varchar, v20 varchar(20), c char(4), "
                      "m memo, l longtext)"
                    : "create table kinds (t TEXT, v varchar, v20 varchar(20), c char(4), "
                      "m MEMO, l CLOB)");
    db().execute("insert into kinds values ('a','b','c','d','e','f')");
    ds.setCommandText("select * from kinds");
    ds.open();
    const struct {
        const char* field;
        FieldType type;
    } cases[] = {{"t", FieldType::String}, {"v", FieldType::String}, {"v20", FieldType::String},
                 {"c", FieldType::String}, {"m", FieldType::Memo},   {"l", FieldType::Memo}};
    for (const auto& c : cases)
        EXPECT_EQ(ds.fieldByName(c.field)->dataType(), c.type) << c.field;
}

TEST_P(DataSetTest, TextHoldingNulIsKeptWholeOrRefusedNeverCut) {
    // With the NUL in the middle, a text cut at the NUL would read back as "A".
    const QString text = QStringLiteral("A") + QChar(0) + QStringLiteral("B");
    ds.setCommandText("select * from item where item_code = 'A001'");
    ds.open();
    ds.edit();
    ds.fieldByName("item_name")->setValue(text);
    // Post records the change only in the dataset; the database is untouched until updateBatch.
    ds.post();
    if (engine() == Engine::PostgreSQL) {
        // PostgreSQL text cannot hold it: the save says so and writes nothing.
        try {
            ds.updateBatch();
            ADD_FAILURE() << "saved";
        } catch (const DataError& e) {
            EXPECT_TRUE(e.message().contains("NUL")) << e.message().toStdString();
        }
        EXPECT_EQ(db().scalar("select item_name from item where item_code='A001'").toString(),
                  "Item 1");
        // Binding such a text directly is refused too.
        EXPECT_THROW(db().execute("update item set item_name = :n", {{"n", text}}), DataError);
        // No row was cut short to "A" and written.
        EXPECT_EQ(db().scalar("select count(*) from item where item_name = 'A'").toInt(), 0);
    } else {
        ds.updateBatch();
        ds.requery();
        // On SQLite all three characters come back.
        EXPECT_EQ(ds.fieldByName("item_name")->asString(), text);
    }
}
