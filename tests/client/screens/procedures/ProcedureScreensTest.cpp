/*
 * Drives the month-end closing, stock initialisation and bill-of-materials screens through their
 * click handlers, parameterised over database engines, while a scripted message service answers
 * questions and records every message shown. Each test reads the effect back with scalar queries
 * on the tables the procedures write (mondendline, stock, loca, bomexplode) and compares it with
 * the recorded messages. ShownCodeTest adds enter, which fills a field panel by a scripted lookup
 * pick and/or real key presses, and expectRefused, which checks the single warning of a refused
 * run. Some tests make a procedure fail or answer differently by rewriting its sysproc body under
 * SQLite or replacing the function on the other engine.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TF_sql.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/screens/fieldpanel/TDsFieldpanel.h"
#include "client/screens/procedures/TF_BomRpt.h"
#include "client/screens/procedures/Tf_initstock.h"
#include "client/screens/procedures/Tf_mondend.h"
#include "platform/data/Connection.h"
#include "platform/data/DataError.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QLineEdit>
#include <QTest>
#include <memory>

using namespace kelu::client;

namespace {

class ProcedureScreensTest : public kelu::test::ScreenTest {
protected:
    // Counts mondendline rows matching the where clause, returned as text from scalar; the default
    // "1 = 1" counts every row, so a before/after comparison catches any insert.
    QString count(const QString& where = "1 = 1") {
        return scalar("select count(*) from mondendline where " + where);
    }
};

TEST_P(ProcedureScreensTest, MonthEndChecksTheDateAndAsksFirst) {
    // The demo's last closing is 2024/01/31.
    const struct {
        const char* name;
        QString date;
        int answer; // -1: no question expected, 0: No, 1: Yes
        QString message;
        bool runs;
    } cases[] = {
        {"same day", "2024/01/31", -1, QStringLiteral("你2024/01/31已經月結過,請檢查......"),
         false},
        {"earlier", "2023/12/31", -1, QStringLiteral("你2024/01/31已經月結過,請檢查......"), false},
        {"later, No", "2024/02/29", 0,
         QStringLiteral("請注意!月結以後,交易日期在2024/01/31----2024/02/29之間的所有單據(狀態=OP "
                        "or NA )將不能做任何變更(隻能查詢),請確認......"),
         false},
        {"later, Yes", "2024/02/29", 1, {}, true},
    };
    // Each case builds a fresh screen so its FormCreate reads the closings as they stand; the Yes
    // case comes last because the closing it stores for 2024/02/29 would change what the earlier
    // cases are compared against.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString before = count();
        auto screen = std::make_unique<Tf_mondend>();
        screen->FormCreate();
        screen->Eddate->setText(c.date);
        // Only a case that expects a question arms an answer; with -1 nothing is armed, so any
        // question would land in unexpected() and fail the assertion below.
        if (c.answer >= 0) messages_->expectQuestion(c.answer == 1);
        // Taken after arming and before the click, so the refusal branch can demand exactly one
        // new message: the refusal for the same or an earlier date, the question itself for the No
        // case.
        const int shownBefore = int(messages_->messages().size());
        screen->BitBtn1Click();
        ASSERT_TRUE(messages_->unexpected().isEmpty());
        if (!c.message.isEmpty()) {
            EXPECT_EQ(messages_->texts().last(), c.message);
        }
        if (c.runs) {
            // Yes runs the closing procedure, which stores rows under the code 20240229 built from
            // the typed date.
            EXPECT_NE(count("end_code = '20240229'"), "0");
            screen->qmondendline->first();
            EXPECT_EQ(screen->qmondendline->fieldValue("end_code").toString().trimmed(), "20240229")
                << "the grid shows the new closing";
        } else {
            EXPECT_EQ(count(), before);
            EXPECT_EQ(int(messages_->messages().size()), shownBefore + 1);
        }
    }
    // Every armed answer must have been consumed by a question.
    EXPECT_EQ(messages_->pending(), 0);
}

TEST_P(ProcedureScreensTest, MonthEndEdgeCases) {
    auto screen = std::make_unique<Tf_mondend>();
    screen->FormCreate();
    // Not a date: a warning, no question, nothing run, the text kept.
    for (const QString bad : {"2024/02/30", "2024-02-29", "abc"}) {
        // 2024/02/30 is no calendar day, the dash form breaks the yyyy/mm/dd pattern and abc is no
        // date at all; each is refused before any question, so none is armed here.
        SCOPED_TRACE(bad.toStdString());
        const QString before = count();
        screen->Eddate->setText(bad);
        screen->BitBtn1Click();
        ASSERT_FALSE(messages_->messages().isEmpty());
        EXPECT_EQ(messages_->messages().last().icon, kelu::MessageService::Warning);
        EXPECT_EQ(messages_->texts().last(),
                  QStringLiteral("「%1」不是有效的日期，請按 yyyy/mm/dd 的格式輸入或選擇日期。")
                      .arg(bad));
        // The bad text stays in the edit for the user to correct.
        EXPECT_EQ(screen->Eddate->text(), bad);
        EXPECT_EQ(count(), before);
    }

    // A failing procedure reports its error and the grid is not read again.
    int opened = 0;
    // Counts each reopening of the grid's query from here on, to show which paths read it again.
    screen->qmondendline->afterOpen = [&](kelu::data::DataSet&) { ++opened; };
    // Under SQLite the procedure is a body stored in sysproc, so pointing it at a missing table
    // makes it fail; on the other engine dropping the function makes the call fail.
    if (engine() == kelu::test::Engine::SQLite)
        db().execute("update sysproc set body = 'insert into nosuch values (1)' where name = "
                     "'prMonCalc'");
    else
        db().execute("drop function prmoncalc(timestamp)");
    screen->Eddate->setText("2024/02/29");
    messages_->expectQuestion(true);
    // The DataError escapes the click handler after the Yes, and the zero below shows the grid was
    // not reopened on that path.
    EXPECT_THROW(screen->BitBtn1Click(), kelu::data::DataError);
    EXPECT_EQ(opened, 0);

    // Without any closing every date is later than the zero date.
    db().execute("delete from mondendline");
    // With the table emptied there is no last closing; BitBtn3Click reopens the grid, counted once
    // by the hook, so the screen compares against the empty set.
    screen->BitBtn3Click();
    EXPECT_EQ(opened, 1);
    screen->Eddate->setText("1900/01/01");
    messages_->expectQuestion(false);
    screen->BitBtn1Click();
    // With no closing row the range starts at the zero date, shown as 1899/12/30, so 1900/01/01
    // counts as later and the question is asked; answering No runs nothing.
    EXPECT_TRUE(messages_->texts().last().contains("1899/12/30----1900/01/01"));
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ProcedureScreensTest, MonthEndChecksTheClosingStoredWhenRun) {
    auto screen = std::make_unique<Tf_mondend>();
    screen->FormCreate();
    // Another workstation closes February after this screen showed January.
    auto other = openSecond();
    // The second connection stands for the other workstation; its insert is not seen by the
    // screen's already open grid, which still shows January.
    other->execute("insert into mondendline (end_code, line, mondate, item_code, loca_code) "
                   "values ('20240229', 1, '2024-02-29 00:00:00', 'F1001', 'A01')");
    const QString before = count();
    screen->Eddate->setText("2024/02/15");
    // The click checks the date against the closing stored now, 2024/02/29, not the grid's January
    // row, so 2024/02/15 is refused without a question.
    screen->BitBtn1Click();
    EXPECT_EQ(messages_->texts(),
              QStringList{QStringLiteral("你2024/02/29已經月結過,請檢查......")});
    EXPECT_EQ(count(), before);
    // After the refusal the grid has been read again and its first row is the closing the check
    // used.
    screen->qmondendline->first();
    EXPECT_EQ(screen->qmondendline->fieldValue("end_code").toString().trimmed(), "20240229")
        << "the grid shows the closing the date was checked against";

    // A later date is asked about from that closing on.
    screen->Eddate->setText("2024/03/31");
    messages_->expectQuestion(false);
    screen->BitBtn1Click();
    // The question's range now starts at the stored 2024/02/29, not at the January closing the
    // screen first showed.
    EXPECT_TRUE(messages_->texts().last().contains("2024/02/29----2024/03/31"));
    EXPECT_EQ(count(), before);

    // March is closed elsewhere while this workstation's question is open:
    // the yes is for a range that no longer stands.
    messages_->expectQuestion([&] {
        // Runs while the question is showing: the other connection closes March, then the answer
        // is Yes.
        other->execute("insert into mondendline (end_code, line, mondate, item_code, "
                       "loca_code) values ('20240331', 1, '2024-03-31 00:00:00', 'F1001', "
                       "'A01')");
        return true;
    });
    // After the Yes the date is checked again against the closings stored at that moment, so
    // 2024/03/31 is refused as already closed.
    screen->BitBtn1Click();
    EXPECT_EQ(messages_->texts().last(), QStringLiteral("你2024/03/31已經月結過,請檢查......"));
    // Before plus one is the other connection's single March row; this screen's run added nothing.
    EXPECT_EQ(count(), QString::number(before.toInt() + 1)) << "only the other's line";
    screen->qmondendline->first();
    EXPECT_EQ(screen->qmondendline->fieldValue("end_code").toString().trimmed(), "20240331");
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ProcedureScreensTest, StockInitialisationReportsWhatTheProcedureReturned) {
    const struct {
        QString code;
        QString message; // empty: none
    } cases[] = {
        {"D01", QStringLiteral("倉區:D01:初始化成功......")},
        {"D01", QStringLiteral("倉區:D01:已經初始化,初始化失敗......")},
    };
    // Both cases use D01 and their order matters: the first run initialises it, the second finds
    // it already initialised and reports that instead.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.code.toStdString() + " " + c.message.toStdString());
        Tf_initstock dialog;
        dialog.Dsfloca->SetText(c.code);
        const int before = int(messages_->messages().size());
        dialog.BitBtn1Click();
        // Each run shows exactly one message.
        ASSERT_EQ(int(messages_->messages().size()), before + 1);
        EXPECT_EQ(messages_->texts().last(), c.message);
    }
    // A successful initialisation stores one stock row per item for the warehouse.
    EXPECT_EQ(scalar("select count(*) from stock where loca_code = 'D01'"),
              scalar("select count(*) from item"));

    // Any other answer of the procedure: no message.
    if (engine() == kelu::test::Engine::SQLite)
        db().execute("update sysproc set body = 'select 0' where name = 'iniistock'");
    else
        db().executeScript("create or replace function iniistock(loca_code varchar) returns "
                           "integer language sql as $$ select 0 $$;");
    Tf_initstock dialog;
    dialog.Dsfloca->SetText("A01");
    dialog.BitBtn1Click();
    // The procedure now returns 0 on both engines; a total of two is the loop's messages alone, so
    // this run showed none.
    EXPECT_EQ(messages_->texts().size(), 2);
}

// A code picked with the lookup and then typed over, or typed without it:
// what the field shows is what runs, and only a code of the lookup's table.
struct ShownCodeCase {
    const char* name;
    QString picked;    // empty: no pick
    const char* typed; // replaces the edit's text after the pick; null: no typing
    QString runs;      // empty: refused
    // The expected warning text, used only when runs is empty.
    QString refusal;
};

class ShownCodeTest : public ProcedureScreensTest {
protected:
    // Picks a row of the panel's lookup by its key, then types over the edit.
    void enter(TDsFieldpanel& panel, const ShownCodeCase& c) {
        // A non-empty pick arms the lookup dialog answer before ButtonClick opens it; the answer
        // locates the row by the panel's key field and accepts, and the edit must then show the
        // picked code.
        if (!c.picked.isEmpty()) {
            messages_->expectDialog([&](QDialog& d) {
                auto& browser = dynamic_cast<TF_sql&>(d);
                EXPECT_TRUE(browser.q_tmp->locate(panel.KeyField(), c.picked));
                return QDialog::Accepted;
            });
            panel.ButtonClick();
            ASSERT_EQ(panel.edit()->text(), c.picked);
        }
        if (c.typed) {
            // Select-all then Backspace clears the edit by real key events before typing, so an
            // empty typed string leaves the field blank after a pick.
            panel.edit()->selectAll();
            QTest::keyClick(panel.edit(), Qt::Key_Backspace);
            QTest::keyClicks(panel.edit(), QString::fromUtf8(c.typed));
        }
    }
    void expectRefused(const ShownCodeCase& c, int shownBefore) {
        // A refusal shows exactly one new message, and it is a warning.
        ASSERT_EQ(int(messages_->messages().size()), shownBefore + 1);
        EXPECT_EQ(messages_->messages().last().icon, kelu::MessageService::Warning);
        EXPECT_EQ(messages_->texts().last(), c.refusal);
    }
};

TEST_P(ShownCodeTest, StockInitialisationRunsTheWarehouseTheFieldShows) {
    // initcount 0 marks both warehouses as not yet initialised.
    db().execute("insert into loca (loca_code, loca_name, initcount) values ('W7', 'W7', 0), "
                 "('W8', 'W8', 0)");
    const QString empty = QStringLiteral("倉區編號未輸入,請輸入或按「...」選擇......");
    // The run must use the edit's text: a pick overwritten by typing runs the typed code, while
    // cleared, blank-only or unknown text is refused with the matching warning and touches neither
    // loca nor stock.
    const ShownCodeCase cases[] = {
        {"picked W7, typed W8", "W7", "W8", "W8", {}},
        {"typed without the lookup", {}, "W8", "W8", {}},
        {"picked, then cleared", "W7", "", {}, empty},
        {"nothing entered", {}, nullptr, {}, empty},
        {"blanks only", {}, "  ", {}, empty},
        {"unknown code",
         "W7",
         "W9",
         {},
         QStringLiteral("倉區編號「W9」不存在,請重新輸入或按「...」選擇......")},
        {"quote in the code",
         {},
         "W'8",
         {},
         QStringLiteral("倉區編號「W'8」不存在,請重新輸入或按「...」選擇......")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Reset before each case so a warehouse initialised by an earlier case is not reported as
        // already initialised.
        db().execute("update loca set initcount = 0 where loca_code in ('W7', 'W8')");
        db().execute("delete from stock where loca_code in ('W7', 'W8')");
        Tf_initstock dialog;
        enter(*dialog.Dsfloca, c);
        const int before = int(messages_->messages().size());
        dialog.BitBtn1Click();
        // How many of W7 and W8 the run initialised: zero when refused, one when it ran.
        const QString initialised =
            scalar("select count(*) from loca where initcount > 0 and loca_code in ('W7', 'W8')");
        if (c.runs.isEmpty()) {
            expectRefused(c, before);
            EXPECT_EQ(initialised, "0");
            EXPECT_EQ(scalar("select count(*) from stock where loca_code in ('W7', 'W8')"), "0");
            continue;
        }
        EXPECT_EQ(messages_->texts().last(),
                  QStringLiteral("倉區:%1:初始化成功......").arg(c.runs));
        EXPECT_EQ(initialised, "1");
        // The code is bound as a parameter, so each case's code reaches the query as a value.
        EXPECT_EQ(scalar("select count(*) from stock where loca_code = :c", {{"c", c.runs}}),
                  scalar("select count(*) from item"));
    }
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ShownCodeTest, BillOfMaterialsExplodesTheItemTheFieldShows) {
    // Loads the report's form definition before the screen is created; FormCreate reads its rows.
    OpenFormDefinition("fbomrpt", "bomrpt");
    const ShownCodeCase cases[] = {
        {"picked F1001, typed F1002", "F1001", "F1002", "F1002", {}},
        {"typed without the lookup", {}, "F2001", "F2001", {}},
        {"nothing entered",
         {},
         nullptr,
         {},
         QStringLiteral("父件編號未輸入,請輸入或按「...」選擇......")},
        {"an item that is no parent",
         "F1001",
         "R0010",
         {},
         QStringLiteral("父件編號「R0010」不存在,請重新輸入或按「...」選擇......")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared per case so the distinct-root count below reflects only this case's run.
        db().execute("delete from bomexplode");
        auto screen = std::make_unique<TF_BomRpt>();
        screen->FormCreate();
        enter(*screen->DfpItem, c);
        const int before = int(messages_->messages().size());
        screen->BitExcuClick();
        // One successful explosion stores its rows under a single root code, the item the field
        // shows.
        const QString roots = scalar("select count(distinct root_code) from bomexplode");
        if (c.runs.isEmpty()) {
            expectRefused(c, before);
            EXPECT_EQ(roots, "0");
            continue;
        }
        // A successful run shows no message.
        EXPECT_EQ(int(messages_->messages().size()), before);
        EXPECT_EQ(roots, "1");
        EXPECT_EQ(scalar("select min(root_code) from bomexplode"), c.runs);
        screen->Q_show->first();
        EXPECT_EQ(screen->Q_show->fieldValue("root_code").toString().trimmed(), c.runs);
    }
    EXPECT_EQ(messages_->pending(), 0);
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

KELU_INSTANTIATE_ENGINES(ShownCodeTest);

TEST_P(ProcedureScreensTest, BillOfMaterialsRunsAndShowsTheResult) {
    OpenFormDefinition("fbomrpt", "bomrpt");
    auto screen = std::make_unique<TF_BomRpt>();
    screen->FormCreate();
    // FormCreate opens the result query straight away.
    EXPECT_TRUE(screen->Q_show->active());
    db().execute("delete from bomexplode");
    screen->DfpItem->SetText("F1001");
    screen->BitExcuClick();
    // More than one row is shown, and the last still carries the exploded root.
    EXPECT_GT(screen->Q_show->recordCount(), 1);
    screen->Q_show->last();
    EXPECT_EQ(screen->Q_show->fieldValue("root_code").toString().trimmed(), "F1001");
    screen->BitPrintClick(); // does nothing
    EXPECT_TRUE(messages_->messages().isEmpty());

    // Without its result row the screen says so and shows nothing.
    db().execute("delete from form where name = 'fbomrpt' and control = 'q_calcshow'");
    // Reloading the definition without the q_calcshow row leaves the screen without its result
    // statement.
    OpenFormDefinition("fbomrpt", "bomrpt");
    auto bare = std::make_unique<TF_BomRpt>();
    bare->FormCreate();
    // FormCreate reports the missing row as its only message and leaves Q_show closed.
    EXPECT_EQ(messages_->texts(), QStringList{QStringLiteral("窗體參數錯誤,請檢查......")});
    EXPECT_FALSE(bare->Q_show->active());
}

KELU_INSTANTIATE_ENGINES(ProcedureScreensTest);

} // namespace
