#include "client/foundation/dataset/TWkADOQuery.h"
#include "client/foundation/grid/TWkdbgrid.h"
#include "client/foundation/startup/FormDefQuery.h"
#include "client/foundation/startup/SettingsRoutines.h"
#include "client/screens/storedprocedure/TF_sp.h"
#include "client/screens/storedprocedure/TWkAdoStoredProc.h"
#include "client/screens/storedprocedure/TpanelStore.h"
#include "tests/client/screens/ScreenFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>

using namespace kelu::client;

namespace {

class ProcedureScreenTest : public kelu::test::ScreenTest {
protected:
    TF_sp* open() {
        OpenFormDefinition("fspstock", "formsp");
        auto* s = new TF_sp;
        s->setAttribute(Qt::WA_DeleteOnClose, false);
        s->OpenForm("fspstock", "倉庫庫存清單");
        return s;
    }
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
    screen->sp->setCommandText("nosuchproc");
    screen->ebexecClick();
    ASSERT_EQ(messages_->texts().size(), before + 1);
    EXPECT_TRUE(messages_->texts().last().contains("nosuchproc"));
    EXPECT_EQ(screen->Q_m->recordCount(), stockRows("B01"));
    EXPECT_TRUE(messages_->unexpected().isEmpty());
}

TEST_P(ProcedureScreenTest, OpensWithTheUsersColumnsAndPrintCaption) {
    login("clerk");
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
        ASSERT_GE(column, 0) << c.field;
        EXPECT_EQ(screen->Dbgm->isColumnHidden(column), c.hidden) << c.field;
    }
    EXPECT_EQ(screen->tbprint->text(), "列印");
    EXPECT_EQ(screen->tbprint->toolTip(), "列    印");
}

TEST_P(ProcedureScreenTest, WorkstationsWithoutDesignOfferNoPanelMenu) {
    std::unique_ptr<TF_sp> designable(open());
    EXPECT_TRUE(designable->panelStore->ShowDsign());
    WriteRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kLanguageKey, "cbuser", "N");
    std::unique_ptr<TF_sp> plain(open());
    EXPECT_FALSE(plain->panelStore->ShowDsign());
}

} // namespace

KELU_INSTANTIATE_ENGINES(ProcedureScreenTest);
