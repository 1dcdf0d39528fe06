/*
 * Tests the data grid TWkdbgrid against a live database: the fixture creates item and line tables,
 * opens a keyed query over line and binds it through a DataSource to the grid. Each test then
 * drives the grid by keys, clicks, menu actions or lookup calls, and checks the dataset and the
 * database. A scripted message service answers each expected dialog or question and records every
 * message shown. TearDown fails the test if anything arrived that no script expected. The same
 * fixture runs per engine, while the LookupInto test checks the statement parser alone.
 */
#include "client/foundation/dataset/LookupInto.h"
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/GridRoutines.h"
#include "client/foundation/grid/TF_date.h"
#include "client/foundation/grid/TF_loca.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "platform/data/DataSetModel.h"
#include "platform/data/DataSource.h"
#include "platform/gui/Application.h"
#include "platform/gui/Colors.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TestApplication.h"
#include "tests/support/TestDatabase.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QGuiApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <functional>
#include <gtest/gtest.h>

using namespace kelu::client;
using kelu::ScriptedMessageService;
using kelu::data::DataSource;
using kelu::data::Param;

namespace {

class GridTest : public kelu::test::EngineTest {
protected:
    // EngineTest::SetUp can skip the test or fail; returning early keeps db() from being used
    // without a database.
    void SetUp() override {
        EngineTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Points the config directory at this test's temporary directory, so whatever the grid
        // keeps there stays out of other tests; TearDown unsets it.
        qputenv("KELU_CONFIG_DIR", config_.path().toUtf8());
        db().execute("create table item (item_code varchar(20) not null primary key, "
                     "item_name varchar(40), price integer)");
        db().execute("create table line (id integer not null primary key, lineno integer, "
                     "item_code varchar(20), item_name varchar(40), due date)");
        // The codes are deliberately out of order (C03, A01, B02), so sorting tests see a change.
        // B02's name holds a quote for the lookup tests.
        const char* items[][3] = {
            {"C03", "Washer", "7"}, {"A01", "Bolt", "5"}, {"B02", "O'Nut", "9"}};
        for (const auto& it : items)
            db().execute(
                "insert into item values (:c, :n, :p)",
                {Param("c", it[0]), Param("n", it[1]), Param("p", QString(it[2]).toInt())});
        for (int i = 1; i <= 3; ++i)
            db().execute("insert into line values (:i, :i, :c, null, null)",
                         {Param("i", i), Param("c", items[i - 1][0])});
        // The object name "q_d" is the table name the Sysfont rows in the read-only test refer to.
        lines_.setObjectName("q_d");
        lines_.setConnection(&db());
        lines_.setCommandText("select id, lineno, item_code, item_name, due from line order by id");
        // The delete and lookup tests expect lineno to come out as 1..n again after rows are
        // removed or added.
        lines_.setMaxField("lineno");
        lines_.setKeyFields("id");
        lines_.setDeleteTableName("line");
        source_.setDataSet(&lines_);
        grid_.setDataSource(&source_);
        // The dataset is opened only after the grid has its source, so the grid sees the open as
        // it happens.
        lines_.open();
    }
    void TearDown() override {
        // Any dialog, question or message that no script took is listed here and fails the test.
        EXPECT_TRUE(messages_.unexpected().isEmpty())
            << messages_.unexpected().join('|').toStdString();
        qunsetenv("KELU_CONFIG_DIR");
    }
    // Making a cell current moves the dataset to that row, which the tests rely on to choose a
    // record.
    void selectCell(int row, const QString& field) {
        grid_.setCurrentIndex(grid_.model()->index(row, grid_.FindColumn(field)));
    }
    // Picks the first rows of the lookup browser and accepts them.
    static int pickRows(TF_sql& browser, int rows) {
        // Rows are added to the selection without clearing it, and Accepted is returned so a
        // dialog script can hand it back as the browser's result.
        auto* sel = browser.dbgrid1->selectionModel();
        for (int r = 0; r < rows; ++r)
            sel->select(browser.dbgrid1->model()->index(r, 0),
                        QItemSelectionModel::Select | QItemSelectionModel::Rows);
        return QDialog::Accepted;
    }
    // Walks every record from first to eof, so it leaves the dataset at eof and, when the dataset
    // is filtered, reads only the records that pass.
    QStringList column(const char* field) {
        QStringList out;
        for (lines_.first(); !lines_.eof(); lines_.next())
            out << lines_.fieldByName(field)->asString();
        return out;
    }

    // Widgets below need the application first.
    bool appReady_ = (kelu::test::application(), true);
    QTemporaryDir config_;
    // Records each message shown and answers queued dialogs and questions in the order they were
    // scripted.
    ScriptedMessageService messages_;
    TWkADOQuery lines_;
    DataSource source_;
    // Members are destroyed in reverse order, so the grid goes before its DataSource and the query
    // it shows.
    TWkdbgrid grid_;
};

TEST_P(GridTest, ColumnsAreWideEnoughForTheirValuesAndCaptions) {
    const QFontMetrics cells(grid_.font());
    // The dates only reach the grid after the requery, and the due column must then be wider than
    // the shown date text.
    db().execute("update line set due=:d", {Param("d", QDate(2024, 12, 28))});
    lines_.requery();
    const int due = grid_.FindColumn("due");
    EXPECT_GT(grid_.columnWidth(due),
              cells.horizontalAdvance(lines_.fieldByName("due")->displayText()));
    const int name = grid_.FindColumn("item_name");
    // item_name is varchar(40), so its column must fit 40 of the digit 0, whatever its values are.
    EXPECT_GE(grid_.columnWidth(name), cells.horizontalAdvance(QString(40, '0')));
}

TEST_P(GridTest, TitleClicksSortAscendingThenDescendingAndKeepTheRecord) {
    selectCell(1, "item_code"); // line 2
    const QVariant id = lines_.fieldByName("id")->value();
    // The upper-case name checks that FindColumn does not depend on case.
    const int codeColumn = grid_.FindColumn("ITEM_CODE");
    const int nameColumn = grid_.FindColumn("item_name");
    struct Step {
        int column;
        const char* sort;
    } steps[] = {{codeColumn, "item_code ASC"},
                 {codeColumn, "item_code DESC"},
                 {codeColumn, "item_code ASC"},
                 {codeColumn, "item_code DESC"},
                 {nameColumn, "item_name ASC"}};
    // Clicks on the same title alternate ASC and DESC; a click on another title starts that column
    // at ASC.
    for (const auto& s : steps) {
        emit grid_.horizontalHeader()->sectionClicked(s.column);
        EXPECT_EQ(lines_.sort(), s.sort);
        EXPECT_EQ(lines_.fieldByName("id")->value(), id);
    }
}

TEST_P(GridTest, LocatorFindsWithoutRegardToCaseAndStaysOpenOtherwise) {
    // The first search for zz9 finds nothing and leaves the dialog open, and with the sort box
    // still checked it sorts by item_code. The second, unsorted search for lower-case b02 finds
    // B02 and closes the dialog.
    messages_.expectDialog([&](QDialog& d) {
        auto& loca = static_cast<TF_loca&>(d);
        EXPECT_EQ(loca.Label4->text(), "3");
        loca.cbname->setCurrentIndex(2); // item_code
        loca.cbvalue->setCurrentText("zz9");
        loca.Button1->click();
        EXPECT_TRUE(loca.isVisible()) << "nothing found: still open";
        loca.ckbSort->setChecked(false);
        loca.cbvalue->setCurrentText("b02");
        loca.Button1->click();
        EXPECT_FALSE(loca.isVisible());
        return QDialog::Rejected;
    });
    // The first action of the grid's own menu opens the locator; the second opens the filter
    // builder.
    grid_.sys()->actions().at(0)->trigger();
    EXPECT_EQ(lines_.fieldByName("item_code")->asString(), "B02");
    EXPECT_EQ(lines_.sort(), "item_code ASC") << "the first search sorted";
    // The last message must be the locator's success text, and no scripted dialog may be left
    // unused.
    EXPECT_EQ(messages_.texts().last(), QStringLiteral("已經成功的定位到你要的記錄......"));
    EXPECT_EQ(messages_.pending(), 0);
}

TEST_P(GridTest, FilterItemOpensTheBuilderOnTheGridsDataSet) {
    messages_.expectDialog([&](QDialog& d) {
        EXPECT_EQ(d.objectName(), "F_fielter");
        return QDialog::Rejected;
    });
    grid_.sys()->actions().at(1)->trigger();
    EXPECT_EQ(messages_.pending(), 0);
}

TEST_P(GridTest, ShiftDelDeletesByKeyAfterYesAndRenumbers) {
    selectCell(0, "item_code");
    // With CustDeleteRecord off, Shift+Del shows nothing, so no question is scripted.
    QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_TRUE(messages_.messages().isEmpty()) << "CustDeleteRecord is off";

    grid_.SetCustDeleteRecord(true);
    // Answering No leaves all three lines stored.
    messages_.expectQuestion(false);
    QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(db().scalar("select count(*) from line").toInt(), 3);

    // No question is scripted here, so Ctrl+Del asking anything would fail TearDown.
    QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(db().scalar("select count(*) from line").toInt(), 3) << "Ctrl+Del never deletes";

    messages_.expectQuestion(true);
    QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(db().scalar("select count(*) from line").toInt(), 2);
    EXPECT_EQ(column("lineno"), QStringList({"1", "2"}));
    EXPECT_EQ(db().scalar("select lineno from line where id=3").toInt(), 2);
    EXPECT_FALSE(lines_.controlsDisabled());
}

TEST_P(GridTest, ShiftDelOnAPendingRecordLeavesTheStoredRowWithItsKey) {
    grid_.SetCustDeleteRecord(true);
    // The appended row is posted only to the pending batch; it reuses id 1, the key of a stored
    // row.
    lines_.append();
    lines_.fieldByName("id")->setValue(1); // the key of a stored row
    lines_.post();
    messages_.expectQuestion(true);
    // Deleting the pending row must drop only that row: three rows stay in the database and in the
    // dataset, and nothing stays pending.
    QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(db().scalar("select count(*) from line").toInt(), 3);
    EXPECT_EQ(lines_.recordCount(), 3);
    EXPECT_EQ(lines_.pendingCount(), 0);
}

TEST_P(GridTest, ReadOnlyColumnsOnlyForUpperCaseY) {
    db().execute("create table Sysfont (formname varchar(30), tablename varchar(30), "
                 "fieldname varchar(30), fieldcaption varchar(50), SimpCap varchar(50), "
                 "readonly char(2), visible char(2), VisibleWidth integer, EditMask varchar(20))");
    // Only an upper-case 'Y' makes a column read-only; item_name's 'y' leaves it editable.
    db().execute("insert into Sysfont (formname, tablename, fieldname, readonly) values "
                 "('fline', 'q_d', 'item_code', 'Y'), ('fline', 'q_d', 'item_name', 'y')");
    lines_.setFontName("fline");
    lines_.setTableName("q_d");
    lines_.RequeryAndRenumber();
    grid_.ApplyReadOnlyColumns();
    EXPECT_TRUE(grid_.columnReadOnly("item_code"));
    EXPECT_FALSE(grid_.columnReadOnly("item_name"));
    // A read-only column is painted clMoneyGreen; an editable one has no column color.
    EXPECT_EQ(ColumnColor(&grid_, "item_code"), kelu::clMoneyGreen);
    EXPECT_FALSE(ColumnColor(&grid_, "item_name").isValid());
    QStyleOptionViewItem option;
    // The delegate refuses an editor for the read-only column and gives one for the editable
    // column.
    EXPECT_EQ(grid_.itemDelegate()->createEditor(
                  grid_.viewport(), option, grid_.model()->index(0, grid_.FindColumn("item_code"))),
              nullptr);
    QWidget* editor = grid_.itemDelegate()->createEditor(
        grid_.viewport(), option, grid_.model()->index(0, grid_.FindColumn("item_name")));
    EXPECT_NE(editor, nullptr);
    delete editor;
}

TEST_P(GridTest, DatePickerFillsTheDateAndAReadOnlyGridShowsNothing) {
    EXPECT_TRUE(grid_.hasEllipsis("due")) << "date columns get the button when the link opens";
    selectCell(1, "due");
    // On a read-only grid F9 opens nothing; a dialog would find no script and fail. No wait cursor
    // may be left set.
    grid_.setReadOnly(true);
    QTest::keyClick(&grid_, Qt::Key_F9);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    grid_.setReadOnly(false);

    messages_.expectDialog([](QDialog& d) {
        auto& picker = static_cast<TF_date&>(d);
        picker.cal->setSelectedDate(QDate(2024, 2, 29));
        // From 2024-02-29 the year button gives 2025-02-28, since the next year has no 29
        // February.
        picker.SpeedButton4Click(); // a year on: 2025-02-28
        picker.button1->click();
        return QDialog::Accepted;
    });
    QTest::keyClick(&grid_, Qt::Key_F9);
    EXPECT_EQ(lines_.fieldByName("due")->asDateTime().date(), QDate(2025, 2, 28));
    // The date goes into the record that was current, id 2.
    EXPECT_EQ(lines_.fieldByName("id")->asInteger(), 2);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    selectCell(1, "item_name"); // no lookup, no date: nothing opens
    QTest::keyClick(&grid_, Qt::Key_F9);
    EXPECT_EQ(messages_.pending(), 0);
}

TEST_P(GridTest, ATypingMistakeIsAWarningAndTheCellStaysInEditWithIt) {
    int programErrors = 0;
    // The hook counts exceptions that reach the application; a typing mistake must show as a
    // warning, never as a program error.
    const auto previousHook = kelu::Application::setExceptionHook(
        [&](const QString&, const std::exception*) { ++programErrors; });
    // The grid must be shown for its cell editors to become visible.
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    enum class Leave { Enter, OtherRow };
    const struct {
        const char* name;
        const char* field;
        QString typed;
        Leave leave;
        // A case with an empty stored value must be refused; otherwise that value must be stored
        // with no message.
        QString stored; // empty: refused
    } cases[] = {
        {"letters in a number, Enter", "lineno", "abc", Leave::Enter, {}},
        {"letters in a number, another row", "lineno", "12x", Leave::OtherRow, {}},
        {"impossible date, Enter", "due", "2024/02/30", Leave::Enter, {}},
        {"impossible date, another row", "due", "2023-02-29", Leave::OtherRow, {}},
        {"text longer than its column, Enter", "item_name", QString(41, 'x'), Leave::Enter, {}},
        {"longer text, another row",
         "item_name",
         QString(QStringLiteral("長")).repeated(41),
         Leave::OtherRow,
         {}},
        {"a number", "lineno", "12", Leave::Enter, "12"},
        {"a date, another row", "due", "2024/02/29", Leave::OtherRow, "2024/02/29"},
        {"text as long as its column", "item_name", QString(40, 'y'), Leave::Enter,
         QString(40, 'y')},
    };
    // Each case edits row 0. It leaves the cell by Enter or by moving to row 2, then checks that
    // exactly one warning appeared or none.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int shown = int(messages_.messages().size());
        selectCell(0, c.field);
        const QModelIndex cell = grid_.currentIndex();
        grid_.edit(cell);
        // The editor can be deleted when editing ends, so a QPointer turns null instead of
        // dangling.
        QPointer<QLineEdit> line;
        for (QLineEdit* e : grid_.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) line = e;
        ASSERT_TRUE(line);
        line->setText(c.typed);
        if (c.leave == Leave::Enter)
            QTest::keyClick(line, Qt::Key_Return);
        else
            selectCell(2, "item_name");
        QCoreApplication::processEvents();
        // The edited record is the first one, so its field is read there.
        lines_.first();
        if (!c.stored.isEmpty()) {
            EXPECT_EQ(int(messages_.messages().size()), shown);
            EXPECT_EQ(lines_.fieldByName(c.field)->asString(), c.stored);
            continue;
        }
        ASSERT_EQ(int(messages_.messages().size()), shown + 1);
        const auto& warning = messages_.messages().last();
        EXPECT_EQ(warning.icon, kelu::MessageService::Warning);
        if (QLatin1String(c.field) == "item_name") {
            // The counts are characters, not bytes: 41 copies of a multi-byte character give the
            // same 41 as 41 ASCII letters.
            EXPECT_EQ(warning.text,
                      QStringLiteral("「item_name」最多只能存放 40 個字，輸入的有 41 個字，"
                                     "請改短後再輸入。"));
        } else {
            // The warning quotes the typed text at its start and ends with a fixed request to
            // correct it.
            EXPECT_TRUE(
                warning.text.startsWith(QStringLiteral("「") + c.typed + QStringLiteral("」不是")))
                << warning.text.toStdString();
            EXPECT_TRUE(warning.text.endsWith(QStringLiteral("請改正後再輸入。")));
        }
        // A refused value keeps the editor open on the same cell and record, with the typed text
        // in place and out of the field.
        ASSERT_TRUE(line && line->isVisible()) << "the cell is still in edit";
        EXPECT_EQ(grid_.currentIndex(), cell);
        EXPECT_EQ(lines_.recNo(), 1) << "the record is not left";
        EXPECT_EQ(line->text(), c.typed);
        EXPECT_TRUE(lines_.fieldByName(c.field)->asString() != c.typed);
        // Esc gives the typing up.
        QTest::keyClick(line, Qt::Key_Escape);
        QCoreApplication::processEvents();
        EXPECT_TRUE(!line || !line->isVisible());
    }
    EXPECT_EQ(programErrors, 0);
    kelu::Application::setExceptionHook(previousHook);
    // Drops the accepted values the cases left pending.
    lines_.cancelBatch();
}

TEST_P(GridTest, CellsPassedThroughKeepTheirValuesAndUpDownMoveBetweenRows) {
    db().execute(QStringLiteral("create table cell (id integer not null primary key, "
                                "qty numeric(12,4), big bigint, stamp %1, name varchar(20))")
                     .arg(engine() == kelu::test::Engine::SQLite ? "datetime" : "timestamp"));
    // The stamp carries milliseconds, and qty keeps up to four decimals; both must come back
    // unchanged after editing with nothing typed.
    const QDateTime stamp(QDate(2024, 3, 5), QTime(10, 20, 30, 250));
    const struct {
        double qty;
        qint64 big;
    } rows[] = {{0.125, 9007199254740993}, {3, 1}, {12345678.1234, -9007199254740993}};
    for (int i = 0; i < 3; ++i)
        db().execute("insert into cell values (:i, :q, :b, :s, 'n')",
                     {Param("i", i + 1), Param("q", rows[i].qty), Param("b", rows[i].big),
                      Param("s", stamp)});
    TWkADOQuery cells;
    cells.setConnection(&db());
    cells.setCommandText("select id, qty, big, stamp, name from cell order by id");
    cells.setKeyFields("id");
    DataSource source(&cells);
    grid_.setDataSource(&source);
    cells.open();
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    const QStringList fields{"qty", "big", "stamp", "name"};
    // Each row's values as read, to hold them against after the keys.
    std::vector<std::vector<QVariant>> read;
    for (cells.first(); !cells.eof(); cells.next()) {
        read.emplace_back();
        for (const QString& f : fields)
            read.back().push_back(cells.fieldByName(f)->value());
    }
    auto openEditor = [&]() -> QLineEdit* {
        for (QLineEdit* e : grid_.viewport()->findChildren<QLineEdit*>())
            if (e->isVisible()) return e;
        return nullptr;
    };
    auto select = [&](int row, const QString& field) {
        grid_.setCurrentIndex(grid_.model()->index(row, grid_.FindColumn(field)));
    };
    // Enter in each cell of the first row, then Tab from the first to the
    // last cell of the second: nothing typed, nothing changes.
    for (const QString& f : fields) {
        SCOPED_TRACE(f.toStdString());
        select(0, f);
        grid_.edit(grid_.currentIndex());
        QLineEdit* editor = openEditor();
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, Qt::Key_Return);
    }
    select(1, "qty");
    grid_.edit(grid_.currentIndex());
    for (const QString& f : fields) {
        SCOPED_TRACE(f.toStdString());
        // Tab must walk the fields in the order qty, big, stamp, name; Return ends on the last.
        ASSERT_EQ(grid_.dataModel()->fieldAt(grid_.currentIndex().column())->fieldName(), f);
        QLineEdit* editor = openEditor();
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, f == fields.last() ? Qt::Key_Return : Qt::Key_Tab);
    }
    // Down and Up in an open number cell go to the next and previous row.
    for (const auto& [key, row] : {std::pair{Qt::Key_Down, 2}, std::pair{Qt::Key_Up, 0}}) {
        select(1, "qty");
        grid_.edit(grid_.currentIndex());
        QLineEdit* editor = openEditor();
        ASSERT_TRUE(editor);
        QTest::keyClick(editor, key);
        EXPECT_EQ(grid_.currentIndex().row(), row);
    }
    QCoreApplication::processEvents();
    // A record still in edit is posted first, so pendingCount shows whether any key changed a
    // value.
    if (cells.editing()) cells.post();
    EXPECT_EQ(cells.pendingCount(), 0);
    int r = 0;
    for (cells.first(); !cells.eof(); cells.next(), ++r)
        for (int c = 0; c < fields.size(); ++c) {
            const QVariant now = cells.fieldByName(fields[c])->value();
            // Every value must equal the one read before the keys, compared as QVariant.
            EXPECT_EQ(now, read[r][c])
                << "row " << r + 1 << ", " << fields[c].toStdString() << ": "
                << now.toString().toStdString() << " for " << read[r][c].toString().toStdString();
        }
    // The grid goes back to the fixture's source before the local source and query are destroyed.
    grid_.setDataSource(&source_);
}

// Each case gives the text, the statement left after cutting at INTO, and the target and source
// names of each pair.
TEST(LookupInto, SplitsTheStatementAndThePairs) {
    struct Case {
        QString text, statement;
        QStringList targets, sources;
    } cases[] = {
        {"select a from t", "select a from t", {}, {}},
        {"select a,b from t where x=:d.y INTO  n = a ,m=b",
         "select a,b from t where x=:d.y ",
         {"n", "m"},
         {"a", "b"}},
        {"select a from t into n=a,", "select a from t ", {"n"}, {"a"}},
        {"select a from t into n=a,,m=b", "select a from t ", {"n", "m"}, {"a", "b"}},
        {"select a from t into a", "select a from t ", {""}, {"a"}},
        {"select intodate, 'into' from t into x=intodate",
         "select intodate, 'into' from t ",
         {"x"},
         {"intodate"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        const LookupInto l = parseLookupInto(c.text);
        EXPECT_EQ(l.statement, c.statement);
        EXPECT_EQ(l.targets, c.targets);
        EXPECT_EQ(l.sources, c.sources);
    }
    // ":D." counts in either case; a plain ":code" or ":d.x" inside quotes does not.
    EXPECT_TRUE(hasOwnRecordParameters("select * from t where a=:D.code"));
    EXPECT_FALSE(hasOwnRecordParameters("select * from t where a=:code and b=':d.x'"));
}

TEST_P(GridTest, LookupWithOwnRecordParameterFillsTheCurrentRecord) {
    // The :d.item_code parameter takes the current record's code, B02, so the browser shows one
    // row.
    grid_.SetLookupList({"item_name=select item_code, item_name from item where item_code = "
                         ":d.item_code INTO item_name = item_name"});
    EXPECT_TRUE(grid_.hasEllipsis("ITEM_NAME"));
    selectCell(2, "item_name"); // line 3: B02
    messages_.expectDialog([](QDialog& d) {
        auto& browser = static_cast<TF_sql&>(d);
        EXPECT_EQ(browser.q_tmp->recordCount(), 1);
        browser.dbgrid1->selectionModel()->select(browser.dbgrid1->model()->index(0, 0),
                                                  QItemSelectionModel::ClearAndSelect |
                                                      QItemSelectionModel::Rows);
        browser.Button2->click();
        return QDialog::Accepted;
    });
    grid_.EditButtonClick();
    // Picking the row copies its item_name into the same record, id 3.
    EXPECT_EQ(lines_.fieldByName("item_name")->asString(), "O'Nut");
    EXPECT_EQ(lines_.fieldByName("id")->asInteger(), 3);
    // LookupSqlText keeps the statement without its INTO part, including the space before it.
    EXPECT_EQ(grid_.LookupSqlText,
              "select item_code, item_name from item where item_code = :d.item_code ");
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_P(GridTest, LookupParametersFromTheMasterAndSeveralPickedRows) {
    TWkADOQuery master;
    master.setConnection(&db());
    // The master has one row and no table; the lookup's :maxprice is read from it once lines_ is
    // its detail.
    master.setCommandText("select 6 as maxprice");
    DataSource masterSource(&master);
    master.open();
    lines_.close();
    lines_.setDataSource(&masterSource);
    lines_.open();
    grid_.SetLookupList({"item_code=select item_code, item_name from item where price <= "
                         ":maxprice order by item_code into item_code=item_code,item_name="
                         "item_name,"});
    selectCell(0, "item_code");
    messages_.expectDialog([](QDialog& d) {
        auto& browser = static_cast<TF_sql&>(d);
        // With maxprice 6 only A01 (price 5) qualifies.
        EXPECT_EQ(browser.q_tmp->recordCount(), 1) << "price <= 6: A01 only";
        return QDialog::Rejected;
    });
    grid_.EditButtonClick();
    // A cancelled browser copies nothing and leaves no pending row.
    EXPECT_EQ(lines_.pendingCount(), 0) << "cancelled: nothing copied";

    master.close();
    master.setCommandText("select 10 as maxprice");
    master.open();
    messages_.expectDialog([](QDialog& d) {
        auto& browser = static_cast<TF_sql&>(d);
        EXPECT_EQ(browser.q_tmp->recordCount(), 3);
        return pickRows(browser, 3);
    });
    grid_.EditButtonClick();
    lines_.post();
    // The three picked rows end as five lines, ordered by code and numbered 1 to 5. The trailing
    // comma in the INTO list is accepted.
    EXPECT_EQ(column("item_code"), QStringList({"A01", "A01", "B02", "B02", "C03"}));
    EXPECT_EQ(column("lineno"), QStringList({"1", "2", "3", "4", "5"}));
    // Only the last two lines hold names copied from picked rows.
    EXPECT_EQ(column("item_name").mid(3), QStringList({"O'Nut", "Washer"}));
}

TEST_P(GridTest, AFilteredGridKeepsTheLineNumbersDistinctAndInLineOrder) {
    struct Case {
        const char* name;
        std::function<void()> act; // on the grid showing lines 1 and 3
        QStringList lines;         // every line afterwards, in the order read and added
    };
    const Case cases[] = {
        {"three picked rows copied into the grid",
         [&] {
             grid_.SetLookupList({"item_code=select item_code, item_name from item order by "
                                  "item_code into item_code=item_code,item_name=item_name"});
             selectCell(1, "item_code");
             messages_.expectDialog(
                 [](QDialog& d) { return pickRows(static_cast<TF_sql&>(d), 3); });
             grid_.EditButtonClick();
             lines_.post();
         },
         {"1", "2", "3", "4", "5"}},
        {"Shift+Del of line 1",
         [&] {
             grid_.SetCustDeleteRecord(true);
             selectCell(0, "item_code");
             messages_.expectQuestion(true);
             QTest::keyClick(&grid_, Qt::Key_Delete, Qt::ShiftModifier);
             EXPECT_EQ(db().scalar("select lineno from line where id=3").toInt(), 2);
         },
         {"1", "2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db().execute("delete from line");
        for (int i = 1; i <= 3; ++i)
            db().execute("insert into line values (:i, :i, null, null, null)", {Param("i", i)});
        lines_.close();
        lines_.setFiltered(false);
        lines_.open();
        lines_.setFilter("lineno <> 2");
        lines_.setFiltered(true);
        c.act();
        // The filter is lifted before reading, so column() sees every line.
        lines_.setFiltered(false);
        EXPECT_EQ(column("lineno"), c.lines);
    }
}

// The row header keeps its width while the rows' last number keeps its
// digits, and takes another as rows come and go or its font changes.
TEST_P(GridTest, TheRowHeaderIsAsWideAsTheLastRowNumber) {
    grid_.show();
    auto width = [&] { return grid_.verticalHeader()->sizeHint().width(); };
    // Adds posted empty rows or deletes from the end until there are n; the header must follow the
    // count.
    auto rowsTo = [&](int n) {
        while (lines_.recordCount() < n) {
            lines_.append();
            lines_.post();
        }
        while (lines_.recordCount() > n) {
            lines_.last();
            lines_.deleteRecord();
        }
        ASSERT_EQ(grid_.verticalHeader()->count(), n);
    };
    const int one = width();
    rowsTo(9);
    // From 1 to 9 rows the last number has one digit; 10 and 99 share a width, and 100 widens
    // again.
    EXPECT_EQ(width(), one);
    rowsTo(10);
    const int two = width();
    EXPECT_GT(two, one);
    rowsTo(99);
    EXPECT_EQ(width(), two);
    rowsTo(100);
    EXPECT_GT(width(), two);
    rowsTo(4);
    // Going back to 4 rows returns to the one-digit width.
    EXPECT_EQ(width(), one);
    QFont larger = grid_.verticalHeader()->font();
    larger.setPointSize(larger.pointSize() * 3);
    grid_.verticalHeader()->setFont(larger);
    EXPECT_GT(width(), one);
}

TEST_P(GridTest, AClickThatPostsAnInsertedRowMakesTheClickedCellCurrent) {
    grid_.resize(600, 300);
    grid_.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&grid_));
    // Kept pending, and written at once as the tool's editors write.
    for (const bool atOnce : {false, true}) {
        SCOPED_TRACE(atOnce);
        // In the second pass each post writes the batch to the database at once.
        if (atOnce) lines_.afterPost = [](kelu::data::DataSet& d) { d.updateBatch(); };
        lines_.first();
        // recordCount + 1 gives the new row a key no stored line has.
        const int id = lines_.recordCount() + 1;
        lines_.append();
        lines_.fieldByName("id")->setValue(id);
        lines_.fieldByName("item_code")->setValue("D04");
        // A click on another row's cell posts the new row; what is typed
        // next goes into the current cell, which must be the clicked one.
        const QModelIndex target = grid_.model()->index(1, grid_.FindColumn("item_name"));
        QTest::mouseClick(grid_.viewport(), Qt::LeftButton, {}, grid_.visualRect(target).center());
        // The click posts the new row. The clicked cell, row 1 of item_name, must then be current,
        // and the dataset must be on its second record.
        EXPECT_EQ(lines_.state(), kelu::data::DataSetState::Browse);
        EXPECT_EQ(grid_.currentIndex(), target);
        EXPECT_EQ(lines_.recNo(), 2);
    }
}

KELU_INSTANTIATE_ENGINES(GridTest);

} // namespace

// A list whose rows fail half way, read while the program is idle or for
// another statement run meanwhile, is told once as that list's own failure,
// saying that the list is not complete; the other statement runs.
TEST_P(GridTest, RowsFailingWhileTheListIsReadAreToldOnceAsItsOwnFailure) {
    // Both statements give 2000 rows and raise an error once reading reaches row 1300, so open
    // returns with rows still to fetch.
    const QString failing =
        engine() == kelu::test::Engine::PostgreSQL
            ? "select n, 1 / (n - 1300) as q from generate_series(1, 2000) n"
            : "with recursive g(n) as (select 1 union all select n + 1 from g where n < 2000) "
              "select n, case when n >= 1300 then abs(-9223372036854775807 - 1) else 0 end as q "
              "from g";
    for (bool another : {false, true}) {
        SCOPED_TRACE(another ? "another statement run" : "read while idle");
        TWkADOQuery list;
        list.setConnection(&db());
        list.setCommandText(failing);
        DataSource source(&list);
        grid_.setDataSource(&source);
        const int shown = int(messages_.messages().size());
        list.open();
        // More rows to fetch after open shows that the rest are read later, in parts.
        ASSERT_TRUE(list.canFetchMore());
        if (another) {
            // A statement run on the same connection while the list is part-read must run without
            // throwing.
            EXPECT_NO_THROW(db().execute("update item set price = 1 where item_code = 'A01'"));
        }
        // Event processing lets the list read its remaining rows until it reaches the failing one
        // or the loop limit.
        for (int i = 0; i < 1000 && list.canFetchMore(); ++i)
            QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        // The failure is told exactly once, as a critical message naming the list incomplete, and
        // the query keeps its read error.
        ASSERT_EQ(int(messages_.messages().size()), shown + 1);
        EXPECT_EQ(messages_.messages().last().icon, kelu::MessageService::Critical);
        EXPECT_TRUE(messages_.messages().last().text.contains(QStringLiteral("資料沒有全部讀出")))
            << messages_.messages().last().text.toStdString();
        EXPECT_FALSE(list.readError().isEmpty());
        // The fixture's source goes back on the grid before this pass's source and list are
        // destroyed.
        grid_.setDataSource(&source_);
    }
}
