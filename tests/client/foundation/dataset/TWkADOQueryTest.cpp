/*
 * Tests TWkADOQuery, a dataset that on opening creates SysDefSql and, given a user and SqlId, may
 * run a saved default statement instead of its own. It splices the user's computed fields from
 * SysCustDefineField into the select list after checking each one, and applies Sysfont captions,
 * widths, masks and visibility by language. With MaxField set it keeps a line-number field counted
 * and renumbered across appends, edits, deletes, sorts and filters, saving renumbered lines as
 * pending changes. It also builds and runs deletes by key fields against the stored key. The
 * fixture fills item with three rows, one key holding an apostrophe, and its helpers write rows
 * for user clerk and SqlId 7.
 */
#include "client/foundation/dataset/TWkADOQuery.h"

#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/gui/ScriptedMessageService.h"
#include "platform/settings/Registry.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestDatabase.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace kelu::client;
using kelu::ScriptedMessageService;
using kelu::data::DataSource;
using kelu::data::Param;

namespace {

class WkQueryTest : public kelu::test::EngineTest {
protected:
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Points KELU_CONFIG_DIR at a temporary directory for the test; TearDown unsets it.
        qputenv("KELU_CONFIG_DIR", config_.path().toUtf8());
        db().execute("create table item (item_code varchar(20) not null primary key, "
                     "item_name varchar(40), qty integer, fromdate date)");
        // A01 has qty 5, A02 qty 1 and the quoted key qty 3; A02 and the quoted key are dated
        // after January.
        db().execute("insert into item values ('A01', 'Bolt', 5, '2024-01-05')");
        db().execute("insert into item values ('A02', 'Nut', 1, '2024-02-01')");
        db().execute("insert into item values ('O''Brien', 'Quote', 3, '2024-03-01')");
    }
    void TearDown() override { qunsetenv("KELU_CONFIG_DIR"); }

    void makeSysfont() {
        db().execute("create table Sysfont (formname varchar(30), tablename varchar(30), "
                     "fieldname varchar(30), fieldcaption varchar(50), SimpCap varchar(50), "
                     "readonly char(2), visible char(2), VisibleWidth integer, "
                     "EditMask varchar(20))");
    }
    // Rows go under form fitem and table q_brow, the names the caption test sets on the query; a
    // null QVariant stores NULL.
    void font(const char* field, const char* caption, const char* simp, QVariant readOnly,
              QVariant visible, QVariant width, QVariant mask) {
        db().execute("insert into Sysfont values ('fitem', 'q_brow', :f, :c, :s, :r, :v, :w, :m)",
                     {Param("f", field), Param("c", caption), Param("s", simp),
                      Param("r", readOnly), Param("v", visible), Param("w", width),
                      Param("m", mask)});
    }
    void makeCustomFields() {
        db().execute("create table SysCustDefineField (id integer not null primary key, "
                     "usercode varchar(20), sqlid integer, CustorEhStr text)");
    }
    // Rows go under user clerk and SqlId 7, the values the tests set on the query.
    void customField(int id, const QString& text) {
        db().execute("insert into SysCustDefineField values (:id, 'clerk', 7, :t)",
                     {Param("id", id), Param("t", text)});
    }
    // defsql is the statement run instead of the query's own, deffielter the text NewFielterText
    // returns.
    void savedSql(const QString& sql, const QString& display) {
        db().execute("insert into SysDefSql (usercode, sqlid, defsql, deffielter) values "
                     "('clerk', '7', :s, :d)",
                     {Param("s", sql), Param("d", display)});
    }
    void query(TWkADOQuery& q, const QString& sql) {
        q.setConnection(&db());
        q.setCommandText(sql);
    }

    QTemporaryDir config_;
    ScriptedMessageService messages_;
};

TEST_P(WkQueryTest, FirstOpenCreatesTheDefaultSqlTable) {
    // No SysDefSql exists before the first open; the open creates it with the four columns the
    // helpers fill.
    ASSERT_FALSE(db().hasTable("SysDefSql"));
    TWkADOQuery q;
    query(q, "select item_code from item");
    q.open();
    EXPECT_TRUE(db().hasTable("SysDefSql"));
    EXPECT_EQ(db().columns("SysDefSql").join(',').toLower(), "usercode,sqlid,defsql,deffielter");
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_P(WkQueryTest, SavedDefaultSqlReplacesTheStatementUnlessSwitchedOff) {
    TWkADOQuery q;
    query(q, "select item_code from item");
    q.open(); // creates SysDefSql
    q.close();
    savedSql("select item_code from item where item_code='A02'", "code = A02");
    QString seenByEvent;
    // beforeOpen still sees the query's own statement; the saved default replaces it only after
    // the event.
    q.beforeOpen = [&](kelu::data::DataSet& ds) { seenByEvent = ds.commandText(); };
    // The padded user name still matches the stored clerk row.
    q.setUserName(" clerk ");
    q.setSqlId("7");
    q.open();
    EXPECT_EQ(seenByEvent, "select item_code from item");
    EXPECT_EQ(q.commandText(), "select item_code from item where item_code='A02'");
    EXPECT_EQ(q.DefWhere(), q.commandText());
    EXPECT_EQ(q.NewFielterText(), "code = A02");
    EXPECT_EQ(q.recordCount(), 1);

    q.close();
    q.setCommandText("select item_code from item");
    // IsNotDef makes the open run the query's own statement, while NewFielterText keeps the value
    // from the last open that found a default.
    q.setIsNotDef(true);
    q.open();
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.NewFielterText(), "code = A02") << "kept from the last open that found a row";
}

TEST_P(WkQueryTest, ComputedFieldsAreSplicedIntoTheSelectList) {
    makeCustomFields();
    customField(1, "dbl=qty*2");
    customField(2, " half = (qty + 1) / 2 ");
    TWkADOQuery q;
    query(q, "select 1 as placeholder");
    // BeWhere is the statement the computed fields are spliced into; the placeholder command text
    // is replaced.
    q.setBeWhere("select item_code,qty,fromdate from item where fromdate > '2024-01-31'");
    q.setUserName("clerk");
    q.setSqlId("7");
    q.open();
    const auto& d = db().dialect();
    // The select list is cut from BeWhere, the fields follow a comma, each built by the dialect
    // from the name and expression trimmed of outer spaces, and the from clause comes after.
    EXPECT_EQ(q.commandText(), "Select  item_code,qty,fromdate ," +
                                   d.computedField("dbl", "qty*2") + ',' +
                                   d.computedField("half", "(qty + 1) / 2") +
                                   " from item where fromdate > '2024-01-31'");
    EXPECT_EQ(q.CustomFieldList(), QStringList({"dbl=qty*2", "half = (qty + 1) / 2"}));
    EXPECT_EQ(q.BaseCommandText(), q.BeWhere());
    ASSERT_EQ(q.recordCount(), 2);
    ASSERT_TRUE(q.locate("item_code", "A02"));
    // A02 has qty 1, so dbl is 1 * 2 = 2.
    EXPECT_EQ(q.fieldByName("dbl")->asInteger(), 2);
    EXPECT_TRUE(messages_.messages().isEmpty());
}

TEST_P(WkQueryTest, UnsafeComputedFieldsAreLeftOutWithAMessage) {
    makeCustomFields();
    // Refused: a semicolon, a subquery, a name with a space, a comment, and a field the dataset
    // lacks; only ok=qty+1 is spliced.
    customField(1, "x=1;drop table item");
    customField(2, "y=(select max(qty) from item)");
    customField(3, "bad name=qty");
    customField(4, "z=qty--1");
    customField(5, "w=price*2"); // not a field of the dataset
    customField(6, "ok=qty+1");
    TWkADOQuery q;
    query(q, "select item_code, qty from item");
    q.setBeWhere("select item_code, qty from item");
    q.setUserName("clerk");
    q.setSqlId("7");
    q.open();
    EXPECT_EQ(q.CustomFieldList(), QStringList{"ok=qty+1"});
    ASSERT_NE(q.findField("ok"), nullptr);
    EXPECT_EQ(q.fieldCount(), 3);
    // All refused definitions are named in one message, and the item table is still there.
    ASSERT_EQ(messages_.messages().size(), 1);
    const QString text = messages_.texts().first();
    for (const char* bad : {"x=1;drop", "y=(select", "bad name", "z=qty--1", "w=price"})
        EXPECT_TRUE(text.contains(bad)) << bad;
    EXPECT_TRUE(db().hasTable("item"));
}

TEST_P(WkQueryTest, TheEditorsNullToZeroFormSplicesThroughTheDialectAndNothingElsePasses) {
    makeCustomFields();
    // isnull(field, 0) is rewritten through the dialect's ifNull; for A01 with qty 5 this gives a
    // = 25, b = (5 + 1) / 2 = 3 and c = -5.
    const char* accepted[] = {"a=isnull(qty,0)*isnull(qty,0)", "b=(isnull(qty,0)+1)/2",
                              "c=-isnull(QTY,0)"};
    // Each refused form is named in the single message while the accepted fields open normally.
    const char* refused[] = {"d=isnull(qty,0)isnull(qty,0)",
                             "e=abs(qty)",
                             "f=qty%2",
                             "g=isnull(qty,(select 1))",
                             "h=isnull(item_name,0)+",
                             "i=isnull(qty,0));delete from item",
                             "j=isnull(nosuch,0)"};
    int id = 0;
    for (const char* d : accepted)
        customField(++id, d);
    for (const char* d : refused)
        customField(++id, d);
    TWkADOQuery q;
    query(q, "select item_code, item_name, qty from item");
    q.setBeWhere("select item_code, item_name, qty from item");
    q.setUserName("clerk");
    q.setSqlId("7");
    q.open();
    const auto& dialect = db().dialect();
    EXPECT_TRUE(q.commandText().contains(
        dialect.computedField("a", dialect.ifNull("qty", "0") + '*' + dialect.ifNull("qty", "0"))))
        << q.commandText().toStdString();
    EXPECT_EQ(q.CustomFieldList(), QStringList(std::begin(accepted), std::end(accepted)));
    ASSERT_TRUE(q.locate("item_code", "A01"));
    EXPECT_EQ(q.fieldByName("a")->asInteger(), 25);
    EXPECT_EQ(q.fieldByName("b")->asInteger(), 3);
    EXPECT_EQ(q.fieldByName("c")->asInteger(), -5);
    ASSERT_EQ(messages_.messages().size(), 1);
    for (const char* d : refused)
        EXPECT_TRUE(messages_.texts().first().contains(d)) << d;
    EXPECT_EQ(q.recordCount(), 3);
}

TEST_P(WkQueryTest, ComputedFieldNamesAreAsciiIdentifiersThatAreNoKeywords) {
    struct Case {
        QString definition;
        bool kept;
    } cases[] = {
        {"select=qty+1", false},
        {"From=qty", false},
        {"order=qty", false},
        {"名稱=qty", false},
        {QString::fromUtf8("n1=qty+\u0661"), false},  // an Arabic-Indic digit one
        {QString::fromUtf8("n2=qty\u3000+1"), false}, // an ideographic space
        {"selected=qty+1", true},
        {"n_3 = qty * 2", true},
    };
    makeCustomFields();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.definition.toStdString());
        db().execute("delete from SysCustDefineField");
        customField(1, c.definition);
        TWkADOQuery q;
        query(q, "select item_code, qty from item");
        q.setBeWhere("select item_code, qty from item");
        q.setUserName("clerk");
        q.setSqlId("7");
        // A refused definition never stops the open; it only leaves the field out, giving two
        // fields instead of three.
        EXPECT_NO_THROW(q.open());
        EXPECT_EQ(q.active(), true);
        EXPECT_EQ(q.fieldCount(), c.kept ? 3 : 2);
    }
}

TEST_P(WkQueryTest, SavedSqlAndComputedFieldsTogetherOpenTheSavedStatementWithTheFields) {
    makeCustomFields();
    customField(1, "dbl=qty*2");
    TWkADOQuery q;
    query(q, "select item_code,qty from item");
    q.open();
    q.close();
    savedSql("select item_code,qty from item where qty > 2", "qty > 2");
    q.setBeWhere("select item_code,qty from item");
    q.setUserName("clerk");
    q.setSqlId("7");
    q.open();
    // With a saved default the fields are spliced into the saved statement, which BaseCommandText
    // returns; qty > 2 finds A01 and the quoted key.
    EXPECT_EQ(q.commandText(), "Select  item_code,qty ," +
                                   db().dialect().computedField("dbl", "qty*2") +
                                   " from item where qty > 2");
    EXPECT_EQ(q.BaseCommandText(), "select item_code,qty from item where qty > 2");
    EXPECT_EQ(q.recordCount(), 2);
}

TEST_P(WkQueryTest, CaptionStepFollowsTheLanguageAndSysfont) {
    makeSysfont();
    font("item_code", "物料編號", "物料编号", "Y", QVariant(), 12, "  ");
    font("item_name", "物料名稱", "物料名称", "y", "Y", 0, QVariant());
    font("qty", "數量", "数量", QVariant(), "y", QVariant(), "999");
    font("fromdate", "", "", "N", "N", 8, QVariant());
    font("nosuchfield", "無", "无", "Y", "Y", 3, QVariant());
    struct Case {
        const char* language;
        QString codeCaption;
    } cases[] = {{"", "物料編號"},
                 {"lgmudle", "物料編號"},
                 {"LGSIMP", "物料编号"},
                 {"lgEnglish", "item_code"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(kelu::Registry::WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey,
                                                   "Language", c.language));
        TWkADOQuery q;
        query(q, "select item_code, item_name, qty, fromdate from item");
        q.setFontName("fitem");
        q.setTableName("q_brow");
        q.open();
        SCOPED_TRACE(c.language);
        EXPECT_EQ(q.Language(), *c.language ? QString(c.language) : QString("lgmudle"));
        EXPECT_EQ(q.fieldByName("item_code")->displayLabel(), c.codeCaption);
        EXPECT_EQ(q.fieldByName("item_code")->displayWidth(), 12);
        EXPECT_EQ(q.fieldByName("item_code")->editMask(), "") << "a blank mask leaves the mask";
        EXPECT_TRUE(q.fieldByName("item_code")->visible());
        EXPECT_FALSE(q.fieldByName("item_name")->visible()) << "visible Y hides";
        // Width 0 leaves the width the field already had, 40 here.
        EXPECT_EQ(q.fieldByName("item_name")->displayWidth(), 40) << "width 0 leaves the width";
        EXPECT_FALSE(q.fieldByName("qty")->visible()) << "visible y hides too";
        EXPECT_EQ(q.fieldByName("qty")->editMask(), "999");
        EXPECT_TRUE(q.fieldByName("fromdate")->visible());
        EXPECT_EQ(q.fieldByName("fromdate")->displayLabel(), "fromdate")
            << "an empty caption shows the name";
        // ReadOnlyList has each Sysfont row with a readonly value, in stored order and unknown
        // fields included; qty's NULL is left out.
        EXPECT_EQ(q.ReadOnlyList(),
                  QStringList({"item_code=Y", "item_name=y", "fromdate=N", "nosuchfield=Y"}));
    }
}

TEST_P(WkQueryTest, LineNumbersFollowInsertsAndDeletes) {
    db().execute("create table line (id integer not null primary key, lineno integer, "
                 "name varchar(20))");
    for (int i = 1; i <= 4; ++i)
        db().execute("insert into line values (:i, :n, :t)",
                     {Param("i", i), Param("n", i * 3), Param("t", QString("r%1").arg(i))});
    TWkADOQuery q;
    query(q, "select id, lineno, name from line order by id");
    q.setMaxField("lineno");
    q.open();
    q.RequeryAndRenumber();
    EXPECT_EQ(q.recNo(), 1);
    EXPECT_EQ(db().scalar("select lineno from line where id=4").toInt(), 4) << "numbers saved";
    EXPECT_EQ(q.pendingCount(), 0);

    q.fieldByName("name")->setReadOnly(true);
    q.append();
    // A new line takes the highest number plus one, 5.
    EXPECT_EQ(q.fieldByName("lineno")->asInteger(), 5);
    EXPECT_FALSE(q.fieldByName("name")->readOnly()) << "a new record unlocks every field";
    q.fieldByName("id")->setValue(5);
    q.post();

    q.setRecNo(2);
    q.deleteRecord();
    EXPECT_TRUE(q.eof());
    QList<int> numbers;
    for (q.first(); !q.eof(); q.next())
        numbers << int(q.fieldByName("lineno")->asInteger());
    EXPECT_EQ(numbers, QList<int>({1, 2, 3, 4}));
    // The renumbered lines are saved with the delete; the line above is untouched.
    EXPECT_EQ(q.pendingCount(), 4);
    q.updateBatch();
    EXPECT_EQ(db().scalar("select lineno from line where id=3").toInt(), 2);
    EXPECT_EQ(db().scalar("select lineno from line where id=5").toInt(), 4);
    EXPECT_EQ(db().scalar("select count(*) from line where id=2").toInt(), 0);
}

// Lines 1 to 4 by id, line 2 with a small quantity.
void makeLines(kelu::data::Connection& db) {
    db.execute("create table line (id integer not null primary key, lineno integer, qty integer)");
    const int qty[] = {30, 5, 40, 50};
    for (int i = 1; i <= 4; ++i)
        db.execute("insert into line values (:i, :i, :q)", {Param("i", i), Param("q", qty[i - 1])});
}

// Line numbers in id order, so a case can compare every stored line, hidden or not.
QList<int> storedLines(kelu::data::Connection& db) {
    QList<int> out;
    kelu::data::DataSet rows;
    rows.setConnection(&db);
    rows.setCommandText("select lineno from line order by id");
    rows.open();
    for (rows.first(); !rows.eof(); rows.next())
        out << int(rows.field(0)->asInteger());
    return out;
}

TEST_P(WkQueryTest, LineNumbersCountEveryLineWhateverTheGridShows) {
    struct Case {
        const char* name;
        const char* sort;
        const char* filter;
        int deleted;       // the line deleted, or 0: a line appended
        QList<int> stored; // line numbers by id afterwards
    };
    const Case cases[] = {
        {"sorted grid, delete", "lineno desc", "", 2, {1, 2, 3}},
        {"filtered grid, delete", "", "qty > 20", 3, {1, 2, 3}},
        {"filtered grid, append", "", "qty > 20", 0, {1, 2, 3, 4, 5}},
        {"sorted and filtered grid, append", "lineno desc", "qty > 20", 0, {1, 2, 3, 4, 5}},
        {"sorted and filtered grid, delete", "qty", "qty > 20", 1, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("drop table if exists line");
        makeLines(db());
        TWkADOQuery q;
        query(q, "select id, lineno, qty from line order by id");
        q.setMaxField("lineno");
        q.open();
        q.setSort(c.sort);
        if (*c.filter) {
            q.setFilter(c.filter);
            q.setFiltered(true);
        }
        if (c.deleted) {
            ASSERT_TRUE(q.locate("lineno", c.deleted));
            q.deleteRecord();
        } else {
            q.append();
            q.fieldByName("id")->setValue(5);
            q.fieldByName("qty")->setValue(60);
            q.post();
        }
        q.updateBatch();
        EXPECT_EQ(storedLines(db()), c.stored);
    }
}

TEST_P(WkQueryTest, TheNextLineGoesToTheFieldMaxFieldNamesAfterAReopenOrAChangeOfIt) {
    makeLines(db());
    TWkADOQuery q;
    q.setMaxField("lineno");
    struct Step {
        const char* sql;
        const char* maxField;
        const char* filled; // the field given the next number, or "" for none
    };
    // The field is found again by name on each open and change, without regard to case; with no
    // such field none is filled, and id is filled when named. makeLines' highest id and line are
    // both 4, so the number is 5.
    const Step steps[] = {
        {"select id, lineno, qty from line", "lineno", "lineno"},
        {"select lineno, qty, id from line", "lineno", "lineno"}, // fields made again
        {"select lineno, qty, id from line", "id", "id"},
        {"select id, qty from line", "lineno", ""},
        {"select id, lineno, qty from line", "LineNo", "lineno"},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.sql) + " / " + step.maxField);
        q.close();
        query(q, step.sql);
        q.setMaxField(step.maxField);
        q.open();
        q.append();
        for (int i = 0; i < q.fieldCount(); ++i) {
            const kelu::data::Field* f = q.field(i);
            EXPECT_EQ(f->isNull(), f->fieldName() != QLatin1String(step.filled))
                << f->fieldName().toStdString();
        }
        if (*step.filled) {
            EXPECT_EQ(q.fieldByName(step.filled)->asInteger(), 5);
        }
        // Cancel drops the new record so each step starts from the four stored lines.
        q.cancel();
    }
}

TEST_P(WkQueryTest, TheNextLineFollowsEditsDeletesAndCancelsOfLineNumbers) {
    makeLines(db());
    TWkADOQuery q;
    query(q, "select id, lineno, qty from line order by id");
    q.setMaxField("lineno");
    q.open();
    int id = 10;
    auto append = [&] {
        q.append();
        q.fieldByName("id")->setValue(++id);
        const int line = int(q.fieldByName("lineno")->asInteger());
        q.post();
        return line;
    };
    auto setLine = [&](int from, int to) {
        ASSERT_TRUE(q.locate("lineno", from));
        q.edit();
        q.fieldByName("lineno")->setValue(to);
        q.post();
    };
    // Lines are 1 to 4, so the first new one is 5.
    EXPECT_EQ(append(), 5);
    setLine(5, 9);
    EXPECT_EQ(append(), 10) << "raised above the highest";
    setLine(10, 6);
    EXPECT_EQ(append(), 10) << "lowered below another";
    setLine(10, 7);
    setLine(9, 8);
    // Lines are now 1 to 4, 8, 6 and 7, so the next is 9.
    EXPECT_EQ(append(), 9) << "the highest lowered";
    ASSERT_TRUE(q.locate("lineno", 1));
    q.deleteRecord();
    // Eight lines less one are renumbered 1 to 7, so the next is 8.
    EXPECT_EQ(append(), 8) << "renumbered 1 to 7 after the delete";
    q.cancelBatch();
    EXPECT_EQ(append(), 5) << "back to the lines as read";
}

TEST_P(WkQueryTest, NewDetailRecordPostsTheMasterFirst) {
    TWkADOQuery master, detail;
    query(master, "select item_code, item_name from item order by item_code");
    query(detail, "select item_code, qty from item where item_code = :item_code");
    DataSource source(&master);
    detail.setDataSource(&source);
    master.open();
    detail.open();
    master.edit();
    master.fieldByName("item_name")->setValue("Changed");
    // Appending a detail record posts the master's pending edit first: the master is back in
    // browse with one pending change.
    detail.append();
    EXPECT_EQ(master.state(), kelu::data::DataSetState::Browse);
    EXPECT_EQ(master.pendingCount(), 1);
    detail.cancel();
}

TEST_P(WkQueryTest, DeleteStatementFromKeyLists) {
    const auto& d = db().dialect();
    // Keys become quoted columns bound to parameters of the same name, joined with and.
    const QString one = "delete from " + d.quoteIdentifier("item") + " where " +
                        d.quoteIdentifier("item_code") + "=:item_code";
    const QString two = one + " and " + d.quoteIdentifier("qty") + "=:qty";
    struct Case {
        const char* keys;
        const char* table;
        QString expected;
    } cases[] = {
        {"item_code", "item", one}, {"item_code,", "item", one}, {" ITEM_CODE , qty,", "Item", two},
        {"", "item", ""},           {"item_code", "", ""},       {"item_code;drop", "item", ""},
        {"item_code", "item x", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        TWkADOQuery q;
        query(q, "select * from item");
        q.setKeyFields(c.keys);
        q.setDeleteTableName(c.table);
        const int before = int(messages_.messages().size());
        EXPECT_EQ(q.BuildDeleteSql(), c.expected);
        EXPECT_EQ(int(messages_.messages().size()) - before, c.expected.isEmpty() ? 1 : 0);
    }
}

TEST_P(WkQueryTest, AKeyThatIsNoColumnNamesTheTableAsTheDefinitionSpellsIt) {
    // The catalogue holds the table as "item".
    TWkADOQuery q;
    query(q, "select * from item");
    q.setKeyFields("nosuch");
    q.setDeleteTableName("Item");
    EXPECT_EQ(q.BuildDeleteSql(), "");
    // The message names the table as given, not as the catalogue spells it.
    EXPECT_EQ(messages_.texts().value(0),
              "Delete Error:nosuch is not a column of table Item......");
    q.open();
    try {
        // Deleting without a usable key throws rather than deleting.
        q.DeleteStoredRow();
        ADD_FAILURE() << "deleted without a key";
    } catch (const kelu::data::DataError& e) {
        EXPECT_EQ(e.message(),
                  QStringLiteral("無法刪除資料行:nosuch 不是資料表 Item 的欄位,請檢查畫面定義。"));
    }
}

TEST_P(WkQueryTest, DeleteByKeyFieldsBindsTheStoredKey) {
    TWkADOQuery q;
    query(q, "select item_code, item_name from item order by item_code");
    q.setKeyFields("item_code,");
    q.setDeleteTableName("item");
    q.open();
    ASSERT_TRUE(q.locate("item_code", "O'Brien"));
    // The quoted key is bound as a parameter, so its apostrophe needs no escaping.
    EXPECT_EQ(q.DeleteByKeyFields(), TWkADOQuery::DeleteOutcome::Deleted);
    EXPECT_EQ(db().scalar("select count(*) from item").toInt(), 2);

    // A key changed on screen but not saved still deletes the stored row.
    q.RequeryAndRenumber();
    ASSERT_TRUE(q.locate("item_code", "A01"));
    q.edit();
    // The key is edited to A02 and posted but not saved; the delete still removes the stored A01
    // row.
    q.fieldByName("item_code")->setValue("A02");
    q.post();
    EXPECT_EQ(q.DeleteByKeyFields(), TWkADOQuery::DeleteOutcome::Deleted);
    EXPECT_EQ(db().scalar("select item_code from item").toString(), "A02");
}

TEST_P(WkQueryTest, DeleteByKeyFieldsMatchesTheKeyExactlyAndSaysWhenNothingWent) {
    db().execute("insert into item (item_code, item_name) values ('K1', 'plain')");
    db().execute("insert into item (item_code, item_name) values ('K1 ', 'blank')");
    db().execute("insert into item (item_code, item_name) values (' K1', 'leading')");
    struct Case {
        const char* key;
        const char* gone;
    } cases[] = {{"K1 ", "blank"}, {" K1", "leading"}, {"K1", "plain"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.gone);
        TWkADOQuery q;
        query(q, "select item_code, item_name from item where item_name = :n");
        q.setParamValue("n", c.gone);
        q.setKeyFields("item_code");
        q.setDeleteTableName("item");
        q.open();
        const int before = db().scalar("select count(*) from item").toInt();
        EXPECT_EQ(q.DeleteByKeyFields(), TWkADOQuery::DeleteOutcome::Deleted);
        EXPECT_EQ(db().scalar("select count(*) from item").toInt(), before - 1);
        EXPECT_EQ(
            db().scalar("select count(*) from item where item_name = :n", {Param("n", c.gone)})
                .toInt(),
            0);
    }
    // Another user deleted the row first: nothing is deleted, and it is said.
    TWkADOQuery q;
    query(q, "select item_code, item_name from item where item_code = 'A01'");
    q.setKeyFields("item_code");
    q.setDeleteTableName("item");
    q.open();
    // A second connection removes the row first, so the delete finds nothing.
    database().openSecond()->execute("delete from item where item_code = 'A01'");
    const int before = int(messages_.messages().size());
    EXPECT_EQ(q.DeleteByKeyFields(), TWkADOQuery::DeleteOutcome::NotFound);
    EXPECT_EQ(int(messages_.messages().size()), before + 1);
    // With false the NotFound outcome comes back without a message.
    EXPECT_EQ(q.DeleteByKeyFields(false), TWkADOQuery::DeleteOutcome::NotFound);
    EXPECT_EQ(int(messages_.messages().size()), before + 1);
}

TEST_P(WkQueryTest, DeleteOfAPendingRecordNeverTouchesAStoredRow) {
    TWkADOQuery q;
    query(q, "select item_code, item_name from item order by item_code");
    q.setKeyFields("item_code");
    q.setDeleteTableName("item");
    q.open();
    q.append();
    q.fieldByName("item_code")->setValue("A01");
    q.post();
    ASSERT_EQ(q.recordCount(), 4);
    // The appended record was never stored, so it is only dropped from the dataset, even though
    // its key matches the stored A01.
    EXPECT_EQ(q.DeleteByKeyFields(), TWkADOQuery::DeleteOutcome::PendingRemoved);
    EXPECT_EQ(q.recordCount(), 3);
    EXPECT_EQ(q.pendingCount(), 0);
    q.append();
    q.fieldByName("item_code")->setValue("A02");
    // A record still being appended is removed the same way, and the table keeps its three rows.
    EXPECT_EQ(q.DeleteByKeyFields(), TWkADOQuery::DeleteOutcome::PendingRemoved);
    EXPECT_EQ(db().scalar("select count(*) from item").toInt(), 3);
}

TEST_P(WkQueryTest, SplittersCutAtWholeKeywords) {
    struct Case {
        QString sql, select, where, group, order;
    } cases[] = {
        {"select fromdate, wherever from Orders where fromdate > '2024' order by wherever",
         "select fromdate, wherever from Orders  ", " where fromdate > '2024'  ", "",
         " order by wherever "},
        {"SELECT a, count(*) FROM Grouping Where a <> 'order' GROUP BY a ORDER BY a",
         "SELECT a, count(*) FROM Grouping  ", " Where a <> 'order'  ", " GROUP BY a ",
         " ORDER BY a "},
        {"select a from t", "select a from t ", "", "", ""},
        {"select a from t group by a", "select a from t  ", "", " group by a ", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql.toStdString());
        TWkADOQuery q;
        q.setCommandText(c.sql);
        EXPECT_EQ(q.GetSelectPart(), c.select);
        EXPECT_EQ(q.GetWherePart(), c.where);
        EXPECT_EQ(q.GetGroupPart(), c.group);
        EXPECT_EQ(q.GetOrderPart(), c.order);
    }
    // GetSelectList returns the text between select and from, and an empty string when there is no
    // from.
    EXPECT_EQ(TWkADOQuery::GetSelectList("select fromdate, a from t"), " fromdate, a ");
    EXPECT_EQ(TWkADOQuery::GetFromClause("select fromdate, a from t where x=1"),
              "from t where x=1");
    EXPECT_EQ(TWkADOQuery::GetSelectList("select 1"), "");
}

KELU_INSTANTIATE_ENGINES(WkQueryTest);

} // namespace
