/*
 * Tests, run once per database engine, that the demo database createDemoDatabase builds is
 * consistent and usable. They check that form types and menu links resolve, every screen statement
 * runs with sample parameters, and user rights and case-insensitive lookups hold. They also check
 * that pictures decode, that stored procedures produce stock, month-end and bill-of-materials
 * figures at the column scale, that a failed build leaves nothing behind, and that the big table
 * gets the rows asked for. The fixture builds the demo in SetUp once the engine fixture has
 * connected. The helpers rows, column and callProcedure turn results into lists of text, so
 * expectations compare strings.
 */
#include "db/DemoDatabase.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSet.h"
#include "platform/data/RecordStore.h"
#include "platform/data/SqlText.h"
#include "tests/support/TestDatabase.h"

#include <QDate>
#include <QHash>
#include <QImage>

using namespace kelu::data;
using namespace kelu::test;

namespace {

// Each test starts from a freshly built demo database on the connection the engine fixture
// provides.
class DemoDatabaseTest : public EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        // The demo is built only when the engine fixture neither skipped nor failed fatally.
        // ASSERT_NO_THROW turns a creation error into a fatal failure, so the test body does not
        // run against a half-built database.
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_NO_THROW(kelu::db::createDemoDatabase(db()));
    }

    // Every row of a statement, each value as text.
    QList<QStringList> rows(const QString& sql, const Params& params = {}) {
        // Parameters are bound by name before open. The loop walks from first until eof and takes
        // every field of each row, trimmed, so padding a fixed-width value may carry never reaches
        // a comparison.
        DataSet ds;
        ds.setConnection(&db());
        ds.setCommandText(sql);
        for (const Param& p : params)
            ds.setParamValue(p.name, p.value);
        ds.open();
        QList<QStringList> out;
        for (ds.first(); !ds.eof(); ds.next()) {
            QStringList row;
            for (int i = 0; i < ds.fieldCount(); ++i)
                row.append(ds.field(i)->asString().trimmed());
            out.append(row);
        }
        return out;
    }

    // Takes the first value of each row. value(0) gives an empty string for a row without columns
    // instead of failing.
    QStringList column(const QString& sql, const Params& params = {}) {
        QStringList out;
        for (const QStringList& r : rows(sql, params))
            out.append(r.value(0));
        return out;
    }

    // Result rows of a stored procedure (empty when it gives none).
    QList<QStringList> callProcedure(const QString& name, const Params& params) {
        // runProcedure fills the column list and the store. A false return gives an empty list,
        // the same as a procedure with no result rows. Unlike rows, these values are not trimmed.
        std::vector<ColumnInfo> cols;
        RecordStore store;
        QList<QStringList> out;
        if (!db().runProcedure(name, params, cols, store)) return out;
        for (std::size_t r = 0; r < store.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < store.columnCount(); ++c)
                row.append(store.value(r, c).toString());
            out.append(row);
        }
        return out;
    }
};
// Runs every TEST_P of the fixture once for each engine the macro instantiates.
KELU_INSTANTIATE_ENGINES(DemoDatabaseTest);

// The statement a definition row runs: a default-value script runs the
// statement it quotes; other texts run up to their "prim" or "into" part.
QString runnableStatement(const QString& control, const QString& text) {
    // After-insert and new-record scripts yield the text between their first two double quotes: 'x
    // "select a from t"' gives "select a from t". With fewer than two quotes the result is empty,
    // and the caller skips the row.
    if (control.startsWith("q_mafterinsert", Qt::CaseInsensitive) ||
        control.compare("q_mnewrecord", Qt::CaseInsensitive) == 0) {
        const int a = text.indexOf('"');
        const int b = text.indexOf('"', a + 1);
        return a >= 0 && b > a ? text.mid(a + 1, b - a - 1) : QString();
    }
    // Other texts are cut at "prim" first and then at "into" in what remains, so "select * from
    // loca prim loca_code" runs as "select * from loca ".
    QString s = text;
    for (const char* word : {"prim", "into"}) {
        const int at = sqltext::findKeyword(s, word);
        if (at >= 0) s.truncate(at);
    }
    return s;
}

TEST_P(DemoDatabaseTest, EveryFormTypeHasAScreenThatMenusAndButtonsReach) {
    const QStringList types = column("select distinct type from form");
    // Each listed type must occur at least once among the form rows.
    for (const char* t : {"singinsert", "singedit", "image", "moduleinsert", "moduleedit",
                          "f_threequ", "manyinsert", "formsp", "opna", "singbrowser", "bomrpt",
                          "help", "about", "mondend", "initstock"})
        EXPECT_TRUE(types.contains(t)) << t;

    // A menu item opens form name "f" + its name; a panel button likewise.
    const QStringList orphans =
        column("select m.name from Sysmenu m where m.formname is not null and not exists "
               "(select 1 from form f where f.name = m.formname) "
               "union select b.MenuName from SysConBtn b where not exists "
               "(select 1 from form f where f.name = 'f' || b.MenuName)");
    // The union lists menu items whose form row is missing together with panel buttons with no
    // form named "f" plus their name; any entry in it is an unreachable screen.
    EXPECT_TRUE(orphans.isEmpty()) << orphans.join(", ").toStdString();
    // Each menu group mode needs at least one module-name row.
    for (const QString& mode : column("select Mode from SysMenuGroup")) {
        EXPECT_FALSE(
            column("select menuname from Sysmodname where mode = :m", {{"m", mode}}).isEmpty())
            << mode.toStdString();
    }
}

TEST_P(DemoDatabaseTest, EveryScreenStatementRunsAndEveryBrowseShowsRows) {
    // Values by parameter name. A statement naming any parameter outside this map fails fatally,
    // because it could not be run.
    const QHash<QString, QVariant> sample{
        {"item_code", "F1001"}, {"po_no", "24000001"}, {"so_no", "24500001"}, {"cust_code", "C001"},
        {"supp_code", "V001"},  {"loca_code", "A01"},  {"imageno", "IMG001"}};
    // Ordered by form name and id, so failures are reported in a stable order.
    const auto defs = rows("select f.name, f.control, s.sql from form f join sql s on s.id = "
                           "f.sqlid order by f.name, f.id");
    // More than 30 definitions guards against a join that silently matches almost nothing.
    ASSERT_GT(defs.size(), 30);
    for (const QStringList& d : defs) {
        const QString where = d[0] + "/" + d[1];
        const QString sql = runnableStatement(d[1], d[2]);
        if (sql.isEmpty()) continue; // a default script with plain values
        Params params;
        for (const QString& name : sqltext::parameterNames(sql)) {
            ASSERT_TRUE(sample.contains(name)) << where.toStdString() << ": " << name.toStdString();
            params.append(Param(name, sample.value(name)));
        }
        // A DataError is recorded as a non-fatal failure naming the form and control, so the
        // remaining definitions still run.
        try {
            const auto result = rows(sql, params);
            // Only browse and master statements must return rows; every other statement only has
            // to run.
            if (d[1].compare("q_brow", Qt::CaseInsensitive) == 0 ||
                d[1].compare("q_m", Qt::CaseInsensitive) == 0) {
                EXPECT_FALSE(result.isEmpty()) << where.toStdString();
            }
        } catch (const DataError& e) {
            ADD_FAILURE() << where.toStdString() << ": " << e.message().toStdString();
        }
    }
}

TEST_P(DemoDatabaseTest, UsersRightsAndKeysIgnoreCase) {
    // 'ADMIN' and 'Clerk' find users whose rights rows use 'admin' and 'clerk', so user codes
    // match whatever their case.
    EXPECT_EQ(column("select usermask from kluser where usercode = 'ADMIN'"), QStringList{"admin"});
    EXPECT_EQ(column("select usermask from kluser where usercode = 'Clerk'"), QStringList{"1234"});
    EXPECT_EQ(column("select version from SysInf"), QStringList{"1.0.0"});

    // admin may open every screen; clerk is kept from approval and closing.
    const QStringList screens = column("select distinct name from form");
    // Every distinct form name must appear among admin's rights.
    const QStringList adminRights =
        column("select formname from kluserline where usercode = 'admin'");
    for (const QString& s : screens)
        EXPECT_TRUE(adminRights.contains(s)) << s.toStdString();
    const QStringList clerk = column("select formname from kluserline where usercode = 'clerk'");
    EXPECT_TRUE(clerk.contains("fpo"));
    EXPECT_FALSE(clerk.contains("fpoop"));
    EXPECT_FALSE(clerk.contains("fmondend"));

    // Form names and captions are found whatever the case typed.
    EXPECT_EQ(column("select distinct type from form where name = 'FPOOP'"), QStringList{"opna"});
    EXPECT_FALSE(column("select fieldcaption from Sysfont where formname = 'FMAIN' and "
                        "fieldname = 'Panel4'")
                     .isEmpty());
}

TEST_P(DemoDatabaseTest, EveryPictureIsAnImage) {
    DataSet pictures;
    pictures.setConnection(&db());
    pictures.setCommandText("select imageno, image from image");
    pictures.open();
    ASSERT_FALSE(pictures.isEmpty());
    for (pictures.first(); !pictures.eof(); pictures.next()) {
        // fromData picks the format from the bytes. A blob it cannot decode gives a null image,
        // whose size is not 16x16.
        const QImage image = QImage::fromData(pictures.fieldValue("image").toByteArray());
        EXPECT_EQ(image.size(), QSize(16, 16))
            << pictures.fieldValue("imageno").toString().toStdString();
    }
    // Every picture number an item names exists.
    EXPECT_EQ(column("select count(*) from item i where i.imageno is not null and not exists "
                     "(select 1 from image m where m.imageno = i.imageno)"),
              QStringList{"0"});
}

TEST_P(DemoDatabaseTest, ProceduresDoTheirWork) {
    // Column 1 of each exploded row is its level.
    const auto bom = callProcedure("PrGetChItem", {{"item_code", "F1001"}});
    ASSERT_FALSE(bom.isEmpty());
    const QStringList levels = [&] {
        QStringList l;
        for (const QStringList& r : bom)
            l.append(r[1]);
        return l;
    }();
    EXPECT_TRUE(levels.contains("1") && levels.contains("2")); // semi-finished goods explode too
    // The explosion table holds exactly as many rows as the procedure returned.
    EXPECT_EQ(column("select count(*) from bomexplode"), QStringList{QString::number(bom.size())});

    // The second initialisation of a warehouse is refused.
    const QString before = column("select count(*) from stock where loca_code = 'D01'").value(0);
    // The first initialisation of D01 answers 1; the repeat answers -1 and adds nothing.
    EXPECT_EQ(callProcedure("iniistock", {{"loca_code", "D01"}}), QList<QStringList>{{"1"}});
    EXPECT_EQ(callProcedure("iniistock", {{"loca_code", "D01"}}), QList<QStringList>{{"-1"}});
    // After initialisation there is one stock row per item, and the refused call did not double
    // them.
    EXPECT_EQ(column("select count(*) from stock where loca_code = 'D01'"),
              column("select count(*) from item"));
    EXPECT_EQ(before, "0");

    // Month-end: one line per stock row, begin + in - out = end.
    callProcedure("prMonCalc", {{"enddate", QDate(2024, 2, 29)}});
    EXPECT_EQ(column("select count(*) from mondendline where end_code = '20240229'"),
              column("select count(*) from stock"));
    EXPECT_EQ(column("select count(*) from mondendline where end_code = '20240229' and "
                     "beginqty + inqty - outqty <> endqty"),
              QStringList{"0"});
    // A non-zero sum of inqty shows that movements in the month were counted.
    EXPECT_NE(column("select sum(inqty) from mondendline where end_code = '20240229'"),
              QStringList{"0"});
}

TEST_P(DemoDatabaseTest, MonthEndStoresQuantitiesAtTheirColumnsScale) {
    // In warehouse T01, F1001 closed January with 0.3 and sold 0.1 and 0.2
    // since; F1002 bought 0.1 and 0.2. Sums of binary fractions are not
    // these decimals: stored as such they would be -5.55e-17 and
    // 0.30000000000000004.
    db().executeScript(
        "insert into loca (loca_code, loca_name, initcount) values ('T01', 'T01', 1);"
        "insert into stock (item_code, loca_code, qty) values ('F1001', 'T01', 0), "
        "('F1002', 'T01', 0);"
        "insert into mondendline (end_code, line, mondate, item_code, loca_code, beginqty, "
        "inqty, outqty, endqty) values ('20240131', 9001, '2024-01-31 00:00:00', 'F1001', "
        "'T01', 0, 0.3, 0, 0.3);"
        "insert into somaster (so_no, sodate, loca_code, status) values "
        "('SOT01', '2024-02-10 00:00:00', 'T01', 'OP');"
        "insert into sodetail (so_no, line, item_code, qty) values ('SOT01', 1, 'F1001', 0.1), "
        "('SOT01', 2, 'F1001', 0.2);"
        "insert into pomaster (po_no, podate, loca_code, status) values "
        "('POT01', '2024-02-10 00:00:00', 'T01', 'OP');"
        "insert into podetail (po_no, line, item_code, qty) values ('POT01', 1, 'F1002', 0.1), "
        "('POT01', 2, 'F1002', 0.2);");
    callProcedure("prMonCalc", {{"enddate", QDate(2024, 2, 29)}});

    // F1001: begin 0.3, out 0.1 + 0.2 = 0.3, end 0.3 - 0.3 = 0. F1002: in 0.3, end 0.3. Exact
    // EXPECT_EQ on doubles passes only when the stored values are these decimals.
    const struct {
        const char* item;
        double begin, in, out, end;
    } expected[] = {
        {"F1001", 0.3, 0, 0.3, 0},
        {"F1002", 0, 0.3, 0, 0.3},
    };
    for (const auto& e : expected) {
        SCOPED_TRACE(e.item);
        DataSet ds;
        ds.setConnection(&db());
        ds.setCommandText("select beginqty, inqty, outqty, endqty from mondendline where "
                          "end_code = '20240229' and loca_code = 'T01' and item_code = :item");
        ds.setParamValue("item", QString::fromLatin1(e.item));
        ds.open();
        ASSERT_EQ(ds.recordCount(), 1);
        EXPECT_EQ(ds.field(0)->asFloat(), e.begin);
        EXPECT_EQ(ds.field(1)->asFloat(), e.in);
        EXPECT_EQ(ds.field(2)->asFloat(), e.out);
        EXPECT_EQ(ds.field(3)->asFloat(), e.end);
    }
    // The engine itself holds the decimals, so its own comparisons agree.
    EXPECT_EQ(column("select count(*) from mondendline where end_code = '20240229' and "
                     "loca_code = 'T01' and (endqty = 0 or endqty = 0.3) and "
                     "(inqty = 0 or inqty = 0.3) and (outqty = 0 or outqty = 0.3)"),
              QStringList{"2"});
}

// A bill of materials whose quantities multiply past the total's three
// decimals: the explosion stores the totals as the column holds them,
// rounded half away from zero, on either engine.
TEST_P(DemoDatabaseTest, BillOfMaterialsTotalsAreStoredAtTheirColumnsScale) {
    // The chain is S1001 → R0005 × 0.125 → R0006 × 0.3 → R0007 × 0.7. The totals 0.125 × 0.3 =
    // 0.0375 and 0.0375 × 0.7 = 0.02625 round half away from zero to 0.038 and 0.026.
    db().executeScript("insert into bom (cprn_code, citem_code, line, qty) values "
                       "('S1001', 'R0005', 9, 0.125), ('R0005', 'R0006', 1, 0.3), "
                       "('R0006', 'R0007', 1, 0.7);");
    callProcedure("PrGetChItem", {{"item_code", "S1001"}});
    const struct {
        const char* item;
        // 0.026 comes from the unrounded 0.0375. Multiplying R0006's stored 0.038 by 0.7 would
        // give 0.0266, which rounds to 0.027.
        double total; // 0.125, 0.0375 and 0.02625 as numeric(14, 3) holds them
    } expected[] = {{"R0005", 0.125}, {"R0006", 0.038}, {"R0007", 0.026}};
    for (const auto& e : expected) {
        SCOPED_TRACE(e.item);
        DataSet ds;
        ds.setConnection(&db());
        ds.setCommandText("select totqty from bomexplode where citem_code = :item");
        ds.setParamValue("item", QString::fromLatin1(e.item));
        ds.open();
        // Each child appears exactly once in the explosion of S1001.
        ASSERT_EQ(ds.recordCount(), 1);
        EXPECT_EQ(ds.field(0)->asFloat(), e.total);
    }
}

TEST_P(DemoDatabaseTest, AFailedCreationLeavesNothingBehind) {
    // A separate, empty database, so the fixture's demo cannot hide leftovers.
    TestDatabase fresh(engine());
    ASSERT_TRUE(fresh.available());
    Connection& c = fresh.connection();
    // The last table the schema makes is in the way: everything before it goes too.
    c.execute("create table mondendline (x integer)");
    EXPECT_THROW(kelu::db::createDemoDatabase(c), DataError);
    // No transaction is left open, and earlier tables such as Sysmenu and item are gone, so the
    // whole build was undone as one unit.
    EXPECT_FALSE(c.inTransaction());
    EXPECT_FALSE(c.hasTable("Sysmenu"));
    EXPECT_FALSE(c.hasTable("item"));
}

TEST_P(DemoDatabaseTest, BigTableHoldsTheRowsAskedFor) {
    // 2500 rows with 2500 distinct codes and ids 1 to 2500.
    kelu::db::createBigTable(db(), 2500);
    EXPECT_EQ(
        rows("select count(*), count(distinct item_code), min(id), max(id) from bigitem").value(0),
        (QStringList{"2500", "2500", "1", "2500"}));
    // A second call with 0 leaves the table empty, so a rebuild replaces the rows rather than
    // adding to them.
    kelu::db::createBigTable(db(), 0);
    EXPECT_EQ(column("select count(*) from bigitem"), QStringList{"0"});
}

} // namespace
