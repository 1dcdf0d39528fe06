/*
 * Tests the start-up routines that read form definitions, captions and workstation settings. These
 * cover splitting a form statement at its 'prim' key part, finding a statement's table, keeping
 * the login name and version, and applying Sysfont captions, column visibility and read-only
 * colours to data sets, forms and grids. The free-standing TEST cases need no database. The
 * Routines fixture connects the module before each test so the routines can query the demo's
 * system tables. The language is rewritten between calls to show that each routine reads it again
 * every time.
 */
#include "client/foundation/startup/SysRoutines.h"

#include "client/foundation/startup/FormDefQuery.h"
#include "platform/data/DataSet.h"
#include "platform/data/DataSetModel.h"
#include "platform/gui/Colors.h"
#include "platform/gui/ScriptedMessageService.h"
#include "tests/client/foundation/ClientFixture.h"

#include <QAction>
#include <QCommandLinkButton>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

using namespace kelu::client;
using kelu::ScriptedMessageService;
using kelu::data::DataSet;

namespace {

// The key part starts only at 'prim' as a whole word, matched in any case; 'primary_flag' and a
// quoted 'prim' in the select list are passed over. Worked case: 'select * from t prim k' gives
// the statement 'select * from t ' and the key ' k', each keeping its space next to the word. A
// trailing 'prim' gives an empty key.
TEST(PrimSplit, CutsAtTheWholeWordAndKeepsTheStatementsText) {
    struct Case {
        const char* text;
        const char* before;
        const char* after;
    } cases[] = {
        {"select * from item where item_code=:item_code prim item_code",
         "select * from item where item_code=:item_code ", " item_code"},
        {"Select * From T where primary_flag=1 and status='OP' PRIM po_no,Line",
         "Select * From T where primary_flag=1 and status='OP' ", " po_no,Line"},
        {"select 'prim' as x from t prim k", "select 'prim' as x from t ", " k"},
        {"select * from t prim", "select * from t ", ""},
    };
    // Installed only to prove that well-formed statements raise no message.
    ScriptedMessageService messages;
    for (const auto& c : cases) {
        EXPECT_EQ(SqlBeforePrim(c.text), c.before) << c.text;
        EXPECT_EQ(SqlAfterPrim(c.text), c.after) << c.text;
    }
    EXPECT_TRUE(messages.messages().isEmpty());
}

// Without the word, the whole text is the statement part and no message is shown. Asking for the
// key part gives an empty string and exactly one message.
TEST(PrimSplit, AStatementWithoutTheWordIsReportedOnlyByTheKeyPart) {
    ScriptedMessageService messages;
    const QString sql = "Select Status From Orders where primary_flag=1";
    EXPECT_EQ(SqlBeforePrim(sql), sql);
    EXPECT_TRUE(messages.messages().isEmpty());
    EXPECT_EQ(SqlAfterPrim(sql), QString());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("窗體參數錯誤,請檢查......")});
}

// The table is the trimmed text after a whole-word 'from', up to the next where, order by or group
// by clause or the end, so an alias stays attached ('item i'). 'fromdate' and a 'from' inside
// quotes do not count, and a statement with no real from clause gives an empty name.
TEST(SqlTableName, TakesTheTextBetweenFromAndTheClauseAfterIt) {
    struct Case {
        const char* sql;
        const char* table;
    } cases[] = {
        {"select * from item where item_code='x'", "item"},
        {"select * from item", "item"},
        {"select  a,b  from   Item  \n order by a", "Item"},
        {"select order_no,qty from Orders", "Orders"},
        {"select order_no from Orders where qty>0", "Orders"},
        {"select fromdate,todate from period order by fromdate", "period"},
        {"select a,count(*) from t group by a", "t"},
        {"select i.a from item i\nwhere i.a='where'", "item i"},
        {"select 1", ""},
        {"select 'from x' as a", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetSqlTableName(QString::fromUtf8(c.sql)), c.table) << c.sql;
}

// Runs on a temporary settings folder. The login name defaults to 'admin' and is kept in
// sysfile/readme.ini there.
TEST(Settings, LoginNameAndVersionLiveWhereTheWorkstationKeepsThem) {
    kelu::test::TemporarySettings settings;
    EXPECT_EQ(ReadLoginName(), "admin");
    WriteLoginName("clerk");
    EXPECT_EQ(ReadLoginName(), "clerk");
    const QString ini = settings.path() + "/sysfile/readme.ini";
    EXPECT_TRUE(QFile::exists(ini));
    // Owner-only, also where an older file was readable by all.
    for (int round = 0; round < 2; ++round) {
        const auto others =
            QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther;
        EXPECT_FALSE(QFile::permissions(ini) & others) << round;
        QFile::setPermissions(ini, QFile::permissions(ini) | QFile::ReadOther | QFile::ReadGroup);
        WriteLoginName("clerk");
    }

    // IsSameVersion compares the given version with the recorded one and records the given one
    // when they differ. Traced: 1.0.0 first gives false and records it, 1.0.0 again gives true,
    // 1.0.1 gives false and records it, and 1.0.1 again gives true.
    EXPECT_FALSE(IsSameVersion("1.0.0")) << "first start records the version";
    EXPECT_EQ(kelu::Registry::ReadRegString(kelu::HKEY_CURRENT_CONFIG, kelu::kErpKey, "Version"),
              "1.0.0");
    EXPECT_TRUE(IsSameVersion("1.0.0"));
    EXPECT_FALSE(IsSameVersion("1.0.1"));
    EXPECT_TRUE(IsSameVersion("1.0.1"));
}

class Routines : public kelu::test::ClientTest {
protected:
    // Returns early when the base set-up skipped the test or failed fatally, so connectModule runs
    // only on a usable fixture.
    void SetUp() override {
        ClientTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        connectModule();
    }
    void setLanguage(const QString& value) { WriteLanguage(value); }
};

// fitem's singinsert definition has nine control rows. Control names match in any case (q_brow and
// Q_BROW), and a control with several rows yields its first row. An unknown control or a wrong
// type gives empty results. A name carrying a quote and a statement matches nothing and leaves the
// form table in place. OpenFormSqlQuery keeps only the five controls that have a statement.
TEST_P(Routines, TheDefinitionQueryKeepsControlsWithoutAStatement) {
    OpenFormDefinition("fitem", "singinsert");
    DataSet& q = FormDefQuery();
    EXPECT_EQ(q.recordCount(), 9);
    EXPECT_EQ(GetControlConId(q, "qbtablename"), "item");
    EXPECT_EQ(GetControlSql(q, "qbtablename"), "");
    EXPECT_EQ(GetControlSqlId(q, "q_brow"), "100");
    EXPECT_EQ(GetControlSql(q, "Q_BROW"),
              "select item_code,item_name,model,unit,itemtype,price,cost,safeqty,imageno from "
              "item order by item_code prim item_code");
    EXPECT_EQ(GetControlConId(q, "dbgm"), "unit") << "the first row of a control";
    EXPECT_EQ(GetControlSql(q, "q_d"), "") << "a control the screen does not have";

    OpenFormDefinition("fitem", "singedit");
    EXPECT_EQ(FormDefQuery().recordCount(), 0) << "the type must match too";

    OpenFormDefinitionByName("fpo");
    EXPECT_EQ(GetControlConId(FormDefQuery(), "qdtablename"), "podetail");
    OpenFormDefinitionByName("f'o; drop table form --");
    EXPECT_EQ(FormDefQuery().recordCount(), 0);
    EXPECT_TRUE(SysConnect().hasTable("form"));

    auto sqlRows = OpenFormSqlQuery("fitem");
    EXPECT_EQ(sqlRows->recordCount(), 5) << "only controls with a statement";
    EXPECT_EQ(GetControlSql(*sqlRows, "q_mafterinsert"),
              "select unit=PCS;itemtype=R;price=0;cost=0;safeqty=0");
}

// Field names match in any case, so COST finds cost, and a caption is trimmed of its trailing
// space. readonly 'y' locks a field and 'N' leaves it editable. visible 'y' hides a field while
// null leaves it shown. A row that names no field of the data set gives one message naming it.
TEST_P(Routines, SysfontLabelsLocksAndHidesFieldsAndReportsUnknownOnes) {
    ExecSysSql("insert into Sysfont (formname,tablename,fieldname,fieldcaption,readonly,visible) "
               "values ('ftest','item','item_name','名稱 ','y',null),"
               "('ftest','item','COST','成本','N','y'),"
               "('ftest','item','nosuch','無',null,null)");
    DataSet q;
    q.setConnection(&SysConnect());
    q.setCommandText("select item_code,item_name,cost from item where item_code='F1001'");
    q.open();
    ScriptedMessageService messages;
    ApplySysfontToDataSet(q, "ftest");
    EXPECT_EQ(q.fieldByName("item_name")->displayLabel(), QStringLiteral("名稱"));
    EXPECT_TRUE(q.fieldByName("item_name")->readOnly());
    EXPECT_TRUE(q.fieldByName("item_name")->visible());
    EXPECT_FALSE(q.fieldByName("cost")->readOnly());
    EXPECT_FALSE(q.fieldByName("cost")->visible());
    EXPECT_EQ(messages.texts(), QStringList{QStringLiteral("字段名稱:nosuch錯誤......")});
}

// Captions are keyed by object name in any case: LBNAME finds lbName, and the 'ftest' row gives
// the title. They reach the window title, buttons (with a matching tooltip), labels (without one),
// actions and tab pages. Only the exact class takes a caption, so the QCommandLinkButton, a
// QPushButton subclass, keeps its text. 'LgSimp' uses the SimpCap column, and English shows each
// row's field name itself.
TEST_P(Routines, FormCaptionsFollowTheCaptionLanguageAndTheClassRule) {
    ExecSysSql("insert into Sysfont (formname,tablename,fieldname,fieldcaption,SimpCap) values "
               "('fTest','','ftest','測試窗體','测试窗体'),"
               "('fTest','','btOk','確定','确定'),"
               "('fTest','','LBNAME','名稱','名称'),"
               "('fTest','','cbSub','子類','子类'),"
               "('fTest','','tbFind','查找','查找'),"
               "('fTest','','page1','主檔','主档'),"
               "('fTest','','missing','無','无')");
    QWidget form;
    auto* ok = new QPushButton("OK", &form);
    ok->setObjectName("btOk");
    auto* label = new QLabel("Name", &form);
    label->setObjectName("lbName");
    auto* sub = new QCommandLinkButton("sub", &form);
    sub->setObjectName("cbSub");
    auto* bar = new QToolBar(&form);
    auto* find = new QAction("Find", &form);
    find->setObjectName("tbFind");
    bar->addAction(find);
    auto* tabs = new QTabWidget(&form);
    auto* page = new QWidget;
    page->setObjectName("page1");
    tabs->addTab(page, "page");

    ApplyFormCaptions(&form, "fTest");
    EXPECT_EQ(form.windowTitle(), QStringLiteral("測試窗體"));
    EXPECT_EQ(ok->text(), QStringLiteral("確定"));
    EXPECT_EQ(ok->toolTip(), QStringLiteral("確定"));
    EXPECT_EQ(label->text(), QStringLiteral("名稱"));
    EXPECT_EQ(label->toolTip(), QString()) << "labels take no hint";
    EXPECT_EQ(sub->text(), "sub") << "a subclass is not the class of the rule";
    EXPECT_EQ(find->text(), QStringLiteral("查找"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("主檔"));

    // The form is called 'ftest' here and 'fTest' elsewhere, so the form name matches in any case
    // as well.
    setLanguage("LgSimp");
    ApplyFormCaptions(&form, "ftest");
    EXPECT_EQ(ok->text(), QStringLiteral("确定"));
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("主档"));

    setLanguage("lgenglish");
    ApplyFormCaptions(&form, "fTest");
    EXPECT_EQ(ok->text(), "btOk");
    EXPECT_EQ(form.windowTitle(), "ftest");
}

// GetFieldCaption matches form and field in any case. It gives an empty string when nothing
// matches, including for names carrying quotes. A fresh menu query is built after each language
// change so it reflects the value just written.
TEST_P(Routines, FieldCaptionsAndMenuQueriesReadTheLanguageAtEachCall) {
    EXPECT_EQ(GetFieldCaption("fmain", "panel4"), QStringLiteral("當前記錄數:"));
    EXPECT_EQ(GetFieldCaption("FMAIN", "nosuch"), QString());
    EXPECT_EQ(GetFieldCaption("fmain'", "panel4'"), QString()) << "names are bound, not spliced";
    auto menu = CreateMenuQuery();
    menu->setParamValue("name", "mnuBase");
    menu->open();
    EXPECT_EQ(menu->recordCount(), 7);
    EXPECT_EQ(menu->fieldByName("caption")->asString(), QStringLiteral("物料資料"));

    WriteLanguage("lgsimp");
    EXPECT_EQ(GetFieldCaption("fmain", "panel4"), QStringLiteral("当前记录数:"));
    menu = CreateMenuQuery();
    menu->setParamValue("name", "mnuBase");
    menu->open();
    EXPECT_EQ(menu->fieldByName("caption")->asString(), QStringLiteral("物料资料"));

    WriteLanguage("lgEnglish");
    EXPECT_EQ(GetFieldCaption("fmain", "panel4"), "panel4");
    menu = CreateMenuQuery();
    menu->setParamValue("name", "mnuBase");
    menu->open();
    EXPECT_EQ(menu->fieldByName("caption")->asString(), "item");
}

// Clerk's visibility rows: a lower-case 'y' hides a column and 'Y' shows one hidden beforehand,
// while a column with no row keeps its state. cost and safeqty are expected hidden too, and
// FindColumnIndex finds them in any case and gives -1 for an unknown name.
TEST_P(Routines, GridsTakeTheUsersColumnVisibilityAndReadOnlyColours) {
    openUser("clerk");
    ExecSysSql("insert into SysDbColVisible (formname,usercode,fieldname,visible) values "
               "('fitem','clerk','item_name','y'),('fitem','clerk','model','Y')");
    DataSet q;
    q.setConnection(&SysConnect());
    q.setCommandText("select item_code,item_name,model,cost,safeqty from item");
    q.open();
    kelu::data::DataSetModel model;
    model.setDataSet(&q);
    QTableView grid;
    grid.setModel(&model);
    // Hidden beforehand so the 'Y' row can be seen to show it again.
    grid.setColumnHidden(2, true);

    ApplyColumnVisibility(&grid, "fitem");
    EXPECT_FALSE(grid.isColumnHidden(0)) << "no row: unchanged";
    EXPECT_TRUE(grid.isColumnHidden(1)) << "a lower-case y hides";
    EXPECT_FALSE(grid.isColumnHidden(2)) << "Y shows";
    EXPECT_TRUE(grid.isColumnHidden(FindColumnIndex(&grid, "cost")));
    EXPECT_TRUE(grid.isColumnHidden(FindColumnIndex(&grid, "SafeQty")));
    EXPECT_EQ(FindColumnIndex(&grid, "nosuch"), -1);

    // Marking reads the fields' read-only flags at call time, so the flag must be set before
    // MarkReadOnlyColumns. Marked columns get clMoneyGreen through a ColumnColorDelegate; the
    // others get no colour at all.
    q.fieldByName("model")->setReadOnly(true);
    MarkReadOnlyColumns(&grid, q);
    EXPECT_EQ(ColumnColor(&grid, "model"), kelu::clMoneyGreen);
    EXPECT_FALSE(ColumnColor(&grid, "item_code").isValid());
    EXPECT_NE(qobject_cast<ColumnColorDelegate*>(grid.itemDelegate()), nullptr);
}

// Instantiates every Routines test once per engine.
KELU_INSTANTIATE_ENGINES(Routines);

} // namespace
