/*
 * Tests the stored-procedure screen TF_sp against each database engine, opening it from form and
 * sql rows written into the test database. A screen's parameter panel builds one control per input
 * parameter, Q_m holds the result and ebexecClick runs the routine and re-reads Q_m. Some tests
 * use the stock query form as it ships. The PostgreSQL tests instead point a screen of their own
 * at a routine created in the test, then check what the run leaves in table sph8. Each opened
 * screen is held in a unique_ptr, so every test owns and frees its screens.
 */
#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/screens/storedprocedure/TF_sp.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "client/screens/storedprocedure/TpanelStore.h"
#include "platform/data/DataError.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace kelu::client;
using kelu::data::DataError;

namespace {

class ProcedureScreenTest : public kelu::test::ScreenTest {
protected:
    // Loads the fspstock definition and then opens a screen over it. Delete-on-close is turned off
    // so that closing the window cannot free a screen the caller's unique_ptr still owns.
    TF_sp* open() {
        OpenFormDefinition("fspstock", "formsp");
        auto* s = new TF_sp;
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        s->OpenForm("fspstock", "倉庫庫存清單");
        return s;
    }
    // A screen of its own over the routine named, its result the table sph8.
    TF_sp* openOver(const QString& routine) {
        // The old rows are removed first, so that calling this once per case in a loop replaces
        // the fsph8 definition and sql 18992 instead of piling up duplicates.
        db().execute("delete from form where name='fsph8'");
        db().execute("delete from sql where id=18992");
        // Two definition rows: q_sp names the routine through conid, and q_m reads its result
        // through sql 18992.
        db().execute("insert into form (name, type, control, conid, sqlid) values "
                     "('fsph8', 'formsp', 'q_sp', :r, NULL), ('fsph8', 'formsp', 'q_m', NULL, "
                     "18992)",
                     {{"r", routine}});
        db().execute("insert into sql (id, sql) values (18992, 'select loca, n, note from sph8')");
        OpenFormDefinition("fsph8", "formsp");
        // The unique_ptr frees the screen if OpenForm throws, as it does for an overloaded
        // routine, and hands ownership to the caller only after opening succeeds.
        auto screen = std::make_unique<TF_sp>();
        screen->setAttribute(Qt::WA_DeleteOnClose, false);
        screen->OpenForm("fsph8", "routine");
        return screen.release();
    }
    // Counts only rows with nonzero qty at the location, which is the result size the tests expect
    // from the stock query.
    int stockRows(const QString& loca) {
        return scalar("select count(*) from stock where loca_code=:l and qty <> 0", {{"l", loca}})
            .toInt();
    }
};

TEST_P(ProcedureScreenTest, OpensWithItsPanelAndResultThenRunsAndShowsAFailure) {
    // A default script fills a parameter; a name that is no parameter is reported.
    db().execute("insert into sql (id, sql) values (18991, 'select @loca_code=c01;nosuch=1')");
    db().execute("insert into form (name, type, control, conid, sqlid) values "
                 "('fspstock', 'formsp', 'q_mafterinsert', NULL, 18991)");
    std::unique_ptr<TF_sp> screen(open());
    EXPECT_EQ(qobject_cast<QLineEdit*>(screen->panelStore->findControl("meloca_code"))->text(),
              "C01");
    EXPECT_EQ(messages_->texts(), QStringList{"字段名稱:nosuch錯誤......"});
    // The current message count, so the failing run below can be shown to add exactly one message.
    const int before = messages_->texts().size();
    EXPECT_EQ(screen->objectName(), "fspstock");
    EXPECT_EQ(screen->sp->FontName(), "fspstock");
    EXPECT_EQ(screen->sp->commandText(), "prStockQuery");
    EXPECT_EQ(screen->Q_m->recordCount(), stockRows("A01"));
    TpanelStore* panel = screen->panelStore;
    ASSERT_TRUE(panel->findControl("meloca_code"));
    EXPECT_EQ(qobject_cast<QPushButton*>(panel->findControl("btnloca_code"))->text(), "....");
    EXPECT_TRUE(panel->findControl("cbwithzero"));

    qobject_cast<QLineEdit*>(panel->findControl("meloca_code"))->setText("B01");
    screen->ebexecClick();
    EXPECT_EQ(screen->Q_m->recordCount(), stockRows("B01"));

    // A procedure that fails says why, and the result is not read again.
    db().execute("insert into spstock (loca_code, item_code) values ('X', 'X')");
    // Pointing the command at a routine that does not exist makes the next run fail.
    screen->sp->setCommandText("nosuchproc");
    screen->ebexecClick();
    ASSERT_EQ(messages_->texts().size(), before + 1);
    EXPECT_TRUE(messages_->texts().last().contains("nosuchproc"));
    // Still the B01 count: after a failed run the result keeps what the previous run loaded.
    EXPECT_EQ(screen->Q_m->recordCount(), stockRows("B01"));
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ProcedureScreenTest, OpensWithTheUsersColumnsAndPrintCaption) {
    login("clerk");
    // The clerk hides item_name and shows qty. The admin's row for loca_code must not affect the
    // clerk, so that column stays visible.
    db().execute("insert into SysDbColVisible (formname,usercode,fieldname,visible) values "
                 "('fspstock','clerk','item_name','N'),('fspstock','clerk','qty','Y'),"
                 "('fspstock','admin','loca_code','N')");
    std::unique_ptr<TF_sp> screen(open());
    const struct {
        const char* field;
        bool hidden;
    } columns[] = {{"item_name", true}, {"qty", false}, {"loca_code", false}};
    for (const auto& c : columns) {
        const int column = TF_browbasic::ColumnIndexOf(screen->Dbgm, c.field);
        // ASSERT stops this case before isColumnHidden could be asked about column -1.
        ASSERT_GE(column, 0) << c.field;
        EXPECT_EQ(screen->Dbgm->isColumnHidden(column), c.hidden) << c.field;
    }
    EXPECT_EQ(screen->tbprint->text(), "列印");
    EXPECT_EQ(screen->tbprint->toolTip(), "列    印");
}

TEST_P(ProcedureScreenTest, WorkstationsWithoutDesignOfferNoPanelMenu) {
    std::unique_ptr<TF_sp> designable(open());
    EXPECT_TRUE(designable->panelStore->ShowDsign());
    // Writing N for cbuser changes only screens opened afterwards; the first screen was opened
    // before the write.
    WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, "cbuser", "N");
    std::unique_ptr<TF_sp> plain(open());
    EXPECT_FALSE(plain->panelStore->ShowDsign());
}

// Routines as a site writes them on PostgreSQL: procedures made with CREATE
// PROCEDURE, names created quoted in mixed case.
TEST_P(ProcedureScreenTest, PostgresProceduresAndQuotedNamesRunFromThePanel) {
    if (engine() != kelu::test::Engine::PostgreSQL) GTEST_SKIP() << "PostgreSQL's routines";
    db().execute("create table sph8 (loca varchar(20), n integer, note text)");
    // Cases: a plpgsql procedure with inout and out parameters, a sql procedure, a quoted
    // mixed-case function named exactly, and a quoted one named in lower case that must still be
    // found. Each stores n + 1, so typing 4 leaves 5.
    const struct {
        const char* routine;
        const char* typed; // the definition's name of it
        const char* note;  // what the run leaves in sph8.note
    } cases[] = {
        {"create procedure h8_tally(loca varchar, inout n integer, out note text) language "
         "plpgsql as $$ begin n := n + 1; note := 'at ' || loca; insert into sph8 values (loca, "
         "n, note); end $$",
         "h8_Tally", "at B01"},
        {"create procedure h8_plain(loca varchar, n integer) language sql as $$ insert into sph8 "
         "values (loca, n + 1, 'plain') $$",
         "h8_plain", "plain"},
        {"create function \"H8_Mixed\"(loca varchar, n integer) returns void language sql as "
         "$$ insert into sph8 values (loca, n + 1, 'mixed') $$",
         "H8_Mixed", "mixed"},
        {"create function \"H8_Cased\"(loca varchar, n integer) returns void language sql as "
         "$$ insert into sph8 values (loca, n + 1, 'cased') $$",
         "h8_cased", "cased"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed);
        // Emptying sph8 first means each case sees only the one row its own run inserted.
        db().execute("delete from sph8");
        db().execute(c.routine);
        std::unique_ptr<TF_sp> screen(openOver(c.typed));
        TpanelStore* panel = screen->panelStore;
        // An out parameter is the routine's to give: no control for it.
        EXPECT_EQ(panel->findControl("menote"), nullptr);
        auto* loca = qobject_cast<QLineEdit*>(panel->findControl("meloca"));
        auto* n = qobject_cast<QLineEdit*>(panel->findControl("men"));
        ASSERT_TRUE(loca && n);
        loca->setText("B01");
        n->setText("4");
        screen->ebexecClick();
        EXPECT_TRUE(messages_->texts().isEmpty()) << messages_->texts().join('\n').toStdString();
        ASSERT_EQ(screen->Q_m->recordCount(), 1);
        EXPECT_EQ(screen->Q_m->fieldByName("loca")->asString(), "B01");
        EXPECT_EQ(screen->Q_m->fieldByName("n")->asInteger(), 5);
        EXPECT_EQ(screen->Q_m->fieldByName("note")->asString(), c.note);
    }
}

TEST_P(ProcedureScreenTest, OverloadedRoutinesAreRefusedAtOpeningByTheirSignatures) {
    if (engine() != kelu::test::Engine::PostgreSQL) GTEST_SKIP() << "PostgreSQL's overloads";
    db().execute("create table sph8 (loca varchar(20), n integer, note text)");
    // Two functions share the name h8_over but differ in their arguments.
    db().execute("create function h8_over(loca varchar) returns void language sql as "
                 "$$ insert into sph8 values (loca, 0, 'one') $$");
    db().execute("create function h8_over(loca varchar, n integer) returns void language sql as "
                 "$$ insert into sph8 values (loca, n, 'two') $$");
    QString refusal;
    try {
        std::unique_ptr<TF_sp> screen(openOver("h8_over"));
        // A one-argument routine yields two parameters, as the end of this test shows, so one is
        // subtracted to report the argument count.
        ADD_FAILURE() << "opened with " << screen->sp->parameters().size() - 1 << " parameters";
    } catch (const DataError& e) {
        refusal = e.message();
    }
    EXPECT_TRUE(refusal.contains("h8_over(loca character varying)")) << refusal.toStdString();
    EXPECT_TRUE(refusal.contains("h8_over(loca character varying, n integer)"))
        << refusal.toStdString();
    // Refused at opening, so nothing ran and sph8 is still empty.
    EXPECT_EQ(scalar("select count(*) from sph8").toInt(), 0);

    // One spelled exactly as the definition types it is no overload of those.
    db().execute("create function \"H8_Over\"(loca varchar) returns void language sql as "
                 "$$ insert into sph8 values (loca, 1, 'own') $$");
    std::unique_ptr<TF_sp> screen(openOver("H8_Over"));
    EXPECT_EQ(screen->sp->parameters().size(), 2);
}

} // namespace

// Runs every test of the fixture once for each engine the test support provides.
KELU_INSTANTIATE_ENGINES(ProcedureScreenTest);
