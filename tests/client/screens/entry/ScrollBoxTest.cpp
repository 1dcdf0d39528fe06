/*
 * Tests how TWkscrollbox builds a data-entry form over a dataset. It covers the default grid laid
 * out from the visible fields, layouts loaded from the SysCustForm table or a cache file and saved
 * back, read-only colouring, and lookups. Lookups are bound by strings of the form "field=select
 * ... into target=column,...", and run either on typed text or on a row picked in a browser. The
 * fixture places the box, named dbgm with form name dtest, on a 760x400 host and links box, source
 * and query before each test. Each test opens a query, optionally sets lookup SQLs, and then calls
 * setActive(true), which builds controls named by a prefix such as Lb, de, dm, cb or btn plus the
 * field name.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/screens/controls/TWkLabel.h"
#include "client/screens/controls/TWkbitBtn.h"
#include "client/screens/controls/TWkdbcheckBox.h"
#include "client/screens/controls/TWkdbedit.h"
#include "client/screens/controls/TWkdbmemo.h"
#include "client/screens/entry/LayoutCache.h"
#include "client/screens/entry/TWkscrollbox.h"
#include "platform/data/DataError.h"
#include "platform/data/DataSource.h"
#include "platform/data/Field.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QDateTime>
#include <QFile>
#include <QFontMetrics>
#include <QTest>

using namespace kelu::client;
using kelu::data::DataError;
using kelu::data::DataSet;
using kelu::data::DataSource;
using kelu::test::Engine;

namespace {

class ScrollBoxTest : public kelu::test::ScreenTest {
protected:
    void SetUp() override {
        ScreenTest::SetUp();
        // When the base setup skipped or failed, the box is not built, so no test runs on a broken
        // fixture.
        if (IsSkipped() || HasFatalFailure()) return;
        host.resize(760, 400);
        // The box is parented to host, so host deletes it and the test never does.
        box = new TWkscrollbox(&host);
        box->setObjectName("dbgm");
        box->setGeometry(0, 0, 760, 400);
        box->setFormname("dtest");
        box->setConnect(&db());
        box->setDatasource(&source);
        query.setConnection(&db());
        source.setDataSet(&query);
    }
    // The default columns mix text, numeric and date-time fields; createdate is the one that gets
    // a date button.
    void openItems(const QString& columns = "item_code,item_name,model,unit,price,cost,safeqty,"
                                            "remark,createdate") {
        query.setCommandText("select " + columns + " from item order by item_code");
        query.open();
    }
    // Names are listed in the order controls() returns them, so comparing lists also checks
    // creation order.
    QStringList names() const {
        QStringList out;
        for (QWidget* w : box->controls())
            out << w->objectName();
        return out;
    }
    // Inserts one layout row for form dtest with a fixed 120x22 size and fixed colours; the parent
    // defaults to the box's own name, dbgm.
    void addRow(const QString& control, const QString& cls, const QString& field, int left, int top,
                const QString& parent = "dbgm") {
        db().execute(
            "insert into SysCustForm (formname,parentname,controlname,classname,"
            "ctleft,cttop,ctwidth,ctheight,color,fontcolor,fieldname) values "
            "('dtest',:p,:c,:k,:l,:t,120,22,'-2147483624','0',:f)",
            {{"p", parent}, {"c", control}, {"k", cls}, {"l", left}, {"t", top}, {"f", field}});
    }

    QWidget host;
    TWkscrollbox* box = nullptr;
    TWkADOQuery query;
    DataSource source;
};

TEST_P(ScrollBoxTest, DefaultLayoutFillsRowsOfColsLeavingNoGapForHiddenFields) {
    openItems();
    // A hidden field gets no label or edit and takes no grid slot, so unit moves up to model's
    // place.
    query.fieldByName("model")->setVisible(false);
    // A null lookup list is accepted and then replaced by a real one.
    box->SetLookupSqls(nullptr);
    QStringList lookups{"unit=select distinct unit from item into unit=unit"};
    box->SetLookupSqls(&lookups);
    box->setActive(true);

    // Each row is the font height plus 10 pixels tall.
    const int h = QFontMetrics(box->surface()->font()).height();
    const QStringList visible{"item_code", "item_name", "unit",   "price",
                              "cost",      "safeqty",   "remark", "createdate"};
    // Columns 229 apart, or further when a date-time box needs the room.
    ASSERT_TRUE(box->findControl("Lbitem_name"));
    // The second label sits one column pitch right of the first, which is at x 5, so subtracting 5
    // gives the pitch.
    const int pitch = box->findControl("Lbitem_name")->x() - 5;
    EXPECT_GE(pitch, 229);
    for (int i = 0; i < visible.size(); ++i) {
        const QWidget* label = box->findControl("Lb" + visible[i]);
        ASSERT_TRUE(label) << visible[i].toStdString();
        // Three columns per row: for example cost, at i = 4, lands in column 1 of row 1, at (pitch
        // + 5, h + 15).
        EXPECT_EQ(label->pos(), QPoint((i % 3) * pitch + 5, (i / 3) * (h + 10) + 5))
            << visible[i].toStdString();
        const QWidget* edit = box->findControl("de" + visible[i]);
        ASSERT_TRUE(edit);
        // Each edit sits 86 pixels right of its label on the same line.
        EXPECT_EQ(edit->pos(), label->pos() + QPoint(86, 0));
    }
    EXPECT_EQ(box->findControl("Lbmodel"), nullptr);
    // findControl matches names without regard to case.
    EXPECT_EQ(box->findControl("LBITEM_CODE"), box->findControl("Lbitem_code"));

    // A date-time field gets the date button, a field with a lookup text "...".
    auto* date = qobject_cast<TWkbitBtn*>(box->findControl("btncreatedate"));
    auto* lookup = qobject_cast<TWkbitBtn*>(box->findControl("btnunit"));
    ASSERT_TRUE(date && lookup);
    EXPECT_EQ(date->text(), "23");
    EXPECT_EQ(lookup->text(), "...");
    // The date-time box shows its whole value, and its button stays in its column.
    const QWidget* dateBox = box->findControl("decreatedate");
    // The value is formatted the way the field shows it, so the box must be wider than that text.
    const QString longest = kelu::data::Field::formatValue(
        kelu::data::FieldType::DateTime, QDateTime(QDate(2000, 12, 28), QTime(23, 59, 59)));
    EXPECT_GT(dateBox->width(), QFontMetrics(dateBox->font()).horizontalAdvance(longest));
    EXPECT_LE(date->geometry().right(), box->findControl("Lbcreatedate")->x() + pitch);
    // A lookup edit is 122 wide, and its button starts at label x + 87 + 122, directly after the
    // edit.
    EXPECT_EQ(box->findControl("deunit")->width(), 122);
    EXPECT_EQ(lookup->x(), box->findControl("Lbunit")->x() + 87 + 122);
    // A field that is neither date-time nor looked up gets no button.
    EXPECT_EQ(box->findControl("btnprice"), nullptr);
}

TEST_P(ScrollBoxTest, ReadOnlyMarksColourTheControlsAndLeaveTheFieldsWritable) {
    // These Sysfont rows mark two fields read-only for form ftest and table q_t; the query picks
    // them up through setFontName and setTableName.
    db().execute("insert into Sysfont (formname,tablename,fieldname,fieldcaption,readonly) values "
                 "('ftest','q_t','SaveAfPrint','列印','Y'),('ftest','q_t','item_code','編號','Y')");
    query.setFontName("ftest");
    query.setTableName("q_t");
    query.setCommandText(
        "select i.item_code,i.item_name,p.SaveAfPrint from item i, SysFormProperty p");
    query.open();
    box->setActive(true);
    auto* check = qobject_cast<TWkdbcheckBox*>(box->findControl("cbSaveAfPrint"));
    auto* code = qobject_cast<TWkdbedit*>(box->findControl("deitem_code"));
    ASSERT_TRUE(check && code);
    // Read-only controls get the money-green colour and a read-only flag, while the dataset field
    // stays writable; the other edits get the info-background colour.
    EXPECT_EQ(check->color(), kColorMoneyGreen);
    EXPECT_TRUE(check->readOnly());
    EXPECT_EQ(code->color(), kColorMoneyGreen);
    EXPECT_TRUE(code->isReadOnly());
    EXPECT_FALSE(query.fieldByName("item_code")->readOnly());
    EXPECT_EQ(qobject_cast<TWkdbedit*>(box->findControl("deitem_name"))->color(), kColorInfoBk);
}

TEST_P(ScrollBoxTest, LayoutComesFromTheCacheFileElseTheTableElseTheDefault) {
    openItems();
    // With no rows for dtest, loading from the table returns false and builds nothing, even though
    // the query is open.
    EXPECT_FALSE(box->LoadLayout(TWkscrollbox::FromTable));
    EXPECT_TRUE(box->controls().isEmpty());

    addRow("lbname", "TWkLabel", "item_name", 10, 10);
    addRow("dename", "TWkdbedit", "item_name", 100, 10);
    // A row with an unknown class is skipped, and so is a row whose parent is another panel.
    addRow("odd", "TSomethingElse", "item_name", 10, 40);
    addRow("deother", "TWkdbedit", "item_code", 10, 40, "otherpanel");
    ASSERT_TRUE(box->LoadLayout(TWkscrollbox::FromTable));
    EXPECT_EQ(names(), (QStringList{"lbname", "dename"}));
    // A label loaded from the table shows its field name as text.
    EXPECT_EQ(qobject_cast<QLabel*>(box->findControl("lbname"))->text(), "item_name");
    EXPECT_EQ(box->findControl("dename")->geometry(), QRect(100, 10, 120, 22));
    EXPECT_EQ(qobject_cast<TWkdbedit*>(box->findControl("dename"))->color(), kColorInfoBk);

    // The file holds every row of the form name, of every panel.
    box->setFileneme(LayoutCacheFilePath("dtest"));
    box->ExportToFile();
    // Clearing the table shows that the next load reads only the file.
    db().execute("delete from SysCustForm");
    ASSERT_TRUE(box->LoadLayoutFromFile(LayoutCacheFilePath("dtest")));
    EXPECT_EQ(names(), (QStringList{"lbname", "dename", "deother"}));

    // A stored edit bound to a missing field fails; the earlier rows stay.
    addRow("dea", "TWkdbedit", "item_code", 10, 10);
    addRow("deb", "TWkdbedit", "no_such_field", 10, 40);
    // A missing field throws DataError, but controls built from earlier rows remain.
    EXPECT_THROW(box->LoadLayout(TWkscrollbox::FromTable), DataError);
    EXPECT_TRUE(box->findControl("dea"));
}

TEST_P(ScrollBoxTest, SavedLayoutRoundTripsThroughTableAndFile) {
    openItems("item_code,item_name,remark");
    box->setActive(true);
    // The default-built names are captured to compare after each reload.
    const QStringList built = names();
    box->findControl("deremark")->setGeometry(300, 80, 200, 24);
    qobject_cast<TWkdbedit*>(box->findControl("deitem_name"))->setPasswordChar('*');
    box->setFileneme(LayoutCacheFilePath("dtest"));
    // Saving in design mode writes both the table and the cache file, then leaves design mode.
    box->SetDesigning(true);
    box->SaveLayout();
    EXPECT_FALSE(box->IsDesigning());
    // The table holds one row per control.
    EXPECT_EQ(scalar("select count(*) from SysCustForm where formname='dtest'"),
              QString::number(built.size()));
    ASSERT_TRUE(QFile::exists(programDir() + "/SysForm/dtest"));

    // A second box over the same source shows that loading alone reproduces the layout.
    QWidget other;
    TWkscrollbox again(&other);
    again.setObjectName("dbgm");
    again.setFormname("dtest");
    again.setConnect(&db());
    again.setDatasource(&source);
    // Both load paths must restore the same order, geometry and password character; deremark,
    // which had none, stays without one.
    for (bool fromFile : {true, false}) {
        ASSERT_TRUE(fromFile ? again.LoadLayoutFromFile(LayoutCacheFilePath("dtest"))
                             : again.LoadLayout(TWkscrollbox::FromTable));
        QStringList loaded;
        for (QWidget* w : again.controls())
            loaded << w->objectName();
        EXPECT_EQ(loaded, built);
        EXPECT_EQ(again.findControl("deremark")->geometry(), QRect(300, 80, 200, 24));
        EXPECT_EQ(qobject_cast<TWkdbedit*>(again.findControl("deitem_name"))->passwordChar(), '*');
        EXPECT_TRUE(
            qobject_cast<TWkdbedit*>(again.findControl("deremark"))->passwordChar().isNull());
    }
}

TEST_P(ScrollBoxTest, AFailedSaveLeavesTheOldRowsAndTheCacheStaysInItsFolder) {
    openItems("item_code,item_name");
    // This row is what a failed save must leave in place.
    addRow("lbold", "TWkLabel", "item_name", 10, 10);
    box->setActive(true);
    // Two names alike but for case collide in the stored key.
    for (const char* name : {"LbClash", "lbclash"}) {
        // Labels created on the surface count as controls when saving, so their clashing names
        // reach the table.
        auto* l = new TWkLabel(box->surface());
        l->setObjectName(name);
    }
    box->SetDesigning(true);
    // The save throws, its transaction rolls back, and only the earlier row remains.
    EXPECT_THROW(box->SaveToTable(), DataError);
    EXPECT_EQ(scalar("select controlname from SysCustForm where formname='dtest'"), "lbold");
    EXPECT_FALSE(db().inTransaction());

    // A form name containing .. or a slash yields an empty cache path.
    EXPECT_TRUE(LayoutCacheFilePath("../evil").isEmpty());
    EXPECT_TRUE(LayoutCacheFilePath("a/b").isEmpty());
    // Setting the file name directly skips LayoutCacheFilePath, yet export still refuses a path
    // outside SysForm and writes nothing.
    box->setFileneme(programDir() + "/SysForm/../evil");
    EXPECT_THROW(box->ExportToFile(), DataError);
    EXPECT_FALSE(QFile::exists(programDir() + "/evil"));
}

TEST_P(ScrollBoxTest, TypedLookupBindsTheTextAndCopiesThePairs) {
    openItems("item_code,item_name,model,unit");
    // The first lookup copies two columns into two fields; the trailing comma after the last pair
    // is accepted.
    QStringList lookups{
        "item_code=select item_code,item_name,model from item order by item_code into "
        "item_name=item_name,model=model,",
        "unit=select distinct unit from item into unit=unit"};
    box->SetLookupSqls(&lookups);
    box->setActive(true);
    host.show();
    auto* code = qobject_cast<TWkdbedit*>(box->findControl("deitem_code"));
    ASSERT_TRUE(code);
    // The query must be in edit state for the looked-up values to be written.
    query.edit();
    code->setText("F2002");
    // The lookup runs with the edit's text as the key and copies each mapped column of the found
    // row.
    box->TypedValueLookup(code);
    EXPECT_EQ(query.fieldByName("item_name")->asString(), "LED夾燈");
    EXPECT_EQ(query.fieldByName("model")->asString(), "5W 夾式");

    // A quote is part of the value, never of the statement.
    code->setText("x' or '1'='1");
    // No row matches the quoted text, so the error message is shown and the fields keep their
    // earlier values.
    box->TypedValueLookup(code);
    EXPECT_EQ(messages_->texts(), QStringList{"數據輸入錯誤,查找數據失敗......"});
    EXPECT_EQ(query.fieldByName("item_name")->asString(), "LED夾燈");
}

TEST_P(ScrollBoxTest, TypedLookupRestrictsEverySideOfTheStatementsOwnOr) {
    openItems("item_code,item_name,model,unit");
    // The statement has its own or; the key condition must bind to both sides.
    QStringList lookups{
        "item_code=select item_code,item_name from item where itemtype='F' or itemtype='S' "
        "order by item_code into item_name=item_name,"};
    box->SetLookupSqls(&lookups);
    box->setActive(true);
    host.show();
    auto* code = qobject_cast<TWkdbedit*>(box->findControl("deitem_code"));
    ASSERT_TRUE(code);
    query.edit();
    const QString name = query.fieldByName("item_name")->asString();
    // A raw material is of neither kind.
    code->setText("R0001");
    // Had the key been appended as "or itemtype='S' and item_code=..." without grouping, every F
    // item would match; grouped, R0001 finds nothing.
    box->TypedValueLookup(code);
    EXPECT_EQ(messages_->texts(), QStringList{"數據輸入錯誤,查找數據失敗......"});
    EXPECT_EQ(query.fieldByName("item_name")->asString(), name);
    code->setText("S1005");
    box->TypedValueLookup(code);
    EXPECT_EQ(query.fieldByName("item_name")->asString(), QStringLiteral("底座組件"));
    // The S item is found without a second error message.
    EXPECT_EQ(messages_->texts().size(), 1);
}

TEST_P(ScrollBoxTest, ButtonLookupCopiesThePickedRow) {
    openItems("item_code,item_name,unit");
    QStringList lookups{"unit=select distinct unit from item order by unit into unit=unit"};
    box->SetLookupSqls(&lookups);
    box->setActive(true);
    host.show();
    messages_->expectDialog([](QDialog& d) {
        auto& browser = dynamic_cast<TF_sql&>(d);
        EXPECT_TRUE(browser.q_tmp->locate("unit", QString("組")));
        return QDialog::Accepted;
    });
    // The button opens a browser over the lookup SQL; the accepted row's unit is copied, and the
    // dataset moves from browse to Edit.
    qobject_cast<TWkbitBtn*>(box->findControl("btnunit"))->click();
    EXPECT_EQ(query.fieldByName("unit")->asString(), "組");
    EXPECT_EQ(query.state(), kelu::data::DataSetState::Edit);

    // F9 in an edit clicks its "btn" companion; in one without, nothing happens.
    messages_->expectDialogResult(QDialog::Rejected);
    auto* unit = box->findControl("deunit");
    QTest::keyClick(unit, Qt::Key_F9);
    QTest::keyClick(box->findControl("deitem_name"), Qt::Key_F9);
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ScrollBoxTest, EnterMovesToTheNextControlAfterALookupOnlyToAnEdit) {
    // The cross join adds a boolean column, which the box shows as a check box.
    query.setCommandText("select i.item_code,p.SaveAfPrint,i.model from item i, SysFormProperty p");
    query.open();
    QStringList lookups{"model=select distinct model from item into model=model"};
    box->SetLookupSqls(&lookups);
    box->setActive(true);
    host.show();
    box->setEnabled(true);
    QWidget* code = box->findControl("deitem_code");
    QWidget* check = box->findControl("cbSaveAfPrint");
    QWidget* form = box->findControl("demodel");
    code->setFocus();
    // Return in an edit without a lookup just moves focus to the next control, the check box.
    QTest::keyClick(code, Qt::Key_Return);
    EXPECT_EQ(host.focusWidget(), check);
    query.edit();
    qobject_cast<TWkdbedit*>(form)->setText("5W 夾式");
    form->setFocus();
    // Return in an edit with a lookup first looks the text up, then moves focus on.
    QTest::keyClick(form, Qt::Key_Return);
    EXPECT_EQ(query.fieldByName("model")->asString(), "5W 夾式");
    EXPECT_EQ(host.focusWidget(), code); // the next one after the last is the first
}

TEST_P(ScrollBoxTest, TextColumnsAreOneLineFieldsWithTheirLookupsAndKeys) {
    // Written as most sites write their tables: text for every string.
    const bool pg = engine() == Engine::PostgreSQL;
    // PostgreSQL gets a memo domain over text so the same create statements run on every engine.
    if (pg) db().execute("create domain memo as text");
    const QString text = pg ? "text" : "TEXT";
    db().execute("create table cust (code " + text + " primary key, name " + text + ", city " +
                 text + ", note memo)");
    db().execute("create table ord (ord_no " + text + " primary key, cust " + text + ", cname " +
                 text + ", city " + text + ", note memo)");
    db().execute("insert into cust values ('C01','Alpha','Taipei','first note'),"
                 "('C02','Beta','Tainan','second note')");
    query.setCommandText("select ord_no,cust,cname,city,note from ord");
    query.open();
    QStringList lookups{"cust=select code,name,city from cust into cname=name,city=city",
                        "note=select note from cust order by note into note=note"};
    box->SetLookupSqls(&lookups);
    box->setActive(true);
    host.show();
    // Plain text columns become one-line edits despite their type; only the column declared memo
    // gets a memo control.
    for (const char* name : {"deord_no", "decust", "decname", "decity"})
        EXPECT_TRUE(qobject_cast<TWkdbedit*>(box->findControl(name))) << name;
    auto* note = qobject_cast<TWkdbmemo*>(box->findControl("dmnote"));
    ASSERT_TRUE(note) << "declared long text keeps its memo";
    ASSERT_TRUE(box->findControl("btnnote"));

    // In append state, Tab moves focus from the order number to the customer edit.
    query.append();
    QWidget* number = box->findControl("deord_no");
    number->setFocus();
    QTest::keyClicks(number, "O1");
    QTest::keyClick(number, Qt::Key_Tab);
    QWidget* cust = box->findControl("decust");
    EXPECT_EQ(host.focusWidget(), cust);
    QTest::keyClicks(cust, "C02");
    QTest::keyClick(cust, Qt::Key_Return); // finds the code and fills the other fields
    EXPECT_EQ(query.fieldByName("cname")->asString(), "Beta");
    EXPECT_EQ(query.fieldByName("city")->asString(), "Tainan");
    // After the lookup, focus moves to the control after the customer edit.
    EXPECT_EQ(host.focusWidget(), box->findControl("decname"));

    // Enter in the memo of a field with a lookup looks the text up; no line
    // break or tab goes into the value.
    note->setFocus();
    QTest::keyClicks(note, "first note");
    // Return in the memo runs the lookup instead of inserting a line break.
    QTest::keyClick(note, Qt::Key_Return);
    EXPECT_EQ(query.fieldByName("note")->asString(), "first note");
    note->setFocus();
    QTest::keyClick(note, Qt::Key_Tab);
    EXPECT_EQ(query.fieldByName("note")->asString(), "first note");
    EXPECT_NE(host.focusWidget(), note);
    // "..." picks the note from the browser.
    messages_->expectDialog([](QDialog& d) {
        auto& browser = dynamic_cast<TF_sql&>(d);
        EXPECT_TRUE(browser.q_tmp->locate("note", QString("second note")));
        return QDialog::Accepted;
    });
    qobject_cast<TWkbitBtn*>(box->findControl("btnnote"))->click();
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_EQ(query.fieldByName("note")->asString(), "second note");

    // Posting and updating write the record; one concatenated scalar checks every column at once.
    query.post();
    query.updateBatch();
    EXPECT_EQ(scalar("select ord_no || '|' || cust || '|' || cname || '|' || city || '|' || note "
                     "from ord"),
              "O1|C02|Beta|Tainan|second note");
}

KELU_INSTANTIATE_ENGINES(ScrollBoxTest);

} // namespace
